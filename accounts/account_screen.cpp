/*
 * Drives the one-account form for both adding and editing. Each of the two keeps the description
 * and a PendingAmounts in memory while a two-stage loop runs, first the description and then
 * enter_amounts, whose exit code says whether to finish, step back or abandon. The ledger is
 * written after that loop, by add_account or change_account, so Esc drops the entry in progress.
 * Adding then starts on another account, while editing returns a step that tells its caller which
 * neighbour to open next.
 */
#include "ledger/records.h"
#include "accounts/account_screen.h"

#include <algorithm>
#include <cmath>

#include "accounts/chart_windows.h"
#include "accounts/module.h"
#include "console/help.h"
#include "console/editor.h"
#include "console/messages.h"
#include "console/screen.h"
#include "console/state.h"
#include "ledger/chains.h"
#include "ledger/chart.h"
#include "ledger/money.h"
#include "ledger/store.h"
#include "platform/console.h"

namespace kes {

namespace {

constexpr int kFieldCol = 25;       // bracket column of the fields
constexpr int kAmountWidth = 11;    // annual budget or opening balance
constexpr int kMonthWidth = 10;
constexpr int kGridRow = 7;         // months 1, 4, 7, 10 on this row

// Months run down in columns of three. Month 5 lands on row 7 + 4 % 3 = 8, with its label at
// column 3 + 20 * 1 = 23 and its bracket at 28.
int grid_row(int m) { return kGridRow + (m - 1) % 3; }
int grid_label_col(int m) { return 3 + 20 * ((m - 1) / 3); }
int grid_field_col(int m) { return grid_label_col(m) + 5; }  // bracket

std::string band(const std::string& title) {
    // An odd remainder goes to the right: a 16-character title gets 31 on the left and 32 on the
    // right. The title must fit in 79 columns, because a negative width would turn into a huge
    // string length.
    const int left = (79 - static_cast<int>(title.size())) / 2;
    const int right = 79 - left - static_cast<int>(title.size());
    return std::string(static_cast<std::size_t>(left), '\xCD') + title +
           std::string(static_cast<std::size_t>(right), '\xCD');
}

void refused(const std::string& text) { show_text(text); }

void show_category_ranges() {
    const StateBlock& s = state();
    for (int c = 1; c <= 4; ++c) {
        const std::string t = std::string(kCategoryNames[c]) + " " + std::to_string(s.categoryStart[c]) + " to " +
                              std::to_string(s.categoryEnd[c]);
        print_at(14, 1 + 20 * (c - 1), colour(2), t);
    }
}

// --- the activity band of the edit screen --------------------------------------

void show_activity(const AccountRecord& r, int category) {
    const StateBlock& s = state();
    print_at(14, 1, colour(2), band("MONTHLY ACTIVITY"));
    print_at(15, 1, colour(2), "        close      change");
    print_at(15, 41, colour(2), "        close      change");
    const bool budgetView = module_switches().budgetMode && is_income_or_expense(category);
    // For income and expense accounts budgetOrOpening holds the annual budget, so their first
    // month is measured from zero. Other accounts start from their opening balance.
    const double opening = is_income_or_expense(category) ? 0.0 : r.budgetOrOpening;
    for (int m = 1; m <= 12; ++m) {
        const int row = 16 + (m - 1) % 6;
        const int col = m <= 6 ? 1 : 41;
        std::string name = fiscal_month_name(m).substr(0, 3);
        std::string line = name + " ";
        // Months not yet closed print just their name; the padded line clears the rest.
        if (m <= s.closedMonths) {
            const double close = r.monthEnd[static_cast<std::size_t>(m)];
            const double prev = m == 1 ? opening : r.monthEnd[static_cast<std::size_t>(m - 1)];
            // In budget view the first column shows what remains of the annual budget: 1200.00
            // less a month end of 300.00 gives 900.00. The change column still shows activity,
            // such as 120.00 when the month end goes from 500.00 to 620.00.
            const double shown = budgetView ? r.budgetOrOpening - close : close;
            line += money_text(shown, 10) + money_text(close - prev, 12);
        }
        line.resize(38, ' ');
        print_at(row, col, colour(1), line);
    }
    // A closed year has no current month, so both lines are left out.
    if (!s.yearClosed) {
        print_at(22, 1, colour(2), fiscal_month_name(s.currentMonth) + ":");
        print_at(22, 12, colour(1), money_text(r.current, 12));
        print_at(22, 41, colour(2), (s.currentMonth >= 12 ? s.monthNames[13] : fiscal_month_name(s.currentMonth + 1)) + ":");
        print_at(22, 52, colour(1), money_text(r.later, 12));
    }
}

std::array<double, 13> budgets_of(const AccountRecord& r) {
    std::array<double, 13> m{};
    // An account without a budget record yields twelve zeros and no file read.
    if (r.budgetRecord > 0) m = ledger_files().read_budget(r.budgetRecord).budget;
    m[0] = 0;
    return m;
}

}  // namespace

void draw_account_screen(const std::string& place, bool editing) {
    // Wipes the whole screen, so callers must draw field values, ranges and chart windows after
    // this function.
    clear();
    print_at(1, 1, colour(3), place + (editing ? ">EDIT" : ">ADD"));
    print_at(2, 10, colour(2), "ACCOUNT NUMBER:");
    print_at(3, 13, colour(2), "DESCRIPTION:");
    print_at(6, 1, colour(2), band("MONTHLY BUDGETS"));
    for (int m = 1; m <= 12; ++m)
        print_at(grid_row(m), grid_label_col(m), colour(2), fiscal_month_name(m).substr(0, 3) + ":$");
    print_at(12, 11, colour(2), "ANNUAL BUDGET TOTALS:  INCOME             EXPENSE");
    show_budget_totals();
}

void show_amount_label(int category) {
    // Both labels are 16 characters wide, so one fully replaces the other when the next account is
    // of another kind.
    print_at(4, 9, colour(2), is_income_or_expense(category) ? "  ANNUAL BUDGET:" : "OPENING BALANCE:");
}

// The totals are the budget figures in the income and expense category records. They are read from
// the files each time, so pending amounts show up here only after they are saved.
void show_budget_totals() {
    LedgerFiles& F = ledger_files();
    print_at(12, 41, colour(7), money_text(F.read_account(kIncome).budgetOrOpening, 11));
    print_at(12, 61, colour(7), money_text(F.read_account(kExpense).budgetOrOpening, 11));
}

void show_monthly_grid(const PendingAmounts& p, int category) {
    const bool ie = is_income_or_expense(category);
    for (int m = 1; m <= 12; ++m)
        show_value(grid_row(m), grid_field_col(m) + 1,
                   ie ? money_text(p.months[static_cast<std::size_t>(m)], kMonthWidth) : " -- NA -- ", kMonthWidth);
}

int enter_amounts(PendingAmounts& p, int category) {
    const StateBlock& s = state();
    const bool ie = is_income_or_expense(category);
    // Clamped because it selects the field to jump to and the first month that a new annual budget
    // may alter.
    const int current = std::clamp<int>(s.currentMonth, 1, 12);
    int field = 1;  // 1 the annual figure, 2..13 months 1..12
    std::string retry;  // a refused text, edited again in its field
    show_value(4, kFieldCol + 1, money_text(p.annual, kAmountWidth), kAmountWidth);
    show_monthly_grid(p, category);
    for (;;) {
        // Is 0 while the annual field is edited, so uses of m as a month depend on field being
        // above 1.
        const int m = field - 1;
        FieldSpec f;
        f.pageKeys = true;
        if (field == 1) {
            f.row = 4;
            f.col = kFieldCol;
            f.width = kAmountWidth;
            f.text = p.annual == 0 ? "" : money_text(p.annual, 0);
        } else {
            f.row = grid_row(m);
            f.col = grid_field_col(m);
            f.width = kMonthWidth;
            f.text = p.months[static_cast<std::size_t>(m)] == 0 ? "" : money_text(p.months[static_cast<std::size_t>(m)], 0);
        }
        // Takes precedence over the stored amount for a single pass and is then cleared.
        if (!retry.empty()) f.text = retry;
        retry.clear();
        const FieldResult r = edit_field(f);
        if (r.exitCode == kExitEsc) return kExitEsc;
        // An untouched field is not parsed or applied again, so moving through the form does not
        // spread the annual budget anew.
        if (r.changed) {
            double typed = 0;
            if (!read_amount(r.text, &typed)) {
                retry = r.text;  // shown again for correcting
                refused(not_an_amount_text(field > 1 ? "BUDGET" : ie ? "ANNUAL BUDGET" : "OPENING BALANCE"));
                continue;
            }
            // Rounded first so that the limit is tested on the value that will be kept. The limit
            // applies to both signs.
            const double v = round_cents(typed);
            if (std::fabs(v) > (field == 1 ? kMaxAnnualAmount : kMaxMonthAmount)) {
                refused("VALUE ENTERED EXCEEDS MAXIMUM ALLOWABLE");
                // retry stays empty here, so the field comes back with the last accepted amount,
                // unlike text that is not a number, which is offered again for correcting.
                continue;
            }
            if (field == 1) {
                if (ie) {
                    // A nonzero result is the month that would fall below zero, and it is named in
                    // the message. On success several months may have changed, hence the redraw of
                    // the grid.
                    const int bad = spread_annual_budget(p, v, current);
                    if (bad) {
                        refused("NEGATIVE BUDGETS NOT ALLOWED (" + fiscal_month_name(bad) + ")");
                        continue;
                    }
                    show_monthly_grid(p, category);
                } else {
                    set_opening_balance(p, v);
                }
            } else if (!change_month_budget(p, m, v)) {
                refused("ANNUAL BUDGET WILL EXCEED MAXIMUM ALLOWABLE");
                continue;
            }
            // Reached only by an accepted value. Refusals continue above, so their message stays
            // up while the field is edited again.
            clear_message();
        }
        // Redrawn whichever field was edited, because a month's change also moves the annual
        // figure.
        show_value(4, kFieldCol + 1, money_text(p.annual, kAmountWidth), kAmountWidth);
        if (field > 1)
            show_value(f.row, f.col + 1, money_text(p.months[static_cast<std::size_t>(m)], kMonthWidth), kMonthWidth);
        // Enter completes the whole entry from any field; it does not step to the next one.
        switch (r.exitCode) {
            case kExitEnter:
            case kExitPgUp:
            case kExitPgDn:
                return r.exitCode;
            case kExitUp:
                if (field == 1) return kExitUp;
                --field;
                break;
            case kExitDown:
                // Asset and liability accounts have no month fields, so Down and Tab stay on the
                // opening balance.
                if (!ie) break;
                // From the annual figure the cursor skips the earlier months: with month 5 current
                // it goes to field 6. Further presses stop at field 13, month 12.
                field = field == 1 ? current + 1 : std::min(field + 1, 13);
                break;
            case kExitTab:
                if (!ie) break;
                if (field == 1) field = current + 1;
                else if (m + 3 <= 12) field += 3;
                break;
            case kExitShiftTab:
                if (field == 1) break;
                // Moves one grid column left; months 1 to 3 have none there and go to the annual
                // figure.
                field = m - 3 >= 1 ? field - 3 : 1;
                break;
            default:
                break;
        }
    }
}

void add_accounts(const std::string& place, const std::string& firstNumber) {
    const HelpScope help(HelpTopic::AccountForm);
    StateBlock& s = state();
    LedgerFiles& F = ledger_files();
    if (s.yearClosed) {
        clear();
        const std::string& t = s.messages[kMsgLedgerYearClosed];
        print_at(12, static_cast<int>((80 - t.size()) / 2), s.attrHighlight, t);
        sound();
        wait_key();
        return;
    }
    ChartWindows windows;
    draw_account_screen(place, false);
    show_category_ranges();
    draw_chart_windows(F, windows, 0);
    std::string numberText = firstNumber;
    for (;;) {
        // the account number
        FieldSpec nf;
        nf.row = 2;
        nf.col = kFieldCol;
        nf.width = 6;
        nf.cls = 'Y';  // digits and the point only
        nf.separator = '.';
        nf.text = numberText;
        nf.exitKeys = {key_alt_letter('L'), key_alt_letter('R')};
        const FieldResult nr = edit_field(nf);
        if (nr.key == key_alt_letter('L') || nr.key == key_alt_letter('R')) {
            // Keeps what has been typed so far, so scrolling a chart window does not lose it.
            numberText = nr.text;
            scroll_chart_window(F, windows, nr.key == key_alt_letter('L') ? 1 : 2);
            continue;
        }
        // a message of this screen must not stay behind on the screen returned to
        if (nr.exitCode == kExitEsc) { clear_message(); return; }
        numberText = trim_spaces(nr.text);
        if (numberText.empty()) continue;
        const std::string key = normalize_account_key(numberText);
        // Text that cannot be made into a key becomes -1, giving category 0 and the same message
        // as a number outside the ranges.
        const int number = key.empty() ? -1 : account_number_of_key(key);
        const int category = number > 0 ? category_of_number(s, number) : 0;
        if (category == 0) {
            show_message(kMsgAccountOutOfRange);
            continue;
        }
        // A main account's own number is its main number times 100, so main number 150 is looked
        // up as 15000. If it is not open yet, that account is offered in the field to be added
        // first.
        if (!is_main_account(number) && lookup_account(s, main_number(number) * 100) == 0) {
            show_message(kMsgOpenMainFirst);
            numberText = key_of_account_number(main_number(number) * 100);
            continue;
        }
        if (lookup_account(s, number) != 0) {
            show_message(kMsgAccountOnFile);
            continue;
        }
        // Tested before the description and amounts are typed, so that a full chart does not waste
        // the entry.
        if (choose_account_record(s).record == 0) {
            show_message(kMsgChartFull);
            wait_key();
            show_message(kMsgNone);
            return;
        }
        clear_message();
        show_value(2, kFieldCol + 1, key, 6);
        show_amount_label(category);

        // description and amounts
        std::string description;
        // Declared outside the stage loop, so the amounts survive a step back to the description.
        // Going back to the account number discards both.
        PendingAmounts p = pending_from(0, {});
        int stage = 0;
        bool back = false, leave = false;
        while (stage < 2) {
            if (stage == 0) {
                FieldSpec df;
                df.row = 3;
                df.col = kFieldCol;
                df.width = 30;
                df.text = description;
                const FieldResult dr = edit_field(df);
                if (dr.exitCode == kExitEsc) { leave = true; break; }
                // Handled before the blank test, so the user can return to the number without
                // having typed a description.
                if (dr.exitCode == kExitUp) { description = trim_spaces(dr.text); back = true; break; }
                description = trim_spaces(dr.text);
                if (description.empty()) {
                    show_message(kMsgDescriptionBlank);
                    continue;
                }
                clear_message();
                show_value(3, kFieldCol + 1, description, 30);
                stage = 1;
            } else {
                const int e = enter_amounts(p, category);
                if (e == kExitEsc) { leave = true; break; }
                if (e == kExitUp) { stage = 0; continue; }
                stage = 2;
            }
        }
        if (leave) { clear_message(); return; }
        if (back) {
            numberText = key;
            continue;
        }

        NewAccount a;
        a.key = key;
        a.description = description;
        a.amount = p.annual;
        // Monthly budgets are passed on only for income and expense accounts.
        if (is_income_or_expense(category)) a.monthly = p.months;
        const AccountResult res = add_account(F, s, a);
        // A refusal returns to the number field with the number still in it, but the description
        // and amounts must be typed again.
        if (res.message != 0) {
            show_message(res.message);
            continue;
        }

        // ready for the next account; the new one appears in a window showing its place
        chart_windows_inserted(windows, res.position);
        // Redrawing the form clears the finished entry and brings the budget totals up to date
        // with the new account.
        draw_account_screen(place, false);
        show_category_ranges();
        draw_chart_windows(F, windows, 0);
        numberText.clear();
    }
}

int edit_account(const std::string& place, int pos) {
    const HelpScope help(HelpTopic::AccountForm);
    StateBlock& s = state();
    LedgerFiles& F = ledger_files();
    const int recNo = record_of_position(s, pos);
    const AccountRecord r = F.read_account(recNo);
    const int category = category_of_number(s, index_number_at(s, pos));
    PendingAmounts p = pending_from(r.budgetOrOpening, budgets_of(r));

    draw_account_screen(place, true);
    show_amount_label(category);
    print_at(2, kFieldCol + 1, colour(7), r.key);
    show_value(3, kFieldCol + 1, r.description, 30);
    show_value(4, kFieldCol + 1, money_text(p.annual, kAmountWidth), kAmountWidth);
    show_monthly_grid(p, category);
    show_activity(r, category);

    // A closed ledger or inactive account is display only: the loop accepts three keys, and each
    // returns before anything is written.
    if (s.yearClosed || r.inactiveMonth != 0) {
        print_at(s.screenLines, 1, s.attrHighlight,
                 std::string(s.yearClosed ? "LEDGER CLOSED. " : "ACCOUNT INACTIVE. ") +
                     "<Esc> to return, <PgUp> for prior, <PgDn> for next account.");
        for (;;) {
            const int key = wait_key();
            if (key == kKeyEsc) { show_message(kMsgNone); return 0; }
            if (key == kKeyPgUp) { show_message(kMsgNone); return -1; }
            if (key == kKeyPgDn) { show_message(kMsgNone); return 1; }
        }
    }

    std::string description = r.description;
    int stage = 0;
    int ending = kExitEnter;
    while (stage < 2) {
        if (stage == 0) {
            FieldSpec df;
            df.row = 3;
            df.col = kFieldCol;
            df.width = 30;
            df.pageKeys = true;
            df.text = description;
            const FieldResult dr = edit_field(df);
            // Leaves before change_account, so earlier edits to the description and amounts are
            // dropped as well.
            if (dr.exitCode == kExitEsc) return 0;
            const std::string d = trim_spaces(dr.text);
            if (d.empty()) {
                show_message(kMsgDescriptionBlank);
                continue;
            }
            clear_message();
            description = d;
            show_value(3, kFieldCol + 1, description, 30);
            // Paging from the description skips the amounts but still saves; the key is remembered
            // so the right neighbour opens afterwards.
            if (dr.exitCode == kExitPgUp || dr.exitCode == kExitPgDn) {
                ending = dr.exitCode;
                stage = 2;
            } else {
                stage = 1;
            }
        } else {
            const int e = enter_amounts(p, category);
            if (e == kExitEsc) return 0;
            // p keeps the amounts entered so far, so they reappear when the user comes down again.
            if (e == kExitUp) { stage = 0; continue; }
            ending = e;
            stage = 2;
        }
    }

    // The amounts are handed over as differences from the stored values, not as new totals. Every
    // ending except Esc passes through here, paging included.
    if (change_account(F, s, pos, AccountChange{description, p.annual_change(), p.month_changes()}))
        show_budget_totals();
    if (ending == kExitPgUp) return -1;
    if (ending == kExitPgDn) return 1;
    // Enter gives 0, which also ends the caller's walk through the accounts.
    return 0;
}

}  // namespace kes

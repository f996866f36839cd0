/*
 * Runs the account list: a menu choice picks a category, the account index supplies the positions
 * in it, and a key loop moves a cursor over them, marks rows for sub-totals and passes the
 * selected account on to be viewed, edited, deleted or restored. The calculating functions at the
 * top don't touch the screen; the helpers in the unnamed namespace work on the one AccountList
 * that run_list owns. Records are not kept in the list but read from the ledger files when a row
 * is drawn or summed. positions and marks run in parallel, so a change to the index requires both
 * to be rebuilt together.
 */
#include "accounts/account_list.h"

#include <algorithm>

#include "accounts/account_screen.h"
#include "accounts/ledger_view.h"
#include "accounts/page_cursor.h"
#include "accounts/module.h"
#include "console/help.h"
#include "console/menu.h"
#include "console/messages.h"
#include "console/screen.h"
#include "console/state.h"
#include "ledger/chart.h"
#include "ledger/files.h"
#include "ledger/money.h"
#include "ledger/store.h"
#include "platform/console.h"

namespace kes {

RowFigures row_figures(const AccountRecord& r, const OpenLedger& L) {
    RowFigures f;
    // The first two figures keep their initial zero here; callers test yearClosed themselves and
    // leave those columns blank.
    if (L.yearClosed) {
        f.values[2] = r.broughtForward;
        return f;
    }
    f.values[0] = r.current;
    f.values[1] = r.later;
    double year = add_cents(r.broughtForward, r.current);
    // With 100.00 brought forward, 20.00 current and 5.00 later, the year figure is 125.00 in
    // month 5 but 120.00 in month 12, where later activity is left out.
    if (L.currentMonth != 12) year = add_cents(year, r.later);
    f.values[2] = year;
    return f;
}

std::array<double, 3> subtotal(const std::vector<RowFigures>& rows, const std::vector<char>& marks) {
    std::array<double, 3> s{};
    for (std::size_t i = 0; i < rows.size() && i < marks.size(); ++i) {
        // A blank mark gives sign 0 and the row is skipped. Year figures of 100.00 marked '+' and
        // 30.00 marked '-' give 70.00.
        const int sign = marks[i] == '+' ? 1 : marks[i] == '-' ? -1 : 0;
        if (!sign) continue;
        for (int k = 0; k < 3; ++k) s[static_cast<std::size_t>(k)] = add_cents(s[static_cast<std::size_t>(k)], sign * rows[i].values[static_cast<std::size_t>(k)]);
    }
    return s;
}

std::vector<int> list_positions(const OpenLedger& L, int category, bool subAccountsIncluded) {
    std::vector<int> out;
    const int first = L.categoryFirst[static_cast<std::size_t>(category)];
    const int last = L.categoryLast[static_cast<std::size_t>(category)];
    // A category without accounts yields an empty vector, and the loop below never starts from a
    // position under 1.
    if (first <= 0 || last < first) return out;
    for (int p = first; p <= last; ++p)
        if (subAccountsIncluded || is_main_account(index_number_at(L, p))) out.push_back(p);
    return out;
}

bool has_active_sub_account(const LedgerFiles& F, const OpenLedger& L, int pos) {
    const int number = index_number_at(L, pos);
    if (!is_main_account(number)) return false;
    const int live = live_account_count(L);
    // Relies on the index holding sub-accounts directly after their main account: the scan ends at
    // the first different main number or at the last live position.
    for (int p = pos + 1; p <= live && main_number(index_number_at(L, p)) == main_number(number); ++p)
        if (F.read_account(record_of_position(L, p)).inactiveMonth == 0) return true;
    return false;
}

namespace {

constexpr int kFirstRow = 4;
constexpr int kPageRows = 19;

// State of one open list. The cursor and top used with it are 0-based indexes into positions,
// while the values in positions are 1-based index positions, not record numbers. Each mark is ' ',
// '+' or '-'.
struct AccountList : PageCursor {
    std::string place;
    int category = 0;
    std::vector<int> positions;
    std::vector<char> marks;
};

std::string key_text(const OpenLedger& L, int pos) { return key_of_account_number(index_number_at(L, pos)); }

RowFigures figures_at(const AccountList& a, std::size_t i) {
    const StateBlock& s = state();
    return row_figures(ledger_files().read_account(record_of_position(s, a.positions[i])), s);
}

void draw_row(const AccountList& a, int i) {
    const StateBlock& s = state();
    const int row = kFirstRow + (i - a.top);
    if (row < kFirstRow || row >= kFirstRow + kPageRows) return;
    // columns 1..80 of the row, 0-based in the string
    std::string line(80, ' ');
    // An index past the end still prints a blank line, which wipes old text when the list has
    // become shorter.
    if (i >= 0 && i < static_cast<int>(a.positions.size())) {
        const int pos = a.positions[static_cast<std::size_t>(i)];
        const AccountRecord r = ledger_files().read_account(record_of_position(s, pos));
        const RowFigures f = row_figures(r, s);
        if (i == a.cursor) line.replace(1, 2, "->");
        // columns 4..41: the inactive mark, the number and all 30 characters of the description;
        // the amounts end at columns 52, 64 and 75 under their headings
        std::string t = std::string(r.inactiveMonth != 0 ? "*" : " ") + key_text(s, pos) + " " + r.description;
        // The fixed 38 characters fill columns 4 to 41, so an 11-wide amount ends at column 52. In
        // a closed year 23 blanks replace the two missing amounts (11 + 12), keeping the year
        // figure at column 75.
        t.resize(38, ' ');
        if (s.yearClosed)
            t += std::string(23, ' ') + money_text(f.values[2], 11);
        else
            t += money_text(f.values[0], 11) + money_text(f.values[1], 12) + money_text(f.values[2], 11);
        // At most 75 characters go in, ending at string index 77, so a long amount cannot reach
        // the mark at index 78. Equal lengths are exchanged, so the line stays 80 wide.
        line.replace(3, std::min<std::size_t>(t.size(), 75), t.substr(0, 75));
        line[78] = a.marks[static_cast<std::size_t>(i)];
    }
    print_at(row, 1, colour(1), line);
}

void draw_rows(const AccountList& a) {
    for (int i = a.top; i < a.top + kPageRows; ++i) draw_row(a, i);
}

void show_budget_mode() {
    // Both words are three characters wide, so "no " fully overwrites "yes".
    print_at(24, 71, state().attrHighlight, module_switches().budgetMode ? "yes" : "no ");
}

void draw_sums(const AccountList& a) {
    const StateBlock& s = state();
    std::vector<RowFigures> rows;
    bool any = false;
    for (std::size_t i = 0; i < a.positions.size(); ++i) {
        // Unmarked rows get a zero placeholder without a file read; it keeps rows and marks
        // aligned, because subtotal pairs them by index.
        rows.push_back(a.marks[i] != ' ' ? figures_at(a, i) : RowFigures{});
        any = any || a.marks[i] != ' ';
    }
    const auto sum = subtotal(rows, a.marks);
    print_at(23, 7, colour(2), " use <+> & <-> to select SUB-TOTALS ");
    std::string t;
    // Without marks the field is left blank instead of showing zeros, and the padding below erases
    // an earlier sum.
    if (any) {
        if (s.yearClosed) t = std::string(24, ' ') + money_text(sum[2], 11);
        else t = money_text(sum[0], 10) + money_text(sum[1], 12) + money_text(sum[2], 11);
    }
    t.resize(36, ' ');
    print_at(23, 43, colour(7), t);
}

void draw_legend(const AccountList& a) {
    const int hi = state().attrHighlight;
    struct Item { int col; const char* key; const char* name; };
    // The F6 label must follow the same category test that run_list uses when it handles the key.
    const bool ie = is_income_or_expense(a.category);
    const Item items[6] = {{2, "F1", " LEDGER"},  {12, "F2", " TRANSACTIONS"}, {28, "F3", " RESTORE"},
                           {39, "F4", " EDIT"},   {47, "F5", " DELETE"},       {57, "F6", ie ? " BUDGET" : " RECONCILE"}};
    print_at(24, 1, colour(1), std::string(79, ' '));
    for (const Item& it : items) {
        print_at(24, it.col, hi, it.key);
        print_at(24, it.col + 2, colour(2), it.name);
    }
    if (ie) show_budget_mode();
}

void draw_list(const AccountList& a) {
    const StateBlock& s = state();
    clear();
    print_at(1, 1, colour(3), a.place + ">" + kCategoryNames[a.category]);
    std::string head = "NUMBER   ACCOUNT DESCRIPTION        ";
    auto right12 = [](const std::string& t) {
        return t.size() >= 12 ? t.substr(0, 12) : std::string(12 - t.size(), ' ') + t;
    };
    if (s.yearClosed) {
        head += std::string(24, ' ');
    } else {
        head += right12(fiscal_month_name(s.currentMonth));
        // Month 12 has no following fiscal month, so the heading for later activity comes from
        // element 13.
        head += right12(s.currentMonth >= 12 ? s.monthNames[13] : fiscal_month_name(s.currentMonth + 1));
    }
    head += "       YEAR";
    print_at(2, 5, colour(2), head);
    print_at(3, 1, colour(2), std::string(80, '\xC4'));
    draw_rows(a);
    draw_sums(a);
    draw_legend(a);
}

void move_cursor(AccountList& a, int to) {
    // Saved before the move so that the arrow can be erased from the row being left. If move_to
    // returns true the whole page is redrawn, otherwise only these two rows.
    const int old = a.cursor;
    if (a.move_to(to, static_cast<int>(a.positions.size()), kPageRows)) {
        draw_rows(a);
    } else {
        draw_row(a, old);
        draw_row(a, a.cursor);
    }
}

void page(AccountList& a, int dir) {
    a.page(dir, static_cast<int>(a.positions.size()), kPageRows);
    draw_rows(a);
}

// Blanks all marks, because old ones would belong to the wrong rows after the index changed. A
// caller that wants to keep them must save them first. keep_inside then fits the cursor to the new
// length.
void reload(AccountList& a) {
    const StateBlock& s = state();
    a.positions = list_positions(s, a.category, s.subAccountsIncluded != 0);
    a.marks.assign(a.positions.size(), ' ');
    a.keep_inside(static_cast<int>(a.positions.size()), kPageRows);
}

void deleting_bar(const AccountList& a) {
    const int row = kFirstRow + (a.cursor - a.top);
    // The 32 + 10 + 33 characters cover columns 4 to 78 and leave the mark in column 79 visible
    // until the row is redrawn.
    print_at(row, 4, state().attrHighlight, std::string(32, '/') + " deleting " + std::string(33, '/'));
}

bool confirm_delete() {
    show_text(" DELETE?  PRESS Y TO CONFIRM  ");
    const int key = wait_key();
    show_message(kMsgNone);
    // Any other key, Esc included, counts as a refusal.
    return key == 'Y' || key == 'y';
}

void delete_selected(AccountList& a) {
    StateBlock& s = state();
    LedgerFiles& F = ledger_files();
    const int pos = a.positions[static_cast<std::size_t>(a.cursor)];
    const AccountRecord r = F.read_account(record_of_position(s, pos));
    if (r.inactiveMonth != 0) return;
    // Checked before the question, so the user is not asked to confirm a deletion that will be
    // refused.
    if (has_active_sub_account(F, s, pos)) {
        show_message(kMsgDeleteSubFirst);
        return;
    }
    // A closed year skips the question and leaves the outcome to delete_account.
    if (!s.yearClosed && !confirm_delete()) return;
    const DeleteResult d = delete_account(F, s, pos);
    if (d.message != 0) {
        draw_row(a, a.cursor);
        show_message(d.message);
        return;
    }
    if (d.removed) {
        deleting_bar(a);
        // Copied because reload blanks the marks. Dropping the entry at the cursor realigns the
        // rest: '+', ' ', '-' with the cursor on the middle row becomes '+', '-'. If the new list
        // has a different length, the marks stay blank.
        std::vector<char> marks = a.marks;
        marks.erase(marks.begin() + a.cursor);
        reload(a);
        if (marks.size() == a.marks.size()) a.marks = marks;
        // Nothing is left to draw; run_list sees the empty list and returns to the menu.
        if (a.positions.empty()) return;
        draw_rows(a);
        draw_sums(a);
    } else {
        draw_row(a, a.cursor);
    }
}

void restore_selected(AccountList& a) {
    StateBlock& s = state();
    LedgerFiles& F = ledger_files();
    const int pos = a.positions[static_cast<std::size_t>(a.cursor)];
    if (F.read_account(record_of_position(s, pos)).inactiveMonth == 0) return;
    // A nonzero result is the number of the message to show, and the row is then not redrawn.
    const int m = restore_account(F, s, pos);
    if (m != 0) {
        show_message(m);
        return;
    }
    draw_row(a, a.cursor);
}

void edit_selected(AccountList& a) {
    for (;;) {
        const int step = edit_account(a.place + ">" + kCategoryNames[a.category], a.positions[static_cast<std::size_t>(a.cursor)]);
        if (step == 0) break;
        const int next = a.cursor + step;
        // Paging past either end of the list ends editing with the cursor still on the last
        // account edited.
        if (next < 0 || next >= static_cast<int>(a.positions.size())) break;
        a.cursor = next;
    }
    // The loop moved the cursor without regard to the page, so the page has to be brought to it
    // before drawing.
    a.keep_inside(static_cast<int>(a.positions.size()), kPageRows);
    draw_list(a);
}

// A ledger view of the selected account; the list is drawn again after it.
void open_view(AccountList& a, ViewMode mode) {
    const int pos = a.positions[static_cast<std::size_t>(a.cursor)];
    if (account_view(a.place + ">" + kCategoryNames[a.category], pos, mode)) draw_list(a);
}

// The list of one category until Esc.
void run_list(const std::string& place, int category) {
    const HelpScope help(HelpTopic::AccountList);
    AccountList a;
    a.place = place;
    a.category = category;
    reload(a);
    draw_list(a);
    for (;;) {
        // Tested on every pass because a deletion can empty the list, and the key handlers index
        // positions at the cursor without a check of their own.
        if (a.positions.empty()) return;
        const int key = wait_key();
        if (message_shown() && key != kKeyEsc) clear_message();
        switch (key) {
            case kKeyEsc: return;
            case kKeyUp: move_cursor(a, a.cursor - 1); break;
            case kKeyDown: move_cursor(a, a.cursor + 1); break;
            case kKeyPgUp: page(a, -1); break;
            case kKeyPgDn: page(a, 1); break;
            case kKeyHome: move_cursor(a, a.top); break;
            case kKeyEnd:
                // Goes to the last row of the page, not of the list. With top 19 and 30 accounts,
                // min(38, 30) - 1 gives index 29.
                move_cursor(a, std::min<int>(a.top + kPageRows, static_cast<int>(a.positions.size())) - 1);
                break;
            case '+':
            case '-': {
                char& m = a.marks[static_cast<std::size_t>(a.cursor)];
                // Either key clears an existing mark, so '-' on a '+' row leaves it blank; a
                // second press is needed to set '-'.
                m = m == ' ' ? static_cast<char>(key) : ' ';
                draw_row(a, a.cursor);
                draw_sums(a);
                break;
            }
            default:
                if (key == key_f(1) || key == key_f(2)) {
                    open_view(a, key == key_f(1) ? ViewMode::Ledger : ViewMode::Transactions);
                } else if (key == key_f(3)) {
                    restore_selected(a);
                } else if (key == key_f(4)) {
                    edit_selected(a);
                } else if (key == key_f(5)) {
                    delete_selected(a);
                } else if (key == key_f(6)) {
                    if (is_income_or_expense(category)) {
                        // The switch is shared with the account screen, where it changes what the
                        // monthly activity shows.
                        module_switches().budgetMode = !module_switches().budgetMode;
                        show_budget_mode();
                    } else {
                        open_view(a, ViewMode::Reconcile);
                    }
                }
                break;
        }
    }
}

}  // namespace

void review_accounts(const std::string& place) {
    StateBlock& s = state();
    // Holds a message number until the menu has been drawn. The draw hook shows it after the
    // module's own hook and resets it, so it appears once.
    int pending = 0;
    for (;;) {
        s.currentMenu[1] = "IINCOME";
        s.currentMenu[2] = "EEXPENSE";
        s.currentMenu[3] = "AASSET";
        s.currentMenu[4] = "LLIABILITY";
        MenuHooks hooks = module_menu_hooks();
        auto draw = hooks.on_draw;
        hooks.on_draw = [&pending, draw] {
            if (draw) draw();
            if (pending) show_message(pending);
            pending = 0;
        };
        // The choice is used directly as the category number, so the order of the four entries
        // above matters.
        const int c = show_menu("REVIEW & EDIT", 4, 3, hooks);
        if (c == 0) return;
        if (list_positions(s, c, s.subAccountsIncluded != 0).empty()) {
            pending = kMsgNoAccountsInCategory;
            continue;
        }
        run_list(place, c);
    }
}

}  // namespace kes

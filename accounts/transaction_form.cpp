/*
 * Draws the transaction form, edits its fields and turns ledger records into form values and back.
 * FormValues carries the work: form_values_of loads it from a record, draw_form shows it,
 * fill_form edits and checks it in a loop, and record_of_form builds the record from it. fill_form
 * returns the key that ended the form and writes nothing to the ledger, so acting on the result is
 * left to its caller. The rows below the form show either the strip of transaction summaries or
 * the chart windows, chosen by state().workCounter. The strip and the place of the chart windows
 * are file-wide and outlive a single form.
 */
#include "ledger/records.h"
#include "accounts/transaction_form.h"

#include <algorithm>
#include <deque>

#include "accounts/chart_windows.h"
#include "ledger/money_text.h"
#include "console/help.h"
#include "console/editor.h"
#include "console/messages.h"
#include "console/screen.h"
#include "console/state.h"
#include "ledger/chart.h"
#include "ledger/files.h"
#include "ledger/money.h"
#include "platform/console.h"

namespace kes {

namespace {

constexpr char kVertical = '\xB3';
constexpr int kFieldCol = 25;  // bracket; the text starts one column later
constexpr int kDescriptionCol = 33;

struct FieldDef { int row; int width; char cls; char sep; };
// Entry 0 is a placeholder, so the field numbers 1 to 6 index the table directly.
constexpr FieldDef kFields[7] = {
    {0, 0, 0, 0},
    {3, 5, 'Y', '-'},   // date
    {4, 30, 'N', 0},    // description
    {5, 9, 'N', 0},     // amount (a sign may be typed; it is refused on leaving)
    {6, 6, 'Y', '.'},   // first account
    {7, 6, 'Y', '.'},   // second account
    {8, 7, 'Y', 0},     // check number
};

// Text of n characters or more comes back whole, never cut, so an overlong heading would run into
// the next column.
std::string rjust(const std::string& s, size_t n) { return s.size() >= n ? s : std::string(n - s.size(), ' ') + s; }

std::string label_of(int f) {
    const bool dc = state().notationDebitCredit != 0;
    switch (f) {
        case kFieldDate: return "DATE(" + state().dateFormatText + "):";
        case kFieldDescription: return "DESCRIPTION:";
        case kFieldAmount: return "AMOUNT:$";
        case kFieldFirst: return dc ? "DEBIT:" : "TO:";
        case kFieldSecond: return dc ? "CREDIT:" : "FROM:";
        default: return "CHECK NO:";
    }
}

// Takes columns and rows counted from 1, both ends included, while scroll_window counts from 0:
// row 9, columns 1 to 80 becomes row 8, columns 0 to 79.
void blank_row_part(int row, int col1, int col2) {
    scroll_window(col1 - 1, row - 1, col2 - 1, row - 1, colour(1), 0, 0);
}

// Description, category and side sign behind a valid account number.
void show_account_text(LedgerFiles& F, int side, const FormValues& v) {
    // Side 1 or 2 maps to the first or second account field, so side 1 gives row 6 and side 2 row
    // 7.
    const int row = kFields[kFieldFirst + side - 1].row;
    // Blanked before the checks below, so every early return leaves no text of an earlier account
    // on the row.
    blank_row_part(row, kDescriptionCol, 80);
    const std::string& key = v.key[static_cast<size_t>(side)];
    // The key alone is not enough: validate_field sets it only on success, so after a refused
    // entry it still holds the last good number. The done mark tells whether it belongs to the
    // text now in the field.
    if (key.empty() || !v.done[static_cast<size_t>(kFieldFirst + side - 1)]) return;
    const int pos = lookup_account_key(state(), key);
    if (pos == 0) return;
    const int c = v.category[static_cast<size_t>(side)];
    const AccountRecord r = F.read_account(record_of_position(state(), pos));
    print_at(row, kDescriptionCol, colour(1),
             trim_spaces(r.description) + "/" + kCategoryNames[c] + (sign_of(side, c) > 0 ? "(+)" : "(-)"));
}

void draw_totals(LedgerFiles& F) {
    const StateBlock& s = state();
    blank_row_part(9, 1, 80);
    print_at(9, 24, colour(2), "LEDGER BALANCE: ");
    const double b = s.ledgerBalance;
    // The balance is printed without its sign and the side name tells the direction: above zero
    // gives side 2, zero or below gives side 1. The name is trimmed because side_name pads it for
    // the strip heading.
    print_at(9, 40, colour(3), trim_spaces(money_text(b < 0 ? -b : b, 12)) + " " + trim_spaces(side_name(b > 0 ? 2 : 1)));
    // the year panel: a box on rows 10 to 14, heads on 11, figures on 13
    const std::string line(78, '\xC4');
    print_at(10, 1, colour(2), "\xDA" + line + "\xBF");
    print_at(12, 1, colour(2), "\xC3" + line + "\xB4");
    print_at(14, 1, colour(2), "\xC0" + line + "\xD9");
    for (int r : {11, 13}) {
        print_at(r, 1, colour(2), "\xB3");
        print_at(r, 80, colour(2), "\xB3");
    }
    const std::string heads[6] = {s.categoryNames[1], s.categoryNames[2], "NET INCOME",
                                  s.categoryNames[3], s.categoryNames[4], "NET ASSETS"};
    const std::array<double, 6> fig = year_figures(F, s);
    for (int i = 0; i < 6; ++i) {
        // Six cells of 12 characters, 13 columns apart, start at columns 2, 15, 28, 41, 54 and 67.
        // The last one ends at column 78, inside the frame's right edge at column 80.
        print_at(11, 2 + 13 * i, colour(2), rjust(heads[i], 12));
        print_at(13, 2 + 13 * i, colour(3), money_text(fig[static_cast<size_t>(i)], 12));
    }
}

void draw_help() {
    const std::string line(78, '\xC4');
    print_at(9, 1, colour(2), "\xDA" + line + "\xBF");
    print_at(13, 1, colour(2), "\xC0" + line + "\xD9");
    const char* left[3] = {"  <Esc> cancel & return", "<Enter> record & return", " <PgUp> record then previous"};
    const char* right[3] = {" <PgDn> record then next", "<Ctrl>+<PgUp> cancel then previous",
                            "<Ctrl>+<PgDn> cancel then next"};
    for (int i = 0; i < 3; ++i) {
        print_at(10 + i, 1, colour(2), "\xB3");
        print_at(10 + i, 80, colour(2), "\xB3");
        print_at(10 + i, 4, colour(1), left[i]);
        print_at(10 + i, 42, colour(1), right[i]);
    }
}

// --- lower display -------------------------------------------------------------

constexpr int kStripFirst = 16, kStripLast = 24;
// The slot is kept beside the text so that a later change or deletion of the transaction can find
// its line.
struct StripLine {
    int slot;  // the transaction the line shows
    std::string text;
};
std::deque<StripLine> g_strip;  // lines shown on rows 16..24, oldest first
ChartWindows g_windows;  // the chart windows keep their place while the run lasts

// --- field entry -----------------------------------------------------------------

std::string reference_field(const FormContext& c, int f) {
    // An empty result means there is nothing to take over, and fill_form then leaves the typed
    // text alone. That covers a missing reference, an amount that is not above zero and a check
    // number of 0.
    if (!c.hasReference) return "";
    const TransactionRecord& r = c.reference;
    switch (f) {
        case kFieldDate: return swap_day_month(r.date);
        case kFieldDescription: return trim_spaces(r.description);
        case kFieldAmount: return r.amount > 0 ? amount_text(r.amount) : "";
        case kFieldFirst: return r.firstKey;
        case kFieldSecond: return r.secondKey;
        default: return r.checkNumber != 0 ? trim_spaces(check_number_text(r.checkNumber)) : "";
    }
}

void show_field(const FormValues& v, int f) {
    const FieldDef& d = kFields[f];
    show_value(d.row, kFieldCol + 1, v.text[static_cast<size_t>(f)], d.width);
}

// Validates field f left with key; returns the message (0 good) and sets the values.
// up: left with Up (the amount and description rules then blank and move back).
int validate_field(const FormContext& c, FormValues& v, int f, bool up, bool& moveBack) {
    // On success the field's text is rewritten in its normal form and the derived values (day,
    // date, key, category) are set with it. On a refusal the text stays as typed and the derived
    // values keep their earlier contents, so callers must clear the done mark.
    LedgerFiles& F = *c.files;
    const EntryOptions o = entry_options();
    std::string& t = v.text[static_cast<size_t>(f)];
    moveBack = false;
    switch (f) {
        case kFieldDate: {
            const DateCheck d = check_date(state(), t, o);
            if (d.message) return d.message;
            t = d.display;
            v.fiscalDay = d.fiscalDay;
            v.monthFirst = d.monthFirst;
            return 0;
        }
        case kFieldDescription:
            if (trim_spaces(t).empty()) {
                if (up) { t.clear(); moveBack = true; return 0; }
                return kMsgDescriptionBlank;
            }
            return 0;
        case kFieldAmount: {
            const int m = check_amount(t);
            if (m == kNotAnAmount) return m;  // kept for correcting, also when left upwards
            if (m) {
                if (up) { t.clear(); moveBack = true; return 0; }
                return m;
            }
            t = amount_text(number_value(t));
            return 0;
        }
        case kFieldFirst:
        case kFieldSecond: {
            const int side = f - kFieldFirst + 1;
            const AccountCheck a = check_account(F, state(), t, o);
            if (a.message) return a.message;
            v.key[static_cast<size_t>(side)] = a.key;
            v.category[static_cast<size_t>(side)] = a.category;
            t = a.key;
            return 0;
        }
        default: {
            // Zero and blank are the same thing here: both leave the field empty. That is accepted
            // unless a check number is required, and even then Up may still leave the field.
            const double n = check_number_value(t);
            t = n == 0 ? "" : trim_spaces(check_number_text(n));
            if (n == 0 && state().requireCheckNumber) {
                if (up) { moveBack = true; return 0; }
                return kMsgCheckNumberRange;
            }
            return 0;
        }
    }
}

bool is_ctrl_page(int key) { return key == kKeyCtrlPgUp || key == kKeyCtrlPgDn; }

}  // namespace

EntryOptions entry_options() {
    const StateBlock& s = state();
    return {s.editClosedMonths != 0, s.mainAccountPosting != 0, s.dateFormatMonthFirst != 0};
}

// The names of one side have equal length in both notations, 5 characters for side 1 and 6 for
// side 2, so the columns of the strip heading do not shift. Callers that want the bare word trim
// it.
std::string side_name(int side) {
    const bool dc = state().notationDebitCredit != 0;
    if (side == 1) return dc ? "DEBIT" : "  TO ";
    return dc ? "CREDIT" : " FROM ";
}

// Loads a recorded transaction as a finished form. The fiscal day is taken from the caller, not
// worked out from the date.
FormValues form_values_of(LedgerFiles& F, const TransactionRecord& rec, int fiscalDay) {
    FormValues v;
    v.text[kFieldDate] = swap_day_month(rec.date);
    v.text[kFieldDescription] = trim_spaces(rec.description);
    v.text[kFieldAmount] = amount_text(rec.amount);
    v.text[kFieldFirst] = trim_spaces(rec.firstKey);
    v.text[kFieldSecond] = trim_spaces(rec.secondKey);
    v.text[kFieldCheck] = rec.checkNumber != 0 ? trim_spaces(check_number_text(rec.checkNumber)) : "";
    v.key[1] = trim_spaces(rec.firstKey);
    v.key[2] = trim_spaces(rec.secondKey);
    for (int s = 1; s <= 2; ++s) {
        const int n = account_number_of_key(v.key[static_cast<size_t>(s)]);
        // A key that yields no account number gets category 0 instead of being looked up.
        v.category[static_cast<size_t>(s)] = n > 0 ? category_of_number(state(), n) : 0;
    }
    v.fiscalDay = fiscalDay;
    v.monthFirst = rec.date;
    // Every field counts as done, so Enter on any field can complete the form without a visit to
    // the others. fill_form therefore repeats some checks before it returns.
    v.done.fill(true);
    (void)F;
    return v;
}

// Expects values that fill_form has accepted. Date and account keys come from the checked values,
// not from the text on screen, while amount and check number are read from the text again. Record
// fields not set here keep their defaults.
TransactionRecord record_of_form(const FormValues& v) {
    TransactionRecord r;
    r.date = v.monthFirst;
    r.firstKey = v.key[1];
    r.secondKey = v.key[2];
    r.amount = round_cents(number_value(v.text[kFieldAmount]));
    r.description = v.text[kFieldDescription];
    r.checkNumber = check_number_value(v.text[kFieldCheck]);
    return r;
}

// Clears and redraws the form's upper rows only. The strip or chart windows have to be drawn
// separately with draw_lower_display.
void draw_form(const FormContext& c, const FormValues& v) {
    LedgerFiles& F = *c.files;
    const StateBlock& s = state();
    scroll_window(0, 0, 79, 12, colour(1), 0, 0);
    print_at(1, 1, colour(3), c.path);
    print_at(1, static_cast<int>(c.path.size()) + 2, colour(2),
             date_range_text(s, earliest_enterable_day(s, s.editClosedMonths != 0), latest_enterable_day(s),
                             s.dateFormatMonthFirst != 0, s.monthNames));
    if (c.f7 && c.addAccounts) print_at(2, 52, colour(2), " Press <F7> to ADD ACCOUNTS ");
    for (int f = 1; f <= 6; ++f) {
        const std::string l = label_of(f);
        // Labels are right-aligned against the bracket in column 25: "AMOUNT:$" has 8 characters,
        // starts at column 17 and ends at 24.
        print_at(kFields[f].row, 25 - static_cast<int>(l.size()), colour(2), l);
        if (!v.text[static_cast<size_t>(f)].empty()) show_field(v, f);
    }
    show_account_text(F, 1, v);
    show_account_text(F, 2, v);
    if (c.mode == FormMode::Add) draw_totals(F);
    else draw_help();
}

// Runs until the form is complete or abandoned. Enter, PgUp and PgDn come back only after all
// checks have passed; Esc and the Ctrl page keys come back at once. After those, v may hold a mix
// of old and edited fields and must not be recorded.
int fill_form(const FormContext& c, FormValues& v, int start) {
    const HelpScope help(HelpTopic::TransactionForm);
    LedgerFiles& F = *c.files;
    const bool editing = c.mode != FormMode::Add;
    // The check number is field 6 and counts as required only when the option is on; otherwise
    // Enter ignores whether it was visited.
    const int lastRequired = state().requireCheckNumber ? 6 : 5;
    int f = std::clamp(start, 1, 6);
    for (;;) {
        const FieldDef& d = kFields[f];
        FieldSpec spec;
        spec.row = d.row;
        spec.col = kFieldCol;
        spec.width = d.width;
        spec.cls = d.cls;
        spec.separator = d.sep;
        spec.pageKeys = editing;
        spec.text = v.text[static_cast<size_t>(f)];
        spec.exitKeys = {'"', key_alt_letter('A'), key_alt_letter('T'), key_alt_letter('L'),
                         key_alt_letter('R')};
        if (c.f7 && c.addAccounts) spec.exitKeys.push_back(key_f(7));
        if (editing) { spec.exitKeys.push_back(kKeyCtrlPgUp); spec.exitKeys.push_back(kKeyCtrlPgDn); }
        const FieldResult res = edit_field(spec);
        const int key = res.key;
        // Esc and the Ctrl page keys leave before the edited text is copied into v, so the current
        // field is neither stored nor checked.
        if (key == kKeyEsc) return kKeyEsc;
        if (is_ctrl_page(key)) return key;
        std::string& text = v.text[static_cast<size_t>(f)];
        text = res.text;
        if (res.changed) v.changed[static_cast<size_t>(f)] = true;
        if (key == '"') {
            const std::string r = reference_field(c, f);
            // The text taken over is not checked yet. The same field is opened again, and
            // validate_field sees the text when the field is left.
            if (!r.empty()) { text = r; v.changed[static_cast<size_t>(f)] = true; }
            if (f == kFieldFirst || f == kFieldSecond) {
                // the number is new and not yet checked: no description beside it
                v.done[static_cast<size_t>(f)] = false;
                show_account_text(F, f - kFieldFirst + 1, v);
            }
            continue;
        }
        if (key == key_alt_letter('A') || key == key_alt_letter('T')) {
            // Here workCounter is the switch between the two lower displays: 1 shows the chart
            // windows, 0 the strip.
            state().workCounter = key == key_alt_letter('A') ? 1 : 0;
            draw_lower_display(F);
            continue;
        }
        if (key == key_alt_letter('L') || key == key_alt_letter('R')) {
            if (chart_windows_shown()) scroll_chart_window(F, g_windows, key == key_alt_letter('L') ? 1 : 2);
            continue;
        }
        if (key == key_f(7)) {
            // Both parts of the screen are drawn again after account adding, and the same field is
            // reopened with its text kept.
            c.addAccounts(c.accountsPath, "");
            draw_form(c, v);
            draw_lower_display(F);
            continue;
        }
        const bool up = key == kKeyUp || key == kKeyShiftTab;
        const bool down = key == kKeyDown || key == kKeyTab;
        bool moveBack = false;
        // The field is checked whichever way it is left, Up included, so done is set only for a
        // value that passed.
        int msg = validate_field(c, v, f, up, moveBack);
        if (msg == kMsgNotInChart && c.f7 && c.addAccounts) {
            // an unknown number: offer to add it to the chart
            sound();
            // The typed number is handed over in normalized form. Whatever the outcome, the field
            // is opened again and the number is checked anew when it is left.
            c.addAccounts(c.accountsPath, normalize_account_key(trim_spaces(text)));
            draw_form(c, v);
            draw_lower_display(F);
            continue;
        }
        if (msg) {
            if (msg == kNotAnAmount) show_text(not_an_amount_text("AMOUNT"));
            else show_message(msg);
            // With the mark cleared, a later Enter from another field leads back to this one.
            v.done[static_cast<size_t>(f)] = false;
            if (f == kFieldFirst || f == kFieldSecond) show_account_text(F, f - kFieldFirst + 1, v);
            continue;
        }
        clear_message();
        if (moveBack) {
            v.done[static_cast<size_t>(f)] = false;
            show_field(v, f);
            f = std::max(1, f - 1);
            continue;
        }
        v.done[static_cast<size_t>(f)] = true;
        show_field(v, f);
        if (f == kFieldFirst || f == kFieldSecond) show_account_text(F, f - kFieldFirst + 1, v);
        if (f == kFieldSecond) {
            const int pair = check_account_pair(v.key[1], v.key[2]);
            // A reference-account refusal is let through on Up, so that the user can reach and
            // correct the first account. The final pair check catches the pair if it stays wrong.
            if (pair == kMsgNullTransaction || (pair == kMsgReferenceAnAccount && !up)) {
                show_message(pair);
                v.done[static_cast<size_t>(f)] = false;
                // Both accounts lose their mark, since either may be the one to change. The second
                // is cleared in the line above, before f moves to the first.
                if (pair == kMsgNullTransaction) { v.done[kFieldFirst] = false; f = kFieldFirst; }
                continue;
            }
        }
        if (up) { f = std::max(1, f - 1); continue; }
        if (down) { f = std::min(6, f + 1); continue; }
        // Enter, or a page key while editing: the first field not done, else complete
        int next = 0;
        // On a new form with only date and description done, Enter goes to the amount (3). With
        // everything done, as in a loaded transaction, next stays 0 and the final checks follow.
        for (int g = 1; g <= lastRequired; ++g)
            if (!v.done[static_cast<size_t>(g)]) { next = g; break; }
        if (next) { f = next; continue; }
        if (state().requireCheckNumber && check_number_value(v.text[kFieldCheck]) == 0) {
            // a loaded transaction without one, when the option was switched on later
            show_message(kMsgCheckNumberRange);
            v.done[kFieldCheck] = false;
            f = kFieldCheck;
            continue;
        }
        // The pair is checked again because the first account can be changed after the second was
        // accepted, and a loaded pair may never have been checked field by field.
        const int pair = check_account_pair(v.key[1], v.key[2]);
        if (pair) {
            show_message(pair);
            f = pair == kMsgNullTransaction ? kFieldFirst : kFieldSecond;
            v.done[static_cast<size_t>(f)] = false;
            continue;
        }
        if (c.mode == FormMode::Copy) {
            // copied accounts were loaded, not left field by field: the new
            // transaction may name only accounts that take postings now
            int refused = 0, m = 0;
            // Once an account is refused, the test on refused stops the second check from running,
            // so m still holds the message belonging to that field.
            for (int g : {kFieldFirst, kFieldSecond})
                if (!refused && (m = check_account(F, state(), v.text[static_cast<size_t>(g)], entry_options()).message))
                    refused = g;
            if (refused) {
                show_message(m);
                f = refused;
                v.done[static_cast<size_t>(f)] = false;
                continue;
            }
        }
        // Any key other than PgUp or PgDn that completes the form is reported as Enter, so the
        // caller has to tell only three results of a finished form apart.
        return key == kKeyPgUp || key == kKeyPgDn ? key : kKeyEnter;
    }
}

bool chart_windows_shown() { return state().workCounter != 0; }

// Clears rows 15 to 24 and draws whichever display is switched on. The strip is rebuilt from
// g_strip, so lines added or altered while the chart windows were up appear here.
void draw_lower_display(LedgerFiles& F) {
    scroll_window(0, 14, 79, 23, colour(1), 0, 0);
    if (chart_windows_shown()) {
        draw_chart_windows(F, g_windows, 0);
        return;
    }
    print_at(15, 7, colour(2), std::string("DATE          DESCRIPTION               AMOUNT ") + kVertical + "  " +
                                   side_name(1) + " " + side_name(2) + "   CHECK");
    // The strip sits at the bottom: three lines start at row 24 - 3 + 1 = 22, and a full strip of
    // nine starts at row 16.
    const int first = kStripLast - static_cast<int>(g_strip.size()) + 1;
    for (size_t i = 0; i < g_strip.size(); ++i) print_at(first + static_cast<int>(i), 7, colour(1), g_strip[i].text);
}

// Adds the line to the strip and drops the oldest beyond nine, the number of rows from 16 to 24.
void show_summary(LedgerFiles& F, const TransactionRecord& rec, int slot) {
    g_strip.push_back({slot, summary_line(rec, state().dateFormatMonthFirst != 0)});
    while (g_strip.size() > static_cast<size_t>(kStripLast - kStripFirst + 1)) g_strip.pop_front();
    // The line is already stored at this point, so it is not lost while the chart windows cover
    // the strip.
    if (chart_windows_shown()) return;
    // Moves the strip up by one row to free row 24 for the new line, without redrawing the others.
    scroll_window(0, kStripFirst - 1, 79, kStripLast - 1, colour(1), 1, 0);
    print_at(kStripLast, 7, colour(1), g_strip.back().text);
    (void)F;
}

void clear_strip() { g_strip.clear(); }

// Changes only the stored lines; the screen keeps the old one until draw_lower_display runs. A
// slot that is not in the strip is no error.
void forget_summary(int slot) {
    std::erase_if(g_strip, [slot](const StripLine& l) { return l.slot == slot; });
}

// Rewrites every stored line of the slot in place, so the order of the strip is kept. Like
// forget_summary, it does not touch the screen.
void update_summary(int slot, const TransactionRecord& rec) {
    for (StripLine& l : g_strip)
        if (l.slot == slot) l.text = summary_line(rec, state().dateFormatMonthFirst != 0);
}

}  // namespace kes

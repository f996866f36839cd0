/*
 * Shows transactions a page at a time and lets the user move, mark, print, edit, copy and delete,
 * or tick entries off in a reconciliation. account_view and review_transactions build a View, set
 * its layout and path, and hand it to run_view, which draws the screen and obeys keys until Esc or
 * an empty list. The heading and line builders serve both screen and printout, so their columns
 * must be changed together. Marks are kept by transaction slot but the cursor by list index, which
 * is why refresh looks the slot up again after a change.
 */
#include "ledger/records.h"
#include "accounts/ledger_view.h"

#include <algorithm>

#include "accounts/module.h"
#include "accounts/page_cursor.h"
#include "ledger/money_text.h"
#include "accounts/transaction_entry.h"
#include "accounts/transaction_form.h"
#include "ledger/transaction_rules.h"
#include "console/help.h"
#include "console/editor.h"
#include "console/messages.h"
#include "console/report_engine.h"
#include "console/screen.h"
#include "console/state.h"
#include "ledger/chart.h"
#include "ledger/files.h"
#include "ledger/money.h"
#include "ledger/store.h"
#include "platform/console.h"

namespace kes {

namespace {

// Rows 23 and 24 below hold the legend. Entries from row 4 give 19 rows to a page, from row 5 they
// give 18.
constexpr int kLastRow = 22;
constexpr int kFigureWidth = 10;

// Writes text into line at column col (1-based), over what is there.
void put(std::string& line, int col, const std::string& text) {
    const size_t at = static_cast<size_t>(col - 1);
    // Blanks fill a short line first, because replace throws when its start lies beyond the end. A
    // later put overwrites an earlier one where they overlap.
    if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
}

}  // namespace

std::string view_heading(const ViewLayout& v) {
    std::string h(80, ' ');
    put(h, 4, "DATE    TRANSACTION DESCRIPTION");
    if (v.mode == ViewMode::Reconcile) {
        put(h, 45, "  CHECK        ENTRY");
        return h;
    }
    if (v.mode == ViewMode::Ledger)
        put(h, 44, "$" + side_name(1) + "      $" + side_name(2));
    else
        put(h, 40, "  CHECK   " + side_name(1) + "# " + side_name(2) + "#     AMOUNT");
    if (v.account) {
        // the running figure's heading takes the last column
        if (v.mode == ViewMode::Transactions) put(h, 64, std::string(11, ' '));
        // Without a budget, the running figure of an income or expense account is a total; with
        // one it is what remains of the budget, so it is headed as a balance.
        if (v.incomeOrExpense && !v.budget) put(h, 70, "TOTAL");
        else put(h, 68, "BALANCE");
    }
    // put may have lengthened the text, so it is cut back to one screen row.
    h.resize(80, ' ');
    return h;
}

std::string view_line(const ViewLayout& v, const TransactionRecord& rec, int sides, double balance,
                      double signedAmount, bool marked) {
    std::string l(80, ' ');
    put(l, 4, swap_day_month(rec.date) + " " + fit_width(rec.description, 31));
    if (v.mode == ViewMode::Reconcile) {
        put(l, 45, check_number_text(rec.checkNumber));
        // The mark sits in column 52, and the ten-character amount starts at column 55.
        put(l, 52, std::string(1, marked ? '\x10' : ' ') + "  " + money_text(signedAmount, kFigureWidth));
        return l;
    }
    put(l, 41, check_number_text(rec.checkNumber));
    if (v.mode == ViewMode::Ledger) {
        // the amount in the column of the side the account is on (both for a
        // transfer between two accounts of the ledger)
        if (sides & 1) put(l, 40, money_text(rec.amount, kFigureWidth));
        // sides is a bit set, so both tests hold for 3 and the amount appears at columns 40 and
        // 53.
        if (sides & 2) put(l, 53, money_text(rec.amount, kFigureWidth));
        put(l, 65, money_text(balance, kFigureWidth));
        return l;
    }
    put(l, 50, fit_width(rec.firstKey, 6) + " " + fit_width(rec.secondKey, 6));
    // an account's list shows its running figure in the last column
    put(l, 65, money_text(v.account ? balance : rec.amount, kFigureWidth));
    return l;
}

std::string balance_forward_line(const ViewLayout& v, double figure) {
    std::string l = std::string(9, ' ') + ((v.incomeOrExpense && !v.budget) ? "TOTAL" : "BALANCE") + " FORWARD";
    // Column 65 is where view_line puts the running figure, so the two line up on paper.
    put(l, 65, money_text(figure, kFigureWidth));
    return l;
}

namespace {

// --- the view on the screen -----------------------------------------------------------

struct View : PageCursor {
    std::string path;
    ViewLayout layout;
    LedgerList list;
    // The heading and its rule take the two rows above this one. An account's view uses 5, which
    // leaves row 2 for the account title.
    int firstRow = 4;
    // Both marks hold a transaction slot, not a list index, and 0 means not set.
    int beginSlot = 0;  // print range marks
    int endSlot = 0;
    // Filled and read only when layout.budget is set.
    double budget = 0;
    // reconciliation
    std::vector<char> marked;  // by slot
    ReconcileFigures figures;

    View(LedgerFiles& F, const OpenLedger& L, ListKind kind, int pos) : list(F, L, kind, pos) {}
    int rows() const { return kLastRow - firstRow + 1; }
};

double shown_balance(View& v, int i) {
    // In budget form the figure is what is left: a budget of 1200.00 with a running balance of
    // 300.00 shows 900.00.
    const double b = v.list.balance_after(i);
    return v.layout.budget ? add_cents(v.budget, -b) : b;
}

std::string mark_text(const View& v, int slot) {
    // An entry carrying both marks shows B/E and prints as a range of one.
    const bool b = slot == v.beginSlot, e = slot == v.endSlot;
    return b && e ? "B/E" : b ? "Beg" : e ? "End" : "   ";
}

void draw_entry(View& v, int i) {
    const int row = v.firstRow + (i - v.top);
    // An index outside the page is ignored, while one past the end of the list paints a blank row.
    if (row < v.firstRow || row > kLastRow) return;
    std::string line(80, ' ');
    if (i >= 0 && i < v.list.size()) {
        const ListEntry& e = v.list.entry(i);
        const TransactionRecord& rec = v.list.record(i);
        // Only an account's list outside reconciliation shows a running figure, so it is worked
        // out only there.
        const bool rb = v.layout.account && v.layout.mode != ViewMode::Reconcile;
        // marked stays empty except in a reconciliation, so its size is tested before it is
        // indexed.
        line = view_line(v.layout, rec, e.sides, rb ? shown_balance(v, i) : 0, v.list.signed_amount(i),
                         v.marked.size() > static_cast<size_t>(e.slot) && v.marked[static_cast<size_t>(e.slot)] == 1);
        if (v.layout.mode != ViewMode::Reconcile) put(line, 77, mark_text(v, e.slot));
        if (i == v.cursor) put(line, 1, "->");
    }
    line.resize(80, ' ');
    print_at(row, 1, colour(1), line);
}

void draw_entries(View& v) {
    for (int i = v.top; i < v.top + v.rows(); ++i) draw_entry(v, i);
}

void draw_figures(const View& v) {
    const ReconcileFigures& f = v.figures;
    // The four figures start at columns 1, 13, 25 and 37, under the words of row 23.
    const std::string t = money_text(f.current, kFigureWidth) + "  " + money_text(f.deposits, kFigureWidth) + "  " +
                          money_text(f.checks, kFigureWidth) + "  " + money_text(f.statement, kFigureWidth);
    print_at(24, 1, colour(1), fit_width(t, 79));
}

void draw_legend(const View& v) {
    // Clearing both rows also removes the PRINTING notice that print_range leaves on row 23.
    print_at(23, 1, colour(1), std::string(80, ' '));
    print_at(24, 1, colour(1), std::string(80, ' '));
    if (v.layout.mode == ViewMode::Reconcile) {
        const bool asset = v.list.category() == kAsset;
        print_at(23, 3, colour(2), std::string(" CURRENT   UR ") + (asset ? "DEPOSIT    UR CHECK" : "CHARGE  UR PAYMENT") +
                                       "   STATEMENT toggle <Enter> to mark/unmark ");
        draw_figures(v);
        return;
    }
    struct Item { int row, col; const char* key; const char* name; };
    const Item items[6] = {{23, 2, "F1", " MARK BEGIN      "}, {23, 21, "F2", " MARK END      "},
                           {23, 38, "F3", " PRINT"},            {24, 2, "F4", " EDIT"},
                           {24, 21, "F5", " DELETE"},           {24, 38, "F6", " COPY"}};
    const bool lists = v.layout.mode == ViewMode::Transactions;
    for (const Item& it : items) {
        // The keys of row 24 change transactions and work only in the transaction lists; run_view
        // tests the same condition, so the two must agree.
        if (!lists && it.row == 24) continue;
        print_at(it.row, it.col, state().attrHighlight, it.key);
        print_at(it.row, it.col + 2, colour(2), it.name);
    }
}

std::string account_title(const View& v) {
    const StateBlock& s = state();
    const int pos = v.list.position();
    // Index positions and record numbers differ, so the position is translated before the record
    // is read.
    const AccountRecord r = ledger_files().read_account(record_of_position(s, pos));
    return key_of_account_number(index_number_at(s, pos)) + " " + trim_right(r.description) + " (" +
           kCategoryNames[v.list.category()] + ")";
}

void draw_view(View& v) {
    clear();
    print_at(1, 1, colour(3), v.path);
    if (v.layout.account) {
        print_at(2, 1, colour(2), account_title(v));
        if (v.layout.budget) print_at(2, 51, colour(2), "ANNUAL BUDGET: " + money_text(v.budget, kFigureWidth));
    }
    const int headingRow = v.firstRow - 2;
    // The currency adjustment is made for the screen only; print_range uses the plain heading.
    print_at(headingRow, 1, colour(2), screen_currency(view_heading(v.layout)));
    print_at(headingRow + 1, 1, colour(2), std::string(80, '\xC4'));
    draw_entries(v);
    draw_legend(v);
}

void move_cursor(View& v, int to) {
    const int old = v.cursor;
    // While the page stands still only two rows are repainted. The old row is drawn after the
    // cursor has changed, which removes its arrow.
    if (v.move_to(to, v.list.size(), v.rows())) {
        draw_entries(v);
    } else {
        draw_entry(v, old);
        draw_entry(v, v.cursor);
    }
}

void page(View& v, int dir) {
    v.page(dir, v.list.size(), v.rows());
    draw_entries(v);
}

// The page that ends with the newest entry, the cursor on it.
void show_newest(View& v) {
    const int n = v.list.size();
    // With 50 entries and 18 rows the cursor goes to index 49 and the page starts at 32. A list
    // shorter than a page starts at 0.
    v.cursor = std::max(0, n - 1);
    v.top = std::max(0, n - v.rows());
}

// After a change the list is taken afresh; the cursor stays on slot when it
// is still listed.
void refresh(View& v, int slot) {
    v.list.reload();
    const int at = v.list.index_of_slot(slot);
    // If the slot is gone the cursor keeps its index, which after a delete is the entry that
    // followed; keep_inside pulls it back when the last one was deleted.
    if (at >= 0) v.cursor = at;
    v.keep_inside(v.list.size(), v.rows());
    // A mark whose entry is no longer listed is dropped.
    if (v.beginSlot && v.list.index_of_slot(v.beginSlot) < 0) v.beginSlot = 0;
    if (v.endSlot && v.list.index_of_slot(v.endSlot) < 0) v.endSlot = 0;
}

// After a copy: the page moves so that the new entry is in sight with the
// cursor still on the one copied; when both do not fit on one page, the
// cursor goes to the new entry.
void bring_into_sight(View& v, int slot) {
    const int at = v.list.index_of_slot(slot);
    if (at < 0 || (at >= v.top && at < v.top + v.rows())) return;
    // The page moves as little as possible. With 18 rows, top 10 and the copy at 30, the new top
    // is 13: a cursor at 20 stays, but one at 12 would be off the page and goes to 30.
    const int top = at < v.top ? at : at - v.rows() + 1;
    if (v.cursor >= top && v.cursor < top + v.rows()) v.top = top;
    else v.cursor = at;
    // When only the cursor was moved, this brings the page after it.
    v.keep_inside(v.list.size(), v.rows());
}

// --- printing ---------------------------------------------------------------------------

std::string print_title(const View& v) {
    const std::string name = v.layout.mode == ViewMode::Ledger ? "LEDGER" : "TRANSACTIONS";
    if (v.layout.account) return name + " FOR ACCOUNT " + account_title(v);
    return name + " FOR " + state().ledgerTitle;
}

void print_range(View& v) {
    StateBlock& s = state();
    if (v.list.size() == 0) return;
    if (s.printerType == 3) {  // no printer
        beep();
        return;
    }
    if (!wait_printer()) return;
    // Changed indexes are written before the first line goes out, so trouble during printing finds
    // them already saved.
    save_indexes(ledger_files(), s);
    print_at(23, 35, colour(3) | 0x80, " PRINTING ");
    // A missing mark stands for that end of the list, so with no marks everything is printed.
    int first = v.beginSlot ? v.list.index_of_slot(v.beginSlot) : 0;
    int last = v.endSlot ? v.list.index_of_slot(v.endSlot) : v.list.size() - 1;
    if (first < 0) first = 0;
    if (last < 0) last = v.list.size() - 1;
    // This can happen only with both marks set, since a missing one gives the first or last index.
    // The slots are swapped too, so that the marks on the screen match the printed order.
    if (first > last) {
        show_text("SWAPPING BEGIN AND END");
        std::swap(first, last);
        std::swap(v.beginSlot, v.endSlot);
    }
    // a cancel inside the printout leaves the reports' output device as it was
    const int16_t device = s.outputDevice;
    ReportContext& r = report();
    open_printer_report(print_title(v), trim_right(view_heading(v.layout)), 0);
    // each line checked against the page; false once Esc stopped the printout
    auto print_line = [&](const std::string& text) {
        page_heading();
        emit_line(trim_right(text));
        if (r.lastKey == kKeyEsc) return false;
        ++r.linesOnPage;
        after_line();
        return true;
    };
    bool going = true;
    if (v.layout.mode == ViewMode::Ledger && v.layout.account) {
        // A range may start in the middle of the ledger, so the figure before its first entry is
        // printed for the running column to continue from. With a budget of 1200.00 and 250.00
        // before the range, it is 950.00.
        const double before = v.list.balance_before(first);
        going = print_line(balance_forward_line(v.layout, v.layout.budget ? add_cents(v.budget, -before) : before));
    }
    for (int i = first; going && i <= last; ++i)
        going = print_line(view_line(v.layout, v.list.record(i), v.list.entry(i).sides,
                                     v.layout.account ? shown_balance(v, i) : 0, v.list.signed_amount(i), false));
    // After Esc the closing lines are skipped, but the output is still closed and the device
    // restored.
    if (going) {
        finish_report();
        page_footer();
    }
    close_report_output();
    s.outputDevice = device;
    draw_legend(v);
    draw_entries(v);
}

// --- the keys ----------------------------------------------------------------------------

int neighbour_in(ListKind kind, int pos, int slot, int direction) {
    const OpenLedger& L = state();
    // The list is built anew on each call, so it reflects the ledger as it stands after changes
    // made in the form.
    const std::vector<ListEntry> e = build_list(L, kind, list_accounts(L, kind, pos));
    for (size_t i = 0; i < e.size(); ++i) {
        if (e[i].slot != slot) continue;
        // Signed arithmetic is needed because an unsigned 0 - 1 would wrap. In slots 7, 3, 9 the
        // neighbours of 3 are 7 and 9; stepping back from 7 gives 0.
        const long j = static_cast<long>(i) + direction;
        return j >= 0 && j < static_cast<long>(e.size()) ? e[static_cast<size_t>(j)].slot : 0;
    }
    return 0;
}

TransactionList list_of(const View& v) {
    TransactionList t;
    t.path = v.path;
    if (v.list.kind() != ListKind::AllTransactions) {
        const ListKind kind = v.list.kind();
        const int pos = v.list.position();
        // Captures the kind and position by value, so the function does not depend on the View.
        t.neighbour = [kind, pos](int slot, int direction) { return neighbour_in(kind, pos, slot, direction); };
    }
    return t;
}

void toggle_mark(View& v) {
    const ListEntry& e = v.list.entry(v.cursor);
    const OpenLedger& L = state();
    if (!markable(v.list.record(v.cursor), listed_numbers(L, list_accounts(L, v.list.kind(), v.list.position())))) {
        beep();
        return;
    }
    // A reference into marked, so the next line changes the stored mark; toggle_figures must then
    // be given the new state.
    char& m = v.marked[static_cast<size_t>(e.slot)];
    m = m == 1 ? 0 : 1;
    toggle_figures(v.figures, v.list.signed_amount(v.cursor), m == 1);
    draw_entry(v, v.cursor);
    draw_figures(v);
}

void run_view(View& v) {
    const HelpScope help(v.layout.mode == ViewMode::Reconcile ? HelpTopic::Reconcile : HelpTopic::AccountView);
    StateBlock& s = state();
    show_newest(v);
    if (v.layout.mode == ViewMode::Reconcile) {
        // Slots count from 1, hence one element more. Reconciliation has no key that adds
        // transactions, so the size holds until the view closes.
        v.marked.assign(static_cast<size_t>(s.transactionSlots) + 1, 0);
        // With nothing marked the statement figure equals the current balance; toggle_mark adjusts
        // the figures from there.
        v.figures.current = v.list.balance();
        v.figures.statement = v.figures.current;
    }
    draw_view(v);
    const bool lists = v.layout.mode == ViewMode::Transactions;
    for (;;) {
        // Tested on every pass, because a delete can empty the list and the lines below need an
        // entry at the cursor.
        if (v.list.size() == 0) return;
        const int key = wait_key();
        if (message_shown() && key != kKeyEsc) clear_message();
        // Taken before any action, since a reload can change which entry is at the cursor.
        const int slot = v.list.entry(v.cursor).slot;
        if (key == kKeyEsc) return;
        // Home and End go to the first and last entry of the page, not of the list.
        if (key == kKeyUp) move_cursor(v, v.cursor - 1);
        else if (key == kKeyDown) move_cursor(v, v.cursor + 1);
        else if (key == kKeyPgUp) page(v, -1);
        else if (key == kKeyPgDn) page(v, 1);
        else if (key == kKeyHome) move_cursor(v, v.top);
        else if (key == kKeyEnd) move_cursor(v, std::min(v.top + v.rows(), v.list.size()) - 1);
        else if (v.layout.mode == ViewMode::Reconcile) {
            if (key == kKeyEnter) toggle_mark(v);
        } else if (key == key_f(1) || key == key_f(2)) {
            (key == key_f(1) ? v.beginSlot : v.endSlot) = slot;
            // The previous mark may be on another row, so the whole page is redrawn.
            draw_entries(v);
        } else if (key == key_f(3)) {
            print_range(v);
        } else if (lists && key == key_f(4)) {
            // The slot returned may differ from the one passed in, and the cursor follows it.
            const int last = edit_transaction(slot, list_of(v));
            if (last == 0) continue;  // refused: its message stays
            refresh(v, last);
            draw_view(v);
        } else if (lists && key == key_f(5)) {
            // The row is computed as in draw_entry: cursor 12 with top 10 and first row 4 is row
            // 6.
            if (!delete_transaction_entry(slot, v.firstRow + v.cursor - v.top)) continue;
            refresh(v, 0);
            draw_view(v);
        } else if (lists && key == key_f(6)) {
            const int copy = copy_transaction(slot, list_of(v));
            // A zero without a message is a cancel; it goes on to the redraw, because the form has
            // covered the list.
            if (!copy && message_shown()) continue;  // refused
            refresh(v, slot);
            if (copy) bring_into_sight(v, copy);
            draw_view(v);
        }
    }
}

}  // namespace

bool account_view(const std::string& path, int pos, ViewMode mode) {
    StateBlock& s = state();
    LedgerFiles& F = ledger_files();
    const bool main = is_main_account(index_number_at(s, pos));
    // Only a main account's ledger and reconciliation take in its sub-accounts; its transaction
    // list holds its own chain alone.
    const ListKind kind = mode != ViewMode::Transactions && main ? ListKind::Merged : ListKind::OwnChain;
    View v(F, s, kind, pos);
    if (v.list.size() == 0) {
        const AccountRecord r = F.read_account(record_of_position(s, pos));
        show_text("NONE ON FILE FOR " + trim_right(r.description));
        return false;
    }
    const char* name = mode == ViewMode::Ledger ? "LEDGER" : mode == ViewMode::Transactions ? "TRANSACTIONS" : "RECONCILE";
    v.firstRow = 5;
    v.layout.mode = mode;
    v.layout.account = true;
    v.layout.incomeOrExpense = is_income_or_expense(v.list.category());
    // Budget form needs budget mode and an income or expense account, and never applies to a
    // reconciliation, which works with real balances.
    v.layout.budget = v.layout.incomeOrExpense && module_switches().budgetMode && mode != ViewMode::Reconcile;
    v.path = path + ">" + (v.layout.budget ? "BUDGET " : "") + name;
    if (v.layout.budget) v.budget = list_budget(F, s, kind, pos);
    run_view(v);
    return true;
}

void review_transactions(const std::string& path) {
    View v(ledger_files(), state(), ListKind::AllTransactions, 0);
    // No position is needed for this kind of list, and layout.account stays false, so the last
    // column shows amounts instead of a running figure.
    if (v.list.size() == 0) return;
    v.path = path;
    v.firstRow = 4;
    v.layout.mode = ViewMode::Transactions;
    run_view(v);
}

}  // namespace kes

// JOURNAL OF TRANSACTIONS: the transactions of one fiscal month in date
// order, each a block of its head line and the lines of its accounts of the
// chosen categories, with the column totals and their difference.
#include <cmath>
#include <string>

#include "console/editor.h"
#include "console/menu.h"
#include "console/report_engine.h"
#include "console/report_format.h"
#include "console/state.h"
#include "ledger/money.h"
#include "platform/console.h"
#include "reports/layout.h"
#include "reports/listing_layout.h"
#include "reports/listings.h"
#include "reports/module.h"

namespace kes {

namespace {
void no_transactions() { notice(" NO TRANSACTIONS ON FILE ", 27); }

// Text placed at 0-based column col of line; an amount longer than its
// column grows to the left (right) of the first (second) column rather than
// hiding digits.
std::string at_column(std::string line, size_t col, const std::string& text, bool rightAligned) {
    const size_t width = 11;
    // The right edge stays fixed while the start moves left: 13 characters in the column at 55
    // start at 55 + 11 - 13 = 53 and still end before 66. The second test keeps the unsigned
    // subtraction from wrapping below zero.
    if (rightAligned && text.size() > width && col + width >= text.size()) col = col + width - text.size();
    if (line.size() < col + text.size()) line.resize(col + text.size(), ' ');
    line.replace(col, text.size(), text);
    return line;
}

constexpr size_t kFirstColumn = 55;   // column 56
constexpr size_t kSecondColumn = 67;  // column 68
}  // namespace

// Returns false when the output was cancelled or the report abandoned, in which case end_report
// has not run. The caller closes the output after either result.
bool journal_report(const Journal& j) {
    const StateBlock& s = state();
    ReportContext& r = report();
    r.indent = 0;
    if (!start_report(80, "",
                      std::string("   DATE           DESCRIPTION            CHK #   ACCT       ") +
                          (s.notationDebitCredit ? "DEBIT      CREDIT" : " $ TO      $ FROM")))
        return false;
    page_heading();
    for (const JournalBlock& b : j.blocks) {
        const TransactionRecord& t = b.transaction;
        // A transaction without a check number gets seven blanks, so the head line keeps its
        // layout.
        const std::string check =
            t.checkNumber > 0.005 ? format_amount(t.checkNumber, 11).substr(0, 7) : std::string(7, ' ');
        const std::string head = "  " + swap_day_month(t.date) + " " + fit_width(t.description, 30) + " " + check;
        const std::string amount = format_amount(t.amount, 12).substr(0, 11);
        // Room is kept for the head, the account lines and the closing blank line, so a page break
        // cannot split a transaction. Two account lines reserve 4 lines. They are counted here,
        // which is why the block is written with put_reserved and not put_counted.
        reserve_block(static_cast<int>(b.lines.size()) + 2);
        page_heading();
        if (!put_reserved(head)) return false;
        for (const JournalAccountLine& l : b.lines) {
            // The second side's description is indented by two blanks inside the same 32-character
            // field, so the key after it does not move.
            const std::string field = fit_width(l.side == 1 ? l.description : "  " + l.description, 32);
            // The parts before the amount take 8 + 32 + 7 + 6 + 1 = 54 characters. The second side
            // adds 12 blanks, which puts its amount at 66.
            const std::string line = std::string(8, ' ') + field + std::string(7, ' ') + fit_width(l.key, 6) + " " +
                                     (l.side == 2 ? std::string(12, ' ') : std::string()) + amount;
            if (!put_reserved(line)) return false;
        }
        if (!put_reserved("")) return false;
        page_heading();
    }
    // Four lines cover the longest ending: rule, totals, double rule and difference. They are
    // reserved together so that the totals stay on one page.
    reserve_block(4);
    page_heading();
    const std::string rule = std::string(kFirstColumn, ' ') + "----------- -----------";
    std::string totals = at_column(std::string(78, ' '), kFirstColumn, format_amount(j.first, 11), true);
    totals = at_column(totals, kSecondColumn, format_amount(j.second, 11), false);
    if (!put_reserved(rule) || !put_reserved(totals)) return false;
    const double difference = add_cents(j.second, -j.first);
    // Less than half a cent counts as balanced. The double rule and the difference are then not
    // written, so their two reserved lines are given back to keep the page's line count true.
    if (std::fabs(difference) < 0.005) {
        r.linesOnPage -= 2;
    } else {
        // With 500.00 in the first column and 450.00 in the second, the double rule and 50.00 go
        // under the first. The sign is dropped because the position already shows which side is
        // larger.
        const bool firstLarger = j.first > j.second;
        const size_t col = firstLarger ? kFirstColumn : kSecondColumn;
        const std::string line = at_column(std::string(78, ' '), col, "===========", false);
        // the excess of the larger column, under it
        const std::string diff = at_column(std::string(78, ' '), col, format_amount(std::fabs(difference), 11), firstLarger);
        if (!put_reserved(line) || !put_reserved(diff)) return false;
    }
    end_report();
    return true;
}

// k is the 0-based index into kJournalCategories, one less than the menu's item number. The
// figures are collected before any output is opened, so a month without transactions shows only
// the notice. A month whose transactions all lie outside the chosen categories still prints, with
// no blocks and zero totals.
void run_journal(int p, int k) {
    StateBlock& s = state();
    ReportContext& r = report();
    const Chart chart = load_chart(*module().files, s);
    const Journal j = journal(*module().files, s, chart, p, kJournalCategories[static_cast<size_t>(k)].mask);
    if (!j.any) {
        no_transactions();
        return;
    }
    // The + 1 skips the hot letter at the front of the menu text. The fiscal month is converted
    // first because monthNames is indexed by calendar month.
    r.name = std::string(kJournalCategories[static_cast<size_t>(k)].text + 1) + " Transactions in " +
             s.monthNames[static_cast<size_t>(calendar_month_of_fiscal_month(s, p))];
    r.device = s.outputDevice;
    r.legendDue = 0;
    // Browsing left on by an earlier report is switched off first, then started again only for
    // screen output with the browse option set.
    browse().active = false;
    if (s.outputDevice == kDeviceScreen && s.reportBrowse) begin_browse();
    journal_report(j);
    close_report_output();
}

// Zero from the category menu goes back to the months, and zero from the month menu leaves. After
// a journal the category menu returns, so several categories of one month can be run in turn.
void journal_menus() {
    StateBlock& s = state();
    const JournalMonths jm = journal_months(s);
    if (!jm.any) {
        no_transactions();
        return;
    }
    for (;;) {
        int n = 0;
        // The month items are written again on each pass because the category menu fills the same
        // currentMenu entries, starting at 1.
        for (int m = jm.first; m <= jm.last; ++m) s.currentMenu[static_cast<size_t>(++n)] = period_item_text(period_name(m), m);
        const int month = show_menu("JOURNAL FOR", n, 3, module_hooks(false));
        if (month == 0) return;
        // Menu items count from 1 while the offered months start at jm.first: with first 4, item 2
        // is fiscal month 5.
        const int p = jm.first + month - 1;
        for (;;) {
            for (size_t i = 0; i < kJournalCategories.size(); ++i) s.currentMenu[i + 1] = kJournalCategories[i].text;
            const int item = show_menu("TRANSACTION CATEGORY", static_cast<int>(kJournalCategories.size()), 4, module_hooks(false));
            if (item == 0) break;
            run_journal(p, item - 1);
        }
    }
}

}  // namespace kes

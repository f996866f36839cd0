// BALANCE SHEET: asset and liability balances at the end of a month, their
// sums, the net income of the year to that month (80 columns).
#include <string>

#include "console/state.h"
#include "ledger/money.h"
#include "console/report_engine.h"
#include "console/report_format.h"
#include "reports/layout.h"
#include "reports/module.h"
#include "reports/periods.h"

namespace kes {

namespace {
// The mark starts with the month of inactivity itself: with inactiveMonth 5, month 4 gives blanks
// and month 5 gives "* ". Zero means no such month. Both results are two characters wide, which
// keeps the columns aligned.
std::string bs_mark(const AccountRecord& r, int p) {
    return r.inactiveMonth > 0 && r.inactiveMonth <= p ? "* " : "  ";
}
}  // namespace

// Computes the whole sheet first, then prints its rows. A failed start or line returns false
// without footer or browsing, and run_balance_sheet closes the output.
bool balance_sheet_report(const Chart& chart, int p) {
    const StateBlock& s = state();
    const BalanceSheet bs = balance_sheet(chart, s, s.accountSelected, p, month_view(s), s.subAccountsIncluded != 0);
    if (!start_report(80, "", kAccountColumns + std::string("       AMOUNT"))) return false;
    for (const BsRow& row : bs.rows) {
        // Rows without an account have a negative entry and get a null pointer. Account, GroupHead
        // and Residual rows dereference it, so they must carry a valid index.
        const ChartEntry* e = row.entry >= 0 ? &chart[static_cast<size_t>(row.entry)] : nullptr;
        const std::string name = s.categoryNames[static_cast<size_t>(row.category)];
        bool ok = true;
        switch (row.kind) {
        case BsRow::CategoryHead: {
            page_heading();
            reserve_lines(category_empty(chart, row.category) ? 2 : 1);
            ok = put_reserved(category_heading(row.category, 3));
            break;
        }
        case BsRow::NoAccounts:
            ok = put_reserved(std::string(12, ' ') + "No accounts on file.");
            break;
        case BsRow::Account:
            ok = put_line("  " + bs_mark(e->record, p) + account_text(*e) + format_amount(row.amount, 12) + " ");
            break;
        case BsRow::GroupHead:
            ok = put_line("  " + bs_mark(e->record, p) + account_text(*e));
            break;
        case BsRow::Residual:
            ok = put_line("  " + bs_mark(e->record, p) + account_text(*e, true) + format_amount(row.amount, 12) + " ");
            break;
        case BsRow::GroupRule:
            // Reserves the rule together with the GroupTotal line, which makes no reservation of
            // its own.
            reserve_lines(2);
            ok = put_reserved(std::string(42, ' ') + "-----------  ");
            break;
        case BsRow::GroupTotal:
            ok = put_reserved(std::string(41, ' ') + format_amount(row.amount, 12) + " ");
            break;
        case BsRow::CategoryTotal: {
            reserve_lines(3);
            std::string label = std::string(28, ' ') + "SUM " + name + (row.category == 3 ? "S" : "");
            // Pads to 41 so the 12-wide amount ends in column 53, under the rule. A five-letter
            // name in category 3 gives 28 + 4 + 5 + 1 = 38, then three blanks. A longer label is
            // not cut and moves the amount right.
            label.resize(std::max<size_t>(label.size(), 41), ' ');
            ok = put_reserved(std::string(42, ' ') + "===========  ") && put_reserved(label + format_amount(row.amount, 12)) &&
                 put_reserved("");
            break;
        }
        }
        if (!ok) return false;
    }
    // Four lines are put below: two empty ones and two sums. Both labels are 41 characters long,
    // so these amounts line up with the category sums.
    reserve_lines(4);
    const bool ok = put_reserved("") && put_reserved(std::string(30, ' ') + "NET INCOME " + format_amount(bs.netIncome, 12)) &&
                    put_reserved("") &&
                    put_reserved(std::string(9, ' ') + "SUM LIABILITIES PLUS NET INCOME " +
                                 format_amount(add_cents(bs.liabilities, bs.netIncome), 12));
    if (!ok) return false;
    finish_report();
    page_footer();
    close_report_output();
    // Viewing starts only after the footer is written and the output is closed, so the pages are
    // complete.
    if (browsing()) browse_view();
    return true;
}

void run_balance_sheet(int p) {
    StateBlock& s = state();
    ReportContext& r = report();
    r.name = period_name(p) + " Balance Sheet";
    r.device = s.outputDevice;
    browse().active = false;
    if (s.outputDevice == kDeviceScreen && s.reportBrowse) begin_browse();
    const Chart chart = load_chart(*module().files, s);
    balance_sheet_report(chart, p);
    close_report_output();
}

}  // namespace kes

// FLOW OF CASH: month by month the income, the expense, their difference
// and the change of the asset category, and the year to date.
#include <string>

#include "console/report_engine.h"
#include "console/report_format.h"
#include "console/state.h"
#include "reports/layout.h"
#include "reports/listing_layout.h"
#include "reports/listings.h"
#include "reports/module.h"

namespace kes {

namespace {
// Each amount is formatted to a width of 12, the width of the column headings passed to
// start_report. The month rows and the year-to-date row both go through here so that their columns
// stay aligned.
std::string four_amounts(double income, double expense, double difference, double asset) {
    return format_amount(income, 12) + format_amount(expense, 12) + format_amount(difference, 12) + format_amount(asset, 12);
}
}  // namespace

// The start month's name is used twice, as the row's name and as the start of the range. No blank
// is added before the days because signed_text puts one before a non-negative number. A month from
// day 1 to day 31 gives 3 + 3 + 2 + 3 + 2 + 4 + 3 + 3 + 3 = 26 characters.
std::string cash_flow_label(const CashFlowRow& row) {
    const StateBlock& s = state();
    const std::string from = s.monthNames[static_cast<size_t>(row.start.month)].substr(0, 3);
    const std::string to = s.monthNames[static_cast<size_t>(row.end.month)].substr(0, 3);
    return "   " + from + " (" + from + signed_text(row.start.day) + " to " + to + signed_text(row.end.day) + ")..";
}

void run_cash_flow() {
    StateBlock& s = state();
    ReportContext& r = report();
    r.name = "Cash flow";
    r.device = s.outputDevice;
    r.legendDue = 0;
    browse().active = false;
    if (s.outputDevice == kDeviceScreen && s.reportBrowse) begin_browse();
    r.indent = 4;
    const CashFlow cf = cash_flow(s, module().categoryTotals);
    if (!start_report(80, "",
                      std::string(21, ' ') + fit_width(s.categoryNames[1], 12) + fit_width(s.categoryNames[2], 12) +
                          fit_width("INC-EXP", 12) + fit_width("CASH FLOW", 12)))
        return;
    page_heading();
    for (const CashFlowRow& row : cf.months)
        if (!put_counted(cash_flow_label(row) + four_amounts(row.income, row.expense, row.difference, row.asset))) return;
    // The label's 15 characters and 11 dots make 26, the length of a month label with a one-digit
    // first day and a two-digit last day, so the totals stand under the monthly amounts.
    if (!put_counted("   YEAR TO DATE" + std::string(11, '.') + four_amounts(cf.income, cf.expense, cf.difference, cf.asset)))
        return;
    end_report();
}

}  // namespace kes

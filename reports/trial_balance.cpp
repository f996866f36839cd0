// TRIAL BALANCE: every account with its beginning, current and ending
// figures in debit and credit columns (132 columns).
#include <string>

#include "ledger/records.h"
#include "console/state.h"
#include "console/report_engine.h"
#include "console/report_format.h"
#include "reports/layout.h"
#include "reports/module.h"
#include "reports/periods.h"

namespace kes {

namespace {

// The three figures, each in its debit or credit column, after the line.
void append_amounts(std::string& line, int category, const TbFigures& f) {
    // The category alone picks the side; a negative figure does not change columns. Each figure
    // takes 26 characters: a debit category prints 13 characters and then 13 blanks, a credit
    // category the reverse.
    const bool credit = credit_side(category);
    for (double v : {f.beginning, f.current, f.ending}) {
        if (credit) line.append(13, ' ');
        line += format_amount(v, 13);
        if (!credit) line.append(13, ' ');
    }
}
}  // namespace

bool trial_balance_report(const Chart& chart, int p) {
    const StateBlock& s = state();
    ReportContext& r = report();
    const MonthView m = month_view(s);
    const TrialBalance tb = trial_balance(chart, p, m, s.subAccountsIncluded != 0);
    r.panFixed = 40;
    r.panStops = {40, 68, 94};
    const std::string accountHeading = kAccountColumns;
    // Two headings of 13 make 26 characters, the width append_amounts gives each figure, so three
    // pairs stand over the three figures.
    const std::string pair = s.notationDebitCredit ? pad_right("DEBIT", 13) + pad_right("CREDIT", 13)
                                                   : pad_right("TO ", 13) + pad_right("FROM", 13);
    if (!start_report(132, std::string(accountHeading.size() + 17, ' ') + "BEGINNING                  CURRENT                   ENDING",
                      accountHeading + pair + pair + pair))
        return false;
    // Starting at 0 makes the first row of a nonzero category count as a change. The rows must
    // come grouped by category, or page_heading would be called again on each return to one.
    int lastCategory = 0;
    std::string line;
    line.reserve(132);
    for (const TbRow& row : tb.rows) {
        const ChartEntry& e = chart[static_cast<size_t>(row.entry)];
        if (e.category != lastCategory) {
            lastCategory = e.category;
            page_heading();
        }
        line.assign("  ");
        line += inactive_mark(e.record);
        line += account_text(e, row.kind == TbRow::Residual);
        // A group's heading row carries no amounts.
        if (row.kind != TbRow::GroupHead) append_amounts(line, e.category, row.figures);
        if (!put_line(line)) return false;
    }
    // Each half of a pair is two blanks and eleven signs, matching the 13-wide amounts; 41 + 3 *
    // 26 gives 119 columns, within the 132.
    std::string rules(41, ' ');
    for (int i = 0; i < 3; ++i) rules += "  ===========  ===========";
    std::string totals(41, ' ');
    for (int i = 0; i < 3; ++i) totals += format_amount(tb.debit[i], 13) + format_amount(tb.credit[i], 13);
    if (!put_line(rules) || !put_line(totals)) return false;
    finish_report();
    page_footer();
    close_report_output();
    // The view opens only after the footer is written and the output closed; a report stopped part
    // way returns earlier and never gets here.
    if (browsing()) browse_view();
    return true;
}

void run_trial_balance(int p) {
    StateBlock& s = state();
    ReportContext& r = report();
    r.name = s.monthNames[static_cast<size_t>(calendar_month_of_fiscal_month(s, p))] + " Trial Balance";
    r.device = s.outputDevice;
    if (s.outputDevice == kDeviceScreen) {
        if (s.reportBrowse) begin_browse();
        // Tested afresh and not as an else, so the refusal also applies if the flag is off after
        // begin_browse. It comes before the chart is loaded.
        if (!s.reportBrowse) {
            too_wide_message();
            return;
        }
    } else {
        browse().active = false;
    }
    const Chart chart = load_chart(*module().files, s);
    trial_balance_report(chart, p);
    close_report_output();
}

}  // namespace kes

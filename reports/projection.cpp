// PROJECT BUDGETS: each income and expense account's actual to date, its
// projection to the year's end and its annual budget, with their difference.
#include <string>

#include "console/editor.h"
#include "console/report_engine.h"
#include "console/report_format.h"
#include "console/state.h"
#include "reports/layout.h"
#include "reports/listing_layout.h"
#include "reports/listings.h"
#include "reports/module.h"
#include "reports/periods.h"

namespace kes {

namespace {
// Each figure fills 9 characters with one blank between, 39 in all when they fit. The last is
// projected less budget: 1200 projected against a budget of 1000 gives 200, and a projection under
// budget gives a negative number.
std::string figures_text(const Projection& f) {
    return format_whole(f.actual, 9) + " " + format_whole(f.projected, 9) + " " + format_whole(f.budget, 9) + " " +
           format_whole(f.projected - f.budget, 9);
}

// Returns false when start_report declines or a line is not accepted; the caller closes the output
// either way. The rows refer to accounts by index, so bp must have been built from this same
// chart.
bool projection_report(const Chart& chart, const BudgetProjection& bp, const std::string& date) {
    const StateBlock& s = state();
    ReportContext& r = report();
    r.indent = 4;
    if (!start_report(80, "", kAccountColumns + (" TO " + date + "      PROJ    BUDGET      DIFF"))) return false;
    for (const ProjRow& row : bp.rows) {
        // A negative index means the row has no account. Account, Residual and GroupHead rows use
        // e unchecked, so they must carry a valid index.
        const ChartEntry* e = row.entry >= 0 ? &chart[static_cast<size_t>(row.entry)] : nullptr;
        const std::string name = s.categoryNames[static_cast<size_t>(row.category)];
        bool ok = true;
        switch (row.kind) {
        case ProjRow::CategoryHead: {
            page_heading();
            bool empty = true;
            // The flag stays true only if no chart entry belongs to the category; a second line is
            // then reserved for the "No accounts" message.
            for (const ChartEntry& c : chart) empty = empty && c.category != row.category;
            reserve_block(empty ? 2 : 1);
            ok = put_reserved(category_heading(row.category, 1));
            break;
        }
        case ProjRow::NoAccounts:
            ok = put_reserved(std::string(12, ' ') + "No accounts on file.");
            break;
        case ProjRow::Account:
        case ProjRow::Residual: {
            const std::string mark = inactive_mark(e->record);
            after_line();
            ok = put_counted(" " + mark + account_text(*e, row.kind == ProjRow::Residual) + figures_text(row.figures));
            break;
        }
        case ProjRow::GroupHead:
            // kept together with the group's first line
            reserve_block(2);
            ok = put_reserved(" " + inactive_mark(e->record) + account_text(*e));
            // Only one of the two reserved lines has been written, so the page count drops by one;
            // the group's first line goes through put_counted in its own case.
            --r.linesOnPage;
            break;
        case ProjRow::GroupRule:
            reserve_block(2);
            // The rule starts after 41 blanks and the figures after 40, so eight dashes line up
            // with the last eight characters of each 9-wide field.
            ok = put_reserved(std::string(41, ' ') + "--------  --------  --------  --------");
            break;
        case ProjRow::GroupTotal:
            ok = put_reserved(std::string(40, ' ') + figures_text(row.figures));
            break;
        case ProjRow::CategoryTotal:
            reserve_block(3);
            ok = put_reserved(std::string(41, ' ') + "========  ========  ========  ========") &&
                 put_reserved(fit_width(std::string(27, ' ') + "SUM " + name, 40) + figures_text(row.figures)) && put_reserved("");
            break;
        case ProjRow::Net:
            ok = put_counted(fit_width(std::string(27, ' ') + "NET INCOME", 40) + figures_text(row.figures));
            break;
        }
        if (!ok) return false;
    }
    end_report();
    return true;
}
}  // namespace

void run_budget_projection() {
    StateBlock& s = state();
    ReportContext& r = report();
    LedgerFiles& F = *module().files;
    r.name = "Budget projection";
    r.device = s.outputDevice;
    r.legendDue = 0;
    // Cleared for every device first, so that browsing left active by an earlier report does not
    // carry over.
    browse().active = false;
    if (s.outputDevice == kDeviceScreen && s.reportBrowse) begin_browse();
    const Chart chart = load_chart(F, s);
    const int C = current_fiscal_month(s);
    const BudgetProjection bp =
        budget_projection(chart, budgets_to_date(F, chart, C), s.accountSelected, C, year_closed(s), s.subAccountsIncluded != 0);
    projection_report(chart, bp, swap_day_month(projection_date(F, s)));
    close_report_output();
}

}  // namespace kes

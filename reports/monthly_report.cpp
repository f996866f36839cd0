// The three-column reports laid out in 80 columns and fed to the engine.
#include <string>

#include "ledger/records.h"
#include "console/editor.h"
#include "console/report_engine.h"
#include "console/report_format.h"
#include "console/state.h"
#include "reports/layout.h"
#include "reports/module.h"
#include "reports/monthly.h"
#include "reports/periods.h"

namespace kes {

namespace {

// Amounts of account and group lines: three fields of 12 with one space between, 38 columns in
// all.
std::string line_amounts(const ThreeFigures& f) {
    return format_amount(f.x1, 12) + " " + format_amount(f.x2, 12) + " " + format_amount(f.x3, 12);
}

// Total lines use fields of 11 with two spaces between. They start at column offset 42 instead of
// 41, so both forms end their amounts at columns 53, 66 and 79.
std::string total_amounts(const ThreeFigures& f) {
    return format_amount(f.x1, 11) + "  " + format_amount(f.x2, 11) + "  " + format_amount(f.x3, 11);
}

// Only category 3 takes a plural S; the other names are used as stored.
std::string category_word(int cat) { return state().categoryNames[static_cast<size_t>(cat)] + (cat == 3 ? "S" : ""); }

PeriodReport period_report(ThreeColumnKind k) {
    switch (k) {
    case ThreeColumnKind::IncomeExpense: return PeriodReport::IncomeExpense;
    case ThreeColumnKind::AssetLiability: return PeriodReport::AssetLiability;
    case ThreeColumnKind::NetAssetValue: return PeriodReport::NetAssetValue;
    default: return PeriodReport::CompareBudgets;
    }
}
}  // namespace

// The whole table is computed before any output starts, and the loop then only turns its rows into
// lines. Any line the engine refuses ends the report as Abandoned; closing the output is left to
// run_once.
ReportOutcome three_column_report(ThreeColumnKind k, const Chart& chart, const ThreeColumnPeriod& p) {
    const StateBlock& s = state();
    ReportContext& r = report();
    const ThreeColumnSpec& spec = three_column_spec(k);
    const MonthView m = month_view(s);
    // Budgets are read only for COMPARE BUDGETS; the other kinds pass an empty list.
    const ChartBudgets budgets = k == ThreeColumnKind::CompareBudgets ? load_budgets(*module().files, chart)
                                                                      : ChartBudgets{};
    const ThreeColumnTable t = three_column_table(k, chart, budgets, s.accountSelected, p, m, s.subAccountsIncluded != 0);
    const std::string to = "TO " + swap_day_month(three_column_to_date(s, *module().files));
    std::string titles[3];
    switch (k) {
    case ThreeColumnKind::IncomeExpense:
    case ThreeColumnKind::AssetLiability: titles[0] = "OPEN", titles[1] = period_name(p.p), titles[2] = "CLOSE"; break;
    case ThreeColumnKind::NetAssetValue: titles[0] = "OPEN", titles[1] = to, titles[2] = "CHANGE"; break;
    case ThreeColumnKind::CompareBudgets:
        titles[0] = "BUDGET", titles[1] = p.yearToDate ? to : period_name(p.p), titles[2] = "DIFF";
        break;
    }
    // Each title is padded to 13 columns, the width of one amount field plus its space, so the
    // headings follow the amounts.
    if (!start_report(80, "", kAccountColumns + pad_right(titles[0], 13) + pad_right(titles[1], 13) + pad_right(titles[2], 13)))
        return ReportOutcome::Cancelled;
    GroupLines lines;
    for (const TcRow& row : t.rows) {
        // Rows without an account carry entry -1 and get no chart entry. Account, GroupHead and
        // Residual rows dereference e, so the table must give them a valid entry.
        const ChartEntry* e = row.entry >= 0 ? &chart[static_cast<size_t>(row.entry)] : nullptr;
        const std::string mark = e ? three_column_mark(k, e->record, p) : "";
        bool ok = true;
        switch (row.kind) {
        case TcRow::CategoryHead: {
            page_heading();
            // An empty category reserves three lines at once: the heading, "No accounts on file."
            // and the blank line after it. The NoAccounts row then prints without reserving again.
            reserve_lines(category_empty(chart, row.category) ? 3 : 1);
            ok = put_reserved(category_heading(row.category, 3));
            break;
        }
        case TcRow::NoAccounts:
            ok = put_reserved(std::string(12, ' ') + "No accounts on file.") && put_reserved("");
            break;
        case TcRow::Account:
            ok = lines.line("  " + mark + account_text(*e) + line_amounts(row.f));
            break;
        case TcRow::GroupHead:
            ok = lines.heading("  " + mark + account_text(*e));
            break;
        case TcRow::Residual:
            ok = lines.line("  " + mark + account_text(*e, true) + line_amounts(row.f));
            break;
        case TcRow::GroupTotal:
            reserve_lines(2);
            // The rule starts one column further right than the amounts below it, because it is 11
            // wide under fields of 12; both end in the same column.
            ok = put_reserved(std::string(42, ' ') + "-----------  -----------  -----------") &&
                 put_reserved(std::string(41, ' ') + line_amounts(row.f));
            break;
        case TcRow::CategoryTotal:
            // Three lines are reserved together for the rule, the sum and the blank line. The
            // chain of && stops at the first line refused.
            reserve_lines(3);
            ok = put_reserved(std::string(42, ' ') + "===========  ===========  ===========") &&
                 put_reserved(pad_right(std::string(29, ' ') + "SUM " + category_word(row.category), 42) +
                              total_amounts(row.f)) &&
                 put_reserved("");
            break;
        }
        if (!ok) return ReportOutcome::Abandoned;
    }
    page_heading();
    // No reserve_lines call precedes the net line, so it is added to the page's line count by
    // hand.
    ++r.linesOnPage;
    // The net line is named after the first of the two categories only.
    if (!put_reserved(pad_right(std::string(29, ' ') + "NET " + category_word(spec.first), 42) + total_amounts(t.net)))
        return ReportOutcome::Abandoned;
    end_report();
    return ReportOutcome::Done;
}

namespace {
// Prepares the shared report context, loads the chart afresh for this run and closes the output
// whatever the outcome.
ReportOutcome run_once(ThreeColumnKind k, const ThreeColumnPeriod& p) {
    StateBlock& s = state();
    ReportContext& r = report();
    r.name = three_column_spec(k).name;
    r.device = s.outputDevice;
    r.legendDue = 0;
    // Switched off first, so browsing from an earlier run does not carry over; it starts again
    // only for screen output with the browse setting on.
    browse().active = false;
    if (s.outputDevice == kDeviceScreen && s.reportBrowse) begin_browse();
    const Chart chart = load_chart(*module().files, s);
    const ReportOutcome o = three_column_report(k, chart, p);
    close_report_output();
    return o;
}
}  // namespace

void run_three_column(ThreeColumnKind k) {
    const StateBlock& s = state();
    const ThreeColumnSpec& spec = three_column_spec(k);
    if (k == ThreeColumnKind::NetAssetValue) {
        // This kind has no month menu; it runs once for the current fiscal month and its outcome
        // is not needed.
        run_once(k, {current_fiscal_month(s), false});
        return;
    }
    // Item 0 leaves the loop. The item number is translated by three_column_period because it may
    // stand for YEAR-TO-DATE instead of a month.
    for (int item; (item = period_menu(period_report(k), spec.name)) != 0;) {
        const ReportOutcome o = run_once(k, three_column_period(k, item, month_view(s)));
        // a cancelled set-up, and Esc in a change report, lead back to the
        // REPORTS menu; the month reports return to their month menu
        if (o == ReportOutcome::Cancelled || (o == ReportOutcome::Abandoned && spec.changeMode)) return;
    }
}

}  // namespace kes

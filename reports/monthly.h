// The three-column reports: INCOME & EXPENSE/MONTHLY, MONTHLY ASSET &
// LIABILITY, NET ASSET VALUE CHANGES and COMPARE BUDGETS. One routine lists
// the accounts of two categories with three amounts, totals each category
// and ends with a net line. The figures are plain functions over the
// records; monthly_report.cpp lays them out.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "reports/figures.h"

namespace kes {

class LedgerFiles;

enum class ThreeColumnKind { IncomeExpense, AssetLiability, NetAssetValue, CompareBudgets };

struct ThreeColumnSpec {
    const char* name;     // report name
    int first, second;    // the two categories
    bool changeMode;      // third column sign * (X2 - X1), else X1 + X2
    int sign;             // sign factor
};
const ThreeColumnSpec& three_column_spec(ThreeColumnKind k);

// The twelve monthly budgets of each chart entry that has a BudgetRecord.
using ChartBudgets = std::vector<std::optional<std::array<double, 13>>>;
ChartBudgets load_budgets(const LedgerFiles& F, const Chart& chart);

// The chosen item of the month menu: month p (1..13), or YEAR-TO-DATE of
// COMPARE BUDGETS (also the twelfth month of a closed year there).
struct ThreeColumnPeriod {
    int p = 1;              // the item number
    bool yearToDate = false;
};
// The period of the month menu's item number for the report.
ThreeColumnPeriod three_column_period(ThreeColumnKind k, int item, const MonthView& m);

struct ThreeFigures {
    double x1 = 0, x2 = 0, x3 = 0;  // x3: the third column as printed
};
// Left out of the report: active only from a month after p (never in NET
// ASSET VALUE CHANGES).
bool three_column_left_out(ThreeColumnKind k, const AccountRecord& r, const ThreeColumnPeriod& p);
// X1, X2 of one account and the third column from them.
ThreeFigures three_column_figures(ThreeColumnKind k, const AccountRecord& r, const std::array<double, 13>* budget,
                                  int category, const ThreeColumnPeriod& p, const MonthView& m);
double third_column(ThreeColumnKind k, double x1, double x2);
// "* " when the account counts as inactive for the period, else "  ".
std::string three_column_mark(ThreeColumnKind k, const AccountRecord& r, const ThreeColumnPeriod& p);

struct TcRow {
    enum Kind { CategoryHead, NoAccounts, Account, GroupHead, Residual, GroupTotal, CategoryTotal } kind;
    int category = 0;
    int entry = -1;  // chart entry of account rows
    ThreeFigures f;  // not used for CategoryHead, NoAccounts, GroupHead
};
struct ThreeColumnTable {
    std::vector<TcRow> rows;       // in print order; the net line follows them
    ThreeFigures sums[5];          // S1, S2 and the third column per category
    ThreeFigures net;              // D1, D2 and the third column
};
ThreeColumnTable three_column_table(ThreeColumnKind k, const Chart& chart, const ChartBudgets& budgets,
                                    const Selection& sel, const ThreeColumnPeriod& p, const MonthView& m,
                                    bool includeSubs);

// The date of the "TO " column, month first "MM-DD".
std::string three_column_to_date(const OpenLedger& L, const LedgerFiles& F);

// How a report run ended: produced, its output set-up cancelled, or
// abandoned with Esc part way.
enum class ReportOutcome { Done, Cancelled, Abandoned };

// The report over the state block's ledger, laid out and fed to the
// engine.
ReportOutcome three_column_report(ThreeColumnKind k, const Chart& chart, const ThreeColumnPeriod& p);
// From the REPORTS menu: the month menu first (NET ASSET VALUE CHANGES runs
// at once), back to the REPORTS menu at the end.
void run_three_column(ThreeColumnKind k);

}  // namespace kes

// The arithmetic of the bar graphs: scales, bar lengths, the month series
// of the charts and the text lines they are drawn from. Plain functions over
// records and values; the screens in bar_graphs.cpp draw what they return.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "ledger/records.h"
#include "reports/figures.h"

namespace kes {

// Budget mode of the bar graph menus, cycled with F8.
enum class BudgetMode { Included, Excluded, Only };
// "INCLUDED", "EXCLUDED", "  ONLY  "
std::string budget_mode_text(BudgetMode m);
BudgetMode next_budget_mode(BudgetMode m);

// ---- scale and bars ------------------------------------------------------------

// A bar area of `width` cells for values between min and max (min <= 0 <= max).
struct BarScale {
    double min = 0;
    double max = 0;
    int width = 56;     // W
    double a = 1;       // A
    double scale = 0;   // S: amount per character cell
    int positive = 0;   // P: cells right of the axis
    int negative = 0;   // Q: cells left of it
    int zero = 1;       // Z: column of the axis, counted from 1
};

// False when both |min| and max are below 0.01: nothing to graph.
bool has_bars(double min, double max);
// The month charts: W 56, A 0.5 when |min| is below 0.01, else 1.
BarScale month_chart_scale(double min, double max);
// The category chart: W 75 and A 0.5 when min or max is below 0.01 in
// absolute value, else W 74 and A 1.
BarScale category_chart_scale(double min, double max);
BarScale bar_scale(double min, double max, int width, double a);

// Cells of the bar of v: 0 when |v| is at most 0.01; positive values take
// up to P cells from column Z + 1, negative ones up to Q cells ending at Z - 1.
int bar_cells(const BarScale& s, double v);
// Columns (from 1) of the first and last cell of the bar of v; first > last
// when there is no bar.
struct BarSpan {
    int first = 1;
    int last = 0;
};
BarSpan bar_span(const BarScale& s, double v);

// Draws the bar of v in character c into a field whose column 1 is
// field[0].
void draw_bar(std::string& field, const BarScale& s, double v, char c);
// Two bars from the axis: on the same side the longer is drawn first and
// the shorter over its inner part; on opposite sides each on its side.
void draw_two_bars(std::string& field, const BarScale& s, double v1, char c1, double v2, char c2);

// ---- month charts -----------------------------------------------------------

// The series of a month chart: one or two, months 1..N.
struct MonthChart {
    std::string title;
    int months = 0;                    // N
    bool budgetOnly = false;           // the single series is a budget (ONLY)
    std::array<double, 13> first{};    // actual, or the budget in ONLY mode
    bool two = false;                  // a budget series beside the actual
    std::array<double, 13> second{};   // the budget beside the actual
};

enum class CategoryItem { Income = 1, Expense, NetIncome, FlowOfCash, NetWorth };

// Category month totals (income, expense, asset, liability 1..4; months
// 1..12) and the income and expense budgets (1..2; months 1..12).
using CategoryMonths = std::array<std::array<double, 13>, 5>;
using CategoryBudgets = std::array<std::array<double, 13>, 3>;

// N: C + 1 at most 12, or 12 when a budget series is drawn.
int chart_months(int currentMonth, bool budgetDrawn);

// The chart of a category item. NET WORTH with ONLY is refused: refused
// is set and nothing else.
struct CategoryChartResult {
    bool refused = false;
    MonthChart chart;
};
CategoryChartResult category_month_chart(CategoryItem item, BudgetMode mode, const CategoryMonths& totals,
                                         const CategoryBudgets& budgets, int currentMonth);

// An account's month figures: closed months from the month-end balances
// (month 1 less the opening balance of an asset or liability account), the
// current month's activity and the activity dated after it.
std::array<double, 13> account_month_figures(const AccountRecord& r, int category, const MonthView& m);

// The chart of one account. With ONLY and no budget noBudget is set and
// nothing is drawn. budget is null when the account has no BudgetRecord.
struct AccountChartResult {
    bool noBudget = false;
    MonthChart chart;
};
AccountChartResult account_month_chart(const ChartEntry& e, const std::string& categoryName, const BudgetRecord* budget,
                                       BudgetMode mode, const MonthView& m);

// MIN and MAX of the drawn series over the N months (both start at 0).
void chart_range(const MonthChart& c, double& min, double& max);

// The characters of the chart's two bar kinds and the month abbreviations
// (three letters of the calendar month of fiscal months 1..12).
struct ChartGlyphs {
    char bar1 = static_cast<char>(176);
    char bar2 = static_cast<char>(177);
    std::array<std::string, 13> months{};
};

// The lines of a month chart in order: the title, the "0" heading, N month
// lines, the closing "0", an empty line and the legend.
std::vector<std::string> month_chart_lines(const MonthChart& c, const BarScale& s, const ChartGlyphs& g);

// ---- the category chart -------------------------------------------------------

struct CategoryBar {
    int entry = 0;          // index into the chart
    double value = 0;       // brought forward + current + later (less listed sub-accounts)
    double budget = 0;      // annual budget (income and expense)
    double share = 0;       // per cent of the positive or the negative total
};
struct CategoryChart {
    int category = 0;
    bool budgets = false;   // income or expense: the budgets are drawn too
    std::vector<CategoryBar> bars;
    double positiveTotal = 0;
    double negativeTotal = 0;
    double min = 0;
    double max = 0;
};
CategoryChart category_chart(const Chart& chart, int category, bool includeSubs);

// One account row of the category screen: the bar area (columns 1..W + 1
// with the axis "|" at Z), the account text laid over it from column
// textCol, and the share at column 77.
struct CategoryRow {
    std::string bars;
    int textCol = 1;
    std::string text;
    std::string share;      // 4 characters, e.g. " 45%"
};
CategoryRow category_row(const CategoryChart& c, const CategoryBar& b, const ChartEntry& e, const BarScale& s,
                         char bar1, char bar2);
// The legend of row 24 from column 12.
std::string category_legend(const CategoryChart& c, const BarScale& s, char bar1, char bar2);

}  // namespace kes

/*
 * Turns amounts into bars of text characters on either side of a zero column. For a month chart,
 * category_month_chart or account_month_chart builds the series, chart_range finds its extremes,
 * month_chart_scale fits them to the width and month_chart_lines writes the text. For a category,
 * category_chart collects one bar per listed account together with the extremes, and
 * category_chart_scale and category_row lay them out. Nothing is kept between calls, so the caller
 * has to pass one scale to all rows of a chart, or their bars can't be compared.
 */
#include "ledger/records.h"
#include "reports/bar_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/report_format.h"
#include "ledger/chart.h"
#include "ledger/money.h"

namespace kes {

namespace {
// A blank or empty string gives an empty one. The legends use this to put the amount right after
// the "$".
std::string without_leading_spaces(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
}
// Columns count from 1, and those outside the field are skipped. With first > last nothing is
// written, which is how the empty span (1, 0) draws no bar.
void put_cells(std::string& field, int first, int last, char c) {
    for (int col = first; col <= last; ++col)
        if (col >= 1 && col <= static_cast<int>(field.size())) field[static_cast<size_t>(col - 1)] = c;
}
}  // namespace

// The three texts are all eight characters wide, so a new mode fully covers the old one on the
// screen.
std::string budget_mode_text(BudgetMode m) {
    switch (m) {
    case BudgetMode::Included: return "INCLUDED";
    case BudgetMode::Excluded: return "EXCLUDED";
    case BudgetMode::Only: return "  ONLY  ";
    }
    return "";
}

BudgetMode next_budget_mode(BudgetMode m) {
    switch (m) {
    case BudgetMode::Included: return BudgetMode::Excluded;
    case BudgetMode::Excluded: return BudgetMode::Only;
    case BudgetMode::Only: return BudgetMode::Included;
    }
    return BudgetMode::Included;
}

// ---- scale and bars ------------------------------------------------------------

bool has_bars(double min, double max) { return std::fabs(min) >= 0.01 || max >= 0.01; }

BarScale bar_scale(double min, double max, int width, double a) {
    BarScale s;
    s.min = min;
    s.max = max;
    s.width = width;
    s.a = a;
    // With no range there is nothing to divide by: the scale stays 0, the axis goes to column 1
    // and all cells lie to its right.
    if (!(max - min > 0)) {
        s.positive = width;
        s.negative = 0;
        s.zero = 1;
        return s;
    }
    // Splits the width between the two sides of the axis. For -100 to 300 with width 56 and a = 1,
    // a cell is 400 / 57 = 7.02, p is 42, and so 14 cells are left of the axis, which stands in
    // column 15. For min 0 and a = 0.5 the two differences are equal, and all cells go to the
    // right.
    s.scale = (max - min) / (width + a);
    const double p = std::floor(width * (max - s.scale / 2) / (max - min - a * s.scale) + 0.5);
    // When max is 0 and a is 0.5, the value before floor is about 0, and a rounding error could
    // make it -1. The clamp keeps both counts between 0 and width.
    s.positive = static_cast<int>(std::clamp(p, 0.0, static_cast<double>(width)));
    s.negative = width - s.positive;
    s.zero = s.negative + 1;
    return s;
}

BarScale month_chart_scale(double min, double max) {
    return bar_scale(min, max, 56, std::fabs(min) < 0.01 ? 0.5 : 1.0);
}

BarScale category_chart_scale(double min, double max) {
    const bool small = std::fabs(min) < 0.01 || std::fabs(max) < 0.01;
    // One side without values gives the other all 75 cells; with values on both sides one cell
    // less is used. Either way the axis and bars fit in the width + 1 columns of category_row.
    return bar_scale(min, max, small ? 75 : 74, small ? 0.5 : 1.0);
}

// Measures v against the extreme of its own side rather than by s.scale, so the largest value
// fills its side exactly. With 42 cells for 300, a value of 100 gives 14 and 3 rounds to no cell
// at all.
int bar_cells(const BarScale& s, double v) {
    if (std::fabs(v) <= 0.01) return 0;
    double cells = 0;
    if (v > 0) {
        if (s.max <= 0) return 0;
        cells = std::floor(s.positive * v / s.max + 0.5);
        return static_cast<int>(std::clamp(cells, 0.0, static_cast<double>(s.positive)));
    }
    // Keeps the division below from a zero min. Under it v and min are both negative, so the count
    // comes out positive.
    if (s.min >= 0) return 0;
    cells = std::floor(s.negative * v / s.min + 0.5);
    return static_cast<int>(std::clamp(cells, 0.0, static_cast<double>(s.negative)));
}

BarSpan bar_span(const BarScale& s, double v) {
    const int n = bar_cells(s, v);
    // The default span is (1, 0), which put_cells draws as nothing. With the axis in column 15, 14
    // cells to the right are columns 16 to 29, and 7 to the left are 8 to 14.
    if (n == 0) return {};
    if (v > 0) return {s.zero + 1, s.zero + n};
    return {s.zero - n, s.zero - 1};
}

void draw_bar(std::string& field, const BarScale& s, double v, char c) {
    const BarSpan b = bar_span(s, v);
    put_cells(field, b.first, b.last, c);
}

void draw_two_bars(std::string& field, const BarScale& s, double v1, char c1, double v2, char c2) {
    const bool sameSide = (v1 > 0) == (v2 > 0);
    // The later bar overwrites the earlier, so the longer goes first or it would hide the shorter.
    // With 10 cells of c1 and 6 of c2, the inner 6 show c2 and the outer 4 show c1. At equal
    // length c1 covers c2.
    if (sameSide && bar_cells(s, v1) > bar_cells(s, v2)) {
        draw_bar(field, s, v1, c1);
        draw_bar(field, s, v2, c2);
    } else {
        // the second is the longer one (or the bars lie on opposite sides)
        draw_bar(field, s, v2, c2);
        draw_bar(field, s, v1, c1);
    }
}

// ---- month charts -----------------------------------------------------------

int chart_months(int currentMonth, bool budgetDrawn) {
    if (budgetDrawn) return 12;
    // One month past the current one is shown because activity dated later is charted there:
    // current month 5 gives 6 months, and 12 stays 12.
    return std::min(currentMonth + 1, 12);
}

// Takes the twelve months of the item first, then decides from item and mode which series the
// chart carries. Net income is income less expense and net worth is assets less liabilities, both
// through add_cents.
CategoryChartResult category_month_chart(CategoryItem item, BudgetMode mode, const CategoryMonths& totals,
                                         const CategoryBudgets& budgets, int currentMonth) {
    CategoryChartResult res;
    MonthChart& c = res.chart;
    std::array<double, 13> actual{}, budget{};
    bool hasBudget = false;
    std::string title;
    for (int m = 1; m <= 12; ++m) {
        const size_t k = static_cast<size_t>(m);
        switch (item) {
        case CategoryItem::Income:
            actual[k] = totals[1][k];
            budget[k] = budgets[1][k];
            break;
        case CategoryItem::Expense:
            actual[k] = totals[2][k];
            budget[k] = budgets[2][k];
            break;
        case CategoryItem::NetIncome:
            actual[k] = add_cents(totals[1][k], -totals[2][k]);
            budget[k] = add_cents(budgets[1][k], -budgets[2][k]);
            break;
        case CategoryItem::FlowOfCash:
            actual[k] = totals[3][k];
            break;
        case CategoryItem::NetWorth:
            actual[k] = add_cents(totals[3][k], -totals[4][k]);
            break;
        }
    }
    switch (item) {
    case CategoryItem::Income: title = "INCOME"; hasBudget = true; break;
    case CategoryItem::Expense: title = "EXPENSE"; hasBudget = true; break;
    case CategoryItem::NetIncome: title = "NET INCOME"; hasBudget = true; break;
    case CategoryItem::FlowOfCash: title = "CASH FLOW"; break;
    case CategoryItem::NetWorth:
        title = "NET WORTH";
        if (mode == BudgetMode::Only) {
            res.refused = true;
            return res;
        }
        break;
    }
    // Cash flow has no budget but isn't refused: with Only it falls through to the plain chart of
    // actual figures.
    const bool budgetDrawn = hasBudget && mode != BudgetMode::Excluded;
    c.months = chart_months(currentMonth, budgetDrawn);
    // the actual figures end after the month after the current one
    const int actualMonths = chart_months(currentMonth, false);
    // A drawn budget stretches the chart to 12 months. With current month 5, the actual figures of
    // months 7 to 12 are set to 0 so that they show no bar beside the budget.
    for (int m = actualMonths + 1; m <= 12; ++m) actual[static_cast<size_t>(m)] = 0;
    if (budgetDrawn && mode == BudgetMode::Only) {
        c.title = title + " BUDGET";
        c.budgetOnly = true;
        c.first = budget;
    } else {
        c.title = title;
        c.first = actual;
        if (budgetDrawn) {
            c.two = true;
            c.second = budget;
        }
    }
    return res;
}

std::array<double, 13> account_month_figures(const AccountRecord& r, int category, const MonthView& m) {
    std::array<double, 13> f{};
    for (int k = 1; k <= 12; ++k) {
        const size_t i = static_cast<size_t>(k);
        // A closed month's activity is the difference between two month-end balances: 1000 at the
        // opening and 1200 after month 1 give 200. Income and expense accounts start the year from
        // 0, because their field holds a budget instead of an opening balance. This test comes
        // first, so a closed year takes all months from the balances.
        if (k <= m.closedMonths || m.yearClosed) {
            const double before = k == 1 ? (is_income_or_expense(category) ? 0.0 : r.budgetOrOpening)
                                         : r.monthEnd[i - 1];
            f[i] = add_cents(r.monthEnd[i], -before);
        } else if (k == m.current) {
            f[i] = r.current;
        } else if (k == m.current + 1) {
            f[i] = r.later;
        }
    }
    return f;
}

AccountChartResult account_month_chart(const ChartEntry& e, const std::string& categoryName, const BudgetRecord* budget,
                                       BudgetMode mode, const MonthView& m) {
    AccountChartResult res;
    MonthChart& c = res.chart;
    const bool hasBudget = budget != nullptr && is_income_or_expense(e.category);
    // Past this check, Only means that budget is not null, which the branch below relies on.
    if (mode == BudgetMode::Only && !hasBudget) {
        res.noBudget = true;
        return res;
    }
    // Account numbers are held in hundredths: 10050 is formatted from 100.50.
    c.title = format_amount(e.number / 100.0, 7) + e.record.description + " (" + categoryName + ")";
    const bool budgetDrawn = hasBudget && mode != BudgetMode::Excluded;
    c.months = chart_months(m.current, budgetDrawn);
    if (mode == BudgetMode::Only) {
        c.budgetOnly = true;
        c.first = budget->budget;
        // Months start at index 1, so slot 0 of the copied record is cleared.
        c.first[0] = 0;
        return res;
    }
    c.first = account_month_figures(e.record, e.category, m);
    if (budgetDrawn) {
        c.two = true;
        c.second = budget->budget;
        c.second[0] = 0;
    }
    return res;
}

// Only months that are drawn count. Starting from 0 keeps min <= 0 <= max, as bar_scale needs:
// figures from 200 to 500 give 0 and 500.
void chart_range(const MonthChart& c, double& min, double& max) {
    min = 0;
    max = 0;
    for (int m = 1; m <= c.months; ++m) {
        const size_t k = static_cast<size_t>(m);
        min = std::min(min, c.first[k]);
        max = std::max(max, c.first[k]);
        if (c.two) {
            min = std::min(min, c.second[k]);
            max = std::max(max, c.second[k]);
        }
    }
}

std::vector<std::string> month_chart_lines(const MonthChart& c, const BarScale& s, const ChartGlyphs& g) {
    std::vector<std::string> out;
    // Centres the title on column 40: 20 characters get 30 blanks in front, and a title longer
    // than 80 starts at the left edge.
    const int half = static_cast<int>(c.title.size()) / 2;
    out.push_back(std::string(static_cast<size_t>(std::max(40 - half, 0)), ' ') + c.title);
    const std::string zero = std::string(static_cast<size_t>(s.zero - 1), ' ') + "0";
    std::string head = pad_right(zero, 64) + (c.budgetOnly ? "BUDGET" : "ACTUAL");
    if (c.two) head = pad_right(head, 74) + "BUDGET";
    out.push_back(head);
    // A budget shown alone keeps the character it has beside an actual series.
    const char single = c.budgetOnly ? g.bar2 : g.bar1;
    for (int m = 1; m <= c.months; ++m) {
        const size_t k = static_cast<size_t>(m);
        // The axis and 56 cells take 57 columns, which leaves one blank before the month name.
        // Name and figure end at column 70, and a second figure starts after column 71 and ends at
        // 80.
        std::string field(58, ' ');
        field[static_cast<size_t>(s.zero - 1)] = '|';
        if (c.two) draw_two_bars(field, s, c.first[k], g.bar1, c.second[k], g.bar2);
        else draw_bar(field, s, c.first[k], single);
        std::string line = field + g.months[k].substr(0, 3) + format_whole(c.first[k], 9);
        if (c.two) line = pad_right(line, 71) + format_whole(c.second[k], 9);
        out.push_back(line);
    }
    out.push_back(zero);
    out.push_back("");
    std::string legend = std::string(19, ' ') + single + " " + (c.budgetOnly ? "BUDGET" : "ACTUAL");
    if (c.two) legend += std::string("  ") + g.bar2 + " BUDGET";
    // Bars are rounded to whole cells, so the legend gives half a cell as the precision: a scale
    // of 10 reads as 5.
    legend += std::string("  +/- ") + " $" + without_leading_spaces(format_amount(s.scale / 2, 11));
    out.push_back(legend);
    return out;
}

// ---- the category chart -------------------------------------------------------

CategoryChart category_chart(const Chart& chart, int category, bool includeSubs) {
    CategoryChart c;
    c.category = category;
    c.budgets = is_income_or_expense(category);
    const int n = static_cast<int>(chart.size());
    auto value_of = [](const AccountRecord& r) { return add_cents(add_cents(r.broughtForward, r.current), r.later); };
    for (int i = 0; i < n; ++i) {
        const ChartEntry& e = chart[static_cast<size_t>(i)];
        if (e.category != category || (!includeSubs && !e.is_main())) continue;
        CategoryBar b;
        b.entry = i;
        b.value = value_of(e.record);
        b.budget = c.budgets ? e.record.budgetOrOpening : 0;
        if (e.is_main() && includeSubs) {
            // the main account carries its sub-accounts' figures: it shows its own part
            for (int j = i + 1; j < n && chart[static_cast<size_t>(j)].main() == e.main(); ++j) {
                const AccountRecord& sub = chart[static_cast<size_t>(j)].record;
                b.value = add_cents(b.value, -value_of(sub));
                if (c.budgets) b.budget = add_cents(b.budget, -sub.budgetOrOpening);
            }
        }
        c.bars.push_back(b);
    }
    for (const CategoryBar& b : c.bars) {
        if (b.value > 0) c.positiveTotal = add_cents(c.positiveTotal, b.value);
        else c.negativeTotal = add_cents(c.negativeTotal, b.value);
        // Budgets widen the range too, so that their bars fit the same scale.
        c.min = std::min({c.min, b.value, b.budget});
        c.max = std::max({c.max, b.value, b.budget});
    }
    // A second pass is needed because shares depend on the finished totals. Each side is measured
    // against its own total, so shares are positive: 300 of 400 is 75, and -50 of -200 is 25.
    for (CategoryBar& b : c.bars) {
        const double total = b.value > 0 ? c.positiveTotal : c.negativeTotal;
        b.share = std::fabs(b.value) >= 0.005 && total != 0 ? b.value / total * 100 : 0;
    }
    return c;
}

CategoryRow category_row(const CategoryChart& c, const CategoryBar& b, const ChartEntry& e, const BarScale& s,
                         char bar1, char bar2) {
    CategoryRow row;
    row.bars.assign(static_cast<size_t>(s.width + 1), ' ');
    row.bars[static_cast<size_t>(s.zero - 1)] = '|';
    if (c.budgets) draw_two_bars(row.bars, s, b.value, bar1, b.budget, bar2);
    else draw_bar(row.bars, s, b.value, bar1);
    std::string desc = e.record.description.substr(0, 30);
    row.text = format_amount(e.number / 100.0, 7) + trim_right(desc);
    // the text goes right of the axis where it fits, otherwise left of it
    const int len = static_cast<int>(row.text.size());
    // The columns right of the axis are width + 1 - zero. With width 74, the axis in column 60 and
    // 20 characters of text, only 15 are free, so the text starts in column 40 and ends just
    // before the axis. The max keeps long text from starting before column 1.
    if (s.width + 1 - s.zero >= len) row.textCol = s.zero + 1;
    else row.textCol = std::max(1, s.zero - len);
    if (std::fabs(b.value) >= 0.005) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%3ld%%", std::lround(b.share));
        row.share = buf;
    } else {
        // Amounts under half a cent show four blanks, the same width as a share such as " 45%".
        row.share = "    ";
    }
    return row;
}

std::string category_legend(const CategoryChart& c, const BarScale& s, char bar1, char bar2) {
    std::string line = pad_right("ACCOUNT", 34) + "ACTUAL " + bar1;
    if (c.budgets) line = pad_right(line, 46) + "BUDGET " + bar2;
    line += std::string(" ") + static_cast<char>(241) + " " + " $" + without_leading_spaces(format_amount(s.scale / 2, 10));
    return line;
}

}  // namespace kes

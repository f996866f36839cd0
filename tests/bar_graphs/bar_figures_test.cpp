// The bar arithmetic called directly: scales, bar lengths, two series in a
// line, the month series of the charts and the text of a chart.
#include <gtest/gtest.h>

#include <cmath>

#include "ledger/chart.h"
#include "ledger/close.h"
#include "reports/bar_figures.h"
#include "reports/figures.h"
#include "tests/bar_graphs/bar_ledger.h"
#include "tests/reports/ledger_builder.h"
#include "tests/support/script_run.h"

using namespace kes;

namespace {

const char k1 = '1';  // bar characters made visible
const char k2 = '2';

// A 58-character month field with the axis at Z, bars drawn in.
std::string field(const BarScale& s) {
    std::string f(58, ' ');
    f[static_cast<size_t>(s.zero - 1)] = '|';
    return f;
}

std::string cells(int n, char c) { return std::string(static_cast<size_t>(n), c); }

TEST(BarScale, CasesOfTheFormulas) {
    struct Case {
        double min, max;
        bool category;
        int width, positive, negative, zero;
        double scale;
    };
    const Case cases[] = {
        // MAX 1000, MIN -400, W 56: S 1400/57, P 40, Q 16, Z 17
        {-400, 1000, false, 56, 40, 16, 17, 1400.0 / 57},
        // no negative value: A 0.5, the zero column at 1, all 56 cells right
        {0, 1000, false, 56, 56, 0, 1, 1000.0 / 56.5},
        // a negative value below 0.01 in magnitude counts as none
        {-0.005, 1000, false, 56, 56, 0, 1, 1000.005 / 56.5},
        // nothing positive: every cell left of the axis
        {-500, 0, false, 56, 0, 56, 57, 500.0 / 57},
        // the category chart: 74 cells (A 1) with both signs, 75 (A 0.5)
        // when MIN or MAX is below 0.01
        {-400, 1000, true, 74, 53, 21, 22, 1400.0 / 75},
        {0, 1500, true, 75, 75, 0, 1, 1500.0 / 75.5},
        {-300, 0, true, 75, 0, 75, 76, 300.0 / 75.5},
    };
    for (const Case& c : cases) {
        const BarScale s = c.category ? category_chart_scale(c.min, c.max) : month_chart_scale(c.min, c.max);
        SCOPED_TRACE(testing::Message() << c.min << " .. " << c.max << (c.category ? " category" : " month"));
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.positive, c.positive);
        EXPECT_EQ(s.negative, c.negative);
        EXPECT_EQ(s.zero, c.zero);
        EXPECT_DOUBLE_EQ(s.scale, c.scale);
    }
    // the category case by hand: P = int(74 * (1000 - S/2) / (1400 - S) + 0.5)
    const double S = 1400.0 / 75;
    EXPECT_EQ(static_cast<int>(std::floor(74 * (1000 - S / 2) / (1400 - S) + 0.5)), 53);
}

TEST(BarScale, BarLengthsAndTheirColumns) {
    const BarScale s = month_chart_scale(-400, 1000);
    struct Case {
        double v;
        int cells, first, last;
    };
    const Case cases[] = {
        {1000, 40, 18, 57},   // the largest value fills P cells from Z + 1
        {-400, 16, 1, 16},    // the smallest fills Q cells ending at Z - 1
        {500, 20, 18, 37},    // int(40 * 500 / 1000 + 0.5)
        {-100, 4, 13, 16},    // int(16 * -100 / -400 + 0.5)
        {12.4, 0, 1, 0},      // int(0.496 + 0.5) = 0
        {12.5, 1, 18, 18},
        {0.01, 0, 1, 0},
        {-0.01, 0, 1, 0},
        {0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(bar_cells(s, c.v), c.cells);
        const BarSpan b = bar_span(s, c.v);
        EXPECT_EQ(b.first, c.first);
        EXPECT_EQ(b.last, c.last);
    }
    // with no negative value the largest bar takes all W cells
    const BarScale p = month_chart_scale(0, 1000);
    EXPECT_EQ(bar_cells(p, 1000), 56);
    EXPECT_EQ(bar_span(p, 1000).last, 57);
    // a value of 0.01 draws no bar even where a cell is worth less
    const BarScale tiny = month_chart_scale(0, 0.5);
    EXPECT_EQ(bar_cells(tiny, 0.02), 2);
    EXPECT_EQ(bar_cells(tiny, 0.01), 0);
    EXPECT_FALSE(has_bars(-0.009, 0.009));
    EXPECT_TRUE(has_bars(-0.01, 0));
    EXPECT_TRUE(has_bars(0, 0.01));
}

TEST(BarScale, TwoSeriesInOneLine) {
    const BarScale s = month_chart_scale(-400, 1000);  // Z 17
    auto drawn = [&](double v1, double v2) {
        std::string f = field(s);
        draw_two_bars(f, s, v1, k1, v2, k2);
        return f;
    };
    const std::string left(16, ' ');
    // same side: the longer (actual 500, 20 cells) first, the budget
    // (250, 10 cells) over its inner part
    EXPECT_EQ(drawn(500, 250), left + "|" + cells(10, k2) + cells(10, k1) + std::string(21, ' '));
    // the budget longer: the actual over its inner part
    EXPECT_EQ(drawn(250, 500), left + "|" + cells(10, k1) + cells(10, k2) + std::string(21, ' '));
    // same side, negative
    EXPECT_EQ(drawn(-100, -400), cells(12, k2) + cells(4, k1) + "|" + std::string(41, ' '));
    // opposite sides: each on its own side
    EXPECT_EQ(drawn(-100, 500), std::string(12, ' ') + cells(4, k1) + "|" + cells(20, k2) + std::string(21, ' '));
    EXPECT_EQ(drawn(1000, -400), cells(16, k2) + "|" + cells(40, k1) + " ");
    // one of them nothing
    EXPECT_EQ(drawn(0, 250), left + "|" + cells(10, k2) + std::string(31, ' '));
}

TEST(BarSeries, CategoryItemsByBudgetMode) {
    CategoryMonths totals{};
    CategoryBudgets budgets{};
    for (int m = 1; m <= 12; ++m) {
        const size_t k = static_cast<size_t>(m);
        totals[1][k] = 100.0 * m;   // income
        totals[2][k] = 30.0 * m;    // expense
        totals[3][k] = 7.0 * m;     // asset
        totals[4][k] = 2.0 * m;     // liability
        budgets[1][k] = 90;
        budgets[2][k] = 40;
    }
    // budgets INCLUDED in month 3: actual months 1..4 and zeros, budgets to 12
    CategoryChartResult r = category_month_chart(CategoryItem::Income, BudgetMode::Included, totals, budgets, 3);
    ASSERT_FALSE(r.refused);
    EXPECT_EQ(r.chart.title, "INCOME");
    EXPECT_EQ(r.chart.months, 12);
    EXPECT_TRUE(r.chart.two);
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(r.chart.first[static_cast<size_t>(m)], m <= 4 ? 100.0 * m : 0) << m;
        EXPECT_EQ(r.chart.second[static_cast<size_t>(m)], 90) << m;
    }
    // EXCLUDED: C + 1 months of actual only
    r = category_month_chart(CategoryItem::NetIncome, BudgetMode::Excluded, totals, budgets, 3);
    EXPECT_EQ(r.chart.title, "NET INCOME");
    EXPECT_EQ(r.chart.months, 4);
    EXPECT_FALSE(r.chart.two);
    EXPECT_EQ(r.chart.first[4], 400 - 120);
    // ONLY: the budget alone over 12 months
    r = category_month_chart(CategoryItem::NetIncome, BudgetMode::Only, totals, budgets, 3);
    EXPECT_EQ(r.chart.title, "NET INCOME BUDGET");
    EXPECT_TRUE(r.chart.budgetOnly);
    EXPECT_EQ(r.chart.months, 12);
    EXPECT_EQ(r.chart.first[12], 50);
    r = category_month_chart(CategoryItem::Expense, BudgetMode::Only, totals, budgets, 12);
    EXPECT_EQ(r.chart.title, "EXPENSE BUDGET");
    EXPECT_EQ(r.chart.first[1], 40);
    // FLOW OF CASH ignores the budget mode; month 12 current: 12 months
    for (BudgetMode mode : {BudgetMode::Included, BudgetMode::Only}) {
        r = category_month_chart(CategoryItem::FlowOfCash, mode, totals, budgets, 12);
        EXPECT_FALSE(r.refused);
        EXPECT_EQ(r.chart.title, "CASH FLOW");
        EXPECT_EQ(r.chart.months, 12);
        EXPECT_FALSE(r.chart.two || r.chart.budgetOnly);
        EXPECT_EQ(r.chart.first[12], 84);
    }
    // NET WORTH: asset less liability; refused with ONLY
    r = category_month_chart(CategoryItem::NetWorth, BudgetMode::Included, totals, budgets, 5);
    EXPECT_EQ(r.chart.title, "NET WORTH");
    EXPECT_EQ(r.chart.months, 6);
    EXPECT_FALSE(r.chart.two);
    EXPECT_EQ(r.chart.first[6], 30);
    EXPECT_TRUE(category_month_chart(CategoryItem::NetWorth, BudgetMode::Only, totals, budgets, 5).refused);
}

struct BarLedger : ::testing::Test {
    kestest::TempDir dir;
    LedgerFiles F;
    OpenLedger L;
    Chart chart;
    void SetUp() override {
        testing_bars::make_bar_ledger(dir.path, F, L);
        chart = load_chart(F, L);
    }
    const ChartEntry& entry(int number) {
        for (const ChartEntry& e : chart)
            if (e.number == number) return e;
        throw std::runtime_error("no account");
    }
};

TEST_F(BarLedger, AccountSeriesFromClosedAndOpenMonths) {
    const MonthView m = month_view(L);
    ASSERT_EQ(m.current, 3);
    // an asset account: month 1 less the opening balance, then the
    // differences of the month ends, the current month and the month after
    const std::array<double, 13> bank = account_month_figures(entry(80100).record, 3, m);
    const double expected[13] = {0, 600, 100, 300, 200, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 1; k <= 12; ++k) EXPECT_EQ(bank[static_cast<size_t>(k)], expected[k]) << k;
    // a main account carries its sub-account's postings
    const std::array<double, 13> sales = account_month_figures(entry(10100).record, 1, m);
    EXPECT_EQ(sales[1], 1000);
    EXPECT_EQ(sales[2], 500);
    EXPECT_EQ(sales[3], 300);
    EXPECT_EQ(sales[4], 200);

    const BudgetRecord budget = F.read_budget(entry(10100).record.budgetRecord);
    AccountChartResult r = account_month_chart(entry(10100), "INCOME", &budget, BudgetMode::Included, m);
    EXPECT_EQ(r.chart.title, "101.00 SALES (INCOME)");
    EXPECT_EQ(r.chart.months, 12);
    EXPECT_TRUE(r.chart.two);
    EXPECT_EQ(r.chart.first[4], 200);
    EXPECT_EQ(r.chart.first[5], 0);
    EXPECT_EQ(r.chart.second[12], 100);
    r = account_month_chart(entry(10100), "INCOME", &budget, BudgetMode::Only, m);
    EXPECT_TRUE(r.chart.budgetOnly);
    EXPECT_EQ(r.chart.first[7], 100);
    r = account_month_chart(entry(10100), "INCOME", &budget, BudgetMode::Excluded, m);
    EXPECT_EQ(r.chart.months, 4);
    EXPECT_FALSE(r.chart.two);
    // no BudgetRecord: the actual alone, and ONLY has nothing to draw
    r = account_month_chart(entry(80100), "ASSET", nullptr, BudgetMode::Included, m);
    EXPECT_FALSE(r.noBudget);
    EXPECT_EQ(r.chart.months, 4);
    EXPECT_FALSE(r.chart.two);
    EXPECT_TRUE(account_month_chart(entry(80100), "ASSET", nullptr, BudgetMode::Only, m).noBudget);
}

TEST_F(BarLedger, AYearClosedShowsTwelveClosedMonths) {
    // the months 3 .. 12 closed with nothing more posted after April
    for (int k = 3; k <= 12; ++k) close_month(F, L);
    const MonthView m = month_view(L);
    ASSERT_TRUE(m.yearClosed);
    const std::array<double, 13> bank = account_month_figures(load_chart(F, L)[3].record, 3, m);
    EXPECT_EQ(bank[3], 300);
    EXPECT_EQ(bank[4], 200);
    EXPECT_EQ(bank[12], 0);
    EXPECT_EQ(chart_months(m.current, false), 12);
}

// The whole text of a month chart, two series, written out by hand.
TEST(BarLines, MonthChartText) {
    MonthChart c;
    c.title = "INCOME";
    c.months = 12;
    c.two = true;
    const double actual[13] = {0, 1000, 500, 300, 200, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int m = 1; m <= 12; ++m) {
        c.first[static_cast<size_t>(m)] = actual[m];
        c.second[static_cast<size_t>(m)] = 100;
    }
    double min = 1, max = -1;
    chart_range(c, min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 1000);
    const BarScale s = month_chart_scale(min, max);
    ChartGlyphs g;
    g.bar1 = k1;
    g.bar2 = k2;
    const char* names[13] = {"", "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int m = 1; m <= 12; ++m) g.months[static_cast<size_t>(m)] = std::string(names[m]) + "XYZ";
    const std::vector<std::string> lines = month_chart_lines(c, s, g);
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], std::string(37, ' ') + "INCOME");
    EXPECT_EQ(lines[1], "0" + std::string(63, ' ') + "ACTUAL    BUDGET");
    // 1000: 56 cells, 500: 28, 300: int(16.8 + 0.5) = 17, 200: 11; the
    // budget 100: int(5.6 + 0.5) = 6 cells over the inner part
    EXPECT_EQ(lines[2], "|222222" + cells(50, '1') + " JAN    1000       100 ");
    EXPECT_EQ(lines[3], "|222222" + cells(22, '1') + std::string(29, ' ') + "FEB     500       100 ");
    EXPECT_EQ(lines[4], "|222222" + cells(11, '1') + std::string(40, ' ') + "MAR     300       100 ");
    EXPECT_EQ(lines[5], "|222222" + cells(5, '1') + std::string(46, ' ') + "APR     200       100 ");
    for (int m = 5; m <= 12; ++m)
        EXPECT_EQ(lines[static_cast<size_t>(m + 1)], "|222222" + std::string(51, ' ') + names[m] + "       0       100 ");
    EXPECT_EQ(lines[14], "0");
    EXPECT_EQ(lines[15], "");
    // half a cell: 1000 / 56.5 / 2 = 8.85
    EXPECT_EQ(lines[16], std::string(19, ' ') + "1 ACTUAL  2 BUDGET  +/-  $8.85 ");

    // one series with a negative value: the axis moves, "ACTUAL" alone; in
    // ONLY mode the single series is the budget, drawn and named as such
    MonthChart one;
    one.title = "NET WORTH";
    one.months = 2;
    one.first[1] = 1000;
    one.first[2] = -400;
    const BarScale t = month_chart_scale(-400, 1000);
    std::vector<std::string> l = month_chart_lines(one, t, g);
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[0], std::string(36, ' ') + "NET WORTH");
    EXPECT_EQ(l[1], std::string(16, ' ') + "0" + std::string(47, ' ') + "ACTUAL");
    EXPECT_EQ(l[2], std::string(16, ' ') + "|" + cells(40, '1') + " JAN    1000 ");
    EXPECT_EQ(l[3], cells(16, '1') + "|" + std::string(41, ' ') + "FEB     400-");
    EXPECT_EQ(l[4], std::string(16, ' ') + "0");
    EXPECT_EQ(l[6], std::string(19, ' ') + "1 ACTUAL  +/-  $12.28 ");
    one.budgetOnly = true;
    l = month_chart_lines(one, t, g);
    EXPECT_EQ(l[1], std::string(16, ' ') + "0" + std::string(47, ' ') + "BUDGET");
    EXPECT_EQ(l[2], std::string(16, ' ') + "|" + cells(40, '2') + " JAN    1000 ");
    EXPECT_EQ(l[6], std::string(19, ' ') + "2 BUDGET  +/-  $12.28 ");
}

TEST_F(BarLedger, CategoryChartFiguresRowsAndLegend) {
    // INCOME with its sub-account listed: SALES shows its own part
    CategoryChart c = category_chart(chart, 1, true);
    ASSERT_EQ(c.bars.size(), 2u);
    EXPECT_TRUE(c.budgets);
    EXPECT_EQ(c.bars[0].value, 1500);   // 2000 less SHOP's 500
    EXPECT_EQ(c.bars[0].budget, 1200);
    EXPECT_EQ(c.bars[1].value, 500);
    EXPECT_EQ(c.positiveTotal, 2000);
    EXPECT_DOUBLE_EQ(c.bars[0].share, 75);
    EXPECT_DOUBLE_EQ(c.bars[1].share, 25);
    EXPECT_EQ(c.min, 0);
    EXPECT_EQ(c.max, 1500);
    const BarScale s = category_chart_scale(c.min, c.max);
    EXPECT_EQ(s.width, 75);
    EXPECT_EQ(s.zero, 1);
    // the bar area: 75 cells of the actual, the budget (60 cells) over it;
    // the account text right of the axis, the share at column 77
    CategoryRow r = category_row(c, c.bars[0], chart[static_cast<size_t>(c.bars[0].entry)], s, k1, k2);
    EXPECT_EQ(r.bars, "|" + cells(60, '2') + cells(15, '1'));
    EXPECT_EQ(r.textCol, 2);
    EXPECT_EQ(r.text, "101.00 SALES");
    EXPECT_EQ(r.share, " 75%");
    r = category_row(c, c.bars[1], chart[static_cast<size_t>(c.bars[1].entry)], s, k1, k2);
    EXPECT_EQ(r.bars, "|" + cells(25, '1') + std::string(50, ' '));
    EXPECT_EQ(r.text, "101.01 SHOP");
    EXPECT_EQ(r.share, " 25%");
    // half a cell: 1500 / 75.5 / 2 = 9.93
    EXPECT_EQ(category_legend(c, s, k1, k2),
              "ACCOUNT" + std::string(27, ' ') + "ACTUAL 1    BUDGET 2 \xF1  $9.93 ");

    // sub-accounts excluded: the main account with its whole value
    c = category_chart(chart, 1, false);
    ASSERT_EQ(c.bars.size(), 1u);
    EXPECT_EQ(c.bars[0].value, 2000);
    EXPECT_EQ(c.bars[0].budget, 1200);
    EXPECT_DOUBLE_EQ(c.bars[0].share, 100);

    // LIABILITY: no budgets; LOAN 400, 999.00 at 0 (no bar, no share)
    c = category_chart(chart, 4, true);
    ASSERT_EQ(c.bars.size(), 2u);
    EXPECT_FALSE(c.budgets);
    const BarScale ls = category_chart_scale(c.min, c.max);
    r = category_row(c, c.bars[1], chart[static_cast<size_t>(c.bars[1].entry)], ls, k1, k2);
    EXPECT_EQ(r.bars, "|" + std::string(75, ' '));
    EXPECT_EQ(r.share, "    ");
    EXPECT_EQ(category_legend(c, ls, k1, k2), "ACCOUNT" + std::string(27, ' ') + "ACTUAL 1 \xF1  $2.65 ");
}

TEST(BarLines, CategoryRowsWithBothSigns) {
    // a negative account's share is of the negative total; with the axis
    // far right the text goes left of it
    Chart chart(3);
    const double values[3] = {300, -100, -300};
    for (int i = 0; i < 3; ++i) {
        ChartEntry& e = chart[static_cast<size_t>(i)];
        e.position = i + 1;
        e.number = 80100 + 100 * i;
        e.category = 3;
        e.record.description = "ACCOUNT " + std::to_string(i + 1);
        e.record.broughtForward = values[i];
    }
    const CategoryChart c = category_chart(chart, 3, true);
    EXPECT_EQ(c.positiveTotal, 300);
    EXPECT_EQ(c.negativeTotal, -400);
    EXPECT_DOUBLE_EQ(c.bars[1].share, 25);
    const BarScale s = category_chart_scale(c.min, c.max);
    EXPECT_EQ(s.width, 74);
    EXPECT_EQ(s.zero, 38);  // P = int(74 * (300 - S/2) / (600 - S) + 0.5) = 37
    CategoryRow r = category_row(c, c.bars[1], chart[1], s, k1, k2);
    EXPECT_EQ(r.bars, std::string(25, ' ') + cells(12, '1') + "|" + std::string(37, ' '));
    EXPECT_EQ(r.textCol, 39);
    EXPECT_EQ(r.share, " 25%");
    r = category_row(c, c.bars[2], chart[2], s, k1, k2);
    EXPECT_EQ(r.share, " 75%");

    Chart wide = chart;
    wide[0].record.broughtForward = 100;
    wide[2].record.broughtForward = -3000;
    const CategoryChart w = category_chart(wide, 3, true);
    const BarScale ws = category_chart_scale(w.min, w.max);
    EXPECT_EQ(ws.zero, 73);  // P = int(74 * (100 - S/2) / (3100 - S) + 0.5) = 2
    r = category_row(w, w.bars[2], wide[2], ws, k1, k2);
    EXPECT_EQ(r.text, "803.00 ACCOUNT 3");
    EXPECT_EQ(r.textCol, 73 - 16);
}

}  // namespace

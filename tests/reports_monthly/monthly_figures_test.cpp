// Figures of the three-column and year-to-date reports over a ledger with
// closed months, against values worked out by hand from its transactions,
// and the totals of a random ledger against sums computed from the
// transactions themselves.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "ledger/chart.h"
#include "ledger/money.h"
#include "ledger/store.h"
#include "reports/monthly.h"
#include "reports/periods.h"
#include "reports/ytd.h"
#include "tests/reports_monthly/monthly_fixture.h"

using namespace kes;
using namespace kes::testing_monthly;

namespace {

int entry_of(const Chart& c, const std::string& key) {
    for (size_t i = 0; i < c.size(); ++i)
        if (c[i].number == account_number_of_key(key)) return static_cast<int>(i);
    ADD_FAILURE() << key << " not in the chart";
    return 0;
}

struct FiguresCase {
    ThreeColumnKind kind;
    const char* key;
    int item;         // month menu item
    bool leftOut;
    double x1, x2, x3;
};

TEST(MonthlyFigures, EveryCaseOfTheMonthAgainstTheCurrentOne) {
    Books b;
    const MonthView m = month_view(state());
    ASSERT_EQ(m.current, 5);
    ASSERT_EQ(state().closedMonths, 4);
    Chart chart = load_chart(b.F, state());
    ChartBudgets budgets = load_budgets(b.F, chart);
    // RENT as if it had no budget record
    budgets[static_cast<size_t>(entry_of(chart, "401.00"))].reset();
    using K = ThreeColumnKind;
    const FiguresCase cases[] = {
        // month 1: OPEN 0 for income and expense, the opening balance for assets
        {K::IncomeExpense, "101.00", 1, false, 0, 120, 120},
        {K::IncomeExpense, "101.01", 1, false, 0, 100, 100},
        {K::AssetLiability, "801.00", 1, false, 1000, 70, 1070},
        {K::AssetLiability, "901.00", 1, false, 400, 0, 400},
        // a closed month
        {K::IncomeExpense, "101.00", 3, false, 150, 40, 190},
        {K::AssetLiability, "801.00", 4, false, 1040, -40, 1000},
        {K::AssetLiability, "901.00", 4, false, 400, -100, 300},
        // accounts added in May are left out of the earlier months
        {K::IncomeExpense, "450.00", 3, true, 0, 0, 0},
        {K::AssetLiability, "850.00", 4, true, 0, 0, 0},
        {K::IncomeExpense, "450.00", 5, false, 0, 10, 10},
        // p = C: brought forward and the current month's activity
        {K::IncomeExpense, "101.00", 5, false, 250, 70, 320},
        {K::AssetLiability, "801.00", 5, false, 1000, 60, 1060},
        // p = C + 1: the activity dated after the current month
        {K::IncomeExpense, "101.00", 6, false, 320, 5, 325},
        {K::IncomeExpense, "401.00", 6, false, 150, 50, 200},
        {K::AssetLiability, "801.00", 6, false, 1060, -45, 1015},
        // net asset value: opening as entered against the balance so far,
        // nobody left out
        {K::NetAssetValue, "801.00", 5, false, 1000, 1015, 15},
        {K::NetAssetValue, "850.00", 5, false, 300, 300, 0},
        {K::NetAssetValue, "901.00", 5, false, 400, 300, -100},
        // budgets: the month's budget against its activity, DIFF budget - actual
        {K::CompareBudgets, "101.00", 3, false, 150, 40, 110},
        {K::CompareBudgets, "101.00", 1, false, 150, 120, 30},
        {K::CompareBudgets, "101.00", 5, false, 150, 70, 80},
        {K::CompareBudgets, "101.00", 6, false, 150, 5, 145},
        {K::CompareBudgets, "450.00", 3, true, 0, 0, 0},
        // without a budget record: BUDGET 0, DIFF minus the actual
        {K::CompareBudgets, "401.00", 3, false, 0, 50, -50},
        // YEAR-TO-DATE (item C + 2): budgets of months 1..C + 1 against the
        // year's activity so far
        {K::CompareBudgets, "101.00", 7, false, 900, 325, 575},
        {K::CompareBudgets, "101.01", 7, false, 300, 260, 40},
        {K::CompareBudgets, "450.00", 7, false, 60, 10, 50},
        {K::CompareBudgets, "401.00", 7, false, 0, 200, -200},
    };
    for (const FiguresCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " item " + std::to_string(c.item) + " kind " +
                     std::to_string(static_cast<int>(c.kind)));
        const int i = entry_of(chart, c.key);
        const ChartEntry& e = chart[static_cast<size_t>(i)];
        const ThreeColumnPeriod p = three_column_period(c.kind, c.item, m);
        EXPECT_EQ(p.yearToDate, c.kind == K::CompareBudgets && c.item == 7);
        EXPECT_EQ(three_column_left_out(c.kind, e.record, p), c.leftOut);
        if (c.leftOut) continue;
        const auto& bud = budgets[static_cast<size_t>(i)];
        const ThreeFigures f = three_column_figures(c.kind, e.record, bud ? &*bud : nullptr, e.category, p, m);
        EXPECT_DOUBLE_EQ(f.x1, c.x1);
        EXPECT_DOUBLE_EQ(f.x2, c.x2);
        EXPECT_DOUBLE_EQ(f.x3, c.x3);
    }

    // the inactive mark: deactivated in May shows from May on, always in
    // the net asset value
    AccountRecord inactive = chart[0].record;
    inactive.inactiveMonth = 5;
    EXPECT_EQ(three_column_mark(K::IncomeExpense, inactive, {4, false}), "  ");
    EXPECT_EQ(three_column_mark(K::IncomeExpense, inactive, {5, false}), "* ");
    EXPECT_EQ(three_column_mark(K::CompareBudgets, inactive, {7, true}), "* ");
    EXPECT_EQ(three_column_mark(K::NetAssetValue, inactive, {1, false}), "* ");
    EXPECT_EQ(three_column_mark(K::NetAssetValue, chart[0].record, {5, false}), "  ");

    // the tables: category sums count main accounts once, NET = first - second
    const Selection& sel = state().accountSelected;
    struct TableCase { K kind; int item; double s1[2], s2[2]; };
    const TableCase tables[] = {
        {K::IncomeExpense, 3, {150, 100}, {40, 50}},
        {K::IncomeExpense, 5, {250, 150}, {70, 10}},
        {K::AssetLiability, 5, {1300, 300}, {60, 0}},
        {K::NetAssetValue, 5, {1300, 400}, {1315, 300}},
        {K::CompareBudgets, 7, {900, 60}, {325, 210}},
    };
    for (const TableCase& c : tables) {
        SCOPED_TRACE("table kind " + std::to_string(static_cast<int>(c.kind)) + " item " + std::to_string(c.item));
        const ThreeColumnSpec& spec = three_column_spec(c.kind);
        const ThreeColumnTable t =
            three_column_table(c.kind, chart, budgets, sel, three_column_period(c.kind, c.item, m), m, true);
        EXPECT_DOUBLE_EQ(t.sums[spec.first].x1, c.s1[0]);
        EXPECT_DOUBLE_EQ(t.sums[spec.second].x1, c.s1[1]);
        EXPECT_DOUBLE_EQ(t.sums[spec.first].x2, c.s2[0]);
        EXPECT_DOUBLE_EQ(t.sums[spec.second].x2, c.s2[1]);
        EXPECT_DOUBLE_EQ(t.net.x1, c.s1[0] - c.s1[1]);
        EXPECT_DOUBLE_EQ(t.net.x2, c.s2[0] - c.s2[1]);
        EXPECT_DOUBLE_EQ(t.net.x3, third_column(c.kind, t.net.x1, t.net.x2));
        // the same with sub-accounts excluded
        const ThreeColumnTable ex =
            three_column_table(c.kind, chart, budgets, sel, three_column_period(c.kind, c.item, m), m, false);
        EXPECT_DOUBLE_EQ(ex.net.x1, t.net.x1);
        EXPECT_DOUBLE_EQ(ex.net.x2, t.net.x2);
    }
}

TEST(MonthlyFigures, TwelfthMonthOpenThenTheYearClosed) {
    Books b;
    for (int i = 5; i <= 11; ++i) close_month(b.F, state());
    {
        // December current: twelve months and YEAR-TO-DATE as item 13
        const MonthView m = month_view(state());
        ASSERT_EQ(m.current, 12);
        ASSERT_FALSE(m.yearClosed);
        const PeriodItems items = period_items(state(), PeriodReport::CompareBudgets);
        EXPECT_EQ(items.months, 12);
        EXPECT_TRUE(items.yearToDate);
        const Chart chart = load_chart(b.F, state());
        const ChartBudgets budgets = load_budgets(b.F, chart);
        const size_t sales = static_cast<size_t>(entry_of(chart, "101.00"));
        const ThreeColumnPeriod ytd = three_column_period(ThreeColumnKind::CompareBudgets, 13, m);
        EXPECT_TRUE(ytd.yearToDate);
        const ThreeFigures f = three_column_figures(ThreeColumnKind::CompareBudgets, chart[sales].record, &*budgets[sales], 1, ytd, m);
        EXPECT_DOUBLE_EQ(f.x1, 1800);
        EXPECT_DOUBLE_EQ(f.x2, 325);
        // NEXT YEAR of the month reports: the days after the year end
        const ThreeFigures next = three_column_figures(ThreeColumnKind::IncomeExpense, chart[sales].record, nullptr, 1,
                                                       three_column_period(ThreeColumnKind::IncomeExpense, 13, m), m);
        EXPECT_DOUBLE_EQ(next.x1, 325);
        EXPECT_DOUBLE_EQ(next.x2, 0);
        EXPECT_EQ(period_name(13), "NEXT YEAR");
    }
    close_month(b.F, state());
    const MonthView m = month_view(state());
    ASSERT_TRUE(m.yearClosed);
    ASSERT_EQ(m.current, 12);
    const Chart chart = load_chart(b.F, state());
    const ChartBudgets budgets = load_budgets(b.F, chart);
    const PeriodItems items = period_items(state(), PeriodReport::CompareBudgets);
    EXPECT_EQ(items.months, 12);
    EXPECT_FALSE(items.yearToDate);
    const ThreeColumnPeriod p = three_column_period(ThreeColumnKind::CompareBudgets, 12, m);
    EXPECT_TRUE(p.yearToDate);
    const int sales = entry_of(chart, "101.00");
    const ThreeFigures f = three_column_figures(ThreeColumnKind::CompareBudgets, chart[static_cast<size_t>(sales)].record,
                                                &*budgets[static_cast<size_t>(sales)], 1, p, m);
    EXPECT_DOUBLE_EQ(f.x1, 1800);  // twelve months of 150
    EXPECT_DOUBLE_EQ(f.x2, 325);   // the whole year's activity
    EXPECT_DOUBLE_EQ(f.x3, 1475);
    // a closed month before the twelfth is a month as before
    const ThreeFigures june = three_column_figures(ThreeColumnKind::CompareBudgets, chart[static_cast<size_t>(sales)].record,
                                                   &*budgets[static_cast<size_t>(sales)], 1,
                                                   three_column_period(ThreeColumnKind::CompareBudgets, 6, m), m);
    EXPECT_DOUBLE_EQ(june.x2, 5);
    // month mode in the twelfth month of a closed year: brought forward minus OPEN
    const int bank = entry_of(chart, "801.00");
    const ThreeFigures dec = three_column_figures(ThreeColumnKind::AssetLiability, chart[static_cast<size_t>(bank)].record,
                                                  nullptr, 3, three_column_period(ThreeColumnKind::AssetLiability, 12, m), m);
    EXPECT_DOUBLE_EQ(dec.x1, 1015);
    EXPECT_DOUBLE_EQ(dec.x2, 0);
    // the net asset value of a closed year is the brought-forward balance
    const ThreeFigures nav = three_column_figures(ThreeColumnKind::NetAssetValue, chart[static_cast<size_t>(bank)].record,
                                                  nullptr, 3, three_column_period(ThreeColumnKind::NetAssetValue, 12, m), m);
    EXPECT_DOUBLE_EQ(nav.x2, 1015);
}

TEST(MonthlyFigures, YearToDateMonthFigures) {
    Books b;
    const MonthView m = month_view(state());
    const YtdColumns cols = ytd_columns(m, state().digitOverflow);
    ASSERT_EQ(cols.n, 6);
    const Chart chart = load_chart(b.F, state());
    struct Case { const char* key; double f[7]; double ytd; };
    const Case cases[] = {
        {"101.00", {0, 120, 30, 40, 60, 70, 5}, 325},
        {"101.01", {0, 100, 30, 0, 60, 70, 0}, 260},
        {"401.00", {0, 50, 50, 50, 0, 0, 50}, 200},
        {"801.00", {0, 70, -20, -10, -40, 60, -45}, 15},  // from the opening balance
        {"901.00", {0, 0, 0, 0, -100, 0, 0}, -100},
        {"850.00", {0, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const ChartEntry& e = chart[static_cast<size_t>(entry_of(chart, c.key))];
        const YtdFigures y = ytd_figures(e.record, e.category, m, cols.n);
        for (int mo = 1; mo <= 6; ++mo) EXPECT_DOUBLE_EQ(y.f[static_cast<size_t>(mo)], c.f[mo]) << mo;
        EXPECT_DOUBLE_EQ(y.ytd, c.ytd);
    }
    const YtdTable t = ytd_table(YtdKind::IncomeExpense, chart, state().accountSelected, m, cols.n, true);
    const double net[7] = {0, 70, -20, -10, 60, 60, -45};
    for (int mo = 1; mo <= 6; ++mo) EXPECT_DOUBLE_EQ(t.net.f[static_cast<size_t>(mo)], net[mo]) << mo;
    EXPECT_DOUBLE_EQ(t.net.ytd, 115);
}

// A sub-account active from an earlier month than its main account (posted
// into a closed month): for a month before the main account's, the main
// account is left out and the sub-account listed on its own counts in the sum.
TEST(MonthlyFigures, SubAccountListedWithoutItsLeftOutMainCounts) {
    Chart chart(2);
    chart[0].position = 1;
    chart[0].number = 40100;
    chart[1].position = 2;
    chart[1].number = 40101;
    for (ChartEntry& e : chart) {
        e.category = 2;
        e.record.monthEnd[1] = 0;
        e.record.monthEnd[2] = 30;
        e.record.monthEnd[3] = 50;
        e.record.broughtForward = 50;
    }
    chart[0].record.activeFrom = 4;
    chart[1].record.activeFrom = 2;
    Selection all{};
    all[1] = all[2] = -1;
    const MonthView m{4, 3, false};
    const ThreeColumnTable t = three_column_table(ThreeColumnKind::IncomeExpense, chart, {}, all, {3, false}, m, true);
    ASSERT_EQ(t.rows.size(), 5u);  // both heads, no income accounts, the sub-account, its total
    EXPECT_EQ(t.rows[3].kind, TcRow::Account);
    EXPECT_EQ(t.rows[3].entry, 1);
    EXPECT_DOUBLE_EQ(t.sums[2].x2, 20);
    EXPECT_DOUBLE_EQ(t.net.x2, -20);
}

// A random ledger closed through five months: the category sums of every
// report agree with sums computed straight from the transactions.
TEST(MonthlyFigures, TotalsAgreeWithTheTransactions) {
    Books b(false);
    OpenLedger& L = state();
    create_ledger(b.dir.path, "RANDOM", new_ledger_spec("RANDOM BOOKS", 12, 31, 93), b.F, L);
    b.F.set_sync(false);
    std::mt19937 rng(5);
    std::vector<std::string> keys;
    const int base[5] = {0, 100, 400, 800, 900};
    for (int cat = 1; cat <= 4; ++cat)
        for (int i = 0; i < 6; ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "%03d.00", base[cat] + i);
            add(b.F, L, key, cat >= 3 ? 250 * i : 1200, "MAIN");
            keys.push_back(key);
            for (int sub = 1; sub <= i % 3; ++sub) {
                std::snprintf(key, sizeof key, "%03d.%02d", base[cat] + i, sub);
                add(b.F, L, key, cat >= 3 ? 10 : 120, "SUB");
                keys.push_back(key);
            }
        }
    std::uniform_int_distribution<size_t> pick(0, keys.size() - 1);
    auto post_random = [&](int month) {
        char date[8];
        std::snprintf(date, sizeof date, "%02d-%02d", month, std::uniform_int_distribution<int>(1, 28)(rng));
        std::string a = keys[pick(rng)], c = keys[pick(rng)];
        if (a == c) c.clear();
        post(b.F, L, date, a, c, std::uniform_int_distribution<int>(1, 5000000)(rng) / 100.0);
    };
    for (int m = 1; m <= 5; ++m) {
        for (int i = 0; i < 25; ++i) post_random(m);
        for (int i = 0; i < 5; ++i) post_random(m + 1);
        close_month(b.F, L);
    }
    for (int i = 0; i < 20; ++i) post_random(6 + i % 2);
    b.reload();
    const MonthView m = month_view(L);
    ASSERT_EQ(m.current, 6);
    const Chart chart = load_chart(b.F, L);
    const ChartBudgets budgets = load_budgets(b.F, chart);
    // activity per account number and fiscal month from the transactions
    std::map<int, std::array<double, 14>> activity;
    for (int slot = 1; slot <= L.transactionSlots; ++slot) {
        const TransactionRecord t = b.F.read_transaction(slot);
        if (t.date == kFreeDate) continue;
        const int month = fiscal_month_of_day(L.monthEnds, L.transactionDays[static_cast<size_t>(slot)]);
        for (int side : {1, 2}) {
            const std::string& key = side == 1 ? t.firstKey : t.secondKey;
            if (key.empty()) continue;
            const int n = account_number_of_key(key);
            activity[n][static_cast<size_t>(month)] += sign_of(side, category_of_number(L, n)) * t.amount;
        }
    }
    // a main account carries its sub-accounts
    auto main_activity = [&](int mainNumber, int month) {
        double a = 0;
        for (auto& [n, months] : activity)
            if (n / 100 == mainNumber) a += months[static_cast<size_t>(month)];
        return a;
    };
    auto category_activity = [&](int cat, int month) {
        double a = 0;
        for (const ChartEntry& e : chart)
            if (e.is_main() && e.category == cat) a += main_activity(e.main(), month);
        return a;
    };
    const Selection& all = state().accountSelected;
    for (int p = 1; p <= m.current + 1; ++p) {
        SCOPED_TRACE("month " + std::to_string(p));
        for (ThreeColumnKind k : {ThreeColumnKind::IncomeExpense, ThreeColumnKind::AssetLiability,
                                  ThreeColumnKind::CompareBudgets}) {
            const ThreeColumnSpec& spec = three_column_spec(k);
            for (bool subs : {true, false}) {
                const ThreeColumnTable t = three_column_table(k, chart, budgets, all, three_column_period(k, p, m), m, subs);
                EXPECT_NEAR(t.sums[spec.first].x2, category_activity(spec.first, p), 0.005);
                EXPECT_NEAR(t.sums[spec.second].x2, category_activity(spec.second, p), 0.005);
                EXPECT_NEAR(t.net.x2, category_activity(spec.first, p) - category_activity(spec.second, p), 0.005);
            }
        }
    }
    // year to date: the month sums are the months' activity, the Y-T-D
    // column their sum; the year's activity is also COMPARE BUDGETS'
    // YEAR-TO-DATE actual and the net asset value change
    const YtdColumns cols = ytd_columns(m, L.digitOverflow);
    ASSERT_EQ(cols.n, 7);
    const ThreeColumnTable cbYtd = three_column_table(ThreeColumnKind::CompareBudgets, chart, budgets, all,
                                                      three_column_period(ThreeColumnKind::CompareBudgets, 8, m), m, true);
    const ThreeColumnTable nav = three_column_table(ThreeColumnKind::NetAssetValue, chart, budgets, all,
                                                    three_column_period(ThreeColumnKind::NetAssetValue, 6, m), m, true);
    for (YtdKind k : {YtdKind::IncomeExpense, YtdKind::AssetLiability}) {
        const YtdSpec& spec = ytd_spec(k);
        const YtdTable t = ytd_table(k, chart, all, m, cols.n, true);
        for (int cat : {spec.first, spec.second}) {
            double year = 0;
            for (int mo = 1; mo <= cols.n; ++mo) {
                EXPECT_NEAR(t.sums[cat].f[static_cast<size_t>(mo)], category_activity(cat, mo), 0.005) << cat << " " << mo;
                year += category_activity(cat, mo);
            }
            EXPECT_NEAR(t.sums[cat].ytd, year, 0.005) << cat;
            if (cat <= 2) EXPECT_NEAR(cbYtd.sums[cat].x2, year, 0.005) << cat;
            else EXPECT_NEAR(nav.sums[cat].x3, year, 0.005) << cat;
        }
    }
}

}  // namespace

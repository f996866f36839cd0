// The figures of the journal, the list of accounts, the flow of cash and the
// budget projection, computed over the records and checked against sums
// made here independently.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "ledger/chart.h"
#include "ledger/money.h"
#include "reports/listings.h"
#include "reports/periods.h"
#include "tests/reports_listings/listings_support.h"

using namespace kes;
using namespace kes::testing_listings;

namespace {

constexpr CategoryMask kAll = 0x1e;

struct LineWant {
    int side;
    const char* key;
    const char* description;
};
struct BlockWant {
    const char* date;
    std::vector<LineWant> lines;
};

TEST_F(JournalBooks, JournalBlocksByCategory) {
    const Chart chart = load_chart(F, state());
    struct Case {
        const char* name;
        int p;
        CategoryMask cats;
        std::vector<BlockWant> blocks;
        double t1, t2;
    };
    const Case cases[] = {
        // income to asset under INCOME: the head and the income line only;
        // the whole amount is the difference
        {"income", 1, category_bit(1), {{"01-05", {{2, "101.01", "SHOP"}}}}, 0, 100},
        // a one-sided transaction has one line; a key the chart no longer
        // has shows ACCOUNT NOT FOUND in its category's journal
        {"expense",
         1,
         category_bit(2),
         {{"01-07", {{1, "401.00", "RENT"}}}, {"01-10", {{1, "401.00", "RENT"}}}, {"01-12", {{2, "450.00", "ACCOUNT NOT FOUND"}}}},
         75.25,
         7.5},
        {"complete",
         1,
         kAll,
         {{"01-05", {{1, "801.00", "BANK"}, {2, "101.01", "SHOP"}}},
          {"01-07", {{1, "401.00", "RENT"}}},
          {"01-10", {{1, "401.00", "RENT"}, {2, "801.00", "BANK"}}},
          {"01-12", {{1, "801.00", "BANK"}, {2, "450.00", "ACCOUNT NOT FOUND"}}}},
         182.75,
         157.5},
        // a month whose transactions are all of other categories: no block
        {"february income", 2, category_bit(1) | category_bit(2), {}, 0, 0},
        {"february assets", 2, category_bit(3) | category_bit(4), {{"02-03", {{1, "801.00", "BANK"}, {2, "901.00", "LOAN"}}}}, 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Journal j = journal(F, state(), chart, c.p, c.cats);
        EXPECT_TRUE(j.any);
        ASSERT_EQ(j.blocks.size(), c.blocks.size());
        for (size_t b = 0; b < c.blocks.size(); ++b) {
            EXPECT_EQ(j.blocks[b].transaction.date, c.blocks[b].date);
            ASSERT_EQ(j.blocks[b].lines.size(), c.blocks[b].lines.size()) << b;
            for (size_t l = 0; l < c.blocks[b].lines.size(); ++l) {
                EXPECT_EQ(j.blocks[b].lines[l].side, c.blocks[b].lines[l].side);
                EXPECT_EQ(j.blocks[b].lines[l].key, c.blocks[b].lines[l].key);
                EXPECT_EQ(j.blocks[b].lines[l].description, c.blocks[b].lines[l].description);
            }
        }
        EXPECT_DOUBLE_EQ(j.first, c.t1);
        EXPECT_DOUBLE_EQ(j.second, c.t2);
    }
    // a month without any transaction
    EXPECT_FALSE(journal(F, state(), chart, 3, kAll).any);
}

TEST_F(JournalBooks, JournalMonthsOffered) {
    JournalMonths m = journal_months(state());
    EXPECT_TRUE(m.any);
    EXPECT_EQ(m.first, 1);
    EXPECT_EQ(m.last, 2);  // the month after the current one holds 02-03
    close_month(F, state());
    close_month(F, state());
    close_month(F, state());
    m = journal_months(state());
    EXPECT_EQ(m.first, 1);
    EXPECT_EQ(m.last, 2);  // nothing after February
    // an empty ledger, and one whose transactions all lie after the year end
    kestest::TempDir other;
    LedgerFiles G;
    OpenLedger L;
    create_ledger(other.path, "EMPTY", new_ledger_spec("EMPTY", 12, 31, 93), G, L);
    G.set_sync(false);
    EXPECT_FALSE(journal_months(L).any);
    add(G, L, "801.00", 0, "BANK");
    for (int i = 0; i < 2; ++i) close_month(G, L);
    record(G, L, "03-01", "801.00", "", 5, "MARCH");
    for (int i = 0; i < 8; ++i) close_month(G, L);
    record(G, L, "12-01", "801.00", "", 5, "DECEMBER");
    m = journal_months(L);
    EXPECT_EQ(m.first, 3);
    EXPECT_EQ(m.last, 12);
    close_month(G, L);
    ASSERT_EQ(current_fiscal_month(L), 12);
    // a transaction of the next year (month 13) is not offered
    record(G, L, "01-04", "801.00", "", 5, "NEXT YEAR", 0, fiscal_day_of_date(L, "01-04") + L.daysInYear);
    m = journal_months(L);
    EXPECT_EQ(m.first, 3);
    EXPECT_EQ(m.last, 12);
    EXPECT_EQ(journal(G, L, load_chart(G, L), 12, kAll).blocks.size(), 1u);
    // only transactions after the year end: nothing on file for the journal
    kestest::TempDir third;
    LedgerFiles H;
    OpenLedger N;
    create_ledger(third.path, "LATE", new_ledger_spec("LATE", 12, 31, 93), H, N);
    H.set_sync(false);
    add(H, N, "801.00", 0, "BANK");
    for (int i = 0; i < 11; ++i) close_month(H, N);
    record(H, N, "01-04", "801.00", "", 5, "NEXT YEAR", 0, fiscal_day_of_date(N, "01-04") + N.daysInYear);
    EXPECT_FALSE(journal_months(N).any);
}

// The journal's totals against the transactions of each month summed here
// from the records by their dates and the keys' categories.
TEST(ListingsTotals, JournalAgreesWithAnIndependentSumOfEachMonth) {
    kestest::TempDir dir;
    setup_state(dir.path.string());
    LedgerFiles F;
    make_big_ledger(dir.path, F, state(), 5, 150, 700, 3);
    const OpenLedger& L = state();
    const Chart chart = load_chart(F, L);
    // sums by fiscal month, side and category, from every live record
    std::map<std::tuple<int, int, int>, double> sums;
    std::map<int, int> counts;
    for (int slot = 1; slot <= L.transactionSlots; ++slot) {
        const TransactionRecord t = F.read_transaction(slot);
        if (t.date == kFreeDate) continue;
        const auto md = parse_month_day(t.date, L.februaryDays);
        ASSERT_TRUE(md);
        int month = 0;
        for (int m = 1; m <= 13 && month == 0; ++m) {
            const MonthDay s = fiscal_month_start(L, m), e = fiscal_month_end(L, m);
            const int d = md->month * 100 + md->day;
            if (s.month * 100 + s.day <= d && d <= e.month * 100 + e.day) month = m;
        }
        ASSERT_GT(month, 0) << t.date;
        ++counts[month];
        for (int side = 1; side <= 2; ++side) {
            const std::string key = side == 1 ? t.firstKey : t.secondKey;
            if (key.empty()) continue;
            const int cat = category_of(L, std::stoi(key.substr(0, 3)));
            sums[{month, side, cat}] += t.amount;
        }
    }
    const JournalMonths jm = journal_months(L);
    ASSERT_EQ(jm.first, 1);
    ASSERT_EQ(jm.last, 5);  // C + 1
    for (int p = jm.first; p <= jm.last; ++p) {
        for (const JournalCategoryItem& item : kJournalCategories) {
            SCOPED_TRACE(std::to_string(p) + " " + item.text);
            const Journal j = journal(F, L, chart, p, item.mask);
            double t[3] = {0, 0, 0};
            for (int side = 1; side <= 2; ++side)
                for (int cat = 1; cat <= 4; ++cat)
                    if (item.mask & category_bit(cat)) t[side] += sums[{p, side, cat}];
            EXPECT_NEAR(j.first, t[1], 0.005);
            EXPECT_NEAR(j.second, t[2], 0.005);
            if (item.mask == kAll) {
                EXPECT_EQ(static_cast<int>(j.blocks.size()), counts[p]);
                for (size_t b = 1; b < j.blocks.size(); ++b)
                    EXPECT_LE(L.transactionDays[static_cast<size_t>(j.blocks[b - 1].slot)],
                              L.transactionDays[static_cast<size_t>(j.blocks[b].slot)]);
            }
        }
    }
}

TEST_F(JournalBooks, ListTotalsMainAccountsOnly) {
    const Chart chart = load_chart(F, state());
    Selection& sel = state().accountSelected;
    auto totals = [&](bool subs) {
        std::map<int, double> out;
        for (const ListRow& r : account_list(chart, sel, kAll, subs))
            if (r.kind == ListRow::Total) out[r.category] = r.amount;
        return out;
    };
    // SALES 1200 (its sub-account's budget) counted once; LIABILITY: LOAN
    // 400 and 999.00 with nothing
    for (bool subs : {true, false}) {
        const std::map<int, double> t = totals(subs);
        EXPECT_DOUBLE_EQ(t.at(1), 1200);
        EXPECT_DOUBLE_EQ(t.at(2), 600);
        EXPECT_DOUBLE_EQ(t.at(3), 1000);
        EXPECT_DOUBLE_EQ(t.at(4), 400);
    }
    // the main account unselected: its sub-account is listed, no total
    sel[1] = 0;
    const std::vector<ListRow> rows = account_list(chart, sel, category_bit(1), true);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].kind, ListRow::CategoryHead);
    EXPECT_EQ(rows[1].kind, ListRow::Account);
    EXPECT_EQ(chart[static_cast<size_t>(rows[1].entry)].number, 10101);
    EXPECT_EQ(rows[2].kind, ListRow::CategoryEnd);
}

TEST_F(JournalBooks, CashFlowMonthsFromTheCategoryRecords) {
    CashFlow cf = cash_flow(state(), module().categoryTotals);
    ASSERT_EQ(cf.months.size(), 2u);
    EXPECT_DOUBLE_EQ(cf.months[0].income, 100);
    EXPECT_DOUBLE_EQ(cf.months[0].expense, 67.75);
    EXPECT_DOUBLE_EQ(cf.months[0].difference, 32.25);
    EXPECT_DOUBLE_EQ(cf.months[0].asset, 57.5);
    EXPECT_DOUBLE_EQ(cf.months[1].asset, 30);
    EXPECT_DOUBLE_EQ(cf.asset, 87.5);
    EXPECT_DOUBLE_EQ(cf.difference, 32.25);
    // C = 3: four months
    close_month(F, state());
    close_month(F, state());
    reports_module_load(F);
    cf = cash_flow(state(), module().categoryTotals);
    ASSERT_EQ(cf.months.size(), 4u);
    EXPECT_EQ(cf.months[3].month, 4);
    EXPECT_EQ(cash_flow_label(cf.months[1]), "   FEB (FEB 1 to FEB 28)..");
    EXPECT_EQ(cash_flow_label(cf.months[3]), "   APR (APR 1 to APR 30)..");
    // a closed year shows twelve
    for (int i = 0; i < 10; ++i) close_month(F, state());
    EXPECT_EQ(cash_flow(state(), module().categoryTotals).months.size(), 12u);
}

TEST(ListingsCashFlow, LabelsOfAYearFromTheFifteenth) {
    setup_state("/");
    OpenLedger& L = state();
    L.februaryDays = 28;
    L.fiscalStartDay = static_cast<int16_t>(month_start_days(28)[7] + 14);  // July 15
    L.closedMonths = 11;
    std::array<std::array<double, 13>, 5> totals{};
    const CashFlow cf = cash_flow(L, totals);
    EXPECT_EQ(cash_flow_label(cf.months[0]), "   JUL (JUL 15 to AUG 14)..");
    ASSERT_EQ(cf.months.size(), 12u);
    EXPECT_EQ(cash_flow_label(cf.months[6]), "   JAN (JAN 15 to FEB 14)..");
    EXPECT_EQ(cash_flow_label(cf.months[11]), "   JUN (JUN 15 to JUL 14)..");
}

TEST(ListingsProjection, ProjectionRule) {
    AccountRecord r;
    struct Case {
        const char* name;
        double bf, current;
        int inactive;
        double budget, toDate;
        int C;
        bool closed;
        double actual, projected;
    };
    const Case cases[] = {
        // nothing budgeted to date: A / C x 12 + R
        {"no budget to date", 200, 100, 0, 1200, 0, 3, false, 300, 2400},
        // A x (1 + R / D)
        {"budget to date", 300, 150, 0, 1200, 300, 3, false, 450, 1800},
        {"inactive", 200, 100, 2, 1200, 300, 3, false, 300, 300},
        // a closed year: the balance brought forward alone
        {"closed year", 5000, 70, 0, 6000, 6000, 12, true, 5000, 5000},
        {"|D| at 0.01", 10, 0, 0, 100, 0.01, 1, false, 10, 10 * 12 + 99.99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.broughtForward = c.bf;
        r.current = c.current;
        r.inactiveMonth = static_cast<int16_t>(c.inactive);
        r.budgetOrOpening = c.budget;
        const Projection p = project_account(r, c.toDate, c.C, c.closed);
        EXPECT_DOUBLE_EQ(p.actual, c.actual);
        EXPECT_NEAR(p.projected, c.projected, 1e-9);
        EXPECT_DOUBLE_EQ(p.budget, c.budget);
    }
}

// An income account with no budget in months 1..3 and 300 by month 3, and
// the group sums of a main account with sub-accounts.
TEST(ListingsProjection, LedgerFiguresAndGroups) {
    kestest::TempDir dir;
    setup_state(dir.path.string());
    LedgerFiles F;
    OpenLedger& L = state();
    create_ledger(dir.path, "PROJ", new_ledger_spec("PROJ", 12, 31, 93), F, L);
    F.set_sync(false);
    NewAccount a;
    a.key = "110.00";
    a.description = "FEES";
    a.amount = 1200;
    for (int m = 4; m <= 12; ++m) a.monthly[static_cast<size_t>(m)] = m == 12 ? 1200 - 8 * 133.33 : 133.33;
    ASSERT_EQ(add_account(F, L, a).message, 0);
    add(F, L, "120.00", 0, "GRANTS");
    add(F, L, "120.01", 120, "CITY");
    add(F, L, "120.02", 240, "STATE");
    add(F, L, "801.00", 0, "BANK");
    record(F, L, "01-10", "801.00", "110.00", 100, "FEE");
    record(F, L, "02-10", "801.00", "110.00", 100, "FEE");
    record(F, L, "03-10", "801.00", "110.00", 100, "FEE");
    record(F, L, "01-10", "801.00", "120.01", 20, "CITY");
    record(F, L, "01-10", "801.00", "120.02", 60, "STATE");
    record(F, L, "01-10", "801.00", "120.00", 5, "OWN");
    close_month(F, L);
    close_month(F, L);
    const int C = current_fiscal_month(L);
    ASSERT_EQ(C, 3);
    const Chart chart = load_chart(F, L);
    const std::vector<double> d = budgets_to_date(F, chart, C);
    EXPECT_DOUBLE_EQ(d[0], 0);
    EXPECT_DOUBLE_EQ(d[2], 30);  // 120 / 12 x 3
    const Projection fees = project_account(chart[0].record, d[0], C, false);
    EXPECT_DOUBLE_EQ(fees.actual, 300);
    EXPECT_DOUBLE_EQ(fees.projected, 2400);
    Selection sel{};
    sel.fill(-1);
    const BudgetProjection bp = budget_projection(chart, d, sel, C, false, true);
    std::vector<ProjRow::Kind> kinds;
    for (const ProjRow& r : bp.rows) kinds.push_back(r.kind);
    using K = ProjRow;
    const std::vector<ProjRow::Kind> want = {K::CategoryHead, K::Account,   K::GroupHead,     K::Residual,
                                             K::Account,      K::Account,   K::GroupRule,     K::GroupTotal,
                                             K::CategoryTotal, K::CategoryHead, K::NoAccounts, K::Net};
    EXPECT_EQ(kinds, want);
    // the residual: GRANTS' own 5.00 of actual (its budget is all its
    // sub-accounts')
    EXPECT_DOUBLE_EQ(bp.rows[3].figures.actual, 5);
    EXPECT_NEAR(bp.rows[3].figures.budget, 0, 1e-9);
    // sums: FEES and the GRANTS group once
    const Projection grants = project_account(chart[1].record, d[1], C, false);
    EXPECT_DOUBLE_EQ(bp.income.actual, 300 + 85);
    EXPECT_NEAR(bp.income.projected, 2400 + grants.projected, 1e-9);
    EXPECT_DOUBLE_EQ(bp.income.budget, 1200 + 360);
    EXPECT_DOUBLE_EQ(bp.rows.back().figures.actual, 385);
    // sub-accounts excluded: every main account a line of its own, same sums
    const BudgetProjection ex = budget_projection(chart, d, sel, C, false, false);
    EXPECT_EQ(ex.rows.size(), 7u);
    EXPECT_NEAR(ex.income.projected, bp.income.projected, 1e-9);
    // GRANTS unselected: its sub-accounts count in its place
    sel[2] = 0;
    const BudgetProjection un = budget_projection(chart, d, sel, C, false, true);
    EXPECT_DOUBLE_EQ(un.income.actual, 300 + 80);
    EXPECT_DOUBLE_EQ(un.income.budget, 1200 + 360);
}

TEST_F(JournalBooks, ProjectionColumnDate) {
    // the newest transaction (02-03) is after the current month: its end
    EXPECT_EQ(projection_date(F, state()), "01-31");
    close_month(F, state());
    EXPECT_EQ(projection_date(F, state()), "02-03");
    close_month(F, state());
    // in a closed month now: still its date
    EXPECT_EQ(projection_date(F, state()), "02-03");
    kestest::TempDir other;
    LedgerFiles G;
    OpenLedger L;
    create_ledger(other.path, "EMPTY", new_ledger_spec("EMPTY", 6, 30, 94), G, L);
    G.set_sync(false);
    EXPECT_EQ(projection_date(G, L), "07-01");  // the opening date in month 1
    close_month(G, L);
    EXPECT_EQ(projection_date(G, L), "08-31");
}

}  // namespace

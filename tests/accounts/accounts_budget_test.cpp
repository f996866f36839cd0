// The budget arithmetic of the account screen.
#include <gtest/gtest.h>

#include "accounts/budget.h"
#include "accounts/account_screen.h"

using namespace kes;

namespace {

// Element 0 stays zero; months are indexed from 1, as in the budget arrays under test.
std::array<double, 13> flat(double v) {
    std::array<double, 13> m{};
    for (int i = 1; i <= 12; ++i) m[static_cast<std::size_t>(i)] = v;
    return m;
}

}  // namespace

TEST(AccountsBudget, SpreadCases) {
    struct Case {
        const char* name;
        double annual;
        double monthly;  // each stored month
        // The first month that takes a share of the change; earlier months are closed and keep
        // their amounts unless the annual figure becomes 0.
        int current;
        double v;
        std::array<double, 13> expect;
    };
    // In the second case the extra 900 is shared by months 4 to 12, 100 each, raising them from
    // 100 to 200. In the third, 100 over three months gives 33.33 twice and the last month takes
    // the remaining 33.34.
    const Case cases[] = {
        {"0 to 1200 from month 1", 0, 0, 1, 1200, flat(100)},
        {"1200 to 2100 with month 4 current", 1200, 100, 4, 2100,
         {0, 100, 100, 100, 200, 200, 200, 200, 200, 200, 200, 200, 200}},
        {"100 over three months", 0, 0, 10, 100, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 33.33, 33.33, 33.34}},
        {"only month 12 open", 0, 0, 12, 10.01, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10.01}},
        {"lowering 1200 to 600 from month 1", 1200, 100, 1, 600, flat(50)},
        {"0 clears all months, closed ones too", 1200, 100, 4, 0, flat(0)},
        {"below a cent counts as 0", 1200, 100, 4, 0.004, flat(0)},
    };
    for (const Case& c : cases) {
        PendingAmounts p = pending_from(c.annual, flat(c.monthly));
        // A return of 0 means the spread was accepted; any other value is the month that blocked
        // it.
        ASSERT_EQ(spread_annual_budget(p, c.v, c.current), 0) << c.name;
        double sum = 0;
        for (int m = 1; m <= 12; ++m) {
            EXPECT_DOUBLE_EQ(p.months[static_cast<std::size_t>(m)], c.expect[static_cast<std::size_t>(m)]) << c.name << " month " << m;
            sum += p.months[static_cast<std::size_t>(m)];
        }
        // The tolerance is below 0.004, so the last case also proves that the annual figure itself
        // became 0 and not just the months.
        EXPECT_NEAR(sum, p.annual, 0.001) << c.name;
        EXPECT_TRUE(p.monthsChanged) << c.name;
    }
}

TEST(AccountsBudget, SpreadAnnualChangeAndPendingMonthEdits) {
    // a month edit first, then the annual figure: only the rest is spread
    PendingAmounts p = pending_from(1200, flat(100));
    ASSERT_TRUE(change_month_budget(p, 3, 150));
    EXPECT_DOUBLE_EQ(p.annual, 1250);
    // The spread starts from the pending 1250, not the original 1200, so each month gains 10 and
    // month 3 goes from 150 to 160.
    ASSERT_EQ(spread_annual_budget(p, 1370, 1), 0);  // 120 more over 12 months
    EXPECT_DOUBLE_EQ(p.months[3], 160);
    EXPECT_DOUBLE_EQ(p.months[1], 110);
    // Changes are measured from the figures first loaded: 1370 - 1200 is 170, which equals 60 for
    // month 3 plus 10 for each of the other eleven.
    EXPECT_DOUBLE_EQ(p.annual_change(), 170);
    const auto d = p.month_changes();
    EXPECT_DOUBLE_EQ(d[3], 60);
    EXPECT_DOUBLE_EQ(d[12], 10);
}

TEST(AccountsBudget, NegativeSpreadRefusedWithTheMonth) {
    std::array<double, 13> m = flat(100);
    m[12] = 10;  // month 12 would go below zero first when lowering
    PendingAmounts p = pending_from(1110, m);
    // A refused spread must change nothing. Months 10 and 11 could each give up 90 and keep 10, so
    // a partly applied spread would show up against this copy.
    const PendingAmounts before = p;
    // lowering by 270 over months 10..12: -90 each; month 12 (10) goes negative
    EXPECT_EQ(spread_annual_budget(p, 840, 10), 12);
    EXPECT_EQ(p.months, before.months);
    EXPECT_DOUBLE_EQ(p.annual, before.annual);
    EXPECT_FALSE(p.monthsChanged);
}

TEST(AccountsBudget, MonthChangeMovesTheAnnualFigure) {
    PendingAmounts p = pending_from(1200, flat(100));
    ASSERT_TRUE(change_month_budget(p, 3, 150));  // March of a calendar-year ledger
    EXPECT_DOUBLE_EQ(p.annual, 1250);
    EXPECT_DOUBLE_EQ(p.annual_change(), 50);
    // The new amount replaces the pending 150, so the annual figure falls by 130, from 1250 to
    // 1120.
    ASSERT_TRUE(change_month_budget(p, 3, 20));
    EXPECT_DOUBLE_EQ(p.annual, 1120);
    EXPECT_DOUBLE_EQ(p.annual_change(), -80);

    // the annual figure may not pass 9999999.99
    PendingAmounts q = pending_from(9999000, flat(0));
    // Set directly so that the months add up to the annual figure. That leaves room for 999.99:
    // 1000.00 is refused without any change, and 999.99 lands exactly on the limit.
    q.months[1] = 9999000;
    EXPECT_FALSE(change_month_budget(q, 2, 999.99 + 0.01));
    EXPECT_DOUBLE_EQ(q.annual, 9999000);
    EXPECT_TRUE(change_month_budget(q, 2, 999.99));
    EXPECT_DOUBLE_EQ(q.annual, 9999999.99);
}

TEST(AccountsBudget, NumberEntryText) {
    EXPECT_DOUBLE_EQ(number_value(" 1200"), 1200);
    EXPECT_DOUBLE_EQ(number_value("-45.5"), -45.5);
    EXPECT_DOUBLE_EQ(number_value("1,200.50"), 1200.5);
    // a text that is not one amount has no value (the screens refuse it)
    EXPECT_DOUBLE_EQ(number_value("12x"), 0);
    // Zero is also the value of a real 0, so the result alone cannot tell a bad entry from a zero
    // one.
    EXPECT_DOUBLE_EQ(number_value("abc"), 0);
    EXPECT_EQ(money_text(33.335, 10), "     33.34");
    // An amount that rounds to zero must lose its minus sign.
    EXPECT_EQ(money_text(-0.001, 6), "  0.00");
}

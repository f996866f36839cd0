// The fiscal months of an open ledger as calendar dates, against the
// month-end table the ledger keeps.
#include <gtest/gtest.h>

#include "ledger/calendar.h"

using namespace kes;

namespace {

OpenLedger ledger_of(const FiscalYear& fy) {
    OpenLedger L;
    L.fiscalStartDay = static_cast<int16_t>(fy.fiscalStartDay);
    L.februaryDays = static_cast<int16_t>(fy.febDays);
    L.februaryDifference = static_cast<int16_t>(fy.febDiff);
    return L;
}

}  // namespace

// Every year end of four years (a leap year among them): the first and last
// days of fiscal months 1..12 fall on the fiscal days of the month-end table,
// and month k begins in calendar month m0 + k - 1.
TEST(LedgerCalendar, FiscalMonthDaysAgreeWithMonthEnds) {
    for (int y = 92; y <= 95; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= days_in_months(february_of_year(y))[m]; ++d) {
                const FiscalYear fy = fiscal_year_from_year_end(m, d, y);
                const OpenLedger L = ledger_of(fy);
                SCOPED_TRACE(fy.yearEndText);
                const MonthDay o = fiscal_year_opening(L);
                ASSERT_EQ(format_month_day(o.month, o.day), fy.openingText.substr(0, 5));
                for (int k = 1; k <= 12; ++k) {
                    const MonthDay a = fiscal_month_start(L, k);
                    const MonthDay b = fiscal_month_end(L, k);
                    ASSERT_EQ(fiscal_day(a.month, a.day, fy.fiscalStartDay, fy.febDays), month_first_day(fy.monthEnds, k)) << k;
                    // a year opening on February 28 before a leap year has its
                    // twelfth month end on day 366, which fiscal_day counts as 1
                    int tb = fiscal_day(b.month, b.day, fy.fiscalStartDay, fy.febDays);
                    if (tb < month_first_day(fy.monthEnds, k)) tb += days_in_year(fy.febDays);
                    ASSERT_EQ(tb, fy.monthEnds[k]) << k;
                    ASSERT_EQ(calendar_month_of_fiscal_month(L, k), (fy.openMonth + k - 2) % 12 + 1) << k;
                }
                ASSERT_EQ(calendar_month_of_fiscal_month(L, 13), fy.openMonth);
            }
}

TEST(LedgerCalendar, MonthsBeginningOnTheLastDay) {
    struct Case { int endMonth, endDay, endYear, k; MonthDay first, last; };
    const Case cases[] = {
        // opening January 31: months begin on the last day of each month
        {1, 30, 94, 2, {2, 28}, {3, 30}},
        {1, 30, 94, 4, {4, 30}, {5, 30}},
        {1, 30, 94, 1, {1, 31}, {2, 27}},
        // opening March 31 1995: the twelfth month is February 1996 (29 days)
        {3, 30, 96, 12, {2, 29}, {3, 30}},
        {3, 30, 96, 11, {1, 31}, {2, 28}},
        // calendar year: the thirteenth month is next January
        {12, 31, 93, 13, {1, 1}, {1, 31}},
        {12, 31, 93, 2, {2, 1}, {2, 28}},
    };
    for (const Case& c : cases) {
        const OpenLedger L = ledger_of(fiscal_year_from_year_end(c.endMonth, c.endDay, c.endYear));
        SCOPED_TRACE(std::to_string(c.endMonth) + "/" + std::to_string(c.endDay) + " month " + std::to_string(c.k));
        const MonthDay a = fiscal_month_start(L, c.k);
        const MonthDay b = fiscal_month_end(L, c.k);
        EXPECT_EQ(a.month, c.first.month);
        EXPECT_EQ(a.day, c.first.day);
        EXPECT_EQ(b.month, c.last.month);
        EXPECT_EQ(b.day, c.last.day);
    }
}

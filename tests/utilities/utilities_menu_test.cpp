// The UTILITIES & OPTIONS menu: the purge range of its item 4, and every
// item reached from the keyboard through the real programs.
#include <gtest/gtest.h>

#include "launcher/start.h"
#include "ledger/calendar.h"
#include "ledger/chart.h"
#include "main/rules.h"
#include "tests/utilities/utilities_support.h"

using namespace kestest;

TEST(UtilitiesRules, PurgeRangeText) {
    struct Case {
        int openMonth, openDay;  // opening date of the fiscal year
        int closed;              // closed months
        int oldestMonth;         // fiscal month of the oldest transaction, 0: none
        const char* text;
        int first, last;
    };
    const Case cases[] = {
        {1, 1, 0, 0, "NONE", 0, 0},          // no transaction
        {1, 1, 0, 1, "NONE", 0, 0},          // only the current month
        {1, 1, 3, 4, "NONE", 0, 0},          // oldest in the current month
        {1, 1, 3, 5, "NONE", 0, 0},          // oldest in the month after it
        {1, 1, 1, 1, "JANUARY", 1, 1},       // one closed month
        {1, 1, 3, 1, "JAN-MAR", 1, 3},       // three closed months from the first
        {1, 1, 3, 3, "MARCH", 3, 3},         // the oldest in the last closed month
        {1, 1, 3, 2, "FEB-MAR", 2, 3},
        {7, 1, 4, 2, "AUG-OCT", 2, 4},       // a July year: fiscal month 2 is AUGUST
        {1, 1, 12, 12, "DECEMBER", 12, 12},  // the year closed: month 12 is closed
        {1, 1, 12, 1, "JAN-DEC", 1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        kes::StateBlock s;
        kes::fill_fixed_tables(s);
        s.februaryDays = 28;
        const int fsd = kes::day_of_year(c.openMonth, c.openDay, 28);
        s.fiscalStartDay = static_cast<int16_t>(fsd);
        s.monthEnds = kes::compute_month_ends(c.openMonth, c.openDay, 28, 0);
        s.closedMonths = static_cast<int16_t>(c.closed);
        kes::derive_calendar(s);
        if (c.oldestMonth) {
            // the oldest of two transactions: the middle day of its month
            s.transactionSlots = 2;
            s.oldestTransaction = 2;
            s.transactionDays[2] = static_cast<int16_t>(kes::month_first_day(s.monthEnds, c.oldestMonth) + 10);
            s.transactionDays[1] = static_cast<int16_t>(s.monthEnds[13]);
        }
        EXPECT_EQ(kes::purge_range_text(s), c.text);
        const kes::PurgeMonths p = kes::purge_months(s);
        EXPECT_EQ(p.first, c.first);
        EXPECT_EQ(p.last, c.last);
    }
}

TEST(UtilitiesMenu, EveryItemIsReachedFromTheKeyboard) {
    Home home;
    {
        kes::LedgerFiles F;
        kes::OpenLedger L;
        kes::test::make_ledger(home.dir.path, "BOOKS", F, L, kes::test::household_ledger());
        ASSERT_GT(add_account(F, L, "100", 1200, "SALARY", 100), 0);
        ASSERT_GT(add_account(F, L, "800", 500, "BANK"), 0);
        ASSERT_GT(add_transaction(F, L, "01-05", "800.00", "100.00", 250, "PAY"), 0);
    }
    const RunResult r =
        home.run(open_keys("BOOKS") + "U{snap}P{snap} A{snap}{Esc}B{snap}{Esc}T{snap}{Esc}{snap}{Esc}{snap}x");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 7u);
    const Snapshot& menu = r.snaps[0];
    EXPECT_TRUE(screen_has(menu, "UTILITIES & OPTIONS"));
    const char* items[] = {"LEDGER DATA", "COPY CHART OF ACCOUNTS", "OPTIONS", "PURGE TRANSACTIONS (NONE)",
                           "RESET BUDGETS TO ZERO", "ACCOUNTS EXPORT", "BUDGETS EXPORT", "TRANSACTIONS EXPORT",
                           "QUIT (PREVIOUS MENU)"};
    for (const char* it : items) EXPECT_TRUE(screen_has(menu, it)) << it;
    // nothing to purge yet; the three exports show their format menus
    EXPECT_EQ(r.snaps[1].text(13, 26, 27), " NO TRANSACTIONS TO PURGE! ");
    const char* formats[] = {"ACCOUNTS EXPORT FORMAT", "BUDGETS EXPORT FORMAT", "TRANSACTIONS EXPORT FORMAT"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(screen_has(r.snaps[static_cast<std::size_t>(2 + i)], formats[i])) << formats[i];
        EXPECT_TRUE(screen_has(r.snaps[static_cast<std::size_t>(2 + i)], "DBASE 3 (DBF)")) << formats[i];
    }
    EXPECT_TRUE(screen_has(r.snaps[5], "PURGE TRANSACTIONS (NONE)"));
    EXPECT_EQ(r.snaps[5].text(25, 1, 20), std::string(20, ' '));
    // Esc: the main menu again
    EXPECT_TRUE(screen_has(r.snaps[6], "MAIN MENU"));
    EXPECT_EQ(ledgercheck_report(home.dir.path, "BOOKS"), "");
}

// The four reports from the REPORTS menu's keys: the journal's month and
// category menus, the chart-of-accounts category menu with F9, the notices
// of empty choices, browse and the plain screen.
#include <gtest/gtest.h>

#include "reports/listings.h"
#include "tests/reports_listings/listings_support.h"

using namespace kes;
using namespace kes::testing_listings;

namespace {

// Runs the reports on the JournalBooks ledger with the screen as output device. A test queues keys
// and calls a menu, which runs until it wants a key that is not there and throws KeysExhausted;
// the screen then still shows what was waiting for that key, and the checks read it. Each call
// starts from its menu again, so key sequences are repeated from the beginning, while changes to
// state() carry over to later calls in the same test.
struct ListingsScreens : JournalBooks {
    void SetUp() override {
        JournalBooks::SetUp();
        state().outputDevice = kDeviceScreen;
    }
    std::string all_rows() {
        std::string out;
        // Screen rows count from 1. The newline after each row keeps a search from matching text
        // that runs from one row into the next.
        for (int r = 1; r <= 25; ++r) out += screen_row(r) + "\n";
        return out;
    }
    bool shows(const std::string& text) { return all_rows().find(text) != std::string::npos; }
};

TEST_F(ListingsScreens, JournalMonthAndCategoryMenusToBrowse) {
    // J: the month menu offers January and February only
    q->keys = {'J'};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_TRUE(shows("JOURNAL FOR"));
    EXPECT_TRUE(shows("JANUARY"));
    EXPECT_TRUE(shows("FEBRUARY"));
    EXPECT_FALSE(shows("MARCH"));
    // J again: the category menu with its seven items
    q->keys = {'J', 'J'};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_TRUE(shows("TRANSACTION CATEGORY"));
    for (const char* item : {"COMPLETE LIST", "INCOME", "EXPENSE", "BOTH INCOME & EXPENSE", "ASSET", "LIABILITY",
                             "ASSET & LIABILITY", "QUIT"})
        EXPECT_TRUE(shows(item)) << item;
    // Y: ASSET & LIABILITY in browse
    q->keys = {'J', 'J', 'Y'};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    // Browse shows the file's heading without its centring blanks. The column headings are on row
    // 3 and the body starts on row 5.
    EXPECT_EQ(screen_row(1).substr(0, 64), "ASSET & LIABILITY Transactions in JANUARY for JOURNAL BOOKS/1993");
    EXPECT_EQ(screen_row(3).substr(0, 77), "   DATE           DESCRIPTION            CHK #   ACCT        $ TO      $ FROM");
    EXPECT_EQ(screen_row(5).substr(0, 20), "  01-05 SHOP TAKINGS");
    EXPECT_EQ(screen_row(6), pad(sp(8) + "BANK" + sp(35) + "801.00" + " " + "     100.00", 80));
    // STAMPS of 01-07 has only a RENT line, so this category drops the whole transaction. The
    // takings keep their head and BANK lines, row 7 is blank, and 01-10 follows on row 8.
    EXPECT_EQ(screen_row(8).substr(0, 20), "  01-10 JANUARY RENT");
    EXPECT_EQ(screen_row(9), pad(sp(8) + "  BANK" + sp(33) + "801.00" + " " + sp(12) + "      50.00", 80));
    EXPECT_EQ(screen_row(25).substr(0, 6), "BROWSE");
    // Esc leaves the view: the category menu again; QUIT: the month menu
    q->keys = {'J', 'J', 'Y', kKeyEsc};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_TRUE(shows("TRANSACTION CATEGORY"));
    // Two steps back are tested: Esc closes the view, then Q leaves the category menu for the
    // month menu.
    q->keys = {'J', 'J', 'Y', kKeyEsc, 'Q'};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_TRUE(shows("JOURNAL FOR"));
}

TEST_F(ListingsScreens, JournalNoTransactionsOnFile) {
    // March empty between February and April
    close_month(F, state());
    close_month(F, state());
    // An April entry makes the month menu reach past March, so the empty month can be chosen.
    record(F, state(), "04-01", "801.00", "", 1, "APRIL");
    q->keys = {'J'};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_TRUE(shows("APRIL"));
    q->keys = {'J', 'H', 'C'};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_EQ(screen_row(13).substr(26, 25), " NO TRANSACTIONS ON FILE ");
    EXPECT_NE(screen_row(25).find("PRESS <space bar>"), std::string::npos);
    // The space bar clears the notice and returns to the category menu, not to the month menu.
    q->keys = {'J', 'H', 'C', ' '};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_TRUE(shows("TRANSACTION CATEGORY"));
    // a ledger without transactions: the notice, then the REPORTS menu
    kestest::TempDir other;
    LedgerFiles G;
    create_ledger(other.path, "EMPTY", new_ledger_spec("EMPTY", 12, 31, 93), G, state());
    G.set_sync(false);
    // From here on the menus work on the empty ledger G, including the chart of accounts at the
    // end of this test.
    reports_module_load(G);
    // Without any transactions a single J brings the notice at once, with no month or category to
    // choose first.
    q->keys = {'J'};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_EQ(screen_row(13).substr(26, 25), " NO TRANSACTIONS ON FILE ");
    q->keys = {'J', ' '};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_TRUE(shows("SELECT ACCOUNTS"));
    // LIST OF ACCOUNTS: an empty category gets message 4, centred
    q->keys = {'L', 'E'};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    // The whole row is compared, so the rest of it must be blank.
    EXPECT_EQ(screen_row(13), pad(sp(20) + " NO ACCOUNTS ON FILE IN THIS CATEGORY ", 80));
    q->keys = {'L', 'E', ' '};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_TRUE(shows("REPORTS:CHART OF ACCOUNTS"));
}

TEST_F(ListingsScreens, ChartOfAccountsMenuWithF9) {
    q->keys = {'L'};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    for (const char* item : {"REPORTS:CHART OF ACCOUNTS", "ALL CATEGORIES", "INCOME", "EXPENSE", "ASSET", "LIABILITY"})
        EXPECT_TRUE(shows(item)) << item;
    EXPECT_EQ(screen_row(24).substr(53, 8), "INCLUDED");
    // F9 here excludes the sub-accounts: INCOME lists SALES alone
    q->keys = {'L', key_f(9)};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_EQ(state().subAccountsIncluded, 0);
    EXPECT_EQ(screen_row(24).substr(53, 8), "EXCLUDED");
    // F9 is not queued again because the setting stayed at 0 in the state. The category menu is
    // called directly, so the L is not needed either.
    q->keys = {'I'};
    EXPECT_THROW(account_list_menu(), KeysExhausted);
    EXPECT_EQ(screen_row(1).substr(0, 40), "Chart of accounts for JOURNAL BOOKS/1993");
    EXPECT_EQ(screen_row(5).substr(0, 28), sp(8) + "INCOME ( 100 to 399)");
    // Main-account blanking is still on here, so the number prints as 101 and the " <" stays even
    // with sub-accounts excluded.
    EXPECT_EQ(screen_row(6).substr(0, 65), sp(12) + "101    " + pad("SALES", 30) + "   " + "   1200.00 " + " <");
    // The total's rule comes directly after SALES, which proves that the SHOP line is left out.
    EXPECT_EQ(screen_row(7).substr(0, 63), sp(52) + "===========");
    // Esc in the view: back at the category menu
    q->keys = {'I', kKeyEsc};
    EXPECT_THROW(account_list_menu(), KeysExhausted);
    EXPECT_TRUE(shows("ALL CATEGORIES"));
}

TEST_F(ListingsScreens, CashFlowOnThePlainScreenAndProjectionInBrowse) {
    // With browse off the report goes to the plain screen, which ends in PRESS ANY KEY on row 25
    // where browse has its own line.
    state().reportBrowse = 0;
    q->keys = {'F'};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_NE(screen_row(1).find("Cash flow for JOURNAL BOOKS/1993"), std::string::npos);
    // The figures are the same as in the disk file, with January on row 5 and the year to date two
    // rows below.
    EXPECT_EQ(screen_row(5).substr(0, 74), "   JAN (JAN 1 to JAN 31)..     100.00       67.75       32.25       57.50 ");
    EXPECT_EQ(screen_row(7).substr(0, 26), "   YEAR TO DATE...........");
    EXPECT_NE(screen_row(25).find("PRESS ANY KEY"), std::string::npos);
    // Any key, here the space bar, leads back to the REPORTS menu, recognised by its PROJECT
    // BUDGETS item.
    q->keys = {'F', ' '};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_TRUE(shows("PROJECT BUDGETS"));
    state().reportBrowse = -1;
    q->keys = {'P'};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_EQ(screen_row(1).substr(0, 40), "Budget projection for JOURNAL BOOKS/1993");
    EXPECT_EQ(screen_row(3).substr(0, 80), "    NUMBER     ACCOUNT DESCRIPTION      TO 01-31      PROJ    BUDGET      DIFF  ");
    EXPECT_EQ(screen_row(5).substr(0, 21), " INCOME ( 100 to 399)");
    // The INCOME block takes rows 5 to 11: heading, two accounts, rule, subtotal, rule and sum.
    // Row 12 is blank and EXPENSE is on row 13, which puts RENT on row 14.
    EXPECT_EQ(screen_row(14).substr(0, 40), "   401 " + pad("RENT", 30) + "   ");
    EXPECT_EQ(screen_row(25).substr(0, 6), "BROWSE");
}

}  // namespace

// The six reports from the keyboard through the real programs: KESTRL,
// the ledger dialogue of KESTRLC1 and the hand-over to KESTRLC3; browsed,
// panned, printed; and, in-process, the paths back to the menus.
#include <gtest/gtest.h>

#include "ledger/files.h"
#include "ledger/ledger_state.h"
#include "reports/module.h"
#include "tests/reports/report_home.h"
#include "tests/reports_monthly/monthly_fixture.h"

using namespace kestest;

namespace {

// The ledger MONTHS in C:\DATA, the usual report settings (printer set-up
// ESC "@", compressed 15, normal 18, 66 by 60, browse on).
struct Home : kes::testing_reports::ReportHome {
    Home() : ReportHome(kes::testing_monthly::make_monthly_ledger, kes::testing_reports::report_settings()) {}
};

const std::string kOpen = "C:\\DATA{Enter}MONTHS{Enter}{Space}";

bool has(const Snapshot& s, const std::string& text) { return s.screen().find(text) != std::string::npos; }
std::string sp(int n) { return std::string(static_cast<size_t>(n), ' '); }
std::string r(const std::string& text, int w) { return sp(w - static_cast<int>(text.size())) + text; }
std::string padded(const std::string& s, size_t n) { return s + std::string(n > s.size() ? n - s.size() : 0, ' '); }

}  // namespace

TEST(MonthlyEndToEnd, AllSixFromTheKeyboardBrowsedPannedAndPrinted) {
    Home h;
    const std::string keys = kOpen + "R"
                             "I{snap}H{snap}{Esc}{snap}Q"   // 0 month menu, 1 MARCH browsed, 2 month menu again
                             "ME{snap}{Esc}Q"              // 3 assets and liabilities for JUNE
                             "N{snap}{Esc}{snap}"          // 4 net asset value at once, 5 the REPORTS menu
                             "C{snap}R{snap}{Esc}Q"        // 6 budget months and YEAR-TO-DATE, 7 browsed
                             "Y{snap}{Right}{snap}{Right}{snap}{Left}{snap}{Esc}"  // 8..11 the 132-column table panned
                             "A{snap}{Esc}"                // 12 annual assets and liabilities
                             "{F10}Y{Enter}"               // the YTD table to the printer
                             "{F10}{F10}QX";
    const RunResult res = h.run(keys);
    ASSERT_EQ(res.status, 0) << res.stderrText;
    ASSERT_EQ(res.snaps.size(), 13u) << res.stderrText;
    const auto& s = res.snaps;

    EXPECT_TRUE(has(s[0], "Income & Expense Report for"));
    EXPECT_TRUE(has(s[0], "JUNE"));
    EXPECT_FALSE(has(s[0], "JULY"));
    // browse: four heading lines, the body from row 5
    EXPECT_EQ(s[1].text(1, 1, 45), "Income & Expense Report for MONTH BOOKS/1993 ");
    EXPECT_EQ(s[1].text(3, 1, 79), padded("    NUMBER     ACCOUNT DESCRIPTION     OPEN         MARCH        CLOSE", 79));
    EXPECT_EQ(s[1].text(5, 1, 24), "   INCOME ( 100 to 399) ");
    EXPECT_EQ(s[1].text(10, 1, 79), sp(41) + r("150.00 ", 12) + " " + r("40.00 ", 12) + " " + r("190.00 ", 12));
    EXPECT_EQ(s[1].text(19, 1, 79), padded(sp(29) + "NET INCOME", 42) + r("50.00 ", 11) + "  " + r("10.00-", 11) + "  " +
                                         r("40.00 ", 11));
    EXPECT_TRUE(has(s[2], "Income & Expense Report for"));

    EXPECT_EQ(s[3].text(3, 53, 4), "JUNE");
    EXPECT_EQ(s[3].text(17, 1, 42), padded(sp(29) + "NET ASSETS", 42));
    EXPECT_EQ(s[3].text(17, 43, 11), r("1060.00 ", 11));

    EXPECT_EQ(s[4].text(1, 1, 25), "Change in Net Asset Value");
    EXPECT_EQ(s[4].text(3, 53, 13), "TO 06-02     ");
    EXPECT_EQ(s[4].text(17, 69, 11), r("115.00 ", 11));
    EXPECT_TRUE(has(s[5], "REPORTS MENU"));

    EXPECT_TRUE(has(s[6], "Budget Comparison for"));
    EXPECT_TRUE(has(s[6], "YEAR-TO-DATE"));
    EXPECT_EQ(s[7].text(3, 40, 39), "BUDGET       TO 06-02     DIFF         ");
    EXPECT_EQ(s[7].text(20, 43, 37), r("360.00-", 11) + "  " + r("115.00 ", 11) + "  " + r("475.00-", 11));

    // the 132-column table on the screen: indent 1, amounts from column
    // 41; Right shows the columns from offset 77 beside the fixed 40
    const Snapshot& y = s[8];
    EXPECT_EQ(y.text(1, 1, 23), "Income & Expense Report");
    EXPECT_EQ(y.text(3, 1, 79), padded(sp(40) + "   JAN    FEB    MAR    APR      MAY ", 79));
    EXPECT_EQ(y.text(5, 1, 21), " INCOME ( 100 to 399)");
    EXPECT_EQ(y.text(10, 1, 79), padded(sp(40) + r("120 ", 7) + r("30 ", 7) + r("40 ", 7) + r("60 ", 7) + r("70 ", 9), 79));
    EXPECT_NE(y.text(25, 1, 80).find("\u2190 \u2192"), std::string::npos);  // left and right arrows in the key help
    const Snapshot& panned = s[9];
    EXPECT_EQ(panned.text(3, 1, 79), padded(sp(40) + "     JUN    Y-T-D", 79));
    EXPECT_EQ(panned.text(6, 1, 40), " " + padded("  101 SALES", 39));
    EXPECT_EQ(panned.text(10, 1, 79), padded(sp(40) + r("5 ", 9) + r("325 ", 9), 79));
    EXPECT_EQ(panned.text(20, 1, 79), padded(padded(sp(28) + "NET INCOME", 40) + r("45-", 9) + r("115 ", 9), 79));
    EXPECT_EQ(s[10].text(3, 1, 79), panned.text(3, 1, 79));  // the last stop
    EXPECT_EQ(s[11].text(3, 1, 79), y.text(3, 1, 79));

    EXPECT_EQ(s[12].text(1, 1, 33), "Asset & Liability Activity Report");
    EXPECT_EQ(s[12].text(5, 1, 20), " ASSET ( 800 to 899)");

    // printed: set-up and compressed codes, one 66-line page of 132
    // columns, amounts from column 58 (indent 18)
    const std::string printed = read_file(h.printer());
    ASSERT_EQ(printed.substr(0, 3), "\x1b@\x0f");
    const std::vector<std::string> lines = kes::testing_monthly::split_crlf(printed.substr(3));
    kes::testing_monthly::expect_pages(lines, 132);
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[7], sp(18) + "INCOME ( 100 to 399)");
    EXPECT_EQ(lines[22], padded(sp(45) + "NET INCOME", 57) + r("70 ", 7) + r("20-", 7) + r("10-", 7) + r("60 ", 7) +
                             r("60 ", 9) + r("45-", 9) + r("115 ", 9));
}

namespace {

using namespace kes;
using namespace kes::testing_monthly;

struct MonthlyMenus : ::testing::Test {
    Books b;
    void SetUp() override { state().outputDevice = kDeviceScreen; }
    std::string row(int n) { return screen_row(n); }
    std::string screen() {
        std::string out;
        for (int i = 1; i <= 25; ++i) out += screen_row(i) + "\n";
        return out;
    }
};

// With browse off a 132-column table is refused with the too-wide
// message; the REPORTS menu returns.
TEST_F(MonthlyMenus, TooWideTableWithBrowseOff) {
    state().reportBrowse = 0;
    b.q->keys = {'Y'};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_EQ(row(12).substr(5, 67), " REPORT TOO WIDE FOR SCREEN OUTPUT AND BROWSE OFF OR NOT AVAILABLE ");
    b.q->keys = {'A', ' '};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_NE(screen().find("SELECT ACCOUNTS"), std::string::npos);
}

// Esc at the title prompt cancels: back to the REPORTS menu from every
// report; after a month report is done, its month menu returns.
TEST_F(MonthlyMenus, CancelledAndFinishedReportsReturnToTheirMenus) {
    state().outputDevice = kDeviceDisk;
    // INCOME & EXPENSE/MONTHLY, MARCH, the path, a name, Esc at the title
    b.q->keys = {'I', 'H', kKeyEnter};
    type(*b.q, "MONTHLY");
    b.q->keys.push_back(kKeyEnter);
    b.q->keys.push_back(kKeyEsc);
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_NE(screen().find("SELECT ACCOUNTS"), std::string::npos);
    EXPECT_EQ(screen().find("Income & Expense Report for"), std::string::npos);
    // COMPARE BUDGETS, MAY, written to the file: the month menu again
    b.q->keys = {'C', 'M', kKeyEnter};
    type(*b.q, "MONTHLY");
    b.q->keys.push_back(kKeyEnter);
    b.q->keys.push_back(kKeyEnter);
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_NE(screen().find("Budget Comparison for"), std::string::npos);
    const std::vector<std::string> lines = b.read_report("MONTHLY");
    expect_pages(lines, 80);
    EXPECT_EQ(lines[3], sp(21) + "Budget Comparison for MONTH BOOKS/1993");
}

}  // namespace

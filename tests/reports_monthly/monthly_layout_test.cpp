// The six reports of the monthly ledger written to a disk file, line by
// line against text written out by hand.
#include <gtest/gtest.h>

#include "ledger/chart.h"
#include "ledger/store.h"
#include "reports/monthly.h"
#include "reports/ytd.h"
#include "tests/reports_monthly/monthly_fixture.h"

using namespace kes;
using namespace kes::testing_monthly;

namespace {

// A negative count would become a huge size_t and make the string constructor throw, so r() needs
// text no longer than its width.
std::string sp(int n) { return std::string(static_cast<size_t>(n), ' '); }
// text right-aligned in width w
std::string r(const std::string& text, int w) { return sp(w - static_cast<int>(text.size())) + text; }
// an account line's three amounts (width 12) and a total line's (width 11)
std::string a3(const char* x1, const char* x2, const char* x3) { return r(x1, 12) + " " + r(x2, 12) + " " + r(x3, 12); }
// The last character of an amount is its sign place, a blank or a minus. Account lines reach their
// amounts at column 41 and end the three fields at 53, 66 and 79. Total lines start at 42 with
// fields one narrower and gaps one wider, so they end at the same places: 42 + 11 = 53, then 13
// more each time.
std::string t3(const char* x1, const char* x2, const char* x3) { return r(x1, 11) + "  " + r(x2, 11) + "  " + r(x3, 11); }

const std::string kGroupRule = sp(42) + "-----------  -----------  -----------";
const std::string kTotalRule = sp(42) + "===========  ===========  ===========";

// Heading, body and footer of one 66-line page: the body lines from line 7,
// blank up to the footer.
void expect_page(const std::vector<std::string>& lines, const std::string& title, int width, const std::string& heading,
                 const std::vector<std::string>& body, bool legend = false) {
    // ASSERT leaves this helper only, not the calling test, but it does so before a fixed index is
    // read from a report that is too short.
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[3], title);
    EXPECT_EQ(lines[4], std::string(static_cast<size_t>(width - 1), '='));
    EXPECT_EQ(lines[5], heading);
    EXPECT_EQ(lines[6], std::string(static_cast<size_t>(width - 1), '='));
    // The legend takes index 60, which moves the blank line before it up to 59. The body then has
    // 52 lines, at indexes 7 to 58, instead of 53. Lines of the expected body beyond that count
    // would not be compared, so the list has to fit the page.
    const size_t footer = legend ? 59 : 60;
    for (size_t i = 0; i < footer - 7; ++i)
        EXPECT_EQ(lines[7 + i], i < body.size() ? body[i] : "") << "body line " << i;
    EXPECT_EQ(lines[footer], "");
    if (legend) {
        EXPECT_EQ(lines[60], "  * indicates an inactive account.");
    }
    expect_pages(lines, width);
}

// GoogleTest makes a new object for each test, and with it a newly built ledger in its own scratch
// directory, so a test may change the ledger files without affecting the next one.
struct MonthlyLayout : ::testing::Test {
    Books b;
    void SetUp() override {
        // 999.00 inactive from May
        ASSERT_EQ(deactivate_account(b.F, state(), lookup_account_key(state(), "999.00")), 0);
        // The Books constructor loaded the module before the account changed, so its values have
        // to be taken again.
        b.reload();
    }
    // Runs one three-column report to disk and returns its lines. What item selects depends on the
    // kind: 5 is May for CompareBudgets, but the span up to the newest transaction for
    // NetAssetValue.
    std::vector<std::string> three(ThreeColumnKind k, int item) {
        return b.disk("R", [&] {
            // Name and device are set inside the callback because disk() resets the report context
            // just before calling it.
            report().name = three_column_spec(k).name;
            report().device = state().outputDevice;
            const Chart chart = load_chart(b.F, state());
            EXPECT_EQ(three_column_report(k, chart, three_column_period(k, item, month_view(state()))),
                      ReportOutcome::Done);
        });
    }
};

// OPEN is the sum of the months before March: SHOP 100 + 30 = 130, RENT 50 + 50 = 100. Account 101
// has a .01 part and prints as a group with its own heading, rule and subtotal, while 401 has none
// and takes a single line. NET INCOME is income less expense in each column, so March gives 40 -
// 50, printed as 10.00-.
TEST_F(MonthlyLayout, IncomeAndExpenseForAClosedMonth) {
    const std::vector<std::string> lines = three(ThreeColumnKind::IncomeExpense, 3);
    const std::string d30 = "SALES" + sp(25);
    expect_page(lines, sp(18) + "Income & Expense Report for MONTH BOOKS/1993", 80,
                "    NUMBER     ACCOUNT DESCRIPTION     OPEN         MARCH        CLOSE        ",
                {
                    "   INCOME ( 100 to 399)",
                    "    101 " + d30 + "   ",
                    "       .00 " + d30 + a3("20.00 ", "40.00 ", "60.00 "),
                    "       .01 SHOP" + sp(26) + a3("130.00 ", "0.00 ", "130.00 "),
                    kGroupRule,
                    sp(41) + a3("150.00 ", "40.00 ", "190.00 "),
                    kTotalRule,
                    sp(29) + "SUM INCOME   " + t3("150.00 ", "40.00 ", "190.00 "),
                    "",
                    "   EXPENSE ( 400 to 799)",  // POSTAGE, added in May, is left out
                    "    401 RENT" + sp(26) + "   " + a3("100.00 ", "50.00 ", "150.00 "),
                    kTotalRule,
                    sp(29) + "SUM EXPENSE  " + t3("100.00 ", "50.00 ", "150.00 "),
                    "",
                    sp(29) + "NET INCOME   " + t3("50.00 ", "10.00-", "40.00 "),
                });
}

// May is current and still open, yet June can be reported, and its OPEN includes May's
// transactions. BANK stands at 1000 after April, May adds 70 - 10 to make 1060, and June takes 50
// and brings 5, hence 45.00- and 1015. The inactive 999.00 is still listed with its asterisk, but
// no legend is expected at the foot of this report.
TEST_F(MonthlyLayout, AssetsAndLiabilitiesForTheMonthAfterTheCurrentOne) {
    const std::vector<std::string> lines = three(ThreeColumnKind::AssetLiability, 6);
    expect_page(lines, sp(17) + "Asset & Liability Report for MONTH BOOKS/1993", 80,
                "    NUMBER     ACCOUNT DESCRIPTION     OPEN         JUNE         CLOSE        ",
                {
                    "   ASSET ( 800 to 899)",
                    "    801 BANK" + sp(26) + "   " + a3("1060.00 ", "45.00-", "1015.00 "),
                    "    850 SAFE" + sp(26) + "   " + a3("300.00 ", "0.00 ", "300.00 "),
                    kTotalRule,
                    sp(29) + "SUM ASSETS   " + t3("1360.00 ", "45.00-", "1315.00 "),
                    "",
                    "   LIABILITY ( 900 to 999)",
                    "    901 LOAN" + sp(26) + "   " + a3("300.00 ", "0.00 ", "300.00 "),
                    "  * 999 ACCUMULATED NET INCOME" + sp(8) + "   " + a3("0.00 ", "0.00 ", "0.00 "),
                    kTotalRule,
                    sp(29) + "SUM LIABILITY" + t3("300.00 ", "0.00 ", "300.00 "),
                    "",
                    sp(29) + "NET ASSETS   " + t3("1060.00 ", "45.00-", "1015.00 "),
                });
}

// OPEN is the opening balance of the year, not of a month: BANK goes from 1000 to 1015 and LOAN
// from 400 to 300. SAFE shows its 300 in OPEN although it was added in May. A falling liability
// raises the net value, so the change is 15 - (-100) = 115, the same as the net income for the
// period.
TEST_F(MonthlyLayout, NetAssetValueChangesToTheNewestTransaction) {
    const std::vector<std::string> lines = three(ThreeColumnKind::NetAssetValue, 5);
    expect_page(lines, sp(17) + "Change in Net Asset Value for MONTH BOOKS/1993", 80,
                "    NUMBER     ACCOUNT DESCRIPTION     OPEN         TO 06-02     CHANGE       ",
                {
                    "   ASSET ( 800 to 899)",
                    "    801 BANK" + sp(26) + "   " + a3("1000.00 ", "1015.00 ", "15.00 "),
                    "    850 SAFE" + sp(26) + "   " + a3("300.00 ", "300.00 ", "0.00 "),
                    kTotalRule,
                    sp(29) + "SUM ASSETS   " + t3("1300.00 ", "1315.00 ", "15.00 "),
                    "",
                    "   LIABILITY ( 900 to 999)",
                    "    901 LOAN" + sp(26) + "   " + a3("400.00 ", "300.00 ", "100.00-"),
                    "  * 999 ACCUMULATED NET INCOME" + sp(8) + "   " + a3("0.00 ", "0.00 ", "0.00 "),
                    kTotalRule,
                    sp(29) + "SUM LIABILITY" + t3("400.00 ", "300.00 ", "100.00-"),
                    "",
                    sp(29) + "NET ASSETS   " + t3("900.00 ", "1015.00 ", "115.00 "),
                });
    // the date in the day-first format
    state().dateFormatMonthFirst = 0;
    state().dateFormatText = "DD-MM";
    // The column titles of the heading start at 39, 52 and 65, each 13 wide, so this cuts out the
    // middle one. June 2 now reads 02-06.
    EXPECT_EQ(three(ThreeColumnKind::NetAssetValue, 5)[5].substr(52, 13), "TO 02-06     ");
}

// The yearly budget is scaled to the months covered, here six because the newest transaction is in
// June: SALES 1200 * 6 / 12 = 600. POSTAGE also gets six months, 60 of 120, although it was added
// in May. DIFF is budget less actual, also on the net line: -360 - 115 = -475.
TEST_F(MonthlyLayout, BudgetComparisonYearToDate) {
    const std::vector<std::string> lines = three(ThreeColumnKind::CompareBudgets, 7);
    const std::string d30 = "SALES" + sp(25);
    expect_page(lines, sp(21) + "Budget Comparison for MONTH BOOKS/1993", 80,
                "    NUMBER     ACCOUNT DESCRIPTION     BUDGET       TO 06-02     DIFF         ",
                {
                    "   INCOME ( 100 to 399)",
                    "    101 " + d30 + "   ",
                    "       .00 " + d30 + a3("600.00 ", "65.00 ", "535.00 "),
                    "       .01 SHOP" + sp(26) + a3("300.00 ", "260.00 ", "40.00 "),
                    kGroupRule,
                    sp(41) + a3("900.00 ", "325.00 ", "575.00 "),
                    kTotalRule,
                    sp(29) + "SUM INCOME   " + t3("900.00 ", "325.00 ", "575.00 "),
                    "",
                    "   EXPENSE ( 400 to 799)",
                    "    401 RENT" + sp(26) + "   " + a3("1200.00 ", "200.00 ", "1000.00 "),
                    "    450 POSTAGE" + sp(23) + "   " + a3("60.00 ", "10.00 ", "50.00 "),
                    kTotalRule,
                    sp(29) + "SUM EXPENSE  " + t3("1260.00 ", "210.00 ", "1050.00 "),
                    "",
                    sp(29) + "NET INCOME   " + t3("360.00-", "115.00 ", "475.00-"),
                });
    // a month of the menu is headed by its name
    EXPECT_EQ(three(ThreeColumnKind::CompareBudgets, 5)[5].substr(39, 26), "BUDGET       MAY          ");
}

// Month columns JAN..APR closed (7 wide), MAY and JUN open (9): W = 55,
// too wide for 80 columns, so 132 with 30-character descriptions, the
// account block indented 18 and the amounts from column 58.
const std::string kYtdHeading =
    sp(57) + "   JAN " + "   FEB " + "   MAR " + "   APR " + "     MAY " + "     JUN " + "   Y-T-D";
// Each stroke is one shorter than its column and follows a blank, 6 in a column of 7 and 8 in one
// of 9, so the rule stays under the digits and clear of the sign place.
std::string ytd_rule(char c) {
    return sp(57) + " " + std::string(6, c) + " " + std::string(6, c) + " " + std::string(6, c) + " " + std::string(6, c) +
           " " + std::string(8, c) + " " + std::string(8, c) + " " + std::string(8, c);
}
// widths 7, 7, 7, 7, 9, 9 and 9
std::string m6(const char* a, const char* b_, const char* c, const char* d, const char* e, const char* f, const char* y) {
    return r(a, 7) + r(b_, 7) + r(c, 7) + r(d, 7) + r(e, 9) + r(f, 9) + r(y, 9);
}

// Amounts are printed in whole units here. The inactive 999.00 belongs to the liabilities and so
// is not in this table, which is why no legend is expected even though the ledger has an inactive
// account.
TEST_F(MonthlyLayout, YearToDateIncomeAndExpense) {
    const std::vector<std::string> lines = b.disk("Y", [] { run_ytd(YtdKind::IncomeExpense); });
    const std::string start = sp(18) + "  ";
    const std::string d30 = "SALES" + sp(25);
    expect_page(lines, sp(44) + "Income & Expense Report for MONTH BOOKS/1993", 132, kYtdHeading,
                {
                    sp(18) + "INCOME ( 100 to 399)",
                    start + "101 " + d30 + "   ",
                    start + "   .00 " + d30 + m6("20 ", "0 ", "40 ", "0 ", "0 ", "5 ", "65 "),
                    start + "   .01 SHOP" + sp(26) + m6("100 ", "30 ", "0 ", "60 ", "70 ", "0 ", "260 "),
                    ytd_rule('-'),
                    sp(57) + m6("120 ", "30 ", "40 ", "60 ", "70 ", "5 ", "325 "),
                    ytd_rule('='),
                    sp(45) + "SUM INCOME  " + m6("120 ", "30 ", "40 ", "60 ", "70 ", "5 ", "325 "),
                    "",
                    sp(18) + "EXPENSE ( 400 to 799)",
                    start + "401 RENT" + sp(26) + "   " + m6("50 ", "50 ", "50 ", "0 ", "0 ", "50 ", "200 "),
                    // added in May: blank before it
                    start + "450 POSTAGE" + sp(23) + "   " + m6("", "", "", "", "10 ", "0 ", "10 "),
                    ytd_rule('='),
                    sp(45) + "SUM EXPENSE " + m6("50 ", "50 ", "50 ", "0 ", "10 ", "50 ", "210 "),
                    "",
                    sp(45) + "NET INCOME  " + m6("70 ", "20-", "10-", "60 ", "60 ", "45-", "115 "),
                });
}

// The cells are movements, not balances: the opening 1000 of BANK and 400 of LOAN appear nowhere.
// Since each posting has two sides, the NET ASSETS line must equal the NET INCOME line of the
// previous test in every column, for example April: -40 - (-100) = 60. The SUM LIABILITY label
// fills 13 places from column 45, so that whole line sits one column further right than the
// others.
TEST_F(MonthlyLayout, YearToDateAssetsAndLiabilitiesWithAnInactiveAccount) {
    const std::vector<std::string> lines = b.disk("Y", [] { run_ytd(YtdKind::AssetLiability); });
    const std::string start = sp(18) + "  ";
    // the inactive account makes the legend due: one body line fewer
    expect_page(lines, sp(39) + "Asset & Liability Activity Report for MONTH BOOKS/1993", 132, kYtdHeading,
                {
                    sp(18) + "ASSET ( 800 to 899)",
                    start + "801 BANK" + sp(26) + "   " + m6("70 ", "20-", "10-", "40-", "60 ", "45-", "15 "),
                    start + "850 SAFE" + sp(26) + "   " + m6("", "", "", "", "0 ", "0 ", "0 "),
                    ytd_rule('='),
                    sp(45) + "SUM ASSETS  " + m6("70 ", "20-", "10-", "40-", "60 ", "45-", "15 "),
                    "",
                    sp(18) + "LIABILITY ( 900 to 999)",
                    start + "901 LOAN" + sp(26) + "   " + m6("0 ", "0 ", "0 ", "100-", "0 ", "0 ", "100-"),
                    // deactivated in May: blank after it
                    sp(18) + "* 999 ACCUMULATED NET INCOME" + sp(8) + "   " + m6("0 ", "0 ", "0 ", "0 ", "0 ", "", "0 "),
                    ytd_rule('='),
                    // the label is longer than the 12 columns before the amounts
                    sp(45) + "SUM LIABILITY" + m6("0 ", "0 ", "0 ", "100-", "0 ", "0 ", "100-"),
                    "",
                    sp(45) + "NET ASSETS  " + m6("70 ", "20-", "10-", "60 ", "60 ", "45-", "115 "),
                },
                true);
}

}  // namespace

namespace {

// Group blocks and category totals meeting a page break in every position
// a few leading accounts move them to: each report's pages keep the length.
TEST(MonthlyPages, GroupsAcrossPageBreaksKeepThePageLength) {
    // Each extra single account moves the groups after it down by one line, so the page break
    // falls on a different line of a group block in each round.
    for (int singles = 0; singles < 4; ++singles) {
        SCOPED_TRACE(singles);
        Books b(false);
        OpenLedger& L = state();
        create_ledger(b.dir.path, "PAGES", new_ledger_spec("PAGE BOOKS", 12, 31, 93), b.F, L);
        b.F.set_sync(false);
        char key[16];
        // Singles use 800 to 802 and 100 to 102, below the groups at 810 and 110. They therefore
        // sort first in their category and cannot collide with a group's number.
        for (int i = 0; i < singles; ++i) {
            std::snprintf(key, sizeof key, "%03d.00", 800 + i);
            add(b.F, L, key, 10, "SINGLE");
            std::snprintf(key, sizeof key, "%03d.00", 100 + i);
            add(b.F, L, key, 120, "SINGLE");
        }
        // An asset group with its heading, .00 line, .01 line, rule and subtotal takes five lines.
        // Fourteen of them need 70, more than the 53 body lines of a page, so a break inside the
        // groups is certain.
        for (int g = 0; g < 14; ++g) {
            std::snprintf(key, sizeof key, "%03d.00", 810 + g);
            add(b.F, L, key, 7, "GROUP");  // its own part: a residual line
            std::snprintf(key, sizeof key, "%03d.01", 810 + g);
            add(b.F, L, key, 5, "PART");
            std::snprintf(key, sizeof key, "%03d.00", 110 + g);
            add(b.F, L, key, 0, "GROUP");
            std::snprintf(key, sizeof key, "%03d.01", 110 + g);
            add(b.F, L, key, 240, "PART");
        }
        // The one posting gives January a movement on both the asset and the income side before it
        // is closed. The reports below are then run with item 1.
        post(b.F, L, "01-05", "810.01", "110.01", 25);
        close_month(b.F, L);
        b.reload();
        for (ThreeColumnKind k : {ThreeColumnKind::IncomeExpense, ThreeColumnKind::AssetLiability,
                                  ThreeColumnKind::NetAssetValue, ThreeColumnKind::CompareBudgets}) {
            SCOPED_TRACE(static_cast<int>(k));
            const std::vector<std::string> lines = b.disk("P", [k] {
                report().name = three_column_spec(k).name;
                report().device = state().outputDevice;
                // The lambda captures only k, so it reaches the ledger through the module, which
                // reload() loaded from b.F.
                const Chart chart = load_chart(*module().files, state());
                EXPECT_EQ(three_column_report(k, chart, three_column_period(k, 1, month_view(state()))),
                          ReportOutcome::Done);
            });
            expect_pages(lines, 80);
            // Without a second page the length check would pass with no break ever met, so at
            // least two full pages are required.
            EXPECT_GE(lines.size(), 2u * 66);
        }
        // One closed month gives widths of 7, 9 and 9 plus 9 for the Y-T-D column, 34 in all. That
        // still fits beside full descriptions, so both tables are expected in the 80-column form.
        for (YtdKind k : {YtdKind::IncomeExpense, YtdKind::AssetLiability}) {
            const std::vector<std::string> lines = b.disk("P", [k] { run_ytd(k); });
            expect_pages(lines, 80);
            EXPECT_GE(lines.size(), 2u * 66);
        }
    }
}

}  // namespace

// The four reports written to disk files: a small ledger's lines compared
// with text written out by hand, and every page of big ones exactly the
// page length.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "ledger/chart.h"
#include "reports/listings.h"
#include "reports/periods.h"
#include "tests/reports_listings/listings_support.h"

using namespace kes;
using namespace kes::testing_listings;

namespace {

// 0x1e sets bits 1 to 4, and an account list run with it prints four categories: INCOME, EXPENSE,
// ASSET and LIABILITY.
constexpr CategoryMask kAll = 0x1e;

// Compares want with the lines from index from on, 7 being the first row under the column
// headings, and then requires blanks up to index 60. The second loop indexes up to 60 whatever the
// size of want, so callers must pass at least one whole page. ASSERT_GE leaves only this helper
// and the calling test goes on. The inactive-account legend is passed over wherever it stands in
// the remainder, so a test that cares about its place has to check it separately.
void expect_body(const std::vector<std::string>& lines, const std::vector<std::string>& want, size_t from = 7) {
    ASSERT_GE(lines.size(), from + want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[from + i], want[i]) << "line " << from + i;
    // the rest of the body is empty up to the footer
    for (size_t i = from + want.size(); i < 61; ++i)
        if (lines[i] != "  * indicates an inactive account.") {
            EXPECT_EQ(lines[i], "") << "line " << i;
        }
}

TEST_F(JournalBooks, JournalCompleteListAsLaidOut) {
    // Month 1 with category 0 gives the complete list. The left column adds up to 100.00 + 25.25 +
    // 50.00 + 7.50 = 182.75 and the right one to 100.00 + 50.00 + 7.50 = 157.50. The difference of
    // 25.25 is the STAMPS entry, which has one account line and nothing opposite it; it is printed
    // under the larger column. Account 450.00 has no description to print, so its line reads
    // ACCOUNT NOT FOUND.
    const std::vector<std::string> lines = disk("JOURNAL", [] { run_journal(1, 0); });
    expect_listing_pages(lines);
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[3], sp(10) + "COMPLETE LIST Transactions in JANUARY for JOURNAL BOOKS/1993");
    EXPECT_EQ(lines[5], "   DATE           DESCRIPTION            CHK #   ACCT        $ TO      $ FROM");
    expect_body(lines, {
        "  01-05 SHOP TAKINGS" + sp(18) + " " + sp(7),
        sp(8) + "BANK" + sp(28) + sp(7) + "801.00" + " " + "     100.00",
        sp(8) + "  SHOP" + sp(26) + sp(7) + "101.01" + " " + sp(12) + "     100.00",
        "",
        "  01-07 STAMPS" + sp(24) + " " + "   1234",
        sp(8) + "RENT" + sp(28) + sp(7) + "401.00" + " " + "      25.25",
        "",
        "  01-10 JANUARY RENT" + sp(18) + " " + sp(7),
        sp(8) + "RENT" + sp(28) + sp(7) + "401.00" + " " + "      50.00",
        sp(8) + "  BANK" + sp(26) + sp(7) + "801.00" + " " + sp(12) + "      50.00",
        "",
        "  01-12 REFUND" + sp(24) + " " + sp(7),
        sp(8) + "BANK" + sp(28) + sp(7) + "801.00" + " " + "       7.50",
        sp(8) + "  ACCOUNT NOT FOUND" + sp(13) + sp(7) + "450.00" + " " + sp(12) + "       7.50",
        "",
        sp(55) + "----------- -----------",
        sp(55) + "    182.75 " + " " + "    157.50 ",
        sp(55) + "===========" + sp(12),
        sp(55) + "     25.25 " + sp(12),
    });
}

TEST_F(JournalBooks, JournalOneCategoryAndAMonthOfOtherCategories) {
    // day first, debit and credit notation
    state().dateFormatMonthFirst = 0;
    // This changes only the two amount headings, from $ TO and $ FROM to DEBIT and CREDIT; the
    // date setting above turns 01-05 into 05-01.
    state().notationDebitCredit = -1;
    // Category 1 keeps just the SHOP line of the takings, so the columns total 0.00 and 100.00.
    // The second column starts at 55 + 11 + 1 = 67, which is where the double rule and the
    // difference now stand.
    std::vector<std::string> lines = disk("INCOME", [] { run_journal(1, 1); });
    expect_listing_pages(lines);
    EXPECT_EQ(lines[3], sp(13) + "INCOME Transactions in JANUARY for JOURNAL BOOKS/1993");
    EXPECT_EQ(lines[5], "   DATE           DESCRIPTION            CHK #   ACCT       DEBIT      CREDIT");
    // the income side only; the difference is the whole amount, under the
    // larger column
    expect_body(lines, {
        "  05-01 SHOP TAKINGS" + sp(18) + " " + sp(7),
        sp(8) + "  SHOP" + sp(26) + sp(7) + "101.01" + " " + sp(12) + "     100.00",
        "",
        sp(55) + "----------- -----------",
        sp(55) + "      0.00 " + " " + "    100.00 ",
        sp(67) + "===========",
        sp(67) + "    100.00 ",
    });
    // February holds only an asset and liability transaction
    lines = disk("BOTH", [] { run_journal(2, 3); });
    expect_listing_pages(lines);
    EXPECT_EQ(lines[3], sp(5) + "BOTH INCOME & EXPENSE Transactions in FEBRUARY for JOURNAL BOOKS/1993");
    // Category 3 selects nothing in February, yet the page and its totals are still printed. With
    // equal totals there is no double rule and no difference; the blank check in expect_body
    // proves their absence.
    expect_body(lines, {
        sp(55) + "----------- -----------",
        sp(55) + "      0.00 " + " " + "      0.00 ",
    });
}

TEST_F(JournalBooks, ListOfAccountsAsLaidOut) {
    // LOAN inactive: its mark, and the legend in the footer
    const int rec = record_of_position(state(), lookup_account_key(state(), "901.00"));
    // The record is a local copy, so the changed month has to be written back before the report
    // runs.
    AccountRecord r = F.read_account(rec);
    r.inactiveMonth = 1;
    F.write_account(rec, r);
    std::vector<std::string> lines = disk("LIST", [] { run_account_list(kAll); });
    expect_listing_pages(lines);
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[3], sp(20) + "Chart of accounts for JOURNAL BOOKS/1993");
    EXPECT_EQ(lines[5], "    NUMBER     ACCOUNT DESCRIPTION     " + sp(8) + "      BUDGET/OPEN");
    // Builds the two closing lines of a category: a rule at column 52, and the name padded to 52
    // so that the amount starts under that rule.
    auto total = [](const std::string& name, const std::string& amount) {
        return std::vector<std::string>{sp(52) + "===========", pad(sp(19) + "TOTAL FOR " + name, 52) + amount};
    };
    // The main account and its sub-account both show 1200.00, but the INCOME total is 1200.00 and
    // not 2400.00, so the amount is counted once. The sub-account's line leaves the main number
    // blank and prints .01 alone.
    std::vector<std::string> want = {sp(8) + "INCOME ( 100 to 399)",
                                     sp(12) + "101    " + pad("SALES", 30) + "   " + "   1200.00 " + " <",
                                     sp(12) + "   .01 " + pad("SHOP", 30) + "   " + "   1200.00 "};
    for (const std::string& l : total("INCOME", "   1200.00 ")) want.push_back(l);
    want.push_back("");
    want.push_back(sp(8) + "EXPENSE ( 400 to 799)");
    want.push_back(sp(12) + "401    " + pad("RENT", 30) + "   " + "    600.00 " + " <");
    for (const std::string& l : total("EXPENSE", "    600.00 ")) want.push_back(l);
    want.push_back("");
    want.push_back(sp(8) + "ASSET ( 800 to 899)");
    want.push_back(sp(12) + "801    " + pad("BANK", 30) + "   " + "   1000.00 " + " <");
    for (const std::string& l : total("ASSET", "   1000.00 ")) want.push_back(l);
    want.push_back("");
    want.push_back(sp(8) + "LIABILITY ( 900 to 999)");
    // The mark takes the last two of the twelve leading blanks, so the account number stays in the
    // same column as on unmarked lines.
    want.push_back(sp(10) + "* " + "901    " + pad("LOAN", 30) + "   " + "    400.00 " + " <");
    // Account 999 is listed without an amount, which leaves LOAN's 400.00 as the whole LIABILITY
    // total.
    want.push_back(sp(12) + "999    " + pad("ACCUMULATED NET INCOME", 30) + "   ");
    for (const std::string& l : total("LIABILITY", "    400.00 ")) want.push_back(l);
    want.push_back("");
    expect_body(lines, want);
    // Index 60 is the last row before the footer lines. expect_body tolerates the legend on any
    // blank row, so these two checks are what fix its place.
    EXPECT_EQ(lines[59], "");
    EXPECT_EQ(lines[60], "  * indicates an inactive account.");

    // one category, sub-accounts excluded, blanking off
    state().subAccountsIncluded = 0;
    // With blanking off the main account is printed in full as 101.00, and the " <" after its
    // amount is gone. SHOP is left out, but SALES keeps its 1200.00.
    state().subAccountBlankMain = 0;
    lines = disk("INCOME", [] { run_account_list(category_bit(1)); });
    expect_listing_pages(lines);
    expect_body(lines, {sp(8) + "INCOME ( 100 to 399)", sp(12) + "101.00 " + pad("SALES", 30) + "   " + "   1200.00 ",
                        sp(52) + "===========", pad(sp(19) + "TOTAL FOR INCOME", 52) + "   1200.00 ", ""});
}

TEST_F(JournalBooks, CashFlowAsLaidOut) {
    // January's expense is 25.25 + 50.00 - 7.50 = 67.75: the refund against 450.00 counts although
    // that account is not found, since the number lies in the EXPENSE range. Income less expense
    // is 100.00 - 67.75 = 32.25. The cash flow follows the BANK lines instead, 100.00 - 50.00 +
    // 7.50 = 57.50, so STAMPS, which has no BANK line, does not lower it. February adds 30.00 to
    // reach 87.50.
    const std::vector<std::string> lines = disk("CASH", [] { run_cash_flow(); });
    expect_listing_pages(lines);
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[3], sp(24) + "Cash flow for JOURNAL BOOKS/1993");
    EXPECT_EQ(lines[5], sp(4) + sp(21) + "INCOME      EXPENSE     INC-EXP     CASH FLOW   ");
    expect_body(lines, {
        "   JAN (JAN 1 to JAN 31).." + std::string("     100.00 ") + "      67.75 " + "      32.25 " + "      57.50 ",
        "   FEB (FEB 1 to FEB 28).." + std::string("       0.00 ") + "       0.00 " + "       0.00 " + "      30.00 ",
        "   YEAR TO DATE..........." + std::string("     100.00 ") + "      67.75 " + "      32.25 " + "      87.50 ",
    });
}

TEST_F(JournalBooks, BudgetProjectionAsLaidOut) {
    const std::vector<std::string> lines = disk("PROJ", [] { run_budget_projection(); });
    expect_listing_pages(lines);
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[3], sp(20) + "Budget projection for JOURNAL BOOKS/1993");
    EXPECT_EQ(lines[5], "    NUMBER     ACCOUNT DESCRIPTION      TO 01-31      PROJ    BUDGET      DIFF");
    // Each amount takes eight places plus one for a trailing sign, with one blank between columns.
    // One month of 100.00 projected over twelve gives 1200, equal to the budget, so DIFF is 0.
    const std::string sales = "     100 " + sp(1) + "    1200 " + sp(1) + "    1200 " + sp(1) + "       0 ";
    // The projection works from the unrounded amount: 67.75 * 12 = 813, whereas the printed 68
    // would give 816. DIFF is 813 - 600 = 213.
    const std::string rent = "      68 " + sp(1) + "     813 " + sp(1) + "     600 " + sp(1) + "     213 ";
    const std::string rule = sp(41) + "========  ========  ========  ========";
    // SALES has a sub-account, so its own line carries no amounts and a subtotal follows; RENT has
    // none and shows its amounts directly. NET INCOME is income less expense in each column: 32.25
    // prints as 32, 1200 - 813 = 387, 1200 - 600 = 600, and 387 - 600 = -213 prints as 213- with
    // the sign in the ninth place.
    expect_body(lines, {
        " INCOME ( 100 to 399)",
        "   101 " + pad("SALES", 30) + "   ",
        "      .01 " + pad("SHOP", 30) + sales,
        sp(41) + "--------  --------  --------  --------",
        sp(40) + sales,
        rule,
        pad(sp(27) + "SUM INCOME", 40) + sales,
        "",
        " EXPENSE ( 400 to 799)",
        "   401 " + pad("RENT", 30) + "   " + rent,
        rule,
        pad(sp(27) + "SUM EXPENSE", 40) + rent,
        "",
        pad(sp(27) + "NET INCOME", 40) + "      32 " + " " + "     387 " + " " + "     600 " + " " + "     213-",
    });
}

// awk (an independent reader) over a journal file: its line count, the sums
// of the amounts of its account lines in each column and its totals line
// (whose amounts may have more digits than their columns).
struct AwkJournal {
    long lines = 0;
    // The totals start at -1 so that, if awk prints nothing, they cannot agree with sums left at
    // 0.
    double first = 0, second = 0, totalFirst = -1, totalSecond = -1;
};
AwkJournal awk_journal(const std::filesystem::path& file) {
    // awk counts columns from 1: the account number is at 48 and the amounts are at 55 and 67,
    // eleven wide. Change these with the journal's layout. The totals are taken as the two fields
    // of the line after the rule, so extra digits do no harm. An unset rule equals 0, which is NR
    // - 1 on the first line; the test rule > 0 keeps that line from being read as totals. The
    // program is passed in single quotes and so must not contain one.
    const std::string program =
        "{ sub(/\\r$/, \"\") }"
        "substr($0, 48, 6) ~ /^[0-9][0-9][0-9][.][0-9][0-9]$/ { a += substr($0, 55, 11); b += substr($0, 67, 11) }"
        "rule == NR - 1 && rule > 0 { ta = $1; tb = $2 }"
        "substr($0, 56, 23) == \"----------- -----------\" { rule = NR }"
        "END { printf \"%d %.2f %.2f %.2f %.2f\\n\", NR, a, b, ta, tb }";
    AwkJournal j;
    std::istringstream in(kestest::run_command("awk '" + program + "' " + kestest::shell_quote(file), false).output);
    in >> j.lines >> j.first >> j.second >> j.totalFirst >> j.totalSecond;
    return j;
}

// Big ledgers: every page of each report keeps its length; a journal block
// never starts on one page and ends on the next.
TEST(ListingsPages, BigLedgerPagesKeepTheirLength) {
    kestest::TempDir dir;
    setup_state(dir.path.string());
    LedgerFiles F;
    make_big_ledger(dir.path, F, state(), 3, 300, 600, 0);
    state().ledgerDir = "C:\\";
    QueueBackend& q = use_queue_console();
    browse() = BrowseBuffer{};
    reports_module_load(F);
    select_all_accounts();
    const std::vector<std::string> journal = disk_lines(q, dir.path, "J", [] { run_journal(2, 0); });
    expect_listing_pages(journal);
    ASSERT_GT(journal.size(), 20u * 66);
    // Pages are 66 lines long, so o + 7 is the first body row of each page.
    for (size_t o = 0; o < journal.size(); o += 66) {
        SCOPED_TRACE(o / 66 + 1);
        EXPECT_EQ(journal[o + 7].substr(0, 2), "  ");
        // Account lines start with eight blanks and head lines with two, so a non-blank third
        // character shows that the page does not open in the middle of a transaction.
        EXPECT_NE(journal[o + 7][2], ' ');  // a head line or the totals' rule
    }
    // the totals on the last page
    bool totals = false;
    // Only the last 66 lines are searched, so totals printed on an earlier page would not count.
    for (size_t i = journal.size() - 66; i < journal.size(); ++i) totals = totals || journal[i] == sp(55) + "----------- -----------";
    EXPECT_TRUE(totals);
    // the file read by awk: whole pages, and the totals are the sums of the
    // printed amounts
    const AwkJournal awk = awk_journal(dir.path / "J.TXT");
    EXPECT_EQ(awk.lines, static_cast<long>(journal.size()));
    // Guards the two comparisons below, which would also pass if awk had matched no lines and
    // every figure were 0.
    EXPECT_GT(awk.first, 1000);
    // Half a cent allows for floating-point addition but still catches a difference of one cent.
    EXPECT_NEAR(awk.first, awk.totalFirst, 0.005);
    EXPECT_NEAR(awk.second, awk.totalSecond, 0.005);
    const std::vector<std::string> list = disk_lines(q, dir.path, "L", [] { run_account_list(kAll); });
    expect_listing_pages(list);
    EXPECT_GE(list.size(), 6u * 66);
    state().subAccountsIncluded = 0;
    {
        SCOPED_TRACE("list of main accounts");
        expect_listing_pages(disk_lines(q, dir.path, "L", [] { run_account_list(kAll); }));
    }
    // The state is shared by all the runs, so sub-accounts are switched on again before the
    // projection.
    state().subAccountsIncluded = -1;
    const std::vector<std::string> proj = disk_lines(q, dir.path, "P", [] { run_budget_projection(); });
    {
        // The braces end this trace before the cash flow sets its own; otherwise a failure there
        // would carry both labels.
        SCOPED_TRACE("projection");
        expect_listing_pages(proj);
    }
    SCOPED_TRACE("cash flow");
    expect_listing_pages(disk_lines(q, dir.path, "C", [] { run_cash_flow(); }));
}

}  // namespace

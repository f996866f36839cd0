// The journal, the chart of accounts list, the flow of cash and the budget
// projection through the real programs: KESTRL, the ledger dialogue of
// KESTRLC1, the hand-over to KESTRLC3, the screen and a disk file.
#include <gtest/gtest.h>

#include "ledger/files.h"
#include "ledger/ledger_state.h"
#include "tests/reports_listings/listings_support.h"
#include "tests/support/script_run.h"

using namespace kestest;

namespace {

// Page length 66, text length 60, browse on, port PARALLEL, no set-up codes.
const char* const kSettings =
    "7\r\n0\r\n66\r\n60\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n"
    "53,3,3,0,-1,1,-1,0,-1,-1,0,0,-1\r\n"
    "0,0,\"0\",\"\",\"$$\",\r\n";

struct Books {
    TempDir home;
    fs::path data() const { return home.path / "DATA"; }
    Books() {
        fs::create_directory(data());
        kes::LedgerFiles F;
        kes::OpenLedger L;
        // the ledger opens only when its records agree with its indexes
        kes::testing_listings::make_journal_books(data(), F, L, false);
        F.close();
        write_file(home.path / "KEST.DAT", kSettings);
    }
    RunResult run(const std::string& keys) const {
        return run_script(bin_dir() / "KESTRL", home.path, keys,
                          {{"KESTREL_DRIVES", "C=" + home.path.string()},
                           {"KESTREL_CLOCK", "2026-03-15 09:05:00"},
                           {"KESTREL_PRINTER", (home.path / "printer.out").string()}});
    }
};

bool has(const Snapshot& s, const std::string& text) { return s.screen().find(text) != std::string::npos; }

}  // namespace

TEST(ListingsEndToEnd, FourReportsFromTheKeyboard) {
    using kes::testing_listings::pad;
    using kes::testing_listings::sp;
    Books books;
    const std::string keys = "C:\\DATA{Enter}JBOOKS{Enter}{Space}R"
                             "J{snap}J{snap}C{snap}{Esc}"            // 0 months, 1 categories, 2 the complete list
                             "{F10}{F10}I{Enter}JRNL{Enter}{Enter}"  // the INCOME journal to a disk file
                             "{F10}{F10}E{Enter}"                   // the EXPENSE journal to the printer
                             "{F10}{F10}QQ"                         // screen again, back at REPORTS
                             "LA{snap}{Esc}Q"                       // 3 the asset accounts
                             "F{snap}{Esc}"                         // 4 flow of cash
                             "P{snap}{Esc}"                         // 5 budget projection
                             "QX";
    const RunResult r = books.run(keys);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 6u) << r.stderrText;

    EXPECT_TRUE(has(r.snaps[0], "JOURNAL FOR"));
    EXPECT_TRUE(has(r.snaps[0], "FEBRUARY"));
    EXPECT_TRUE(has(r.snaps[1], "TRANSACTION CATEGORY"));
    EXPECT_TRUE(has(r.snaps[1], "BOTH INCOME & EXPENSE"));
    const Snapshot& j = r.snaps[2];
    EXPECT_EQ(j.text(1, 1, 60), "COMPLETE LIST Transactions in JANUARY for JOURNAL BOOKS/1993");
    EXPECT_EQ(j.text(5, 1, 46), "  01-05 SHOP TAKINGS" + sp(19) + sp(7));
    EXPECT_EQ(j.text(9, 1, 46), "  01-07 STAMPS" + sp(25) + "   1234");
    EXPECT_EQ(j.text(18, 1, 79), pad(sp(8) + "  RENT" + sp(33) + "401.00" + " " + sp(12) + "       7.50", 79));
    EXPECT_EQ(j.text(20, 1, 79), pad(sp(55) + "----------- -----------", 79));
    EXPECT_EQ(j.text(21, 1, 79), pad(sp(55) + "    182.75 " + " " + "    157.50 ", 79));
    EXPECT_EQ(j.text(22, 1, 79), pad(sp(55) + "===========", 79));

    // the disk file: one page of 66 lines with the INCOME journal
    const std::vector<std::string> lines =
        kes::testing_listings::split_crlf(read_file(books.data() / "JRNL.TXT").substr(1));  // after the normal-type code
    kes::testing_listings::expect_listing_pages(lines);
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[3], sp(13) + "INCOME Transactions in JANUARY for JOURNAL BOOKS/1993");
    EXPECT_EQ(lines[8], sp(8) + "  SHOP" + sp(33) + "101.01" + " " + sp(12) + "     100.00");
    EXPECT_EQ(lines[11], sp(55) + "      0.00 " + " " + "    100.00 ");
    EXPECT_EQ(lines[13], sp(67) + "    100.00 ");

    // the printer: the EXPENSE journal, one page
    const std::vector<std::string> printed =
        kes::testing_listings::split_crlf(read_file(books.home.path / "printer.out").substr(1));
    kes::testing_listings::expect_listing_pages(printed);
    ASSERT_EQ(printed.size(), 66u);
    EXPECT_EQ(printed[3], sp(13) + "EXPENSE Transactions in JANUARY for JOURNAL BOOKS/1993");
    EXPECT_EQ(printed[7], "  01-07 STAMPS" + sp(25) + "   1234");

    const Snapshot& list = r.snaps[3];
    EXPECT_EQ(list.text(1, 1, 40), "Chart of accounts for JOURNAL BOOKS/1993");
    EXPECT_EQ(list.text(5, 1, 27), sp(8) + "ASSET ( 800 to 899)");
    EXPECT_EQ(list.text(6, 1, 65), sp(12) + "801    " + pad("BANK", 30) + "   " + "   1000.00 " + " <");
    EXPECT_EQ(list.text(8, 1, 63), pad(sp(19) + "TOTAL FOR ASSET", 52) + "   1000.00 ");

    const Snapshot& cash = r.snaps[4];
    EXPECT_EQ(cash.text(1, 1, 32), "Cash flow for JOURNAL BOOKS/1993");
    EXPECT_EQ(cash.text(6, 1, 74), "   FEB (FEB 1 to FEB 28)..       0.00        0.00        0.00       30.00 ");
    EXPECT_EQ(cash.text(7, 1, 74), "   YEAR TO DATE...........     100.00       67.75       32.25       87.50 ");

    const Snapshot& proj = r.snaps[5];
    EXPECT_EQ(proj.text(1, 1, 40), "Budget projection for JOURNAL BOOKS/1993");
    EXPECT_EQ(proj.text(3, 1, 78), "    NUMBER     ACCOUNT DESCRIPTION      TO 01-31      PROJ    BUDGET      DIFF");
    EXPECT_EQ(proj.text(18, 1, 79),
              pad(sp(27) + "NET INCOME", 40) + "      32 " + " " + "     387 " + " " + "     600 " + " " + "     213-");
}

// A disk error while the list is written is reported by the error trap, and
// the chart-of-accounts category menu returns.
TEST(ListingsEndToEnd, DiskErrorReturnsToTheChartOfAccountsMenu) {
    Books books;
    // X.TXT is a full disk
    fs::create_symlink("/dev/full", books.data() / "X.TXT");
    const std::string keys = "C:\\DATA{Enter}JBOOKS{Enter}{Space}R{F10}{F10}"
                             "LC{Enter}X{Enter}{Enter}{snap} {snap}";
    const RunResult r = books.run(keys);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_GE(r.snaps.size(), 2u) << r.stderrText;
    EXPECT_EQ(r.snaps[0].text(25, 1, 12), "KESTRLC3.OVL");
    EXPECT_NE(r.snaps[0].text(25, 1, 80).find("DISK FULL."), std::string::npos) << r.snaps[0].text(25, 1, 80);
    EXPECT_TRUE(has(r.snaps[1], "REPORTS:CHART OF ACCOUNTS"));
    EXPECT_TRUE(has(r.snaps[1], "ALL CATEGORIES"));
}

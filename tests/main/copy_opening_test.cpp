// The first opening of a copied chart asks for its title and year end;
// declining there leaves the copy as COPY CHART OF ACCOUNTS wrote it, to be
// set up at a later opening, instead of a header-less remainder of files.
#include <gtest/gtest.h>

#include "tests/utilities/utilities_support.h"

using namespace kestest;

namespace {

std::map<std::string, std::string> set_of(const fs::path& dir, const std::string& name) {
    std::map<std::string, std::string> m;
    for (const char* ext : {".GL", ".ACD", ".ACI", ".BUG", ".TRD", ".TRI"})
        if (fs::exists(dir / (name + ext))) m[ext] = read_file(dir / (name + ext));
    return m;
}

}  // namespace

TEST(CopyOpening, DecliningTheTitleKeepsTheCopy) {
    Home home;
    {
        kes::LedgerFiles F;
        kes::OpenLedger L;
        kes::test::make_ledger(home.dir.path, "OLD", F, L, kes::test::household_ledger());
        ASSERT_GT(add_account(F, L, "100", 1200, "SALES", 100), 0);
        ASSERT_GT(add_account(F, L, "800", 1000, "BANK"), 0);
        ASSERT_GT(add_transaction(F, L, "01-05", "800.00", "100.00", 25, "SALE"), 0);
    }
    ASSERT_EQ(home.run(open_keys("OLD") + "UC{Enter}CP{Enter}Y{Enter}Q").status, 0);
    const auto copy = set_of(home.dir.path, "CP");
    ASSERT_EQ(copy.size(), 6u);

    // LEDGER CHANGE to the copy, Esc at its title, and no to going on
    const RunResult r = home.run(open_keys("OLD") + "L{Enter}CP{Enter}{Esc}N{Enter}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_NE(r.last().screen().find("DRIVE:\\PATH TO LEDGER"), std::string::npos) << r.last().screen();
    EXPECT_TRUE(set_of(home.dir.path, "CP") == copy);

    // a later opening sets it up
    const RunResult again = home.run("{Enter}CP{Enter}NEW BOOKS{Enter}12-31-94{Enter} {snap}");
    ASSERT_EQ(again.status, 0) << again.stderrText;
    ASSERT_FALSE(again.snaps.empty());
    EXPECT_EQ(again.snaps[0].text(1, 1, 17), "LEDGER: NEW BOOKS") << again.snaps[0].screen();
    EXPECT_EQ(ledgercheck_report(home.dir.path, "CP"), "");
}

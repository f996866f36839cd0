// The command-line tools on ledgers a user has taken through the year: a
// sound ledger is left exactly as it is.
#include <gtest/gtest.h>

#include <map>

#include "ledger/close.h"
#include "tests/utilities/utilities_support.h"

using namespace kestest;

namespace {

// Runs a tool of build/bin with its arguments: exit status and output.
std::pair<int, std::string> tool(const std::string& name, const std::vector<std::string>& args) {
    const ProgramResult r = run_program(bin_dir() / name, args);
    return {r.status, r.out + r.err};
}

std::map<std::string, std::string> files_of(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) m[e.path().filename().string()] = read_file(e.path());
    return m;
}

// A calendar-year 1993 ledger with a bank, sales and rent, months 1..11
// closed through the store and two transactions dated in January 1994
// entered while December is current.
void december_ledger(const fs::path& dir) {
    kes::LedgerFiles F;
    kes::OpenLedger L;
    sales_and_rent_books(dir, F, L, 11, 11);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_GT(add_transaction(F, L, "12-05", "800.00", "100.00", 7, "DEC SALE"), 0);
    kes::TransactionRecord t;
    t.date = "01-04";
    t.firstKey = "800.00";
    t.secondKey = "100.01";
    t.amount = 3.5;
    t.description = "JAN SALE";
    ASSERT_GT(kes::record_transaction(F, L, t, kes::fiscal_day_of_date(L, t.date) + L.daysInYear, false), 0);
    t.date = "01-09";
    t.firstKey = "400.00";
    t.secondKey = "800.00";
    t.amount = 2;
    t.description = "JAN RENT";
    ASSERT_GT(kes::record_transaction(F, L, t, kes::fiscal_day_of_date(L, t.date) + L.daysInYear, false), 0);
}

}  // namespace

// December closed and next year's ledger opened from the keyboard: the new
// ledger, which carries the January transactions, is sound, and the repair
// tool finds nothing to change in it (nor in the closed ledger) and writes
// no backup.
TEST(ToolsAtYearEnd, RepairLeavesNextYearsLedgerAlone) {
    Home home;
    december_ledger(home.dir.path);
    const RunResult r = home.run(open_keys("OLD") + "C{Enter}O{Enter}NEW{Enter}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(ledgercheck_report(home.dir.path, "OLD"), "");
    ASSERT_EQ(ledgercheck_report(home.dir.path, "NEW"), "");
    fs::remove(home.dir.path / "OLD.LCK");
    for (const char* name : {"NEW", "OLD"}) {
        SCOPED_TRACE(name);
        const auto before = files_of(home.dir.path);
        const auto [status, out] = tool("ledgerrepair", {home.dir.path.string(), name});
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("nothing to repair"), std::string::npos) << out;
        auto after = files_of(home.dir.path);
        after.erase(std::string(name) + ".LCK");
        auto expected = before;
        expected.erase(std::string(name) + ".LCK");
        EXPECT_TRUE(after == expected) << out;
        for (const auto& e : fs::directory_iterator(home.dir.path))
            EXPECT_EQ(e.path().filename().string().find("BACKUP"), std::string::npos) << e.path();
    }
}

// A statement imported into a ledger whose year is closed: the transaction
// form refuses every entry there ("LEDGER CLOSED FOR THE YEAR"), and so does
// the import, whose lines would otherwise stay behind in the old year once
// next year's ledger is open. Into December, the month 12 still open, the
// same statement posts.
TEST(ToolsAtYearEnd, ImportRefusesAClosedYear) {
    Home home;
    december_ledger(home.dir.path);
    write_file(home.dir.path / "st.csv", "Date,Description,Amount\n1994-01-12,TAKINGS,10.00\n1993-12-20,CHARGES,-1.50\n");
    const std::vector<std::string> args = {home.dir.path.string(), "OLD", (home.dir.path / "st.csv").string(),
                                           "--bank", "800.00", "--other", "100.01", "--apply"};
    {
        SCOPED_TRACE("month 12 open");
        TempDir copy;
        for (const auto& e : fs::directory_iterator(home.dir.path)) fs::copy(e.path(), copy.path / e.path().filename());
        std::vector<std::string> a = args;
        a[0] = copy.path.string();
        a[2] = (copy.path / "st.csv").string();
        const auto [status, out] = tool("ledgerimport", a);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("2 transaction(s) posted"), std::string::npos) << out;
        EXPECT_EQ(ledgercheck_report(copy.path, "OLD"), "");
    }
    const RunResult r = home.run(open_keys("OLD") + "C{Enter}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    fs::remove(home.dir.path / "OLD.LCK");
    // January only: the days after the year end are the open ones now
    write_file(home.dir.path / "st.csv", "Date,Description,Amount\n1994-01-12,TAKINGS,10.00\n");
    const auto before = files_of(home.dir.path);
    const auto [status, out] = tool("ledgerimport", args);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("LEDGER CLOSED FOR THE YEAR"), std::string::npos) << out;
    auto after = files_of(home.dir.path);
    after.erase("OLD.LCK");
    auto expected = before;
    expected.erase("OLD.LCK");
    EXPECT_TRUE(after == expected) << out;
    EXPECT_EQ(ledgercheck_report(home.dir.path, "OLD"), "");
}

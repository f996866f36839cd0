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
    std::string cmd = "'" + (bin_dir() / name).string() + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return {-1, "not started"};
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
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
    make_ledger(dir, "OLD", F, L);
    ASSERT_GT(add_account(F, L, "100", 1200, "SALES", 100), 0);
    ASSERT_GT(add_account(F, L, "100.01", 600, "SHOP", 50), 0);
    ASSERT_GT(add_account(F, L, "400", 240, "RENT", 20), 0);
    ASSERT_GT(add_account(F, L, "800", 1000, "BANK"), 0);
    ASSERT_GT(add_account(F, L, "900", 400, "LOAN"), 0);
    for (int m = 1; m <= 11; ++m) {
        char d[8];
        std::snprintf(d, sizeof d, "%02d-10", m);
        ASSERT_GT(add_transaction(F, L, d, "800.00", "100.01", 10 + m, "SALE"), 0);
        std::snprintf(d, sizeof d, "%02d-20", m);
        ASSERT_GT(add_transaction(F, L, d, "400.00", "800.00", 5, "RENT"), 0);
        kes::close_month(F, L);
    }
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
TEST(QaLedgerTools, RepairLeavesNextYearsLedgerAlone) {
    Home home;
    december_ledger(home.dir.path);
    const RunResult r = home.run(open_keys("OLD") + "C{Enter}O{Enter}NEW{Enter}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(ledgercheck(home.dir.path, "OLD"), "");
    ASSERT_EQ(ledgercheck(home.dir.path, "NEW"), "");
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

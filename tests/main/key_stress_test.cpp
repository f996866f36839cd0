// Random key scripts (fixed seed) through the main menu, the utilities menu
// and the option screens of a ledger with transactions over several months:
// no run ends in the fatal-error screen or with a failing status, and every
// ledger in the directory afterwards passes the check.
#include <gtest/gtest.h>

#include <random>

#include "ledger/close.h"
#include "tests/utilities/utilities_support.h"

using namespace kestest;

namespace {

// Months 1..3 of 1993 closed, April current, a sub-account and budgets.
void books(const fs::path& dir) {
    kes::LedgerFiles F;
    kes::OpenLedger L;
    sales_and_rent_books(dir, F, L, 4, 3);
}

std::string random_keys(std::mt19937& g) {
    static const std::vector<std::string> keys = {
        "{Enter}", "{Enter}", "{Enter}", "{Esc}", "{Esc}", "{Up}", "{Down}", " ", "U", "U", "C", "O", "L", "P",
        "R", "A", "B", "T", "D", "S", "G", "Y", "N", "Q", "2", "3", "M", "H", "J", "F", "0", "9", "-", ".",
        "{F1}", "{F2}", "{F3}", "{F5}", "{F7}", "{F9}", "{F10}", "{A-F1}", "{A-F2}", "{A-F3}", "{BS}", "{Home}",
        "{End}", "{PgDn}", "NEW1", "OLD", "12-31-94", "04-15", "27 1000", "7.5", "910"};
    const std::vector<std::string> starts = {"", "U", "UO", "C", "O", "L"};
    std::string s = open_keys("OLD") + starts[g() % starts.size()];
    const int n = 5 + static_cast<int>(g() % 40);
    for (int i = 0; i < n; ++i) s += keys[g() % keys.size()];
    return s;
}

}  // namespace

TEST(MainKeyStress, MainUtilitiesAndOptions) {
    TempDir base;
    books(base.path);
    std::mt19937 g(20261222);
    for (int run = 0; run < 60; ++run) {
        const std::string keys = random_keys(g);
        SCOPED_TRACE(keys);
        Home home;
        for (const auto& e : fs::directory_iterator(base.path)) fs::copy(e.path(), home.dir.path / e.path().filename());
        const RunResult r = home.run(keys);
        EXPECT_EQ(r.status, 0) << r.stderrText;
        for (const Snapshot& s : r.snaps) EXPECT_EQ(s.screen().find("Unexpected error"), std::string::npos) << s.screen();
        for (const auto& e : fs::directory_iterator(home.dir.path)) {
            const fs::path p = e.path();
            if (p.extension() == ".GL") {
                EXPECT_EQ(ledgercheck_report(home.dir.path, p.stem().string()), "") << p;
            }
            EXPECT_NE(p.extension(), ".JNL") << p;
        }
    }
}

// Every report and bar graph shows figures on the demo books: run through
// the programs with the scripted console, each screen must carry the
// ledger's figures, not an empty table.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tests/support/script_run.h"
#include "tools/demo.h"

using namespace kestest;

namespace {

// One screen to reach and what must be on it. The keys are typed after those that open the ledger
// and enter the menu, and amounts is a floor, so more figures than that also pass.
struct Screen {
    const char* what;
    std::string keys;   // from the main menu
    const char* title;  // a text the screen shows
    int amounts;        // at least this many different non-zero amounts
};

std::string downs(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "{Down}";
    return s;
}

// Different non-zero amounts on the screen (12.34, 1234, 1234-, 45%).
int amounts_on(const std::string& screen) {
    // The space after an amount is only looked at, not consumed, so it can also be the one before
    // the next amount: in "12.34 56" both count. An amount must start with 1 to 9, which leaves
    // out 0.00 and 0.50.
    static const std::regex number("(^|[ $│|░▒])([1-9][0-9]*(\\.[0-9][0-9])?[-%]?)(?= |$)");
    std::set<std::string> seen;
    std::string row;
    // The step at screen.size() acts as a newline, so a last row without one is still searched.
    // Going row by row makes ^ and $ the edges of a row.
    for (size_t at = 0; at <= screen.size(); ++at) {
        if (at == screen.size() || screen[at] == '\n') {
            // The set holds texts, not values: 100.00 shown five times counts once, while 100 and
            // 100.00 count as two.
            for (std::sregex_iterator it(row.begin(), row.end(), number), end; it != end; ++it) seen.insert((*it)[2]);
            row.clear();
        } else {
            row += screen[at];
        }
    }
    return static_cast<int>(seen.size());
}

}  // namespace

TEST(DemoScreens, EveryReportAndBarGraphShowsFigures) {
    TempDir home;
    // One ledger serves all the runs below, each of which opens it again.
    kes::make_demo_ledger(home.path, false);
    // Eight steps down from January reach September, the ninth month.
    const std::string sept = downs(8) + "{Enter}";
    const std::string reports = "{Down}{Down}{Enter}";
    const std::string graphs = "{Down}{Down}{Down}{Enter}";
    // The number of steps down follows the order of the menu, so an entry added there shifts those
    // below it.
    const std::vector<Screen> screens = {
        {"list of accounts", "{Enter}{Enter}", "Chart of accounts", 10},
        {"flow of cash", "{Down}{Enter}", "Cash flow", 30},
        {"journal", downs(2) + "{Enter}" + sept + "{Enter}", "Transactions in SEPTEMBER", 8},
        {"trial balance", downs(3) + "{Enter}" + sept, "Trial Balance", 10},
        {"balance sheet", downs(4) + "{Enter}" + sept, "Balance Sheet", 10},
        {"income & expense", downs(5) + "{Enter}" + sept, "Income & Expense Report", 10},
        {"monthly asset & liability", downs(6) + "{Enter}" + sept, "Asset & Liability Report", 10},
        {"net asset value changes", downs(7) + "{Enter}", "Change in Net Asset Value", 10},
        {"compare budgets", downs(8) + "{Enter}" + sept, "Budget Comparison", 10},
        {"project budgets", downs(9) + "{Enter}", "Budget projection", 10},
        {"ytd income & expense", downs(10) + "{Enter}", "Income & Expense", 20},
        {"annual asset & liability", downs(11) + "{Enter}", "Asset & Liability", 20},
    };
    const std::vector<Screen> charts = {
        {"income", "{Enter}", "INCOME", 11},
        {"expense", "{Down}{Enter}", "EXPENSE", 11},
        {"net income", downs(2) + "{Enter}", "NET INCOME", 8},
        {"cash flow chart", downs(3) + "{Enter}", "CASH FLOW", 8},
        {"net worth", downs(4) + "{Enter}", "NET WORTH", 8},
        {"account categories", downs(5) + "{Enter}{Down}{Enter}", "ACCOUNT CATEGORY>EXPENSE", 5},
        {"one account", downs(6) + "{Enter}{Enter}", "100.00 SALES", 11},
    };
    auto check = [&](const Screen& s, const std::string& menu) {
        const RunResult r = run_script(bin_dir() / "KESTRL", home.path,
                                       "{Enter}DEMO{Enter}{Space}" + menu + s.keys + "{snap}",
                                       {{"KESTREL_CLOCK", "2026-11-20 10:00:00"}});
        // A failed ASSERT returns from the lambda only, so the later screens are still checked.
        ASSERT_EQ(r.status, 0) << s.what << r.stderrText;
        ASSERT_GE(r.snaps.size(), 2u) << s.what;
        // The run ends with a final snapshot of its own, so the screen taken by {snap} is the one
        // before the last. The check for two snapshots above also keeps this index from wrapping
        // below zero.
        const std::string screen = r.snaps[r.snaps.size() - 2].screen();
        EXPECT_NE(screen.find(s.title), std::string::npos) << s.what << "\n" << screen;
        EXPECT_EQ(screen.find("NO TRANSACTIONS"), std::string::npos) << s.what << "\n" << screen;
        EXPECT_GE(amounts_on(screen), s.amounts) << s.what << "\n" << screen;
    };
    for (const Screen& s : screens) check(s, reports);
    for (const Screen& s : charts) check(s, graphs);
}

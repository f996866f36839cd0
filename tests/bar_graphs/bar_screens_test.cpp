// The bar graph screens driven from the keyboard in process: the menu and
// its F8 budget mode, a month chart on the screen, the refusals, the
// ACCOUNTS list in graph mode and the category chart scrolled.
#include <gtest/gtest.h>

#include "console/report_engine.h"
#include "ledger/store.h"
#include "reports/bar_graphs.h"
#include "reports/module.h"
#include "tests/bar_graphs/bar_ledger.h"
#include "tests/reports/reports_test_support.h"
#include "tests/support/script_run.h"

using namespace kes;
using namespace kes::testing_reports;

namespace {

struct BarScreens : ::testing::Test {
    kestest::TempDir dir;
    LedgerFiles F;
    QueueBackend* q = nullptr;
    void SetUp() override {
        setup_state(dir.path.string());
        testing_bars::make_bar_ledger(dir.path, F, state());
        state().ledgerDir = "C:\\";
        state().outputDevice = kDeviceScreen;
        q = &use_queue_console();
        browse() = BrowseBuffer{};
        reports_module_load(F);
        bar_budget_mode() = BudgetMode::Included;
    }
    static int attr(int row, int col) { return Console::get().at(row - 1, col - 1).attr; }
    static int ch(int row, int col) { return Console::get().at(row - 1, col - 1).ch; }
    // columns a..b of a row all hold character c in attribute at
    static void expect_run(int row, int a, int b, int c, int at) {
        for (int col = a; col <= b; ++col) {
            EXPECT_EQ(ch(row, col), c) << row << "," << col;
            EXPECT_EQ(attr(row, col), at) << row << "," << col;
        }
    }
    std::string all_rows() {
        std::string out;
        for (int r = 1; r <= 25; ++r) out += screen_row(r) + "\n";
        return out;
    }
};

TEST_F(BarScreens, MenuBudgetModeAndNetWorthRefusedWithOnly) {
    q->keys = {key_f(8)};
    EXPECT_THROW(bar_graphs_menu(), KeysExhausted);
    const std::string s = all_rows();
    for (const char* item : {"INCOME", "EXPENSE", "NET INCOME", "FLOW OF CASH", "NET WORTH", "ACCOUNT CATEGORIES",
                             "ACCOUNTS", "QUIT"})
        EXPECT_NE(s.find(item), std::string::npos) << item;
    EXPECT_EQ(screen_row(23).substr(36, 12), "<F8>:BUDGETS");
    EXPECT_EQ(screen_row(24).substr(38, 8), "EXCLUDED");
    EXPECT_EQ(attr(24, 39), colour(3));
    EXPECT_EQ(screen_row(23).substr(50, 14), "<F9>:SUB-ACCTS");
    EXPECT_EQ(screen_row(23).substr(66, 12), "<F10>:OUTPUT");
    EXPECT_EQ(bar_budget_mode(), BudgetMode::Excluded);

    // ONLY, then NET WORTH: the refusal with a beep, and the menu again
    q->keys = {key_f(8), 'W'};
    const int beeps = q->beeps;
    EXPECT_THROW(bar_graphs_menu(), KeysExhausted);
    EXPECT_EQ(screen_row(24).substr(38, 8), "  ONLY  ");
    EXPECT_EQ(screen_row(12).substr(17, 44), " NET WORTH NOT APPLICABLE WITH BUDGETS ONLY ");
    EXPECT_EQ(attr(12, 18), colour(3));
    EXPECT_GT(q->beeps, beeps);
    q->keys = {' '};
    EXPECT_THROW(bar_graphs_menu(), KeysExhausted);
    EXPECT_NE(all_rows().find("ACCOUNT CATEGORIES"), std::string::npos);
    // F8 once more comes round to INCLUDED
    q->keys = {key_f(8)};
    EXPECT_THROW(bar_graphs_menu(), KeysExhausted);
    EXPECT_EQ(screen_row(24).substr(38, 8), "INCLUDED");
}

TEST_F(BarScreens, IncomeChartOnTheMonochromeScreen) {
    // the chart stays through other keys until Esc
    q->keys = {'I', 'x', kKeyEnter};
    EXPECT_THROW(bar_graphs_menu(), KeysExhausted);
    EXPECT_EQ(screen_row(1).substr(0, 43), std::string(37, ' ') + "INCOME");
    EXPECT_EQ(attr(1, 40), colour(2));
    EXPECT_EQ(screen_row(2), "0" + std::string(63, ' ') + "ACTUAL    BUDGET");
    // January: actual 1000 (56 cells), budget 100 (6 cells) over its inner
    // part; monochrome keeps the display codes 176 and 177
    EXPECT_EQ(ch(3, 1), '|');
    expect_run(3, 2, 7, 177, colour(3));
    expect_run(3, 8, 57, 176, colour(2));
    EXPECT_EQ(screen_row(3).substr(57), " JAN    1000       100 ");
    // April: 200 in 11 cells; May to December: the budget alone
    expect_run(6, 8, 12, 176, colour(2));
    EXPECT_EQ(ch(6, 13), ' ');
    expect_run(14, 2, 7, 177, colour(3));
    EXPECT_EQ(screen_row(14).substr(0, 8), "|" + std::string(6, '\xB1') + " ");
    EXPECT_EQ(screen_row(14).substr(58), "DEC       0       100 ");
    EXPECT_EQ(screen_row(15).substr(0, 2), "0 ");
    EXPECT_EQ(screen_row(16), std::string(80, ' '));
    EXPECT_EQ(screen_row(17).substr(0, 50), std::string(19, ' ') + "\xB0 ACTUAL  \xB1 BUDGET  +/-  $8.85 ");
    EXPECT_EQ(screen_row(24).substr(29, 21), "Press <Esc> to return");
    EXPECT_EQ(attr(24, 30), colour(3));
    // Esc ends a chart
    q->keys = {kKeyEsc};
    EXPECT_TRUE(draw_month_chart(category_month_chart(CategoryItem::Expense, BudgetMode::Excluded,
                                                      module().categoryTotals, module().categoryBudgets, 3)
                                     .chart));
    // EXPENSE without budgets: 400, 400 and two empty months, 4 lines
    EXPECT_EQ(screen_row(3).substr(57, 13), " JAN     400 ");
    EXPECT_EQ(screen_row(6).substr(0, 3), "|  ");
    EXPECT_EQ(screen_row(7).substr(0, 2), "0 ");
    EXPECT_EQ(screen_row(9).substr(19, 8), "\xB0 ACTUAL");
}

TEST_F(BarScreens, NothingToGraph) {
    module().categoryTotals = {};
    q->keys = {'F'};
    const int beeps = q->beeps;
    EXPECT_THROW(bar_graphs_menu(), KeysExhausted);
    EXPECT_EQ(screen_row(12).substr(30, 18), " NOTHING TO GRAPH ");
    EXPECT_EQ(attr(12, 31), colour(3));
    EXPECT_NE(screen_row(25).find("PRESS <space bar>"), std::string::npos);
    EXPECT_GT(q->beeps, beeps);
}

TEST_F(BarScreens, AccountsListInGraphMode) {
    // ACCOUNTS: the list without its mark column and F-key row
    q->keys = {'A'};
    EXPECT_THROW(bar_graphs_menu(), KeysExhausted);
    EXPECT_EQ(screen_row(1).substr(0, 19), "BAR GRAPHS>ACCOUNTS");
    EXPECT_EQ(screen_row(4).substr(21, 15), "-> 101.00 SALES");
    EXPECT_EQ(screen_row(4)[61], ' ');
    EXPECT_EQ(screen_row(22).substr(0, 50), "==" + std::string(" position pointer, press <Enter> for bar graph ") + "=");
    EXPECT_EQ(screen_row(23).find("MARK"), std::string::npos);
    EXPECT_EQ(screen_row(23).substr(36, 12), "<F8>:BUDGETS");
    EXPECT_EQ(screen_row(23).substr(66, 12), "<F10>:OUTPUT");
    EXPECT_EQ(screen_row(24).substr(38, 8), "INCLUDED");

    // BANK (the fourth line): an asset account's month chart, 4 months
    AccountListGraph g;
    g.on_enter = account_bar_chart;
    q->keys = {kKeyDown, kKeyDown, kKeyDown, kKeyEnter};
    EXPECT_THROW(select_accounts_screen(&g), KeysExhausted);
    EXPECT_EQ(screen_row(1).substr(0, 50), std::string(31, ' ') + "801.00 BANK (ASSET)");
    // 600, 100, 300, 200: 56, int(9.33 + 0.5) = 9, 28 and 19 cells
    EXPECT_EQ(screen_row(3).substr(0, 58), "|" + std::string(56, '\xB0') + " ");
    EXPECT_EQ(screen_row(4).substr(0, 11), "|" + std::string(9, '\xB0') + " ");
    EXPECT_EQ(screen_row(5).substr(57, 13), " MAR     300 ");
    EXPECT_EQ(screen_row(6).substr(0, 21), "|" + std::string(19, '\xB0') + " ");
    EXPECT_EQ(screen_row(7).substr(0, 2), "0 ");

    // SALES with its budget, INCLUDED: 12 months, the budget 100 in every one
    q->keys = {kKeyEnter};
    EXPECT_THROW(select_accounts_screen(&g), KeysExhausted);
    EXPECT_EQ(screen_row(1).substr(0, 51), std::string(30, ' ') + "101.00 SALES (INCOME)");
    EXPECT_EQ(screen_row(14).substr(58), "DEC       0       100 ");

    // ONLY for BANK: no BudgetRecord, the message and nothing drawn
    bar_budget_mode() = BudgetMode::Only;
    const int beeps = q->beeps;
    q->keys = {kKeyDown, kKeyDown, kKeyDown, kKeyEnter};
    EXPECT_THROW(select_accounts_screen(&g), KeysExhausted);
    EXPECT_EQ(screen_row(25).substr(0, 33), "  NO BUDGET DATA ON FILE FOR BANK");
    EXPECT_EQ(attr(25, 3), colour(3));
    EXPECT_GT(q->beeps, beeps);
    EXPECT_EQ(screen_row(2).substr(24, 6), "NUMBER");
    // ONLY for SALES draws its budget alone
    q->keys = {kKeyEnter};
    EXPECT_THROW(select_accounts_screen(&g), KeysExhausted);
    EXPECT_EQ(screen_row(1).substr(0, 51), std::string(30, ' ') + "101.00 SALES (INCOME)");
    EXPECT_EQ(screen_row(2).substr(64, 6), "BUDGET");
    EXPECT_EQ(screen_row(3).substr(0, 58), "|" + std::string(56, '\xB1') + " ");
    EXPECT_EQ(screen_row(14).substr(58, 12), "DEC     100 ");
}

TEST_F(BarScreens, CategoryChartScrolledPastNineteenAccounts) {
    // 25 expense accounts: RENT 800 (budget 2400) and COST 1..24 at 10 * k
    testing_bars::add_expense_accounts(F, state(), 24);
    reports_module_load(F);
    q->keys = {'C', 'E'};
    EXPECT_THROW(bar_graphs_menu(), KeysExhausted);
    EXPECT_EQ(screen_row(1).substr(0, 36), "BAR GRAPHS: ACCOUNT CATEGORY>EXPENSE");
    EXPECT_EQ(attr(1, 1), colour(3));
    // MIN 0, MAX 2400: 75 cells, the axis at column 1
    EXPECT_EQ(screen_row(3)[0], '0');
    EXPECT_EQ(screen_row(23)[0], '0');
    for (int row = 4; row <= 22; ++row) EXPECT_EQ(screen_row(row)[0], '|') << row;
    // RENT: actual 800 (25 cells) over the budget 2400 (75 cells); the text
    // over the bars from column 2 in the bars' colours reversed
    EXPECT_EQ(screen_row(4).substr(0, 13), "|401.00 RENT\xB0");
    EXPECT_EQ(attr(4, 2), 0x70);   // over bar #1 (attribute 7)
    EXPECT_EQ(ch(4, 13), 176);
    EXPECT_EQ(attr(4, 13), colour(2));
    expect_run(4, 27, 76, 177, colour(3));
    // share of the positive total 800 + 10 * (1 + ... + 24) = 3800
    EXPECT_EQ(screen_row(4).substr(76, 4), " 21%");
    EXPECT_EQ(screen_row(5).substr(0, 15), "|402.00 COST 1 ");
    EXPECT_EQ(screen_row(22).substr(0, 15), "|419.00 COST 18");
    // the legend: from column 12, half a cell of 2400 / 75.5
    EXPECT_EQ(screen_row(24).substr(11, 65),
              "ACCOUNT" + std::string(27, ' ') + "ACTUAL \xB0    BUDGET \xB1 \xF1  $15.89 ");
    EXPECT_EQ(attr(24, 53), colour(2));
    EXPECT_EQ(attr(24, 65), colour(3));

    // PgDn: the last 19 accounts (COST 6 .. COST 24); Down stops there
    q->keys = {kKeyPgDn, kKeyDown};
    EXPECT_THROW(category_chart_screen(2), KeysExhausted);
    EXPECT_EQ(screen_row(4).substr(0, 15), "|407.00 COST 6 ");
    EXPECT_EQ(screen_row(22).substr(0, 15), "|425.00 COST 24");
    // COST 24: 240 is int(75 * 240 / 2400 + 0.5) = 8 cells, 6 per cent
    EXPECT_EQ(screen_row(22).substr(76, 4), "  6%");
    q->keys = {kKeyPgDn, kKeyUp};
    EXPECT_THROW(category_chart_screen(2), KeysExhausted);
    EXPECT_EQ(screen_row(4).substr(0, 15), "|406.00 COST 5 ");
    q->keys = {kKeyEnd, kKeyHome};
    EXPECT_THROW(category_chart_screen(2), KeysExhausted);
    EXPECT_EQ(screen_row(4).substr(0, 12), "|401.00 RENT");

    // Esc returns to the category menu
    q->keys = {kKeyEsc};
    category_chart_screen(2);
    EXPECT_TRUE(q->keys.empty());
}

TEST_F(BarScreens, CategoryWithoutAccounts) {
    kestest::TempDir other;
    LedgerFiles G;
    create_ledger(other.path, "EMPTY", new_ledger_spec("EMPTY BOOKS", 12, 31, 93), G, state());
    reports_module_load(G);
    q->keys = {'C', 'I'};
    EXPECT_THROW(bar_graphs_menu(), KeysExhausted);
    EXPECT_EQ(screen_row(12).substr(20, 38), " NO ACCOUNTS ON FILE IN THIS CATEGORY ");
    EXPECT_EQ(attr(12, 21), colour(3));
    // LIABILITY holds only 999.00 at 0: nothing to graph
    q->keys = {'L'};
    EXPECT_THROW(account_category_menu(), KeysExhausted);
    EXPECT_EQ(screen_row(12).substr(30, 18), " NOTHING TO GRAPH ");
}

}  // namespace

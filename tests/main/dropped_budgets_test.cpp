// A main account carries the budgets of its sub-accounts. When a chart copy
// or next year's ledger leaves out an inactive sub-account, its budget goes
// with it: the main account, its budget record, the category total and the
// category's budget record hold what the accounts carried over add up to.
#include <gtest/gtest.h>

#include "ledger/chart.h"
#include "ledger/close.h"
#include "tests/utilities/utilities_support.h"

using namespace kestest;

namespace {

// Months 1..11 of 1993 closed; SALES 100.00 (1200, 100 a month) with SHOP
// 100.01 (600, 50) and the inactive MAIL 100.02 (120, 10); RENT 400.00.
void books(const fs::path& dir) {
    kes::LedgerFiles F;
    kes::OpenLedger L;
    kes::test::make_ledger(dir, "OLD", F, L, kes::test::household_ledger());
    ASSERT_GT(add_account(F, L, "100", 1200, "SALES", 100), 0);
    ASSERT_GT(add_account(F, L, "100.01", 600, "SHOP", 50), 0);
    ASSERT_GT(add_account(F, L, "100.02", 120, "MAIL", 10), 0);
    ASSERT_GT(add_account(F, L, "400", 240, "RENT", 20), 0);
    ASSERT_GT(add_account(F, L, "800", 1000, "BANK"), 0);
    for (int m = 1; m <= 11; ++m) {
        char d[8];
        std::snprintf(d, sizeof d, "%02d-10", m);
        ASSERT_GT(add_transaction(F, L, d, "800.00", "100.01", 10, "SALE"), 0);
        kes::close_month(F, L);
    }
    ASSERT_EQ(kes::deactivate_account(F, L, kes::lookup_account_key(L, "100.02")), 0);
    const kes::AccountRecord sales = F.read_account(L.accountRecords[kes::lookup_account_key(L, "100.00")]);
    ASSERT_EQ(sales.budgetOrOpening, 1920);
    ASSERT_EQ(F.read_budget(sales.budgetRecord).budget[4], 160);
}

void expect_budgets_without_mail(const fs::path& dir, const std::string& name) {
    SCOPED_TRACE(name);
    kes::LedgerFiles F;
    kes::OpenLedger L;
    kes::OpenOptions ro;
    ro.readOnly = true;
    kes::open_ledger_files(dir, name, F, L, ro);
    EXPECT_EQ(kes::lookup_account_key(L, "100.02"), 0);
    const kes::AccountRecord sales = F.read_account(L.accountRecords[kes::lookup_account_key(L, "100.00")]);
    const kes::AccountRecord shop = F.read_account(L.accountRecords[kes::lookup_account_key(L, "100.01")]);
    const kes::AccountRecord rent = F.read_account(L.accountRecords[kes::lookup_account_key(L, "400.00")]);
    EXPECT_EQ(sales.budgetOrOpening, 1800);
    EXPECT_EQ(shop.budgetOrOpening, 600);
    EXPECT_EQ(F.read_account(1).budgetOrOpening, 1800);  // INCOME: main accounts only
    EXPECT_EQ(F.read_account(2).budgetOrOpening, 240);
    for (int m = 1; m <= 12; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(F.read_budget(sales.budgetRecord).budget[m], 150);
        EXPECT_EQ(F.read_budget(shop.budgetRecord).budget[m], 50);
        EXPECT_EQ(F.read_budget(rent.budgetRecord).budget[m], 20);
        EXPECT_EQ(F.read_budget(1).budget[m], 150);
        EXPECT_EQ(F.read_budget(2).budget[m], 20);
    }
}

}  // namespace

TEST(DroppedSubAccount, ItsBudgetLeavesTheCopyAndNextYear) {
    Home home;
    books(home.dir.path);
    // the chart copied with its budgets, then December closed and next
    // year's ledger opened
    const RunResult r = home.run(open_keys("OLD") + "UC{Enter}CP{Enter}Y{Enter}QC{Enter}O{Enter}NEW{Enter}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_TRUE(fs::exists(home.dir.path / "CP.GL"));
    ASSERT_TRUE(fs::exists(home.dir.path / "NEW.GL"));
    EXPECT_EQ(ledgercheck_report(home.dir.path, "NEW"), "");
    expect_budgets_without_mail(home.dir.path, "CP");
    expect_budgets_without_mail(home.dir.path, "NEW");
    // the repair tool, which works the totals out afresh, agrees
    fs::remove(home.dir.path / "OLD.LCK");
    const CommandResult repair =
        run_command(shell_quote(bin_dir() / "ledgerrepair") + " " + shell_quote(home.dir.path) + " NEW");
    EXPECT_EQ(repair.status, 0) << repair.output;
    EXPECT_NE(repair.output.find("nothing to repair"), std::string::npos) << repair.output;
}

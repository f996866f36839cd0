// The ledger views of an account, from the account list of the accounts
// module's test driver.
#include <gtest/gtest.h>

#include "tests/accounts/accounts_session.h"

using namespace kes;
using namespace kestest;
using accounts_test::Session;

namespace {
std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
}  // namespace

// In budget mode the path names the budget view.
TEST(LedgerViewPath, BudgetModeNamesTheView) {
    Session s;
    const std::string setup = "new;acct,100,SALARY,1200;acct,800,BANK,0;tx,01-12,800,100,300,PAY";
    RunResult r = s.run("RI{F1}{snap}{Esc}{F6}{F1}{snap}{Esc}{F2}{snap}{Esc}{F6}{F2}{snap}{Esc}{Esc}{Esc}{Esc}", setup,
                        "1");
    ASSERT_GE(r.snaps.size(), 4u);
    EXPECT_EQ(trim(r.snaps[0].text(1, 1, 80)), "ACCOUNTS>REVIEW & EDIT>INCOME>LEDGER");
    EXPECT_EQ(trim(r.snaps[1].text(1, 1, 80)), "ACCOUNTS>REVIEW & EDIT>INCOME>BUDGET LEDGER");
    EXPECT_EQ(trim(r.snaps[2].text(1, 1, 80)), "ACCOUNTS>REVIEW & EDIT>INCOME>BUDGET TRANSACTIONS");
    EXPECT_EQ(trim(r.snaps[3].text(1, 1, 80)), "ACCOUNTS>REVIEW & EDIT>INCOME>TRANSACTIONS");
}

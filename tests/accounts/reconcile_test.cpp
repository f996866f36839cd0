// Reconciling, from the account list of the accounts module's test driver.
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

const std::string kBooks =
    "new;acct,100,SALARY,0;acct,800,BANK,0;acct,800.01,CHEQUE ACCT,500;acct,800.02,SAVINGS,0;"
    "tx,01-09,800.02,800.01,200,TO SAVINGS";

}  // namespace

// A transfer between two sub-accounts is a real movement of each of them: in
// a sub-account's own reconciliation it can be marked, so STATEMENT can agree
// with the bank. In the main account's merged list it nets to nothing and
// stays unmarkable.
TEST(Reconcile, TransferToAnotherSubAccountMarksInTheSubAccountsOwnList) {
    Session s;
    // the list rows: 800.00, 800.01, 800.02
    RunResult r = s.run("RA{Down}{F6}{snap}{Enter}{snap}{Esc}{Down}{F6}{Enter}{snap}{Esc}{Up}{Up}{F6}{Enter}{snap}"
                        "{Esc}{Esc}{Esc}{Esc}",
                        kBooks, "1");
    ASSERT_GE(r.snaps.size(), 4u);
    EXPECT_EQ(trim(r.snaps[0].text(1, 1, 80)), "ACCOUNTS>REVIEW & EDIT>ASSET>RECONCILE");
    EXPECT_EQ(trim(r.snaps[0].text(2, 1, 40)).substr(0, 18), "800.01 CHEQUE ACCT");
    EXPECT_EQ(trim(r.snaps[0].text(24, 1, 80)), "    300.00        0.00        0.00      300.00");
    // CHEQUE ACCT: the transfer out is a check outstanding
    EXPECT_EQ(r.snaps[1].beeps, r.snaps[0].beeps);
    EXPECT_EQ(r.snaps[1].text(5, 52, 1), "\u25ba");
    EXPECT_EQ(trim(r.snaps[1].text(24, 1, 80)), "    300.00        0.00      200.00      500.00");
    // SAVINGS: the same transfer is a deposit outstanding
    EXPECT_EQ(trim(r.snaps[2].text(24, 1, 80)), "    200.00      200.00        0.00        0.00");
    // BANK with both sub-accounts: not markable
    EXPECT_EQ(r.snaps[3].beeps, r.snaps[2].beeps + 1);
    EXPECT_EQ(trim(r.snaps[3].text(24, 1, 80)), "    500.00        0.00        0.00      500.00");
}

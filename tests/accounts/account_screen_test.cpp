// The account screen, run in the accounts module's test driver on a ledger
// C:\BOOKS\HOME in a scratch home.
#include <gtest/gtest.h>

#include "tests/accounts/accounts_session.h"

using namespace kes;
using namespace kestest;
using accounts_test::Session;
using accounts_test::shows;

namespace {

const char* kChart = "new;acct,100,SALES,0;acct,400,RENT,0;acct,800,BANK,0";

std::string message_line(const Snapshot& s) {
    std::string m = s.text(25, 1, 79);
    while (!m.empty() && m.back() == ' ') m.pop_back();
    return m;
}

}  // namespace

// Only digits and the point can be typed as an account number, and a number
// too long for its parts is refused rather than cut to another account.
TEST(AccountScreen, NumberFieldTakesDigitsAndRefusesTooManyOfThem) {
    Session s;
    RunResult r = s.run("A1a2b{snap}{Esc}", kChart, "1");
    ASSERT_GE(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].text(2, 25, 8), "[12    ]");
    for (const char* typed : {"1000", "4000", "8000.1"}) {
        SCOPED_TRACE(typed);
        r = s.run(std::string("A") + typed + "{Enter}{snap}{Esc}", "", "1");
        ASSERT_GE(r.snaps.size(), 1u);
        EXPECT_EQ(message_line(r.snaps[0]), "ACCOUNT NUMBER OUT OF RANGE");
    }
    EXPECT_EQ(s.open()->L.accountCount, 4);  // nothing was added
}

// F7 from the transaction form opens the account screen; its message does
// not stay on the form after Esc returns there.
TEST(AccountScreen, MessageDoesNotFollowBackToTheTransactionForm) {
    Session s;
    RunResult r = s.run("A{F7}50{Enter}{snap}{Esc}{snap}", kChart, "2");
    ASSERT_GE(r.snaps.size(), 2u);
    EXPECT_EQ(message_line(r.snaps[0]), "ACCOUNT NUMBER OUT OF RANGE");
    EXPECT_TRUE(shows(r.snaps[1], "DESCRIPTION:")) << r.snaps[1].screen();
    EXPECT_EQ(message_line(r.snaps[1]), "");
}

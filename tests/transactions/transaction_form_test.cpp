// The transaction form, run by the transactions test driver on its small
// chart (100 SALES, 400 RENT, 410 SUPPLIES, 410.10 PAPER, 800 BANK, 810 CASH,
// 900 GST PAYABLE); the ledger is opened and checked afterwards.
#include <gtest/gtest.h>

#include <memory>

#include "ledger/check.h"
#include "ledger/store.h"
#include "tests/support/script_run.h"

using namespace kes;

namespace {

struct Outcome {
    kestest::RunResult run;
    LedgerFiles F;
    OpenLedger L;
    int live() const {
        int n = 0;
        for (int r = 1; r <= L.transactionSlots; ++r) n += L.transactionDays[static_cast<size_t>(r)] > 0;
        return n;
    }
    std::string message(size_t i) const {
        std::string m = run.snaps.at(i).text(25, 1, 79);
        while (!m.empty() && m.back() == ' ') m.pop_back();
        return m;
    }
};

std::unique_ptr<Outcome> run(const std::string& keys, std::map<std::string, std::string> env = {}) {
    kestest::TempDir dir;
    auto o = std::make_unique<Outcome>();
    o->run = kestest::run_script(TRANSACTIONS_DRIVER, dir.path, keys, env);
    EXPECT_EQ(o->run.status, 0) << o->run.stderrText;
    open_ledger_files(dir.path, "TEST", o->F, o->L);
    const auto faults = check_ledger(o->F, o->L);
    EXPECT_TRUE(faults.empty()) << faults.front();
    return o;
}

// The form starts at the date (today: 03-15) on the first addition.
const std::string kRent = "{Enter}RENT{Enter}";

}  // namespace

// A number with more digits than its part holds is no account: it is refused,
// never cut to another account's number.
TEST(TransactionForm, AccountNumberWithTooManyDigitsIsRefused) {
    for (const char* typed : {"1000", "8000", "4000.1"}) {
        SCOPED_TRACE(typed);
        auto o = run(kRent + "5{Enter}" + typed + "{Enter}{snap}{Esc}");
        EXPECT_EQ(o->message(0), "ACCOUNT NUMBER OUT OF RANGE");
        EXPECT_EQ(o->run.snaps.at(0).text(6, 33, 10), std::string(10, ' '));
        EXPECT_EQ(o->live(), 0);
    }
    // zeros that do not change the number are still the account
    auto o = run(kRent + "5{Enter}0400{Enter}800.000{Enter}{Esc}");
    ASSERT_EQ(o->live(), 1);
    EXPECT_EQ(o->F.read_transaction(1).firstKey, "400.00");
    EXPECT_EQ(o->F.read_transaction(1).secondKey, "800.00");
}

// With check numbers required, Enter on an empty or zero check number does
// not record the transaction without one.
TEST(TransactionForm, RequiredCheckNumberRefusesEmptyAndZero) {
    auto o = run(kRent + "10{Enter}400{Enter}800{Enter}{Enter}{snap}0{Enter}{snap}7{Enter}{Esc}",
                 {{"TRANS_OPTIONS", "c"}});
    EXPECT_EQ(o->message(0), "CHECK NUMBER MUST BE > 0 AND < 32767");
    EXPECT_EQ(o->message(1), "CHECK NUMBER MUST BE > 0 AND < 32767");
    ASSERT_EQ(o->live(), 1);
    EXPECT_DOUBLE_EQ(o->F.read_transaction(1).checkNumber, 7);
    // not required: an empty check number is no check number
    auto n = run(kRent + "10{Enter}400{Enter}800{Enter}{Esc}");
    ASSERT_EQ(n->live(), 1);
    EXPECT_DOUBLE_EQ(n->F.read_transaction(1).checkNumber, 0);
}

// The strip keeps a blank between the account keys and the check number.
TEST(TransactionForm, SevenDigitCheckNumberInTheStrip) {
    auto o = run(kRent + "10{Enter}400{Enter}800{Down}9999999{Enter}{snap}{Esc}");
    ASSERT_EQ(o->live(), 1);
    EXPECT_EQ(o->run.snaps.at(0).text(24, 55, 23), "  400.00 800.00 9999999");
    auto s = run(kRent + "10{Enter}400{Enter}800{Down}12{Enter}{snap}{Esc}");
    EXPECT_EQ(s->run.snaps.at(0).text(24, 55, 23), "  400.00 800.00      12");
}

// The ditto key in an account field: the number it brings is not checked
// yet, so the description of the number it replaced goes; leaving the field
// shows the new account's.
TEST(TransactionForm, DittoInAnAccountFieldDropsTheOldDescription) {
    auto o = run(kRent + "5{Enter}810{Enter}{snap}{Up}\"{snap}{Down}{snap}{Esc}",
                 {{"TRANS_PRE", "03-05|RENT MARCH|50|400|800"}});
    EXPECT_EQ(o->run.snaps.at(0).text(6, 33, 13), "CASH/ASSET(+)");
    EXPECT_EQ(o->run.snaps.at(1).text(6, 26, 6), "400.00");
    EXPECT_EQ(o->run.snaps.at(1).text(6, 33, 13), std::string(13, ' '));
    EXPECT_EQ(o->run.snaps.at(2).text(6, 33, 15), "RENT/EXPENSE(+)");
}

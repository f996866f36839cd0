// Transaction entry end to end: the driver runs a routine under the scripted
// console on a fresh ledger; the test then opens the ledger from disk (both
// index files included) and checks it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>

#include "ledger/check.h"
#include "ledger/chart.h"
#include "ledger/store.h"
#include "tests/support/script_run.h"

using namespace kes;

namespace {

// Holds what one driver run leaves behind: the screen snapshots, the text of results.txt and the
// ledger reopened from disk. The helpers below read through F and L, so they report what was
// saved, not what the driver held in memory.
struct Outcome {
    kestest::RunResult run;
    std::string results;
    LedgerFiles F;
    OpenLedger L;
    std::vector<std::string> faults;

    // An account's balance is kept in three parts by month: brought forward, current month and
    // later. Position 0 means the key is not in the chart; that fails the test but returns 0, so
    // the remaining checks still run.
    double balance(const std::string& key) const {
        const int pos = lookup_account_key(L, key);
        EXPECT_GT(pos, 0) << key;
        if (pos == 0) return 0;
        const AccountRecord r = F.read_account(record_of_position(L, pos));
        return r.broughtForward + r.current + r.later;
    }
    // Unlike balance(), this has no check for a missing key, so the key must be in the chart.
    AccountRecord account(const std::string& key) const {
        return F.read_account(record_of_position(L, lookup_account_key(L, key)));
    }
    // Counts the slots with a day above 0. A deleted transaction keeps its slot, so
    // transactionSlots alone would count it too.
    int live() const {
        int n = 0;
        for (int r = 1; r <= L.transactionSlots; ++r) n += L.transactionDays[static_cast<size_t>(r)] > 0;
        return n;
    }
    // Reads the slot whether it is live or not; a deleted one comes back with the date "00-00".
    TransactionRecord tr(int r) const { return F.read_transaction(r); }
    // the message line of snapshot i
    std::string message(size_t i) const { return run.snaps.at(i).text(25, 1, 60); }
};

// Plays the keys into a new ledger, reopens it and checks it for faults, so every test using this
// also tests that the files on disk are consistent. The TempDir ends with this function while the
// tests go on reading records through F, so those reads must not need the path again.
std::unique_ptr<Outcome> run(const std::string& keys, std::map<std::string, std::string> env = {}) {
    kestest::TempDir dir;
    auto o = std::make_unique<Outcome>();
    o->run = kestest::run_script(TRANSACTIONS_DRIVER, dir.path, keys, env);
    // EXPECT and not ASSERT, because an ASSERT macro returns without a value and this function
    // returns a pointer.
    EXPECT_EQ(o->run.status, 0) << o->run.stderrText;
    // The driver writes this file only when a routine returns or accounts are added. A script that
    // ends inside the form may leave none, and results then stays empty.
    if (std::filesystem::exists(dir.path / "results.txt")) o->results = kestest::read_file(dir.path / "results.txt");
    // opened as the main module opens it: checked, upgrades applied
    open_ledger_files(dir.path, "TEST", o->F, o->L);
    o->faults = check_ledger(o->F, o->L);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(o->faults.empty()) << o->faults.front();
    return o;
}

// Cuts trailing blanks only. Leading ones stay, so a text that begins in the wrong column still
// fails its comparison.
std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The form starts at the date (today: 03-15) on the first addition.
const char* const kRent = "{Enter}RENT{Enter}";

}  // namespace

// The empty second account makes the entry one-sided. The first side adds 10 to the expense and
// takes 10 from the ledger balance, which is stored as -10 and shown as 10.00 with the name of the
// heavier side, TO.
TEST(TransactionsEntry, OneSidedTransactionMovesTheLedgerBalance) {
    auto o = run(std::string(kRent) + "10{Enter}400{Enter}{snap}{Enter}{snap}{Esc}");
    ASSERT_EQ(o->live(), 1);
    EXPECT_EQ(o->tr(1).firstKey, "400.00");
    EXPECT_EQ(o->tr(1).secondKey, "");
    EXPECT_EQ(o->tr(1).date, "03-15");
    EXPECT_DOUBLE_EQ(o->balance("400.00"), 10);
    EXPECT_DOUBLE_EQ(o->L.ledgerBalance, -10);
    // Once the number is accepted the field shows the full key, the name, the category and the
    // sign this side has on it. The blanks up to 47 columns prove that nothing older is left on
    // the line.
    EXPECT_EQ(o->run.snaps.at(0).text(6, 26, 47), "400.00 RENT/EXPENSE(+)                         ");
    const kestest::Snapshot& s = o->run.snaps.at(1);
    EXPECT_EQ(s.text(9, 24, 24), "LEDGER BALANCE: 10.00 TO");
    EXPECT_EQ(s.text(24, 7, 20), "03-15 RENT          ");
    EXPECT_EQ(s.text(13, 2, 26), "        0.00        10.00 ");  // INCOME, EXPENSE
    // Two months are closed by default, so March is the current month, and entry is open for it
    // and the month after it.
    EXPECT_NE(s.text(1, 1, 50).find("TRANSACTIONS>ADD (MAR 1 to APR 30)"), std::string::npos);
    EXPECT_EQ(o->results, "add done\n");
}

TEST(TransactionsEntry, RefusedFieldsKeepTheFormAtTheirField) {
    struct Case {
        const char* keys;     // after the description
        const char* message;  // on the message line at the snap
        const char* first;    // the transaction finally recorded ("" none)
        const char* second;
    };
    // Where the keys go on after the snap, they type only the correction, so the recorded accounts
    // show which field the form went back to. The amounts 0, -5 and 1000000 share one message,
    // while 999999.99 passes and marks the upper limit. Account 450 exists but was deactivated by
    // the driver.
    const Case cases[] = {
        // both sides empty: 14, back to the second account
        {"5{Enter}{Enter}{Enter}{snap}800{Enter}", "MUST REFERENCE AT LEAST ONE ACCOUNT", "", "800.00"},
        // the same account twice: 19, back to the first
        {"5{Enter}800{Enter}800{Enter}{snap}400{Enter}{Enter}", "NULL TRANSACTIONS NOT ALLOWED", "400.00", "800.00"},
        {"5{Enter}450{Enter}{snap}", "ACCOUNT IS INACTIVE", nullptr, nullptr},
        {"5{Enter}500{Enter}{snap}", "NOT IN CHART OF ACCOUNTS", nullptr, nullptr},
        {"5{Enter}50{Enter}{snap}", "ACCOUNT NUMBER OUT OF RANGE", nullptr, nullptr},
        {"0{Enter}{snap}", "ZERO NOT ALLOWED", nullptr, nullptr},
        {"-5{Enter}{snap}", "ZERO NOT ALLOWED", nullptr, nullptr},
        {"1000000{Enter}{snap}", "ZERO NOT ALLOWED", nullptr, nullptr},
        {"999999.99{Enter}400{Enter}{snap}{Enter}", "", "400.00", ""},
        // Up from an empty amount goes back without a message
        {"{Up}{snap}", "", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The final Esc leaves the form, whether it still waits at a refused field or has started
        // the next entry.
        auto o = run(std::string(kRent) + c.keys + "{Esc}");
        EXPECT_EQ(trim(o->message(0)), c.message);
        // A null first account means that nothing may be recorded; an empty string means a
        // recorded transaction with that side left empty.
        if (!c.first) { EXPECT_EQ(o->live(), 0); continue; }
        ASSERT_EQ(o->live(), 1);
        EXPECT_EQ(o->tr(1).firstKey, c.first);
        EXPECT_EQ(o->tr(1).secondKey, c.second);
    }
    // blank description; main account with sub-accounts while main posting is off
    auto d = run("{Enter}{Enter}{snap}{Esc}");
    EXPECT_EQ(trim(d->message(0)), "DESCRIPTION MAY NOT BE BLANK");
    // Account 410 has the sub-account 410.10, which is what makes it refusable once option p turns
    // main account posting off.
    auto m = run(std::string(kRent) + "5{Enter}410{Enter}{snap}{Esc}", {{"TRANS_OPTIONS", "p"}});
    EXPECT_EQ(trim(m->message(0)), "USE APPROPRIATE SUB-ACCOUNT.");
    EXPECT_EQ(m->live(), 0);
    auto ok = run(std::string(kRent) + "5{Enter}410{Enter}{Enter}{Esc}");
    EXPECT_EQ(ok->live(), 1);  // allowed while main account posting is on
}

TEST(TransactionsEntry, DatesOfTheOpenMonths) {
    // day is the fiscal day expected in the index, 0 when the date is refused. April 10 is 31 + 28
    // + 31 + 10 = 100. January 10 with December current belongs to the next year and counts on
    // past the year's end: 365 + 10 = 375.
    struct Case { const char* closed; const char* clock; const char* date; const char* message; int day; };
    const Case cases[] = {
        {"2", "2026-03-15 09:00:00", "02-10", "DATE ALREADY CLOSED", 0},
        {"2", "2026-03-15 09:00:00", "05-01", "DATE OUT OF RANGE, CLOSE CURRENT MONTH", 0},
        {"2", "2026-03-15 09:00:00", "04-10", "", 100},
        {"11", "2026-12-15 09:00:00", "01-10", "", 375},  // next year's first month
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        // The same keys follow an accepted and a refused date. After a refusal they are typed
        // while the form still waits for a date, and they must not add up to a transaction.
        auto o = run(std::string(c.date) + "{Enter}{snap}RENT{Enter}10{Enter}400{Enter}800{Enter}{Esc}{Esc}",
                     {{"TRANS_CLOSED", c.closed}, {"KESTREL_CLOCK", c.clock}});
        EXPECT_EQ(trim(o->message(0)), c.message);
        if (c.day == 0) { EXPECT_EQ(o->live(), 0); continue; }
        ASSERT_EQ(o->live(), 1);
        EXPECT_EQ(o->L.transactionDays[1], c.day);
        const AccountRecord rent = o->account("400.00");
        // Both accepted dates lie in the month after the current one, so the amount must go to
        // later and leave current untouched until that month is opened.
        EXPECT_DOUBLE_EQ(rent.later, 10);  // the month after the current one
        EXPECT_DOUBLE_EQ(rent.current, 0);
    }
}

TEST(TransactionsEntry, CheckNumberWhenRequiredAndDitto) {
    // With option c the entry is not complete at the second account; it is recorded after the
    // check number has been entered.
    auto c = run(std::string(kRent) + "10{Enter}400{Enter}800{Enter}123{Enter}{Esc}", {{"TRANS_OPTIONS", "c"}});
    ASSERT_EQ(c->live(), 1);
    EXPECT_DOUBLE_EQ(c->tr(1).checkNumber, 123);
    // the ditto key copies the newest transaction's fields
    auto d = run("{Enter}\"{Enter}\"{Enter}\"{Enter}\"{Enter}{Esc}",
                 {{"TRANS_PRE", "03-05|RENT MARCH|50|400|800"}});
    ASSERT_EQ(d->live(), 2);
    EXPECT_EQ(trim(d->tr(2).description), "RENT MARCH");
    EXPECT_DOUBLE_EQ(d->tr(2).amount, 50);
    EXPECT_EQ(d->tr(2).secondKey, "800.00");
    // The date was accepted with Enter and not copied, so it is today's and not the 03-05 of the
    // transaction the other fields came from.
    EXPECT_EQ(d->tr(2).date, "03-15");
}

TEST(TransactionsEntry, UnknownNumberAndF7OpenAccountAdding) {
    // Account 777 is not in the chart. The driver's addAccounts callback logs its arguments and
    // adds the account, after which the same entry can go on and post to it.
    auto o = run(std::string(kRent) + "10{Enter}777{Enter}{Enter}{Enter}{Esc}", {{"TRANS_OPTIONS", "f"}});
    // The number typed as 777 reaches the callback in its full key form.
    EXPECT_NE(o->results.find("accounts TRANSACTIONS>ADD>ACCOUNTS 777.00"), std::string::npos) << o->results;
    ASSERT_EQ(o->live(), 1);
    EXPECT_EQ(o->tr(1).firstKey, "777.00");
    EXPECT_DOUBLE_EQ(o->balance("777.00"), 10);
    EXPECT_GE(o->run.snaps.size(), 1u);
    auto f7 = run("{F7}{snap}{Esc}", {{"TRANS_OPTIONS", "f"}});
    // F7 from the date field passes no number, so the logged line ends right after the blank.
    EXPECT_NE(f7->results.find("accounts TRANSACTIONS>ADD>ACCOUNTS \n"), std::string::npos) << f7->results;
    EXPECT_EQ(f7->run.snaps.at(0).text(2, 52, 28), " Press <F7> to ADD ACCOUNTS ");
}

TEST(TransactionsEntry, ChangingCopyingAndDeleting) {
    // two transactions of the same day: which is newest shows whether the
    // first was recorded again
    const std::map<std::string, std::string> two{{"TRANS_PRE", "03-05|RENT MARCH|50|400|800;03-05|PAPER|20|410.1|800"}};
    // Down moves from the date to the description, and X overwrites its first letter. The lambda
    // is called on the spot to get a copy of the map with the scenario added, which leaves the
    // shared one unchanged.
    auto desc = run("{Down}X{Enter}", [&] { auto e = two; e["TRANS_SCENARIO"] = "edit"; e["TRANS_SLOT"] = "1"; return e; }());
    EXPECT_EQ(trim(desc->tr(1).description), "XENT MARCH");
    // A new description is written into the record in place. Recording it again would have made
    // slot 1 the newest of the two that share this day.
    EXPECT_EQ(desc->L.newestTransaction, 2);  // not chained again
    EXPECT_DOUBLE_EQ(desc->balance("400.00"), 50);
    EXPECT_DOUBLE_EQ(desc->balance("800.00"), -70);
    EXPECT_EQ(desc->results, "edit 1 1\n");

    // A new amount has to be posted again: the transaction keeps slot 1 but is chained anew, and
    // so becomes the newest of its day. The bank then stands at -75 - 20 = -95.
    auto amt = run("{Down}{Down}75{Enter}", [&] { auto e = two; e["TRANS_SCENARIO"] = "edit"; e["TRANS_SLOT"] = "1"; return e; }());
    EXPECT_DOUBLE_EQ(amt->tr(1).amount, 75);  // same record number
    EXPECT_EQ(amt->L.transactionSlots, 2);
    EXPECT_EQ(amt->L.newestTransaction, 1);
    EXPECT_DOUBLE_EQ(amt->balance("400.00"), 75);
    EXPECT_DOUBLE_EQ(amt->balance("800.00"), -95);

    // PgDn records and goes on with the newer one; Ctrl+PgDn cancels it (no newer one)
    auto page = run("{Down}X{PgDn}{Down}Y{C-PgDn}", [&] { auto e = two; e["TRANS_SCENARIO"] = "edit"; e["TRANS_SLOT"] = "1"; return e; }());
    EXPECT_EQ(trim(page->tr(1).description), "XENT MARCH");
    EXPECT_EQ(trim(page->tr(2).description), "PAPER");
    // The last slot shown is 2, though its edit was cancelled. The changed flag is still 1 because
    // slot 1 was recorded on the way.
    EXPECT_EQ(page->results, "edit 2 1\n");

    auto copy = run("{Enter}", [&] { auto e = two; e["TRANS_SCENARIO"] = "copy"; e["TRANS_SLOT"] = "1"; return e; }());
    ASSERT_EQ(copy->live(), 3);
    EXPECT_EQ(trim(copy->tr(1).description), "RENT MARCH");
    EXPECT_EQ(trim(copy->tr(3).description), "RENT MARCH");
    // The original and its copy both post to the rent account, 50 + 50.
    EXPECT_DOUBLE_EQ(copy->balance("400.00"), 100);

    auto del = run("y", [&] { auto e = two; e["TRANS_SCENARIO"] = "delete"; e["TRANS_SLOT"] = "1"; return e; }());
    EXPECT_EQ(del->live(), 1);
    // The slot is emptied rather than removed, so transaction 2 keeps its number.
    EXPECT_EQ(del->tr(1).date, "00-00");
    EXPECT_DOUBLE_EQ(del->balance("400.00"), 0);
    EXPECT_EQ(del->results, "delete 1\n");
    auto keep = run("n", [&] { auto e = two; e["TRANS_SCENARIO"] = "delete"; e["TRANS_SLOT"] = "1"; return e; }());
    EXPECT_EQ(keep->live(), 2);
    EXPECT_EQ(keep->results, "delete 0\n");

    // a transaction in a closed month cannot be changed or deleted
    for (const char* sc : {"edit", "delete"}) {
        // The driver records this February entry directly, without the form's date rules, which is
        // how a transaction comes to lie in a closed month here.
        auto closed = run("{snap}", {{"TRANS_PRE", "02-05|OLD|5|400|800"}, {"TRANS_SCENARIO", sc}, {"TRANS_SLOT", "1"}});
        EXPECT_EQ(trim(closed->message(0)), "DATE CLOSED") << sc;
        EXPECT_EQ(closed->live(), 1);
    }
    // With all twelve months closed, adding is refused by a notice in the middle of the screen,
    // not on the message line.
    auto year = run("{snap}", {{"TRANS_CLOSED", "12"}, {"TRANS_SCENARIO", "add"}});
    EXPECT_EQ(year->run.snaps.at(0).text(12, 27, 26), "LEDGER CLOSED FOR THE YEAR");
}

// The gross entry and its tax line are one update: a run that ends while
// the tax question is on the screen (its keys run out, as at a hang-up)
// leaves neither, though the gross entry's summary was already shown.
TEST(TransactionsEntry, TaxQuestionLeftUnansweredRecordsNeitherLine) {
    struct Case { const char* answer; int live; };
    const Case cases[] = {{"{snap}", 0}, {"Y{Esc}", 2}, {"N{Esc}", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        auto o = run(std::string("{Enter}SUPPLIES{Enter}107.50{Enter}410.1{Enter}800{Enter}") + c.answer,
                     {{"TRANS_OPTIONS", "g"}});
        EXPECT_EQ(o->live(), c.live);
        if (c.live == 0) {
            EXPECT_EQ(o->run.snaps.at(0).text(8, 35, 24), " TAX included (Y,N)? [N]");
            EXPECT_DOUBLE_EQ(o->balance("800.00"), 0);
            EXPECT_DOUBLE_EQ(o->L.ledgerBalance, 0);
        }
    }
}

TEST(TransactionsEntry, TaxSplitOfferedForOneIncomeOrExpenseSide) {
    // The amount entered includes the tax. At 7.5 percent, 107.50 holds 107.50 / 1.075 = 100.00
    // net and 7.50 tax. Answering Y records a second transaction that moves the 7.50 from the
    // expense to the tax account, and the bank keeps the full 107.50.
    auto o = run("{Enter}SUPPLIES{Enter}107.50{Enter}410.1{Enter}800{Enter}{snap}Y{Esc}", {{"TRANS_OPTIONS", "g"}});
    EXPECT_EQ(o->run.snaps.at(0).text(8, 35, 24), " TAX included (Y,N)? [N]");
    ASSERT_EQ(o->live(), 2);
    const TransactionRecord g = o->tr(2);
    EXPECT_DOUBLE_EQ(g.amount, 7.50);
    // The split takes over the description and puts GST at the right end of the field.
    EXPECT_EQ(g.description, "SUPPLIES                   GST");
    EXPECT_EQ(g.firstKey, "900.00");
    EXPECT_EQ(g.secondKey, "410.10");
    EXPECT_EQ(g.date, "03-15");
    EXPECT_DOUBLE_EQ(o->balance("410.10"), 100.00);
    EXPECT_DOUBLE_EQ(o->balance("900.00"), -7.50);
    EXPECT_DOUBLE_EQ(o->balance("800.00"), -107.50);

    // The first pair has an income or expense account on both sides, the second on neither. The
    // question must not appear, and the Y that follows must not lead to a second transaction.
    for (const char* sides : {"400{Enter}100", "800{Enter}900"}) {
        auto n = run(std::string(kRent) + "10{Enter}" + sides + "{Enter}{snap}Y{Esc}", {{"TRANS_OPTIONS", "g"}});
        EXPECT_EQ(n->run.snaps.at(0).text(8, 35, 24).find("TAX"), std::string::npos) << sides;
        EXPECT_EQ(n->live(), 1) << sides;
    }
    // A key other than Y or y counts as no, so x leaves the single gross transaction just as n and
    // Enter do.
    for (const char* answer : {"{Enter}", "x", "n"}) {  // Enter takes the default N
        auto no = run(std::string("{Enter}SUPPLIES{Enter}107.50{Enter}410.1{Enter}800{Enter}") + answer + "{Esc}",
                      {{"TRANS_OPTIONS", "g"}});
        EXPECT_EQ(no->live(), 1) << answer;
    }

    // income received: the split debits the income and credits the tax account
    auto in = run("{Enter}SALE{Enter}107.50{Enter}800{Enter}100{Enter}y{snap}{Esc}", {{"TRANS_OPTIONS", "g"}});
    ASSERT_EQ(in->live(), 2);
    EXPECT_EQ(in->tr(2).firstKey, "100.00");
    EXPECT_EQ(in->tr(2).secondKey, "900.00");
    EXPECT_DOUBLE_EQ(in->tr(2).amount, 7.50);
    // The sale first credits 107.50 to income, and the split debits 7.50 of it again, which leaves
    // the net amount.
    EXPECT_DOUBLE_EQ(in->balance("100.00"), 100.00);
    EXPECT_DOUBLE_EQ(in->balance("900.00"), 7.50);
    EXPECT_DOUBLE_EQ(in->balance("800.00"), 107.50);
    EXPECT_DOUBLE_EQ(in->L.ledgerBalance, 0);
    // both summaries in the strip, the tax one last
    const kestest::Snapshot& s = in->run.snaps.at(0);
    EXPECT_EQ(s.text(23, 7, 10), "03-15 SALE");
    const std::string description = "SALE" + std::string(22, ' ') + " GST";  // 30 characters
    // The widths add up to the 70 columns read: 6 for the date, 30 for the description, 2 blanks,
    // 9 for the amount, 1 for the rule, 15 for the accounts and 7 blanks. The rule is several
    // bytes long but fills one column.
    EXPECT_EQ(s.text(24, 7, 70), "03-15 " + description + "  " + "     7.50" + "\u2502" + "  100.00 900.00" +
                                     std::string(7, ' '));
}

// Types 200 random entries in one session and compares the saved balances with sums kept here in
// whole cents, which do not round.
TEST(TransactionsEntry, RandomTransactionsBalanceAsTheirSums) {
    const char* keys[] = {"100.00", "400.00", "410.10", "800.00", "810.00", "900.00", ""};
    // Runs parallel to keys: 1 income, 2 expense, 3 asset, 4 liability, and 0 for the side left
    // empty.
    const int cat[] = {1, 2, 2, 3, 3, 4, 0};
    // A first-side posting raises expenses and assets and lowers income and liabilities; the
    // second side does the reverse. Column 0 is unused because an empty side is skipped.
    const int sign[2][5] = {{0, -1, 1, 1, -1}, {0, 1, -1, -1, 1}};  // by side and category
    // The fixed seed gives the same entries on each run, so a failure can be repeated.
    std::mt19937 rng(20260315);
    std::map<std::string, long long> cents;
    long long ledger = 0;
    std::string script;
    const int n = 200;
    for (int i = 0; i < n; ++i) {
        int a = static_cast<int>(rng() % 7), b = static_cast<int>(rng() % 7);
        while (b == a || (keys[a][0] == 0 && keys[b][0] == 0)) b = static_cast<int>(rng() % 7);
        // Between 1 and 99999999 cents, that is 0.01 to 999999.99, the largest amount the form
        // accepts.
        const long long amount = 1 + static_cast<long long>(rng() % 99999999);
        char date[8];
        // Months 3 and 4 are the two open ones, and both have at least 30 days, so no date is
        // refused.
        std::snprintf(date, sizeof date, "%02d-%02d", 3 + static_cast<int>(rng() % 2), 1 + static_cast<int>(rng() % 30));
        char amt[16];
        std::snprintf(amt, sizeof amt, "%lld.%02lld", amount / 100, amount % 100);
        // After the first entry the form starts at the description, so Up is needed to reach the
        // date.
        if (i > 0) script += "{Up}";
        script += std::string(date) + "{Enter}T" + std::to_string(i) + "{Enter}" + amt + "{Enter}" + keys[a] +
                  "{Enter}" + keys[b] + "{Enter}";
        for (int side = 0; side < 2; ++side) {
            const int k = side == 0 ? a : b;
            if (cat[k] == 0) continue;
            const long long v = sign[side][cat[k]] * amount;
            cents[keys[k]] += v;
            if (std::string(keys[k]) == "410.10") cents["410.00"] += v;  // and its main account
            // A two-sided entry adds and subtracts the same amount here; only one-sided entries
            // move the ledger balance.
            ledger += side == 0 ? -amount : amount;
        }
    }
    auto o = run(script + "{Esc}");
    ASSERT_EQ(o->live(), n);
    // The stored balances are floating-point sums, so they are compared within a tenth of a cent,
    // close enough to catch an error of one cent.
    for (auto& [key, c] : cents) EXPECT_NEAR(o->balance(key), c / 100.0, 0.001) << key;
    EXPECT_NEAR(o->L.ledgerBalance, ledger / 100.0, 0.001);
}

TEST(TransactionsEntry, LowerDisplayChartWindowsAndStrip) {
    // The chart has nine accounts, 999.00 included, and a window shows eight, in rows 15 to 22.
    // The left window therefore starts at the first account and the right one at the second,
    // 400.00. One Down brings the left window to that same start.
    auto o = run("{A-a}{snap}{A-l}{Down}{snap}{Esc}{A-t}{snap}{Esc}");
    const kestest::Snapshot& w = o->run.snaps.at(0);
    EXPECT_EQ(w.text(15, 1, 12), "100.00 SALES");
    EXPECT_EQ(w.text(22, 41, 24), "999.00 ACCUMULATED NET I");  // the right window ends at the last
    EXPECT_EQ(w.text(15, 41, 11), "400.00 RENT");
    EXPECT_NE(w.text(24, 1, 37).find(" <Alt>+<L> to scroll "), std::string::npos);
    const kestest::Snapshot& scrolled = o->run.snaps.at(1);
    EXPECT_EQ(scrolled.text(15, 1, 11), "400.00 RENT");
    EXPECT_NE(scrolled.text(24, 1, 37).find(" active "), std::string::npos);
    EXPECT_EQ(o->run.snaps.at(2).text(15, 7, 4), "DATE");
    // the right window ends at the last account and scrolls back from there
    auto r = run("{A-a}{A-r}{Up}{snap}{Esc}{Esc}");
    const kestest::Snapshot& rw = r->run.snaps.at(0);
    EXPECT_EQ(rw.text(15, 41, 12), "100.00 SALES");
    // One row up from the end, the right window covers accounts one to eight and 999.00 drops out
    // below.
    EXPECT_EQ(rw.text(22, 41, 18), "900.00 GST PAYABLE");
    EXPECT_NE(rw.text(24, 41, 37).find(" active "), std::string::npos);
    EXPECT_NE(rw.text(24, 1, 37).find(" <Alt>+<L> to scroll "), std::string::npos);
}

TEST(TransactionsEntry, FullTableIsRefusedBeforeTheForm) {
    // The table holds 1200 transactions, so this fill leaves no free slot.
    const std::map<std::string, std::string> full{{"TRANS_FILL", "1200"}};
    auto add = run("{snap}{Enter}", full);
    EXPECT_EQ(trim(add->message(0)), "TRANSACTIONS FILE FULL, PRESS ANY KEY");
    EXPECT_EQ(add->run.snaps.at(0).text(1, 1, 16), "TRANSACTIONS>ADD");  // after the form was drawn
    // The routine returns to its caller after the key press, without taking an entry.
    EXPECT_EQ(add->results, "add done\n");
    EXPECT_EQ(add->live(), 1200);

    auto copy = run("{snap}{Enter}", [&] { auto e = full; e["TRANS_SCENARIO"] = "copy"; e["TRANS_SLOT"] = "1"; return e; }());
    EXPECT_EQ(trim(copy->message(0)), "TRANSACTIONS FILE FULL, PRESS ANY KEY");
    EXPECT_EQ(copy->results, "copy 0\n");
    EXPECT_EQ(copy->live(), 1200);

    // changing a transaction keeps its slot, so a full table does not stop it
    auto edit = run("{Down}{Down}5{Enter}", [&] { auto e = full; e["TRANS_SCENARIO"] = "edit"; e["TRANS_SLOT"] = "7"; return e; }());
    EXPECT_EQ(edit->results, "edit 7 1\n");
    EXPECT_DOUBLE_EQ(edit->tr(7).amount, 5);
    // Of 1200 entries of 1.00, one now stands at 5: 1199 + 5 = 1204.
    EXPECT_DOUBLE_EQ(edit->balance("400.00"), 1204);

    // one slot left: the tax question comes first; a split that has no room
    // refuses the whole entry, so GST PAYABLE is never left short
    const std::string expense = "{Enter}SUPPLIES{Enter}107.50{Enter}410.1{Enter}800{Enter}";
    // One slot is free, while the entry and its split need two. Neither may be recorded, so the
    // expense account stays at zero.
    auto gst = run(expense + "Y{snap}{Enter}", {{"TRANS_FILL", "1199"}, {"TRANS_OPTIONS", "g"}});
    EXPECT_EQ(trim(gst->message(0)), "TRANSACTIONS FILE FULL, PRESS ANY KEY");
    EXPECT_EQ(gst->results, "add done\n");
    EXPECT_EQ(gst->live(), 1199);
    EXPECT_DOUBLE_EQ(gst->balance("410.10"), 0);
    // answered no, the gross amount takes the last slot; the next form is refused
    auto gross = run(expense + "N{snap}{Enter}", {{"TRANS_FILL", "1199"}, {"TRANS_OPTIONS", "g"}});
    EXPECT_EQ(trim(gross->message(0)), "TRANSACTIONS FILE FULL, PRESS ANY KEY");
    ASSERT_EQ(gross->live(), 1200);
    EXPECT_DOUBLE_EQ(gross->tr(1200).amount, 107.50);
    EXPECT_DOUBLE_EQ(gross->balance("900.00"), 0);
    // with room for both, the split follows the recorded transaction as before
    auto both = run(expense + "Y{Esc}", {{"TRANS_FILL", "1198"}, {"TRANS_OPTIONS", "g"}});
    // 1198 entries plus the expense and its split fill the table exactly.
    ASSERT_EQ(both->live(), 1200);
    EXPECT_DOUBLE_EQ(both->balance("900.00"), -7.50);  // tax paid: debited to GST PAYABLE
}

TEST(TransactionsEntry, UpLeavesAFieldBackward) {
    struct Case {
        const char* keys;
        const char* message;  // at the snap
        const char* date;     // of the transaction finally recorded (nullptr: none)
        const char* description;
        double amount;
        const char* first;
        const char* second;
    };
    // Keys typed after the snap show where Up led: the date from a blank description, or the
    // description from a refused amount, where Q overwrites the R of RENT. A null date means that
    // nothing is recorded.
    const Case cases[] = {
        // a blank description and a refused amount go back without their message
        {"{Enter}{Up}{snap}04-02{Enter}X{Enter}10{Enter}400{Enter}{Enter}", "", "04-02", "X", 10, "400.00", ""},
        {"{Enter}RENT{Enter}0{Up}{snap}Q{Enter}10{Enter}400{Enter}{Enter}", "", "03-15", "QENT", 10, "400.00", ""},
        {"{Enter}RENT{Enter}-5{Up}{snap}Q{Enter}12{Enter}400{Enter}{Enter}", "", "03-15", "QENT", 12, "400.00", ""},
        // the account rules keep their message
        {"{Enter}RENT{Enter}10{Enter}500{Up}{snap}400{Enter}{Enter}", "NOT IN CHART OF ACCOUNTS", "03-15", "RENT", 10,
         "400.00", ""},
        {"{Enter}RENT{Enter}10{Enter}800{Enter}800{Up}{snap}", "NULL TRANSACTIONS NOT ALLOWED", nullptr, "", 0, "", ""},
        // no account on either side is refused only when leaving forward
        {"{Enter}RENT{Enter}10{Enter}{Enter}{Up}{snap}800{Enter}", "", "03-15", "RENT", 10, "800.00", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        auto o = run(std::string(c.keys) + "{Esc}");
        EXPECT_EQ(trim(o->message(0)), c.message);
        if (!c.date) { EXPECT_EQ(o->live(), 0); continue; }
        ASSERT_EQ(o->live(), 1);
        const TransactionRecord t = o->tr(1);
        EXPECT_EQ(t.date, c.date);
        EXPECT_EQ(trim(t.description), c.description);
        EXPECT_DOUBLE_EQ(t.amount, c.amount);
        EXPECT_EQ(t.firstKey, c.first);
        EXPECT_EQ(t.secondKey, c.second);
    }
    // the refused amount is blanked on the form
    auto b = run("{Enter}RENT{Enter}77{Up}{snap}{Esc}");
    // The kept amount has been formatted with two decimals, which shows that leaving with Up still
    // takes over a valid value.
    EXPECT_EQ(b->run.snaps.at(0).text(5, 26, 9), "77.00    ");  // a good amount stays
    auto z = run("{Enter}RENT{Enter}0{Up}{snap}{Esc}");
    EXPECT_EQ(z->run.snaps.at(0).text(5, 26, 9), "         ");
}

TEST(TransactionsEntry, DatesPrefilledAtTheStartOfEachEntry) {
    // first form: today's date, at the date field; then the date of the
    // transaction just recorded, at the description; a later ADD: the date of
    // the ledger's newest transaction
    auto o = run("{snap}04-02{Enter}A{Enter}1{Enter}400{Enter}800{Enter}"
                 "{Up}03-20{Enter}B{Enter}2{Enter}400{Enter}800{Enter}"
                 "{snap}C{Enter}3{Enter}400{Enter}800{Enter}{Esc}"
                 "{snap}D{Enter}4{Enter}400{Enter}800{Enter}{Esc}",
                 {{"TRANS_SCENARIO", "add2"}});
    EXPECT_EQ(o->results, "add done\nadd done\n");
    EXPECT_EQ(o->run.snaps.at(0).text(3, 26, 5), "03-15");
    EXPECT_EQ(o->run.snaps.at(1).text(3, 26, 5), "03-20");
    // The newest transaction is the one with the latest date, not the one recorded last: C was
    // entered last with 03-20, but A's 04-02 is offered.
    EXPECT_EQ(o->run.snaps.at(2).text(3, 26, 5), "04-02");
    ASSERT_EQ(o->live(), 4);
    // C and D type no date, so theirs are the prefilled ones.
    const char* dates[] = {"04-02", "03-20", "03-20", "04-02"};
    const char* descriptions[] = {"A", "B", "C", "D"};
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(o->tr(r).date, dates[r - 1]) << r;
        EXPECT_EQ(trim(o->tr(r).description), descriptions[r - 1]) << r;
    }
}

TEST(TransactionsEntry, FormLayoutFollowsNotationAndDateFormat) {
    struct Case {
        const char* options;
        const char* dateLabel;
        const char* first;
        const char* second;
        const char* date;
        const char* range;
        const char* heading;
        const char* balance;
    };
    const Case cases[] = {
        {"", "DATE(MM-DD):", "TO:", "FROM:", "03-15", "(MAR 1 to APR 30)",
         "DATE          DESCRIPTION               AMOUNT \u2502    TO   FROM    CHECK", "LEDGER BALANCE: 10.00 TO"},
        // the amount label keeps its "$" whatever the screen currency
        {"ndm", "DATE(DD-MM):", "DEBIT:", "CREDIT:", "15-03", "(1 MAR to 30 APR)",
         "DATE          DESCRIPTION               AMOUNT \u2502  DEBIT CREDIT   CHECK", "LEDGER BALANCE: 10.00 DEBIT"},
    };
    // Labels end at column 24, just before the fields. A label must not be longer than that, since
    // the unsigned subtraction would wrap around.
    auto right = [](const std::string& label) { return std::string(24 - label.size(), ' ') + label; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        auto o = run("{snap}{Enter}RENT{Enter}10{Enter}800{Enter}{Enter}{snap}{Esc}", {{"TRANS_OPTIONS", c.options}});
        const kestest::Snapshot& s = o->run.snaps.at(0);
        EXPECT_EQ(s.text(3, 1, 24), right(c.dateLabel));
        EXPECT_EQ(s.text(4, 1, 24), right("DESCRIPTION:"));
        EXPECT_EQ(s.text(5, 1, 24), right("AMOUNT:$"));
        EXPECT_EQ(s.text(6, 1, 24), right(c.first));
        EXPECT_EQ(s.text(7, 1, 24), right(c.second));
        EXPECT_EQ(s.text(8, 1, 24), right("CHECK NO:"));
        EXPECT_EQ(s.text(3, 26, 5), c.date);
        EXPECT_EQ(s.text(1, 1, 34), std::string("TRANSACTIONS>ADD ") + c.range);
        EXPECT_EQ(s.text(15, 7, 70), c.heading);
        const kestest::Snapshot& after = o->run.snaps.at(1);
        EXPECT_EQ(trim(after.text(9, 24, 40)), c.balance);
        EXPECT_EQ(after.text(24, 7, 10), std::string(c.date) + " RENT");
        ASSERT_EQ(o->live(), 1);
        // The chosen format affects the screen only; the record keeps month before day.
        EXPECT_EQ(o->tr(1).date, "03-15");
    }
}

TEST(TransactionsEntry, EditAndCopyForms) {
    // The dates differ from each other and from today's 03-15, so the date on a copy shows where
    // it was taken from.
    const std::map<std::string, std::string> two{{"TRANS_PRE", "03-05|RENT MARCH|50|400|800;04-10|PAPER|20|410.1|800"}};
    // The extra settings are applied last, so they can also replace the scenario or the slot.
    auto with = [&](const char* scenario, std::map<std::string, std::string> extra = {}) {
        auto e = two;
        e["TRANS_SCENARIO"] = scenario;
        e["TRANS_SLOT"] = "1";
        for (auto& [k, v] : extra) e[k] = v;
        return e;
    };
    auto edit = run("{snap}{Esc}", with("edit"));
    const kestest::Snapshot& e = edit->run.snaps.at(0);
    EXPECT_EQ(e.text(1, 1, 32), "TRANSACTIONS>REVIEW & EDIT>EDIT ");
    EXPECT_EQ(e.text(4, 26, 10), "RENT MARCH");
    for (const char* help : {"  <Esc> cancel & return", "<Enter> record & return", " <PgUp> record then previous",
                             " <PgDn> record then next", "<Ctrl>+<PgUp> cancel then previous",
                             "<Ctrl>+<PgDn> cancel then next"})
        EXPECT_NE(e.screen().find(help), std::string::npos) << help;
    // The edit form has the key help and no ledger balance line.
    EXPECT_EQ(e.screen().find("LEDGER BALANCE"), std::string::npos);
    // Esc reports the slot shown and no change.
    EXPECT_EQ(edit->results, "edit 1 0\n");

    // a copy takes the date of the newest transaction
    auto copy = run("{snap}{Enter}", with("copy"));
    EXPECT_EQ(copy->run.snaps.at(0).text(1, 1, 32), "TRANSACTIONS>REVIEW & EDIT>COPY ");
    EXPECT_EQ(copy->run.snaps.at(0).text(3, 26, 5), "04-10");
    ASSERT_EQ(copy->live(), 3);
    EXPECT_EQ(copy->tr(3).date, "04-10");
    // April 10 is fiscal day 90 + 10, so the copy is indexed under its new date and not under that
    // of its source.
    EXPECT_EQ(copy->L.transactionDays[3], 100);
    EXPECT_EQ(trim(copy->tr(3).description), "RENT MARCH");
    EXPECT_EQ(copy->tr(1).date, "03-05");
    // A copy has no neighbour to page to, so the cancelling page keys end it just as Esc does.
    for (const char* cancel : {"{C-PgUp}", "{C-PgDn}", "{Esc}"}) {
        auto c = run(cancel, with("copy"));
        EXPECT_EQ(c->results, "copy 0\n") << cancel;
        EXPECT_EQ(c->live(), 2) << cancel;
    }

    // account adding from these forms runs under REVIEW & EDIT>EDIT
    for (const char* sc : {"edit", "copy"}) {
        auto f7 = run("{F7}{Esc}", with(sc, {{"TRANS_OPTIONS", "f"}}));
        EXPECT_NE(f7->results.find("accounts TRANSACTIONS>REVIEW & EDIT>EDIT>ACCOUNTS \n"), std::string::npos)
            << sc << ": " << f7->results;
    }

    // in a closed year nothing is changed, copied or deleted
    const std::pair<const char*, const char*> refused[] = {{"edit", "edit 0 0\n"}, {"copy", "copy 0\n"},
                                                           {"delete", "delete 0\n"}};
    for (auto [sc, result] : refused) {
        // Option y sets the closed-year flag alone and the months stay open, so the refusal comes
        // from the flag and not from a date. The y after the snap would confirm a deletion if the
        // question were still asked.
        auto r = run("{snap}y", with(sc, {{"TRANS_OPTIONS", "y"}}));
        EXPECT_EQ(trim(r->message(0)), "LEDGER CLOSED FOR THE YEAR") << sc;
        // A refused edit reports slot 0, unlike a cancelled one, which reports the slot it had
        // opened.
        EXPECT_EQ(r->results, result);
        EXPECT_EQ(r->live(), 2) << sc;
    }
}

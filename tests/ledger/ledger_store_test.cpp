/*
 * Exercises the ledger store from creation through posting, account upkeep, reopening and fault
 * detection. Apart from the index parsing test, each test builds a ledger in its own temporary
 * directory, with LedgerFiles F for the records on disk and OpenLedger L for the state held in
 * memory. Operations take both and must keep them in step, so results are read from either side
 * and check_ledger, which lists faults and returns none for a sound ledger, is run afterwards.
 * Faults are planted by writing records directly, which leaves the totals derived from them stale.
 * Reopening into a fresh OpenLedger shows that the files alone carry the state.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "ledger/chains.h"
#include "ledger/chart.h"
#include "ledger/close.h"
#include "ledger/check.h"
#include "ledger/index.h"
#include "ledger/mbf.h"
#include "ledger/money.h"
#include "ledger/store.h"
#include "tests/support/test_ledger.h"
#include "tests/support/script_run.h"

using namespace kes;
using namespace kes::test;

// Comparing the joined fault list with an empty string makes a failure print the faults
// themselves. It is an EXPECT, so the test goes on after it.
#define EXPECT_SOUND(F, L) EXPECT_EQ(join(check_ledger(F, L)), "")

static std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(LedgerStore, CreateNewLedger) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "books", F, L);
    EXPECT_TRUE(std::filesystem::exists(d.path / "BOOKS.GL"));
    EXPECT_TRUE(std::filesystem::exists(d.path / "BOOKS.TRI"));
    // Five records of 200 bytes: 999.00 sits in record 5, behind category records such as 2
    // (expense) and 3 (asset). The first account a test adds therefore lands in record 6.
    EXPECT_EQ(std::filesystem::file_size(d.path / "BOOKS.ACD"), 5u * 200);
    EXPECT_EQ(std::filesystem::file_size(d.path / "BOOKS.BUG"), 2u * 128);
    EXPECT_EQ(std::filesystem::file_size(d.path / "BOOKS.TRD"), 0u);
    // An index line holds the account number times 100, its record number and the head of its
    // transaction chain: 999.00 becomes 99900, in record 5, with no transactions.
    EXPECT_EQ(slurp(d.path / "BOOKS.ACI"), "99900,5,0\r\n");
    EXPECT_EQ(slurp(d.path / "BOOKS.TRI"), "");
    LedgerHeader h = F.read_header();
    EXPECT_EQ(h.formatVersion, 245);
    EXPECT_EQ(h.budgetCount, 2);
    EXPECT_EQ(h.accountEntries, 1);
    EXPECT_EQ(h.newestTransaction, 0);
    EXPECT_EQ(h.oldestTransaction, 0);
    EXPECT_EQ(h.transactionFreeHead, 0);
    EXPECT_EQ(h.createdTime, "10:11:12");
    EXPECT_EQ(L.ledgerTitle, "TEST LEDGER");
    EXPECT_EQ(L.yearLabel, "1993");
    EXPECT_EQ(L.currentMonth, 1);
    // Month ends are days counted from the start of the fiscal year, so the second is 31 + 28 =
    // 59.
    EXPECT_EQ(L.currentMonthEnd, 31);
    EXPECT_EQ(L.nextMonthEnd, 59);
    AccountRecord ni = F.read_account(5);
    EXPECT_EQ(ni.key, "999.00");
    EXPECT_EQ(ni.description, "ACCUMULATED NET INCOME");
    EXPECT_EQ(F.read_account(2).description, "EXPENSE category activity");
    EXPECT_EQ(F.read_account(2).budgetRecord, 2);
    EXPECT_SOUND(F, L);
}

TEST(LedgerStore, PostingRulesAndLedgerBalance) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "B", F, L);
    add(F, L, "800", 1000);  // asset with opening balance
    add(F, L, "500");        // expense
    // from asset (second) to expense (first): asset down, expense up, ledger balance unchanged
    tx(F, L, 1, 10, "500", "800", 25.50);
    // A posting in the current month moves `current` alone; the opening 1000 stays in
    // broughtForward until a month is closed.
    EXPECT_EQ(acct(F, L, "800").current, -25.50);
    EXPECT_EQ(acct(F, L, "800").broughtForward, 1000);
    EXPECT_EQ(acct(F, L, "500").current, 25.50);
    EXPECT_EQ(L.ledgerBalance, 0);
    // one-sided: first-side expense of 10 raises the expense, lowers the ledger balance
    tx(F, L, 1, 11, "500", "", 10);
    // The ledger balance falls by a first-side amount and rises by a second-side amount. The 25.50
    // above cancelled itself out, while this 10 has no second side and leaves -10.
    EXPECT_EQ(acct(F, L, "500").current, 35.50);
    EXPECT_EQ(L.ledgerBalance, -10);
    EXPECT_EQ(F.read_header().ledgerBalance, -10);
    // amounts are stored rounded
    int r = tx(F, L, 1, 12, "500", "800", 0.125);
    // Half a cent rounds away from zero, so 0.125 is stored as 0.13 and that rounded amount is
    // what the totals below must use.
    EXPECT_EQ(F.read_transaction(r).amount, 0.13);
    // the category month totals
    EXPECT_EQ(F.read_account(2).monthEnd[1], round_cents(35.50 + 0.13));
    // The asset total is 25.50 + 0.13 with its sign turned; the one-sided 10 never touched an
    // asset, which is why this is not -35.63.
    EXPECT_EQ(F.read_account(3).monthEnd[1], -25.63);
    // a posting in the month after the current one
    tx(F, L, 2, 3, "500", "800", 7);
    // Activity after the current month is held apart in `later`. A category's monthEnd holds the
    // activity of that month alone, so month 2 shows 7 and not 35.63 + 7.
    EXPECT_EQ(acct(F, L, "500").later, 7);
    EXPECT_EQ(F.read_account(2).monthEnd[2], 7);
    EXPECT_EQ(acct(F, L, "500").openCount, 4);
    EXPECT_SOUND(F, L);
}

TEST(LedgerStore, ThousandPostingsExact) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "B", F, L);
    add(F, L, "800");
    add(F, L, "500");
    // 0.10 has no exact binary form, and adding it a thousand times in plain doubles drifts away
    // from 100. The exact comparisons below hold only if the running totals are brought back to
    // whole cents along the way.
    for (int i = 0; i < 1000; ++i) tx(F, L, 1, 1 + i % 28, "500", "800", 0.10);
    EXPECT_EQ(acct(F, L, "500").current, 100.00);
    EXPECT_EQ(acct(F, L, "800").current, -100.00);
    EXPECT_EQ(F.read_account(2).monthEnd[1], 100.00);
    EXPECT_SOUND(F, L);
}

TEST(LedgerStore, SubAccountPostings) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "B", F, L);
    // The refusal must leave nothing behind, since the same sub-account is added successfully two
    // lines further on.
    EXPECT_EQ(add_account(F, L, NewAccount{"500.10", "SUB", 0, {}}).message, kes::kMsgOpenMainFirst);  // main first
    add(F, L, "500");
    add(F, L, "500.10");
    add(F, L, "800");
    add(F, L, "800.01", 50);
    // The main account was opened with nothing, so the 50 comes from its sub-account alone. An
    // opening amount is carried to the main account and to the asset category in record 3.
    EXPECT_EQ(acct(F, L, "800").budgetOrOpening, 50);
    EXPECT_EQ(acct(F, L, "800").broughtForward, 50);
    EXPECT_EQ(F.read_account(3).budgetOrOpening, 50);
    tx(F, L, 1, 5, "500.10", "800.01", 12);
    EXPECT_EQ(acct(F, L, "500.10").current, 12);
    EXPECT_EQ(acct(F, L, "500").current, 12);
    // Amounts are carried up to the main account but the transaction count is not: it belongs to
    // the account the transaction names.
    EXPECT_EQ(acct(F, L, "500").openCount, 0);
    EXPECT_EQ(acct(F, L, "500.10").openCount, 1);
    EXPECT_EQ(acct(F, L, "800").current, -12);
    // Both 500 and 500.10 changed by 12, yet the category total is 12 and not 24, because it takes
    // in main accounts and those already contain their sub-accounts.
    EXPECT_EQ(F.read_account(2).monthEnd[1], 12);  // category once
    EXPECT_TRUE(has_sub_accounts(L, lookup_account_key(L, "500.00")));
    // Deleting the main account would leave 500.10 without one, so the sub-account has to go
    // first.
    EXPECT_EQ(delete_account(F, L, lookup_account_key(L, "500.00")).message, kes::kMsgDeleteSubFirst);
    EXPECT_SOUND(F, L);
}

TEST(LedgerStore, ClosedMonthPosting) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "B", F, L);
    add(F, L, "800");
    // close months 1..4 in the state (as the month close does) with an account opened in month 3
    L.closedMonths = 4;
    derive_calendar(L);
    EXPECT_EQ(L.currentMonth, 5);
    // closedMonths was set in memory only. The check compares the header with the state, so the
    // header must follow before the final soundness check can pass.
    rewrite_header(F, L);
    int p = add(F, L, "500");
    {
        // The account was added in month 5. Its record is edited so that it counts as active from
        // month 3, which puts the month 2 posting below before its first active month.
        AccountRecord r = F.read_account(L.accountRecords[p]);
        r.activeFrom = 3;
        F.write_account(L.accountRecords[p], r);
    }
    // The last argument is true for a posting into a month that is already closed, and false
    // elsewhere for open months.
    tx(F, L, 2, 10, "500", "800", 40, "CLOSED", true);
    AccountRecord r = acct(F, L, "500");
    // Month-end balances run on from the month of the posting: month 1 stays 0, and months 2 to 4
    // each carry the 40. The same 40 has to reach broughtForward, while `current` belongs to month
    // 5 and stays 0.
    EXPECT_EQ(r.monthEnd[1], 0);
    EXPECT_EQ(r.monthEnd[2], 40);
    EXPECT_EQ(r.monthEnd[3], 40);
    EXPECT_EQ(r.monthEnd[4], 40);
    EXPECT_EQ(r.broughtForward, 40);
    EXPECT_EQ(r.current, 0);
    // A posting before the first active month pulls that month back, here from 3 to 2. Otherwise
    // the account would hold a transaction from a time when it was not yet active, which the check
    // reports as a fault.
    EXPECT_EQ(r.activeFrom, 2);
    // The transaction is counted by the state of its month, so it goes into closedCount and leaves
    // openCount at 0.
    EXPECT_EQ(r.closedCount, 1);
    EXPECT_EQ(r.openCount, 0);
    EXPECT_EQ(F.read_account(2).monthEnd[2], 40);
    EXPECT_SOUND(F, L);
}

TEST(LedgerStore, DigitOverflow) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "B", F, L);
    add(F, L, "800");
    add(F, L, "500");
    // Month 1 is closed first because digitOverflow has entries for closed months only; the check
    // reports one that belongs to an open month.
    L.closedMonths = 1;
    derive_calendar(L);
    rewrite_header(F, L);
    // Two postings of 999999.99 bring the month-end balance to 1999999.98, which is past both
    // thresholds named below.
    tx(F, L, 1, 10, "500", "800", 999999.99, "BIG", true);
    tx(F, L, 1, 10, "500", "800", 999999.99, "BIG", true);
    EXPECT_EQ(L.digitOverflow[1], 2);  // 2000000 reaches 100000 and 1000000
    EXPECT_EQ(F.read_header().digitOverflow[1], 2);
    EXPECT_SOUND(F, L);
}

TEST(LedgerChains, OrderAndEnds) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "B", F, L);
    add(F, L, "800");
    add(F, L, "500");
    add(F, L, "400");
    int a = tx(F, L, 1, 10, "500", "800", 1);
    int b = tx(F, L, 1, 10, "500", "800", 2);  // same day: nearer the newest end
    EXPECT_EQ(L.newestTransaction, b);
    // Row 1 of the link tables is the date chain, row 2 the chain of the first-side account and
    // row 3 that of the second-side account. transactionLinks leads to the older neighbour and
    // transactionBackLinks to the newer one, so each pair must mirror the other.
    EXPECT_EQ(L.transactionLinks[1][b], a);
    EXPECT_EQ(L.transactionBackLinks[1][a], b);
    int c = tx(F, L, 1, 2, "500", "800", 3);  // oldest end
    EXPECT_EQ(L.oldestTransaction, c);
    EXPECT_EQ(acct(F, L, "500").oldestLink, c);
    // The sign of an account link tells which side of the target names the account: positive for
    // the first side, negative for the second. Transaction c has 500 on the first side and 800 on
    // the second, hence c here and -c there.
    EXPECT_EQ(acct(F, L, "800").oldestLink, -c);
    int e = tx(F, L, 1, 20, "800", "400", 4);  // 800 on the first side now: mixed slots
    int f = tx(F, L, 1, 15, "400", "800", 5);
    int r800 = L.accountRecords[lookup_account_key(L, "800.00")];
    // By now the chain of 800 runs from newest to oldest through e (20th), f (15th), b, a (both
    // 10th) and c (2nd). Only e has 800 on its first side, so the links after it are negative.
    EXPECT_EQ(account_head(L, r800), e);  // positive: slot 2 of e
    EXPECT_EQ(L.transactionLinks[2][e], -f);  // continues in slot 3 of f
    EXPECT_EQ(L.transactionBackLinks[3][f], e);
    EXPECT_EQ(L.transactionLinks[3][f], -b);
    EXPECT_SOUND(F, L);
    // delete the only ones in the middle and at both ends
    delete_transaction(F, L, f, false);
    // Taking f out joins its neighbours across different rows: row 2 of e now leads to b, and
    // stays negative because b names 800 on the second side.
    EXPECT_EQ(L.transactionLinks[2][e], -b);
    delete_transaction(F, L, c, false);
    // With c gone the oldest end moves up to a. Removing e below moves the newest end back to b in
    // the same way.
    EXPECT_EQ(L.oldestTransaction, a);
    delete_transaction(F, L, e, false);
    EXPECT_EQ(L.newestTransaction, b);
    EXPECT_SOUND(F, L);
    // a ledger with no transactions left
    delete_transaction(F, L, a, false);
    delete_transaction(F, L, b, false);
    EXPECT_EQ(L.newestTransaction, 0);
    EXPECT_EQ(L.oldestTransaction, 0);
    EXPECT_EQ(F.read_header().newestTransaction, 0);
    // The record of a deleted transaction stays in the file as a free one, marked by the date
    // 00-00.
    EXPECT_EQ(F.read_transaction(b).date, "00-00");
    EXPECT_SOUND(F, L);
    int slots = L.transactionSlots;
    int g = tx(F, L, 3, 1, "500", "", 9);
    EXPECT_EQ(L.transactionSlots, slots);  // reused a free slot
    // The slots were freed in the order f, c, e, a, b, and the one freed last is handed out first.
    EXPECT_EQ(g, b);
    EXPECT_SOUND(F, L);
}

TEST(LedgerChains, FullTableAndRecovery) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "B", F, L);
    add(F, L, "800");
    add(F, L, "500");
    {
        // fill 1200 slots at once through one batch (fast)
        LedgerBatch batch(F);
        for (int i = 0; i < kMaxTransactions; ++i) ASSERT_GT(tx(F, L, 1 + i % 12, 1 + i % 28, "500", "800", 1), 0);
        // The indexes are saved inside the batch so that they reach the disk in the same commit as
        // the records they describe.
        save_indexes(F, L);
        batch.commit();
    }
    EXPECT_TRUE(transaction_table_full(L));
    // A full table is reported by slot 0, not by an exception, so a caller has to test the result
    // of recording a transaction.
    EXPECT_EQ(tx(F, L, 1, 1, "500", "800", 1), 0);
    delete_transaction(F, L, 600, false);
    // Slot 600 is the only free one, so the new transaction has to take it.
    EXPECT_EQ(tx(F, L, 1, 1, "500", "800", 1), 600);
    EXPECT_EQ(acct(F, L, "500").openCount, 1200);
    EXPECT_SOUND(F, L);
    // reopen: the indexes on disk agree
    F.close();
    // The files are read into a fresh state, because checking L again would only show what memory
    // already held. The lower-case name must find the ledger that was made as B.
    OpenLedger M;
    open_ledger_files(d.path, "b", F, M);
    EXPECT_EQ(M.transactionSlots, 1200);
    EXPECT_SOUND(F, M);
}

TEST(LedgerAccounts, FullChartAndReuse) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "B", F, L);
    {
        LedgerBatch batch(F);
        // 299 accounts from 100 to 398, together with the 999.00 every new ledger has, fill the
        // chart to its 300 entries.
        for (int i = 0; i < 299; ++i) add(F, L, std::to_string(100 + i));
        batch.commit();
    }
    EXPECT_EQ(L.accountCount, 300);
    EXPECT_EQ(add_account(F, L, NewAccount{"850", "X", 0, {}}).message, kes::kMsgChartFull);
    int p = lookup_account_key(L, "150.00");
    int rec = L.accountRecords[p];
    DeleteResult dr = delete_account(F, L, p);
    EXPECT_TRUE(dr.removed);
    EXPECT_EQ(F.read_account(rec).key, "DELETE");
    // The freed record's number is kept, negated, in the last chart entry. The next account added
    // takes that record again instead of making the account file longer.
    EXPECT_EQ(L.accountRecords[300], -rec);
    EXPECT_SOUND(F, L);
    AccountResult ar = add_account(F, L, NewAccount{"850", "NEW", 0, {}});
    EXPECT_EQ(ar.message, 0);
    EXPECT_EQ(ar.record, rec);
    EXPECT_EQ(L.accountCount, 300);
    EXPECT_EQ(F.read_account(rec).key, "850.00");
    EXPECT_SOUND(F, L);
    // 999.00 is only ever deactivated
    DeleteResult ni = delete_account(F, L, lookup_account_key(L, "999.00"));
    // 999.00 is refused removal even with no transactions. It is marked inactive from the current
    // month, which is 1, and stays in the chart so that it can be restored.
    EXPECT_FALSE(ni.removed);
    EXPECT_EQ(acct(F, L, "999").inactiveMonth, 1);
    EXPECT_EQ(restore_account(F, L, lookup_account_key(L, "999.00")), 0);
    EXPECT_SOUND(F, L);
}

TEST(LedgerAccounts, DeactivateRestoreRules) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "B", F, L);
    add(F, L, "500", 1200);
    add(F, L, "500.01", 120);
    add(F, L, "800", 10);
    EXPECT_EQ(F.read_budget(1).budget[1], 0);
    // Category record 2 adds up the monthly budgets: 1200 / 12 + 120 / 12 = 110. Record 1 is the
    // income side and stays 0.
    EXPECT_EQ(F.read_budget(2).budget[1], 110);
    EXPECT_EQ(acct(F, L, "500").budgetOrOpening, 1320);
    tx(F, L, 1, 3, "500.01", "800", 5);
    // sub has transactions in an open month: cannot delete
    EXPECT_EQ(delete_account(F, L, lookup_account_key(L, "500.01")).message, kes::kMsgDeleteUntilClosed);
    EXPECT_EQ(delete_account(F, L, lookup_account_key(L, "500.00")).message, kes::kMsgDeleteSubFirst);
    // asset with opening balance is deactivated, not removed: refused while it has transactions
    EXPECT_EQ(delete_account(F, L, lookup_account_key(L, "800.00")).message, kes::kMsgDeleteUntilClosed);
    add(F, L, "810", 10);
    DeleteResult r = delete_account(F, L, lookup_account_key(L, "810.00"));
    EXPECT_FALSE(r.removed);
    EXPECT_EQ(acct(F, L, "810").inactiveMonth, 1);
    add(F, L, "600");
    add(F, L, "600.01", 60);
    // The sub-account is deactivated before its main account, and restoring has to go the other
    // way round.
    EXPECT_EQ(deactivate_account(F, L, lookup_account_key(L, "600.01")), 0);
    EXPECT_EQ(deactivate_account(F, L, lookup_account_key(L, "600.00")), 0);
    // A sub-account cannot come back while its main account is inactive. Zero means success, so
    // the 7 is a refusal; once 600.00 is restored the same call succeeds.
    EXPECT_EQ(restore_account(F, L, lookup_account_key(L, "600.01")), 7);
    EXPECT_EQ(restore_account(F, L, lookup_account_key(L, "600.00")), 0);
    EXPECT_EQ(restore_account(F, L, lookup_account_key(L, "600.01")), 0);
    // removing the budgeted sub takes its budget out of its main and category
    r = delete_account(F, L, lookup_account_key(L, "600.01"));
    // Unlike 810 with its opening balance, an expense account that has a budget but no
    // transactions is really removed.
    EXPECT_TRUE(r.removed);
    EXPECT_EQ(acct(F, L, "600").budgetOrOpening, 0);
    // 600.01 had raised the category total to 1380; removing it takes its 60 out again and leaves
    // 1200 + 120.
    EXPECT_EQ(F.read_account(2).budgetOrOpening, 1320);
    EXPECT_SOUND(F, L);
}

TEST(LedgerIndex, ParseAndFormat) {
    std::string fault;
    // The trailing 0x1A is the DOS end-of-file mark. It must end the text quietly and not be read
    // as part of another entry.
    auto a = parse_account_index("10005,17,-231\r\n99900,5,0\r\n\x1a", &fault);
    ASSERT_TRUE(a) << fault;
    EXPECT_EQ(a->size(), 2u);
    EXPECT_EQ((*a)[0].record, 17);
    EXPECT_EQ((*a)[0].head, -231);
    // Commas and line ends separate fields alike. The parser takes fields three at a time,
    // whatever lines they stand on, so three lines make one entry here.
    auto b = parse_account_index("10005\r\n17\r\n-231\r\n", &fault);  // line ends as separators
    ASSERT_TRUE(b);
    EXPECT_EQ(b->size(), 1u);
    // Two fields cannot fill an entry. The fault text has to say that three are needed, which the
    // next line looks for.
    EXPECT_FALSE(parse_account_index("10005,17\r\n", &fault));
    EXPECT_NE(fault.find("three"), std::string::npos);
    EXPECT_FALSE(parse_account_index("10005,x,3\r\n", &fault));
    EXPECT_FALSE(parse_account_index("10005,,3\r\n", &fault));
    // A slot is seven numbers: the day, then an older and a newer link for each of the three
    // chains. The first slot is spread over four lines and the second stands on one, and both
    // forms must be read from the same text.
    auto t = parse_transaction_index("37\r\n12,0\r\n-15,9\r\n0,0\r\n38,1,0,2,0,0,0\r\n", &fault);
    ASSERT_TRUE(t) << fault;
    ASSERT_EQ(t->size(), 2u);
    EXPECT_EQ((*t)[0].day, 37);
    EXPECT_EQ((*t)[0].older[1], -15);
    EXPECT_EQ((*t)[0].newer[1], 9);
    // The first 22 characters are exactly the first slot in the four-line form, so this also shows
    // that formatting undoes the parse.
    EXPECT_EQ(format_tri_slots(*t, TriForm::FourLines).substr(0, 22), "37\r\n12,0\r\n-15,9\r\n0,0\r\n");
    EXPECT_EQ(format_tri_slots({(*t)[0]}, TriForm::OneLine), "37,12,0,-15,9,0,0\r\n");
    EXPECT_FALSE(parse_transaction_index("1,2,3\r\n", &fault));
    // whole numbers, signs, fractions and exponents read as the C library reads them
    for (const char* n : {"0", "-0", "+17", "-231", "999999999", "-1000000000", "10005.5", "12.", "-.5", "1E2", "25e-1", "+3.75E+01"}) {
        auto e = parse_account_index(std::string(n) + ",5,0\r\n", &fault);
        ASSERT_TRUE(e) << n << ": " << fault;
        EXPECT_EQ((*e)[0].number, std::strtod(n, nullptr)) << n;
        // -0 compares equal to 0, so the comparison above would miss a lost sign; signbit catches
        // it.
        EXPECT_EQ(std::signbit((*e)[0].number), std::signbit(std::strtod(n, nullptr))) << n;
    }
    EXPECT_FALSE(parse_account_index("1234567890123,5,0\r\n", &fault));  // 13 digits
}

TEST(LedgerOpen, CheckNumberConversionOnce) {
    TempDir d;
    {
        LedgerFiles F;
        OpenLedger L;
        make_ledger(d.path, "OLD", F, L);
        add(F, L, "800");
        add(F, L, "500");
        tx(F, L, 1, 5, "500", "800", 3);
        int r = tx(F, L, 1, 6, "500", "800", 4);
        // plant the old int16 check number at offset 55
        TransactionBytes b;
        F.read_record(LedgerFile::Transactions, r, b.data());
        // The check number field is eight bytes, 55 to 62. It is blanked first so that only the
        // two bytes of the planted int16 have a meaning.
        for (int i = 55; i < 63; ++i) b[i] = ' ';
        put_i16(b.data() + 55, 1234);
        F.write_record(LedgerFile::Transactions, r, b.data());
        // recording moved the version on; set it back as an old ledger has it
        LedgerHeader h = F.read_header();
        EXPECT_EQ(h.formatVersion, 251);
        h.formatVersion = 245;
        // The version is set back after the transactions are recorded, because recording raises it
        // to 251 and a ledger at 251 would not be converted on opening.
        F.write_header(h, true);
    }
    LedgerFiles F;
    OpenLedger L;
    OpenSummary s = open_ledger_files(d.path, "old", F, L);
    EXPECT_TRUE(s.checkNumbersConverted);
    EXPECT_EQ(F.read_header().formatVersion, 251);
    TransactionBytes b;
    F.read_record(LedgerFile::Transactions, 2, b.data());
    // The same eight bytes now read as 1234 both ways. In the MBF double the first two bytes are
    // the lowest of the fraction, so leaving the old integer there shifts the value by far less
    // than the 1e-6 allowed on the next line.
    EXPECT_EQ(get_i16(b.data() + 55), 1234);
    EXPECT_NEAR(from_mbf(b.data() + 55), 1234.0, 1e-6);
    std::string before = slurp(F.path_of(LedgerFile::Transactions));
    F.close();
    OpenLedger M;
    // The header is at 251 now, so the second open must leave the file alone. Converting again
    // would treat numbers that are already in the new form as old ones.
    s = open_ledger_files(d.path, "OLD", F, M);
    EXPECT_FALSE(s.checkNumbersConverted);
    EXPECT_EQ(slurp(F.path_of(LedgerFile::Transactions)), before);
    EXPECT_SOUND(F, M);
}

TEST(LedgerOpen, CheckNumbersOfANewLedgerSurviveReopening) {
    TempDir d;
    {
        LedgerFiles F;
        OpenLedger L;
        make_ledger(d.path, "NEW", F, L);
        EXPECT_EQ(F.read_header().formatVersion, 245);
        add(F, L, "800");
        add(F, L, "500");
        TransactionRecord rec;
        rec.date = "01-05";
        rec.firstKey = "500.00";
        rec.secondKey = "800.00";
        rec.amount = 10;
        rec.description = "CHEQUE";
        rec.checkNumber = 123;
        // A new ledger starts at version 245, the one the open converts. Recording moves it to
        // 251, and without that step the next open would take the first bytes of this check number
        // for an old int16.
        record_transaction(F, L, rec, fiscal_day(1, 5, L.fiscalStartDay, L.februaryDays), false);
    }
    LedgerFiles F;
    OpenLedger L;
    open_ledger_files(d.path, "NEW", F, L);
    EXPECT_EQ(F.read_transaction(1).checkNumber, 123);
    EXPECT_SOUND(F, L);
}

TEST(LedgerOpen, RefusesOldFormatAndBadFiles) {
    TempDir d;
    {
        LedgerFiles F;
        OpenLedger L;
        make_ledger(d.path, "X", F, L);
        LedgerHeader h = F.read_header();
        h.formatVersion = 229;
        F.write_header(h, true);
    }
    LedgerFiles F;
    OpenLedger L;
    try {
        open_ledger_files(d.path, "X", F, L);
        FAIL();
    } catch (const LedgerRefused& e) {
        EXPECT_EQ(e.reason, LedgerRefused::Reason::OldFormat);
        EXPECT_EQ(e.code, kErrBadFile);
    }
    // A refused open leaves nothing half open: F is closed and L names no ledger. That is why both
    // can be used again for the second ledger below.
    EXPECT_FALSE(F.is_open());
    EXPECT_EQ(L.ledgerFile, "NONE");
    // truncated transaction file
    TempDir d2;
    {
        LedgerFiles G;
        OpenLedger M;
        make_ledger(d2.path, "Y", G, M);
        add(G, M, "500");
        tx(G, M, 1, 1, "500", "", 1);
    }
    // The file holds a single transaction, and at 63 bytes that record is no longer whole. The
    // message has to name the file at fault.
    std::filesystem::resize_file(d2.path / "Y.TRD", 63);
    try {
        open_ledger_files(d2.path, "Y", F, L);
        FAIL();
    } catch (const LedgerRefused& e) {
        EXPECT_NE(std::string(e.what()).find("Y.TRD"), std::string::npos) << e.what();
    }
}

TEST(LedgerCheck, FindsPlantedFaults) {
    TempDir d;
    {
        LedgerFiles F;
        OpenLedger L;
        make_ledger(d.path, "C", F, L);
        add(F, L, "800", 100);
        add(F, L, "500");
        for (int i = 1; i <= 5; ++i) tx(F, L, 1, i, "500", "800", i);
    }
    // Runs the check as a separate program on the files on disk. Its exit status is 0 for a sound
    // ledger and 1 when it finds a fault.
    const auto check = [&] { return kestest::run_program(KES_LEDGERCHECK, {d.path.string(), "c"}).status; };
    EXPECT_EQ(check(), 0);
    // a broken link in the .TRI
    std::string tri = slurp(d.path / "C.TRI");
    std::filesystem::copy_file(d.path / "C.TRI", d.path / "SAVE", std::filesystem::copy_options::overwrite_existing);
    auto slots = parse_transaction_index(tri, nullptr);
    ASSERT_TRUE(slots);
    (*slots)[2].older[0] = 1;  // slot 3 skips slot 2 in the date chain
    { std::ofstream(d.path / "C.TRI", std::ios::binary) << format_tri_slots(*slots, TriForm::FourLines); }
    EXPECT_EQ(check(), 1);
    {
        LedgerFiles F;
        OpenLedger L;
        // Opening runs the same kind of checks, so a ledger the program reports as faulty is
        // refused here as well.
        EXPECT_THROW(open_ledger_files(d.path, "C", F, L), LedgerRefused);
    }
    std::filesystem::copy_file(d.path / "SAVE", d.path / "C.TRI", std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(check(), 0);
    // transactions naming an account that is not in the chart, and one
    // whose key differs from a chart key only in its last character
    std::filesystem::copy_file(d.path / "C.TRD", d.path / "SAVE", std::filesystem::copy_options::overwrite_existing);
    {
        LedgerFiles F;
        OpenLedger L;
        open_ledger_files(d.path, "C", F, L);
        // 777.00 resembles no chart key, while 500.01 differs from 500.00 in its last character
        // alone. The second one fails if keys are compared over less than their full length.
        for (const auto& [slot, key] : {std::pair{2, "777.00"}, std::pair{4, "500.01"}}) {
            TransactionRecord t = F.read_transaction(slot);
            t.secondKey = key;
            F.write_transaction(slot, t);
        }
        LedgerImages images(F);
        const std::vector<std::string> faults = check_ledger(F, L);
        const std::string all = [&] { std::string a; for (const auto& f : faults) a += f + "\n"; return a; }();
        EXPECT_NE(all.find("transaction 2 names account '777.00', which is not in the chart"), std::string::npos) << all;
        EXPECT_NE(all.find("transaction 4 names account '500.01', which is not in the chart"), std::string::npos) << all;
        // Transaction 1 was left as it was, so naming it too would be a false report.
        EXPECT_EQ(all.find("transaction 1 names"), std::string::npos) << all;
    }
    std::filesystem::copy_file(d.path / "SAVE", d.path / "C.TRD", std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(check(), 0);
    // a wrong balance
    {
        LedgerFiles F;
        // Only the files are opened, with no state read or compared, so that one record can be
        // changed. Record 6 is account 800, the first one added after 999.00.
        F.open(d.path, "C");
        AccountRecord r = F.read_account(6);
        r.current += 1;
        F.write_account(6, r);
    }
    EXPECT_EQ(check(), 1);
    LedgerFiles F;
    OpenLedger L;
    try {
        open_ledger_files(d.path, "C", F, L);
        FAIL();
    } catch (const LedgerRefused& e) {
        EXPECT_EQ(e.reason, LedgerRefused::Reason::Damaged);
        EXPECT_NE(std::string(e.what()).find("current-month activity"), std::string::npos) << e.what();
    }
}

// Random adds, changes and deletes of transactions and accounts; the check
// is clean after every step and the balances equal an independent sum.
TEST(LedgerProperty, RandomOperations) {
    for (int seed = 1; seed <= 3; ++seed) {
        TempDir d;
        LedgerFiles F;
        OpenLedger L;
        make_ledger(d.path, "P", F, L);
        std::mt19937 rng(seed);
        // The test's own picture of each live transaction, kept in whole cents so that the sums at
        // the end involve no rounding.
        struct Tx { std::string a, b; int64_t cents; };
        std::map<int, Tx> live;  // slot -> transaction
        std::vector<std::string> keys = {"999.00"};
        auto pick = [&](auto& v) { return v[rng() % v.size()]; };
        for (int step = 0; step < 300; ++step) {
            int op = rng() % 10;
            // Until three accounts exist, every step tries to add one, so that postings have
            // accounts to choose from.
            if (op < 2 || keys.size() < 3) {
                static const int mains[] = {100, 150, 400, 450, 800, 850, 900, 950};
                int main = mains[rng() % 8];
                int sub = (rng() % 3 == 0) ? 0 : static_cast<int>(rng() % 5);
                // Main 450 with sub 3 gives 45003, the key 450.03; sub 0 gives the main account
                // itself.
                std::string key = key_of_account_number(main * 100 + sub);
                NewAccount na{key, "ACC " + key, 0, {}};
                if (rng() % 2) na.amount = round_cents((rng() % 100000) / 100.0);
                // Twelve rounded twelfths need not add up to the yearly amount: 100.00 gives 12
                // times 8.33, which is 99.96. The ledger must count as sound all the same.
                for (int m = 1; m <= 12; ++m) na.monthly[m] = round_cents(na.amount / 12);
                AccountResult r = add_account(F, L, na);
                if (r.message == 0) {
                    keys.push_back(key);
                } else {
                    // Random keys repeat, and a sub-account may come up before its main account.
                    // These two refusals are expected and leave the model unchanged; any other one
                    // is an error.
                    EXPECT_TRUE(r.message == kes::kMsgAccountOnFile || r.message == kes::kMsgOpenMainFirst) << r.message;
                }
            } else if (op < 6 || live.empty()) {
                // The two picks are independent, so a transaction may name one account on both
                // sides, or a main account and its own sub-account.
                std::string a = pick(keys), b = pick(keys);
                if (rng() % 5 == 0) a = "";
                else if (rng() % 5 == 0) b = "";
                if (a.empty() && b.empty()) a = keys[0];
                int64_t cents = 1 + rng() % 50000;
                int m = 1 + rng() % 2, dd = 1 + rng() % 28;
                int r = tx(F, L, m, dd, a, b, cents / 100.0, "R");
                ASSERT_GT(r, 0);
                live[r] = {a, b, cents};
            } else if (op < 8) {
                // The branch above also takes every step on which `live` is empty, so there is
                // always an entry to choose here and the remainder is never taken by zero.
                auto it = live.begin();
                std::advance(it, rng() % live.size());
                delete_transaction(F, L, it->first, false);
                live.erase(it);
            } else if (op < 9) {
                auto it = live.begin();
                std::advance(it, rng() % live.size());
                TransactionRecord rec;
                rec.date = format_month_day(1 + rng() % 2, 1 + rng() % 28);
                rec.firstKey = pick(keys);
                rec.secondKey = pick(keys);
                int64_t cents = 1 + rng() % 50000;
                rec.amount = cents / 100.0;
                // A change keeps the transaction in its slot, even when date, accounts and amount
                // are all new, so the model replaces the entry under the same number.
                change_transaction(F, L, it->first, rec, fiscal_day_of_date(L, rec.date), false);
                it->second = {rec.firstKey, rec.secondKey, cents};
            } else {
                // delete (remove or deactivate) a random account
                int live_n = live_account_count(L);
                int p = 1 + rng() % live_n;
                // The key is read before the delete, since removing an account shifts the chart
                // positions behind it.
                std::string key = key_of_account_number(index_number_at(L, p));
                DeleteResult dr = delete_account(F, L, p);
                if (dr.removed) {
                    keys.erase(std::find(keys.begin(), keys.end(), key));
                } else if (dr.message == 0) {
                    // Message 0 without removal means the account was deactivated. It is restored
                    // at once, so every key in `keys` stays open to postings and no main account
                    // is inactive when its sub-account is restored. A message other than 0 is a
                    // refusal and changes nothing.
                    EXPECT_EQ(restore_account(F, L, lookup_account_key(L, key)), 0);
                }
            }
            std::vector<std::string> v = check_ledger(F, L);
            ASSERT_EQ(join(v), "") << "seed " << seed << " step " << step;
        }
        // independent sums
        std::map<std::string, int64_t> bal;
        int64_t ledger = 0;
        for (auto& [slot, t] : live) {
            for (int side = 1; side <= 2; ++side) {
                const std::string& k = side == 1 ? t.a : t.b;
                if (k.empty()) continue;
                int c = category_of_number(L, account_number_of_key(k));
                bal[k] += sign_of(side, c) * t.cents;
                // A posting to a sub-account counts for its main account too: 45003 / 100 * 100 is
                // 45000, the key 450.00.
                if (!is_main_account(account_number_of_key(k)))
                    bal[key_of_account_number(account_number_of_key(k) / 100 * 100)] += sign_of(side, c) * t.cents;
                ledger += side == 1 ? -t.cents : t.cents;
            }
        }
        EXPECT_EQ(to_cents(L.ledgerBalance), ledger);
        for (auto& k : keys) {
            AccountRecord r = acct(F, L, k);
            int c = category_of_number(L, account_number_of_key(k));
            // For income and expense accounts budgetOrOpening is a yearly budget and no part of
            // the balance, so their sum starts from zero.
            int64_t opening = is_income_or_expense(c) ? 0 : to_cents(r.budgetOrOpening);
            // The three fields split one balance by time into closed months, the current month and
            // what comes after it. Only their sum can be compared with postings added up without
            // regard to month.
            EXPECT_EQ(to_cents(r.broughtForward) + to_cents(r.current) + to_cents(r.later), opening + bal[k]) << k;
        }
        // and the ledger reopens sound
        F.close();
        OpenLedger M;
        EXPECT_NO_THROW(open_ledger_files(d.path, "P", F, M));
    }
}

// Closes months 1..n through the store's month close.
static void close_months(LedgerFiles& F, OpenLedger& L, int n) {
    while (closed_months(L) < n) close_month(F, L);
}

// The category totals, the digit-overflow table and the active-from month,
// the fields of an account and a transaction record and the budget free
// list: a sound ledger with budgeted sub-accounts passes; each planted fault
// is named. The totals count main accounts only (each carries its subs).
TEST(LedgerCheck, TotalsDigitTableAndActiveFrom) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "T", F, L);
    add(F, L, "100", 1200);
    add(F, L, "100.01", 600);
    add(F, L, "500", 2400);
    add(F, L, "500.02", 120);
    add(F, L, "800", 50);
    add(F, L, "800.01", 25);
    // Four months are closed so that month 5 is current. The cases need closed months with
    // balances as well as months not yet reached.
    close_months(F, L, 4);
    int late = add(F, L, "810");  // added in month 5
    const int live = tx(F, L, 5, 2, "500.02", "800.01", 7);
    ASSERT_EQ(join(check_ledger(F, L)), "");
    EXPECT_EQ(F.read_budget(1).budget[3], 150);  // main 100 with its sub: 100 + 50
    EXPECT_EQ(F.read_account(kIncome).budgetOrOpening, 1800);
    // 50 from main 800 plus 25 from its sub-account. The sub-account's 25 is already in its main
    // account and must not be added once more.
    EXPECT_EQ(F.read_account(kAsset).budgetOrOpening, 75);

    // Record numbers are kept because they stay the same when the chart is reordered, unlike chart
    // positions.
    const int r100 = L.accountRecords[lookup_account_key(L, "100.00")];
    const int r810 = L.accountRecords[late];
    const int r50002 = L.accountRecords[lookup_account_key(L, "500.02")];
    const int budget50002 = F.read_account(r50002).budgetRecord;
    // Budget records 1 and 2 belong to the income and expense categories, so an account's own
    // record is 3 or higher.
    ASSERT_GE(budget50002, 3);
    const std::string b50002 = std::to_string(budget50002), t = "transaction " + std::to_string(live);
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::string expect;
    };
    auto editBudget = [&](int b, int m, double v) {
        BudgetRecord br = F.read_budget(b);
        br.budget[m] = v;
        F.write_budget(b, br);
    };
    // Like the other edit helpers, this rewrites one record and nothing that depends on it, and
    // the disagreement that results is the planted fault.
    auto editAccount = [&](int rec, auto change) {
        AccountRecord r = F.read_account(rec);
        change(r);
        F.write_account(rec, r);
    };
    auto editTransaction = [&](auto change) {
        TransactionRecord r = F.read_transaction(live);
        change(r);
        F.write_transaction(live, r);
    };
    // In a free budget record the owner field links to the next free one: 0 ends the list, and a
    // record that names itself makes a loop.
    auto setOwner = [&](int b, int owner) {
        BudgetRecord br = F.read_budget(b);
        br.owner = static_cast<int16_t>(owner);
        F.write_budget(b, br);
    };
    // Each case names the text that has to appear among the faults; other faults may come with it.
    // The wrong totals are what a particular mistake would give: counting the sub-account twice
    // makes 100 + 50 + 50 = 200 for the month and 1800 + 600 = 2400 for the year.
    const std::vector<Case> cases = {
        {"income budget total counts the sub-account twice", [&] { editBudget(1, 3, 200); },
         "INCOME budget total of month 3 (budget record 1) is 200.00 but its main accounts give 150.00"},
        {"expense budget total of month 12", [&] { editBudget(2, 12, 0); }, "EXPENSE budget total of month 12"},
        {"a main account's budget moves away from the total", [&] { editBudget(F.read_account(r100).budgetRecord, 1, 1); },
         "INCOME budget total of month 1"},
        {"annual total counts the sub-account twice",
         [&] { editAccount(kIncome, [](AccountRecord& r) { r.budgetOrOpening = 2400; }); },
         "category INCOME total of opening amounts is 2400.00 but its accounts give 1800.00"},
        {"category names another budget record", [&] { editAccount(kAsset, [](AccountRecord& r) { r.budgetRecord = 1; }); },
         "category ASSET names budget record 1 instead of 0"},
        {"digit-overflow entry of an open month",
         [&] { L.digitOverflow[5] = 1; rewrite_header(F, L); }, "digit-overflow entry of month 5 is 1 but that month is not closed"},
        {"digit-overflow entry of month 13", [&] { L.digitOverflow[13] = 2; rewrite_header(F, L); }, "month 13 is 2"},
        {"negative digit-overflow entry", [&] { L.digitOverflow[2] = -1; rewrite_header(F, L); }, "month 2 is negative"},
        {"header and state disagree on the table", [&] { L.digitOverflow[1] = 1; }, "digit-overflow entry (offset 93)"},
        {"active from a negative month", [&] { editAccount(r810, [](AccountRecord& r) { r.activeFrom = -1; }); },
         "account 810.00 is active from month -1, outside 1..5"},
        {"active from a month not yet reached", [&] { editAccount(r810, [](AccountRecord& r) { r.activeFrom = 6; }); },
         "outside 1..5"},
        // an account record against its index entry and the postings
        {"category digit", [&] { editAccount(r810, [](AccountRecord& r) { r.categoryDigit = '9'; }); },
         "account 810.00 has category digit '9'"},
        {"another key in the record", [&] { editAccount(r810, [](AccountRecord& r) { r.key = "811.00"; }); },
         "(810.00) points to record " + std::to_string(r810) + " holding account '811.00'"},
        {"a closed month's balance", [&] { editAccount(r100, [](AccountRecord& r) { r.monthEnd[2] += 1; }); },
         "account 100.00 month-end balance of month 2 is"},
        // a transaction record's own fields
        {"a live transaction dated free", [&] { editTransaction([](TransactionRecord& r) { r.date = kFreeDate; }); },
         t + " has a fiscal day but is dated 00-00 (free)"},
        {"an unreadable date", [&] { editTransaction([](TransactionRecord& r) { r.date = "13-40"; }); },
         t + " has an unreadable date '13-40'"},
        {"a date of another day", [&] { editTransaction([](TransactionRecord& r) { r.date = "05-09"; }); },
         t + " dated 05-09 has fiscal day"},
        {"a fraction of a cent", [&] { editTransaction([](TransactionRecord& r) { r.amount = 7.005; }); },
         t + " has an amount that is not a positive number of cents"},
        {"a negative amount", [&] { editTransaction([](TransactionRecord& r) { r.amount = -7; }); },
         t + " has an amount that is not a positive number of cents"},
        {"no account on either side", [&] { editTransaction([](TransactionRecord& r) { r.firstKey = r.secondKey = ""; }); },
         t + " names no account"},
        {"a key one character short", [&] { editTransaction([](TransactionRecord& r) { r.firstKey = "500.0"; }); },
         t + " names account '500.0', which is not in the chart"},
        // the budget records' free list
        {"an account's budget record heads the free list",
         [&] { setOwner(budget50002, 0); L.budgetFreeHead = static_cast<int16_t>(budget50002); rewrite_header(F, L); },
         "budget record " + b50002 + " is both free and in use"},
        {"a free list that comes back to itself",
         [&] { setOwner(budget50002, budget50002); L.budgetFreeHead = static_cast<int16_t>(budget50002); rewrite_header(F, L); },
         "the budget free list loops"},
        {"a budget record no account names", [&] { editAccount(r50002, [](AccountRecord& r) { r.budgetRecord = 0; }); },
         "budget record " + b50002 + " is neither an account's nor on the free list"},
    };
    for (const Case& c : cases) {
        // plant on a copy of the sound state, then restore both
        OpenLedger saved = L;
        // The records are saved as raw bytes, so restoring them brings back the exact contents
        // whatever field a case changed.
        std::vector<std::array<uint8_t, kAccountLength>> acd;
        for (int r = 1; r <= F.record_count(LedgerFile::Accounts); ++r) {
            acd.emplace_back();
            F.read_record(LedgerFile::Accounts, r, acd.back().data());
        }
        std::vector<std::array<uint8_t, kBudgetLength>> bug;
        for (int r = 1; r <= F.record_count(LedgerFile::Budgets); ++r) {
            bug.emplace_back();
            F.read_record(LedgerFile::Budgets, r, bug.back().data());
        }
        TransactionBytes trd;
        F.read_record(LedgerFile::Transactions, live, trd.data());
        c.plant();
        std::string faults = join(check_ledger(F, L));
        EXPECT_NE(faults.find(c.expect), std::string::npos) << c.name << ":\n" << faults;
        static_cast<OpenLedger&>(L) = saved;
        // Some cases change header fields through L and write them out, so after the state is put
        // back the header has to be written again.
        rewrite_header(F, L);
        for (size_t r = 0; r < acd.size(); ++r) F.write_record(LedgerFile::Accounts, static_cast<int>(r + 1), acd[r].data());
        for (size_t r = 0; r < bug.size(); ++r) F.write_record(LedgerFile::Budgets, static_cast<int>(r + 1), bug[r].data());
        F.write_record(LedgerFile::Transactions, live, trd.data());
        // Checked with ASSERT because a fault left over from this case would show up in all the
        // following ones and blame them.
        ASSERT_EQ(join(check_ledger(F, L)), "") << "after " << c.name;
    }

    // active-from: a posting into an earlier closed month lowers it on the
    // account named, not on its main account; an account active from after
    // one of its own transactions is a fault
    int subPos = add(F, L, "810.01");
    const int r81001 = L.accountRecords[subPos];
    // The account was opened in month 5 and month 2 is closed, so this posting moves its first
    // active month back from 5 to 2.
    tx(F, L, 2, 10, "810.01", "", 3, "BACK", true);
    EXPECT_EQ(F.read_account(r81001).activeFrom, 2);
    EXPECT_EQ(F.read_account(r810).activeFrom, 5);
    EXPECT_SOUND(F, L);
    // Month 3 lies within the allowed 1 to 5, so the range check has nothing to say; only the
    // transaction in month 2 shows that it is wrong.
    editAccount(r81001, [](AccountRecord& r) { r.activeFrom = 3; });
    EXPECT_NE(join(check_ledger(F, L)).find("account 810.01 is active from month 3 but has a transaction in month 2"),
              std::string::npos);
}

// Editing an account: description and pending amount changes reach the
// account, its main account, the category total and the budget records in
// one batch.
TEST(LedgerAccounts, ChangeAccount) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "E", F, L);
    add(F, L, "500", 1200);     // 100.00 a month
    add(F, L, "500.02", 120);   // 10.00 a month
    add(F, L, "800", 50);
    add(F, L, "800.01", 25);
    // Saving clears the change flags, so accountsChanged being set below can come only from
    // change_account.
    save_indexes(F, L);
    const int p = lookup_account_key(L, "500.02");
    AccountChange ch;
    ch.description = "A MUCH LONGER DESCRIPTION NOW!";
    // The amounts are differences to be added, not new values: the sub-account goes from 120 to
    // 360, and each month from 10 to 30.
    ch.amountChange = 240;
    for (int m = 1; m <= 12; ++m) ch.monthlyChanges[m] = 20;
    ch.monthlyChanges[12] = 20.004;  // rounded to cents
    EXPECT_TRUE(change_account(F, L, p, ch));
    EXPECT_TRUE(L.accountsChanged);
    AccountRecord sub = acct(F, L, "500.02"), main = acct(F, L, "500");
    EXPECT_EQ(sub.description, "A MUCH LONGER DESCRIPTION NOW!");
    // The new description has 30 characters and becomes the longest in the ledger, a figure kept
    // in both the state and the header.
    EXPECT_EQ(L.longestDescription, 30);
    EXPECT_EQ(F.read_header().longestDescription, 30);
    EXPECT_EQ(sub.budgetOrOpening, 360);
    EXPECT_EQ(main.budgetOrOpening, 1200 + 120 + 240);
    EXPECT_EQ(F.read_account(kExpense).budgetOrOpening, 1560);
    EXPECT_EQ(F.read_budget(sub.budgetRecord).budget[12], 30);
    // The main account's month was 100 + 10 = 110 and takes the same 20. The category in budget
    // record 2 contains this main account alone, so it shows 130 as well.
    EXPECT_EQ(F.read_budget(main.budgetRecord).budget[12], 130);
    EXPECT_EQ(F.read_budget(2).budget[12], 130);
    EXPECT_EQ(main.description, "ACCOUNT");
    EXPECT_SOUND(F, L);

    // an opening balance change of an asset sub-account with closed months
    close_months(F, L, 2);
    ASSERT_EQ(join(check_ledger(F, L)), "");
    AccountChange op;
    op.description = "SAVINGS";
    op.amountChange = -10.125;
    op.monthlyChanges[1] = 99;  // no monthly budgets for an asset account
    EXPECT_TRUE(change_account(F, L, lookup_account_key(L, "800.01"), op));
    AccountRecord s8 = acct(F, L, "800.01"), m8 = acct(F, L, "800");
    // The change is rounded before it is added: -10.125 becomes -10.13, and 25 - 10.13 = 14.87.
    // Rounding the sum 14.875 instead would give 14.88.
    EXPECT_EQ(s8.budgetOrOpening, 14.87);
    EXPECT_EQ(s8.broughtForward, 14.87);
    // An opening balance is part of every later balance, so the ends of the closed months move
    // with it, on the account and on its main account.
    EXPECT_EQ(s8.monthEnd[2], 14.87);
    EXPECT_EQ(s8.budgetRecord, 0);
    EXPECT_EQ(m8.budgetOrOpening, 64.87);
    EXPECT_EQ(m8.monthEnd[1], 64.87);
    EXPECT_EQ(F.read_account(kAsset).budgetOrOpening, 64.87);
    EXPECT_SOUND(F, L);

    // nothing changed: nothing written, the flag left as it is
    save_indexes(F, L);
    AccountChange same;
    same.description = "SAVINGS";
    // A false result means that nothing was different. The flag was cleared just before, so it
    // would show a needless write.
    EXPECT_FALSE(change_account(F, L, lookup_account_key(L, "800.01"), same));
    EXPECT_FALSE(L.accountsChanged);

    // what the account screen does not allow
    AccountChange blank;
    blank.description = "   ";
    EXPECT_THROW(change_account(F, L, lookup_account_key(L, "800.01"), blank), std::invalid_argument);
    EXPECT_THROW(change_account(F, L, live_account_count(L) + 1, same), std::invalid_argument);
    EXPECT_EQ(deactivate_account(F, L, lookup_account_key(L, "500.02")), 0);
    EXPECT_THROW(change_account(F, L, lookup_account_key(L, "500.02"), ch), std::invalid_argument);
    // The refused change must not have been applied in part, so the amount is still the 360 from
    // before.
    EXPECT_EQ(acct(F, L, "500.02").budgetOrOpening, 360);
    // With all twelve months closed there is no open month left, and even the change accepted
    // above is now refused.
    L.closedMonths = 12;
    derive_calendar(L);
    EXPECT_THROW(change_account(F, L, lookup_account_key(L, "800.01"), op), std::invalid_argument);
    EXPECT_EQ(acct(F, L, "800.01").budgetOrOpening, 14.87);
}

// The change flags mean "changed since the last save on leaving": every
// operation saves both index files at once (crash safety) and sets its flag;
// save_indexes rewrites ".TRI" only when transactions changed and clears both.
TEST(LedgerStore, ChangeFlagsUntilLeaveSave) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "G", F, L);
    EXPECT_FALSE(L.accountsChanged || L.transactionsChanged);
    struct stat st;
    // A rewrite puts a new file under the old name, so a changed inode number shows that the index
    // was rewritten even when its contents are the same. Zero stands for a file that cannot be
    // found.
    auto ino = [&](const char* f) { return ::stat((d.path / f).c_str(), &st) == 0 ? st.st_ino : 0; };

    add(F, L, "500");
    add(F, L, "800");
    EXPECT_TRUE(L.accountsChanged);
    EXPECT_FALSE(L.transactionsChanged);
    save_indexes(F, L);
    EXPECT_FALSE(L.accountsChanged || L.transactionsChanged);

    int r = tx(F, L, 1, 5, "500", "800", 12);
    EXPECT_TRUE(L.transactionsChanged);
    EXPECT_FALSE(L.accountsChanged);
    {
        // already on disk before the leave-save
        LedgerFiles G;
        OpenLedger M;
        OpenOptions o;
        o.readOnly = true;
        // A second, read-only open sees only what is on disk. Finding the transaction there proves
        // that recording it saved the indexes without waiting for save_indexes.
        open_ledger_files(d.path, "G", G, M, o);
        EXPECT_EQ(M.transactionDays[r], 5);
        // accountNewest is indexed by record number less 4, so record 5, the first account record,
        // has index 1.
        EXPECT_EQ(M.accountNewest[L.accountRecords[lookup_account_key(L, "500.00")] - 4], r);
    }
    auto tri = ino("G.TRI"), aci = ino("G.ACI");
    save_indexes(F, L);
    EXPECT_NE(ino("G.TRI"), tri);
    // The account index holds the head of each account's chain, so a new transaction makes both
    // index files due for rewriting.
    EXPECT_NE(ino("G.ACI"), aci);
    EXPECT_FALSE(L.accountsChanged || L.transactionsChanged);

    // account operations set the accounts flag only: ".TRI" stays as it is
    for (int step = 0; step < 4; ++step) {
        switch (step) {
            case 0: add(F, L, "600"); break;
            case 1: EXPECT_EQ(deactivate_account(F, L, lookup_account_key(L, "600.00")), 0); break;
            case 2: EXPECT_EQ(restore_account(F, L, lookup_account_key(L, "600.00")), 0); break;
            case 3: EXPECT_TRUE(delete_account(F, L, lookup_account_key(L, "600.00")).removed); break;
        }
        EXPECT_TRUE(L.accountsChanged) << step;
        EXPECT_FALSE(L.transactionsChanged) << step;
        // The inode numbers are taken after the operation, which saves the index files itself;
        // what is compared is the effect of save_indexes alone.
        tri = ino("G.TRI");
        aci = ino("G.ACI");
        save_indexes(F, L);
        EXPECT_EQ(ino("G.TRI"), tri) << step;
        EXPECT_NE(ino("G.ACI"), aci) << step;
        EXPECT_FALSE(L.accountsChanged) << step;
    }
    // nothing changed since: the leave-save rewrites neither
    tri = ino("G.TRI");
    aci = ino("G.ACI");
    save_indexes(F, L);
    EXPECT_EQ(ino("G.TRI"), tri);
    EXPECT_EQ(ino("G.ACI"), aci);
    delete_transaction(F, L, r, false);
    EXPECT_TRUE(L.transactionsChanged);
    EXPECT_SOUND(F, L);
}

TEST(LedgerAccounts, DeletingAnInactiveAccountLeavesIt) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "I", F, L);
    add(F, L, "500", 1200);
    ASSERT_EQ(deactivate_account(F, L, lookup_account_key(L, "500.00")), 0);
    const int entries = L.accountCount;
    DeleteResult r = delete_account(F, L, lookup_account_key(L, "500.00"));
    // Message 0 means only that the request was not refused. `removed` tells whether the account
    // is gone, and here it is not.
    EXPECT_EQ(r.message, 0);
    EXPECT_FALSE(r.removed);
    EXPECT_NE(lookup_account_key(L, "500.00"), 0);
    EXPECT_EQ(acct(F, L, "500").inactiveMonth, 1);
    EXPECT_EQ(acct(F, L, "500").budgetOrOpening, 1200);
    EXPECT_EQ(L.accountCount, entries);
    EXPECT_SOUND(F, L);
}

// Whole-file images serve reads only while they are the files: a write that
// reaches the disk (direct or by a commit) replaces them by the files.
TEST(LedgerFiles, ImagesNeverStandForOlderRecords) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "books", F, L);
    add(F, L, "100.00");
    tx(F, L, 1, 5, "100.00", "", 12.34, "FIRST");
    const int accounts = F.record_count(LedgerFile::Accounts);
    F.load_images();
    ASSERT_TRUE(F.images_loaded());
    EXPECT_EQ(F.read_transaction(1).description, "FIRST");
    EXPECT_EQ(F.record_count(LedgerFile::Accounts), accounts);
    uint8_t buf[kTransactionLength];
    // With images loaded, a record number past the end must still raise the error and not read
    // beyond the buffer; the ledger has one transaction.
    EXPECT_THROW(F.read_record(LedgerFile::Transactions, 2, buf), DosError);
    // direct write of one record
    TransactionRecord t = F.read_transaction(1);
    t.description = "SECOND";
    // Outside a batch a write goes straight to the disk, so the loaded image would be out of date
    // from here on and has to be dropped.
    F.write_transaction(1, t);
    EXPECT_FALSE(F.images_loaded());
    EXPECT_EQ(F.read_transaction(1).description, "SECOND");
    // a batch: staged images over the file images, then the commit
    F.load_images();
    tx(F, L, 1, 6, "100.00", "", 1.00, "THIRD");
    // Recording commits a batch of its own, and the commit drops the images just as a direct write
    // does.
    EXPECT_FALSE(F.images_loaded());
    EXPECT_EQ(F.read_transaction(2).description, "THIRD");
    EXPECT_EQ(F.record_count(LedgerFile::Transactions), 2);
    // an aborted batch leaves the images as they were
    F.load_images();
    F.begin_batch();
    t.description = "DROPPED";
    F.write_transaction(1, t);
    // Inside a batch a read finds the staged record before the image, so an operation sees its own
    // writes before they are committed.
    EXPECT_EQ(F.read_transaction(1).description, "DROPPED");
    F.abort_batch();
    // The aborted batch never reached the disk, so the images still match the files and stay in
    // use.
    EXPECT_TRUE(F.images_loaded());
    EXPECT_EQ(F.read_transaction(1).description, "SECOND");
    F.drop_images();
    EXPECT_EQ(F.read_transaction(1).description, "SECOND");
    EXPECT_SOUND(F, L);
    // the open leaves no images behind
    F.close();
    open_ledger_files(d.path, "BOOKS", F, L);
    EXPECT_FALSE(F.images_loaded());
}

// The check keeps the date and the amount of every slot it reads: a free
// slot still dated is found (unless undated free records are allowed), and
// every live amount counts in the balances it expects.
TEST(LedgerCheck, FreeSlotDatesAndLiveAmounts) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "C", F, L);
    add(F, L, "800", 100);
    add(F, L, "500");
    std::vector<int> slots;
    for (int i = 1; i <= 4; ++i) slots.push_back(tx(F, L, 1, i, "500", "800", 10 * i));
    delete_transaction(F, L, slots[1], false);
    ASSERT_EQ(join(check_ledger(F, L)), "");
    ASSERT_EQ(L.transactionDays[slots[1]], 0);

    TransactionRecord freed = F.read_transaction(slots[1]);
    ASSERT_EQ(freed.date, kFreeDate);
    freed.date = "01-02";
    F.write_transaction(slots[1], freed);
    // The whole text is compared, not just searched, so this also shows that the stray date causes
    // no second fault.
    EXPECT_EQ(join(check_ledger(F, L)),
              "free slot " + std::to_string(slots[1]) + " is dated '01-02', not 00-00\n");
    CheckOptions lenient;
    lenient.allowUndatedFreeRecords = true;
    EXPECT_EQ(join(check_ledger(F, L, lenient)), "");
    freed.date = kFreeDate;
    F.write_transaction(slots[1], freed);
    ASSERT_EQ(join(check_ledger(F, L)), "");

    // the last live slot's amount changed by a cent: the balances no longer add up
    TransactionRecord last = F.read_transaction(slots[3]);
    // The record alone goes from 40 to 40.01, while the balances of both accounts still contain
    // 40. The last slot is used so that a check stopping one slot early would miss it.
    last.amount = 40.01;
    F.write_transaction(slots[3], last);
    const std::string faults = join(check_ledger(F, L));
    EXPECT_NE(faults.find("500"), std::string::npos) << faults;
    EXPECT_NE(faults.find("800"), std::string::npos) << faults;
}

// A change of the description and check number alone rewrites that one
// record's two fields: every other byte of every ledger file stays.
TEST(LedgerStore, TextOnlyChangeRewritesTheRecordAlone) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "T", F, L);
    add(F, L, "800");
    add(F, L, "500");
    tx(F, L, 1, 5, "500", "800", 10, "FIRST");
    const int r = tx(F, L, 1, 9, "500", "800", 20, "SECOND");
    const LedgerFile files[] = {LedgerFile::Header, LedgerFile::Accounts, LedgerFile::Budgets,
                                LedgerFile::Transactions, LedgerFile::AccountIndex, LedgerFile::TransactionIndex};
    std::map<int, std::string> before;
    for (LedgerFile f : files) before[static_cast<int>(f)] = slurp(F.path_of(f));
    const OpenLedger stateBefore = L;

    // This call takes no date, accounts or amount, so no balance, chain or index depends on what
    // it changes.
    change_transaction_text(F, L, r, "SECOND, RENAMED", 1207);

    const TransactionRecord t = F.read_transaction(r);
    EXPECT_EQ(t.description, "SECOND, RENAMED");
    EXPECT_EQ(t.checkNumber, 1207);
    EXPECT_EQ(t.amount, 20);
    EXPECT_EQ(t.date, "01-09");
    for (LedgerFile f : files) {
        const std::string now = slurp(F.path_of(f));
        std::string was = before[static_cast<int>(f)];
        if (f == LedgerFile::Transactions) {
            // the old text of the two fields, put back over the new record
            const size_t at = static_cast<size_t>(kTransactionLength) * static_cast<size_t>(r - 1);
            ASSERT_EQ(now.size(), was.size());
            std::string expected = was;
            // The new bytes of the two fields are copied into the old file contents. Any other
            // byte that changed, in this record or elsewhere in the file, then makes the
            // comparison fail.
            for (const Field& field : {transaction_field::description, transaction_field::checkNumber})
                expected.replace(at + static_cast<size_t>(field.offset), static_cast<size_t>(field.size),
                                 now.substr(at + static_cast<size_t>(field.offset), static_cast<size_t>(field.size)));
            EXPECT_EQ(now, expected) << "bytes outside the two fields changed";
            EXPECT_NE(now, was);
        } else {
            EXPECT_EQ(now, was) << F.path_of(f);
        }
    }
    EXPECT_EQ(L.transactionDays, stateBefore.transactionDays);
    EXPECT_SOUND(F, L);

    // a free slot or one beyond the table is refused, and nothing is written
    delete_transaction(F, L, r, false);
    const std::string trd = slurp(F.path_of(LedgerFile::Transactions));
    // r has just been freed. Writing text into a free record would change a slot that belongs to
    // no transaction.
    EXPECT_THROW(change_transaction_text(F, L, r, "X", 0), std::invalid_argument);
    EXPECT_THROW(change_transaction_text(F, L, L.transactionSlots + 1, "X", 0), std::invalid_argument);
    EXPECT_EQ(slurp(F.path_of(LedgerFile::Transactions)), trd);
}

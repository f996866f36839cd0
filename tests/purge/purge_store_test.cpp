// The purge over the ledger store: what is freed, what is kept and relinked,
// the figures that must not move, and the ledger sound after it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "ledger/chart.h"
#include "ledger/check.h"
#include "ledger/close.h"
#include "ledger/purge.h"
#include "ledger/repair.h"
#include "ledger/store.h"
#include "tests/support/test_ledger.h"
#include "tests/support/script_run.h"

using namespace kes;
using namespace kes::test;
using kestest::ledgercheck_report;

namespace {

// Every amount and count of the account file (records 1..4 the categories).
struct Figures {
    std::vector<AccountRecord> records;
    double ledgerBalance = 0;
};
Figures figures(LedgerFiles& F, const OpenLedger& L) {
    Figures f;
    for (int r = 1; r <= F.record_count(LedgerFile::Accounts); ++r) f.records.push_back(F.read_account(r));
    f.ledgerBalance = L.ledgerBalance;
    return f;
}
void expect_same_figures(const Figures& a, const Figures& b) {
    ASSERT_EQ(a.records.size(), b.records.size());
    EXPECT_EQ(a.ledgerBalance, b.ledgerBalance);
    for (size_t i = 0; i < a.records.size(); ++i) {
        const AccountRecord &x = a.records[i], &y = b.records[i];
        SCOPED_TRACE(x.key);
        EXPECT_EQ(x.broughtForward, y.broughtForward);
        EXPECT_EQ(x.current, y.current);
        EXPECT_EQ(x.later, y.later);
        EXPECT_EQ(x.budgetOrOpening, y.budgetOrOpening);
        EXPECT_EQ(x.monthEnd, y.monthEnd);
        EXPECT_EQ(x.openCount, y.openCount);
        EXPECT_EQ(x.closedCount, y.closedCount);
        EXPECT_EQ(x.inactiveMonth, y.inactiveMonth);
        EXPECT_EQ(x.activeFrom, y.activeFrom);
    }
}


// Reopened from disk, checked on the way (a refused ledger throws).
std::string reopened_faults(const fs::path& dir) {
    LedgerFiles F;
    OpenLedger L;
    open_ledger_files(dir, "PG", F, L);
    return join(check_ledger(F, L));
}

struct Slots {
    std::vector<int> m1, m2, m3, current;  // slots of the months' transactions
};

// A calendar-year ledger (1993): income with a sub-account, two expenses
// (POSTAGE only in January, on its last day), a bank and a loan account;
// months 1..3 closed with transactions in each, and transactions in months
// 4 (current) and 5.
Slots build(const fs::path& dir, LedgerFiles& F, OpenLedger& L) {
    Slots s;
    make_ledger(dir, "PG", F, L);
    add(F, L, "101", 1200, "SALES");
    add(F, L, "101.01", 600, "SHOP");
    add(F, L, "401", 0, "RENT");
    add(F, L, "402", 0, "POSTAGE");
    add(F, L, "801", 1000, "BANK");
    add(F, L, "901", 400, "LOAN");
    s.m1.push_back(tx(F, L, 1, 5, "801", "101.01", 100, "JAN SHOP"));
    s.m1.push_back(tx(F, L, 1, 20, "401", "801", 40.5, "JAN RENT"));
    s.m1.push_back(tx(F, L, 1, 31, "402", "801", 5, "JAN POSTAGE"));
    s.m1.push_back(tx(F, L, 1, 25, "401", "", 7, "JAN ONE SIDE"));
    s.m2.push_back(tx(F, L, 2, 1, "801", "101", 7, "FEB SALES"));
    s.m2.push_back(tx(F, L, 2, 28, "401", "801", 3.1, "FEB RENT"));
    close_month(F, L);
    s.m3.push_back(tx(F, L, 3, 15, "901", "801", 50, "MAR LOAN"));
    close_month(F, L);
    s.current.push_back(tx(F, L, 4, 2, "801", "", 1.11, "APR ONE SIDE"));
    s.current.push_back(tx(F, L, 4, 10, "401", "801", 2, "APR RENT"));
    close_month(F, L);
    s.current.push_back(tx(F, L, 4, 20, "801", "101.01", 9, "APR SHOP"));
    s.current.push_back(tx(F, L, 5, 3, "401", "801", 1, "MAY RENT"));
    EXPECT_EQ(L.currentMonth, 4);
    return s;
}

int free_list_length(const OpenLedger& L) {
    int n = 0;
    for (int p = L.transactionFreeHead; p > 0 && n <= kMaxTransactions; p = L.transactionLinks[1][p]) ++n;
    return n;
}

}  // namespace

TEST(Purge, ThroughTheLastClosedMonthKeepsFiguresAndTheCurrentMonthsLinks) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    const Slots s = build(d.path, F, L);
    ASSERT_EQ(join(check_ledger(F, L)), "");
    const Figures before = figures(F, L);
    const int slots = L.transactionSlots;

    std::vector<int> freedSeen, accountsSeen;
    PurgeProgress p;
    p.freed = [&](int n) { freedSeen.push_back(n); };
    p.account = [&](const std::string&, const std::string&) { accountsSeen.push_back(1); };
    EXPECT_EQ(purge_transactions(F, L, purge_limit_of_month(L, 3), p), 7);
    EXPECT_EQ(freedSeen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(accountsSeen.size(), static_cast<size_t>(live_account_count(L)));

    expect_same_figures(before, figures(F, L));
    EXPECT_EQ(L.transactionSlots, slots);
    // freed: dated 00-00, no day, all on the free list
    for (const auto* month : {&s.m1, &s.m2, &s.m3})
        for (int r : *month) {
            EXPECT_EQ(L.transactionDays[r], 0) << r;
            EXPECT_EQ(F.read_transaction(r).date, "00-00") << r;
        }
    EXPECT_EQ(free_list_length(L), 7);
    // kept: the current month's, oldest first, linked to each other only
    EXPECT_EQ(L.oldestTransaction, s.current[0]);
    EXPECT_EQ(L.transactionLinks[1][s.current[0]], 0);
    EXPECT_EQ(L.newestTransaction, s.current[3]);
    for (int r : s.current) {
        EXPECT_GT(L.transactionDays[r], 0);
        for (int k = 1; k <= 3; ++k) {
            const int older = std::abs(L.transactionLinks[k][r]);
            if (older) {
                EXPECT_GT(L.transactionDays[older], 0) << "slot " << r << " chain " << k;
            }
        }
    }
    // the bank's chain: newest MAY RENT (second side) down to APR ONE SIDE (first side)
    const AccountRecord bank = acct(F, L, "801");
    EXPECT_EQ(bank.oldestLink, s.current[0]);
    EXPECT_EQ(account_head(L, L.accountRecords[lookup_account_key(L, "801.00")]), -s.current[3]);
    // RENT's April transaction kept; its link into January's is cut
    EXPECT_EQ(L.transactionLinks[2][s.current[1]], 0);
    // POSTAGE and LOAN had only purged transactions: no chain left, figures kept
    for (const char* key : {"402", "901"}) {
        const int pos = lookup_account_key(L, normalize_account_key(key));
        EXPECT_EQ(account_head(L, L.accountRecords[pos]), 0) << key;
        EXPECT_EQ(acct(F, L, key).oldestLink, 0) << key;
    }
    EXPECT_EQ(acct(F, L, "402").broughtForward, 5);
    EXPECT_EQ(acct(F, L, "402").closedCount, 1);

    EXPECT_EQ(join(check_ledger(F, L)), "");
    F.close();
    EXPECT_EQ(reopened_faults(d.path), "");
    EXPECT_EQ(ledgercheck_report(d.path, "PG"), "");
}

TEST(Purge, InStagesAndThenNewTransactionsReuseTheFreedSlots) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    const Slots s = build(d.path, F, L);
    const Figures before = figures(F, L);
    const int slots = L.transactionSlots;
    EXPECT_EQ(purge_transactions(F, L, purge_limit_of_month(L, 1)), 4);
    EXPECT_EQ(join(check_ledger(F, L)), "");
    EXPECT_EQ(L.oldestTransaction, s.m2[0]);
    EXPECT_EQ(purge_transactions(F, L, purge_limit_of_month(L, 1)), 0);  // nothing left before it
    EXPECT_EQ(purge_transactions(F, L, purge_limit_of_month(L, 3)), 3);
    expect_same_figures(before, figures(F, L));
    EXPECT_EQ(join(check_ledger(F, L)), "");

    std::set<int> freed(s.m1.begin(), s.m1.end());
    freed.insert(s.m2.begin(), s.m2.end());
    freed.insert(s.m3.begin(), s.m3.end());
    for (int i = 0; i < 7; ++i) {
        const int r = tx(F, L, 4, 21 + i % 5, "401", "801", 1 + i, "NEW");
        EXPECT_EQ(freed.count(r), 1u) << "slot " << r;
        freed.erase(r);
    }
    EXPECT_EQ(L.transactionSlots, slots);
    EXPECT_EQ(L.transactionFreeHead, 0);
    EXPECT_EQ(tx(F, L, 4, 28, "401", "801", 1, "APPENDED"), slots + 1);
    // with closed months open for entry, a transaction dated in a purged month
    EXPECT_GT(tx(F, L, 2, 10, "401", "801", 4, "LATE FEB", true), 0);
    EXPECT_EQ(join(check_ledger(F, L)), "");
    F.close();
    EXPECT_EQ(reopened_faults(d.path), "");
    EXPECT_EQ(ledgercheck_report(d.path, "PG"), "");
}

TEST(Purge, AllTransactionsOfTheLedger) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "PG", F, L);
    add(F, L, "401", 0, "RENT");
    add(F, L, "801", 1000, "BANK");
    tx(F, L, 1, 3, "401", "801", 10);
    tx(F, L, 2, 3, "401", "801", 20);
    tx(F, L, 2, 4, "", "801", 30);
    close_month(F, L);
    close_month(F, L);
    const Figures before = figures(F, L);
    EXPECT_EQ(purge_transactions(F, L, purge_limit_of_month(L, 2)), 3);
    expect_same_figures(before, figures(F, L));
    EXPECT_EQ(L.oldestTransaction, 0);
    EXPECT_EQ(L.newestTransaction, 0);
    EXPECT_EQ(L.newestTransactionDay, 0);
    EXPECT_EQ(free_list_length(L), L.transactionSlots);
    for (const char* key : {"401", "801"}) {
        EXPECT_EQ(account_head(L, L.accountRecords[lookup_account_key(L, normalize_account_key(key))]), 0);
        EXPECT_EQ(acct(F, L, key).oldestLink, 0);
    }
    EXPECT_EQ(acct(F, L, "801").broughtForward, 940);
    F.close();
    EXPECT_EQ(reopened_faults(d.path), "");
    EXPECT_EQ(ledgercheck_report(d.path, "PG"), "");
    LedgerFiles G;
    OpenLedger M;
    open_ledger_files(d.path, "PG", G, M);
    EXPECT_EQ(M.oldestTransaction, 0);
    EXPECT_EQ(G.read_header().transactionFreeHead, M.transactionFreeHead);
}

TEST(Purge, OnlyClosedMonthsAndTheCheckStillSeesFaults) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    build(d.path, F, L);
    const OpenLedger before = L;
    EXPECT_THROW(purge_transactions(F, L, purge_limit_of_month(L, 4)), std::invalid_argument);
    EXPECT_EQ(L.transactionDays, before.transactionDays);
    EXPECT_EQ(L.transactionFreeHead, before.transactionFreeHead);
    purge_transactions(F, L, purge_limit_of_month(L, 3));
    ASSERT_EQ(join(check_ledger(F, L)), "");
    // what a purge cannot explain is still a fault
    const int rent = L.accountRecords[lookup_account_key(L, "401.00")];
    AccountRecord r = F.read_account(rent);
    const AccountRecord saved = r;
    r.current += 1;
    F.write_account(rent, r);
    EXPECT_NE(join(check_ledger(F, L)).find("401.00 current-month activity"), std::string::npos);
    r = saved;
    r.broughtForward += 1;  // no longer the balance at the end of the last closed month
    F.write_account(rent, r);
    EXPECT_NE(join(check_ledger(F, L)).find("401.00 balance brought forward"), std::string::npos);
    F.write_account(rent, saved);
    EXPECT_EQ(join(check_ledger(F, L)), "");
}

// The repair tool takes the closed-month figures of a purged ledger as they
// are: nothing to change.
TEST(Purge, APurgedLedgerNeedsNoRepair) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    build(d.path, F, L);
    purge_transactions(F, L, purge_limit_of_month(L, 2));
    const RepairPlan plan = plan_repair(F);
    EXPECT_EQ(join(plan.changes), "");
    EXPECT_EQ(join(plan.unreadable), "");
}

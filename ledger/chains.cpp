/*
 * Keeps transactions in lists doubly linked in order of day, one for the whole ledger and one for
 * each account, and hands out the transaction and budget records they need. Freed transaction
 * slots are threaded through the same in-memory link tables, so a slot must leave its chains
 * before it is freed. A new slot needs its day stored in transactionDays before it is inserted,
 * since insertion sorts by that table. Freed budget records are linked through their owner field
 * on disk.
 */
#include "ledger/chains.h"

#include <cstdlib>
#include <stdexcept>

#include "ledger/chart.h"
#include "ledger/files.h"
#include "ledger/store.h"

namespace kes {

bool transaction_table_full(const OpenLedger& L) {
    return L.transactionSlots >= kMaxTransactions && L.transactionFreeHead == 0;
}

// Stops as soon as n slots are found. With 2 unused slots and n = 3, one step along the free list
// settles it; with n = 2 the list is not walked.
bool transaction_room_for(const OpenLedger& L, int n) {
    int room = kMaxTransactions - L.transactionSlots;
    // the free list, walked no further than needed (and never round a loop)
    for (int r = L.transactionFreeHead, steps = 0; r > 0 && room < n && steps < kMaxTransactions; ++steps) {
        ++room;
        r = L.transactionLinks[1][r];
    }
    return room >= n;
}

int allocate_transaction_slot(LedgerFiles& F, OpenLedger& L) {
    if (transaction_table_full(L)) return 0;
    int r;
    if (L.transactionFreeHead == 0) {
        r = L.transactionSlots + 1;
        TransactionRecord blank;  // 64 spaces
        F.write_transaction(r, blank);
        L.transactionSlots = static_cast<int16_t>(r);
    } else {
        r = L.transactionFreeHead;
        // Link slot 1 of a free entry holds the next free one, so it must be read before the links
        // of r are cleared below.
        L.transactionFreeHead = L.transactionLinks[1][r];
        // mend: the new head has no previous entry any more
        if (L.transactionFreeHead > 0) L.transactionBackLinks[1][L.transactionFreeHead] = 0;
        rewrite_header(F, L);
    }
    L.transactionDays[r] = 0;
    for (int k = 1; k <= 3; ++k) L.transactionLinks[k][r] = L.transactionBackLinks[k][r] = 0;
    L.transactionsChanged = -1;
    return r;
}

void free_transaction_slot(LedgerFiles& F, OpenLedger& L, int r) {
    L.transactionsChanged = -1;
    TransactionRecord rec = F.read_transaction(r);
    rec.date = kFreeDate;
    F.write_transaction(r, rec);
    L.transactionDays[r] = 0;
    for (int k = 1; k <= 3; ++k) L.transactionLinks[k][r] = L.transactionBackLinks[k][r] = 0;
    int head = L.transactionFreeHead;
    L.transactionLinks[1][r] = static_cast<int16_t>(head);
    if (head > 0) L.transactionBackLinks[1][head] = static_cast<int16_t>(r);
    L.transactionFreeHead = static_cast<int16_t>(r);
    rewrite_header(F, L);
}

int allocate_budget_record(LedgerFiles& F, OpenLedger& L, int accountRecord) {
    int b;
    if (L.budgetFreeHead != 0) {
        b = L.budgetFreeHead;
        BudgetRecord fr = F.read_budget(b);
        L.budgetFreeHead = fr.owner;
    } else {
        b = L.budgetCount + 1;
        L.budgetCount = static_cast<int16_t>(b);
    }
    AccountRecord a = F.read_account(accountRecord);
    BudgetRecord br;
    if (b <= F.record_count(LedgerFile::Budgets)) br = F.read_budget(b);
    br.key = a.key;
    br.owner = static_cast<int16_t>(accountRecord);
    for (int m = 1; m <= 12; ++m) br.budget[m] = 0;
    // The account record is changed on disk here, so a caller holding an earlier copy must read it
    // again before writing it back.
    a.budgetRecord = static_cast<int16_t>(b);
    rewrite_header(F, L);
    F.write_account(accountRecord, a);
    F.write_budget(b, br);
    return b;
}

void free_budget_record(LedgerFiles& F, OpenLedger& L, int b) {
    BudgetRecord br = F.read_budget(b);
    br.owner = L.budgetFreeHead;
    F.write_budget(b, br);
    L.budgetFreeHead = static_cast<int16_t>(b);
    rewrite_header(F, L);
}

RecordChoice choose_account_record(const OpenLedger& L) {
    int live = live_account_count(L);
    // Recyclable entries follow the live ones with their record numbers negated. With 10 live of
    // 12 entries, entry 11 holding -9 gives record 9 for reuse.
    if (L.accountCount > live) return {std::abs(L.accountRecords[live + 1]), true};
    if (live >= kMaxAccounts) return {0, false};
    return {live + kFirstAccountRecord, false};
}

// slot of record |v| that a link v selects in chain kind k
static int slot_of(int k, int v) { return k == 1 ? 1 : (v > 0 ? 2 : 3); }

// In an account chain the sign of a link tells which side of the target carries the chain on: slot
// 7 is stored as 7 for its first side and as -7 for its second.
void insert_into_chain(LedgerFiles& F, OpenLedger& L, int k, int r, int accountRecord) {
    const int t = L.transactionDays[r];
    const int sigma = k == 3 ? -1 : 1;
    int start = k == 1 ? L.newestTransaction : account_head(L, accountRecord);
    int older = 0, newer = 0;
    const bool wasEmpty = start == 0;
    if (start == 0) {
        older = newer = 0;
    } else if (t >= L.newestTransactionDay) {
        // No transaction in the ledger is later than t, so r goes in at the newest end without a
        // walk.
        older = start;
        newer = 0;
    } else {
        int v = start;
        int guard = 0;
        for (;;) {
            int p = std::abs(v);
            int s = slot_of(k, v);
            // Walks towards older entries until one is not later than t. With days 40, 30, 20 and
            // t = 30 it stops at 30, and r lands between 40 and 30, newer than its equal.
            if (L.transactionDays[p] <= t || L.transactionLinks[s][p] == 0) break;
            v = L.transactionLinks[s][p];
            if (++guard > 4 * kMaxTransactions) throw std::runtime_error("transaction chain loops");
        }
        int p = std::abs(v);
        int s = slot_of(k, v);
        if (L.transactionDays[p] > t) {
            older = 0;
            newer = v;
        } else {
            older = v;
            newer = L.transactionBackLinks[s][p];
        }
    }
    L.transactionLinks[k][r] = static_cast<int16_t>(older);
    L.transactionBackLinks[k][r] = static_cast<int16_t>(newer);
    if (older != 0) L.transactionBackLinks[slot_of(k, older)][std::abs(older)] = static_cast<int16_t>(sigma * r);
    if (newer != 0) L.transactionLinks[slot_of(k, newer)][std::abs(newer)] = static_cast<int16_t>(sigma * r);
    if (k == 1) {
        if (older == 0) L.oldestTransaction = static_cast<int16_t>(r);
        if (t >= L.newestTransactionDay || newer == 0) {
            L.newestTransaction = static_cast<int16_t>(r);
            L.newestTransactionDay = static_cast<int16_t>(t);
        }
    } else {
        // The oldest end of an account chain is kept in the AccountRecord on disk, the newest in
        // the head table in memory.
        if (wasEmpty || older == 0) {
            AccountRecord a = F.read_account(accountRecord);
            a.oldestLink = static_cast<int16_t>(sigma * r);
            F.write_account(accountRecord, a);
        }
        if (newer == 0) account_head(L, accountRecord) = static_cast<int16_t>(sigma * r);
    }
    L.transactionsChanged = -1;
}

// Joins the two signed neighbours to each other; where one is missing, that end of the chain moves
// instead. Removing a sole entry leaves both ends 0.
void remove_from_chain(LedgerFiles& F, OpenLedger& L, int k, int r, int accountRecord) {
    int o = L.transactionLinks[k][r];
    int n = L.transactionBackLinks[k][r];
    if (o == 0) {
        if (k == 1) {
            L.oldestTransaction = static_cast<int16_t>(n);
        } else {
            AccountRecord a = F.read_account(accountRecord);
            a.oldestLink = static_cast<int16_t>(n);
            F.write_account(accountRecord, a);
        }
    } else {
        L.transactionBackLinks[slot_of(k, o)][std::abs(o)] = static_cast<int16_t>(n);
    }
    if (n == 0) {
        if (k == 1) {
            L.newestTransaction = static_cast<int16_t>(o);
            // Falls back to the day of the next older entry, because insertion takes its shortcut
            // by this value.
            L.newestTransactionDay = o == 0 ? 0 : L.transactionDays[std::abs(o)];
        } else {
            account_head(L, accountRecord) = static_cast<int16_t>(o);
        }
    } else {
        L.transactionLinks[slot_of(k, n)][std::abs(n)] = static_cast<int16_t>(o);
    }
    L.transactionLinks[k][r] = L.transactionBackLinks[k][r] = 0;
    L.transactionsChanged = -1;
}

}  // namespace kes

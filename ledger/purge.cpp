#include "ledger/purge.h"

#include <cstdlib>
#include <stdexcept>

#include "ledger/chart.h"
#include "ledger/records.h"

namespace kes {

int purge_in_batch(LedgerFiles& F, OpenLedger& L, int limit, const PurgeProgress& progress) {
    if (limit > static_cast<int>(L.currentMonthStart))
        throw std::invalid_argument("only transactions of closed months can be purged");
    // Freeing, oldest first along the date chain. The free list is linked
    // both ways in chain slot 1 (older = next free, newer = previous).
    int freed = 0;
    int r = L.oldestTransaction;
    while (r > 0 && L.transactionDays[r] < limit) {
        ++freed;
        if (progress.freed) progress.freed(freed);
        const int head = L.transactionFreeHead;
        if (head > 0) L.transactionBackLinks[1][head] = static_cast<int16_t>(r);
        L.transactionDays[r] = 0;
        TransactionRecord rec = F.read_transaction(r);
        rec.date = kFreeDate;
        F.write_transaction(r, rec);
        const int next = L.transactionBackLinks[1][r];
        L.transactionLinks[1][r] = static_cast<int16_t>(head);
        L.transactionBackLinks[1][r] = 0;
        for (int k = 2; k <= 3; ++k) L.transactionLinks[k][r] = L.transactionBackLinks[k][r] = 0;
        L.transactionFreeHead = static_cast<int16_t>(r);
        r = next;
    }
    if (r > 0) {
        L.oldestTransaction = static_cast<int16_t>(r);
        L.transactionLinks[1][r] = 0;
    } else {
        L.oldestTransaction = 0;
        L.newestTransaction = 0;
        L.newestTransactionDay = 0;
    }
    // Cutting the links of the kept transactions into freed slots.
    int checked = 0;
    for (int p = L.oldestTransaction; p > 0; p = L.transactionBackLinks[1][p]) {
        ++checked;
        if (progress.relinked) progress.relinked(checked);
        for (int k = 1; k <= 3; ++k) {
            const int t = std::abs(L.transactionLinks[k][p]);
            if (t > 0 && L.transactionDays[t] < limit) L.transactionLinks[k][p] = 0;
        }
    }
    if (progress.indexRewrite) progress.indexRewrite();
    if (progress.indexSlot)
        for (int s = 1; s <= L.transactionSlots; ++s) progress.indexSlot(s);
    // The accounts' chain ends: the newest is gone when it was freed (then
    // all of the account's transactions were); the oldest is where the
    // chain's older links now end.
    const int live = live_account_count(L);
    for (int pos = 1; pos <= live; ++pos) {
        const int rec = record_of_position(L, pos);
        AccountRecord a = F.read_account(rec);
        if (progress.account) progress.account(a.key, a.description);
        int16_t& head = account_head(L, rec);
        int oldest = 0;
        if (head != 0 && L.transactionDays[std::abs(head)] > 0) {
            int v = head;
            for (int guard = 0; guard <= 2 * kMaxTransactions; ++guard) {
                const int next = L.transactionLinks[v > 0 ? 2 : 3][std::abs(v)];
                if (next == 0 || L.transactionDays[std::abs(next)] <= 0) break;
                v = next;
            }
            oldest = v;
        } else {
            head = 0;
        }
        if (a.oldestLink != oldest) {
            a.oldestLink = static_cast<int16_t>(oldest);
            F.write_account(rec, a);
        }
    }
    if (freed > 0) {
        L.transactionsChanged = -1;
        L.accountsChanged = -1;
    }
    return freed;
}

}  // namespace kes

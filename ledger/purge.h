// Purging the transactions of closed months: their slots go onto the free
// list, the links into them are cut, the account chains get their new
// oldest ends. Account amounts and transaction counts stay as they are, the
// balances of closed months being carried in the account records.
#pragma once
#include <functional>
#include <string>

#include "ledger/files.h"
#include "ledger/ledger_state.h"

namespace kes {

// What the purge reports while it runs (each may be empty).
struct PurgeProgress {
    std::function<void(int count)> freed;       // the n-th transaction freed
    std::function<void(int count)> relinked;    // the n-th kept transaction checked for cut links
    std::function<void()> indexRewrite;         // before the transaction index is written
    std::function<void(int slot)> indexSlot;    // each slot of the transaction index
    std::function<void(const std::string& key, const std::string& description)> account;  // each account
};

// The purge limit of fiscal month m: every transaction dated before it goes.
inline int purge_limit_of_month(const OpenLedger& L, int month) { return L.monthEnds[month] + 1; }

// Frees every transaction whose fiscal day is below purgeLimit, as one
// journalled batch with the header and both index files (ledger/store.cpp
// runs it): a stop at any moment leaves the ledger as before or wholly
// purged. Returns the number of transactions freed. Throws
// std::invalid_argument for a limit past the first day of the current month
// (only closed months are purged).
int purge_transactions(LedgerFiles& F, OpenLedger& L, int purgeLimit, const PurgeProgress& progress = {});

// The purge's work inside a batch the caller runs (store.cpp).
int purge_in_batch(LedgerFiles& F, OpenLedger& L, int purgeLimit, const PurgeProgress& progress);

}  // namespace kes

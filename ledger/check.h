// check_ledger: verifies every invariant of the records, chains and indexes over the open
// file set and the state block, and returns the violations in plain words
// (empty: the ledger is sound). It never changes anything and copes with any
// content (links out of range, loops), so it can judge a damaged ledger.
#pragma once
#include <string>
#include <vector>

#include "ledger/files.h"
#include "ledger/ledger_state.h"

namespace kes {

struct CheckOptions {
    // free records not yet dated "00-00" are accepted (the open-time
    // upgrade is about to date them)
    bool allowUndatedFreeRecords = false;
    size_t maxViolations = 100;
};

std::vector<std::string> check_ledger(const LedgerFiles& F, const OpenLedger& L,
                                      const CheckOptions& options = {});

}  // namespace kes

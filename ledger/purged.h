// Purged closed months told from damaged ones.
//
// A purge frees the transactions of the closed months up to some month and
// leaves the accounts' figures as they were: their month-end balances,
// brought-forward balances and closed-month counts still carry the freed
// transactions. Later entries may still be made into those months (with
// closed-month editing on). So the transactions on file no longer explain
// the closed figures of an account that had transactions purged, while a
// damaged ledger shows the same kind of difference. One rule tells them
// apart, and ledgercheck, ledgerrepair and ledgerjournal all use it:
//
//  - an account had transactions purged when it counts more closed-month
//    transactions than the file holds for it (a purge never lowers the
//    count); its main account, whose figures carry its own, is carried too;
//  - the purged months run from month 1 through the last closed month in
//    which the month-end balance of such an account differs from the
//    previous one (the opening amount for month 1) plus its postings of that
//    month on file (a balance that is not a number at all is damage, and
//    tells nothing of a purge).
//
// The figures of the carried accounts through that month, and the category
// totals of those months, are kept as the records hold them; everything
// after it follows from the transactions on file.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "ledger/files.h"
#include "ledger/ledger_state.h"

namespace kes {

// One live account's stored closed figures beside what the transactions
// on file give (amounts in cents).
struct AccountHistory {
    int mainIndex = 0;                  // index of its main account here, 0 for a main account
    int64_t opening = 0;                // opening balance; 0 for income and expense
    std::array<int64_t, 13> monthEnd{}; // stored month-end balances [1..12]
    bool monthEndReadable[13] = {true, true, true, true, true, true, true, true, true, true, true, true, true};
    int storedClosedCount = 0;          // the record's count of closed-month transactions
    std::array<int64_t, 14> posted{};   // postings on file per fiscal month [1..13]; a main's carry its subs'
    int onFileClosedCount = 0;          // its own closed-month transactions on file
};

struct PurgedMonths {
    int through = 0;              // months 1..through were purged (0: none)
    bool any = false;             // some account had transactions purged
    std::vector<char> carried;    // per account index: its closed figures carry purged transactions
    bool carries(size_t i) const { return i < carried.size() && carried[i] != 0; }
};

// accounts is indexed from 1 (element 0 unused); closedMonths is 0..12.
PurgedMonths find_purged_months(const std::vector<AccountHistory>& accounts, int closedMonths);

// The histories of the live accounts of a sound open ledger (by position),
// from its records and the transactions on the date chain.
std::vector<AccountHistory> account_histories(const LedgerFiles& F, const OpenLedger& L);

}  // namespace kes

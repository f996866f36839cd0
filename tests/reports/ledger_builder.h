// Ledgers for the report tests, made through the ledger store, with months
// closed by the store's month close (the big one is tools/sample_ledger's).
#pragma once
#include <filesystem>
#include <string>

#include "ledger/close.h"
#include "ledger/files.h"
#include "ledger/ledger_state.h"
#include "tests/support/test_ledger.h"

namespace kes::testing_reports {

// Accounts are added by the tests' one builder: add(F, L, key, amount, description).
using kes::test::add;
// Records TO first FROM second (either may be empty) on date MM-DD.
void post(LedgerFiles& F, OpenLedger& L, const std::string& date, const std::string& first,
          const std::string& second, double amount);
// Months are closed with the ledger store's close_month (ledger/close.h).

// The small ledger of the hand-written expectations (year Jan..Dec 1993).
void make_small_ledger(const std::filesystem::path& dir, LedgerFiles& F, OpenLedger& L);

// A full ledger: `accounts` accounts (with sub-accounts), `transactions`
// transactions over the year, `closed` months closed.
void make_big_ledger(const std::filesystem::path& dir, LedgerFiles& F, OpenLedger& L, unsigned seed,
                     int accounts = 300, int transactions = 1200, int closed = 4);

}  // namespace kes::testing_reports

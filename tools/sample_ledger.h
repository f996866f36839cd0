// Ledgers of any size made through the ledger store, for the benchmark and
// the tests: the same books for the same seed every time.
#pragma once
#include <filesystem>
#include <string>

#include "ledger/files.h"
#include "ledger/ledger_state.h"

namespace kes {

// Adds an account (income and expense accounts get amount / 12 as each
// month's budget); returns its position. Throws std::runtime_error when the
// store refuses it.
int add_sample_account(LedgerFiles& F, OpenLedger& L, const std::string& key, const std::string& desc,
                       double amount = 0);
// Records TO first FROM second (either may be empty) on date MM-DD, described
// as "T " and the date. Throws std::runtime_error when the table is full.
void post_sample_transaction(LedgerFiles& F, OpenLedger& L, const std::string& date, const std::string& first,
                             const std::string& second, double amount);

// The ledger BIG ("BIG BOOKS", calendar year 1993) in dir: `accounts`
// accounts with sub-accounts over the four categories, `transactions`
// transactions over the year in date order, the first `closed` months closed
// by the store's month close as they end. Sync is off.
void make_sample_ledger(const std::filesystem::path& dir, LedgerFiles& F, OpenLedger& L, unsigned seed,
                        int accounts = 300, int transactions = 1200, int closed = 4);

}  // namespace kes

// A new ledger built from the chart of accounts of an open one: the chart
// without its inactive accounts, no transactions, budgets copied or zero.
// COPY CHART OF ACCOUNTS writes it with the "<copy>" header (the first
// opening asks for the new title and year); next year's ledger writes it with
// its own header and opening balances through the options' hooks.
//
// The six files are written as a new ledger set (newset.h): aside, and put
// in place whole, so a stop at any moment leaves no half ledger.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "ledger/files.h"
#include "ledger/ledger_state.h"
#include "ledger/records.h"

namespace kes {

struct ChartCopyOptions {
    // Budgets of income and expense accounts copied (annual and monthly);
    // otherwise all zero.
    bool copyBudgets = false;
    // Called for each account in index order, kept or dropped (inactive),
    // before anything is put in place (a screen shows the accounts).
    std::function<void(const AccountRecord& account, bool dropped)> progress;
    // Changes a kept account's new record (src: its record in the open
    // ledger), e.g. an opening balance in budgetOrOpening and broughtForward.
    // The category totals are summed from the records as changed.
    std::function<void(const AccountRecord& src, AccountRecord& out)> adjust_account;
    // Completes the new header (built with the title "<copy>", the chart's
    // ranges and positions, counts and format version, no dates).
    std::function<void(LedgerHeader& h)> finish_header;
    bool sync = true;  // fsync the files and the directory (off in tests)
};

struct ChartCopyResult {
    int accounts = 0;       // index entries written
    int dropped = 0;        // inactive accounts left out
    int budgetRecords = 0;  // budget records written (2 + income and expense accounts)
};

// True when dir/name are the open ledger F's own files, however the
// directory is reached (another spelling, a symbolic link).
bool names_own_ledger(const LedgerFiles& F, const fs::path& dir, const std::string& name);

// Writes the copy of F/L's chart as ledger name in dir. Throws
// std::invalid_argument when that is the open ledger itself or an existing
// ledger (a header with a title) is there; DosError on a host failure
// (nothing is then in place).
ChartCopyResult write_chart_copy(const LedgerFiles& F, const OpenLedger& L, const fs::path& dir,
                                 const std::string& name, const ChartCopyOptions& options = {});

}  // namespace kes

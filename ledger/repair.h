// Repairing a damaged ledger: everything that can be derived from the
// records themselves is rebuilt (chains, free lists, counts, balances,
// category and budget totals, both index files, the header's pointers), and
// the result is written as one journalled batch, so a repair stopped at any
// moment leaves either the ledger as it was or the repaired one.
//
// What cannot be decided is not guessed: a record that cannot be read (a
// date that is no date, an amount that is not a number of cents in range,
// an account key in no category or naming no account of the chart) is
// listed, and left out only when the caller allows it (drop_unreadable).
#pragma once
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ledger/files.h"
#include "ledger/ledger_state.h"
#include "ledger/records.h"

namespace kes {

// The ledger cannot be repaired at all (its header cannot be read, its
// calendar or category ranges are not values a ledger can have).
struct RepairImpossible : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct RepairPlan {
    std::vector<std::string> unreadable;  // one line per record that cannot be read
    std::vector<std::string> changes;     // one line per thing the repair changes

    // the images to write (only what differs from the files)
    bool headerChanged = false;
    LedgerHeader header;
    std::vector<std::pair<int, AccountRecord>> accounts;
    std::vector<std::pair<int, BudgetRecord>> budgets;
    std::vector<std::pair<int, TransactionRecord>> transactions;
    bool aciChanged = false, triChanged = false;
    std::string aci, tri;
    // bytes after the last whole record of a random file, cut off after the batch
    struct Cut { LedgerFile file; int64_t size; };
    std::vector<Cut> cuts;

    // the state of the repaired ledger (what opening it will give)
    OpenLedger state;

    bool needs_write() const {
        return headerChanged || !accounts.empty() || !budgets.empty() || !transactions.empty() ||
               aciChanged || triChanged || !cuts.empty();
    }
};

// Works out the repair of the ledger open in F (read-only is enough). Throws
// RepairImpossible when the ledger cannot be repaired. Unreadable records
// are listed in the plan, and its images are those of the ledger with them
// left out: whether to write it is the caller's decision.
RepairPlan plan_repair(const LedgerFiles& F);

// Writes the plan into F (opened read-write) as one batch, then cuts any
// stray bytes after the last whole record.
void apply_repair(LedgerFiles& F, const RepairPlan& plan);

// The whole repair of the ledger dir/name, as ledgerrepair runs it (the
// caller holds the ledger's lock):
//  1. the plan, reading only (over a private copy when some of the four
//     record files are missing, so nothing is made in the ledger directory);
//  2. unless dry-run, or unreadable records are found without
//     dropUnreadable: the ledger's files copied into a backup folder built
//     under a hidden name (".NAME-BACKUP-...partial") and renamed to
//     NAME-BACKUP-YYYYMMDD-HHMMSS only once complete;
//  3. missing record files made empty, a damaged journal set aside, a sound
//     one completed, and the plan written as one journalled batch.
// A hidden backup folder a stopped run left is removed first. say() gets
// each line of the report.
struct RepairOptions {
    bool dropUnreadable = false;
    bool dryRun = false;
};
struct RepairOutcome {
    enum Status { NothingToRepair, Repaired, NeedsConsent, DryRun } status = NothingToRepair;
    fs::path backup;  // the backup folder made (empty: none)
    int changes = 0;
    int dropped = 0;  // records left out
};
RepairOutcome repair_ledger(const fs::path& dir, const std::string& name, const RepairOptions& options,
                            const std::function<void(const std::string&)>& say);

// The hidden name a backup folder is built under, and the final one.
bool is_partial_backup_name(const std::string& fileName, const std::string& ledgerName);

}  // namespace kes

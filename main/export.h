// ACCOUNTS EXPORT, BUDGETS EXPORT and TRANSACTIONS EXPORT: the rows taken
// from the open ledger (read only), the whole export file built from them,
// and the screens of the utilities menu's three items.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ledger/files.h"
#include "ledger/ledger_state.h"
#include "main/export_formats.h"

namespace kes {

// Accounts (categories 1 to 4) or budgets (1 and 2), every live account of
// each category in index order, inactive ones flagged.
std::vector<AccountExportRow> account_export_rows(const LedgerFiles& F, const OpenLedger& L, ExportKind kind);

// The transactions on file: the dates of the oldest and the newest
// ("MM-DD"; the year-end date when the newest lies beyond the year, whose
// last day is then the end day).
struct TransactionSpan {
    bool any = false;
    std::string oldestDate, newestDate;
    int firstDay = 0, lastDay = 0;
};
TransactionSpan transaction_span(const LedgerFiles& F, const OpenLedger& L);

// One row per account side of each transaction dated startDay..endDay
// (fiscal days), oldest first.
std::vector<TransactionExportRow> transaction_export_rows(const LedgerFiles& F, const OpenLedger& L, int startDay,
                                                          int endDay);

// The bytes of an export file. Accounts and budgets make a new file;
// transactions are added to the existing file's bytes (nullopt: none).
enum class ExportStatus {
    Ready,
    WrongDbaseVersion,  // an existing DBF of the other dBASE version
    DbaseFull,          // a dBASE II record count cannot go past 65535
    DbaseOtherLayout,   // an existing DBF whose fields are not the transactions'
};
struct ExportFile {
    ExportStatus status = ExportStatus::Ready;
    std::string bytes;
    int written = 0;  // records added
};
ExportFile build_account_export(ExportKind kind, ExportFormat f, bool debitCredit,
                                const std::vector<AccountExportRow>& rows, DbaseDate today);
ExportFile build_transaction_export(const std::optional<std::string>& existing, ExportFormat f, bool debitCredit,
                                    const std::vector<TransactionExportRow>& rows, DbaseDate today);

// Puts the file in place whole (a new file beside it renamed over it, so a
// stop leaves the old file or the new one); a temporary left by a stopped
// run is removed first. Throws DosError on failure.
void write_export_file(const fs::path& file, const std::string& bytes);
std::optional<std::string> read_existing_export(const fs::path& file);

// The screens: the format menu of the kind, until the user leaves it.
void export_menu(ExportKind kind);

}  // namespace kes

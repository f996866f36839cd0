// The ledger store's operations over a whole ledger: opening and creating a
// file set, keeping the header in step with the state block, saving the
// indexes, and the operations the modules call (record, change and delete a
// transaction; add, delete, deactivate and restore an account).
//
// Errors: a file that is not a sound ledger is refused with LedgerRefused (a
// DosError of code kErrBadFile whose message names the file and the fault);
// host errors are DosErrors with their DOS codes. Entry-screen refusals are
// returned as message numbers, 0 meaning done.
//
// Every operation that changes more than one record runs as one batch (see
// files.cpp): on return it is on disk, records and both index files; on an
// exception nothing of it is on disk and the state block is as before.
#pragma once
#include <array>
#include <string>
#include <type_traits>
#include <vector>

#include "ledger/calendar.h"
#include "ledger/files.h"
#include "ledger/ledger_state.h"
#include "ledger/message_numbers.h"
#include "ledger/records.h"
#include "platform/errors.h"

namespace kes {

struct LedgerRefused : DosError {
    enum class Reason {
        OldFormat,        // version below 230: "LEDGER DATA FORMATTED FOR VERSION 2.0..."
        NewerFormat,      // version above 251
        TooManyAccounts,  // more than 300 index entries (count holds the number)
        NoLedger,         // the header has no title
        Damaged,          // bad lengths, values out of range, failed check
    };
    Reason reason;
    int count = 0;
    std::vector<std::string> faults;  // the check's violations, when Damaged
    LedgerRefused(Reason r, std::string fileName, const std::string& what, int n = 0,
                  std::vector<std::string> f = {})
        : DosError(kErrBadFile, kLocOpen, std::move(fileName), what), reason(r), count(n),
          faults(std::move(f)) {}
};

// --- header <-> state ----------------------------------------------------------

// The category record c (1..4) of a new ledger: key "c.00", the category's
// name and " category activity", INCOME and EXPENSE naming their budget
// totals (budget records 1 and 2).
CategoryRecord new_category_record(int c);
// Copies the header's values into the state block ("Values derived
// when the ledger is opened", plus the store's own fields) and derives the
// calendar. The month-end table is taken as it is in the header.
void state_from_header(const LedgerHeader& h, OpenLedger& L);
// Writes the state block's values into h (the fields the state owns).
void header_from_state(const OpenLedger& L, LedgerHeader& h);
// Reads record 1, sets the state's fields in it and writes it back.
void rewrite_header(LedgerFiles& F, const OpenLedger& L, bool mainModuleMapping = false);

// --- index files -----------------------------------------------------------------

enum class TriForm { FourLines, OneLine };
// The save on leaving a module: rewrites the header, then ".TRI" when
// transactions changed and ".ACI" when either changed, and clears both flags.
// The operations below save both files as part of every change (crash
// safety) but leave the flags set, so they mean "changed since the last
// save_indexes" and the module knows whether to show kMsgUpdatingLedger.
void save_indexes(LedgerFiles& F, OpenLedger& L, TriForm form = TriForm::FourLines);
// Saves both unconditionally.
void save_account_index(LedgerFiles& F, const OpenLedger& L);
void save_transaction_index(LedgerFiles& F, const OpenLedger& L, TriForm form = TriForm::FourLines);

// --- open and create ---------------------------------------------------------------

struct OpenOptions {
    bool verify = true;          // run check_ledger and refuse a ledger that fails it
    bool upgrade = true;         // the two format upgrades (written)
    bool rewriteMonthEnds = true;  // recompute and write the month-end table
    bool readOnly = false;       // write nothing (a pending journal is read, not replayed)
    bool sync = true;            // LedgerFiles::set_sync for the opened file set
};
struct OpenSummary {
    int liveTransactions = 0;
    int slots = 0;
    bool journalReplayed = false;   // an interrupted update was completed (read-only: is pending)
    bool checkNumbersConverted = false;
    int freeDatesWritten = 0;
    bool copyMode = false;          // title "<copy>": chart kept, indexes not loaded
};
// Opens the ledger dir/name into F and L: completes a pending journal,
// validates the file set (lengths, header values, both index files), loads
// the indexes, recomputes the month-end table, derives the calendar, checks
// the ledger and runs the format upgrades. Sets ledgerDir, ledgerName,
// ledgerFile, ledgerTitle, yearLabel. A refused ledger leaves F closed, L
// unchanged and the files as they were (a journal aside).
OpenSummary open_ledger_files(const fs::path& dir, const std::string& name, LedgerFiles& F,
                              OpenLedger& L, const OpenOptions& options = {});

// Runs fn, which changes F and L, as one batch of F. An exception before
// the batch stands (its journal on disk) puts L back as it was; after that
// the batch stands, and L with it. Within a batch already, fn runs as part
// of it.
template <class Fn>
auto as_one_batch(LedgerFiles& F, OpenLedger& L, Fn fn) -> decltype(fn()) {
    if (F.in_batch()) return fn();
    const OpenLedger snapshot = L;
    F.begin_batch();
    try {
        if constexpr (std::is_void_v<decltype(fn())>) {
            fn();
            F.commit_batch();
        } else {
            auto result = fn();
            F.commit_batch();
            return result;
        }
    } catch (...) {
        // an older journal still waiting for its replay says nothing about this batch
        const bool durable = !F.in_batch() && F.commit_point_reached();
        if (F.in_batch()) F.abort_batch();
        if (!durable) static_cast<OpenLedger&>(L) = snapshot;
        throw;
    }
}

// Stages the header and both index files in the batch in progress: the
// operations above, called inside a batch of their caller's, leave that to
// the batch's end (as_one_batch(F, L, [&] { ...; stage_header_and_indexes(F, L); })).
void stage_header_and_indexes(LedgerFiles& F, const OpenLedger& L);

struct NewLedgerSpec {
    std::string title;
    std::string yearEnd;        // "MM-DD-YY"
    std::string openingDate;    // "MM-DD-YY"
    std::string yearLabel;      // "1993" or "1993-1994"
    std::array<int16_t, 5> categoryStart{0, 100, 400, 800, 900};  // [1..4]
    std::array<int16_t, 5> categoryEnd{0, 399, 799, 899, 999};
    int16_t fiscalStartDay = 1;
    int16_t februaryDays = 28;
    int16_t februaryDifference = 0;
    std::string createdDate;    // "MM-DD-YYYY"
    std::string createdTime;    // "HH:MM:SS"
};
// The new-ledger values from a year-end date (the year-end dialogue), with the default category ranges.
NewLedgerSpec new_ledger_spec(const std::string& title, int endMonth, int endDay, int endYear2);
// Creates a new ledger's six files (the last step of the new-ledger dialogue):
// header (version 245, no closed months, budget count 2), the four
// CategoryRecords, AccountRecord 5 for 999.00, BudgetRecords 1 and 2, empty
// ".TRD" and ".TRI", ".ACI" with the one entry; any old files of that name are
// replaced. Then opens it like open_ledger_files.
// A ledger made by copying a chart of accounts ("<copy>" title): its header
// gets the new title and fiscal year as create_ledger writes them; the
// copied chart and budgets stay, with the chart's own category ranges (those of
// the NewLedgerSpec argument are not used).
void set_up_copied_ledger(const fs::path& dir, const std::string& name, const NewLedgerSpec& spec);
OpenSummary create_ledger(const fs::path& dir, const std::string& name, const NewLedgerSpec& spec,
                          LedgerFiles& F, OpenLedger& L);
// The records and index texts of that new ledger written into W, open on an
// empty file set (a NewLedgerSet's, or create_ledger's inside its batch).
void write_new_ledger(LedgerFiles& W, const NewLedgerSpec& spec);
// The same new ledger built where no listing looks and put in place whole
// (a NewLedgerSet): a failure or a stop at any moment leaves no file of it,
// or the whole ledger. Throws DosError on failure. Open it afterwards with
// open_ledger_files.
void build_new_ledger(const fs::path& dir, const std::string& name, const NewLedgerSpec& spec, bool sync = true);

// --- transactions --------------------------------------------------------------

// The fiscal day of a transaction date "MM-DD" for this ledger (no next-year
// shift; transaction entry adds daysInYear where its rule says so).
int fiscal_day_of_date(const OpenLedger& L, const std::string& mmdd);

// Records a transaction: slot, record, date and account chains, postings,
// ledger balance, header, indexes. rec.amount is rounded to cents; the keys
// name live accounts or are empty (at least one). Returns the slot, or 0 when
// the table is full (kMsgTransactionsFull). Throws std::invalid_argument for a
// transaction the entry screen should have refused (no account, unknown
// account, day outside 1..month 13, amount not in 0.01..999999.99).
int record_transaction(LedgerFiles& F, OpenLedger& L, TransactionRecord rec, int fiscalDay,
                       bool editClosedMonths);
// Deletes transaction r: unposts, unchains, frees the slot.
void delete_transaction(LedgerFiles& F, OpenLedger& L, int r, bool editClosedMonths);
// Replaces transaction r by rec (same slot): unpost and unchain the old,
// write, chain and post the new.
void change_transaction(LedgerFiles& F, OpenLedger& L, int r, TransactionRecord rec, int fiscalDay,
                        bool editClosedMonths);
// Changes only the description and the check number of transaction r (its
// date, amount and accounts stay, so nothing is posted or chained again):
// the record alone is rewritten, as one batch. Throws std::invalid_argument
// when slot r holds no transaction.
void change_transaction_text(LedgerFiles& F, OpenLedger& L, int r, const std::string& description,
                             double checkNumber);

// --- accounts ------------------------------------------------------------------------

struct NewAccount {
    std::string key;            // normalised, "MMM.SS"
    std::string description;
    double amount = 0;          // opening balance (A/L) or annual budget (I/E)
    std::array<double, 13> monthly{};  // I/E: monthly budgets 1..12 (caller's spread)
};
struct AccountResult {
    int message = kMsgNone;  // or kMsgAccountOutOfRange, kMsgOpenMainFirst, kMsgChartFull,
                             // kMsgAccountOnFile (the account screen's own test)
    int position = 0;
    int record = 0;
};
// Adds an account: record choice (reusing a recyclable entry), index
// insertion, record (active from the current month), budget record (I/E),
// opening amount or budget, header, indexes.
AccountResult add_account(LedgerFiles& F, OpenLedger& L, const NewAccount& a);

// The changes of the account screen's EDIT, applied when the account is
// saved: the description, and the pending change (new - old) of the opening
// balance or annual budget and, for income and expense, of each month's budget.
struct AccountChange {
    std::string description;               // the new description (cut to 30)
    double amountChange = 0;               // opening balance (A/L) or annual budget (I/E)
    std::array<double, 13> monthlyChanges{};  // I/E: months 1..12; ignored for A/L
};
// Changes the account at live position pos as one batch: the description
// (raising the longest-description length), then the amount changes applied
// to the account, its main account, the category total and, for income and
// expense, to its BudgetRecord (allocated when it has none), the main
// account's and the category's BudgetRecord 1 or 2; each amount rounded to
// cents. Sets the accounts-changed flag. Returns false when nothing differs
// (nothing is written). Throws std::invalid_argument for what the account
// screen does not allow: no account at pos, a blank description, a closed
// year, an inactive account.
bool change_account(LedgerFiles& F, OpenLedger& L, int pos, const AccountChange& change);

struct DeleteResult {
    int message = kMsgNone;  // or kMsgDeleteSubFirst, kMsgDeleteUntilClosed
    bool removed = false;  // removed from the chart (else deactivated)
};
// Deletes (removes or deactivates) the account at position pos by the rules
// of the chart of accounts; the caller has asked for the confirmation. An
// inactive account stays as it is (kMsgNone, not removed).
DeleteResult delete_account(LedgerFiles& F, OpenLedger& L, int pos);
// Marks the account inactive (offset 38 = current month): kMsgNone,
// kMsgDeleteSubFirst or kMsgDeleteUntilClosed.
int deactivate_account(LedgerFiles& F, OpenLedger& L, int pos);
// Restores an inactive account: kMsgNone, or kMsgRestoreMainFirst.
int restore_account(LedgerFiles& F, OpenLedger& L, int pos);

}  // namespace kes

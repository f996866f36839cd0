// Month and year close over the ledger records, and next year's ledger built
// from a closed year. The screens (main module) call these and show what
// they return; nothing here draws.
#pragma once
#include <functional>
#include <string>

#include "ledger/files.h"
#include "ledger/ledger_state.h"
#include "ledger/records.h"

namespace kes {

struct MonthCloseResult {
    int month = 0;          // the fiscal month just closed
    int digits = 0;         // width-table entry stored for it
    bool widthWarning = false;  // digits above 2: beyond 9999999 in the report formats
    bool yearClosed = false;    // the twelfth month was closed
};

// Called for every account in index order while it is updated.
using AccountProgress = std::function<void(const AccountRecord& account)>;

// Closes the current month as one batch of the store: for every live account
// the transactions dated after the month are recounted along its chain, the
// month-end balance of the month is set, the balance brought forward takes
// the month's activity and the later activity moves into the current month;
// the header gets the closed-month count and the width entry of the month
// (digit count of the largest category total of the month beyond five
// digits). A stop at any moment leaves the month open or wholly closed. On an
// exception before the commit L is as before. Throws std::invalid_argument
// when the year is already closed.
MonthCloseResult close_month(LedgerFiles& F, OpenLedger& L, const AccountProgress& progress = {});

}  // namespace kes

namespace kes {

// Next year's ledger, built from a closed year (see open_next_year).
struct NextYearHooks {
    std::function<void(int carried)> transactions;  // before the carried transactions are written (when any)
    std::function<void()> chart;                     // before the new chart is built
    // every account of the old chart in index order; dropped: not carried
    std::function<void(const AccountRecord& account, bool dropped)> account;
};
struct NextYearOptions {
    std::string createdDate;  // "MM-DD-YYYY" of the new header
    std::string createdTime;  // "HH:MM:SS"
    bool sync = true;
};
struct NextYearResult {
    enum class Status { Done, SameLedger, Exists } status = Status::Done;
    int carriedTransactions = 0;
    int accounts = 0;            // accounts written
    int droppedAccounts = 0;
    double netIncome = 0;        // income less expense of the year (main accounts' month-12 balances)
    bool netIncomeAccountFound = false;  // 999.00 took it
    double ledgerBalance = 0;    // the new ledger's
    std::string yearEnd;         // the new ledger's, MM-DD-YY
};

// Writes next year's ledger dir/name from the closed year of F and L, which
// are only read: transactions dated after the year end carried (renumbered
// 1..n, oldest first, with their three chains), the chart without the
// inactive accounts that carry nothing (an inactive income or expense
// account, or one whose balance is below 0.01; 999.00 always stays, and so
// does an account with carried transactions and the main account of a kept
// sub-account), asset and liability balances as opening balances, the year's
// net income added to 999.00, budgets and budget records carried, the
// category records and the new header (the year end one year on).
// The set is built under hidden names and put in place whole (newset.h).
// Refused, with nothing written: the open ledger's own name and directory
// (SameLedger), or a ledger of that name existing there (Exists).
// Throws std::invalid_argument when the year is not closed.
NextYearResult open_next_year(const LedgerFiles& F, const OpenLedger& L, const fs::path& dir,
                              const std::string& name, const NextYearOptions& options = {},
                              const NextYearHooks& hooks = {});

// The year-end date of the year after a ledger's: one year on (99 wraps to
// 00); a year end on the last day of the ledger's February moves to the last
// day of next year's February (its length from the header's difference).
std::string next_year_end(const std::string& yearEnd, int februaryDays, int februaryDifference);

}  // namespace kes

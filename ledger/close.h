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

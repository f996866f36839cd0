// Every budget of a ledger set to zero at once.
#pragma once
#include "ledger/files.h"
#include "ledger/ledger_state.h"

namespace kes {

// As one batch: the INCOME and EXPENSE category records and every income and
// expense account get annual budget 0; the budget records are numbered
// afresh (1 and 2 the category totals, then one per account from 3 in
// index order) with twelve monthly budgets of 0; the header's budget-record
// count is set and its free list emptied. A stop at any moment leaves the
// budgets as they were or wholly reset. Returns the budget-record count.
int reset_budgets(LedgerFiles& F, OpenLedger& L);

}  // namespace kes

// The ledger of the bar graph tests: known figures over two months closed
// by the store's month close, the current month 3 and the month after it.
//
//   101.00 SALES   income, budget 1200 (100 a month)
//   101.01 SHOP    its sub-account, no budget
//   401.00 RENT    expense, budget 2400 (200 a month)
//   801.00 BANK    asset, opening 1000
//   901.00 LOAN    liability, opening 400
//   01-10 BANK <- SALES 1000   01-20 RENT <- BANK 400   (month 1 closed)
//   02-10 BANK <- SHOP   500   02-20 RENT <- BANK 400   (month 2 closed)
//   03-10 BANK <- SALES  300   04-10 BANK <- SALES 200
#pragma once
#include <filesystem>

#include "ledger/files.h"
#include "ledger/ledger_state.h"

namespace kes::testing_bars {

void make_bar_ledger(const std::filesystem::path& dir, LedgerFiles& F, OpenLedger& L);
// Adds expense accounts 402.00 .. 401 + count, account k with one rent
// payment of 10 * k in the current month.
void add_expense_accounts(LedgerFiles& F, OpenLedger& L, int count);

}  // namespace kes::testing_bars

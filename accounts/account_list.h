// REVIEW & EDIT of the ACCOUNTS menu: the category menu and the account
// list with its keys (cursor, pages, sub-total marks, F1..F6).
#pragma once
#include <array>
#include <string>
#include <vector>

#include "ledger/ledger_state.h"
#include "ledger/records.h"

namespace kes {

class LedgerFiles;

// The three figures of an account row: current-month activity, later
// activity and the year figure (brought forward + current, plus later
// unless month 12 is current). In a closed year only the year figure
// (the balance brought forward) is shown.
struct RowFigures {
    std::array<double, 3> values{};
};
RowFigures row_figures(const AccountRecord& r, const OpenLedger& L);

// Sums of the marked rows: '+' rows added, '-' rows subtracted.
std::array<double, 3> subtotal(const std::vector<RowFigures>& rows, const std::vector<char>& marks);

// The positions the list shows for category c (main accounts only while
// sub-accounts are excluded).
std::vector<int> list_positions(const OpenLedger& L, int category, bool subAccountsIncluded);

// A main account with an active sub-account.
bool has_active_sub_account(const LedgerFiles& F, const OpenLedger& L, int pos);

// REVIEW & EDIT: the category menu and the lists until QUIT.
void review_accounts(const std::string& place);

}  // namespace kes

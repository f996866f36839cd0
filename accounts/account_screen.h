// The account screen used for adding and editing accounts: its layout, the
// amount entry (opening balance, or annual budget and the monthly grid),
// ADD, and the edit of one account.
#pragma once
#include <string>

#include "accounts/budget.h"
#include "ledger/money_text.h"

namespace kes {

// Draws the fixed parts of the account screen: place + ">ADD" / ">EDIT",
// labels, the monthly band, the budget totals.
void draw_account_screen(const std::string& place, bool editing);
void show_amount_label(int category);
void show_budget_totals();
void show_monthly_grid(const PendingAmounts& p, int category);

// Amount entry after the description. Returns the ending code: kExitEsc
// (abandoned), kExitUp (back to the description), or kExitEnter, kExitPgUp,
// kExitPgDn (complete).
int enter_amounts(PendingAmounts& p, int category);

// ADD from the ACCOUNTS menu: accounts one after another until Esc. number:
// the text the first account number field starts with (account adding
// started from the transaction form).
void add_accounts(const std::string& place, const std::string& number = "");

// F4 in the account list: edits the account at index position pos.
// Returns -1 (PgUp: the previous account), +1 (PgDn: the next) or 0.
int edit_account(const std::string& place, int pos);

}  // namespace kes

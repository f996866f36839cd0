// The ledger views: an account's ledger (its chain, a main account merged
// with its sub-accounts), an account's own transactions, all transactions
// of the ledger, and the reconciliation of a bank or credit-card account.
// One page of entries at a time, oldest at the top, with the running
// balance; marks for a print range; editing, copying and deleting from the
// transaction lists.
#pragma once
#include <string>

#include "ledger/ledger_list.h"

namespace kes {

enum class ViewMode { Ledger, Transactions, Reconcile };

// The account at AccountIndex position pos, from the account list (path is
// the list's place and category, e.g. "ACCOUNTS>REVIEW & EDIT>ASSET").
// False when the account has no transactions ("NONE ON FILE FOR " and its
// description on the message line; the view does not open).
bool account_view(const std::string& path, int pos, ViewMode mode);

// All transactions of the ledger (TRANSACTIONS REVIEW & EDIT); the caller
// has shown " NO ENTRIES IN LEDGER " when there are none.
void review_transactions(const std::string& path);

// --- the texts of the views (also printed) --------------------------------------
struct ViewLayout {
    ViewMode mode = ViewMode::Ledger;
    bool account = false;     // an account's list (not all transactions)
    bool budget = false;      // an income or expense account in budget mode
    bool incomeOrExpense = false;
};
// The heading row, columns 1..80.
std::string view_heading(const ViewLayout& v);
// An entry's line, columns 1..80 without the cursor and the mark column:
// balance is the running figure shown (budget form already applied).
std::string view_line(const ViewLayout& v, const TransactionRecord& rec, int sides, double balance,
                      double signedAmount, bool marked);
// The balance-forward line of a printed ledger range.
std::string balance_forward_line(const ViewLayout& v, double figure);

}  // namespace kes

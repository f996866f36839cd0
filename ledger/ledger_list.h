// The lists behind the ledger views: which transactions an account's ledger,
// an account's own transactions or the whole ledger show, in date order,
// with the running balance and the reconciliation figures. Plain functions
// over the in-memory chains; records are read only for the entries asked for.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ledger/ledger_state.h"
#include "ledger/records.h"

namespace kes {

class LedgerFiles;

enum class ListKind {
    AllTransactions,  // the date chain
    OwnChain,         // one account's chain
    Merged,           // a main account's chain merged with its sub-accounts'
};

struct ListEntry {
    int slot = 0;
    int day = 0;   // fiscal day
    int sides = 0; // bit 1: the first account is one of the list's accounts; bit 2: the second
};

// The list's accounts: AccountIndex positions (one for OwnChain; the main
// account and each sub-account after it for Merged; none for AllTransactions).
std::vector<int> list_accounts(const OpenLedger& L, ListKind kind, int position);

// The entries oldest first. An account chain is followed from its newest end
// through the older links, the link's sign choosing the chain slot of the
// target; the merged list takes, at each step, the newest of the accounts'
// current entries. A transfer between two of the list's accounts is listed once.
std::vector<ListEntry> build_list(const OpenLedger& L, ListKind kind, const std::vector<int>& accounts);

// Balance the newest entry shows: the balance of the list's accounts
// (brought forward + current + later). A main account's record carries its
// sub-accounts; its own chain alone shows its own part.
double list_balance(LedgerFiles& F, const OpenLedger& L, ListKind kind, int position);
// The annual budget of the same accounts (offset 72), on the same rule.
double list_budget(LedgerFiles& F, const OpenLedger& L, ListKind kind, int position);

// Signed amount of an entry for the list's accounts: the amount with the
// sign of each side in the list (category sign table); 0 for a transfer
// between two of them.
double entry_amount(const TransactionRecord& rec, int sides, int category);

// The list with its records read on demand and the running balances.
class LedgerList {
public:
    LedgerList(LedgerFiles& F, const OpenLedger& L, ListKind kind, int position);
    void reload();  // after a change: the chains and balances afresh

    int size() const { return static_cast<int>(entries_.size()); }
    const ListEntry& entry(int i) const { return entries_[static_cast<size_t>(i)]; }
    const TransactionRecord& record(int i);
    double signed_amount(int i);
    // Balance after entry i (entry size()-1 shows the list's balance).
    double balance_after(int i);
    // Balance before entry i (before the oldest: balance_after(-1)).
    double balance_before(int i) { return balance_after(i - 1); }
    int index_of_slot(int slot) const;  // -1 when not listed
    ListKind kind() const { return kind_; }
    int position() const { return position_; }
    int category() const { return category_; }
    double balance() const { return balance_; }

private:
    LedgerFiles& F_;
    const OpenLedger& L_;
    ListKind kind_;
    int position_;
    int category_ = 0;
    double balance_ = 0;
    std::vector<ListEntry> entries_;
    std::vector<std::optional<TransactionRecord>> records_;
    std::vector<double> after_;  // computed from the newest down to index lowest_
    int lowest_ = 0;
};

// --- reconciliation -----------------------------------------------------------

// A transfer between two accounts that are both in the list being
// reconciled (index numbers listed) nets to nothing there and cannot be
// marked; one to an account outside the list is a real movement of it.
bool markable(const TransactionRecord& rec, const std::vector<int>& listed);
// Index numbers of the accounts a list shows (positions from list_accounts).
std::vector<int> listed_numbers(const OpenLedger& L, const std::vector<int>& positions);

struct ReconcileFigures {
    double current = 0;      // the account's balance
    double deposits = 0;     // marked positive amounts (deposits, or charges)
    double checks = 0;       // magnitudes of the marked negative amounts (checks, or payments)
    double statement = 0;    // current - deposits + checks
};
// Marking (on = true) or unmarking an entry of signed amount s.
void toggle_figures(ReconcileFigures& f, double s, bool on);

}  // namespace kes

// The TRANSACTIONS menu's entry points: the transaction routines over the
// module's open ledger, with account adding from the form.
#include "accounts/account_screen.h"
#include "accounts/module.h"
#include "accounts/transaction_entry.h"
#include "console/messages.h"
#include "console/screen.h"
#include "console/state.h"

namespace kes {

namespace {

TransactionScreen menu_screen(const std::string& path) {
    TransactionScreen s;
    s.files = &ledger_files();
    s.path = path;
    s.viaTransactionsMenu = module_switches().menuMode;
    // Account adding starts with the number typed in the form, if any.
    s.addAccounts = [](const std::string& place, const std::string& number) { add_accounts(place, number); };
    return s;
}

}  // namespace

void add_transactions() { add_transactions(menu_screen("TRANSACTIONS>ADD")); }

bool no_transactions_to_review() {
    if (state().newestTransaction > 0) return false;
    print_at(12, 29, state().attrHighlight, " NO ENTRIES IN LEDGER ");
    wait_key();
    return true;
}

int edit_transaction(int slot, const TransactionList& list) {
    TransactionScreen s = menu_screen(list.path);
    s.neighbour = list.neighbour;
    return edit_transaction(s, slot).lastSlot;
}

int copy_transaction(int slot, const TransactionList& list) {
    return copy_transaction(menu_screen(list.path), slot);
}

bool delete_transaction_entry(int slot, int row) {
    return delete_transaction_entry(menu_screen(""), slot, row);
}

}  // namespace kes

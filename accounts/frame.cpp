/*
 * Runs the module as nested menu loops. Entry opens the ledger, acts on the main-menu choice left
 * in the state block, then stays in the MAIN loop, from which accounts and transactions are
 * handled in place and come back. Another choice saves the ledger, closes it and starts a
 * different program module. Each menu sets errorContext before it waits for a key, and recovery
 * after a disk error uses that number to enter the same menu again.
 */
#include "accounts/frame.h"

#include "accounts/account_list.h"
#include "accounts/account_screen.h"
#include "accounts/ledger_view.h"
#include "accounts/module.h"
#include "accounts/transaction_entry.h"
#include "console/main_menu.h"
#include "console/menu.h"
#include "console/messages.h"
#include "console/program.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/trap.h"
#include "ledger/store.h"
#include "platform/console.h"

namespace kes {

namespace {

// Slot 0 is a filler so that menu numbers 1 to 7 index directly; each text begins with its hot
// letter, followed by the item as shown.
const char* const kMainItems[8] = {"", "AACCOUNTS", "TTRANSACTIONS", "RREPORTS", "BBAR GRAPHS",
                                   "CCLOSE", "UUTILITIES & OPTIONS", "LLEDGER CHANGE"};

// A menu title is its main-menu item without the hot letter.
std::string item_title(int i) {
    const StateBlock& s = state();
    // The built-in text also stands in for an empty one, because substr(1) throws on an empty
    // string.
    const std::string& t = s.menus[1].count >= i && !s.menus[1].items[static_cast<std::size_t>(i)].empty()
                               ? s.menus[1].items[static_cast<std::size_t>(i)]
                               : std::string(kMainItems[i]);
    return t.substr(1);
}

void take_account_count() {
    StateBlock& s = state();
    s.accountCount = ledger_files().read_header().accountEntries;
}

}  // namespace

void save_ledger_on_leaving() {
    StateBlock& s = state();
    LedgerFiles& F = ledger_files();
    if (s.accountsChanged || s.transactionsChanged) show_message(kMsgUpdatingLedger);
    // the header always; ".TRI" and ".ACI" as the change flags say (cleared)
    save_indexes(F, s);
}

// Does not save. Once a menu has run, save_ledger_on_leaving must come first, since the files are
// closed here.
void leave_module(int choice) {
    StateBlock& s = state();
    if (choice == 0) {
        ledger_files().close();
        end_to_dos(0);
    }
    s.outputDevice = s.outputToPrinter ? 1 : 3;
    const char* module = choice == 3 || choice == 4 ? "KESTRLC3.OVL" : "KESTRLC1.OVL";
    s.menuPath.resize(1);
    change_drive_and_dir(s.homeDir);
    s.errorContext = 0;
    ledger_files().close();
    start_module(module);
}

void accounts_menu() {
    StateBlock& s = state();
    const std::string title = item_title(1);
    for (;;) {
        // the budget file is taken afresh for the accounts screens
        open_module_ledger();
        show_message(kMsgNone);
        // resume_accounts_module takes 4 back to this menu, and 5 to the transactions menu.
        s.errorContext = 4;
        clear();
        s.currentMenu[1] = "AADD";
        s.currentMenu[2] = "RREVIEW & EDIT";
        const int c = show_menu(title, 2, 2, module_menu_hooks());
        if (c == 0) return;
        if (c == 1) add_accounts(title);
        else review_accounts(place_text(title, "REVIEW & EDIT"));
    }
}

void transactions_menu() {
    StateBlock& s = state();
    const std::string title = item_title(2);
    module_switches().menuMode = true;
    for (;;) {
        show_message(kMsgNone);
        s.errorContext = 5;
        clear();
        s.currentMenu[1] = "AADD";
        s.currentMenu[2] = "RREVIEW & EDIT";
        const int c = show_menu(title, 2, 2, module_menu_hooks());
        // Leaves by break, not return, so that menuMode is switched off below.
        if (c == 0) break;
        if (c == 1) {
            add_transactions();
        } else if (!no_transactions_to_review()) {
            review_transactions(place_text(title, "REVIEW & EDIT"));
        }
    }
    module_switches().menuMode = false;
}

void module_main_menu() {
    StateBlock& s = state();
    for (;;) {
        show_message(kMsgNone);
        s.errorContext = 1;
        clear();
        Console::get().discard_typeahead();
        for (int i = 1; i <= 7; ++i) {
            const std::string& t = s.menus[1].items[static_cast<std::size_t>(i)];
            s.currentMenu[static_cast<std::size_t>(i)] = t.empty() ? kMainItems[i] : t;
        }
        // Set after the loop, which would otherwise overwrite it with the stored text.
        s.currentMenu[5] = main_menu_item5_text(s);
        const int c = show_menu("MAIN", 7, 1, module_menu_hooks());
        s.mainMenuChoice = static_cast<float>(c);
        s.previousMainChoice = static_cast<float>(c);
        if (c == 1) {
            accounts_menu();
        } else if (c == 2) {
            transactions_menu();
        } else {
            // Reached with 0 or 3 to 7; leave_module does not return, so the loop goes on only
            // after 1 and 2.
            save_ledger_on_leaving();
            leave_module(c);
        }
    }
}

void run_accounts_module() {
    StateBlock& s = state();
    set_clear_sets_attr_normal(true);
    change_drive_and_dir(s.ledgerDir);
    open_module_ledger();
    take_account_count();
    const float choice = s.mainMenuChoice;
    if (choice == 0) leave_module(0);
    // Quitting either menu falls through to MAIN. The choice is a float, so the last test takes
    // whole numbers only: 3.5 differs from its cast 3 and also ends at MAIN.
    if (choice == 1) accounts_menu();
    else if (choice == 2) transactions_menu();
    else if (choice >= 3 && choice <= 7 && choice == static_cast<float>(static_cast<int>(choice)))
        leave_module(static_cast<int>(choice));
    module_main_menu();
}

void resume_accounts_module(int errorContext) {
    open_module_ledger();
    if (errorContext == 4) accounts_menu();
    else if (errorContext == 5) transactions_menu();
    module_main_menu();
}

}  // namespace kes

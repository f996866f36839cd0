// The frame of the accounts and transactions module: entry with the pending
// main-menu choice, the module's MAIN, ACCOUNTS and TRANSACTIONS menus, the
// saving of the ledger on the way out and the hand-overs.
#pragma once

namespace kes {

// The whole module after program start: never returns (hand-over or end).
[[noreturn]] void run_accounts_module();

// Recovery after a reported disk error, by errorContext.
[[noreturn]] void resume_accounts_module(int errorContext);

// The menus (each returns when the user quits it).
void accounts_menu();
void transactions_menu();
[[noreturn]] void module_main_menu();

// Rewrites the LedgerHeader and, when an index changed, shows kMsgUpdatingLedger and
// rewrites the index files (".TRI" only when transactions changed).
void save_ledger_on_leaving();

// Leaves for main-menu choice c: 0 to DOS, 3 and 4 to KESTRLC3, 5 to 7 to
// KESTRLC1.
[[noreturn]] void leave_module(int choice);

}  // namespace kes

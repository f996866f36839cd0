// Shared values and helpers of the accounts and transactions module
// (KESTRLC2): the open ledger files, the module's switches, the function
// keys of its menus and the place text of its screens.
#pragma once
#include <string>

#include "console/menu.h"
#include "ledger/files.h"

namespace kes {

// Opens ledger_files() on state().ledgerDir / ledgerName when it is not open.
void open_module_ledger();

// Switches of the module: menu mode (set while the TRANSACTIONS menu is in
// use) and budget mode (F6 in the account list; off at module start).
struct ModuleSwitches {
    bool menuMode = false;
    bool budgetMode = false;
};
ModuleSwitches& module_switches();

// F8 (notation) and F9 (sub-accounts) of the module's menus, with their
// indicators in the status area.
MenuHooks module_menu_hooks();
void show_notation_indicator();
void show_subaccount_indicator();

// Place of a screen reached from a module menu: menu title, ">" and the
// item's text up to its first double space ("TRANSACTIONS>ADD").
std::string place_text(const std::string& menuTitle, const std::string& itemText);

// Calendar name of fiscal month k (1..13) of the open ledger.
std::string fiscal_month_name(int k);

}  // namespace kes

// The UTILITIES & OPTIONS menu of the main module and its actions. The menu
// (utilities.cpp) dispatches each item to one function below.
#pragma once
#include <string>

namespace kes {

// Main-menu item 6: loops on the menu until the user quits it.
void utilities_menu();

// Item 1: the ledger's title, category ranges and, while the ledger is
// empty, its year-end date.
void ledger_data();
// Item 2: a new ledger from this one's chart of accounts.
void copy_chart();
// Item 3: the options module; does not return (it hands back with choice 6).
[[noreturn]] void start_options();
// Item 4: purging closed transactions; range is the text of the menu item
// ("NONE", "JANUARY", "JAN-MAR").
void purge_transactions(const std::string& range);
// Item 5: every budget set to zero.
void reset_budgets_screen();
// Items 6, 7 and 8: the exports.
void accounts_export();
void budgets_export();
void transactions_export();

// Says on the message line that a function is not in this build yet and
// waits for a key.
void not_available_yet(const std::string& what);

}  // namespace kes

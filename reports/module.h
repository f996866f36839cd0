// The reports module: its open files and module-wide values, the REPORTS
// menu and the reports it runs.
#pragma once
#include <array>
#include <functional>
#include <string>

#include "console/menu.h"
#include "ledger/files.h"
#include "reports/periods.h"
#include "reports/figures.h"

namespace kes {

struct ReportsModule {
    LedgerFiles* files = nullptr;   // the open ledger
    // category month totals (income, expense, asset, liability) 1..12
    std::array<std::array<double, 13>, 5> categoryTotals{};
    // monthly budgets of income and expense 1..12
    std::array<std::array<double, 13>, 3> categoryBudgets{};
    int accountCount = 0;           // highest slot in use
    std::string menuPathTitle;      // "REPORTS>TRIAL BALANCE"
};
ReportsModule& module();

// Module start: ledger directory current, module-wide values loaded.
void reports_module_load(LedgerFiles& F);
// Every account selected (the state block's accountSelected): done each
// time the REPORTS menu is entered from a MAIN menu.
void select_all_accounts();

// The reports. They return to their caller when done or abandoned.
void run_trial_balance(int p);
void run_balance_sheet(int p);

// The text of a layout routine fed to the engine: returns false when the
// report was abandoned.
bool trial_balance_report(const Chart& chart, int p);
bool balance_sheet_report(const Chart& chart, int p);

// Recovery points of the module's error trap (errorContext).
enum ReportsRecovery { kAtMainMenu = 1, kAtReportsMenu = 2, kAtBarGraphMenu = 3, kAtChartOfAccountsMenu = 4 };

// Menus.
// F10 (device cycle) and F9 (sub-accounts) of the module's menus.
MenuHooks module_hooks(bool withSubAccounts);
void draw_device_indicator();
void draw_subaccount_indicator();
void cycle_output_device();
int period_menu(PeriodReport r, const std::string& reportName);
void reports_menu();
// Graph mode of SELECT ACCOUNTS (the ACCOUNTS bar graph): no mark column, a
// hint in place of the F-key row, the keys of the hooks (F8, F10) and Enter
// for the account at the pointer; on_enter returns true when it drew over
// the list.
struct AccountListGraph {
    MenuHooks keys;
    std::function<bool(int position)> on_enter;
};
void select_accounts_screen(const AccountListGraph* graph = nullptr);
// The module's MAIN menu; returns only for REPORTS or BAR GRAPHS.
void module_main_menu();
// Module entry after program_start: dispatches on the pending choice.
void reports_module_run();

// ".sel" files: text of a selection of slots 1..count and the merge by
// account number.
std::string selection_text(const OpenLedger& L, const Selection& sel, int count);
// false (and sel unchanged) when the text is not a selection file.
bool merge_selection(const OpenLedger& L, Selection& sel, int count, const std::string& text);

// Month name of fiscal month p as the month menu shows it.
std::string period_name(int p);

}  // namespace kes

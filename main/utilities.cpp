// The UTILITIES & OPTIONS menu: one function per item, dispatched below.
#include "main/utilities.h"

#include "console/menu.h"
#include "console/messages.h"
#include "console/program.h"
#include "console/screen.h"
#include "console/state.h"
#include "main/rules.h"
#include "platform/dos.h"

namespace kes {

void not_available_yet(const std::string& what) {
    show_text(what + " IS NOT AVAILABLE YET.  PRESS ANY KEY.");
    wait_key();
    show_message(0);
}

void start_options() {
    StateBlock& s = state();
    // Started directly, not through the common hand-over: the menu path keeps
    // this menu's depth, so the options menu stands below it, and the
    // options module hands back with 6 to this menu.
    s.mainMenuChoice = 6;
    change_drive_and_dir(s.homeDir);
    start_module("KESTRLC4.OVL");
}

void utilities_menu() {
    StateBlock& s = state();
    for (;;) {
        show_message(0);
        s.mainMenuChoice = 1;
        s.errorContext = 2;
        const MenuDef& m = s.menus[3];
        for (int i = 1; i <= m.count; ++i) s.currentMenu[static_cast<std::size_t>(i)] = m.items[static_cast<std::size_t>(i)];
        const std::string range = purge_range_text(s);
        s.currentMenu[4] = "PPURGE TRANSACTIONS (" + range + ")";
        clear();
        const int r = show_menu(m.title, m.count, 2);
        s.mainMenuChoice = static_cast<float>(r);
        s.previousMainChoice = static_cast<float>(r);
        switch (r) {
            case 0: return;
            case 1: ledger_data(); break;
            case 2: copy_chart(); break;
            case 3: start_options();
            case 4: purge_transactions(range); break;
            case 5: reset_budgets_screen(); break;
            case 6: accounts_export(); break;
            case 7: budgets_export(); break;
            case 8: transactions_export(); break;
            default: return;
        }
    }
}

void ledger_data() { not_available_yet("LEDGER DATA"); }
void copy_chart() { not_available_yet("COPY CHART OF ACCOUNTS"); }
void reset_budgets_screen() { not_available_yet("RESET BUDGETS TO ZERO"); }

}  // namespace kes

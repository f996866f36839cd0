/*
 * Gives the module's screens one way to open the ledger, one shared set of switches and the
 * function-key hooks of its menus. The hooks draw the two indicators with each menu, and F8 and F9
 * flip flags in the state block and repaint the indicator concerned.
 */
#include "accounts/module.h"

#include "console/messages.h"
#include "console/screen.h"
#include "console/state.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "ledger/calendar.h"
#include "ledger/lock.h"

namespace kes {

void open_module_ledger() {
    LedgerFiles& F = ledger_files();
    const StateBlock& s = state();
    // An open ledger is left alone, so it must be closed before another can be taken.
    if (!F.is_open()) {
        auto dir = dos_to_host(s.ledgerDir);
        F.open(dir ? *dir : fs::path(s.ledgerDir), s.ledgerName, ledger_files_mode());
    }
}

ModuleSwitches& module_switches() {
    static ModuleSwitches s;
    return s;
}

void show_notation_indicator() {
    const StateBlock& s = state();
    print_at(23, 36, colour(2), "<F8>:NOTATION");
    // Both texts are twelve characters wide, so either one fully covers the other.
    print_at(24, 37, colour(3), s.notationDebitCredit ? "DEBIT/CREDIT" : "  TO / FROM ");
}

void show_subaccount_indicator() {
    const StateBlock& s = state();
    print_at(23, 51, colour(2), "<F9>:SUB-ACCTS");
    print_at(24, 54, colour(3), std::string(s.subAccountsIncluded ? "IN" : "EX") + "CLUDED");
}

MenuHooks module_menu_hooks() {
    MenuHooks h;
    h.help = HelpTopic::AccountsMenu;
    h.on_draw = [] {
        show_notation_indicator();
        show_subaccount_indicator();
    };
    h.on_key = [](int key) -> MenuKeyResult {
        StateBlock& s = state();
        if (key == key_f(8)) {
            // The flag is kept as 0 or -1; test it for nonzero, not for 1.
            s.notationDebitCredit = s.notationDebitCredit ? 0 : -1;
            show_notation_indicator();
            return MenuKeyAction::Handled;
        }
        if (key == key_f(9)) {
            s.subAccountsIncluded = s.subAccountsIncluded ? 0 : -1;
            show_subaccount_indicator();
            return MenuKeyAction::Handled;
        }
        // Other keys are left to the menu.
        return MenuKeyAction::Ignored;
    };
    return h;
}

std::string place_text(const std::string& menuTitle, const std::string& itemText) {
    const auto at = itemText.find("  ");
    return menuTitle + ">" + (at == std::string::npos ? itemText : itemText.substr(0, at));
}

std::string fiscal_month_name(int k) {
    const StateBlock& s = state();
    return s.monthNames[static_cast<std::size_t>(calendar_month_of_fiscal_month(s, k))];
}

}  // namespace kes

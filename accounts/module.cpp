#include "accounts/module.h"

#include "console/messages.h"
#include "console/screen.h"
#include "console/state.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace kes {

LedgerFiles& ledger_files() {
    static LedgerFiles files;
    return files;
}

namespace {
int g_openingMonth = 0;  // calendar month of the ledger's opening date
}

void open_module_ledger() {
    LedgerFiles& F = ledger_files();
    const StateBlock& s = state();
    if (!F.is_open()) {
        auto dir = dos_to_host(s.ledgerDir);
        F.open(dir ? *dir : fs::path(s.ledgerDir), s.ledgerName);
    }
    const LedgerHeader h = F.read_header();
    g_openingMonth = h.openingDate.size() >= 2 ? std::atoi(h.openingDate.substr(0, 2).c_str()) : 0;
}

ModuleSwitches& module_switches() {
    static ModuleSwitches s;
    return s;
}

void show_notation_indicator() {
    const StateBlock& s = state();
    print_at(23, 36, colour(2), "<F8>:NOTATION");
    print_at(24, 37, colour(3), s.notationDebitCredit ? "DEBIT/CREDIT" : "  TO / FROM ");
}

void show_subaccount_indicator() {
    const StateBlock& s = state();
    print_at(23, 51, colour(2), "<F9>:SUB-ACCTS");
    print_at(24, 54, colour(3), std::string(s.subAccountsIncluded ? "IN" : "EX") + "CLUDED");
}

MenuHooks module_menu_hooks() {
    MenuHooks h;
    h.on_draw = [] {
        show_notation_indicator();
        show_subaccount_indicator();
    };
    h.on_key = [](int key) -> MenuKeyResult {
        StateBlock& s = state();
        if (key == key_f(8)) {
            s.notationDebitCredit = s.notationDebitCredit ? 0 : -1;
            show_notation_indicator();
            return MenuKeyAction::Handled;
        }
        if (key == key_f(9)) {
            s.subAccountsIncluded = s.subAccountsIncluded ? 0 : -1;
            show_subaccount_indicator();
            return MenuKeyAction::Handled;
        }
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
    if (k == 13 && g_openingMonth == 0) return s.monthNames[13];
    int m = (g_openingMonth >= 1 && g_openingMonth <= 12 ? g_openingMonth : 1) + k - 1;
    while (m > 12) m -= 12;
    if (m < 1) m = 1;
    return s.monthNames[static_cast<std::size_t>(m)];
}

void not_available_yet(const std::string& what) {
    show_text(what + " IS NOT AVAILABLE YET. PRESS ANY KEY.");
    wait_key();
    show_message(0);
}

}  // namespace kes

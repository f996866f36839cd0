/*
 * Words the ledger's next closing step from state flags tested in order: a closed year overrides
 * both month tests, and month 12 closes the ledger.
 */
#include "console/main_menu.h"

#include "ledger/calendar.h"

namespace kes {

std::string main_menu_item5_text(const StateBlock& s) {
    auto month = [&](int k) { return s.monthNames[static_cast<std::size_t>(calendar_month_of_fiscal_month(s, k))]; };
    if (s.yearClosed != 0) return "OOPEN NEXT YEARS LEDGER";
    if (s.editClosedMonths == 0) return "CCLOSE " + month(s.currentMonth);
    if (s.currentMonth >= 12) return "CCLOSE LEDGER";
    return "OOPEN " + month(s.currentMonth + 2);
}

}  // namespace kes

/*
 * Derives the current fiscal month from the closed months, and from it how many months a report's
 * menu offers and how each is labelled.
 */
#include "reports/periods.h"

namespace kes {

bool year_closed(const OpenLedger& L) { return L.closedMonths >= 12 || L.yearClosed != 0; }

int current_fiscal_month(const OpenLedger& L) {
    if (year_closed(L)) return 12;
    return L.closedMonths + 1;
}

bool month_closed(const OpenLedger& L, int p) { return p <= L.closedMonths; }

PeriodItems period_items(const OpenLedger& L, PeriodReport r) {
    const int C = current_fiscal_month(L);
    PeriodItems it;
    if (year_closed(L)) it.months = 12;
    else if (r == PeriodReport::BalanceSheet) it.months = C;
    else if (r == PeriodReport::CompareBudgets && C == 12) it.months = 12;
    else it.months = C + 1;
    it.yearToDate = r == PeriodReport::CompareBudgets && !year_closed(L);
    return it;
}

std::string period_item_text(const std::string& name, int k) {
    if (k == 13) return "XNEXT YEAR";
    // The last letter keeps prefixes distinct: MARCH gives "HMARCH" beside "MMAY".
    if (name == "MARCH" || name == "JUNE" || name == "JULY" || name == "AUGUST") return name.substr(name.size() - 1) + name;
    return name.substr(0, 1) + name;
}

}  // namespace kes

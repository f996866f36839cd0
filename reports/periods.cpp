#include "reports/periods.h"

#include "ledger/calendar.h"

namespace kes {

namespace {
int wrap(int m) { return (m - 1) % 12 + 1; }

// Month lengths of the calendar year in which fiscal month m begins.
MonthTable lengths_for(const OpenLedger& L, int m0, int m) {
    const bool nextYear = m0 + m - 1 > 12;
    return days_in_months(nextYear ? L.februaryDays + L.februaryDifference : L.februaryDays);
}
}  // namespace

CalendarDay fiscal_year_start(const OpenLedger& L) {
    const MonthTable starts = month_start_days(L.februaryDays);
    int m = 1;
    while (m < 12 && starts[m + 1] <= L.fiscalStartDay) ++m;
    return {m, L.fiscalStartDay - starts[m] + 1};
}

CalendarDay fiscal_month_start(const OpenLedger& L, int m) {
    const CalendarDay s = fiscal_year_start(L);
    const int month = wrap(s.month + m - 1);
    const MonthTable len = lengths_for(L, s.month, m);
    const MonthTable first = days_in_months(L.februaryDays);
    int day = s.day;
    if (day > len[month] || s.day == first[s.month]) day = len[month];
    return {month, day};
}

CalendarDay fiscal_month_end(const OpenLedger& L, int m) {
    const CalendarDay next = fiscal_month_start(L, m + 1);
    if (next.day > 1) return {next.month, next.day - 1};
    const int prev = next.month == 1 ? 12 : next.month - 1;
    const CalendarDay s = fiscal_year_start(L);
    // the previous calendar month lies in the year of fiscal month m
    const MonthTable len = lengths_for(L, s.month, m);
    return {prev, len[prev]};
}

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
    if (name == "MARCH" || name == "JUNE" || name == "JULY" || name == "AUGUST") return name.substr(name.size() - 1) + name;
    return name.substr(0, 1) + name;
}

}  // namespace kes

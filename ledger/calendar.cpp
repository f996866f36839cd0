#include "ledger/calendar.h"

#include <cstdio>

namespace kes {

MonthTable days_in_months(int febDays) {
    MonthTable t{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    t[2] = static_cast<int16_t>(febDays);
    return t;
}

MonthTable month_start_days(int febDays) {
    MonthTable len = days_in_months(febDays);
    MonthTable s{};
    s[1] = 1;
    for (int m = 2; m <= 12; ++m) s[m] = static_cast<int16_t>(s[m - 1] + len[m - 1]);
    return s;
}

int day_of_year(int month, int day, int febDays) {
    if (month < 1 || month > 12) return 0;
    // month_start_days without building the table: the first day of each
    // month in a year of a 28-day February, the months after February moved
    // by the February's extra days (as 16-bit sums, like the table)
    static constexpr int16_t kStart28[13] = {0, 1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
    const int16_t start = month > 2 ? static_cast<int16_t>(kStart28[month] + static_cast<int16_t>(febDays) - 28)
                                    : kStart28[month];
    return start + day - 1;
}

int fiscal_day(int month, int day, int fiscalStartDay, int febDays) {
    int doy = day_of_year(month, day, febDays);
    if (doy >= fiscalStartDay) return doy - fiscalStartDay + 1;
    return days_in_year(febDays) - fiscalStartDay + doy + 1;
}

namespace {
// Fiscal month k begins in calendar month m0 + k - 1 (wrapping), on day d0,
// or on the last day of that month when d0 is the last day of month m0 or
// exceeds the month's length. A February in fiscal month 13 or later has
// the next year's length (febDays + febDiff).
struct FiscalMonths {
    int m0, d0;
    MonthTable thisYear, nextYear;
    FiscalMonths(int openMonth, int openDay, int febDays, int febDiff)
        : m0(openMonth < 1 || openMonth > 12 ? 1 : openMonth), d0(openDay),
          thisYear(days_in_months(febDays)), nextYear(days_in_months(febDays + febDiff)) {}
    int month_of(int k) const { return ((m0 + k - 2) % 12 + 12) % 12 + 1; }
    int length_of(int k) const { return k >= 13 ? nextYear[month_of(k)] : thisYear[month_of(k)]; }
    int begin_day(int k) const {
        const int len = length_of(k);
        return (d0 >= thisYear[m0] || d0 > len) ? len : d0;
    }
};

FiscalMonths fiscal_months_of(const OpenLedger& L) {
    const MonthDay o = fiscal_year_opening(L);
    return FiscalMonths(o.month, o.day, L.februaryDays, L.februaryDifference);
}
}  // namespace

MonthEndTable compute_month_ends(int m0, int d0, int febDays, int febDiff) {
    // Begin days are counted as fiscal day numbers by walking month by month
    // from the opening date (day 1), so month 13 begins on daysInYear + 1 and
    // the numbering runs on past the year end.
    const FiscalMonths fm(m0, d0, febDays, febDiff);
    MonthEndTable ends{};
    int begin = 1;  // fiscal day of the first day of fiscal month k
    for (int k = 1; k <= 13; ++k) {
        const int nextBegin = begin + (fm.length_of(k) - fm.begin_day(k)) + fm.begin_day(k + 1);
        ends[k] = static_cast<int16_t>(nextBegin - 1);
        begin = nextBegin;
    }
    return ends;
}

MonthDay fiscal_year_opening(const OpenLedger& L) {
    const MonthTable starts = month_start_days(L.februaryDays);
    int m = 1;
    while (m < 12 && starts[m + 1] <= L.fiscalStartDay) ++m;
    return {m, L.fiscalStartDay - starts[m] + 1};
}

bool in_second_calendar_year(const OpenLedger& L, int month, int day) {
    return day_of_year(month, day, L.februaryDays) < L.fiscalStartDay;
}

int calendar_month_of_fiscal_month(const OpenLedger& L, int k) { return fiscal_months_of(L).month_of(k); }

MonthDay fiscal_month_start(const OpenLedger& L, int k) {
    const FiscalMonths fm = fiscal_months_of(L);
    return {fm.month_of(k), fm.begin_day(k)};
}

MonthDay fiscal_month_end(const OpenLedger& L, int k) {
    const FiscalMonths fm = fiscal_months_of(L);
    const int next = fm.begin_day(k + 1);
    if (next > 1) return {fm.month_of(k + 1), next - 1};
    // month k + 1 begins on the 1st: month k ends with its calendar month
    return {fm.month_of(k), fm.length_of(k)};
}

int fiscal_month_of_day(const MonthEndTable& monthEnds, int t) {
    if (t < 1) return 0;
    for (int k = 1; k <= 13; ++k)
        if (t <= monthEnds[k]) return k;
    return 0;
}

std::optional<MonthDay> parse_month_day(std::string_view s, int febDays) {
    if (s.size() < 5 || s[2] != '-') return std::nullopt;
    auto dig = [](char c) { return c >= '0' && c <= '9'; };
    if (!dig(s[0]) || !dig(s[1]) || !dig(s[3]) || !dig(s[4])) return std::nullopt;
    int m = (s[0] - '0') * 10 + (s[1] - '0');
    int d = (s[3] - '0') * 10 + (s[4] - '0');
    if (m < 1 || m > 12 || d < 1 || d > days_in_months(febDays)[m]) return std::nullopt;
    return MonthDay{m, d};
}

std::string format_month_day(int month, int day) {
    const int m = month % 100, d = day % 100;
    if (m >= 0 && d >= 0) {
        // "MM-DD" digit by digit: every transaction posted makes one
        const char t[5] = {static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10), '-',
                           static_cast<char>('0' + d / 10), static_cast<char>('0' + d % 10)};
        return std::string(t, sizeof t);
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d-%02d", m, d);
    return buf;
}

static int four_digit_year(int yy) { return yy < 80 ? 2000 + yy : 1900 + yy; }

static int february_rule(int m, int d, int y) {
    int fy = february_of_year(y), fprev = february_of_year((y + 99) % 100);
    if (fprev == fy) return fy;
    if (m > 2) return fy;
    if (m < 2) return fprev;
    return d < fy ? fprev : fy;
}

FiscalYear fiscal_year_from_year_end(int m, int d, int y) {
    FiscalYear f{};
    f.endMonth = m; f.endDay = d; f.endYear = y;
    f.febDays = february_rule(m, d, y);
    f.febDiff = february_rule(m, d, (y + 1) % 100) - f.febDays;
    const MonthTable len = days_in_months(f.febDays);
    int om, od, oy = (y + 99) % 100;
    if (d >= len[m]) { om = m + 1; od = 1; } else { om = m; od = d + 1; }
    if (om == 13) { om = 1; oy = y; }
    f.openMonth = om; f.openDay = od; f.openYear = oy;
    f.fiscalStartDay = month_start_days(f.febDays)[om] + od - 1;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", m, d, y);
    f.yearEndText = buf;
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", om, od, oy);
    f.openingText = buf;
    f.yearLabel = std::to_string(four_digit_year(oy));
    if (f.fiscalStartDay > 1) f.yearLabel += "-" + std::to_string(four_digit_year(y));
    f.monthEnds = compute_month_ends(om, od, f.febDays, f.febDiff);
    return f;
}

}  // namespace kes

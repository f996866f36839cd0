/*
 * Checks what the user types for a ledger and works out the figures and texts that the main
 * module's screens show. The checks hand back a result with a message and, for ranges, the
 * category to edit again, leaving the drawing to the caller. Only set_february_tables changes the
 * state block; it must run once the ledger's February length is known, because the fiscal day
 * conversion and the current-month text rest on its tables. The purge rules build on each other:
 * the range text is made from the same months that the purge screen offers.
 */
#include "platform/hostfs.h"
#include "ledger/records.h"
#include "main/rules.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/screen.h"
#include "ledger/calendar.h"
#include "ledger/chart.h"
#include "ledger/money.h"

namespace kes {

namespace {

// Capitals only, so the name must be upper-cased before this test.
bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

std::string num_text(long n) { return n >= 0 ? " " + std::to_string(n) : std::to_string(n); }

// The order of the tests decides the answer: ".." is an invalid file name, while "BOOKS.GL" and
// "C:BOOKS" only beep. The name may be filled in even when it is refused, so callers must look at
// message and beep first.
NameCheck check_ledger_name(const std::string& typed) {
    NameCheck r;
    const std::string t = trim_spaces(typed);
    // Has to come before the test for dots only, which an empty text would also meet.
    if (t.empty()) {
        r.message = kMsgLedgerNameRequired;
        return r;
    }
    // a path instead of a name ("..\BOOKS", "../BOOKS", "." or "..") is a
    // refused name like any other, not a mistyped extension
    if (t.find_first_of("/\\") != std::string::npos || t.find_first_not_of('.') == std::string::npos) {
        r.message = kMsgInvalidFilename;
        return r;
    }
    if (t.find('.') != std::string::npos || t.find(':') != std::string::npos) {
        r.beep = true;
        return r;
    }
    r.name = upper_ascii(t);
    if (!is_letter(r.name[0])) {
        r.message = kMsgInvalidFilename;
        return r;
    }
    // Only what every host file system takes: no separators, wildcards,
    // spaces or characters outside ASCII; at most 8 of them (a name from
    // the startup-path file is not held to the field's width).
    if (r.name.size() > 8 || !file_name_characters(r.name)) r.message = kMsgInvalidFilename;
    return r;
}

// Only the starts are typed; each end is one below the next start, and the last is fixed at 999.
// Starts 100, 200, 300, 400 give ends 199, 299, 399, 999. The first fault found is returned.
RangeCheck check_category_ranges(const StateBlock& s, const std::array<int16_t, 5>& starts) {
    RangeCheck r;
    for (int i = 1; i <= 3; ++i) r.ends[static_cast<std::size_t>(i)] = static_cast<int16_t>(starts[static_cast<std::size_t>(i + 1)] - 1);
    r.ends[4] = 999;
    auto st = [&](int i) { return starts[static_cast<std::size_t>(i)]; };
    auto en = [&](int i) { return r.ends[static_cast<std::size_t>(i)]; };
    if (st(1) == 0) {
        r.text = "ACCOUNT NUMBERS MUST BE GREATER THAN ZERO";
        r.cursor = 1;
        return r;
    }
    // As ends are derived, this also refuses equal starts: 100 followed by 100 gives an end of 99
    // for the first category. For the fourth it refuses a start above 999.
    for (int i = 1; i <= 4; ++i)
        if (en(i) < st(i)) {
            r.text = "RANGE MUST BE FROM LOW TO HIGH.";
            r.cursor = i;
            return r;
        }
    for (int i = 2; i <= 4; ++i)
        if (st(i) <= en(i - 1)) {
            r.text = "ACCOUNT RANGES MUST BE IN INCREASING ORDER.";
            r.cursor = i;
            return r;
        }
    for (int i = 1; i <= 4; ++i) {
        const int first = s.categoryFirst[static_cast<std::size_t>(i)];
        const int last = s.categoryLast[static_cast<std::size_t>(i)];
        // A category without accounts on file puts no limit on its range.
        if (first <= 0 || last <= 0) continue;
        // The last two digits are dropped before comparing, so 10050 counts as 100.
        const int firstMain = static_cast<int>(s.accountNumbers[static_cast<std::size_t>(first)]) / 100;
        const int lastMain = static_cast<int>(s.accountNumbers[static_cast<std::size_t>(last)]) / 100;
        if (st(i) > firstMain) {
            r.text = "BOUND OF " + s.categoryNames[static_cast<std::size_t>(i)] + " RANGE MAY NOT EXCEED" + num_text(firstMain);
            r.cursor = i;
            return r;
        }
        if (en(i) < lastMain) {
            // An end is moved by editing the next category's start, so the cursor goes there. If
            // the last account is 250 and the next start 240, the end is 239 and too low; a start
            // of 251 passes. The fourth category has no next one and points to itself.
            const int next = i < 4 ? i + 1 : 4;
            r.text = s.categoryNames[static_cast<std::size_t>(next)] + " BOUND MUST BE GREATER THAN" + num_text(lastMain);
            r.cursor = next;
            return r;
        }
    }
    return r;
}

namespace {
// Keeps the last month that starts on or before the day, which needs the starts in rising order.
// With starts 1, 32 and 60, day 59 gives month 2.
int month_of_day_of_year(const StateBlock& s, int doy) {
    int m = 1;
    for (int k = 1; k <= 12; ++k)
        if (s.monthStartDay[static_cast<std::size_t>(k)] <= doy) m = k;
    return m;
}
}  // namespace

// The three values must change together, or days near the end of February and at the turn of the
// year would convert wrongly.
void set_february_tables(StateBlock& s) {
    s.daysInMonth[2] = s.februaryDays;
    s.monthStartDay = month_start_days(s.februaryDays);
    s.daysInYear = static_cast<int16_t>(days_in_year(s.februaryDays));
}

// Fiscal days count from 1 and wrap into the next calendar year. With a start on day 182 of a
// 365-day year, fiscal day 185 gives 366, then 1, which is January 1. daysInYear must be above
// zero for the wrap to end.
CalendarDay calendar_day_of_fiscal_day(const StateBlock& s, int t) {
    int doy = s.fiscalStartDay + t - 1;
    while (doy > s.daysInYear) doy -= s.daysInYear;
    if (doy < 1) doy = 1;
    const int m = month_of_day_of_year(s, doy);
    return {m, doy - s.monthStartDay[static_cast<std::size_t>(m)] + 1};
}

std::string current_month_text(const StateBlock& s) {
    if (s.yearClosed != 0) return "YEAR CLOSED";
    auto shown = [&](int t) {
        const CalendarDay d = calendar_day_of_fiscal_day(s, t);
        const std::string abbr = s.monthNames[static_cast<std::size_t>(d.month)].substr(0, 3);
        return s.dateFormatMonthFirst ? abbr + " " + std::to_string(d.day) : std::to_string(d.day) + " " + abbr;
    };
    return s.monthNames[static_cast<std::size_t>(calendar_month_of_fiscal_month(s, s.currentMonth))] + " (" +
           shown(static_cast<int>(s.currentMonthStart)) + " to " + shown(s.currentMonthEnd) + ")";
}

std::array<double, 5> year_to_date_totals(const StateBlock& s, const std::array<AccountRecord, 5>& categories) {
    std::array<double, 5> out{};
    const int cm = s.currentMonth;
    for (int c = 1; c <= 4; ++c) {
        const AccountRecord& r = categories[static_cast<std::size_t>(c)];
        // The opening-amount field of a category record holds the opening
        // balances for ASSET and LIABILITY but the annual budgets for INCOME
        // and EXPENSE; a budget is not year-to-date activity.
        double v = c >= 3 ? r.budgetOrOpening : 0.0;
        // The entries are added up, so each counts as one month's amount and not as a running
        // balance.
        for (int m = 1; m <= cm - 1 && m <= 12; ++m) v = add_cents(v, r.monthEnd[static_cast<std::size_t>(m)]);
        // An open year also takes in the month after the current one. In month 12 that is 13,
        // which has no monthEnd entry and is read from current instead.
        const int lastOpen = s.yearClosed != 0 ? 12 : cm + 1;
        for (int m = cm; m <= lastOpen; ++m) v = add_cents(v, m == 13 ? r.current : r.monthEnd[static_cast<std::size_t>(m)]);
        out[static_cast<std::size_t>(c)] = v;
    }
    return out;
}

// Looks for the first closed month whose end is not before the oldest transaction. With month ends
// 31, 59 and 90, all closed, and a transaction on day 45, the result is 2 to 3.
PurgeMonths purge_months(const StateBlock& s) {
    PurgeMonths p;
    const int oldest = s.oldestTransaction;
    if (oldest < 1 || oldest > s.transactionSlots) return p;
    const int day = s.transactionDays[static_cast<std::size_t>(oldest)];
    if (day <= 0 || day >= static_cast<int>(s.currentMonthStart)) return p;
    p.last = closed_months(s);
    for (int k = 1; k <= p.last; ++k)
        if (s.monthEnds[static_cast<std::size_t>(k)] >= day) {
            p.first = k;
            break;
        }
    // If no closed month reaches that day, both ends go back to 0, the sign for nothing to purge.
    if (p.first == 0) p.last = 0;
    return p;
}

std::string purge_range_text(const StateBlock& s) {
    const PurgeMonths p = purge_months(s);
    if (p.first == 0) return "NONE";
    auto name = [&](int k) { return s.monthNames[static_cast<std::size_t>(calendar_month_of_fiscal_month(s, k))]; };
    if (p.first < p.last) return name(p.first).substr(0, 3) + "-" + name(p.last).substr(0, 3);
    return name(p.first);
}

// Rounding first lets the exact test for zero work. The sign is told by the word, not the figure:
// -12.5 reads "NET INCOME OF $12.50".
std::string balance_text(double ledgerBalance) {
    const double b = round_cents(ledgerBalance);
    if (b == 0) return "BOOKS ARE IN BALANCE.";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.2f", std::fabs(b));
    return std::string("BOOKS SHOW NET ") + (b < 0 ? "INCOME" : "EXPENDITURE") + " OF $" + buf;
}

}  // namespace kes

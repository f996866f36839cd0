// The fiscal calendar of a ledger: days of the calendar year, fiscal day
// numbers, the 13-entry month-end table and fiscal months.
// Tables are 1-based like the state block's: element 0 is unused.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ledger/ledger_state.h"

namespace kes {

using MonthTable = std::array<int16_t, 13>;  // entries 1..12
using MonthEndTable = std::array<int16_t, 14>;  // entries 1..13

// Days of calendar months 1..12 for a February of febDays (28 or 29).
MonthTable days_in_months(int febDays);

// The state block's monthStartDay for a February length: entry 1 is 1, entry
// m is entry m-1 + days of month m-1 (after a 29-day February: 1, 32, 61, 92,
// 122, 153, 183, 214, 245, 275, 306, 336).
MonthTable month_start_days(int febDays);

// 337 + February length.
inline int days_in_year(int febDays) { return 337 + febDays; }

// Day of the calendar year (1 = January 1) of month m, day d.
int day_of_year(int month, int day, int febDays);

// Fiscal day number of month m, day d: day 1 is the fiscal start
// day; dates before it in the calendar year lie in the second calendar year.
int fiscal_day(int month, int day, int fiscalStartDay, int febDays);

// The 13 fiscal month ends (fiscal day numbers) of a fiscal year that opens
// on month m0, day d0 (open_ledger step 6). febDiff is the header's
// difference between next year's and this year's February length; it applies
// to a February that falls in fiscal month 13 or later.
MonthEndTable compute_month_ends(int openMonth, int openDay, int febDays, int febDiff);

// Fiscal month 1..13 whose range in the month-end table contains fiscal day
// t; 0 when t < 1 or t is after the end of month 13.
int fiscal_month_of_day(const MonthEndTable& monthEnds, int t);

// First fiscal day of fiscal month k (1 for k = 1).
inline int month_first_day(const MonthEndTable& monthEnds, int k) {
    return k <= 1 ? 1 : monthEnds[k - 1] + 1;
}

// "MM-DD" or "MM-DD-YY" (month first) -> month and day, checked against the
// month lengths; nullopt when malformed.
struct MonthDay { int month; int day; };

// The fiscal months of an open ledger as calendar dates, from its fiscal
// start day and February lengths (the same rule as compute_month_ends).
// Month and day of the ledger's opening date (fiscal day 1).
MonthDay fiscal_year_opening(const OpenLedger& L);
// A date (month first) of the fiscal year lies in its second calendar year:
// its day of the calendar year comes before the fiscal start day.
bool in_second_calendar_year(const OpenLedger& L, int month, int day);
// Calendar month (1..12) in which fiscal month k (1..13 and on) begins.
int calendar_month_of_fiscal_month(const OpenLedger& L, int k);
// First and last calendar day of fiscal month k.
MonthDay fiscal_month_start(const OpenLedger& L, int k);
MonthDay fiscal_month_end(const OpenLedger& L, int k);
std::optional<MonthDay> parse_month_day(std::string_view text, int febDays = 29);

// "MM-DD".
std::string format_month_day(int month, int day);

// February length of two-digit year y (29 when divisible by 4).
inline int february_of_year(int yy) { return (yy % 4 == 0) ? 29 : 28; }

// The new-ledger calendar derived from a year-end date (the
// year-end dialogue of a new ledger).
struct FiscalYear {
    int endMonth, endDay, endYear;    // year-end date, two-digit year
    int openMonth, openDay, openYear; // opening date
    int febDays;                      // February of this fiscal year
    int febDiff;                      // next year's February minus this one's
    int fiscalStartDay;
    std::string yearEndText;          // "MM-DD-YY"
    std::string openingText;          // "MM-DD-YY"
    std::string yearLabel;            // "1993" or "1993-1994"
    MonthEndTable monthEnds;
};
FiscalYear fiscal_year_from_year_end(int endMonth, int endDay, int endYear2);

}  // namespace kes

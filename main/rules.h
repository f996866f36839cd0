// The main module's rules that need no screen: ledger names, category
// ranges, the year-to-date totals and the texts built from the
// calendar. The dialogues (dialogue.cpp, open.cpp, menu.cpp) draw around them.
#pragma once
#include <array>
#include <functional>
#include <string>

#include "console/path_dialogue.h"
#include "console/state.h"
#include "ledger/message_numbers.h"
#include "ledger/records.h"

namespace kes {

// A typed ledger name (trimmed). kMsgInvalidFilename for a path ("..\BOOKS",
// "../BOOKS", ".", ".."); beep: a "." or ":" (refused with a beep only);
// otherwise kMsgLedgerNameRequired (empty) or kMsgInvalidFilename (not a letter first, or a character no
// DOS file name may hold); name is the upper-cased name.
NameCheck check_ledger_name(const std::string& typed);

// The check of the four category starting numbers (entries 1..4) against
// each other and the accounts on file. text empty when accepted; ends holds
// the derived ends; cursor is the category to edit again.
struct RangeCheck {
    std::string text;
    int cursor = 1;
    std::array<int16_t, 5> ends{};
};
RangeCheck check_category_ranges(const StateBlock& s, const std::array<int16_t, 5>& starts);

// The state block's month tables (February entry of daysInMonth,
// monthStartDay, daysInYear) for the open ledger's own February.
void set_february_tables(StateBlock& s);

// Calendar month and day of fiscal day t of the open ledger.
struct CalendarDay { int month; int day; };
CalendarDay calendar_day_of_fiscal_day(const StateBlock& s, int t);

// "MARCH (MAR 1 to MAR 31)" or "YEAR CLOSED": the current-month line's value.
std::string current_month_text(const StateBlock& s);

// Year-to-date totals of the four categories (entries 1..4) from the
// category records 1..4.
std::array<double, 5> year_to_date_totals(const StateBlock& s, const std::array<AccountRecord, 5>& categories);

// "BOOKS ARE IN BALANCE." or "BOOKS SHOW NET INCOME OF $12.50" / "... EXPENDITURE ...".
std::string balance_text(double ledgerBalance);

// The purge of closed transactions: the first fiscal month offered (the
// one that holds the oldest transaction: its month end is not before the
// oldest transaction's day) and the
// last (the last closed month); first is 0 when there is nothing to purge
// (no transaction, or the oldest dated in the current month or later).
struct PurgeMonths { int first = 0; int last = 0; };
PurgeMonths purge_months(const StateBlock& s);
// The range shown in the utilities menu's purge item: "NONE", a month name
// ("JANUARY"), or the first three letters of the first and the last month
// joined by "-" ("JAN-MAR").
std::string purge_range_text(const StateBlock& s);

// Number as the system writes it into a text: " 300", "-5".
std::string num_text(long n);

}  // namespace kes

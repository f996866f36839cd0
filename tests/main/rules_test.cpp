// The main module's rules without the screen: typed paths and names,
// category ranges and the calendar texts.
#include <gtest/gtest.h>

#include "launcher/start.h"
#include "ledger/calendar.h"
#include "console/main_menu.h"
#include "main/rules.h"

using namespace kes;

TEST(MainRules, TypedPaths) {
    struct Case { const char* typed; int message; const char* path; };
    // Message 0 means accepted: letters become capitals, blanks go, and a missing colon or first
    // backslash is added. 33 refuses the drive, 34 the rest. "cd:x" gets 34 because c already
    // counts as the drive, as in "cdata".
    const Case cases[] = {
        {"c", 0, "C:"},             {"c:", 0, "C:"},
        {"c:data", 0, "C:\\DATA"},  {"cdata", 0, "C:\\DATA"},
        {" c : \\ da ta ", 0, "C:\\DATA"}, {"c:\\", 0, "C:\\"},
        {"d:\\a\\b_1\\", 0, "D:\\A\\B_1\\"},
        {"1:\\data", 33, ""},       {":data", 33, ""},
        {"c:\\da.ta", 34, ""},      {"c:\\a\\\\b", 34, ""},
        {"c:\\a*b", 34, ""},        {"cd:x", 34, ""},
    };
    for (const Case& c : cases) {
        const TypedPath r = normalize_typed_path(c.typed);
        EXPECT_EQ(r.message, c.message) << c.typed;
        if (c.message == 0) {
            EXPECT_EQ(r.path, c.path) << c.typed;
        }
    }
}

TEST(MainRules, LedgerNames) {
    struct Case { const char* typed; int message; bool beep; const char* name; };
    // Blanks around a name are dropped, but one inside it is refused. A dot or colon gives message
    // 0 with a beep.
    const Case cases[] = {
        {"books", 0, false, "BOOKS"}, {" a1$_-  ", 0, false, "A1$_-"},
        {"", 35, false, ""},          {"   ", 35, false, ""},
        {"1BOOKS", 36, false, ""},    {"_X", 36, false, ""},
        {"A.B", 0, true, ""},         {"A:B", 0, true, ""},
        {"A/B", 36, false, ""},       {"A\\B", 36, false, ""},
        {"A B", 36, false, ""},       {"A*", 36, false, ""},
        {"A\x81", 36, false, ""},
    };
    for (const Case& c : cases) {
        const NameCheck r = check_ledger_name(c.typed);
        EXPECT_EQ(r.message, c.message) << c.typed;
        EXPECT_EQ(r.beep, c.beep) << c.typed;
        // Message 0 alone does not mean accepted, since a name refused by the beep has it too.
        if (c.message == 0 && !c.beep) {
            EXPECT_EQ(r.name, c.name) << c.typed;
        }
    }
}

namespace {
// A chart with income account 350.00 and 999.00.
StateBlock chart_state() {
    // Both fills run first so that they cannot overwrite the accounts set below.
    StateBlock s;
    fill_start_values(s);
    fill_fixed_tables(s);
    // Account numbers are held in hundredths, so 35000 is account 350.00.
    s.accountNumbers[1] = 35000;
    s.accountNumbers[2] = 99900;
    // Indexed by category: position 1 is the only account of category 1, position 2 the only one
    // of category 4.
    s.categoryFirst = {0, 1, 0, 0, 2};
    s.categoryLast = {0, 1, 0, 0, 2};
    return s;
}
}  // namespace

TEST(MainRules, CategoryRanges) {
    const StateBlock s = chart_state();
    struct Case { std::array<int16_t, 5> starts; const char* text; int cursor; };
    // Starts must rise, and the chart's accounts must stay in their categories. An expense start
    // of 300 would take in income account 350, and an income start of 360 would leave it out. The
    // cursor is the index of the start to correct.
    const Case cases[] = {
        {{0, 100, 400, 800, 900}, "", 1},
        {{0, 0, 400, 800, 900}, "ACCOUNT NUMBERS MUST BE GREATER THAN ZERO", 1},
        {{0, 100, 100, 800, 900}, "RANGE MUST BE FROM LOW TO HIGH.", 1},
        {{0, 100, 400, 950, 900}, "RANGE MUST BE FROM LOW TO HIGH.", 3},
        {{0, 100, 300, 800, 900}, "EXPENSE BOUND MUST BE GREATER THAN 350", 2},
        {{0, 360, 400, 800, 900}, "BOUND OF INCOME RANGE MAY NOT EXCEED 350", 1},
        {{0, 100, 400, 800, 950}, "", 1},
    };
    for (const Case& c : cases) {
        const RangeCheck r = check_category_ranges(s, c.starts);
        EXPECT_EQ(r.text, c.text) << c.starts[1] << " " << c.starts[2] << " " << c.starts[3] << " " << c.starts[4];
        if (*c.text) {
            EXPECT_EQ(r.cursor, c.cursor) << c.text;
        }
    }
    const RangeCheck ok = check_category_ranges(s, {0, 100, 400, 800, 950});
    // Each range ends one below the next start, as 400 gives 399, and the last ends at 999.
    EXPECT_EQ(ok.ends, (std::array<int16_t, 5>{0, 399, 799, 949, 999}));
}

TEST(MainRules, CloseItemAndCurrentMonth) {
    StateBlock s = chart_state();
    // Sets the four calendar fields together, because the month table and the year length both
    // depend on February's days.
    auto use_year = [&](int m, int d, int y) {
        const FiscalYear fy = fiscal_year_from_year_end(m, d, y);
        s.fiscalStartDay = static_cast<int16_t>(fy.fiscalStartDay);
        s.februaryDays = static_cast<int16_t>(fy.febDays);
        s.monthStartDay = month_start_days(fy.febDays);
        s.daysInYear = static_cast<int16_t>(days_in_year(fy.febDays));
    };
    struct Case { int endMonth; int month; int16_t editClosed; float closed; const char* item; };
    // Months count from the start of the fiscal year, so with a June year end month 1 is July and
    // month 7 January. With editClosed at -1 the item names the month two ahead, wrapping round:
    // 11 gives January, 3 gives May. Month 12 has texts of its own.
    const Case cases[] = {
        {12, 1, 0, 0, "CCLOSE JANUARY"},
        {6, 1, 0, 0, "CCLOSE JULY"},
        {6, 7, 0, 0, "CCLOSE JANUARY"},
        {12, 12, 0, -1, "OOPEN NEXT YEARS LEDGER"},
        {12, 12, -1, 0, "CCLOSE LEDGER"},
        {12, 11, -1, 0, "OOPEN JANUARY"},
        {12, 3, -1, 0, "OOPEN MAY"},
    };
    for (const Case& c : cases) {
        use_year(c.endMonth, c.endMonth == 12 ? 31 : 30, 93);
        // The rows share one state, so all three fields are set again each time.
        s.currentMonth = static_cast<int16_t>(c.month);
        s.editClosedMonths = c.editClosed;
        s.yearClosed = c.closed;
        EXPECT_EQ(main_menu_item5_text(s), c.item) << c.endMonth << "/" << c.month;
    }
    use_year(6, 30, 94);
    s.yearClosed = 0;
    s.currentMonth = 8;  // February 1994
    // July to January take 31+31+30+31+30+31+31 = 215 days, so February 1 is fiscal day 216 and
    // February 28 is day 243.
    s.currentMonthStart = 216;
    s.currentMonthEnd = 243;
    EXPECT_EQ(current_month_text(s), "FEBRUARY (FEB 1 to FEB 28)");
    s.dateFormatMonthFirst = 0;
    EXPECT_EQ(current_month_text(s), "FEBRUARY (1 FEB to 28 FEB)");
    s.yearClosed = -1;
    EXPECT_EQ(current_month_text(s), "YEAR CLOSED");
}

TEST(MainRules, YearToDateAndBalance) {
    StateBlock s = chart_state();
    std::array<AccountRecord, 5> cats{};
    cats[3].budgetOrOpening = 1000;
    for (int m = 1; m <= 12; ++m) cats[3].monthEnd[static_cast<std::size_t>(m)] = m;  // 1..12
    cats[3].current = 100;                                                             // after the year end
    s.currentMonth = 3;
    s.yearClosed = 0;
    // The opening amount counts, and so does the month after the current one: month 3 adds slots 1
    // to 4, giving 1010.
    EXPECT_DOUBLE_EQ(year_to_date_totals(s, cats)[3], 1000 + 1 + 2 + 3 + 4);
    s.currentMonth = 12;
    // After month 12 there is no next slot, so current takes its place: 1000 + 78 + 100 = 1178.
    // Closing the year leaves current out, giving 1078.
    EXPECT_DOUBLE_EQ(year_to_date_totals(s, cats)[3], 1000 + 78 + 100);
    s.yearClosed = -1;
    EXPECT_DOUBLE_EQ(year_to_date_totals(s, cats)[3], 1000 + 78);
    // an income category's field at that offset is its annual budget total
    cats[1].budgetOrOpening = 25200;
    cats[1].monthEnd[1] = 2150;
    // The 25200 budget must stay out of the total, which leaves the single month's 2150.
    EXPECT_DOUBLE_EQ(year_to_date_totals(s, cats)[1], 2150);
    // Less than half a cent counts as balanced. Beyond that the sign picks the wording, negative
    // for income, and the amount is shown without it.
    EXPECT_EQ(balance_text(0.004), "BOOKS ARE IN BALANCE.");
    EXPECT_EQ(balance_text(-12.5), "BOOKS SHOW NET INCOME OF $12.50");
    EXPECT_EQ(balance_text(7), "BOOKS SHOW NET EXPENDITURE OF $7.00");
}

/*
 * Checks date and time handling on two levels. The fixture tests call the conversion and validity
 * functions directly, with the month names and date order set in the shared state. The later tests
 * type keys into a date or time field through the toolkit driver and compare its result lines,
 * beeps and screen. There an entry is brought to full form first and then checked; a refused one
 * beeps and stays open for editing.
 */
#include <gtest/gtest.h>

#include "console/editor.h"
#include "console/state.h"
#include "platform/text.h"
#include "tests/toolkit/toolkit_run.h"

using namespace kestest;

namespace {

class ToolkitDates : public ::testing::Test {
protected:
    void SetUp() override {
        const char* months[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                  "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
        // The names are stored from index 1, so a month number serves directly as the index.
        for (int i = 0; i < 12; ++i) kes::state().monthNames[static_cast<std::size_t>(i + 1)] = months[i];
        kes::state().dateFormatMonthFirst = -1;
    }
    // Conversions switches to day first in the shared state; without this reset that order would
    // reach whatever runs next.
    void TearDown() override { kes::state().dateFormatMonthFirst = -1; }
};

}  // namespace

TEST_F(ToolkitDates, NormalizeSegments) {
    // Three parts of width 2, filled with 0 on the left. With false as the last member the fill
    // goes on the right, as in "ab" to "ab**" below.
    const std::vector<kes::Segment> date(3, kes::Segment{2, '0', true});
    struct Case {
        const char* in;
        char sep;
        std::vector<kes::Segment> segs;
        const char* out;
    } cases[] = {
        {"1-5-93", '-', date, "01-05-93"},
        {" 1 - 5 -9 3", '-', date, "01-05-93"},
        {"12-31", '-', date, "12-31-00"},
        {"", '-', date, "00-00-00"},
        {"--", '-', date, "00-00-00"},
        {"123-4567-1993-7", '-', date, "12-45-19"},
        {"9:5", ':', date, "09:05:00"},
        {"ab-c", '-', {{4, '*', false}, {3, '.', true}}, "ab**-..c"},
        {"7", '\0', {{3, ' ', true}}, "  7"},
    };
    // Blanks are dropped, each part is cut to its width from the left, missing parts become pure
    // fill and extra ones are ignored: 123-4567-1993-7 gives 12, 45 and 19. A NUL separator treats
    // the input as one part.
    for (const Case& c : cases) EXPECT_EQ(kes::normalize_segments(c.in, c.sep, c.segs), c.out) << c.in;
}

// Year 00 counts as a leap year like 92, so 02-29-00 passes and 02-29-93 does not.
TEST_F(ToolkitDates, DateAndTimeValidity) {
    struct Case {
        const char* date;
        bool ok;
    } dates[] = {
        {"01-31-93", true},  {"02-28-93", true}, {"02-29-93", false}, {"02-29-92", true}, {"02-29-00", true},
        {"02-30-92", false}, {"04-30-93", true}, {"04-31-93", false}, {"12-31-99", true}, {"13-01-93", false},
        {"00-10-93", false}, {"05-00-93", false}, {"07-31-93", true}, {"11-31-93", false}, {"08-31-93", true},
    };
    for (const Case& c : dates) EXPECT_EQ(kes::valid_month_first_date(c.date), c.ok) << c.date;
    struct TimeCase {
        const char* time;
        bool ok;
    } times[] = {{"00:00:00", true}, {"23:59:59", true}, {"24:00:00", false}, {"12:60:00", false},
                 {"12:00:60", false}, {"09:05:00", true}};
    for (const TimeCase& c : times) EXPECT_EQ(kes::valid_time(c.time), c.ok) << c.time;
}

TEST_F(ToolkitDates, Conversions) {
    // long_date and four_digit_date split the centuries at different years: here 80 gives 2080 and
    // 81 gives 1981, while four_digit_date turns 79 into 2079 and 80 into 1980.
    EXPECT_EQ(kes::long_date("12-31-80"), "DECEMBER 31, 2080");
    EXPECT_EQ(kes::long_date("01-05-93"), "JANUARY 5, 1993");
    EXPECT_EQ(kes::long_date("03-01-81"), "MARCH 1, 1981");
    EXPECT_EQ(kes::four_digit_date("12-31-80"), "12-31-1980");
    EXPECT_EQ(kes::four_digit_date("01-01-79"), "01-01-2079");
    EXPECT_EQ(kes::four_digit_date("06-30-00"), "06-30-2000");
    // With month first the text is returned as it is; only day first, set below, swaps the leading
    // two parts, and it does so without a year too.
    EXPECT_EQ(kes::swap_day_month("29-02-92"), "29-02-92");
    EXPECT_EQ(kes::upper_ascii("abc xyz-{1}Ä"), "ABC XYZ-{1}Ä");

    kes::state().dateFormatMonthFirst = 0;
    EXPECT_EQ(kes::long_date("12-31-80"), "31 DECEMBER 2080");
    EXPECT_EQ(kes::swap_day_month("29-02-92"), "02-29-92");
    EXPECT_EQ(kes::swap_day_month("02-29-92"), "29-02-92");
    EXPECT_EQ(kes::swap_day_month("31-12"), "12-31");
}

TEST(ToolkitDateField, DayFirstDates) {
    // 29-2-93 is refused with a beep and edited again in normalised form
    DriverRun d = drive("date", "29-2-93{Enter}{snap}{Esc}29-2-92{Enter}", {{"TOOLKIT_DDMM", "1"}});
    ASSERT_EQ(d.run.snaps.size(), 2u);
    EXPECT_EQ(d.snap(0).beeps, 1);
    EXPECT_EQ(d.snap(0).text(5, 10, 10), "[29-02-93]");
    // An accepted date is reported as typed order and then month first, here 29-02-92 and
    // 02-29-92.
    EXPECT_EQ(d.results, (std::vector<std::string>{"escaped", "date 29-02-92 02-29-92"}));
    EXPECT_EQ(d.run.last().beeps, 1);
}

TEST(ToolkitDateField, MonthFirstDates) {
    // Two Ins presses cancel out, so typing still overwrites. The refused 13-1-93 stands as
    // 13-01-93, and Home with 12 replaces just its month.
    DriverRun d = drive("date", "1-5-93{Enter}2-29-93{Enter}{Esc}{Ins}{Ins}13-1-93{Enter}{Home}12{Enter}",
                        {{"TOOLKIT_TEXT", ""}});
    EXPECT_EQ(d.results, (std::vector<std::string>{"date 01-05-93 01-05-93", "escaped", "date 12-01-93 12-01-93"}));
    EXPECT_EQ(d.run.last().beeps, 2);
}

TEST(ToolkitDateField, TimesSetTheClock) {
    // 24:00:00 and 12:60 are refused, one beep each, and left with Esc; 9:5 is completed to
    // 09:05:00 before the clock is set.
    DriverRun d = drive("time", "24:00:00{Enter}{snap}{Esc}12:60{Enter}{Esc}9:5{Enter}13:47:12{Enter}");
    EXPECT_EQ(d.snap(0).text(5, 10, 10), "[24:00:00]");
    EXPECT_EQ(d.results, (std::vector<std::string>{"escaped", "escaped", "time 09:05:00 clock 9:5:0",
                                                   "time 13:47:12 clock 13:47:12"}));
    EXPECT_EQ(d.run.last().beeps, 2);
}

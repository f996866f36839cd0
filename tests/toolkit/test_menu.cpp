#include <gtest/gtest.h>

#include "console/menu.h"
#include "tests/toolkit/toolkit_run.h"

using namespace kestest;

namespace {

// Text of the item on a row, from the items' left column.
std::string item_at(const Snapshot& s, int row, int left, int width) { return rtrim(s.text(row, left, width)); }

}  // namespace

TEST(ToolkitMenu, MainMenuLayoutAndColours) {
    DriverRun d = drive("menu", "{snap}{attr}");
    ASSERT_EQ(d.run.snaps.size(), 3u);
    const Snapshot& s = d.snap(0);
    const Snapshot& a = d.snap(1);
    // frame
    EXPECT_EQ(s.text(1, 2, 1), "╔");
    EXPECT_EQ(s.text(1, 79, 1), "╗");
    EXPECT_EQ(s.text(22, 2, 1), "╚");
    EXPECT_EQ(s.text(22, 79, 1), "╝");
    EXPECT_EQ(s.text(22, 3, 76), std::string() + [] { std::string t; for (int i = 0; i < 76; ++i) t += "═"; return t; }());
    for (int r = 2; r <= 21; ++r) {
        EXPECT_EQ(s.text(r, 2, 1), "║") << r;
        EXPECT_EQ(s.text(r, 79, 1), "║") << r;
    }
    EXPECT_EQ(a.attr(1, 2), 0x1E);
    EXPECT_EQ(a.attr(12, 79), 0x1E);
    // ledger line and title, centred
    EXPECT_EQ(s.text(1, 27, 25), " HOUSEHOLD ACCOUNTS 1993 ");
    EXPECT_EQ(s.text(1, 26, 1), "═");
    EXPECT_EQ(a.attr(1, 27), 0x74);
    EXPECT_EQ(s.text(2, 34, 11), " MAIN MENU ");
    EXPECT_EQ(a.attr(2, 34), 0x1E);
    // status area: ledger name, date and clock of the run's clock 2026-03-15 09:05
    EXPECT_EQ(rtrim(s.rows[22]), "   LEDGER     DATE      TIME");
    EXPECT_EQ(a.attr(23, 3), 0x1E);
    EXPECT_EQ(s.text(24, 3, 28), "HOME      03-15-26   9:05 am");
    EXPECT_EQ(a.attr(24, 3), 0x74);
    EXPECT_EQ(a.attr(24, 23), 0x74);
    EXPECT_EQ(s.text(24, 60, 6), "DRAWN1");  // the module's draw hook ran once
    // items: width 21 from column 29, row 5 on, spacing 2, leave item last
    const char* items[] = {"ACCOUNTS", "TRANSACTIONS", "REPORTS", "BAR GRAPHS", "CLOSE", "UTILITIES & OPTIONS",
                           "LEDGER CHANGE", "EXIT KESTREL"};
    for (int i = 0; i < 8; ++i) {
        const int row = 5 + 2 * i;
        EXPECT_EQ(item_at(s, row, 29, 21), std::string(" ") + items[i]) << row;
        EXPECT_EQ(s.text(row + 1, 29, 21), std::string(21, ' ')) << row;
        const int itemAttr = i == 0 ? 0x74 : 0x30, hotAttr = i == 0 ? 0x7F : 0x3F;
        // the hot letter coloured where it first occurs: the first letter
        // shown, or the "X" of " EXIT KESTREL"
        const int hotCol = i == 7 ? 31 : 30;
        EXPECT_EQ(a.attr(row, 29), itemAttr) << row;
        EXPECT_EQ(a.attr(row, hotCol - 1), itemAttr) << row;
        EXPECT_EQ(a.attr(row, hotCol), hotAttr) << row;
        EXPECT_EQ(a.attr(row, hotCol + 1), itemAttr) << row;
        EXPECT_EQ(a.attr(row, 49), itemAttr) << row;  // padded to the item width
        EXPECT_EQ(a.attr(row, 50), 0x17) << row;
    }
}

TEST(ToolkitMenu, DayFirstDateInStatusArea) {
    DriverRun d = drive("menu", "{snap}", {{"TOOLKIT_DDMM", "1"}, {"KESTREL_CLOCK", "2026-03-15 21:47:00"}});
    EXPECT_EQ(d.snap(0).text(24, 13, 18), "15-03-26   9:47 pm");
}

TEST(ToolkitMenu, LayoutBySize) {
    struct Case {
        const char* menu;
        const char* depth;
        int top, spacing, count, left;
        const char* first;
        const char* leave;
    } cases[] = {
        {"reports", "2", 5, 1, 13, 26, " LIST OF ACCOUNTS", " QUIT (PREVIOUS MENU)"},
        {"utilities", "2", 4, 2, 8, 28, " LEDGER DATA", " QUIT (PREVIOUS MENU)"},
    };
    for (const Case& c : cases) {
        DriverRun d = drive("menu", "{snap}", {{"TOOLKIT_MENU", c.menu}, {"TOOLKIT_DEPTH", c.depth}});
        const Snapshot& s = d.snap(0);
        const int leaveRow = c.top + c.count * c.spacing;
        EXPECT_EQ(item_at(s, c.top, c.left, 26), c.first) << c.menu;
        EXPECT_EQ(item_at(s, leaveRow, c.left, 26), c.leave) << c.menu;
        if (c.spacing == 2) {
            EXPECT_EQ(leaveRow, 20);
            EXPECT_EQ(rtrim(s.text(c.top + 1, c.left, 26)), "") << c.menu;
        } else {
            EXPECT_NE(rtrim(s.text(c.top + 1, c.left, 26)), "") << c.menu;
        }
        EXPECT_EQ(rtrim(s.text(leaveRow + 1, c.left, 26)), "") << c.menu;
    }
}

TEST(ToolkitMenu, KeysAndResults) {
    struct Case {
        const char* menu;
        const char* depth;
        const char* path;
        const char* keys;
        std::vector<std::string> results;
    } cases[] = {
        // Esc ignored at depth 1, Enter chooses the highlighted item
        {"main", "1", "1", "{Esc}{Enter}", {"result 1 path 1"}},
        {"main", "1", "1", "X", {"result 0 path 1"}},
        {"main", "1", "1", "x", {"result 0 path 1"}},
        {"main", "1", "1", "{Down}{Down}{Enter}", {"result 3 path 3"}},
        // wrapping both ways, Home and End
        {"main", "1", "1", "{Up}{Enter}", {"result 0 path 1"}},
        {"main", "1", "1", "{End}{Down}{Enter}", {"result 1 path 1"}},
        {"main", "1", "1", "{End}{Home}{Down}{Enter}", {"result 2 path 2"}},
        // lower case hot letter, unknown letters and keys ignored
        {"main", "1", "1", "zq{PgDn}{Right}r", {"result 3 path 3"}},
        // depth 2: Esc leaves, unique letter selects at once
        {"reports", "2", "1", "{Esc}", {"result 0 path 1,1"}},
        {"reports", "2", "1", "b", {"result 5 path 1,5"}},
        {"reports", "2", "1", "Q", {"result 0 path 1,1"}},
        // every hot letter of the utilities menu is unique
        {"utilities", "2", "3", "ABCLOPRT",
         {"result 6 path 3,6", "result 7 path 3,7", "result 2 path 3,2", "result 1 path 3,1", "result 3 path 3,3",
          "result 4 path 3,4", "result 5 path 3,5", "result 8 path 3,8"}},
        // the bar starts where menuPath says; the path is cut to the depth
        {"reports", "2", "24", "{Enter}", {"result 4 path 2,4"}},
        {"main", "1", "325", "{Enter}", {"result 3 path 3"}},
        // depth 3 with a one-byte path: item 1 first, then three bytes
        {"main", "3", "1", "{Down}{Down}{Down}{Enter}", {"result 4 path 1,1,4"}},
        // a shared letter only steps the bar, from the item after the current one
        {"export", "2", "1", "d{Enter}", {"result 4 path 1,4"}},
        {"export", "2", "1", "dd{Enter}", {"result 1 path 1,1"}},
        {"export", "2", "1", "2", {"result 2 path 1,2"}},
    };
    for (const Case& c : cases) {
        DriverRun d =
            drive("menu", c.keys, {{"TOOLKIT_MENU", c.menu}, {"TOOLKIT_DEPTH", c.depth}, {"TOOLKIT_PATH", c.path}});
        EXPECT_EQ(d.results, c.results) << c.menu << " " << c.keys;
        EXPECT_EQ(d.run.status, 0);
    }
}

TEST(ToolkitMenu, BarMovesWithHotLetterColours) {
    // "2DBASE 2 (DBF)": the hot letter shown is the "2" inside "DBASE 2"
    DriverRun d = drive("menu", "{attr}{Down}{attr}{snap}", {{"TOOLKIT_MENU", "export"}, {"TOOLKIT_DEPTH", "2"}});
    const Snapshot& before = d.snap(0);
    const Snapshot& after = d.snap(1);
    EXPECT_EQ(d.snap(2).text(10, 29, 15), " DBASE 2 (DBF) ");
    // item 2 on row 10 (top 8, spacing 2), items from column 29
    EXPECT_EQ(before.attr(10, 30), 0x30);
    EXPECT_EQ(before.attr(10, 36), 0x3F);
    EXPECT_EQ(before.attr(8, 30), 0x7F);
    EXPECT_EQ(after.attr(10, 29), 0x74);
    EXPECT_EQ(after.attr(10, 30), 0x74);
    EXPECT_EQ(after.attr(10, 36), 0x7F);
    EXPECT_EQ(after.attr(8, 29), 0x30);
    EXPECT_EQ(after.attr(8, 30), 0x3F);
}

TEST(ToolkitMenu, ModuleKeyHook) {
    DriverRun d = drive("menu", "{Down}{F8}{snap}{F9}{snap}{attr}{F10}{Enter}");
    ASSERT_GE(d.run.snaps.size(), 3u);
    EXPECT_EQ(d.snap(0).text(23, 36, 9), "<F8>:HOOK");
    EXPECT_EQ(d.snap(0).text(24, 60, 6), "DRAWN1");
    // the redraw asked for by the hook: indicator gone, draw hook again, bar kept
    EXPECT_EQ(rtrim(d.snap(1).text(23, 36, 9)), "");
    EXPECT_EQ(d.snap(1).text(24, 60, 6), "DRAWN2");
    EXPECT_EQ(d.snap(2).attr(7, 29), 0x74);
    EXPECT_EQ(d.snap(2).attr(5, 29), 0x30);
    // the hook's return leaves menuPath alone: the next call starts on item 1
    EXPECT_EQ(d.results, (std::vector<std::string>{"result 99 path 1", "result 1 path 1"}));
}

TEST(ToolkitMenu, ClockFollowsTheMinute) {
    // F7 of the driver's hook moves the run's clock on while the menu is shown
    DriverRun d = drive("menu", "{snap}{F7}{snap}{attr}{Enter}");
    ASSERT_EQ(d.run.snaps.size(), 4u);
    EXPECT_EQ(d.snap(0).text(24, 23, 8), " 9:05 am");
    EXPECT_EQ(d.snap(1).text(24, 23, 8), "12:41 pm");
    EXPECT_EQ(d.snap(2).attr(24, 23), 0x74);
    EXPECT_EQ(d.snap(2).attr(24, 30), 0x74);
    // redrawn in place, not by a new draw of the menu
    EXPECT_EQ(d.snap(1).text(24, 60, 6), "DRAWN1");
    EXPECT_EQ(d.results, std::vector<std::string>{"result 1 path 1"});
}

TEST(ToolkitMenu, TwelveHourClockText) {
    const struct {
        int hour, minute;
        const char* text;
    } cases[] = {
        {0, 0, "12:00 am"},  {0, 59, "12:59 am"}, {9, 5, " 9:05 am"},  {11, 59, "11:59 am"},
        {12, 0, "12:00 pm"}, {13, 7, " 1:07 pm"}, {21, 47, " 9:47 pm"}, {23, 59, "11:59 pm"},
    };
    for (const auto& c : cases) EXPECT_EQ(kes::clock_text(c.hour, c.minute), c.text) << c.hour << ":" << c.minute;
}

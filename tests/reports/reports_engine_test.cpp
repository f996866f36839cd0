// The output engine and the number formats.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "console/path_dialogue.h"
#include "console/report_engine.h"
#include "console/report_format.h"
#include "reports/layout.h"
#include "tests/reports/reports_test_support.h"
#include "tests/support/script_run.h"

using namespace kes;
using namespace kes::testing_reports;

namespace {

TEST(ReportsFormat, AmountWholeAndAccountNumber) {
    struct Case { double v; int w; const char* want; };
    const Case amounts[] = {
        {0.004, 5, "0.00 "}, {-0.004, 5, "0.00 "}, {0.005, 5, "0.01 "}, {-1234.565, 8, "1234.57-"},
        {1234.5, 12, "    1234.50 "}, {-0.5, 1, "0.50-"}, {0.0, 13, "        0.00 "},
        {123456789.5, 3, "123456789.50 "},  // a longer text is not cut
        {1.005, 6, " 1.01 "}, {-2.675, 6, " 2.68-"},
    };
    for (const Case& c : amounts) EXPECT_EQ(format_amount(c.v, c.w), std::string(c.want).substr(0)) << c.v;
    EXPECT_EQ(format_whole(0.49, 9), "       0 ");
    EXPECT_EQ(format_whole(-1234.4, 9), "    1234-");
    EXPECT_EQ(format_whole(2.5, 4), "  3 ");
    EXPECT_EQ(format_whole(-0.6, 3), " 1-");

    EXPECT_EQ(format_account_number(10105, 7, true).text, "   .05 ");
    AccountNumberText main = format_account_number(10100, 7, true);
    EXPECT_EQ(main.text, "101    ");
    EXPECT_TRUE(main.mainMark);
    EXPECT_EQ(format_account_number(10105, 7, false).text, "101.05 ");
    EXPECT_FALSE(format_account_number(10100, 7, false).mainMark);
}

struct ReportsEngine : ::testing::Test {
    kestest::TempDir dir;
    QueueBackend* q = nullptr;
    void SetUp() override {
        setup_state(dir.path.string());
        state().ledgerDir = "C:\\";
        state().ledgerTitle = "BOOKS";
        state().yearLabel = "1993";
        q = &use_queue_console();
        browse() = BrowseBuffer{};
    }
    // A report of n numbered lines through the engine.
    void run_report(int n, int width = 80, const std::string& name = "Test", const std::string& body = "LINE ",
                    bool noTitlePrompt = false) {
        ReportContext& r = report();
        r = ReportContext{};
        r.barGraph = noTitlePrompt;
        r.name = name;
        r.width = width;
        r.columnHeading = "COLUMNS";
        open_report_output();
        ASSERT_TRUE(r.goOn);
        reset_page();
        for (int i = 1; i <= n; ++i) ASSERT_TRUE(put_line(body + std::to_string(i)));
        finish_report();
        page_footer();
        close_report_output();
    }
    // keys of the disk dialogue: path as shown, name, title as offered
    void disk_keys(const std::string& name) {
        q->keys.push_back(kKeyEnter);
        type(*q, name);
        q->keys.push_back(kKeyEnter);
        q->keys.push_back(kKeyEnter);
    }
    std::string file(const std::string& name) { return kestest::read_file(dir.path / name); }
    static std::vector<std::string> lines_of(const std::string& text) {
        std::vector<std::string> out;
        size_t a = 0;
        for (size_t b; (b = text.find("\r\n", a)) != std::string::npos; a = b + 2) out.push_back(text.substr(a, b - a));
        if (a < text.size()) out.push_back(text.substr(a));
        return out;
    }
};

TEST_F(ReportsEngine, DiskReportsAppendWithSetupCodesAndFullPages) {
    state().outputDevice = kDeviceDisk;
    state().printerSetupCodes = "\x1b@";
    disk_keys("out");
    run_report(3);
    disk_keys("OUT");
    run_report(120);
    EXPECT_TRUE(q->keys.empty());
    const std::string text = file("OUT.TXT");
    EXPECT_EQ(text.find('\f'), std::string::npos);
    // both reports, each preceded by the setup codes and the normal type code
    const size_t first = text.find("\x1b@\x12");
    const size_t second = text.find("\x1b@\x12", first + 1);
    ASSERT_EQ(first, 0u);
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(text.find("LINE 3\r\n"), std::string::npos);
    EXPECT_LT(text.find("LINE 3\r\n"), second);
    EXPECT_GT(text.find("LINE 120\r\n"), second);
    // one page of the first report, three of the second: 66 lines each
    std::vector<std::string> one = lines_of(text.substr(3, second - 3));
    std::vector<std::string> two = lines_of(text.substr(second + 3));
    ASSERT_EQ(one.size(), 66u);
    ASSERT_EQ(two.size(), 3u * 66u);
    for (int page = 0; page < 3; ++page) {
        const size_t o = static_cast<size_t>(page) * 66;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(two[o + i], "");
        EXPECT_EQ(two[o + 3].find("Test for BOOKS/1993"), 30u) << "centred title";
        EXPECT_EQ(two[o + 4], std::string(79, '='));
        EXPECT_EQ(two[o + 5], "    COLUMNS");
        EXPECT_EQ(two[o + 6], std::string(79, '='));
        EXPECT_EQ(two[o + 7], "LINE " + std::to_string(page * 53 + 1));
        EXPECT_EQ(two[o + 61], std::string(79, '='));
        const DateTime now = clock_now();
        const std::string date = footer_date_line(now.year, now.month, now.day, page + 1, 80);
        EXPECT_EQ(two[o + 62].substr(0, 10), date.substr(0, 10));
        EXPECT_EQ(two[o + 62].size(), 79u);
        EXPECT_EQ(two[o + 62].substr(73), "page " + std::to_string(page + 1));
        for (int i = 63; i < 66; ++i) EXPECT_EQ(two[o + i], "");
    }
}

// A printer that stops being ready during a report: the resume-or-cancel
// prompt; other keys beep and wait, the space bar tests it again, Esc
// cancels to the screen.
TEST_F(ReportsEngine, PrinterNotReadyDuringOutputPromptsUntilEsc) {
    state().outputDevice = kDevicePrinter;
    state().printerType = 1;
    ReportContext& r = report();
    r = ReportContext{};
    r.name = "Test";
    q->keys = {kKeyEnter};  // the title as offered
    open_report_output();
    ASSERT_TRUE(r.goOn);
    reset_page();
    ASSERT_TRUE(put_line("LINE 1"));
    EXPECT_EQ(q->beeps, 0);
    // the printer output can no longer be written
    std::filesystem::remove(dir.path / "LPT1.PRN");
    std::filesystem::create_directory(dir.path / "LPT1.PRN");
    q->keys = {'x', ' ', kKeyEsc};
    EXPECT_FALSE(put_line("LINE 2"));
    EXPECT_TRUE(q->keys.empty());
    EXPECT_EQ(q->beeps, 3);  // not ready, the x, not ready again after the space bar
    EXPECT_EQ(r.lastKey, kKeyEsc);
    EXPECT_EQ(state().outputDevice, kDeviceScreen);
    EXPECT_EQ(screen_row(25).substr(0, 79), std::string(79, ' '));
    std::filesystem::remove(dir.path / "LPT1.PRN");
}

TEST_F(ReportsEngine, LongTitleMarginAndPrinterCurrency) {
    state().outputDevice = kDeviceDisk;
    state().printerNormalCode = 0;
    state().printerCompressedCode = 15;
    state().currencyPrinterChar = "#";
    q->keys.push_back(kKeyEnter);
    type(*q, "A");
    q->keys.push_back(kKeyEnter);
    q->keys.push_back('x');  // ignored at the currency question
    q->keys.push_back('P');
    // printed without the title prompt (as a bar graph is): the whole title
    run_report(2, 80, std::string(90, 'T'), "$1.00 $", true);
    const std::vector<std::string> a = lines_of(file("A.TXT"));
    EXPECT_EQ(a[3].substr(0, 5), "TTTTT") << "no leading spaces";
    EXPECT_EQ(a[7], "#1.00 #1");

    state().reportMargin = -1;
    q->keys.push_back(kKeyEnter);
    type(*q, "B");
    q->keys.push_back(kKeyEnter);
    q->keys.push_back('S');
    q->keys.push_back(kKeyEnter);
    run_report(1, 132, "Wide", std::string(140, 'W'));
    std::string b = file("B.TXT");
    ASSERT_EQ(b[0], '\x0f');  // compressed type code before the report
    std::vector<std::string> lines = lines_of(b.substr(1));
    const std::string& body = lines[7];
    EXPECT_EQ(body.size(), 131u);
    EXPECT_EQ(body.substr(0, 13), "\x0f" + std::string(12, ' '));
    EXPECT_EQ(body.substr(13, 5), "WWWWW");
    // the whole page has the margin: heading, blank and footer lines too
    const std::string prefix = "\x0f" + std::string(12, ' ');
    ASSERT_EQ(lines.size(), 66u);
    for (const std::string& l : lines) EXPECT_EQ(l.substr(0, 13), prefix);
    EXPECT_EQ(lines[0], prefix);
    EXPECT_EQ(lines[3], prefix + std::string(56, ' ') + "Wide for BOOKS/1993");
    EXPECT_EQ(lines[4], prefix + std::string(118, '='));
    const DateTime now = clock_now();
    EXPECT_EQ(lines[62], (prefix + footer_date_line(now.year, now.month, now.day, 1, 132)).substr(0, 131));
}

TEST_F(ReportsEngine, DiskDialogueRefusesBadEntries) {
    state().outputDevice = kDeviceDisk;
    // the current directory is offered without its trailing "\"
    EXPECT_THROW(run_report(1), KeysExhausted);
    EXPECT_EQ(screen_row(2).substr(0, 28), "DRIVE:\\PATH FOR OUTPUT [C:  ");
    // a path with a bad character, then a missing directory, then Esc
    for (int i = 0; i < 60; ++i) q->keys.push_back(kKeyBackspace);
    type(*q, "C:\\BAD.DIR");
    q->keys.push_back(kKeyEnter);
    EXPECT_THROW(run_report(1), KeysExhausted);
    EXPECT_NE(screen_row(25).find("INVALID PATH SPECIFICATION."), std::string::npos);
    // the path rule the ledger dialogue applies too
    EXPECT_EQ(normalize_typed_path("C:\\X").path, "C:\\X");
    EXPECT_EQ(normalize_typed_path("c").path, "C:");
    EXPECT_EQ(normalize_typed_path("1:\\").message, kMsgInvalidDrive);
    EXPECT_EQ(normalize_typed_path("c:dir").path, "C:\\DIR");
}

// A refused path: its message, and the field offers again what was typed
// when the rule refused it, or the path as the rule wrote it when the drive
// or the directory is not there. A doubled backslash names no directory,
// also where the directory without it exists.
TEST_F(ReportsEngine, DiskDialoguePathRefusalsAndTheTextOfferedAgain) {
    std::filesystem::create_directories(dir.path / "A" / "B");
    struct Case { const char* typed; const char* message; const char* offered; };
    const Case cases[] = {
        {"c:\\a\\\\b", "INVALID PATH SPECIFICATION.", "c:\\a\\\\b"},
        {"c:\\da.ta", "INVALID PATH SPECIFICATION.", "c:\\da.ta"},
        {"1:\\a", "INVALID DRIVE SPECIFICATION.", "1:\\a"},
        {"q:x", "INVALID DRIVE SPECIFICATION.", "Q:\\X"},
        {"c:nodir", "PATH NOT FOUND.", "C:\\NODIR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        q->keys.clear();
        for (int i = 0; i < 60; ++i) q->keys.push_back(kKeyBackspace);
        type(*q, c.typed);
        q->keys.push_back(kKeyEnter);
        EXPECT_THROW(file_dialog({}), KeysExhausted);
        const std::string offered = c.offered;
        EXPECT_EQ(screen_row(25).substr(0, std::strlen(c.message)), c.message);
        EXPECT_EQ(screen_row(2).substr(0, 24 + offered.size() + 1), "DRIVE:\\PATH FOR OUTPUT [" + offered + " ");
        EXPECT_EQ(screen_row(3), std::string(80, ' '));  // no list: the path is asked again
    }
    // the directory itself is taken
    q->keys.clear();
    for (int i = 0; i < 60; ++i) q->keys.push_back(kKeyBackspace);
    type(*q, "c:\\a\\b");
    q->keys.push_back(kKeyEnter);
    EXPECT_THROW(file_dialog({}), KeysExhausted);
    EXPECT_EQ(screen_row(3).substr(0, 14), "CURRENT FILES:");
    EXPECT_EQ(screen_row(25), std::string(80, ' '));
}

// An empty path stands for the directory the program started in, whatever
// the host named it: spaces and dots are no refusal there.
TEST_F(ReportsEngine, DiskDialogueEmptyPathIsTheStartDirectoryAsItStands) {
    const std::filesystem::path home = dir.path / "my books.v1";
    std::filesystem::create_directories(home);
    std::ofstream(home / "JANUARY.TXT") << "x";
    state().homeDir = "C:\\MY BOOKS.V1";
    q->keys.push_back(kKeyEnd);
    for (int i = 0; i < 60; ++i) q->keys.push_back(kKeyBackspace);
    q->keys.push_back(kKeyEnter);
    type(*q, "feb");
    q->keys.push_back(kKeyEnter);
    EXPECT_EQ(file_dialog({}), "C:\\MY BOOKS.V1\\FEB.TXT");
    EXPECT_EQ(screen_row(5).substr(0, 8), " JANUARY");
    EXPECT_EQ(screen_row(25), std::string(80, ' '));
}

// The output-file name: spaces dropped, "." and ":" beep, a letter first
// and only characters a DOS file name holds.
TEST(ReportsFileName, OutputNameRule) {
    struct Case { const char* typed; const char* name; int message; bool beep; };
    const Case cases[] = {
        {"books", "BOOKS", 0, false},   {" b o ", "BO", 0, false},
        {"a.b", "", 0, true},           {"a:", "", 0, true},           {".", "", 0, true},
        {"", "", kMsgInvalidFilename, false}, {"   ", "", kMsgInvalidFilename, false},
        {"1abc", "", kMsgInvalidFilename, false}, {"a*", "", kMsgInvalidFilename, false},
        {"a\\b", "", kMsgInvalidFilename, false}, {"a/b", "", kMsgInvalidFilename, false},
        {"\xe9t\xe9", "", kMsgInvalidFilename, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const NameCheck r = check_output_name(c.typed);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.beep, c.beep);
    }
}

// The name prompt stands two rows below the last row of listed names
// (seven a row), and never below row 24.
TEST_F(ReportsEngine, DiskDialogueNamePromptBelowTheList) {
    struct Case { int files; int row; };
    const Case cases[] = {{0, 7}, {1, 7}, {7, 7}, {8, 8}, {14, 8}, {15, 9}, {126, 24}, {140, 24}};
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        for (; made < c.files; ++made) {
            std::ofstream(dir.path / ("F" + std::to_string(1000 + made) + ".TXT")) << "x";
        }
        q->keys.push_back(kKeyEnter);  // the offered directory
        EXPECT_THROW(file_dialog({}), KeysExhausted);
        EXPECT_EQ(screen_row(c.row).substr(0, 18), "OUTPUT FILE NAME? ");
        if (c.row > 7) {
            EXPECT_EQ(screen_row(c.row - 1).substr(0, 18).find("OUTPUT"), std::string::npos);
        }
    }
}

TEST_F(ReportsEngine, PlainScreenPausesOnceForThirtyLines) {
    state().outputDevice = kDeviceScreen;
    state().reportBrowse = 0;
    q->keys.push_back(kKeyEnter);  // the row-25 pause
    q->keys.push_back('x');        // PRESS ANY KEY. after the footer
    run_report(30);
    EXPECT_TRUE(q->keys.empty());
    EXPECT_NE(screen_row(25).find("PRESS ANY KEY."), std::string::npos);
    // heading, 14 lines, the footer and the 3 bottom margin lines fill rows
    // 1 to 24: only the footer's key
    q->keys.push_back('x');
    run_report(14);
    EXPECT_TRUE(q->keys.empty());
    EXPECT_EQ(screen_row(20).substr(0, 79), std::string(79, '='));
    EXPECT_EQ(screen_row(21).substr(73, 7), "page 1 ");
    // one line more: the last margin line needs the row-25 pause
    q->keys.push_back(kKeyEnter);
    q->keys.push_back('x');
    run_report(15);
    EXPECT_TRUE(q->keys.empty());
}

TEST_F(ReportsEngine, BrowseKeepsLinesAndReportsTooBig) {
    state().outputDevice = kDeviceScreen;
    state().reportBrowse = -1;
    set_browse_memory(6144 + 4096 + 1000);  // a buffer of 5096 characters
    begin_browse();
    ASSERT_TRUE(browse().active);
    EXPECT_EQ(browse().capacity, 5096);
    // 100 lines of 80 characters overflow it: TOO BIG, space, browse with
    // CONTINUE; Enter continues, then the final view is left with Esc
    q->keys.push_back(' ');
    q->keys.push_back(kKeyEnter);
    run_report(100, 80, "Big", std::string(70, 'B') + " ");
    EXPECT_TRUE(q->keys.empty());
    EXPECT_LT(browse().lines(), 100);
    EXPECT_GT(browse().lines(), 0);
    q->keys.push_back(kKeyPgDn);
    q->keys.push_back(kKeyEsc);
    EXPECT_FALSE(browse_view());
    EXPECT_NE(screen_row(25).find("BROWSE"), std::string::npos);
    set_browse_memory(8000);
    q->keys.push_back(' ');
    begin_browse();
    EXPECT_FALSE(browse().active);
    EXPECT_EQ(state().reportBrowse, 0);
    set_browse_memory(32760);
}

// Printing from the browse view breaks pages as the report itself does: a
// body that fills its page exactly is followed by a page of its own for the
// footer, on paper as in a disk file.
TEST_F(ReportsEngine, BrowsePrintMatchesTheDiskReport) {
    state().outputDevice = kDeviceDisk;
    disk_keys("FULL");
    run_report(53);
    const std::string disk = file("FULL.TXT");
    ASSERT_EQ(lines_of(disk).size(), 2u * 66u);

    state().outputDevice = kDeviceScreen;
    begin_browse();
    ASSERT_TRUE(browse().active);
    run_report(53);
    q->keys = {key_f(10), kKeyEsc};
    EXPECT_FALSE(browse_view());
    EXPECT_EQ(file("LPT1.PRN"), disk);
    EXPECT_EQ(state().outputDevice, kDeviceScreen);
}

// F10 in the browse view with the printer not ready: the message stays on
// row 24 and nothing is printed.
TEST_F(ReportsEngine, BrowsePrintWithPrinterNotReady) {
    state().outputDevice = kDeviceScreen;
    begin_browse();
    run_report(3);
    std::filesystem::create_directory(dir.path / "LPT1.PRN");
    q->keys = {key_f(10)};
    const int beeps = q->beeps;
    EXPECT_THROW(browse_view(), KeysExhausted);
    EXPECT_EQ(q->beeps, beeps + 1);
    EXPECT_EQ(screen_row(24).substr(30, 19), " PRINTER NOT READY ");
    EXPECT_EQ(screen_row(5).substr(0, 7), "LINE 1 ");
    std::filesystem::remove(dir.path / "LPT1.PRN");
}

}  // namespace

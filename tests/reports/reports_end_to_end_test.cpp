// The reports module run for real: KESTRL, the main module's ledger
// dialogue, the hand-over to KESTRLC3, reports to the screen, a disk file and
// the printer device, and the hand-over back to KESTRLC1.
#include <gtest/gtest.h>

#include <cstring>

#include "ledger/files.h"
#include "ledger/ledger_state.h"
#include "tests/reports/ledger_builder.h"
#include "tests/reports/report_home.h"
#include "tests/support/script_run.h"

using namespace kestest;

namespace {

const std::string kCodes132 = "\x1b@\x0f";

// The small ledger SMALL in C:\DATA, the usual report settings (printer
// set-up ESC "@", compressed 15, normal 18, 66 by 60, browse on).
struct Books : kes::testing_reports::ReportHome {
    Books() : ReportHome(kes::testing_reports::make_small_ledger, kes::testing_reports::report_settings()) {}
};

// Opens SMALL through the ledger dialogue up to the main menu.
const std::string kOpen = "C:\\DATA{Enter}SMALL{Enter}{Space}";

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    size_t a = 0;
    for (size_t b; (b = text.find("\r\n", a)) != std::string::npos; a = b + 2) out.push_back(text.substr(a, b - a));
    EXPECT_EQ(a, text.size()) << "text after the last line end";
    return out;
}

bool has(const Snapshot& s, const std::string& text) { return s.screen().find(text) != std::string::npos; }

// The three amount columns of a trial balance line.
std::string tb_amounts(bool credit, const char* b, const char* c, const char* e) {
    std::string out;
    for (const char* v : {b, c, e}) {
        const std::string f = std::string(13 - std::strlen(v), ' ') + v;
        out += credit ? std::string(13, ' ') + f : f + std::string(13, ' ');
    }
    return out;
}

std::string padded(const std::string& s, size_t n) { return s + std::string(n > s.size() ? n - s.size() : 0, ' '); }

}  // namespace

TEST(ReportsEndToEnd, TrialBalanceToScreenPrinterAndDiskThroughTheHandOvers) {
    Books books;
    const std::string keys = kOpen + "{snap}R{snap}T{snap}J{snap}"  // 0 main menu, 1 REPORTS, 2 months, 3 browse
                             "{F10}{snap}{Enter}"                   // 4 printed from the browse view
                             "{F10}J{Enter}"                        // to the printer from the month menu
                             "{F10}J{Enter}TB{Enter}{snap}{Enter}"  // 5 title prompt of a disk report
                             "{F10}{snap}Q"                         // 6 back at the month menu, screen again
                             "BJ{snap}{Esc}"                        // 7 balance sheet in browse
                             "QQ{snap}"                             // 8 the module's MAIN menu
                             "U{snap}{Esc}{snap}X";                 // 9, 10 KESTRLC1
    const RunResult r = books.run(keys);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 11u) << r.stderrText;

    // main module's menu, then the REPORTS menu of KESTRLC3 after the hand-over
    EXPECT_TRUE(has(r.snaps[0], "MAIN MENU"));
    EXPECT_TRUE(has(r.snaps[0], "CLOSE JANUARY"));
    EXPECT_TRUE(has(r.snaps[1], "TRIAL BALANCE"));
    EXPECT_TRUE(has(r.snaps[1], "SELECT ACCOUNTS"));
    EXPECT_EQ(r.snaps[1].text(24, 69, 9), "SCREEN   ");
    EXPECT_TRUE(has(r.snaps[2], "Trial Balance for"));
    EXPECT_TRUE(has(r.snaps[2], "FEBRUARY"));
    EXPECT_FALSE(has(r.snaps[2], "MARCH"));

    // the browse view: fixed heading, body from row 6, the key line
    const Snapshot& b = r.snaps[3];
    EXPECT_EQ(b.text(1, 1, 43), "JANUARY Trial Balance for SMALL BOOKS/1993 ");
    EXPECT_EQ(b.text(2, 1, 79), std::string(79, '='));
    EXPECT_EQ(b.text(3, 1, 61), std::string(52, ' ') + "BEGINNING");
    EXPECT_EQ(b.text(4, 1, 42), "    NUMBER     ACCOUNT DESCRIPTION     TO ");
    const std::string d25(25, ' ');
    const std::string body[] = {
        "    101 SALES" + d25 + "   ",
        "       .00 SALES" + d25 + tb_amounts(true, "0.00 ", "20.00 ", "20.00 "),
        "    401 RENT " + d25 + "   " + tb_amounts(false, "0.00 ", "50.00 ", "50.00 "),
        "    801 BANK " + d25 + "   " + tb_amounts(false, "1000.00 ", "70.00 ", "1070.00 "),
        std::string(41, ' ') + "  ===========  ===========  ===========  ===========  ===========  ===========",
        std::string(41, ' ') + "     1000.00       400.00       120.00       120.00      1120.00       520.00 ",
    };
    const int rows[] = {6, 7, 10, 11, 14, 15};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.text(rows[i], 1, 79), padded(body[i], 79).substr(0, 79)) << "row " << rows[i];
    EXPECT_EQ(b.text(16, 1, 79), std::string(79, ' '));
    const std::string doubleLine = "\u2550";  // code 205 as the snapshot shows it
    EXPECT_EQ(b.text(24, 1, 3), doubleLine + doubleLine + doubleLine);
    EXPECT_EQ(b.text(25, 1, 6), "BROWSE");
    EXPECT_EQ(b.text(25, 40, 4), "QUIT");
    EXPECT_EQ(b.text(25, 70, 11), "PRINT <F10>");
    // after F10 the view is still there with its rule restored
    EXPECT_EQ(r.snaps[4].text(6, 1, 13), "    101 SALES");
    EXPECT_EQ(r.snaps[4].text(24, 35, 1) + r.snaps[4].text(24, 40, 1), doubleLine + doubleLine);

    // the disk report's dialogue ran in the ledger directory
    EXPECT_EQ(r.snaps[5].text(2, 1, 13), "REPORT TITLE:");
    EXPECT_NE(r.snaps[5].text(3, 1, 80).find("JANUARY Trial Balance for SMALL BOOKS/1993"), std::string::npos);
    EXPECT_EQ(r.snaps[6].text(24, 69, 9), "SCREEN   ");

    // the disk file: set-up codes and the compressed code, one page of 66
    // lines, the title centred in 132 columns, the footer at the foot
    const std::string disk = read_file(books.data() / "TB.TXT");
    ASSERT_EQ(disk.substr(0, 3), kCodes132);
    const std::vector<std::string> lines = split_lines(disk.substr(3));
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[3], std::string(45, ' ') + "JANUARY Trial Balance for SMALL BOOKS/1993");
    EXPECT_EQ(lines[4], std::string(131, '='));
    EXPECT_EQ(lines[8], body[0]);
    EXPECT_EQ(lines[9], body[1]);
    EXPECT_EQ(lines[12], body[2]);
    EXPECT_EQ(lines[17], body[5]);
    EXPECT_EQ(lines[59], "");
    EXPECT_EQ(lines[60], "");
    EXPECT_EQ(lines[61], std::string(131, '='));
    EXPECT_EQ(lines[62], "03-15-2026" + std::string(131 - 10 - 6, ' ') + "page 1");
    for (int i = 63; i < 66; ++i) EXPECT_EQ(lines[static_cast<size_t>(i)], "");

    // the printer device got the report twice, from the browse view and
    // from the month menu, each exactly as the disk file has it
    const std::string printed = read_file(books.printer());
    EXPECT_EQ(printed, disk + disk);

    // balance sheet in browse: 80 columns, four heading lines
    const Snapshot& bs = r.snaps[7];
    EXPECT_EQ(bs.text(1, 1, 43), "JANUARY Balance Sheet for SMALL BOOKS/1993 ");
    EXPECT_EQ(bs.text(3, 1, 52), "    NUMBER     ACCOUNT DESCRIPTION            AMOUNT");
    EXPECT_EQ(bs.text(5, 1, 23), "   ASSET ( 800 to 899) ");
    EXPECT_EQ(bs.text(6, 1, 54), "    801 BANK" + std::string(26, ' ') + "   " + "    1070.00  ");
    EXPECT_EQ(bs.text(19, 1, 53), std::string(9, ' ') + "SUM LIABILITIES PLUS NET INCOME      470.00 ");
    EXPECT_EQ(bs.text(25, 52, 8), "        ");  // no CONTINUE

    // QUIT twice: the MAIN menu of this module, item 5 from the shared text
    EXPECT_TRUE(has(r.snaps[8], "MAIN MENU"));
    EXPECT_TRUE(has(r.snaps[8], "CLOSE JANUARY"));
    EXPECT_TRUE(has(r.snaps[8], "EXIT KESTREL"));
    // UTILITIES & OPTIONS hands over to KESTRLC1, which shows that menu at
    // once; Esc gives its own MAIN menu; X ends the run
    EXPECT_TRUE(has(r.snaps[9], "UTILITIES & OPTIONS MENU"));
    EXPECT_TRUE(has(r.snaps[10], "MAIN MENU"));
    EXPECT_TRUE(has(r.snaps[10], "CLOSE JANUARY"));
}

// The selection lives in the state block: it holds while the user stays in
// the module and is reset to every account each time REPORTS is chosen in a
// MAIN menu.
TEST(ReportsEndToEnd, SelectionHoldsInTheModuleAndIsResetFromTheMainMenu) {
    Books books;
    const std::string keys = kOpen + "R"
                             "S{Down}{Down}{Down}{Down}{F2}{snap}{Esc}"  // 0 801.00 BANK unmarked
                             "BJ{snap}{Esc}Q"                           // 1 balance sheet without BANK
                             "BJ{snap}{Esc}Q"                           // 2 again: still without
                             "Q{snap}R"                                 // 3 MAIN menu, REPORTS again
                             "BJ{snap}{Esc}QQX";                        // 4 BANK is back
    const RunResult r = books.run(keys);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 5u) << r.stderrText;
    const Snapshot& sel = r.snaps[0];
    EXPECT_EQ(sel.text(8, 22, 14), "-> 801.00 BANK");
    EXPECT_EQ(sel.text(8, 62, 1), " ");
    EXPECT_EQ(sel.text(7, 62, 1), "\u25c4");  // code 17
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.snaps[static_cast<size_t>(i)].text(5, 1, 23), "   ASSET ( 800 to 899) ");
        EXPECT_EQ(r.snaps[static_cast<size_t>(i)].text(6, 1, 55), std::string(42, ' ') + "===========  ");
        EXPECT_EQ(r.snaps[static_cast<size_t>(i)].text(7, 1, 53), padded(std::string(28, ' ') + "SUM ASSETS", 41) + "       0.00 ");
    }
    EXPECT_TRUE(has(r.snaps[3], "MAIN MENU"));
    EXPECT_EQ(r.snaps[4].text(6, 1, 54), "    801 BANK" + std::string(26, ' ') + "   " + "    1070.00  ");
    EXPECT_EQ(r.snaps[4].text(8, 1, 53), padded(std::string(28, ' ') + "SUM ASSETS", 41) + "    1070.00 ");
}

// SAVE writes one line per account slot; LOAD merges it back; a missing
// file is reported by the error trap and the REPORTS menu returns.
TEST(ReportsEndToEnd, SelectionsSavedLoadedAndAMissingFile) {
    Books books;
    const std::string keys = kOpen + "R"
                             "S{F4}{F1}{F5}{Enter}MINE{Enter}"   // only 101.00 marked, saved
                             "{F3}{snap}{F6}{Enter}{snap}MINE{Enter}{snap}"  // 0 all marked, 1 load dialogue, 2 loaded
                             "{F6}{Enter}NOPE{Enter}{snap} {snap}";  // 3 the trap's message, 4 after it
    const RunResult r = books.run(keys);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 6u) << r.stderrText;  // the last one: the end of the keys
    EXPECT_EQ(read_file(books.data() / "MINE.SEL"),
              "10100,-1\r\n10101,0\r\n10102,0\r\n40100,0\r\n80100,0\r\n90100,0\r\n99900,0\r\n");
    const std::string mark = "\u25c4";
    for (int row = 4; row <= 10; ++row) EXPECT_EQ(r.snaps[0].text(row, 62, 1), mark) << row;
    EXPECT_EQ(r.snaps[1].text(2, 1, 26), "DRIVE:\\PATH TO LOAD FROM? ");
    EXPECT_EQ(r.snaps[1].text(3, 1, 19), "SELECTIONS ON FILE:");
    EXPECT_EQ(r.snaps[1].text(5, 1, 5), " MINE");
    EXPECT_EQ(r.snaps[2].text(4, 62, 1), mark);
    for (int row = 5; row <= 10; ++row) EXPECT_EQ(r.snaps[2].text(row, 62, 1), " ") << row;
    EXPECT_EQ(r.snaps[3].text(25, 1, 75), "KESTRLC3.OVL MODULE( 6200): FILE C:\\DATA\\NOPE.sel NOT FOUND. PRESS ANY KEY.");
    EXPECT_TRUE(has(r.snaps[4], "REPORTS MENU"));
    EXPECT_TRUE(has(r.snaps[4], "SELECT ACCOUNTS"));
}

// A directory holding more names than the list's area (rows 5 to 22, seven
// names a row): the list shows the first 126 and the name prompt stays on
// row 24, above the message line, in the ledger dialogue and in the
// output-file dialogue; a name typed there is taken as usual.
TEST(ReportsEndToEnd, LongFileListsKeepTheNamePromptOnScreen) {
    Books books;
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(1000 + i);
        write_file(books.data() / ("L" + n + ".GL"), std::string(256, 'x'));
        write_file(books.data() / ("F" + n + ".TXT"), "x");
    }
    const RunResult r = books.run("C:\\DATA{Enter}{snap}SMALL{Enter}{Space}RT{F10}{F10}J{Enter}{snap}TB{Enter}{Enter}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_GE(r.snaps.size(), 2u) << r.stderrText;
    struct Screen { const Snapshot& s; const char* first; const char* last; const char* prompt; };
    const Screen screens[] = {{r.snaps[0], "L1000", "L1125", "LEDGER FILE NAME? "},
                              {r.snaps[1], "F1000", "F1125", "OUTPUT FILE NAME? "}};
    for (const Screen& c : screens) {
        SCOPED_TRACE(c.prompt);
        EXPECT_EQ(c.s.text(5, 2, 5), c.first) << c.s.screen();
        EXPECT_EQ(c.s.text(22, 62, 5), c.last);
        EXPECT_EQ(c.s.text(23, 1, 80), std::string(80, ' '));
        EXPECT_EQ(c.s.text(24, 1, 18), c.prompt);
        EXPECT_EQ(c.s.text(25, 1, 80), std::string(80, ' '));
    }
    EXPECT_FALSE(has(r.snaps[0], "SMALL"));  // past the area
    EXPECT_TRUE(fs::exists(books.data() / "TB.TXT"));
}

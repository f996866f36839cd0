// The bar graphs run for real: KESTRL, the main module's ledger dialogue,
// BAR GRAPHS handed over to KESTRLC3, every chart drawn on a colour screen,
// the INCOME chart sent to the printer and to a disk file.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "tests/support/readers.h"
#include "ledger/files.h"
#include "ledger/ledger_state.h"
#include "tests/bar_graphs/bar_ledger.h"
#include "tests/reports/report_home.h"
#include "tests/support/script_run.h"

using namespace kestest;

namespace {

// The ledger BARS in C:\DATA on a colour display, printer set-up ESC "@",
// normal code 18, bar display codes 176 and 177, bar printer codes 223 and 185.
struct Books : kes::testing_reports::ReportHome {
    Books() : ReportHome(kes::testing_bars::make_bar_ledger, kes::testing_reports::report_settings(true)) {}
};

const std::string kOpen = "C:\\DATA{Enter}BARS{Enter}{Space}";

// Glyphs as the snapshots show them (UTF-8 of the code page 437 cells).
const std::string kSolid = "\u2588";   // 219
const std::string kTop = "\u2580";     // 223, bar printer code #1
const std::string kRight = "\u2563";   // 185, bar printer code #2

std::string rep(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}
std::string sp(int n) { return std::string(static_cast<size_t>(n), ' '); }
bool has(const Snapshot& s, const std::string& text) { return s.screen().find(text) != std::string::npos; }

// The INCOME chart of the ledger with budgets INCLUDED, as UTF-8 lines,
// drawn with the characters b1 and b2 (one cell each).
std::vector<std::string> income_chart(const std::string& b1, const std::string& b2) {
    const int actual[13] = {0, 56, 28, 17, 11, 0, 0, 0, 0, 0, 0, 0, 0};
    const char* values[13] = {"", "1000", "500", "300", "200", "0", "0", "0", "0", "0", "0", "0", "0"};
    const char* months[13] = {"", "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    std::vector<std::string> out;
    out.push_back(sp(37) + "INCOME");
    out.push_back("0" + sp(63) + "ACTUAL    BUDGET");
    for (int m = 1; m <= 12; ++m) {
        const int own = actual[m] > 6 ? actual[m] - 6 : 0;
        const std::string v = values[m];
        out.push_back("|" + rep(b2, 6) + rep(b1, own) + sp(57 - 7 - own + 1) + months[m] + sp(8 - static_cast<int>(v.size())) +
                      v + " " + sp(6) + "100 ");
    }
    out.push_back("0");
    out.push_back("");
    out.push_back(sp(19) + b1 + " ACTUAL  " + b2 + " BUDGET  +/-  $8.85 ");
    return out;
}

// A text decoded by iconv from code page 437, split at its CR LF line ends.
std::vector<std::string> cp437_lines(const fs::path& file) {
    const CommandResult decoded = run_command("iconv -f CP437 -t UTF-8 " + shell_quote(file), false);
    EXPECT_EQ(decoded.status, 0);
    const std::string& text = decoded.output;
    std::vector<std::string> out;
    size_t a = 0;
    for (size_t b; (b = text.find("\r\n", a)) != std::string::npos; a = b + 2) out.push_back(text.substr(a, b - a));
    EXPECT_EQ(a, text.size()) << "text after the last line end";
    return out;
}

TEST(BarGraphsEndToEnd, EveryChartOnTheColourScreenAndIncomeToPrinterAndDisk) {
    Books books;
    const std::string keys = kOpen + "B{snap}"                  // 0 the BAR GRAPHS menu
                             "I{snap}{attr}x{Esc}"             // 1, 2 INCOME on the screen
                             "{F10}I"                           // to the printer
                             "{F10}I{Enter}INC{Enter}"          // to the disk file INC.TXT
                             "{F10}{snap}"                      // 3 screen again
                             "C{snap}E{snap}{attr}{Esc}Q"       // 4 categories, 5, 6 EXPENSE accounts
                             "A{Down}{Down}{Down}{Enter}{snap}{Esc}{Esc}"  // 7 BANK
                             "N{snap}{attr}{Esc}F{snap}{Esc}W{snap}{Esc}E{snap}{Esc}"  // 8..12
                             "Q{snap}X";                        // 13 the module's MAIN menu
    const RunResult r = books.run(keys);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 14u) << r.stderrText;

    const Snapshot& menu = r.snaps[0];
    EXPECT_TRUE(has(menu, "BAR GRAPHS MENU")) << menu.screen();
    EXPECT_TRUE(has(menu, "ACCOUNT CATEGORIES"));
    EXPECT_EQ(menu.text(23, 37, 12), "<F8>:BUDGETS");
    EXPECT_EQ(menu.text(24, 39, 8), "INCLUDED");
    EXPECT_EQ(menu.text(24, 69, 9), "SCREEN   ");

    // INCOME on the screen, cell by cell: the bars solid in the title
    // (actual) and highlight (budget) colours, the title in the title colour
    const int normal = 0x17, title = 0x1E, high = 0x74;
    const Snapshot& text = r.snaps[1];
    const Snapshot& attr = r.snaps[2];
    ASSERT_EQ(attr.kind, "attr");
    std::vector<std::string> rows(25, sp(80));
    std::vector<std::vector<int>> attrs(25, std::vector<int>(80, normal));
    const std::vector<std::string> chart = income_chart(kSolid, kSolid);
    const int bars[13] = {0, 56, 28, 17, 11, 0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < chart.size(); ++i) rows[i] = chart[i];
    for (int c = 1; c <= 43; ++c) attrs[0][static_cast<size_t>(c - 1)] = title;
    for (int m = 1; m <= 12; ++m) {
        const size_t row = static_cast<size_t>(m + 1);
        for (int c = 2; c <= 7; ++c) attrs[row][static_cast<size_t>(c - 1)] = high;
        for (int c = 8; c <= bars[m] + 1; ++c) attrs[row][static_cast<size_t>(c - 1)] = title;
    }
    attrs[16][19] = title;
    attrs[16][29] = high;
    rows[23] = sp(29) + "Press <Esc> to return";
    for (int c = 30; c <= 50; ++c) attrs[23][static_cast<size_t>(c - 1)] = high;
    for (int row = 1; row <= 25; ++row) {
        const std::string& want = rows[static_cast<size_t>(row - 1)];
        // the glyph rows hold multi-byte cells: compare by cells
        std::string got = text.text(row, 1, 80);
        std::string wantPadded = want;
        int cells = 0;
        for (size_t i = 0; i < want.size(); ++i)
            if ((static_cast<unsigned char>(want[i]) & 0xC0) != 0x80) ++cells;
        wantPadded += sp(80 - cells);
        EXPECT_EQ(got, wantPadded) << "row " << row;
        for (int col = 1; col <= 80; ++col)
            EXPECT_EQ(attr.attr(row, col), attrs[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)])
                << "row " << row << " col " << col;
    }

    // the printer and the disk file: set-up and normal-type codes, then the
    // chart with the bar printer codes, no heading, no footer, no page fill
    const std::string disk = read_file(books.data() / "INC.TXT");
    ASSERT_EQ(disk.substr(0, 3), "\x1b@\x12");
    EXPECT_EQ(disk[3 + 37], 'I');
    EXPECT_EQ(read_file(books.printer()), disk);
    std::vector<std::string> lines = cp437_lines(books.data() / "INC.TXT");
    const std::vector<std::string> want = income_chart(kTop, kRight);
    ASSERT_EQ(lines.size(), want.size());
    // the codes sent before the first line stay in front of it
    EXPECT_EQ(lines[0], "\x1b@\x12" + want[0]);
    for (size_t i = 1; i < want.size(); ++i) EXPECT_EQ(lines[i], want[i]) << "line " << i;
    EXPECT_EQ(r.snaps[3].text(24, 69, 9), "SCREEN   ");

    // ACCOUNT CATEGORIES: the menu, then the EXPENSE accounts: RENT 800
    // over its budget 2400, the text over the bars in their colours reversed
    EXPECT_TRUE(has(r.snaps[4], "BAR GRAPHS: ACCOUNT CATEGORY"));
    EXPECT_TRUE(has(r.snaps[4], "LIABILITY"));
    const Snapshot& cat = r.snaps[5];
    const Snapshot& catAttr = r.snaps[6];
    EXPECT_EQ(cat.text(1, 1, 36), "BAR GRAPHS: ACCOUNT CATEGORY>EXPENSE");
    EXPECT_EQ(cat.text(3, 1, 2), "0 ");
    EXPECT_EQ(cat.text(4, 1, 13), "|401.00 RENT" + kSolid);
    EXPECT_EQ(cat.text(4, 14, 63), rep(kSolid, 63));
    EXPECT_EQ(cat.text(4, 77, 4), "100%");
    EXPECT_EQ(cat.text(5, 1, 2), "| ");
    EXPECT_EQ(cat.text(23, 1, 2), "0 ");
    EXPECT_EQ(cat.text(24, 12, 65),
              "ACCOUNT" + sp(27) + "ACTUAL " + kSolid + "    BUDGET " + kSolid + " \u00b1  $15.89 ");
    EXPECT_EQ(catAttr.attr(4, 2), 0x61);   // over the actual bar (yellow on blue)
    EXPECT_EQ(catAttr.attr(4, 13), title);
    EXPECT_EQ(catAttr.attr(4, 26), title);
    EXPECT_EQ(catAttr.attr(4, 27), high);
    EXPECT_EQ(catAttr.attr(4, 76), high);
    EXPECT_EQ(catAttr.attr(24, 53), title);
    EXPECT_EQ(catAttr.attr(24, 65), high);

    // ACCOUNTS: BANK's month chart, four months
    const Snapshot& bank = r.snaps[7];
    EXPECT_EQ(bank.text(1, 1, 50), sp(31) + "801.00 BANK (ASSET)");
    EXPECT_EQ(bank.text(3, 1, 70), "|" + rep(kSolid, 56) + " JAN     600 ");
    EXPECT_EQ(bank.text(4, 1, 70), "|" + rep(kSolid, 9) + sp(48) + "FEB     100 ");
    EXPECT_EQ(bank.text(7, 1, 2), "0 ");

    // NET INCOME: actual right of the axis at 9, the budget -100 left of it
    const Snapshot& net = r.snaps[8];
    EXPECT_EQ(net.text(1, 1, 50), sp(35) + "NET INCOME" + sp(5));
    EXPECT_EQ(net.text(2, 1, 10), sp(8) + "0 ");
    EXPECT_EQ(net.text(3, 1, 80), rep(kSolid, 8) + "|" + rep(kSolid, 48) + " JAN     600       100-");
    EXPECT_EQ(net.text(14, 1, 80), rep(kSolid, 8) + "|" + sp(48) + " DEC       0       100-");
    EXPECT_EQ(net.text(17, 1, 50), sp(19) + kSolid + " ACTUAL  " + kSolid + " BUDGET  +/-  $6.14 ");
    EXPECT_EQ(r.snaps[9].attr(3, 1), high);
    EXPECT_EQ(r.snaps[9].attr(3, 10), title);

    // FLOW OF CASH and NET WORTH: the asset activity, one series of 4 months
    for (int i : {10, 11}) {
        const Snapshot& s = r.snaps[static_cast<size_t>(i)];
        EXPECT_EQ(s.text(1, 1, 50), sp(36) + (i == 10 ? "CASH FLOW" : "NET WORTH") + sp(5));
        EXPECT_EQ(s.text(2, 65, 16), "ACTUAL" + sp(10));
        EXPECT_EQ(s.text(5, 1, 70), "|" + rep(kSolid, 28) + sp(28) + " MAR     300 ");
        EXPECT_EQ(s.text(7, 1, 2), "0 ");
    }
    // EXPENSE: 400 in the two closed months, its budget 200 each month
    const Snapshot& exp = r.snaps[12];
    EXPECT_EQ(exp.text(3, 1, 80), "|" + rep(kSolid, 56) + " JAN     400       200 ");
    EXPECT_EQ(exp.text(5, 1, 80), "|" + rep(kSolid, 28) + sp(28) + " MAR       0       200 ");

    EXPECT_TRUE(has(r.snaps[13], "MAIN MENU"));
    EXPECT_TRUE(has(r.snaps[13], "EXIT KESTREL"));
}

}  // namespace

// KESTREL_REPORT_TEXT=utf8: the same chart and report to disk as plain UTF-8
// text, the code page text of the default files without their printer codes
// and carriage returns; read back by iconv, python3 and file(1).
TEST(BarGraphsEndToEnd, DiskReportsAsPlainUtf8Text) {
    KESTEST_NEED_PROGRAM("python3");
    const std::string keys = kOpen + "B{F10}{F10}I{Enter}INC{Enter}Q"  // the INCOME chart to INC.TXT
                             "RTJ{Enter}TB{Enter}{Enter}";            // January's trial balance to TB.TXT
    Books plain, coded;
    const RunResult p = plain.run(keys, {{"KESTREL_REPORT_TEXT", "utf8"}});
    ASSERT_EQ(p.status, 0) << p.stderrText;
    const RunResult c = coded.run(keys);
    ASSERT_EQ(c.status, 0) << c.stderrText;
    struct File { const char* name; std::string codes; };
    for (const File& f : {File{"INC.TXT", "\x1b@\x12"}, File{"TB.TXT", "\x1b@\x0f"}}) {
        SCOPED_TRACE(f.name);
        const fs::path pf = plain.data() / f.name, cf = coded.data() / f.name;
        const std::string text = read_file(pf);
        std::string bytes = read_file(cf);
        ASSERT_EQ(bytes.substr(0, f.codes.size()), f.codes);
        // the default file as the plain one must read: codes off, LF line ends
        bytes.erase(0, f.codes.size());
        std::string lf;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) lf.push_back(bytes[i]);
        const fs::path stripped = coded.home.path / "stripped.txt";
        write_file(stripped, lf);
        const CommandResult decoded = run_command("iconv -f CP437 -t UTF-8 " + shell_quote(stripped), false);
        ASSERT_EQ(decoded.status, 0);
        EXPECT_EQ(text, decoded.output);
        ASSERT_FALSE(text.empty());
        for (unsigned char ch : text) EXPECT_TRUE(ch == '\n' || ch >= 0x20) << static_cast<int>(ch);
        const CommandResult strict = run_command(
            "python3 -c 'import sys; open(sys.argv[1], encoding=\"utf-8\", errors=\"strict\").read()' " + shell_quote(pf));
        EXPECT_EQ(strict.status, 0) << strict.output;
        const CommandResult kind = run_command("file -b " + shell_quote(pf), false);
        EXPECT_NE(kind.output.find("text"), std::string::npos) << kind.output;
        EXPECT_EQ(kind.output.find("CRLF"), std::string::npos) << kind.output;
    }
    // the chart's bars are the glyphs of the bar printer codes
    EXPECT_NE(read_file(plain.data() / "INC.TXT").find("|" + rep(kRight, 6) + kTop), std::string::npos);
}

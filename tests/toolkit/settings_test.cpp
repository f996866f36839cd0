// The settings file: first-run contents, short and odd files, readers.
#include <gtest/gtest.h>

#include "console/settings.h"
#include "launcher/start.h"
#include "platform/errors.h"
#include "tests/support/script_run.h"

using namespace kes;
using kestest::read_file;
using kestest::TempDir;
using kestest::write_file;

namespace {

const char* const kFirstRun =
    "7\r\n0\r\n66\r\n60\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n"
    "53,3,3,0,-1,1,-1,0,-1,-1,0,0,-1\r\n0,0,\"0\",\"\",\"$$\",\"\"\r\n";

// The state a reader finds before it opens the file. subAccountBlankMain is 0 here while the
// first-run file holds -1, so a test can see whether that item was really taken from the file.
StateBlock entry_state() {
    StateBlock s;
    fill_start_values(s);
    // pre-file values of the main module's first entry
    s.subAccountBlankMain = 0;
    s.reportBrowse = -1;
    return s;
}

}  // namespace

// An empty file is not an error: the defaults go into the state and also onto the disk. The change
// of subAccountBlankMain from 0 to -1 shows the first half, the file contents the second.
TEST(SettingsFile, EmptyFileGetsFirstRunValuesWrittenBack) {
    TempDir home;
    write_file(home.path / "KEST.DAT", "");
    StateBlock s = entry_state();
    read_settings_main(s, home.path);
    EXPECT_EQ(read_file(home.path / "KEST.DAT"), kFirstRun);
    EXPECT_EQ(s.subAccountBlankMain, -1);
    EXPECT_EQ(s.printerType, 1);
    EXPECT_EQ(s.dateFormatText, "MM-DD");
}

TEST(SettingsFile, FirstRunFileReadsBackToTheSameState) {
    TempDir home;
    write_file(home.path / "KEST.DAT", kFirstRun);
    StateBlock s = entry_state();
    // The page and text lengths come back in the extras and not only in the state, so
    // settings_text needs both to build the file again.
    SettingsExtras x = read_settings_main(s, home.path);
    EXPECT_EQ(x.pageLength, 66);
    EXPECT_EQ(x.textLength, 60);
    EXPECT_EQ(settings_text(s, x), kFirstRun);
}

TEST(SettingsFile, FileEndingAfterItem11_6) {
    TempDir home;
    write_file(home.path / "KEST.DAT", "7\r\n0\r\n66\r\n60\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n53,3,3,-1,0,2\r\n");
    StateBlock m = entry_state();
    read_settings_main(m, home.path);
    EXPECT_EQ(m.subAccountBlankMain, 0);  // the main module keeps its pre-file value
    EXPECT_EQ(m.notationDebitCredit, -1);
    EXPECT_EQ(m.soundOn, 0);
    EXPECT_EQ(m.printerType, 2);
    StateBlock o = entry_state();
    SettingsExtras x = read_settings_options(o, home.path);
    EXPECT_EQ(o.subAccountBlankMain, -1);  // the options module takes the initial value
    // The initial value the options module took is written out as item 7, straight after the six
    // that were in the file.
    EXPECT_NE(settings_text(o, x).find("53,3,3,-1,0,2,-1,"), std::string::npos);
}

// The two items present are the insert mode and the GST switch. The four missing ones get their
// first-run values, where the single currency item "$$" gives one character to the screen and one
// to the printer.
TEST(SettingsFile, Line12WithOnlyTwoItems) {
    TempDir home;
    write_file(home.path / "KEST.DAT",
               "7\r\n0\r\n66\r\n60\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n53,3,3,0,-1,1,-1,0,-1,-1,0,0,-1\r\n-1,-1\r\n");
    StateBlock s = entry_state();
    read_settings_main(s, home.path);
    EXPECT_EQ(s.insertMode, -1);
    EXPECT_EQ(s.gstEnabled, -1);
    EXPECT_EQ(s.gstRate, "0");
    EXPECT_EQ(s.gstLiabilityAccount, "");
    EXPECT_EQ(s.currencyScreenChar, "$");
    EXPECT_EQ(s.currencyPrinterChar, "$");
    EXPECT_EQ(s.printerSetupCodes, "");
}

TEST(SettingsFile, ShortOrBadFilesAreFatal) {
    struct Case { std::string text; int code; };
    const Case cases[] = {
        {"7\r\n0\r\n66\r\n60\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n53,3,3,0,-1\r\n", kErrInputPastEnd},
        {"7\r\n", kErrInputPastEnd},
        {"7\r\nblue\r\n66\r\n60\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n53,3,3,0,-1,1\r\n", kErrTypeMismatch},
        // what a C library would take for a number but a settings file never holds
        {"7\r\nnan\r\n66\r\n60\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n53,3,3,0,-1,1\r\n", kErrTypeMismatch},
        {"7\r\n0\r\n0x42\r\n60\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n53,3,3,0,-1,1\r\n", kErrTypeMismatch},
        {"7\r\n0\r\n66\r\n60\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\ninf,3,3,0,-1,1\r\n", kErrTypeMismatch},
        {"7\r\n0\r\n66\r\n60\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n53,3,3,0,-1,1e9\r\n", kErrTypeMismatch},
        {"7\r\n0\r\n66\r\n60\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n53,3,3,-,-1,1\r\n", kErrTypeMismatch},
        {std::string("7\r\n0") + '\0' + "junk\r\n66\r\n60\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n53,3,3,0,-1,1\r\n",
         kErrTypeMismatch},
    };
    for (const Case& c : cases) {
        TempDir home;
        write_file(home.path / "KEST.DAT", c.text);
        StateBlock s = entry_state();
        try {
            read_settings_main(s, home.path);
            // Reached only when the read did not throw, since a DosError jumps straight to the
            // handler.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const DosError& e) {
            EXPECT_EQ(e.code, c.code) << c.text;
        }
        // Runs after the handler too: a refused file must not be replaced by first-run contents,
        // unlike an empty one.
        EXPECT_EQ(read_file(home.path / "KEST.DAT"), c.text);  // left as it was
    }
}

// Commas and line ends separate items alike, so the line layout of the first-run file is a habit
// of the writer and not a rule for the reader. Blanks before a bare item are skipped, while those
// inside quotes belong to the text, as in " 7.50". The file is also found under a lower-case name.
TEST(SettingsFile, ItemsMayBreakAnywhereAndQuotedTextHoldsCommas) {
    TempDir home;
    write_file(home.path / "kest.dat",
               "7,-1,66,60,15,18,176,177,223,185\n53\n3,3,0,-1,1,-1,0,-1,-1,0,0,0,  0,-1,\" 7.50\",\"900.05\",\"#,\",\"\x1b@,x\"");
    StateBlock s = entry_state();
    read_settings_main(s, home.path);
    EXPECT_EQ(s.colorTable[0], -1);
    EXPECT_EQ(s.colorTable[1], 23);
    EXPECT_EQ(s.dateFormatText, "DD-MM");
    EXPECT_EQ(s.gstRate, " 7.50");
    EXPECT_EQ(s.gstLiabilityAccount, "900.05");
    // The quoted item "#," is split by position: first character for the screen, second for the
    // printer, so the comma is data here.
    EXPECT_EQ(s.currencyScreenChar, "#");
    EXPECT_EQ(s.currencyPrinterChar, ",");
    EXPECT_EQ(s.printerSetupCodes, "\x1b@,x");
}

TEST(SettingsFile, ColourFlagReaders) {
    // second number -2: the launcher sets the flag, the main module leaves it
    TempDir home;
    // kFirstRun + 4 skips the 7, its line end and the 0, so -2 takes the place of the second
    // number and the rest follows unchanged.
    write_file(home.path / "KEST.DAT", std::string("7\r\n-2") + (kFirstRun + 4));
    StateBlock s;
    fill_start_values(s);
    read_settings_launcher(s, home.path);
    EXPECT_EQ(s.colorTable[0], -1);
    // Works on the state the launcher's reader has just changed, so the order of these calls
    // matters: the flag checked next is the one set there.
    read_settings_main(s, home.path);
    EXPECT_EQ(s.colorTable[0], -1);
    EXPECT_EQ(s.colorTable[1], 23);
    // the options module takes only -1 as colour
    read_settings_options(s, home.path);
    EXPECT_EQ(s.colorTable[0], 0);
    EXPECT_EQ(s.colorTable[1], 7);
}

// A quote or a line end inside the setup codes would end the quoted item early, so such a text is
// written as # and the decimal codes of its bytes. Here Esc, quote, CR and LF become 27 34 13 10,
// and reading turns them back into the same four bytes.
TEST(SettingsFile, PrinterCodesThatBreakTheTextFormRoundTrip) {
    TempDir home;
    StateBlock s = entry_state();
    read_settings_main(s, home.path);  // no file: created and filled
    s.printerSetupCodes = std::string("\x1b\"\r\n", 4);
    // The lengths passed here, not the older values in the state, decide the layout read back
    // below: 70 - 62 leaves 8 lines, 4 for each margin, and the body is 55, 7 less than the text
    // length.
    write_settings(s, SettingsExtras{70, 62}, home.path);
    const std::string text = read_file(home.path / "KEST.DAT");
    EXPECT_NE(text.find(",#27 34 13 10\r\n"), std::string::npos) << text;
    StateBlock back = entry_state();
    SettingsExtras x = read_settings_main(back, home.path);
    EXPECT_EQ(back.printerSetupCodes, s.printerSetupCodes);
    EXPECT_EQ(x.pageLength, 70);
    EXPECT_EQ(back.reportBodyLines, 55);
    EXPECT_EQ(back.reportTopMargin, 4);
    EXPECT_EQ(back.reportBottomMargin, 4);
}

// The two currency characters share one item, so a quote in either sends the pair to the number
// form: quote and dollar become #34 36. The choice is made per item, and the printer codes beside
// it stay in quotes.
TEST(SettingsFile, CurrencyQuoteRoundTripsInTheCodeForm) {
    TempDir home;
    StateBlock s = entry_state();
    read_settings_main(s, home.path);
    s.currencyScreenChar = "\"";
    s.currencyPrinterChar = "$";
    // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
    // the \x escape.
    s.printerSetupCodes = "\x1b" "E";
    write_settings(s, SettingsExtras{}, home.path);
    const std::string text = read_file(home.path / "KEST.DAT");
    EXPECT_NE(text.find(",\"\",#34 36,\"\x1b" "E\"\r\n"), std::string::npos) << text;
    StateBlock back = entry_state();
    read_settings_main(back, home.path);
    EXPECT_EQ(back.currencyScreenChar, "\"");
    EXPECT_EQ(back.currencyPrinterChar, "$");
    EXPECT_EQ(back.printerSetupCodes, "\x1b" "E");
}

TEST(SettingsFile, HugeFilesAreReadOnlyAsFarAsTheItems) {
    // a complete file followed by a hole of many gigabytes: reading it all
    // would never end; the readers need only the first few hundred bytes
    for (const char* name : {"KEST.DAT", "KESTPATH.DAT"}) {
        TempDir home;
        const auto p = home.path / name;
        // The character at index 4 tells the names apart: it is P in KESTPATH.DAT and a dot in
        // KEST.DAT.
        write_file(p, std::string(name)[4] == 'P' ? "C:\\BOOKS\r\nFAMILY\r\n" : kFirstRun);
        // Grows the file to 64 GiB, the added part reading as zero bytes. The ull suffix keeps the
        // shift out of int, which could not hold the result.
        std::filesystem::resize_file(p, 64ull << 30);
        if (std::string(name)[4] == 'P') {
            EXPECT_EQ(read_startup_path_main(home.path).dir, "C:\\BOOKS");
            EXPECT_EQ(read_startup_path_options(home.path).ledger, "FAMILY");
        } else {
            StateBlock s = entry_state();
            SettingsExtras x = read_settings_main(s, home.path);
            EXPECT_EQ(settings_text(s, x), kFirstRun);
            read_settings_launcher(s, home.path);
            EXPECT_EQ(s.colorTable[0], 0);
        }
    }
}

// A missing file reads as an empty path, a backslash at the end of the directory is dropped, and a
// first line that is too short discards the ledger name along with it.
TEST(SettingsFile, StartupPathFile) {
    TempDir home;
    EXPECT_EQ(read_startup_path_main(home.path).dir, "");
    write_file(home.path / "KESTPATH.DAT", "C:\\BOOKS\\\r\nFAMILY\r\n");
    EXPECT_EQ(read_startup_path_options(home.path).dir, "C:\\BOOKS");
    EXPECT_EQ(read_startup_path_main(home.path).ledger, "FAMILY");
    write_file(home.path / "KESTPATH.DAT", "C\r\nFAMILY\r\n");  // line 1 too short: no path
    EXPECT_EQ(read_startup_path_main(home.path).dir, "");
    EXPECT_EQ(read_startup_path_main(home.path).ledger, "");
    // Writing an empty path removes the file, so that "no path" and "no file" are one state.
    write_startup_path({"", ""}, home.path);
    EXPECT_FALSE(std::filesystem::exists(home.path / "KESTPATH.DAT"));
    write_startup_path({"D:\\X", "L1"}, home.path);
    EXPECT_EQ(read_file(home.path / "KESTPATH.DAT"), "D:\\X\r\nL1\r\n");
}

TEST(SettingsFile, PrinterCodesInTheNumberFormReadUpToTheFirstNonNumber) {
    // the codes as numbers: those of 0..255 kept, others passed over, the
    // list ending at the first thing that is not a whole number of int size
    const struct {
        // Put into the file without quotes, since the leading # marks the number form.
        const char* item;
        // The two rows around the int limit show the difference between passing over and ending:
        // 2147483647 still fits, is merely above 255, and 69 is read after it; 2147483648 does not
        // fit and ends the list at 27. In "69x" the 69 counts but nothing after it does.
        std::string codes;
    } cases[] = {
        {"#27 69", "\x1b" "E"},
        {"#", ""},
        {"#27  300 -1 69", "\x1b" "E"},
        {"#27 +69 0", std::string("\x1b" "E\0", 3)},
        {"#27 69x 70", "\x1b" "E"},
        {"#27 - 69", "\x1b"},
        {"#27 99999999999 69", "\x1b"},
        {"#27 2147483647 69", "\x1b" "E"},
        {"#27 2147483648 69", "\x1b"},
        {"#x27", ""},
    };
    for (const auto& c : cases) {
        TempDir home;
        std::string text = kFirstRun;
        const std::string last = ",\"\"\r\n";
        // Cuts exactly the last five characters, the comma, two quotes and line end of the printer
        // item, because an empty "" also stands earlier on that line.
        text.replace(text.size() - last.size(), last.size(), std::string(",") + c.item + "\r\n");
        write_file(home.path / "KEST.DAT", text);
        StateBlock s = entry_state();
        read_settings_main(s, home.path);
        EXPECT_EQ(s.printerSetupCodes, c.codes) << c.item;
    }
}

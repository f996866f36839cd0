#include <gtest/gtest.h>

#include "tests/toolkit/toolkit_run.h"

using namespace kestest;

namespace {

// One script may end several fields, so results holds a line for each ending in order, while beeps
// is the total for the whole script. The what text only labels failures.
struct FieldCase {
    const char* what;
    std::map<std::string, std::string> env;
    const char* keys;
    std::vector<std::string> results;
    int beeps;
};

// results line of the driver with the attributes restored to 0x17 / 0x74
std::string line(const std::string& text, int exit, int updown = 0, int tab = 0, int page = 0, int changed = 1,
                 int insertMode = 0) {
    // 23 and 116 are 0x17 and 0x74 in decimal. They are fixed here, so each expected line also
    // demands that the field gave the colours back. The exit value is the character code for plain
    // keys, such as 13 for Enter, and the scan code for extended ones, such as 72 for Up.
    return "text=[" + text + "] exit=" + std::to_string(exit) + " updown=" + std::to_string(updown) +
           " tab=" + std::to_string(tab) + " page=" + std::to_string(page) + " changed=" + std::to_string(changed) +
           " insertMode=" + std::to_string(insertMode) + " attrs=23,116";
}

std::map<std::string, std::string> field(const char* width, const char* cls, const char* text,
                                         std::map<std::string, std::string> more = {}) {
    // The map is taken by value, so these entries replace equal names in the copy and a shared map
    // such as ins stays unchanged.
    more["TOOLKIT_WIDTH"] = width;
    more["TOOLKIT_CLASS"] = cls;
    more["TOOLKIT_TEXT"] = text;
    return more;
}

}  // namespace

TEST(ToolkitEditor, KeysOfTheField) {
    const std::map<std::string, std::string> ins = {{"TOOLKIT_INSERT", "1"}};
    const FieldCase cases[] = {
        // numeric values come back right-justified when left untouched
        {"numeric untouched", field("6", "Y", " 100"), "{Enter}", {line("   100", 13, 0, 0, 0, 0)}, 0},
        {"numeric insert", field("6", "Y", " 100", ins), "5{Enter}", {line("5100", 13, 0, 0, 0, 1, -1)}, 0},
        {"numeric overwrite", field("6", "Y", " 100"), "5{Enter}", {line("500", 13)}, 0},
        {"numeric full untouched", field("3", "Y", "100"), "{Enter}", {line("100", 13, 0, 0, 0, 0)}, 0},
        {"text untouched", field("6", "N", " ab "), "{Enter}", {line("ab", 13, 0, 0, 0, 0)}, 0},
        // a full field refuses an insert with a beep; overwrite replaces
        {"full insert", field("3", "N", "ABC", ins), "X{Enter}", {line("ABC", 13, 0, 0, 0, 0, -1)}, 1},
        {"full overwrite", field("3", "N", "ABC"), "X{Enter}", {line("XBC", 13)}, 0},
        {"overwrite on last cell", field("3", "N", "ABC"), "{End}XY{Enter}", {line("ABY", 13)}, 0},
        // Delete and Backspace
        {"delete last", field("5", "N", "ABC"), "{End}{Left}{Del}{Enter}", {line("AB", 13)}, 0},
        {"delete middle", field("5", "N", "ABC"), "{Del}{Enter}", {line("BC", 13)}, 0},
        {"delete after text", field("5", "N", "ABC"), "{End}{Del}{Enter}", {line("ABC", 13, 0, 0, 0, 0)}, 0},
        {"backspace first cell", field("5", "N", "ABC"), "{BS}{Enter}", {line("ABC", 13, 0, 0, 0, 0)}, 0},
        {"backspace", field("5", "N", "ABC"), "{Right}{BS}{Enter}", {line("BC", 13)}, 0},
        {"backspace after text", field("5", "N", "ABC"), "{End}{Right}{BS}{BS}{Enter}", {line("AB", 13)}, 0},
        // Ctrl-Y clears the field, wherever the cursor is; typing starts again
        // at its first cell
        {"clear", field("8", "N", "1250.00"), "{End}{Left}{C-Y}25{Enter}", {line("25", 13)}, 0},
        {"clear numeric", field("9", "Y", "   100"), "{C-Y}{Enter}", {line("", 13)}, 0},
        {"clear empty", field("6", "N", ""), "{Right}{Right}{C-Y}X{Enter}", {line("X", 13)}, 0},
        {"clear then esc", field("6", "N", "ABC"), "{C-Y}{Esc}", {line("ABC", 27)}, 0},
        // cursor keys: Home, End, Left and Right stay inside the field
        {"home end", field("5", "N", "ABC"), "{End}D{Home}Z{Enter}", {line("ZBCD", 13)}, 0},
        {"right limit", field("3", "N", ""), "{Right}{Right}{Right}{Right}X{Enter}", {line("  X", 13)}, 0},
        {"left limit", field("3", "N", "AB"), "{Left}X{Enter}", {line("XB", 13)}, 0},
        {"overwrite past text", field("6", "N", "AB"), "{Right}{Right}{Right}X{Enter}", {line("AB X", 13)}, 0},
        {"insert past text", field("6", "N", "AB", ins), "{Right}{Right}{Right}X{Enter}",
         {line("AB X", 13, 0, 0, 0, 1, -1)}, 0},
        {"insert middle", field("6", "N", "AC", ins), "{Right}B{Enter}", {line("ABC", 13, 0, 0, 0, 1, -1)}, 0},
        {"inner spaces stay", field("8", "N", ""), "A{Space}{Space}B{Space}{Enter}", {line("A  B ", 13)}, 0},
        // Esc gives back the initial text, trimmed, whatever was typed
        {"esc", field("10", "N", "  hello  "), "XY{Esc}", {line("hello", 27)}, 0},
        {"esc numeric", field("6", "Y", " 100"), "{Esc}", {line("100", 27, 0, 0, 0, 0)}, 0},
        // the classes refuse what they must
        {"text class", field("6", "N", ""), "a\"b~{Enter}", {line("ab~", 13)}, 0},
        {"numeric class", field("8", "Y", "", {{"TOOLKIT_SEP", "-"}}), "1a2-3:B 4{Enter}", {line("12-3 4", 13)}, 0},
        {"numeric no separator", field("8", "Y", ""), "1-2.3{Enter}", {line("123", 13)}, 0},
        // letters typed in UTF-8 enter as their code page 437 byte; a
        // character that code page lacks beeps and enters nothing
        {"code page letters", field("12", "N", ""), "Caf\xC3\xA9 \xC3\x85\xE2\x82\xAC\xE4\xB8\xAD\xC3\xB6{Enter}",
         {line("Caf\x82 \x8F\x94", 13)}, 2},
        {"code page letters not numeric", field("6", "Y", ""), "1\xC3\xA9" "2{Enter}", {line("12", 13)}, 0},
        // ending keys and their indicators
        {"tab", field("4", "N", "A"), "{Tab}", {line("A", 9, 0, 1, 0, 0)}, 0},
        {"shift tab", field("4", "N", "A"), "{S-Tab}", {line("A", 15, 0, -1, 0, 0)}, 0},
        {"up", field("4", "N", "A"), "{Up}", {line("A", 72, 1, 0, 0, 0)}, 0},
        {"down", field("4", "N", "A"), "{Down}", {line("A", 80, -1, 0, 0, 0)}, 0},
        {"page keys off", field("4", "N", "A"), "{PgUp}{PgDn}{F5}{Enter}", {line("A", 13, 0, 0, 0, 0)}, 0},
        {"page keys on", field("4", "N", "A", {{"TOOLKIT_PAGE", "1"}}), "{PgDn}{PgUp}",
         {line("A", 81, 0, 0, 1, 0), line("A", 73, 0, 0, 1, 0)}, 0},
        // extra exit keys of a caller: the ditto key and F7
        {"caller keys", field("4", "N", "A", {{"TOOLKIT_EXITKEYS", "1"}}), "\"{F7}",
         {line("A", 34, 0, 0, 0, 0), line("A", 65, 0, 0, 0, 0)}, 0},
        // Ins toggles and the next field starts in the same mode
        {"ins carries over", field("6", "N", "AB"), "{Ins}Z{Enter}Y{Enter}{Ins}X{Enter}",
         {line("ZAB", 13, 0, 0, 0, 1, -1), line("YAB", 13, 0, 0, 0, 1, -1), line("XB", 13)}, 0},
    };
    for (const FieldCase& c : cases) {
        DriverRun d = drive("field", c.keys, c.env);
        EXPECT_EQ(d.results, c.results) << c.what;
        ASSERT_FALSE(d.run.snaps.empty()) << c.what;
        EXPECT_EQ(d.run.last().beeps, c.beeps) << c.what;
    }
}

TEST(ToolkitEditor, FieldDrawingAndCursorCell) {
    // Each {snap} and {attr} adds a snapshot, and the end of the script adds one more, which makes
    // five. The initial " ABC " is trimmed, so End lands on the empty cell after C and Left steps
    // back onto C before Delete.
    DriverRun d = drive("field", "{snap}{attr}{Right}{attr}{End}{Left}{Del}{snap}",
                        field("5", "N", " ABC "));
    ASSERT_EQ(d.run.snaps.size(), 5u);
    // bracket at column 5, text from column 6, width 5
    EXPECT_EQ(d.snap(0).text(10, 5, 7), "[ABC  ]");
    // Column 11 holds the closing bracket, so column 12 is the first cell outside the field and
    // must keep the screen colour checked below.
    EXPECT_EQ(d.snap(0).text(10, 12, 1), " ");
    const Snapshot& a0 = d.snap(1);
    EXPECT_EQ(a0.attr(10, 5), 0x74);
    EXPECT_EQ(a0.attr(10, 6), 0x47);  // cursor cell: colour 8 with its nibbles swapped
    EXPECT_EQ(a0.attr(10, 7), 0x74);
    EXPECT_EQ(a0.attr(10, 11), 0x74);
    EXPECT_EQ(a0.attr(10, 12), 0x17);
    const Snapshot& a1 = d.snap(2);
    // Moving right must give the old cell its field colour back, or two cells would look like the
    // cursor.
    EXPECT_EQ(a1.attr(10, 6), 0x74);
    EXPECT_EQ(a1.attr(10, 7), 0x47);
    // Delete on the last character blanks its cell
    EXPECT_EQ(d.snap(3).text(10, 5, 7), "[AB   ]");
}

TEST(ToolkitEditor, ClearKeyBlanksTheFieldAndAScrolledText) {
    // a text longer than the field scrolls; Ctrl-Y blanks every cell shown
    DriverRun d = drive("field", "{End}{snap}{C-Y}{snap}AB{snap}{Enter}",
                        field("5", "N", "ABCDEFGH", {{"TOOLKIT_MAXLEN", "20"}}));
    ASSERT_GE(d.run.snaps.size(), 3u);
    EXPECT_EQ(d.snap(0).text(10, 5, 7), "[EFGH ]");
    EXPECT_EQ(d.snap(1).text(10, 5, 7), "[     ]");
    EXPECT_EQ(d.snap(2).text(10, 5, 7), "[AB   ]");
    ASSERT_EQ(d.results.size(), 1u);
    EXPECT_EQ(d.results[0], line("AB", 13));
}

TEST(ToolkitEditor, CodePageLettersShowAsTyped) {
    DriverRun d = drive("field", "\xC3\xA9t\xC3\xA9 \xC3\x85{snap}", field("8", "N", ""));
    ASSERT_EQ(d.run.snaps.size(), 2u);
    EXPECT_EQ(d.snap(0).text(10, 5, 10), "[\xC3\xA9t\xC3\xA9 \xC3\x85   ]");
}

TEST(ToolkitEditor, ModeIndicator) {
    // F1 hides the indicator and shows it again without touching the mode, so "inserting" returns
    // after the second press.
    DriverRun shown = drive("field", "{snap}{attr}{Ins}{snap}{F1}{snap}{F1}{snap}",
                            field("5", "N", "", {{"TOOLKIT_SHOWMODE", "1"}}));
    ASSERT_EQ(shown.run.snaps.size(), 6u);
    // Both words have nine letters, in columns 70 to 78; the tenth character read here shows that
    // the next column is blank.
    EXPECT_EQ(shown.snap(0).text(1, 70, 10), "overwrite ");
    EXPECT_EQ(shown.snap(1).attr(1, 70), 0x1E);
    EXPECT_EQ(shown.snap(1).attr(1, 78), 0x1E);
    EXPECT_EQ(shown.snap(2).text(1, 70, 9), "inserting");
    EXPECT_EQ(shown.snap(3).text(1, 70, 9), std::string(9, ' '));
    EXPECT_EQ(shown.snap(4).text(1, 70, 9), "inserting");

    // Without TOOLKIT_SHOWMODE the indicator's columns stay blank.
    DriverRun hidden = drive("field", "{snap}", field("5", "N", ""));
    EXPECT_EQ(hidden.snap(0).text(1, 70, 9), std::string(9, ' '));
}

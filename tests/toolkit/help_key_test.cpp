// F12 on the demo books through the real programs: each screen lists its
// own keys over itself, and Esc gives back every cell and attribute.
#include <gtest/gtest.h>

#include "tests/support/script_run.h"
#include "tools/demo.h"

using namespace kestest;

// Runs the real program once per table row, each time in a fresh directory state of the same demo
// ledger. The script takes five snapshots, and their positions carry the test: 0 and 1 are text
// and attributes before F12, 2 is the key list, 3 and 4 are text and attributes after Esc.
TEST(HelpKey, EachScreenListsItsKeysAndEscRestoresItCellForCell) {
    TempDir home;
    kes::make_demo_ledger(home.path, false);
    struct Screen {
        const char* what;
        // Typed after the opening sequence, so an empty string leaves the main menu as the screen
        // under test, and "TA" goes through the T menu to its A entry.
        const char* keys;  // from the main menu
        // Each text is looked for anywhere on the screen, so its row and column are free to
        // change.
        std::vector<std::string> shown;
    };
    const Screen screens[] = {
        {"main menu", "", {"KEYS OF THE MAIN MENU", "U  UTILITIES & OPTIONS", "X  EXIT KESTREL"}},
        {"transactions menu", "T", {"KEYS OF THE TRANSACTIONS MENU", "Q  QUIT (PREVIOUS MENU)", "F8 ", "Esc "}},
        {"reports menu", "R", {"KEYS OF THE REPORTS MENU", "S  SELECT ACCOUNTS", "F10 "}},
        {"transaction form", "TA", {"KEYS OF THE TRANSACTION FORM", "\"  ", "ditto", "Ctrl-Y", "clear the whole field"}},
        {"list of transactions", "TR", {"KEYS OF LISTS OF TRANSACTIONS", "copy it as a new transaction"}},
        {"select accounts", "RS", {"KEYS OF SELECTING ACCOUNTS", "save the selection"}},
        {"a question", "C", {"KEYS OF QUESTIONS AND NOTICES"}},
        {"choices", "UOC", {"KEYS OF THE CHOICES OF THE OPTIONS", "F1 to F10, Alt+F1 to F3"}},
        {"bar graph", "BI", {"KEYS OF A BAR GRAPH ON THE SCREEN"}},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.what);
        const RunResult r = run_script(bin_dir() / "KESTRL", home.path,
                                       std::string("{Enter}DEMO{Enter}{Space}") + s.keys +
                                           "{snap}{attr}{F12}{snap}{Esc}{snap}{attr}{Esc}{Esc}{Esc}",
                                       {{"KESTREL_CLOCK", "2026-11-20 10:00:00"}});
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_GE(r.snaps.size(), 5u);
        const Snapshot& over = r.snaps[2];
        for (const std::string& t : s.shown) EXPECT_NE(over.screen().find(t), std::string::npos) << t << "\n" << over.screen();
        EXPECT_NE(over.screen().find("Esc: back to the screen"), std::string::npos);
        // Guards the comparisons below: if F12 drew nothing, before and after would match without
        // proving a restore.
        EXPECT_NE(over.rows, r.snaps[0].rows);
        EXPECT_EQ(r.snaps[3].rows, r.snaps[0].rows) << r.snaps[3].screen();
        EXPECT_EQ(r.snaps[4].rows, r.snaps[1].rows);
        // F12 is no key of the screen's own: nothing beeped
        EXPECT_EQ(r.snaps[4].beeps, r.snaps[1].beeps);
    }
}

// Had the clear not worked, the text typed next would follow or overwrite parts of SHELVES. The
// blank field seen in the second snapshot is 30 cells between its brackets.
TEST(HelpKey, CtrlYClearsTheFieldOfAForm) {
    TempDir home;
    kes::make_demo_ledger(home.path, false);
    const RunResult r = run_script(bin_dir() / "KESTRL", home.path,
                                   "{Enter}DEMO{Enter}{Space}TA{Enter}SHELVES{snap}{C-Y}{snap}BRACKETS{Enter}{snap}{Esc}{Esc}",
                                   {{"KESTREL_CLOCK", "2026-11-20 10:00:00"}});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_GE(r.snaps.size(), 3u);
    // The 22 cells read are the 12 of the label, the bracket, the 7 of SHELVES and 2 blanks.
    EXPECT_EQ(r.snaps[0].text(4, 13, 22), "DESCRIPTION:[SHELVES  ");
    EXPECT_EQ(r.snaps[1].text(4, 13, 44), "DESCRIPTION:[" + std::string(30, ' ') + "]");
    // what was typed after the clear is the whole text
    EXPECT_EQ(r.snaps[2].text(4, 13, 24), "DESCRIPTION: BRACKETS   ");
    EXPECT_EQ(r.snaps[2].beeps, 0);
}

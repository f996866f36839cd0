#include <gtest/gtest.h>

#include "console/messages.h"
#include "tests/toolkit/toolkit_run.h"

using namespace kestest;

TEST(ToolkitMessages, SecondMessageReplacesTheFirst) {
    DriverRun d = drive("two_messages", "{snap}x{snap}{attr}x{snap}");
    ASSERT_EQ(d.run.snaps.size(), 5u);  // and the end of the script
    // show_message(0) with nothing shown still blanks the line, without a beep
    EXPECT_EQ(rtrim(d.snap(0).rows[24]), "");
    EXPECT_EQ(d.snap(0).beeps, 0);
    // the shorter second message leaves nothing of the first
    EXPECT_EQ(rtrim(d.snap(1).rows[24]), "ACCOUNT ALREADY ON FILE");
    EXPECT_EQ(d.snap(1).beeps, 2);
    EXPECT_EQ(d.snap(2).attr(25, 23), 0x74);
    EXPECT_EQ(d.snap(2).attr(25, 24), 0x17);
    // one clear removes it
    EXPECT_EQ(rtrim(d.snap(3).rows[24]), "");
    EXPECT_EQ(d.results, (std::vector<std::string>{"zero shown 0", "cleared shown 0"}));
}

TEST(ToolkitMessages, MessageLine) {
    DriverRun d = drive("messages", "{snap}{attr}x{snap}{attr}x{snap}x{snap}{attr}x{snap}x{snap}y{Enter}{Esc}n{Enter}Y{Enter}");
    ASSERT_EQ(d.run.snaps.size(), 10u);
    const Snapshot& shown = d.snap(0);
    EXPECT_EQ(rtrim(shown.rows[24]), "NOT IN CHART OF ACCOUNTS");
    EXPECT_EQ(shown.beeps, 1);
    EXPECT_EQ(d.snap(1).attr(25, 1), 0x74);
    EXPECT_EQ(d.snap(1).attr(25, 24), 0x74);
    EXPECT_EQ(d.snap(1).attr(25, 25), 0x17);  // rest of the line blanked in colour 1
    EXPECT_EQ(d.snap(1).attr(25, 79), 0x17);
    // cleared
    EXPECT_EQ(rtrim(d.snap(2).rows[24]), "");
    EXPECT_EQ(d.snap(3).attr(25, 1), 0x17);
    EXPECT_EQ(d.snap(2).beeps, 1);
    // a second clear with nothing shown leaves the line alone
    EXPECT_EQ(rtrim(d.snap(4).rows[24]), "KEEP");
    // a text of its own, with a beep
    EXPECT_EQ(rtrim(d.snap(5).rows[24]), "SOMETHING ELSE");
    EXPECT_EQ(d.snap(5).beeps, 2);
    EXPECT_EQ(d.snap(6).attr(25, 1), 0x74);
    EXPECT_EQ(rtrim(d.snap(7).rows[24]), "PRESS <space bar>");
    // the question with its one-character field right after it
    EXPECT_EQ(rtrim(d.snap(8).rows[24]), "THIS DATA MUST BE GIVEN. CONTINUE (Y,N)? [ ]");
    EXPECT_EQ(d.snap(8).beeps, 3);
    EXPECT_EQ(d.results, (std::vector<std::string>{"after message pos 3,20 attr 30 shown 1", "after clear shown 0",
                                                   "yes", "no", "no", "yes"}));
}

TEST(ToolkitMessages, PrinterNotReady) {
    TempDir spool;
    // a directory cannot be written as the printer: not ready
    DriverRun d = drive("printer", "{snap}x{snap} {snap}{Esc}", {{"KESTREL_PRINTER", spool.path.string()}});
    ASSERT_EQ(d.run.snaps.size(), 4u);
    EXPECT_EQ(rtrim(d.snap(0).rows[24]), "PRINTER NOT READY PRESS <space bar> TO RESUME, <Esc> TO CANCEL.");
    EXPECT_EQ(d.snap(0).beeps, 1);
    EXPECT_EQ(d.snap(1).beeps, 2);  // other keys beep
    EXPECT_EQ(d.snap(2).beeps, 3);  // space tests again: still not ready
    EXPECT_EQ(d.results, std::vector<std::string>{"cancelled"});

    DriverRun ready = drive("printer", "", {{"KESTREL_PRINTER", (spool.path / "LPT1.PRN").string()}});
    EXPECT_EQ(ready.results, std::vector<std::string>{"print"});
    EXPECT_EQ(ready.run.last().beeps, 0);

    // no printer port: nothing tested, nothing asked
    DriverRun none = drive("printer", "", {{"KESTREL_PRINTER", spool.path.string()}, {"TOOLKIT_PRINTER_TYPE", "3"}});
    EXPECT_EQ(none.results, std::vector<std::string>{"print"});
    EXPECT_EQ(none.run.last().beeps, 0);
}

/*
 * Runs the driver's "trap" program with a chosen module, error and kind of throw, and checks what
 * the user sees and what the driver logs. Each test feeds a key script, then compares screen
 * snapshots with expected text and d.results with the expected order of events. Two outcomes are
 * told apart: a fatal error closes the files and waits on a last screen or message, while a
 * recoverable one shows a notice, waits for a key and resumes. A script's end takes one more
 * snapshot, so the snapshot count is the number of {snap} and {attr} marks plus one.
 */
#include <gtest/gtest.h>

#include "tests/toolkit/toolkit_run.h"

using namespace kestest;

namespace {

// The defaults give a DOS-style error with no note on the last entry. The file, host errno and
// drive map cannot be set here; a test that needs them calls drive itself.
DriverRun trap_run(const char* form, const char* module, int code, const std::string& keys,
                   const char* kind = "dos", const char* note = "") {
    // The code is passed for every kind, but need not be the number shown: the "runtime" case
    // passes 0 and expects error 51.
    return drive("trap", keys,
                 {{"TOOLKIT_FORM", form}, {"TOOLKIT_MODULE", module}, {"TOOLKIT_CODE", std::to_string(code)},
                  {"TOOLKIT_THROW", kind}, {"TOOLKIT_NOTE", note}});
}

// Rows 1.. of the screen with trailing spaces removed, up to the last non-empty one.
std::vector<std::string> screen_rows(const Snapshot& s) {
    // Works on a copy because the rows are popped below. Empty rows between texts stay, so an
    // expected list needs a "" for each of them; a screen with no text gives an empty vector.
    std::vector<std::string> rows(s.rows.begin(), s.rows.end());
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

// 35 characters with the trailing space. It must be defined before kUnder, which takes its length
// from it, so that the address lines start in column 36, under the name.
const std::string kLead = "Otherwise, please report error to: ";
const std::string kUnder(kLead.size(), ' ');

}  // namespace

// The script presses no key after {attr}, so the run ends with the fatal screen still waiting.
// That is why the results stop at "files closed", without the "exit dir" line the next test gets
// by pressing x.
TEST(ToolkitTrap, FatalScreenOfTheMainModule) {
    // a module file that cannot be started: error 53, fatal in the main module
    DriverRun d = trap_run("main", "KESTRLC1.OVL", 53, "{attr}");
    ASSERT_EQ(d.run.snaps.size(), 2u);
    EXPECT_EQ(screen_rows(d.run.last()),
              (std::vector<std::string>{
                  "Unexpected error number 53 on line number 7 in module KESTRLC1.OVL",
                  "A file it needed was not found (removed, renamed, or its disk is missing).",
                  "File: C:\\BOOKS\\HOME.GL",
                  "If possible take corrective action and try again.",
                  kLead + "KESTREL Software Support",
                  kUnder + "PO Box 1470, Millbrook Falls",
                  kUnder + "Northvale  NV 10101",
                  "",
                  "You will be returned to the DOS prompt when you PRESS ANY KEY",
              }));
    // Text is read from the last snapshot and colours from the {attr} one. attr() counts rows and
    // columns from 1, while the rows vector counts from 0.
    const Snapshot& a = d.snap(0);
    EXPECT_EQ(a.attr(1, 1), 0x1E);
    EXPECT_EQ(a.attr(9, 1), 0x1E);
    // "PRESS ANY KEY" has a colour of its own: 48 characters come before it on row 9, so its 13
    // letters fill columns 49 to 61, and column 62 is already background.
    EXPECT_EQ(a.attr(9, 49), 0x74);
    EXPECT_EQ(a.attr(9, 61), 0x74);
    EXPECT_EQ(a.attr(9, 62), 0x17);
    // files closed before the key; the unregistered closer did not run
    EXPECT_EQ(d.results, (std::vector<std::string>{"body", "files closed"}));
}

TEST(ToolkitTrap, FatalEndsInTheHomeDirectoryAfterAKey) {
    DriverRun d = trap_run("main", "KESTRLC1.OVL", 53, "x");
    // A fatal error must reach the caller as a nonzero exit status, here after the key has been
    // taken.
    EXPECT_EQ(d.run.status, 1);
    ASSERT_EQ(d.results.size(), 3u);
    EXPECT_EQ(d.results[1], "files closed");
    // the driver worked in WORK below its home directory
    EXPECT_EQ(d.results[2].rfind("exit dir ", 0), 0u);
    // The directory is not compared whole: the line must have the prefix and must not name WORK,
    // which shows that the program left its working directory before ending.
    EXPECT_EQ(d.results[2].find("WORK"), std::string::npos) << d.results[2];
}

TEST(ToolkitTrap, FatalScreenVariants) {
    // Each case lists the whole screen, so a line too many fails as well as a missing one. Code 72
    // shows the differences by module: accounts adds the printer and backup notes, reports adds
    // the printer note and a CLS hint below the key prompt, and options adds none of them.
    struct Case {
        const char* form;
        const char* module;
        int code;
        const char* kind;
        std::vector<std::string> rows;
        // Last and with a default, so that cases without a line on the last entry can leave it
        // out.
        const char* note = "";
    } cases[] = {
        {"accounts", "KESTRLC2.OVL", 72, "dos",
         {"Unexpected error number 72 on line number 7 in module KESTRLC2.OVL",
          "(Note: This error may also occur if the printer is not ready.)", "File: C:\\BOOKS\\HOME.GL",
          "Note: Data may be corrupted.  If in doubt, use backup.", "",
          "If possible take corrective action and try again.", kLead + "KESTREL Software Support",
          kUnder + "PO Box 1470, Millbrook Falls", kUnder + "Northvale  NV 10101", "",
          "You will be returned to the DOS prompt when you PRESS ANY KEY"}},
        {"accounts", "KESTRLC2.OVL", 5, "dos",
         {"Unexpected error number 5 on line number 7 in module KESTRLC2.OVL", "File: C:\\BOOKS\\HOME.GL",
          "Note: Data may be corrupted.  If in doubt, use backup.", "",
          "If possible take corrective action and try again.", kLead + "KESTREL Software Support",
          kUnder + "PO Box 1470, Millbrook Falls", kUnder + "Northvale  NV 10101", "",
          "You will be returned to the DOS prompt when you PRESS ANY KEY"}},
        {"reports", "KESTRLC3.OVL", 72, "dos",
         {"Unexpected error number 72 on line number 7 in module KESTRLC3.OVL",
          "(Note: This error may also occur if the printer is not ready.)", "File: C:\\BOOKS\\HOME.GL",
          "If possible take corrective action and try again.", kLead + "KESTREL Software Support",
          kUnder + "PO Box 1470, Millbrook Falls", kUnder + "Northvale  NV 10101", "",
          "You will be returned to the DOS prompt when you PRESS ANY KEY",
          "Note: Type CLS and press Enter if the screen is blank."}},
        // the main and options modules recover from nothing, and have no notes
        {"options", "KESTRLC4.OVL", 72, "dos",
         {"Unexpected error number 72 on line number 7 in module KESTRLC4.OVL", "File: C:\\BOOKS\\HOME.GL",
          "If possible take corrective action and try again.", kLead + "KESTREL Software Support",
          kUnder + "PO Box 1470, Millbrook Falls", kUnder + "Northvale  NV 10101", "",
          "You will be returned to the DOS prompt when you PRESS ANY KEY"}},
        {"main", "KESTRLC1.OVL", 61, "dos",
         {"Unexpected error number 61 on line number 7 in module KESTRLC1.OVL",
          "The disk is full: there was no room to write the file.", "File: C:\\BOOKS\\HOME.GL",
          "If possible take corrective action and try again.", kLead + "KESTREL Software Support",
          kUnder + "PO Box 1470, Millbrook Falls", kUnder + "Northvale  NV 10101", "",
          "You will be returned to the DOS prompt when you PRESS ANY KEY"}},
        // with the module's line on the last entry
        {"main", "KESTRLC1.OVL", 61, "dos",
         {"Unexpected error number 61 on line number 7 in module KESTRLC1.OVL",
          "The disk is full: there was no room to write the file.", "THE LAST ENTRY WAS NOT RECORDED.",
          "File: C:\\BOOKS\\HOME.GL", "If possible take corrective action and try again.",
          kLead + "KESTREL Software Support", kUnder + "PO Box 1470, Millbrook Falls", kUnder + "Northvale  NV 10101",
          "", "You will be returned to the DOS prompt when you PRESS ANY KEY"},
         "THE LAST ENTRY WAS NOT RECORDED."},
        // a C++ exception, caught by the trap or escaping everything
        {"main", "KESTRLC1.OVL", 0, "runtime",
         {"Unexpected error number 51 on line number 0 in module KESTRLC1.OVL", "",
          "If possible take corrective action and try again.", kLead + "KESTREL Software Support",
          kUnder + "PO Box 1470, Millbrook Falls", kUnder + "Northvale  NV 10101", "",
          "You will be returned to the DOS prompt when you PRESS ANY KEY"}},
        {"main", "KESTRLC1.OVL", 70, "uncaught",
         {"Unexpected error number 70 on line number 7 in module KESTRLC1.OVL",
          "The disk or the file is write-protected (read-only): it could not be written.",
          "File: C:\\BOOKS\\HOME.GL",
          "If possible take corrective action and try again.", kLead + "KESTREL Software Support",
          kUnder + "PO Box 1470, Millbrook Falls", kUnder + "Northvale  NV 10101", "",
          "You will be returned to the DOS prompt when you PRESS ANY KEY"}},
    };
    // No keys are sent, so the snapshot at the end of the script holds the waiting fatal screen.
    for (const Case& c : cases) {
        DriverRun d = trap_run(c.form, c.module, c.code, "", c.kind, c.note);
        // Stops the whole test, not just this case, because last() below needs a snapshot. The
        // driver's stderr is printed to show why there was none.
        ASSERT_FALSE(d.run.snaps.empty()) << c.form << " " << c.code << " " << d.run.stderrText;
        EXPECT_EQ(screen_rows(d.run.last()), c.rows) << c.form << " " << c.code << " " << c.kind;
        // Just the last event is compared: with no key pressed, nothing may be logged after the
        // files are closed.
        EXPECT_EQ(d.results.back(), "files closed") << c.form << " " << c.code << " " << c.kind;
    }
}

// With the launcher form the fatal error takes a single line at the bottom and one beep, in place
// of the full screen of the modules.
TEST(ToolkitTrap, LauncherReportsOnTheMessageLine) {
    DriverRun d = trap_run("launcher", "KESTRL", 53, "{attr}");
    const Snapshot& s = d.run.last();
    EXPECT_EQ(rtrim(s.rows[24]), "KESTRL MODULE: FATAL ERROR 53 ON LINE 7. FILE C:\\BOOKS\\HOME.GL. PRESS ANY KEY.");
    EXPECT_EQ(s.beeps, 1);
    EXPECT_EQ(d.snap(0).attr(25, 1), 0x74);
    // Rows 1 to 24 must be empty, so none of the fatal screen's text may appear above the message.
    for (int r = 0; r < 24; ++r) EXPECT_EQ(s.rows[static_cast<std::size_t>(r)], "") << r;
}

// The wording depends on the form: for error 53 accounts gives the bare file name and asks for
// <Enter>, reports gives the full DOS path and takes any key. Error 61 in accounts is absent here
// because it uses a full-screen notice, tested below.
TEST(ToolkitTrap, RecoverableErrorsGoOnAtTheRecoveryPoint) {
    struct Case {
        const char* form;
        const char* module;
        int code;
        const char* message;
    } cases[] = {
        {"accounts", "KESTRLC2.OVL", 53, "KESTRLC2.OVL MODULE( 7): FILE HOME.GL NOT FOUND. PRESS <Enter>"},
        {"accounts", "KESTRLC2.OVL", 70, "KESTRLC2.OVL MODULE( 7): DISK WRITE PROTECTED PRESS <Enter>"},
        {"accounts", "KESTRLC2.OVL", 71, "KESTRLC2.OVL MODULE( 7): DISK NOT READY. PRESS <Enter>"},
        {"reports", "KESTRLC3.OVL", 53, "KESTRLC3.OVL MODULE( 7): FILE C:\\BOOKS\\HOME.GL NOT FOUND. PRESS ANY KEY."},
        {"reports", "KESTRLC3.OVL", 61, "KESTRLC3.OVL MODULE( 7): DISK FULL. PRESS ANY KEY."},
        {"reports", "KESTRLC3.OVL", 70, "KESTRLC3.OVL MODULE( 7): DISK WRITE PROTECTED. PRESS ANY KEY."},
    };
    for (const Case& c : cases) {
        // the body fails, and the recovery point fails once more
        DriverRun d = trap_run(c.form, c.module, c.code, "{snap}{attr}x{snap}x");
        // Snapshots 0 and 1 are the text and colours of the first message, 2 is the second
        // message, and 3 is the end of the script.
        ASSERT_EQ(d.run.snaps.size(), 4u) << c.message;
        EXPECT_EQ(rtrim(d.snap(0).rows[24]), c.message);
        EXPECT_EQ(d.snap(1).attr(25, 1), 0x74);
        EXPECT_EQ(rtrim(d.snap(2).rows[24]), c.message);
        // The first x leads to "resumed at 3", where the second failure shows the message again;
        // the second x leads to the other "resumed at 3", which succeeds and reaches "done".
        EXPECT_EQ(d.results, (std::vector<std::string>{"body", "resumed at 3", "resumed at 3", "done"})) << c.message;
    }
}

// Unlike the message-line errors, this one resumes at -1 and not at 3, the point the driver's
// other recoverable cases return to.
TEST(ToolkitTrap, DiskFullInTheAccountsModule) {
    // the notice stays until a key: the recovery point draws nothing over it before
    DriverRun d = trap_run("accounts", "KESTRLC2.OVL", 61, "{snap}x{snap}x");
    ASSERT_EQ(d.run.snaps.size(), 3u);
    EXPECT_EQ(screen_rows(d.snap(0)), (std::vector<std::string>{"DISK FULL", "", "PRESS ANY KEY TO CONTINUE."}));
    // The second snapshot follows the x, so it shows the notice of the second failure, which must
    // look the same as the first.
    EXPECT_EQ(screen_rows(d.snap(1)), screen_rows(d.snap(0)));
    EXPECT_EQ(d.results, (std::vector<std::string>{"body", "resumed at -1", "resumed at -1", "done"}));
}

// A file gone from under the accounts module (its directory removed, say):
// the notice names it and says whether the last entry is on disk, then the
// module goes on at its fixed recovery point.
TEST(ToolkitTrap, MissingFileInTheAccountsModuleSaysWhetherTheEntryWasKept) {
    // Same module and code as the message-line case above. The note alone turns the one-line
    // message into a full-screen notice and moves the resume point from 3 to -1.
    DriverRun d = trap_run("accounts", "KESTRLC2.OVL", 53, "{snap}x{snap}x", "dos", "THE LAST ENTRY WAS NOT RECORDED.");
    ASSERT_EQ(d.run.snaps.size(), 3u);
    EXPECT_EQ(screen_rows(d.snap(0)), (std::vector<std::string>{"FILE HOME.GL NOT FOUND", "",
                                                                "THE LAST ENTRY WAS NOT RECORDED.", "",
                                                                "PRESS ANY KEY TO CONTINUE."}));
    EXPECT_EQ(d.results, (std::vector<std::string>{"body", "resumed at -1", "resumed at -1", "done"}));
}

TEST(ToolkitTrap, FileNamesAndHostErrors) {
    // The file layer names files by host path and the C++ library throws its
    // own errors: the user sees DOS names and the DOS error numbers.
    struct Case {
        const char* form;
        const char* module;
        const char* kind;
        // "host" throws with a full host path, "bare" with the file name alone, which has to be
        // completed from the current directory.
        const char* file;
        const char* hostErrno;
        // Sets which host directory is the root of drive C. The driver works in WORK below home,
        // so a bare HOME.GL is C:\WORK\HOME.GL when C is {home}, but C:\HOME.GL when C is
        // {home}/WORK.
        const char* drives;
        const char* message;
    } cases[] = {
        {"accounts", "KESTRLC2.OVL", "dos", "host", "2", "C={home}",
         "KESTRLC2.OVL MODULE( 7): FILE HOME.GL NOT FOUND. PRESS <Enter>"},
        {"reports", "KESTRLC3.OVL", "dos", "host", "2", "C={home}",
         "KESTRLC3.OVL MODULE( 7): FILE C:\\BOOKS\\HOME.GL NOT FOUND. PRESS ANY KEY."},
        // a name alone is in the current directory, the root included
        {"reports", "KESTRLC3.OVL", "dos", "bare", "2", "C={home}",
         "KESTRLC3.OVL MODULE( 7): FILE C:\\WORK\\HOME.GL NOT FOUND. PRESS ANY KEY."},
        {"reports", "KESTRLC3.OVL", "dos", "bare", "2", "C={home}/WORK",
         "KESTRLC3.OVL MODULE( 7): FILE C:\\HOME.GL NOT FOUND. PRESS ANY KEY."},
        // std::filesystem errors by their errno: ENOENT 53, ENOSPC 61, EROFS 70
        {"reports", "KESTRLC3.OVL", "fs", "host", "2", "C={home}",
         "KESTRLC3.OVL MODULE( 0): FILE C:\\BOOKS\\HOME.GL NOT FOUND. PRESS ANY KEY."},
        {"reports", "KESTRLC3.OVL", "fs", "host", "28", "C={home}", "KESTRLC3.OVL MODULE( 0): DISK FULL. PRESS ANY KEY."},
        {"accounts", "KESTRLC2.OVL", "fs", "host", "30", "C={home}",
         "KESTRLC2.OVL MODULE( 0): DISK WRITE PROTECTED PRESS <Enter>"},
    };
    for (const Case& c : cases) {
        DriverRun d = drive("trap", "{snap}x{snap}x",
                            {{"TOOLKIT_FORM", c.form}, {"TOOLKIT_MODULE", c.module}, {"TOOLKIT_THROW", c.kind},
                             {"TOOLKIT_FILE", c.file}, {"TOOLKIT_ERRNO", c.hostErrno}, {"KESTREL_DRIVES", c.drives}});
        ASSERT_EQ(d.run.snaps.size(), 3u) << c.message << d.run.stderrText;
        EXPECT_EQ(rtrim(d.snap(0).rows[24]), c.message);
        // The translated errors must recover just as native DOS ones do, with the same two resumes
        // at 3.
        EXPECT_EQ(d.results, (std::vector<std::string>{"body", "resumed at 3", "resumed at 3", "done"})) << c.message;
    }

    // host errors the trap does not recover from end in the fatal screen:
    // ENOENT in the main module is 53, any other errno (EINVAL) is the fatal device error 57
    const struct {
        const char* form;
        const char* module;
        const char* hostErrno;
        // Just the top row is compared, as it holds the number, line and module that the
        // translation decides.
        const char* first;
    } fatal[] = {
        {"main", "KESTRLC1.OVL", "2", "Unexpected error number 53 on line number 0 in module KESTRLC1.OVL"},
        {"reports", "KESTRLC3.OVL", "22", "Unexpected error number 57 on line number 0 in module KESTRLC3.OVL"},
    };
    for (const auto& c : fatal) {
        DriverRun d = drive("trap", "", {{"TOOLKIT_FORM", c.form}, {"TOOLKIT_MODULE", c.module}, {"TOOLKIT_THROW", "fs"},
                                         {"TOOLKIT_FILE", "host"}, {"TOOLKIT_ERRNO", c.hostErrno}});
        ASSERT_FALSE(d.run.snaps.empty()) << c.first;
        EXPECT_EQ(d.run.last().rows[0], c.first);
        // No "resumed" entry may appear. The reports module recovers from errno 2 above but not
        // from 22 here, so the translated number decides the outcome, not the kind of exception.
        EXPECT_EQ(d.results, (std::vector<std::string>{"body", "files closed"})) << c.first;
    }
}

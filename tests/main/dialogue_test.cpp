// The main module run for real from build/bin: the ledger dialogue, a new
// ledger, reopening it, the main menu and the lock on an open ledger.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "ledger/check.h"
#include "ledger/store.h"
#include "ledger/lock.h"
#include "tests/support/readers.h"
#include "tests/support/script_run.h"
#include "tests/support/test_ledger.h"

using namespace kestest;
namespace kt = kes::test;

namespace {

// A user's home directory mapped as drive C.
struct Home {
    TempDir dir;
    std::map<std::string, std::string> env() const { return {{"KESTREL_DRIVES", "C=" + dir.path.string()}}; }
    RunResult run(const std::string& keys, std::map<std::string, std::string> extra = {}) const {
        auto e = env();
        for (auto& [k, v] : extra) e[k] = v;
        return run_script(bin_dir() / "KESTRL", dir.path, keys, e);
    }
};

// Keys that create ledger name in the directory typed (empty: home) with
// the year end given, up to the main menu.
std::string create_keys(const std::string& path, const std::string& name, const std::string& yearEnd) {
    return path + "{Enter}" + name + "{Enter}Household accounts{Enter}{Enter}" + yearEnd + "{Enter}{snap} {snap} ";
}

bool screen_has(const Snapshot& s, const std::string& text) { return s.screen().find(text) != std::string::npos; }

}  // namespace

TEST(MainNewLedger, YearEndGivesOpeningDateLabelAndCalendar) {
    struct Case { const char* yearEnd; const char* opening; const char* label; int fiscalStart; int february; };
    const Case cases[] = {
        {"12-31-93", "01-01-93", "1993", 1, 28},
        {"06-30-94", "07-01-93", "1993-1994", 182, 28},
        {"02-28-92", "03-01-91", "1991-1992", 60, 28},
        {"02-29-92", "03-01-91", "1991-1992", 61, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yearEnd);
        Home home;
        const RunResult r = home.run(create_keys("", "books", c.yearEnd) + "X");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_GE(r.snaps.size(), 2u);
        EXPECT_EQ(r.snaps[0].text(13, 1, 22), std::string("OPENING DATE: ") + c.opening);
        EXPECT_EQ(r.snaps[0].text(15, 1, 6 + std::strlen(c.label)), std::string("YEAR: ") + c.label);
        // the files, as the store reads them
        kes::LedgerFiles F;
        kes::OpenLedger L;
        kes::OpenOptions o;
        o.upgrade = false;
        const kes::OpenSummary sum = kes::open_ledger_files(home.dir.path, "BOOKS", F, L, o);
        EXPECT_EQ(sum.liveTransactions, 0);
        EXPECT_TRUE(kes::check_ledger(F, L).empty());
        const kes::LedgerHeader h = F.read_header();
        EXPECT_EQ(h.title, "Household accounts");
        EXPECT_EQ(h.yearEnd, c.yearEnd);
        EXPECT_EQ(h.openingDate, c.opening);
        EXPECT_EQ(h.yearLabel, c.label);
        EXPECT_EQ(h.fiscalStartDay, c.fiscalStart);
        EXPECT_EQ(h.februaryDays, c.february);
        EXPECT_EQ(h.categoryLow, (std::array<int16_t, 5>{0, 100, 400, 800, 900}));
        EXPECT_EQ(L.accountCount, 1);
        // the run ended in the home directory; the lock ended with it
        EXPECT_EQ(kes::lock_ledger(home.dir.path, "BOOKS"), kes::LockResult::Locked);
        kes::unlock_ledger();
    }
}

TEST(MainNewLedger, ReopenedLedgerShowsSummaryAndMenu) {
    Home home;
    ASSERT_EQ(home.run(create_keys("c:\\", "BOOKS", "12-31-93") + "X").status, 0);
    RunResult r = home.run("{attr}{Enter}{snap}BOOKS{Enter}{snap} {snap}x");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 4u);  // x ends the run before the keys run out
    // the first start's banner: framed, in colour 3, from row 18
    EXPECT_EQ(r.snaps[0].attr(18, 15), 0x70);
    EXPECT_EQ(r.snaps[1].text(18, 15, 1), "\u2554");
    EXPECT_TRUE(screen_has(r.snaps[1], "K E S T R E L"));
    r.snaps.erase(r.snaps.begin());
    EXPECT_EQ(r.snaps[0].text(3, 1, 22), "LEDGERS ON FILE IN C:\\");
    EXPECT_EQ(r.snaps[0].text(5, 2, 5), "BOOKS");
    const Snapshot& sum = r.snaps[1];
    EXPECT_EQ(sum.text(1, 1, 26), "LEDGER: Household accounts");
    EXPECT_EQ(sum.text(3, 1, 30), "YEAR ENDING: DECEMBER 31, 1993");
    EXPECT_EQ(sum.text(6, 1, 40), "CURRENT MONTH: JANUARY (JAN 1 to JAN 31)");
    EXPECT_EQ(sum.text(10, 3, 12), "   INCOME   ");
    EXPECT_EQ(sum.text(12, 3, 11), "       0.00");
    EXPECT_EQ(sum.text(16, 1, 21), "BOOKS ARE IN BALANCE.");
    EXPECT_EQ(sum.text(17, 1, 38), " 1 ACCOUNTS IN USE, ROOM FOR 299 MORE.");
    EXPECT_EQ(sum.text(18, 1, 43), " 0 TRANSACTIONS ENTERED, ROOM FOR 1200 MORE");
    const Snapshot& menu = r.snaps[2];
    EXPECT_NE(menu.text(1, 1, 80).find(" Household accounts 1993 "), std::string::npos);
    EXPECT_TRUE(screen_has(menu, "MAIN MENU"));
    const char* items[] = {"ACCOUNTS", "TRANSACTIONS", "REPORTS", "BAR GRAPHS", "CLOSE JANUARY",
                           "UTILITIES & OPTIONS", "LEDGER CHANGE", "EXIT KESTREL"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(menu.text(5 + 2 * i, 30, std::strlen(items[i])), items[i]);
    EXPECT_EQ(menu.text(24, 3, 5), "BOOKS");
}

TEST(MainDialogue, PathAndNameRefusals) {
    struct Case { const char* keys; const char* message; int beeps; };
    const Case cases[] = {
        {"1data{Enter}", "INVALID DRIVE SPECIFICATION.", 1},
        {"q:{Enter}", "INVALID DRIVE SPECIFICATION.", 1},
        {"c:\\da.ta{Enter}", "INVALID PATH SPECIFICATION.", 1},
        {"c:nodir{Enter}", "PATH NOT FOUND.", 1},
        {"{Enter}{Enter}", "LEDGER NAME REQUIRED.  USE <Esc> TO EXIT.", 1},
        {"{Enter}1abc{Enter}", "INVALID FILENAME SPECIFICATION.", 1},
        {"{Enter}a/b{Enter}", "INVALID FILENAME SPECIFICATION.", 1},
        {"{Enter}a.b{Enter}", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Home home;
        const RunResult r = home.run(std::string(c.keys) + "{snap}");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        EXPECT_EQ(r.snaps[0].beeps, c.beeps);
        EXPECT_EQ(r.snaps[0].text(25, 1, 45), c.message + std::string(45 - std::strlen(c.message), ' '));
    }
    // Esc in the name field returns to the path; Esc there ends the run
    Home home;
    const RunResult r = home.run("c{Enter}{Esc}{snap}{Esc}{snap}");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.snaps.size(), 1u);  // the second Esc ended the run
    EXPECT_EQ(r.snaps[0].text(2, 1, 22), "DRIVE:\\PATH TO LEDGER ");
    // a directory typed as c:data is C:\DATA
    fs::create_directory(home.dir.path / "DATA");
    const RunResult d = home.run("c:data{Enter}{snap}");
    EXPECT_EQ(d.snaps[0].text(3, 1, 26), "LEDGERS ON FILE IN C:\\DATA");
}

// A path the rule refuses is offered again as typed, the banner staying; a
// directory not found clears the screen and offers the path as the rule
// wrote it.
TEST(MainDialogue, RefusedPathIsOfferedAgain) {
    Home home;
    const RunResult r = home.run("c:\\da.ta{Enter}{snap}{End}{BS}{BS}{BS}{BS}{BS}{BS}nodir{Enter}{snap}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 3u);
    EXPECT_EQ(r.snaps[0].text(2, 1, 32), "DRIVE:\\PATH TO LEDGER [c:\\da.ta ");
    EXPECT_TRUE(screen_has(r.snaps[0], "K E S T R E L"));
    EXPECT_EQ(r.snaps[1].text(25, 1, 15), "PATH NOT FOUND.");
    EXPECT_EQ(r.snaps[1].text(2, 1, 32), "DRIVE:\\PATH TO LEDGER [C:\\NODIR ");
    EXPECT_FALSE(screen_has(r.snaps[1], "K E S T R E L"));
}

TEST(MainDialogue, CategoryRefusalsAndCancel) {
    Home home;
    const std::string start = "{Enter}BOOKS{Enter}Books{Enter}";
    RunResult r = home.run(start + "100{Down}100{Enter}{snap}{Up}0{Enter}{snap}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(r.snaps[0].text(25, 1, 31), "RANGE MUST BE FROM LOW TO HIGH.");
    EXPECT_EQ(r.snaps[1].text(25, 1, 41), "ACCOUNT NUMBERS MUST BE GREATER THAN ZERO");
    // Esc and "N": the ledger is not kept
    r = home.run(start + "{Esc}n{Enter}{snap}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_FALSE(fs::exists(home.dir.path / "BOOKS.GL"));
    EXPECT_EQ(r.snaps[0].text(2, 1, 22), "DRIVE:\\PATH TO LEDGER ");
}

TEST(MainDialogue, StartupPathPresetsAreUsedOnce) {
    Home home;
    fs::create_directory(home.dir.path / "DATA");
    write_file(home.dir.path / "KESTPATH.DAT", "C:\\DATA\r\nBOOKS\r\n");
    // no path or name typed: straight to the new-ledger dialogue
    RunResult r = home.run("Books{Enter}{Enter}12-31-93{Enter} {snap} {snap}x");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_TRUE(fs::exists(home.dir.path / "DATA" / "BOOKS.GL"));
    EXPECT_EQ(r.snaps[0].text(1, 1, 13), "LEDGER: Books");
    // LEDGER CHANGE asks again (presets forgotten), Esc reopens quietly
    r = home.run("{snap} L{snap}{Esc}{snap}x");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(r.snaps[0].text(1, 1, 13), "LEDGER: Books");
    EXPECT_EQ(r.snaps[1].text(2, 1, 22), "DRIVE:\\PATH TO LEDGER ");
    EXPECT_EQ(r.snaps[1].text(2, 24, 7), "C:\\DATA");
    EXPECT_FALSE(screen_has(r.snaps[1], "K E S T R E L"));  // the banner is the first start's
    EXPECT_TRUE(screen_has(r.snaps[2], "MAIN MENU"));
    // a refused preset is dropped: the user is asked
    write_file(home.dir.path / "KESTPATH.DAT", "C:\\NOWHERE\r\nBOOKS\r\n");
    r = home.run("{snap}");
    EXPECT_EQ(r.snaps[0].text(25, 1, 15), "PATH NOT FOUND.");
    EXPECT_EQ(r.snaps[0].text(2, 1, 22), "DRIVE:\\PATH TO LEDGER ");
}

TEST(MainDialogue, UnsetClockAsksDateAndTime) {
    Home home;
    const RunResult r = home.run("{Enter}BOOKS{Enter}Books{Enter}{Enter}12-31-93{Enter} {snap}{Esc}{snap}03-15-26{Enter}"
                                 "{snap}{Esc}{snap}10:30:00{Enter}{snap} L{Enter}BOOKS{Enter}{snap}",
                                 {{"KESTREL_CLOCK", "1980-01-01 00:00:10"}});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 7u);
    EXPECT_EQ(r.snaps[0].text(1, 1, 25), "TODAY'S DATE (MM-DD-YY)? ");
    // Esc beeps and asks again
    EXPECT_EQ(r.snaps[1].beeps, r.snaps[0].beeps + 1);
    EXPECT_EQ(r.snaps[1].text(1, 1, 25), "TODAY'S DATE (MM-DD-YY)? ");
    EXPECT_EQ(r.snaps[2].text(2, 1, 17), "TIME (HH:MM:SS)? ");
    EXPECT_EQ(r.snaps[3].beeps, r.snaps[2].beeps + 1);
    EXPECT_EQ(r.snaps[3].text(2, 1, 17), "TIME (HH:MM:SS)? ");
    EXPECT_EQ(r.snaps[4].text(1, 1, 13), "LEDGER: Books");
    // the clock is set now: the next opening asks nothing
    EXPECT_EQ(r.snaps[5].text(1, 1, 13), "LEDGER: Books");
}

TEST(MainLock, SecondRunIsRefusedWhileTheLedgerIsHeld) {
    Home home;
    ASSERT_EQ(home.run(create_keys("", "BOOKS", "12-31-93") + "X").status, 0);
    // another run holds the ledger
    ASSERT_EQ(kes::lock_ledger(home.dir.path, "BOOKS"), kes::LockResult::Locked);
    RunResult r = home.run("{Enter}BOOKS{Enter}{snap} {snap}");
    kes::unlock_ledger();
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_TRUE(screen_has(r.snaps[0], "LEDGER BOOKS IS IN USE BY ANOTHER RUN OF KESTREL."));
    EXPECT_EQ(r.snaps[1].text(2, 1, 22), "DRIVE:\\PATH TO LEDGER ");
    // free again: it opens
    r = home.run("{Enter}BOOKS{Enter}{snap}");
    EXPECT_EQ(r.snaps[0].text(1, 1, 26), "LEDGER: Household accounts");
}

TEST(MainLock, LockLastsAcrossTheHandOver) {
    KESTEST_NEED_PROGRAM("python3");
    // the programs in a directory of their own, with a stand-in KESTRLC2.OVL
    // that reports whether the ledger is still locked
    Home home;
    TempDir progs;
    fs::copy_file(bin_dir() / "KESTRL", progs.path / "KESTRL");
    fs::copy_file(bin_dir() / "KESTRLC1.OVL", progs.path / "KESTRLC1.OVL");
    const fs::path out = home.dir.path / "probe.txt";
    // a POSIX record lock on the header conflicts with the run's lock on it
    const fs::path header = home.dir.path / "BOOKS.GL";
    write_file(progs.path / "KESTRLC2.OVL",
               "#!/bin/sh\npython3 -c 'import fcntl,sys\ntry:\n fcntl.lockf(open(sys.argv[1],\"r+b\"), "
               "fcntl.LOCK_EX|fcntl.LOCK_NB); print(0)\nexcept OSError: print(1)' '" +
                   header.string() + "' > '" + out.string() + "'\n");
    ::chmod((progs.path / "KESTRLC2.OVL").c_str(), 0755);
    auto env = home.env();
    const RunResult r = run_script(progs.path / "KESTRL", home.dir.path, create_keys("", "BOOKS", "12-31-93") + "A", env);
    EXPECT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(read_file(out), "1\n");  // the lock failed: still held by the run
    EXPECT_FALSE(fs::exists(home.dir.path / "BOOKS.LCK"));  // the new ledger's name lock is gone
    // the run is over: the lock is gone
    EXPECT_EQ(kes::lock_ledger(home.dir.path, "BOOKS"), kes::LockResult::Locked);
    kes::unlock_ledger();
}

TEST(MainMenu, MissingModuleEndsInTheFatalScreen) {
    Home home;
    TempDir progs;  // KESTRL and KESTRLC1.OVL only
    fs::copy_file(bin_dir() / "KESTRL", progs.path / "KESTRL");
    fs::copy_file(bin_dir() / "KESTRLC1.OVL", progs.path / "KESTRLC1.OVL");
    const RunResult r = run_script(progs.path / "KESTRL", home.dir.path,
                                   create_keys("", "BOOKS", "12-31-93") + "C{snap} U{snap}{Esc}A{snap} ", home.env());
    ASSERT_EQ(r.snaps.size(), 5u) << r.stderrText;  // the key after the fatal screen ends the run
    EXPECT_EQ(r.snaps[2].text(1, 1, 22), "About to CLOSE JANUARY");  // a space cancels
    EXPECT_TRUE(screen_has(r.snaps[3], "PURGE TRANSACTIONS (NONE)"));
    EXPECT_EQ(r.snaps[4].text(1, 1, 26), "Unexpected error number 53");
    EXPECT_TRUE(screen_has(r.snaps[4], "in module KESTRLC1.OVL"));
    EXPECT_NE(r.status, 0);
}

TEST(MainOpen, RefusedLedgersShowTheirScreenAndLeaveTheDialogue) {
    struct Case { const char* name; int row; const char* text; };
    const Case cases[] = {
        {"OLD", 1, "LEDGER DATA FORMATTED FOR VERSION 2.0.  RUN DATA CONVERSION UTILITY."},
        {"BIG", 12, " LEDGER SELECTED HAS MORE THAN  300 ACCOUNTS "},  // the number's own space
    };
    Home home;
    kt::make_ledger_edited(home.dir.path, "OLD", kt::household_ledger(),
                           [](auto&, auto&, kes::LedgerHeader& h) { h.formatVersion = 229; });
    kt::make_ledger_edited(home.dir.path, "BIG", kt::household_ledger(), [](auto&, auto&, kes::LedgerHeader& h) { h.accountEntries = 301; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = home.run(std::string("{Enter}") + c.name + "{Enter}{snap} {snap}");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_EQ(r.snaps.size(), 3u);  // and the end of the keys
        const std::string t = c.text;
        EXPECT_EQ(r.snaps[0].text(c.row, c.row == 1 ? 1 : static_cast<int>(80 - t.size()) / 2, t.size()), t);
        if (c.row == 1) {
            EXPECT_EQ(r.snaps[0].text(2, 1, 26), "PRESS ANY KEY TO CONTINUE.");
        }
        // a key: the dialogue again, nothing written
        EXPECT_EQ(r.snaps[1].text(2, 1, 22), "DRIVE:\\PATH TO LEDGER ");
    }
    kes::LedgerFiles F;
    F.open(home.dir.path, "OLD", kes::LedgerFiles::Mode::ReadOnly);
    EXPECT_EQ(F.read_header().formatVersion, 229);
}

TEST(MainChange, EscAfterARefusedChoiceReopensTheLedgerInUse) {
    // LEDGER CHANGE to a ledger that is refused, then Esc: the ledger open
    // before comes back quietly, the run goes on
    Home home;
    kt::make_ledger(home.dir.path, "BOOKS", kt::household_ledger());
    kt::make_ledger_edited(home.dir.path, "OLD", kt::household_ledger(), [](auto&, auto&, kes::LedgerHeader& h) { h.formatVersion = 229; });
    kt::make_ledger(home.dir.path, "HELD", kt::household_ledger());
    ASSERT_EQ(kes::lock_ledger(home.dir.path, "HELD"), kes::LockResult::Locked);
    struct Case { const char* keys; };
    const Case cases[] = {{"OLD{Enter} "}, {"HELD{Enter} "}, {"NEWONE{Enter}{Esc}n{Enter}"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const RunResult r = home.run(std::string("{Enter}BOOKS{Enter} L{Enter}") + c.keys + "{snap}{Esc}{snap}");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_EQ(r.snaps.size(), 3u);  // the run did not end at Esc: the keys ran out
        EXPECT_EQ(r.snaps[0].text(2, 1, 22), "DRIVE:\\PATH TO LEDGER ");
        EXPECT_TRUE(screen_has(r.snaps[1], "MAIN MENU"));
        EXPECT_EQ(r.snaps[1].text(24, 3, 5), "BOOKS");
        EXPECT_NE(r.snaps[1].text(1, 1, 80).find(" Household accounts 1993 "), std::string::npos);
    }
    kes::unlock_ledger();
    EXPECT_FALSE(fs::exists(home.dir.path / "NEWONE.GL"));
}

TEST(MainCopy, CopiedChartGoesThroughTheNewLedgerDialogueAndKeepsItsAccounts) {
    // a chart as COPY CHART OF ACCOUNTS leaves it: title "<copy>", no dates
    Home home;
    kt::make_ledger_edited(home.dir.path, "COPY", kt::household_ledger(), [](kes::LedgerFiles& F, kes::OpenLedger& L, kes::LedgerHeader& h) {
        kes::NewAccount a;
        a.key = "100.00";
        a.description = "Salary";
        ASSERT_EQ(kes::add_account(F, L, a).message, 0);
        h = F.read_header();
        h.title = "<copy>";
        h.yearEnd = h.openingDate = h.yearLabel = "";
    });
    const RunResult r = home.run("{Enter}COPY{Enter}{snap}Copied books{Enter}{snap}06-30-94{Enter}{snap} {snap} {snap}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 6u);
    EXPECT_EQ(r.snaps[0].text(1, 1, 50), "OPENING A NEW LEDGER WITH CHART OF ACCOUNTS COPIED");
    EXPECT_EQ(r.snaps[0].text(3, 1, 13), "LEDGER NAME? ");
    // no category ranges for a copied chart: the year end follows the title
    EXPECT_FALSE(screen_has(r.snaps[1], "ACCOUNT CATEGORIES"));
    EXPECT_EQ(r.snaps[1].text(5, 1, 26), "YEAR END DATE (MM-DD-YY)? ");
    EXPECT_EQ(r.snaps[2].text(7, 1, 22), "OPENING DATE: 07-01-93");
    EXPECT_EQ(r.snaps[2].text(9, 1, 15), "YEAR: 1993-1994");
    const Snapshot& sum = r.snaps[3];
    EXPECT_EQ(sum.text(1, 1, 20), "LEDGER: Copied books");
    EXPECT_EQ(sum.text(3, 1, 26), "YEAR ENDING: JUNE 30, 1994");
    EXPECT_EQ(sum.text(17, 1, 38), " 2 ACCOUNTS IN USE, ROOM FOR 298 MORE.");
    EXPECT_TRUE(screen_has(r.snaps[4], "MAIN MENU"));
    // on disk: a sound ledger with the chart kept
    kes::LedgerFiles F;
    kes::OpenLedger L;
    kes::OpenOptions o;
    o.upgrade = false;
    kes::open_ledger_files(home.dir.path, "COPY", F, L, o);
    EXPECT_TRUE(kes::check_ledger(F, L).empty());
    const kes::LedgerHeader h = F.read_header();
    EXPECT_EQ(h.title, "Copied books");
    EXPECT_EQ(h.yearEnd, "06-30-94");
    EXPECT_EQ(h.openingDate, "07-01-93");
    EXPECT_EQ(h.yearLabel, "1993-1994");
    EXPECT_EQ(h.fiscalStartDay, 182);
    ASSERT_EQ(L.accountCount, 2);
    EXPECT_FLOAT_EQ(L.accountNumbers[1], 10000);
    EXPECT_EQ(F.read_account(L.accountRecords[1]).description, "Salary");
}

TEST(MainReentry, PendingChoiceFromAWorkingModuleIsCarriedOutWithoutTheMenu) {
    // KESTRLC2's own main menu hands back LEDGER CHANGE (7) and EXIT (0)
    Home home;
    const RunResult r = home.run(create_keys("", "BOOKS", "12-31-93") + "A{snap}Q{snap}L{snap}{Esc}{snap}AQX");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 6u);  // X ended the run before the keys ran out
    EXPECT_TRUE(screen_has(r.snaps[2], "ACCOUNTS MENU"));
    EXPECT_TRUE(screen_has(r.snaps[3], "MAIN MENU"));
    EXPECT_TRUE(screen_has(r.snaps[3], "<F8>:NOTATION"));  // the accounts module's menu
    // back in KESTRLC1: straight into the ledger dialogue
    const Snapshot& d = r.snaps[4];
    EXPECT_EQ(d.text(2, 1, 22), "DRIVE:\\PATH TO LEDGER ");
    EXPECT_EQ(d.text(1, 1, 80), std::string(80, ' '));
    EXPECT_FALSE(screen_has(d, "MAIN MENU"));
    // Esc: the ledger again, quietly, and KESTRLC1's menu
    EXPECT_TRUE(screen_has(r.snaps[5], "MAIN MENU"));
    EXPECT_FALSE(screen_has(r.snaps[5], "<F8>"));
    EXPECT_EQ(r.snaps[5].text(24, 3, 5), "BOOKS");
}

// A header file that is missing, empty or zeroed beside the other files of a
// ledger: the damaged-ledger screen with the reason and the repair command,
// then the dialogue again. The new-ledger keys typed after it change no
// file: the records are all still there for the repair.
TEST(MainOpen, HeaderMissingOrEmptyIsADamagedLedgerNeverANewOne) {
    struct Case { const char* name; const char* reason; void (*spoil)(const fs::path& gl); };
    const Case cases[] = {
        {"GONE", "GONE.GL: header file missing", [](const fs::path& gl) { fs::remove(gl); }},
        {"EMPTY", "EMPTY.GL: header file empty", [](const fs::path& gl) { write_file(gl, ""); }},
        {"ZERO", "ZERO.GL: header file empty (its record holds no ledger title)",
         [](const fs::path& gl) { write_file(gl, std::string(256, '\0')); }},
    };
    Home home;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kt::make_ledger_edited(home.dir.path, c.name, kt::household_ledger(), [](kes::LedgerFiles& F, kes::OpenLedger& L, kes::LedgerHeader&) {
            kes::NewAccount a;
            a.key = "800.00";
            a.description = "BANK";
            a.amount = 100;
            ASSERT_EQ(kes::add_account(F, L, a).message, 0);
        });
        c.spoil(home.dir.path / (std::string(c.name) + ".GL"));
        // the ledger's own files, byte for byte (the lock file aside)
        auto files_of_ledger = [&] {
            std::map<std::string, std::string> m;
            for (const auto& e : fs::directory_iterator(home.dir.path)) {
                const std::string n = e.path().filename().string();
                if (n.rfind(std::string(c.name) + ".", 0) == 0 && n != std::string(c.name) + ".LCK")
                    m[n] = read_file(e.path());
            }
            return m;
        };
        const auto before = files_of_ledger();
        const RunResult r = home.run(std::string("{Enter}") + c.name + "{Enter}{snap} {snap}" +
                                     create_keys("", c.name, "12-31-93") + "X");
        ASSERT_GE(r.snaps.size(), 2u) << r.stderrText;
        const Snapshot& s = r.snaps[0];
        EXPECT_TRUE(screen_has(s, std::string(" LEDGER ") + c.name + " IS DAMAGED AND CANNOT BE OPENED.")) << s.screen();
        EXPECT_TRUE(screen_has(s, c.reason)) << s.screen();
        EXPECT_TRUE(screen_has(s, "ledgerrepair")) << s.screen();
        EXPECT_FALSE(screen_has(s, "OPENING A NEW LEDGER"));
        EXPECT_EQ(r.snaps[1].text(2, 1, 22), "DRIVE:\\PATH TO LEDGER ");
        for (const Snapshot& later : r.snaps) EXPECT_FALSE(screen_has(later, "OPENING A NEW LEDGER")) << later.screen();
        EXPECT_TRUE(files_of_ledger() == before);
    }
}

// The ledger dialogue and the opening of a ledger, run for real from
// build/bin in a scratch home.
#include <gtest/gtest.h>

#include <cstring>

#include "ledger/store.h"
#include "tests/support/script_run.h"
#include "tests/support/test_ledger.h"

using namespace kestest;
namespace kt = kes::test;

namespace {

struct Home {
    TempDir dir;
    RunResult run(const std::string& keys, std::map<std::string, std::string> extra = {}) const {
        std::map<std::string, std::string> e{{"KESTREL_DRIVES", "C=" + dir.path.string()}};
        for (auto& [k, v] : extra) e[k] = v;
        return run_script(bin_dir() / "KESTRL", dir.path, keys, e);
    }
};

bool screen_has(const Snapshot& s, const std::string& text) { return s.screen().find(text) != std::string::npos; }

std::string message_line(const Snapshot& s) {
    std::string m = s.text(25, 1, 79);
    while (!m.empty() && m.back() == ' ') m.pop_back();
    return m;
}

// The store's own ledger, without a creation date in its header.
const kt::LedgerMaking kUndated{"Household accounts", "", "", true};

}  // namespace

// A ledger of a leap year keeps its 29-day February when it is opened again:
// the months after February begin and end on their own days.
TEST(LedgerOpening, LeapYearCalendarOnReopening) {
    Home home;
    RunResult r = home.run("{Enter}LEAP{Enter}LEAP TEST{Enter}{Enter}02-29-28{Enter}{Space}{snap}{Space}X");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(r.snaps.at(0).text(6, 1, 41), "CURRENT MONTH: MARCH (MAR 1 to MAR 31)   ");
    r = home.run("{Enter}LEAP{Enter}{snap}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(r.snaps.at(0).text(6, 1, 41), "CURRENT MONTH: MARCH (MAR 1 to MAR 31)   ");
}

// A ledger name from the startup-path file that is refused says so, as a
// typed one does; the user is then asked.
TEST(LedgerDialogue, RefusedPresetNameIsReported) {
    for (const char* name : {"1BAD", "LONGNAMEXYZ", "TWO.PART", "A*"}) {
        SCOPED_TRACE(name);
        Home home;
        write_file(home.dir.path / "KESTPATH.DAT", std::string("C:\\\r\n") + name + "\r\n");
        const RunResult r = home.run("{snap}");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        EXPECT_EQ(message_line(r.snaps.at(0)), "INVALID FILENAME SPECIFICATION.");
        EXPECT_TRUE(screen_has(r.snaps.at(0), "LEDGER FILE NAME? "));
    }
    // an accepted preset still opens without asking
    Home home;
    kt::make_ledger_edited(home.dir.path, "BOOKS", kUndated, [](auto&, auto&, kes::LedgerHeader&) {});
    write_file(home.dir.path / "KESTPATH.DAT", "C:\\\r\nbooks\r\n");
    const RunResult r = home.run("{snap}");
    EXPECT_EQ(r.snaps.at(0).text(1, 1, 26), "LEDGER: Household accounts");
}

// Only names that could be typed at the name prompt are listed.
TEST(LedgerDialogue, ListShowsOnlyNamesThatCanBeTyped) {
    Home home;
    kt::make_ledger_edited(home.dir.path, "GOOD", kUndated, [](auto&, auto&, kes::LedgerHeader&) {});
    for (const char* f : {"LONGNAMEXYZ.GL", "TWO.PART.GL", "1ABC.GL", "SP ACE.GL", "A.B.GL"})
        write_file(home.dir.path / f, std::string(256, 'x'));
    const RunResult r = home.run("{Enter}{snap}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const Snapshot& s = r.snaps.at(0);
    EXPECT_EQ(s.text(5, 1, 79), " GOOD" + std::string(74, ' '));
    EXPECT_EQ(s.text(7, 1, 18), "LEDGER FILE NAME? ");  // two rows below the one row of names
    for (const char* hidden : {"LONGNAME", "TWO", "1ABC", "SP", "A "}) EXPECT_FALSE(screen_has(s, hidden)) << hidden;
}

// The name prompt stands two rows below the last row of listed ledgers
// (seven a row), as the output-file dialogue places its own.
TEST(LedgerDialogue, NamePromptBelowTheList) {
    struct Case { int ledgers; int row; };
    const Case cases[] = {{0, 7}, {1, 7}, {7, 7}, {8, 8}, {14, 8}, {15, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ledgers);
        Home home;
        for (int i = 0; i < c.ledgers; ++i)
            write_file(home.dir.path / ("L" + std::to_string(1000 + i) + ".GL"), std::string(256, 'x'));
        const RunResult r = home.run("{Enter}{snap}");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        EXPECT_EQ(r.snaps.at(0).text(c.row, 1, 18), "LEDGER FILE NAME? ") << r.snaps.at(0).screen();
    }
}

// A ledger of a newer format version is not called damaged.
TEST(LedgerOpening, NewerFormatVersionIsNamedSo) {
    Home home;
    kt::make_ledger_edited(home.dir.path, "BOOKS", kUndated, [](auto&, auto&, kes::LedgerHeader& h) { h.formatVersion = 300; });
    const std::string before = read_file(home.dir.path / "BOOKS.GL");
    const RunResult r = home.run("{Enter}BOOKS{Enter}{snap}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const Snapshot& s = r.snaps.at(0);
    EXPECT_TRUE(screen_has(s, " LEDGER BOOKS WAS MADE BY A NEWER VERSION OF KESTREL.")) << s.screen();
    EXPECT_FALSE(screen_has(s, "DAMAGED"));
    EXPECT_EQ(read_file(home.dir.path / "BOOKS.GL"), before);
}

// A settings file that cannot be read: the fatal screen names it.
TEST(FatalScreen, UnreadableSettingsFileIsNamed) {
    Home home;
    ASSERT_EQ(home.run("").status, 0);  // the first run writes KEST.DAT
    std::string dat = read_file(home.dir.path / "KEST.DAT");
    const size_t third = dat.find("66\r\n");
    ASSERT_NE(third, std::string::npos);
    dat.replace(third, 2, "XX");  // the page length is no number
    write_file(home.dir.path / "KEST.DAT", dat);
    RunResult r = home.run("{snap}");
    EXPECT_NE(r.snaps.at(0).text(1, 1, 79).find("Unexpected error number"), std::string::npos);
    EXPECT_EQ(r.snaps.at(0).text(2, 1, 14), "File: KEST.DAT");
    // the launcher's own form, on the message line
    write_file(home.dir.path / "KEST.DAT", "garbage\r\n");
    r = home.run("{snap}");
    EXPECT_NE(message_line(r.snaps.at(0)).find(" FILE KEST.DAT."), std::string::npos) << message_line(r.snaps.at(0));
}

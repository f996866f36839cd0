// The ledger dialogue and the opening of a ledger, run for real from
// build/bin in a scratch home.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/script_run.h"

using namespace kestest;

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

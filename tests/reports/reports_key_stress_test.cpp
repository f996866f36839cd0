// Seeded random key runs through the reports and bar graphs module's menus,
// reports, browse view, selection screen and charts, on the demo books, the
// closed year, an empty ledger and a ledger of one account, with several
// settings (browse off, printer NONE, short pages, margins, other currency).
// No run may end badly, hang (the scripted console ends each run when its
// keys run out) or show the error trap's screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "tests/reports/report_books.h"
#include "tests/support/script_run.h"

using namespace kestest;
using kes::test_books::Books;

namespace {

const std::vector<std::string> kKeys = {
    "{Enter}", "{Enter}", "{Enter}", "{Enter}", "{Enter}", "{Enter}", "{Esc}", "{Esc}", "{Esc}", "{Up}",
    "{Down}", "{Down}", "{PgUp}", "{PgDn}", "{Home}", "{End}", "{Left}", "{Right}", "{F1}", "{F2}", "{F3}",
    "{F4}", "{F5}", "{F6}", "{F8}", "{F9}", "{F10}", "{Space}", "{Tab}", "{BS}", "{Del}", "Q", "D", "P",
    "S", "C", "A", "1", ".", "J", "N", "O", "R", "L", "F", "T", "B", "I", "M", "Y", "E", "W", "SEL"};

// page length, text length, notation, printer type, browse, margin, date
// order and the screen and printer currency characters
std::string settings(int page, int text, int notation, int port, int browse, int margin, int monthFirst,
                     const char* currency) {
    const int body = text - 7, top = (page - text) / 2, bottom = page - text - top;
    return "7\r\n0\r\n" + std::to_string(page) + "\r\n" + std::to_string(text) +
           "\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n" + std::to_string(body) + "," + std::to_string(top) +
           "," + std::to_string(bottom) + "," + std::to_string(notation) + ",-1," + std::to_string(port) +
           ",-1,0,-1," + std::to_string(browse) + ",0," + std::to_string(margin) + "," +
           std::to_string(monthFirst) + "\r\n0,0,\"0\",\"\",\"" + currency + "\",\"\"\r\n";
}

const std::vector<std::string>& all_settings() {
    static const std::vector<std::string> v = {
        settings(66, 60, 0, 1, -1, 0, -1, "$$"), settings(66, 60, -1, 1, 0, 0, 0, "$#"),
        settings(12, 9, 0, 4, -1, -1, -1, "$$"), settings(20, 20, 0, 3, 0, 0, -1, "#$")};
    return v;
}

struct Master {
    TempDir dir;
    std::string name;
    explicit Master(Books kind) { name = kes::test_books::make_books(dir.path, kind); }
};

void stress(unsigned seed, int runs) {
    static const Books kinds[] = {Books::Demo, Books::DemoYearClosed, Books::Empty, Books::OneAccount};
    std::vector<std::unique_ptr<Master>> masters;
    for (Books k : kinds) masters.push_back(std::make_unique<Master>(k));
    std::mt19937 g(seed);
    for (int i = 0; i < runs; ++i) {
        const Master& m = *masters[g() % masters.size()];
        const std::string& kest = all_settings()[g() % all_settings().size()];
        std::string keys = "C:\\DATA{Enter}" + m.name + "{Enter}{Space}" + (g() % 2 ? "R" : "B") + "{snap}";
        const int n = 5 + static_cast<int>(g() % 40);
        for (int j = 0; j < n; ++j) {
            keys += kKeys[g() % kKeys.size()];
            if (j % 8 == 7) keys += "{snap}";
        }
        SCOPED_TRACE("run " + std::to_string(i) + " keys: " + keys);
        TempDir home;
        fs::copy(m.dir.path, home.path / "DATA");
        write_file(home.path / "KEST.DAT", kest);
        const RunResult r = run_script(bin_dir() / "KESTRL", home.path, keys,
                                       {{"KESTREL_DRIVES", "C=" + home.path.string()},
                                        {"KESTREL_CLOCK", "2026-11-20 09:05:00"},
                                        {"KESTREL_PRINTER", (home.path / "printer.out").string()}});
        EXPECT_EQ(r.status, 0) << r.stderrText;
        EXPECT_EQ(r.stderrText.find("runtime error"), std::string::npos) << r.stderrText;
        // the first snapshot shows the module's menu: the run got there
        ASSERT_FALSE(r.snaps.empty());
        EXPECT_TRUE(r.snaps[0].screen().find("REPORTS MENU") != std::string::npos ||
                    r.snaps[0].screen().find("BAR GRAPHS MENU") != std::string::npos)
            << r.snaps[0].screen();
        for (const Snapshot& s : r.snaps)
            EXPECT_EQ(s.screen().find("Unexpected error"), std::string::npos) << s.screen();
        if (::testing::Test::HasFailure()) return;
    }
}

int runs() {
    const char* v = std::getenv("QA_REPORTS_STRESS_RUNS");
    return v ? std::atoi(v) : 60;
}

}  // namespace

TEST(ReportsKeyStress, SeededRandomKeysThroughTheReportsModule) { stress(20261222u, runs()); }

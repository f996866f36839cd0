// Seeded random key runs through the menus, lists and forms of the accounts
// and transactions module on the demo books, with the usual settings and
// with DD-MM dates, closed-month editing and main account posting off. No
// run may end badly, hang (the scripted console ends each when its keys run
// out), show the error trap's screen, or leave a ledger that fails the check.
#include <random>
#include <vector>

#include "books.h"

namespace {

const std::vector<std::string> kKeys = {
    "{Enter}", "{Enter}", "{Enter}", "{Enter}", "{Enter}", "{Enter}", "{Esc}", "{Esc}", "{Up}", "{Up}",
    "{Down}", "{Down}", "{Down}", "{PgUp}", "{PgDn}", "{Home}", "{End}", "{Tab}", "{S-Tab}", "{BS}",
    "{Del}", "{Left}", "{Right}", "{F1}", "{F2}", "{F3}", "{F4}", "{F4}", "{F5}", "{F5}", "{F6}", "{F6}",
    "{F7}", "{F8}", "{F9}", "{A-L}", "{A-R}", "{A-A}", "{A-T}", "{C-PgUp}", "{C-PgDn}", "0", "1", "2",
    "3", "4", "5", "7", "9", ".", "-", "\"", "+", "Y", "y", "Y", "A", "T", "I", "L", "R", "Q", "X", " ",
    "100.01", "800.01", "410", "910", "950", "10-20", "11-31", "02-30", "13-01", "99999999", "0.005",
    "-5", "900.01", "490", "520.01", "01-05"};

std::string random_keys(std::mt19937& g) {
    static const char* const kStarts[] = {"AA", "AR", "TA", "TR", "ARI", "ARE", "ARA", "ARL"};
    std::string keys = test_books::kOpen + kStarts[g() % 8];
    const int n = 10 + static_cast<int>(g() % 90);
    for (int j = 0; j < n; ++j) {
        keys += kKeys[g() % kKeys.size()];
        if (j % 8 == 7) keys += "{snap}";
    }
    return keys;
}

void stress(const std::string& kestDat, unsigned seed, int runs) {
    std::mt19937 g(seed);
    for (int i = 0; i < runs; ++i) {
        const std::string keys = random_keys(g);
        SCOPED_TRACE("keys: " + keys);
        test_books::Books b(kestDat);
        const kestest::RunResult r = b.run(keys);
        EXPECT_EQ(r.status, 0) << r.stderrText;
        EXPECT_EQ(r.stderrText.find("runtime error"), std::string::npos) << r.stderrText;
        for (const kestest::Snapshot& s : r.snaps)
            EXPECT_EQ(s.screen().find("nexpected error"), std::string::npos) << s.screen();
        EXPECT_EQ(b.faults(), "");
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace

TEST(KeyStress, UsualSettings) { stress(test_books::settings(), 20261015, 25); }

TEST(KeyStress, DayFirstDatesClosedMonthEditingNoMainPosting) {
    stress(test_books::settings("53,3,3,-1,-1,1,-1,0,0,-1,-1,0,0"), 20261016, 25);
}

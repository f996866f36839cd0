// The transaction list and the entry strip after a copy, an edit or a
// delete: they show the ledger as it is at once, through the real programs
// on the demo books.
#include "tests/qa_accounts/books.h"

using qa::Books;
using qa::kOpen;

namespace {

// The rows of the snapshot from..to that hold text.
bool rows_hold(const kestest::Snapshot& s, int from, int to, const std::string& text) {
    for (int r = from; r <= to; ++r)
        if (s.text(r, 1, 80).find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(TypedLists, CopyIsInTheListAtOnceAndTheStripForgetsADeletedOne) {
    Books b;
    // REVIEW & EDIT at the newest transaction; F6 copies it with " 2" added
    // to the description; F5 deletes the copy; F6 opens the form again
    auto r = b.run(kOpen + "TR{End}{F6}{Tab}{End} 2{Enter}N{snap}{F6}{snap}{Esc}"
                   "{F4}{Tab}{End}X{Enter}{F6}{snap}{Esc}"
                   "{F5}Y{snap}{F6}{snap}{Esc}{Esc}QX");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // the list's cursor stands on the copy, in sight
    EXPECT_EQ(r.snaps.at(0).text(22, 1, 29), "-> 11-30 INTEREST CREDITED 2 ") << r.snaps.at(0).screen();
    EXPECT_EQ(r.snaps.at(0).text(21, 1, 29), "   11-30 INTEREST CREDITED   ");
    // the copy form's strip shows the copy recorded
    EXPECT_TRUE(rows_hold(r.snaps.at(1), 16, 24, "11-30 INTEREST CREDITED 2 ")) << r.snaps.at(1).screen();
    // edited, the strip shows it as it is now
    EXPECT_TRUE(rows_hold(r.snaps.at(2), 16, 24, "11-30 INTEREST CREDITED 2X")) << r.snaps.at(2).screen();
    EXPECT_FALSE(rows_hold(r.snaps.at(2), 16, 24, "11-30 INTEREST CREDITED 2 "));
    // deleted: gone from the list and from the strip
    EXPECT_FALSE(rows_hold(r.snaps.at(3), 4, 22, "INTEREST CREDITED 2")) << r.snaps.at(3).screen();
    EXPECT_TRUE(rows_hold(r.snaps.at(4), 1, 8, "TRANSACTIONS>REVIEW & EDIT>COPY")) << r.snaps.at(4).screen();
    EXPECT_FALSE(rows_hold(r.snaps.at(4), 16, 24, "INTEREST CREDITED 2")) << r.snaps.at(4).screen();
    EXPECT_EQ(b.faults(), "");
}

// The transaction list and the entry strip after a copy, an edit or a
// delete: they show the ledger as it is at once, through the real programs
// on the demo books.
#include "tests/accounts/books.h"

using test_books::Books;
using test_books::kOpen;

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
                   "{Down}{F4}{Tab}{End}X{Enter}{F6}{snap}{Esc}"
                   "{F5}Y{snap}{F6}{snap}{Esc}{Esc}QX");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // the page moved by one: the copy is in sight below the one copied,
    // which keeps the cursor
    EXPECT_EQ(r.snaps.at(0).text(22, 1, 29), "   11-30 INTEREST CREDITED 2 ") << r.snaps.at(0).screen();
    EXPECT_EQ(r.snaps.at(0).text(21, 1, 29), "-> 11-30 INTEREST CREDITED   ");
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

// A copy of an entry pages away from the newest end cannot share the page
// with it: the cursor goes to the copy at the newest end.
TEST(TypedLists, CopyOfAnOldEntryTakesTheCursorToTheCopy) {
    Books b;
    auto r = b.run(kOpen + "TR{PgUp}{PgUp}{snap}{F6}{Enter}N{snap}{Esc}QX");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const kestest::Snapshot& before = r.snaps.at(0);
    int row = 0;
    for (int i = 4; i <= 22; ++i)
        if (before.text(i, 1, 2) == "->") row = i;
    ASSERT_GT(row, 0) << before.screen();
    const std::string copied = before.text(row, 10, 30);
    ASSERT_NE(before.text(row, 4, 5), "11-30");
    // dated as the newest transaction, the last of the list, under the cursor
    EXPECT_EQ(r.snaps.at(1).text(22, 1, 39), "-> 11-30 " + copied) << r.snaps.at(1).screen();
    EXPECT_EQ(b.faults(), "");
}

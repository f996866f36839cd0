// Leaving a copy with Esc brings the transaction list back, also when a
// refused value's message is still on the message line.
#include "books.h"

using test_books::Books;
using test_books::kOpen;

TEST(CopyTransaction, EscWithAMessageShownRedrawsTheList) {
    Books b;
    const auto r = b.run(kOpen + "TR{snap}{F6}09-01{Enter}{snap}{Esc}{snap}{Down}{snap}");
    ASSERT_EQ(r.status, 0);
    const auto& list = r.snaps.at(0);
    EXPECT_EQ(r.snaps.at(1).text(25, 1, 19), "DATE ALREADY CLOSED");
    for (const size_t i : {2u, 3u}) {
        SCOPED_TRACE(i);
        for (int row = 1; row <= 24; ++row) EXPECT_EQ(r.snaps.at(i).text(row, 1, 80), list.text(row, 1, 80)) << row;
        EXPECT_EQ(r.snaps.at(i).text(25, 1, 80), std::string(80, ' '));
    }
    EXPECT_EQ(b.faults(), "");
}

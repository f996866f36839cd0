// The screen services over the primitives: text writing, file lists,
// drives and paths, as the modules use them.
#include <gtest/gtest.h>
#include <unistd.h>

#include "console/screen.h"
#include "console/state.h"
#include "launcher/start.h"
#include "tests/support/script_run.h"

using namespace kes;
using kestest::TempDir;
using kestest::write_file;

namespace {

// Takes rows and columns counted from 1, as print_at does, while read_text wants column then row
// counted from 0. The last argument of read_text picks the direction: false reads along the row,
// true reads down the column.
std::string row_text(int row, int col, int n) { return read_text(col - 1, row - 1, n, false); }

struct ScreenServices : ::testing::Test {
    // The state and the console are shared by the whole process, so each test starts by filling
    // them again. Entry 7 is changed after the loop so that its attribute differs from that of the
    // other entries, which is what lets a test tell which colour was used.
    void SetUp() override {
        fill_start_values(state());
        for (int i = 1; i <= 12; ++i) state().colorTable[static_cast<std::size_t>(i)] = 7;
        state().colorTable[7] = 0x70;
        clear_screen(7);
    }
};

}  // namespace

TEST_F(ScreenServices, TextStopsAtNulAndRecordsItsLength) {
    // The explicit length 5 keeps the NUL and the CD behind it in the string; without it the
    // literal would end at AB and the test would show nothing.
    print_at(3, 10, 0x1E, std::string("AB\0CD", 5));
    EXPECT_EQ(row_text(3, 10, 4), "AB  ");
    EXPECT_EQ(print_position().lastPrintLength, 2);
    EXPECT_EQ(Console::get().at(2, 9).attr, 0x1E);
    print_down(5, 1, 7, "XYZ");
    EXPECT_EQ(read_text(0, 4, 3, true), "XYZ");
}

TEST_F(ScreenServices, ShowValueBlanksTheBracketsAndPads) {
    // The brackets land in columns 9 and 16, just outside the six cells that the value takes from
    // column 10.
    print_at(4, 9, 7, "[      ]");
    show_value(4, 10, "12", 6);
    EXPECT_EQ(row_text(4, 9, 8), " 12     ");
    EXPECT_EQ(Console::get().at(3, 9).attr, 0x70);  // colour 7 from the value's column
    EXPECT_EQ(Console::get().at(3, 8).attr, 7);     // colour 1 where the bracket was
}

TEST_F(ScreenServices, ScrollUpDownAndBlank) {
    for (int r = 1; r <= 5; ++r) print_at(r, 1, 7, std::string(1, static_cast<char>('0' + r)));
    // Column 0, rows 0 to 4. With a last argument of 0 the text moves up by the given lines, so
    // 12345 becomes 2345 and a blank row that takes the attribute passed in.
    scroll_window(0, 0, 0, 4, 0x70, 1, 0);
    EXPECT_EQ(read_text(0, 0, 5, true), "2345 ");
    EXPECT_EQ(Console::get().at(4, 0).attr, 0x70);
    // A last argument of 1 moves down: two blank rows enter at the top and the 5 rows keep only
    // 234.
    scroll_window(0, 0, 0, 4, 7, 2, 1);
    EXPECT_EQ(read_text(0, 0, 5, true), "  234");
    // A count of 0 lines blanks the whole window.
    scroll_window(0, 0, 0, 4, 7, 0, 0);
    EXPECT_EQ(read_text(0, 0, 5, true), "     ");
}

TEST_F(ScreenServices, ListFilesSevenToARow) {
    TempDir d;
    for (int i = 1; i <= 15; ++i) write_file(d.path / ("L" + std::to_string(100 + i) + ".GL"), "");
    write_file(d.path / "OTHER.TXT", "");
    dos_configure("C=" + d.path.string());
    // A complete listing ends with "no more files", so that code is the success result here.
    EXPECT_EQ(list_files("C:\\", "GL", 10), kDosNoMoreFiles);
    EXPECT_EQ(row_text(10, 2, 4), "L101");
    // Names start every 10 columns from column 2, so the seventh is at 2 + 6 * 10 = 62. Fifteen
    // names fill rows 10 and 11 and leave one on row 12.
    EXPECT_EQ(row_text(10, 62, 4), "L107");
    EXPECT_EQ(row_text(11, 2, 4), "L108");
    EXPECT_EQ(row_text(12, 2, 4), "L115");
    // The cell after L115 is blank, so OTHER.TXT was not listed.
    EXPECT_EQ(row_text(12, 12, 4), "    ");
    EXPECT_EQ(list_files("C:\\NOWHERE", "GL", 20), kDosPathNotFound);
}

TEST_F(ScreenServices, DrivesAndCurrentPath) {
    TempDir c, b;
    std::filesystem::create_directories(c.path / "data" / "books");
    const std::string old = std::filesystem::current_path().string();
    dos_configure("C=" + c.path.string() + ";B=" + b.path.string());
    ASSERT_EQ(change_drive_and_dir("C:\\"), kDosOk);
    EXPECT_EQ(current_path(), "C:\\");
    // The directories on disk are in lower case; the lookup ignores case and the path comes back
    // in upper case.
    ASSERT_EQ(change_drive_and_dir("c:\\DATA\\books"), kDosOk);
    EXPECT_EQ(current_path(), "C:\\DATA\\BOOKS");
    // A failed change must leave the current directory alone, as the next line checks.
    EXPECT_EQ(change_drive_and_dir("C:\\MISSING"), kDosPathNotFound);
    EXPECT_EQ(current_path(), "C:\\DATA\\BOOKS");
    // a drive alone selects it and leaves its directory as it was
    ASSERT_EQ(change_drive_and_dir("B:"), kDosOk);
    EXPECT_EQ(state().currentDrive, 2);
    EXPECT_EQ(current_path(), "B:\\");
    ASSERT_EQ(change_drive_and_dir("C:"), kDosOk);
    EXPECT_EQ(current_path(), "C:\\DATA\\BOOKS");
    bool ok = true;
    // Drives count from 1 for A, so 26 is Z. It is set directly because the aim is a current drive
    // with no directory behind it.
    state().currentDrive = 26;  // Z: is not mapped
    EXPECT_EQ(current_path(&ok), "");
    EXPECT_FALSE(ok);
    // Puts the process back where it started before the two temporary directories go out of scope.
    ASSERT_EQ(::chdir(old.c_str()), 0);
}

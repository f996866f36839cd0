/*
 * Writes, reads and scrolls character cells on the shared console, and wraps the DOS and printer
 * calls for its callers. The lower functions clip cells that fall off the screen; print_at,
 * print_down and show_value are built on put_text. The print functions and clear also update one
 * shared PrintPosition, from which a caller can continue. Listing and counting files use the same
 * pattern and name filter, so their numbers agree.
 */
#include "console/screen.h"

#include <algorithm>
#include <cctype>

#include "console/state.h"
#include "platform/printer.h"

namespace kes {

namespace {
// While this is false, clear() leaves state().attrNormal alone.
bool g_clearSetsNormal = false;

Console& con() { return Console::get(); }
}  // namespace

int colour(int n) { return state().colorTable[static_cast<std::size_t>(n)]; }

// Clipping is per character and the position advances even off the screen, so text is cut, not
// wrapped or shifted: "ABCD" at column -2 shows C in column 0 and D in column 1.
void put_text(int col, int row, int attr, const std::string& text, bool vertical) {
    for (char ch : text) {
        if (ch == '\0') break;
        if (row >= 0 && row < kRows && col >= 0 && col < kCols) {
            Cell& c = con().at(row, col);
            c.ch = static_cast<uint8_t>(ch);
            c.attr = static_cast<uint8_t>(attr);
        }
        if (vertical) ++row; else ++col;
    }
}

int find_file(FindRecord& rec, const std::string& pattern, bool first) {
    return dos_find_file(rec, pattern, first);
}

void clear_screen(int attr) {
    for (Cell& c : con().cells()) c = Cell{' ', static_cast<uint8_t>(attr)};
}

void scroll_window(int left, int top, int right, int bottom, int fillAttr, int count, int direction) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, kCols - 1);
    bottom = std::min(bottom, kRows - 1);
    if (left > right || top > bottom) return;
    const int height = bottom - top + 1;
    // A count of the full height leaves no old row inside the window. Rows 5 to 10 have height 6,
    // so count 0 becomes 6 and even row 5 would take its cell from row 11, past the bottom; all
    // are blanked.
    if (count <= 0 || count >= height) count = height;
    const Cell blank{' ', static_cast<uint8_t>(fillAttr)};
    if (direction == 0) {
        // Going down from the top, each source row is read before the loop overwrites it; the
        // other order would copy rows already moved.
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c)
                con().at(r, c) = (r + count <= bottom) ? con().at(r + count, c) : blank;
    } else {
        // The mirror case: sources lie above, so the rows are filled from the bottom up.
        for (int r = bottom; r >= top; --r)
            for (int c = left; c <= right; ++c)
                con().at(r, c) = (r - count >= top) ? con().at(r - count, c) : blank;
    }
}

void recolor_cells(int col1, int row1, int attr1, int col2, int row2, int attr2) {
    if (row1 >= 0 && row1 < kRows && col1 >= 0 && col1 < kCols)
        con().at(row1, col1).attr = static_cast<uint8_t>(attr1);
    if (row2 >= 0 && row2 < kRows && col2 >= 0 && col2 < kCols)
        con().at(row2, col2).attr = static_cast<uint8_t>(attr2);
}

// Cells off the screen read as blanks, so a positive count yields exactly that many characters.
std::string read_text(int col, int row, int count, bool vertical) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (row >= 0 && row < kRows && col >= 0 && col < kCols)
            out.push_back(static_cast<char>(con().at(row, col).ch));
        else
            out.push_back(' ');
        if (vertical) ++row; else ++col;
    }
    return out;
}

void beep() { con().beep(); }

bool printer_ready(int /*selector*/) { return printer_output_ready(); }

int change_dir(const std::string& path) { return dos_change_dir(path); }
int get_drive() { return dos_get_drive(); }
int get_dir(int drive, std::string& dir) { return dos_get_dir(drive, dir); }
void set_drive(int drive) { dos_set_drive(drive); }
void home_cursor() {}
Equipment equipment() { return printer_equipment(); }

PrintPosition& print_position() {
    static PrintPosition p;
    return p;
}

// Stops at the first NUL, as put_text does, so the recorded length matches the characters that
// were walked, clipped ones included.
static std::size_t text_length(const std::string& text) {
    auto nul = text.find('\0');
    return nul == std::string::npos ? text.size() : nul;
}

void print_at(int row, int col, int attr, const std::string& text) {
    put_text(col - 1, row - 1, attr, text, false);
    PrintPosition& p = print_position();
    // The start is stored, not the end: "ABC" at column 10 leaves col 10 and length 3, so the next
    // text belongs at column 13.
    p.row = row;
    p.col = col;
    p.attr = attr;
    p.lastPrintLength = static_cast<int>(text_length(text));
}

void print_down(int row, int col, int attr, const std::string& text) {
    put_text(col - 1, row - 1, attr, text, true);
    PrintPosition& p = print_position();
    p.row = row;
    p.col = col;
    p.attr = attr;
    // Here the length counts rows, so a caller continuing downwards adds it to row, not col.
    p.lastPrintLength = static_cast<int>(text_length(text));
}

void set_clear_sets_attr_normal(bool on) { g_clearSetsNormal = on; }

void clear() {
    clear_screen(colour(1));
    PrintPosition& p = print_position();
    p.row = 1;
    p.col = 1;
    p.attr = colour(1);
    p.lastPrintLength = 0;
    if (g_clearSetsNormal) state().attrNormal = static_cast<int16_t>(colour(1));
}

// Blanks one cell on each side of the field as well, then prints the value cut or padded to width.
// With col 10 and width 5, columns 9 to 15 are blanked in colour 1 and columns 10 to 14 get the
// value in colour 7.
void show_value(int row, int col, const std::string& text, int width) {
    put_text(col - 2, row - 1, colour(1), std::string(static_cast<std::size_t>(width + 2), ' '), false);
    std::string v = text.substr(0, std::min(text.size(), static_cast<std::size_t>(std::max(width, 0))));
    v.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
    print_at(row, col, colour(7), v);
}

void sound() {
    if (state().soundOn) beep();
}

bool file_name_characters(const std::string& name) {
    static const std::string extra = "!#$%&'()-@^_`{}~";
    for (char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) continue;
        if (extra.find(c) == std::string::npos) return false;
    }
    return true;
}

bool typeable_file_name(const std::string& fileName, const std::string& ext) {
    const size_t dot = fileName.find('.');
    // The first dot's index is the length of the base name, so this enforces 1 to 8 characters and
    // makes base[0] valid below. A second dot falls into the extension: "A.B.DAT" gives "B.DAT",
    // which does not match "DAT".
    if (dot == std::string::npos || dot == 0 || dot > 8) return false;
    const std::string base = fileName.substr(0, dot);
    std::string e = fileName.substr(dot + 1), want = ext;
    for (char& c : e) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : want) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(base[0])));
    return e == want && first >= 'A' && first <= 'Z' && file_name_characters(base);
}

namespace {
// A directory ending in a backslash or colon gets no separator: "C:" with "DAT" gives "C:*.DAT",
// which searches the drive's current directory, not its root.
std::string list_pattern(const std::string& dir, const std::string& ext) {
    std::string pattern = dir;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != ':') pattern += '\\';
    return pattern + "*." + ext;
}
}  // namespace

int list_files(const std::string& dir, const std::string& ext, int firstRow, int lastRow) {
    static const int kColumns[7] = {2, 12, 22, 32, 42, 52, 62};
    const std::string pattern = list_pattern(dir, ext);
    FindRecord rec;
    int column = 0;
    int row = firstRow;
    int rc = find_file(rec, pattern, true);
    while (rc == kDosOk) {
        // a name that could not be typed at the prompt is not offered
        if (typeable_file_name(rec.name, ext)) {
            if (row <= lastRow) print_at(row, kColumns[column], colour(1), rec.name.substr(0, rec.name.find('.')));
            // Position advances for undrawn names too, and the search runs on until find_file
            // stops returning kDosOk. The eighth accepted name lands in the first column of
            // firstRow + 1.
            if (++column == 7) {
                column = 0;
                ++row;
            }
        }
        rc = find_file(rec, pattern, false);
    }
    return rc;
}

int count_listed_files(const std::string& dir, const std::string& ext) {
    const std::string pattern = list_pattern(dir, ext);
    FindRecord rec;
    int n = 0;
    for (int rc = find_file(rec, pattern, true); rc == kDosOk; rc = find_file(rec, pattern, false))
        n += typeable_file_name(rec.name, ext) ? 1 : 0;
    return n;
}

int change_drive_and_dir(const std::string& path) {
    if (path.empty()) return kDosPathNotFound;
    int letter = static_cast<unsigned char>(path[0]);
    // Folds to upper case so that letter - 65 is the 0-based drive: 'c' is 99, becomes 67 and
    // gives drive 2.
    if (letter >= 'a' && letter <= 'z') letter -= 32;
    if (path.back() != ':') {
        // the drive's own directory is entered only when the path is not
        // (one change of directory, not two)
        dos_select_drive(letter - 65);
        // On this failure currentDrive in the state keeps its former value.
        if (change_dir(path) == kDosPathNotFound) {
            set_drive(letter - 65);
            return kDosPathNotFound;
        }
    } else {
        set_drive(letter - 65);
    }
    // get_drive counts from 0 and currentDrive from 1. Asking again records the drive actually in
    // force, not the one requested.
    state().currentDrive = static_cast<int16_t>(get_drive() + 1);
    return kDosOk;
}

std::string current_path(bool* ok) {
    std::string dir;
    int rc = get_dir(state().currentDrive, dir);
    if (rc == kDosInvalidDrive) {
        if (ok) *ok = false;
        return "";
    }
    if (ok) *ok = true;
    // The whole directory, spaces included: a host path may hold them, and
    // a cut one names another directory.
    auto cut = dir.find('\0');
    if (cut != std::string::npos) dir.resize(cut);
    // currentDrive 3 gives 'C', so directory "DATA" becomes "C:\DATA".
    return std::string(1, static_cast<char>('A' + state().currentDrive - 1)) + ":\\" + dir;
}

bool printer_check() { return printer_ready(state().printerType - 1); }

}  // namespace kes

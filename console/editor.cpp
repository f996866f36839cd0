/*
 * Reads one line of text from the keyboard in a bracketed field on the screen, and builds date and
 * time entry on top of it. edit_field makes a FieldEditor for one field; its run loop takes keys,
 * changes a cell buffer, repaints the part affected and leaves with a result that tells which key
 * ended it. enter_date and enter_time call it again until the normalized text is valid or Esc is
 * pressed. The shared state block carries insert mode and the mode indicator's setting from one
 * field to the next, and the field's colours while it is active.
 */
#include "console/editor.h"

#include <algorithm>
#include <array>
#include <vector>

#include "console/help.h"
#include "console/screen.h"
#include "console/state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/text.h"

namespace kes {

namespace {

// Swaps foreground and background of a text attribute, which makes the cursor cell the inverse of
// the field: 0x1E becomes 0xE1.
int swap_nibbles(int attr) { return ((attr & 0x0F) << 4) | ((attr >> 4) & 0x0F); }

bool allowed(const FieldSpec& f, int key) {
    // A separator of 0 means that the field has none. The cast keeps a separator above 127
    // comparable with key where char is signed.
    if (f.cls == 'Y') return (key >= '0' && key <= '9') || key == ' ' || (f.separator && key == static_cast<unsigned char>(f.separator));
    // text: printable ASCII but the double quote, and the code page's upper
    // half (accented letters typed in UTF-8 arrive as their code page byte)
    return key >= 31 && key <= 255 && key != '"';
}

// Between keys, cursor_ lies in 0 .. cap_ - 1 and within the visible window, and the cells from
// len_ on are spaces. The cursor may stand beyond the text. The spec is held by reference and must
// outlive the editor.
class FieldEditor {
public:
    // The initializers build on one another in member order: width_, then cap_, then buf_. A
    // maxLength below the width is raised to it, so a field of width 8 with maxLength 5 holds 8
    // cells.
    explicit FieldEditor(const FieldSpec& f)
        : f_(f), width_(std::clamp(f.width, 1, 80)), cap_(std::clamp(f.maxLength, width_, 4096)),
          buf_(static_cast<std::size_t>(cap_), ' ') {}

    FieldResult run();

private:
    // Text cell i; the cells of the field show cells first_ .. first_ + width_ - 1.
    int16_t& cell(int i) { return buf_[static_cast<std::size_t>(i)]; }
    // screen column (0-based) of text cell i
    int screen_col(int i) const { return f_.col + i - first_; }
    int screen_row() const { return f_.row - 1; }
    // Runs to the right edge of the field and not to the end of the text, so the trailing spaces
    // wipe characters that were deleted.
    std::string text_from(int from) {
        std::string s;
        for (int i = std::max(from, first_); i < first_ + width_; ++i) s.push_back(static_cast<char>(cell(i)));
        return s;
    }
    void redraw_from(int from) {
        from = std::max(from, first_);
        // The opening bracket stands at f_.col, which puts the first visible cell at f_.col + 1 in
        // the 1-based columns of print_at.
        print_at(f_.row, f_.col + 1 + from - first_, attr_, text_from(from));
    }
    void show_cursor(int to) {
        // a text longer than the field scrolls to keep the cursor in sight
        const int first = to < first_ ? to : to >= first_ + width_ ? to - width_ + 1 : first_;
        // With width 8 and first_ 0, moving to cell 8 gives 8 - 8 + 1 = 1: the text shifts by one
        // and the cursor is in the last column. The redraw also paints over the old cursor, so
        // just the new cell needs its colour.
        if (first != first_) {
            first_ = first;
            redraw_from(first_);
            recolor_cells(screen_col(to), screen_row(), cursorAttr_, screen_col(to), screen_row(), cursorAttr_);
        } else {
            recolor_cells(screen_col(cursor_), screen_row(), attr_, screen_col(to), screen_row(), cursorAttr_);
        }
        // Set last, because the recolouring above still needs the old position.
        cursor_ = to;
    }
    void draw_mode() {
        const StateBlock& s = state();
        // Both words are nine characters long, as is the blank text, so one always covers the
        // other completely.
        std::string text = s.showEditMode ? (insert_ ? "inserting" : "overwrite") : std::string(9, ' ');
        print_at(1, 79 - 9, colour(2), text);
    }
    void delete_at_cursor();
    void clear_text();
    void type(int key);
    FieldResult finish(int key, int code);

    const FieldSpec& f_;
    int width_;
    int cap_;  // longest text; the width unless the field scrolls
    std::vector<int16_t> buf_;
    int first_ = 0;  // first text cell shown
    int len_ = 0;
    int cursor_ = 0;
    bool insert_ = false;
    bool changed_ = false;
    int attr_ = 0;
    int cursorAttr_ = 0;
};

void FieldEditor::delete_at_cursor() {
    if (len_ == 0 || cursor_ >= len_) return;
    for (int i = cursor_; i < len_ - 1; ++i) cell(i) = cell(i + 1);
    // Blanking the freed cell keeps the rule that the cells past the text are spaces, on which
    // inserting beyond the end relies.
    cell(len_ - 1) = ' ';
    --len_;
    redraw_from(cursor_);
    changed_ = true;
    // The redraw painted the cursor cell in the field's plain colour, so the cursor must be shown
    // again although it has not moved.
    show_cursor(cursor_);
}

// Ctrl-Y: the whole text goes, the cursor to the first cell.
void FieldEditor::clear_text() {
    if (len_ > 0) changed_ = true;
    for (int i = 0; i < cap_; ++i) cell(i) = ' ';
    len_ = 0;
    first_ = 0;
    redraw_from(0);
    // Zeroed before show_cursor, which would otherwise recolour the cell of the old cursor; with
    // first_ back at 0 that cell may lie to the right of the field.
    cursor_ = 0;
    show_cursor(0);
}

void FieldEditor::type(int key) {
    if (insert_) {
        if (len_ == cap_) {
            sound();
            return;
        }
        // With "AB" and the cursor at cell 4, len_ becomes 4 first; typing X then gives "AB  X"
        // with length 5.
        if (cursor_ > len_) len_ = cursor_;  // the cells skipped over are spaces already
        for (int i = len_; i > cursor_; --i) cell(i) = cell(i - 1);
        cell(cursor_) = static_cast<int16_t>(key);
        ++len_;
        redraw_from(cursor_);
    } else {
        cell(cursor_) = static_cast<int16_t>(key);
        if (cursor_ >= len_) len_ = cursor_ + 1;
        print_at(f_.row, f_.col + 1 + cursor_, attr_, std::string(1, static_cast<char>(key)));
    }
    changed_ = true;
    // On the last cell the cursor stays put, so further typing in overwrite mode replaces that
    // character.
    show_cursor(cursor_ < cap_ - 1 ? cursor_ + 1 : cursor_);
}

FieldResult FieldEditor::finish(int key, int code) {
    FieldResult r;
    r.key = key;
    r.exitCode = code;
    r.changed = changed_;
    for (int i = 0; i < len_; ++i) r.text.push_back(static_cast<char>(cell(i)));
    // the state block's edit buffer holds what the field shows of the text
    for (int i = 0; i < 80; ++i) state().editBuffer[static_cast<std::size_t>(i + 1)] = i < cap_ ? cell(i) : int16_t{' '};
    // An untouched value of class 'Y' that is shorter than the field is returned right-aligned:
    // "1-02-03" in a field of 8 becomes " 1-02-03".
    if (f_.cls == 'Y' && !changed_ && len_ < width_)
        r.text = std::string(static_cast<std::size_t>(width_ - len_), ' ') + r.text;
    return r;
}

FieldResult FieldEditor::run() {
    StateBlock& s = state();
    // The two state colours are replaced while the field is active and put back after the loop.
    // The ways out of the loop are breaks for that reason; a return there would leave the field's
    // colours behind.
    const int16_t savedNormal = s.attrNormal, savedHighlight = s.attrHighlight;
    attr_ = colour(8);
    cursorAttr_ = swap_nibbles(attr_);
    s.attrNormal = static_cast<int16_t>(attr_);
    s.attrHighlight = static_cast<int16_t>(cursorAttr_);
    insert_ = s.insertMode != 0;

    const std::string initial = trim_spaces(f_.text);
    len_ = std::min(static_cast<int>(initial.size()), cap_);
    // Going through unsigned char keeps accented letters at 128 to 255 instead of turning them
    // negative.
    for (int i = 0; i < cap_; ++i) cell(i) = i < len_ ? static_cast<unsigned char>(initial[static_cast<std::size_t>(i)]) : ' ';

    print_at(f_.row, f_.col, attr_, "[" + text_from(0) + "]");
    cursor_ = 0;
    show_cursor(0);

    // the cells under the mode indicator, given back when the field ends
    std::array<Cell, 9> underMode{};
    for (int i = 0; i < 9; ++i) underMode[static_cast<std::size_t>(i)] = Console::get().at(0, 79 - 9 - 1 + i);  // columns 70..78

    FieldResult result;
    for (;;) {
        draw_mode();
        int key = read_key_with_help(-1, true);
        if (key == kNoKey) continue;
        // Tested before the built-in keys, so a caller can claim even Enter or Esc. An extended
        // key is reported with kExt subtracted.
        if (std::find(f_.exitKeys.begin(), f_.exitKeys.end(), key) != f_.exitKeys.end()) {
            result = finish(key, key >= kExt ? key - kExt : key);
            break;
        }
        if (key == kKeyEsc) {
            result = finish(key, kExitEsc);
            // Esc gives back the trimmed text the field began with, while changed still tells
            // whether something was edited.
            result.text = initial;
            break;
        }
        if (key == kKeyEnter) { result = finish(key, kExitEnter); break; }
        if (key == kKeyTab) { result = finish(key, kExitTab); result.tab = 1; break; }
        if (key == kKeyShiftTab) { result = finish(key, kExitShiftTab); result.tab = -1; break; }
        if (key == kKeyUp) { result = finish(key, kExitUp); result.upDown = 1; break; }
        if (key == kKeyDown) { result = finish(key, kExitDown); result.upDown = -1; break; }
        if (key == kKeyPgUp || key == kKeyPgDn) {
            if (!f_.pageKeys) continue;
            result = finish(key, key == kKeyPgUp ? kExitPgUp : kExitPgDn);
            result.page = true;
            break;
        }
        if (key == kKeyBackspace) {
            if (cursor_ > 0) {
                // Backspace is a step left followed by a delete. Beyond the end of the text it
                // just moves: with "AB" and the cursor at 4 it goes to 3 and nothing is removed.
                show_cursor(cursor_ - 1);
                delete_at_cursor();
            }
            continue;
        }
        if (key == kKeyDel) { delete_at_cursor(); continue; }
        if (key == kKeyCtrlY) { clear_text(); continue; }
        if (key == kKeyIns) {
            insert_ = !insert_;
            s.insertMode = insert_ ? -1 : 0;
            continue;
        }
        if (key == key_f(1)) {
            s.showEditMode = s.showEditMode ? 0.0f : -1.0f;
            continue;
        }
        if (key == kKeyHome) { show_cursor(0); continue; }
        // Goes to the cell after the text, or to the last cell when the text is full: with cap_ 8
        // and eight characters that is cell 7.
        if (key == kKeyEnd) { show_cursor(len_ < cap_ ? len_ : cap_ - 1); continue; }
        if (key == kKeyLeft) { if (cursor_ > 0) show_cursor(cursor_ - 1); continue; }
        if (key == kKeyRight) { if (cursor_ < cap_ - 1) show_cursor(cursor_ + 1); continue; }
        if (key == kKeyNoGlyph) { sound(); continue; }
        if (key < kExt && allowed(f_, key)) type(key);
    }
    // the indicator belongs to the field: it goes with it (the field's own
    // cells, should it lie on row 1 there, stay as the field left them)
    for (int i = 0; i < 9; ++i) {
        const int col = 79 - 9 + i;  // 1-based
        // The range covers both brackets, from f_.col to f_.col + width_ + 1.
        if (f_.row == 1 && col >= f_.col && col <= f_.col + width_ + 1) continue;
        Console::get().at(0, col - 1) = underMode[static_cast<std::size_t>(i)];
    }
    s.attrNormal = savedNormal;
    s.attrHighlight = savedHighlight;
    return result;
}

// Digits only, as a number; -1 otherwise.
int number_of(const std::string& s) {
    // The limit of four digits keeps n at 9999 or less, so it cannot overflow.
    if (s.empty() || s.size() > 4) return -1;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

const std::vector<Segment> kTwoDigitSegments(3, Segment{2, '0', true});

}  // namespace

FieldResult edit_field(const FieldSpec& spec) {
    FieldEditor editor(spec);
    return editor.run();
}

// The spaces on either side cover the brackets of the field when it is called with the same
// column.
void show_normalized(int row, int col, const std::string& text) { print_at(row, col, colour(7), " " + text + " "); }

bool valid_month_first_date(const std::string& md) {
    if (md.size() != 8 || md[2] != '-' || md[5] != '-') return false;
    const int m = number_of(md.substr(0, 2)), d = number_of(md.substr(3, 2)), y = number_of(md.substr(6, 2));
    if (m < 1 || m > 12 || d < 1 || y < 0) return false;
    static const int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Taking every fourth year as a leap year is right from 1901 to 2099, so two digits are
    // enough: 02-29-00 passes and 02-29-01 does not.
    const int days = m == 2 && y % 4 == 0 ? 29 : kDays[m];
    return d <= days;
}

// Keeps two forms of the date: typed in the user's order and monthFirst for checking. A rejected
// entry is offered again in its normalized form. After Esc the two forms are not updated from that
// last edit.
DateEntry enter_date(int row, int col, const std::string& initial) {
    DateEntry e;
    FieldSpec f;
    f.row = row;
    f.col = col;
    f.width = 8;
    f.cls = 'Y';
    f.separator = '-';
    f.text = initial;
    for (;;) {
        e.field = edit_field(f);
        if (e.field.exitCode == kExitEsc) {
            e.escaped = true;
            return e;
        }
        e.typed = normalize_segments(e.field.text, '-', kTwoDigitSegments);
        e.monthFirst = swap_day_month(e.typed);
        if (valid_month_first_date(e.monthFirst)) return e;
        sound();
        f.text = e.typed;
    }
}

bool valid_time(const std::string& t) {
    if (t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
    const int h = number_of(t.substr(0, 2)), m = number_of(t.substr(3, 2)), s = number_of(t.substr(6, 2));
    return h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59;
}

// Besides returning the time, a valid entry sets the clock; Esc leaves without doing so.
TimeEntry enter_time(int row, int col) {
    TimeEntry e;
    FieldSpec f;
    f.row = row;
    f.col = col;
    f.width = 8;
    f.cls = 'Y';
    f.separator = ':';
    for (;;) {
        e.field = edit_field(f);
        if (e.field.exitCode == kExitEsc) {
            e.escaped = true;
            return e;
        }
        e.text = normalize_segments(e.field.text, ':', kTwoDigitSegments);
        if (valid_time(e.text)) {
            clock_set_time(number_of(e.text.substr(0, 2)), number_of(e.text.substr(3, 2)), number_of(e.text.substr(6, 2)));
            return e;
        }
        sound();
        f.text = e.text;
    }
}

// Parts that are missing or not numeric do not stop it: the month name is then empty, the day 0
// and the year 2000.
std::string long_date(const std::string& md) {
    const int m = md.size() >= 2 ? number_of(md.substr(0, 2)) : -1;
    const int d = md.size() >= 5 ? number_of(md.substr(3, 2)) : -1;
    const int y = md.size() >= 8 ? number_of(md.substr(6, 2)) : -1;
    const std::string month = m >= 1 && m <= 12 ? state().monthNames[static_cast<std::size_t>(m)] : std::string();
    const int year = y > 80 ? 1900 + y : 2000 + std::max(y, 0);
    const std::string day = std::to_string(std::max(d, 0));
    if (state().dateFormatMonthFirst) return month + " " + day + ", " + std::to_string(year);
    return day + " " + month + " " + std::to_string(year);
}

// "12-22-26" becomes "12-22-2026" and "12-22-95" becomes "12-22-1995". Text shorter than eight
// characters comes back unchanged.
std::string four_digit_date(const std::string& mmddyy) {
    if (mmddyy.size() < 8) return mmddyy;
    const int y = number_of(mmddyy.substr(6, 2));
    return mmddyy.substr(0, 6) + (y >= 0 && y < 80 ? "20" : "19") + mmddyy.substr(6);
}

// The same exchange serves both directions: "22-12-26" gives "12-22-26" and back. The rest from
// the second dash on is kept as it is, and text without a dash is returned untouched.
std::string swap_day_month(const std::string& date) {
    if (state().dateFormatMonthFirst) return date;
    const auto a = date.find('-');
    if (a == std::string::npos) return date;
    const auto b = date.find('-', a + 1);
    const std::string first = date.substr(0, a);
    const std::string second = date.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    return second + "-" + first + (b == std::string::npos ? std::string() : date.substr(b));
}

}  // namespace kes

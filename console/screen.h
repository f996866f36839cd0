// The screen and DOS service primitives, and the screen services built on
// them that every program uses. Primitives take 0-based rows and columns;
// the services take 1-based ones (rows 1..25, columns 1..80).
#pragma once
#include <string>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/printer.h"

namespace kes {

// ---- primitives ----
void put_text(int col, int row, int attr, const std::string& text, bool vertical);
int find_file(FindRecord& rec, const std::string& pattern, bool first);
void clear_screen(int attr);
// direction 0 up, 1 down; count 0 blanks the whole window
void scroll_window(int left, int top, int right, int bottom, int fillAttr, int count, int direction);
void recolor_cells(int col1, int row1, int attr1, int col2, int row2, int attr2);
std::string read_text(int col, int row, int count, bool vertical);
void beep();
// selector 0: first parallel printer; other: first serial port. true = ready
bool printer_ready(int selector);
int change_dir(const std::string& path);
int get_drive();                       // 0 = A
int get_dir(int drive, std::string& dir);  // drive 0 = current, 1 = A
void set_drive(int drive);             // 0 = A
void home_cursor();
Equipment equipment();

// ---- screen services ----
// Where the last print_at ended: callers add lastPrintLength to continue.
struct PrintPosition {
    int row = 1;
    int col = 1;
    int attr = 7;
    int lastPrintLength = 0;
};
PrintPosition& print_position();

void print_at(int row, int col, int attr, const std::string& text);
void print_down(int row, int col, int attr, const std::string& text);
// Blanks the screen in colour 1; the working modules also set attrNormal.
void clear();
void set_clear_sets_attr_normal(bool on);
void show_value(int row, int col, const std::string& text, int width);
void sound();
// Whether every character may stand in a DOS file name as the user types
// one: letters, digits and "!#$%&'()-@^_`{}~"; no path separator, wildcard,
// space or character outside ASCII.
bool file_name_characters(const std::string& name);
// Whether a file name found on disk (NAME.EXT) is one the user could type
// at a name prompt: 1 to 8 such characters starting with a letter, one dot,
// the extension ext.
bool typeable_file_name(const std::string& fileName, const std::string& ext);
// Lists the typeable names (without extension) of the files with extension
// ext in dir, seven to a row from firstRow; the names past lastRow are not
// shown. Returns the last find result (3: the directory does not exist).
int list_files(const std::string& dir, const std::string& ext, int firstRow, int lastRow = kRows);
// The number of names list_files finds (shown or not).
int count_listed_files(const std::string& dir, const std::string& ext);
int change_drive_and_dir(const std::string& path);
// "C:\DIR"; sets ok false for an invalid drive.
std::string current_path(bool* ok = nullptr);
bool printer_check();

// Colour n of the colour table.
int colour(int n);

}  // namespace kes

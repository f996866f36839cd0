// The field entry editor and the date and time fields built on it, with the
// date conversions used by every screen.
#pragma once
#include <string>
#include <vector>

#include "platform/text.h"

namespace kes {

// One edit field. The opening bracket is at (row, col); the text starts one
// column to the right.
struct FieldSpec {
    int row = 1;
    int col = 1;
    int width = 1;              // 1..80 text cells
    // Longest text the field holds (0: the width). A longer text than the
    // width scrolls within the field's cells to keep the cursor in sight.
    int maxLength = 0;
    char cls = 'N';             // 'N' text (codes 31..255 but '"'), 'Y' numeric
    char separator = 0;         // the one non-digit accepted by class 'Y' (0: none)
    bool pageKeys = false;      // PgUp and PgDn end the entry
    std::string text;           // initial text
    // Further keys that end the entry (platform key codes, e.g. '"' for the
    // ditto key, key_f(7), key_alt_letter('A')). They are checked before the
    // editor's own meaning of the key.
    std::vector<int> exitKeys;
};

// Ending codes: 27 Esc, 13 Enter, 9 Tab, or the scan code of an extended key.
enum FieldExit : int {
    kExitEsc = 27, kExitEnter = 13, kExitTab = 9,
    kExitUp = 72, kExitDown = 80, kExitShiftTab = 15, kExitPgUp = 73, kExitPgDn = 81,
};

struct FieldResult {
    std::string text;
    int exitCode = 0;     // FieldExit code; for one of FieldSpec::exitKeys, its
                          // plain code or scan code as for the keys above
    int key = 0;          // the key that ended the entry as read (kKeyEnter, kKeyUp, key_f(7) ...)
    int upDown = 0;       // +1 Up, -1 Down
    int tab = 0;          // +1 Tab, -1 Shift-Tab
    bool page = false;    // PgUp or PgDn ended the entry
    bool changed = false; // the user changed the text
};

FieldResult edit_field(const FieldSpec& spec);

// Segmented fields are normalised by normalize_segments (platform/text.h).
// Shows a normalised value over the field's brackets: " " + text + " " from
// the bracket column, in the colour of accepted values.
void show_normalized(int row, int col, const std::string& text);

struct DateEntry {
    bool escaped = false;
    std::string typed;       // in the user's order (date format), normalised: "29-02-92"
    std::string monthFirst;  // MM-DD-YY
    FieldResult field;       // the last edit (ending key etc.)
};
// A date field of width 8 (MM-DD-YY or DD-MM-YY by the date format);
// refuses impossible dates with a beep and edits again.
DateEntry enter_date(int row, int col, const std::string& initial);
// True when MM-DD-YY names a real day (February 29 in years divisible by 4).
bool valid_month_first_date(const std::string& monthFirst);

struct TimeEntry {
    bool escaped = false;
    std::string text;  // "HH:MM:SS"
    FieldResult field;
};
// An empty time field of width 8; a valid time is set as the run's clock.
TimeEntry enter_time(int row, int col);
// True when HH:MM:SS is 00:00:00..23:59:59.
bool valid_time(const std::string& hhmmss);

// "DECEMBER 31, 2080" (MM-DD format) or "31 DECEMBER 2080" (DD-MM) of a
// month-first MM-DD-YY; years above 80 are 19yy, the others 20yy.
std::string long_date(const std::string& monthFirst);
// MM-DD-YY to MM-DD-YYYY: 20yy below 80, 19yy otherwise.
std::string four_digit_date(const std::string& mmddyy);
// Exchanges the first two '-' segments when the date format is DD-MM.
std::string swap_day_month(const std::string& date);

}  // namespace kes

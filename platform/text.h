// Small helpers on texts of fixed width, shared by the ledger store, the
// console and the tools: case, trimming, padding and the segments of a
// segmented field.
#pragma once
#include <string>
#include <vector>

namespace kes {

// ASCII letters only: the other bytes (code page 437 letters among them)
// stay as they are.
std::string upper_ascii(std::string s);
std::string lower_ascii(std::string s);

// Trailing spaces removed.
std::string trim_right(std::string s);
// The characters of blanks (by default the space) removed from both ends.
std::string trim_spaces(const std::string& s, const char* blanks = " ");
// fill added up to n characters; a longer text is kept whole.
std::string pad_right(std::string s, size_t n, char fill = ' ');
// Spaces put in front up to n characters; a longer text is kept whole.
std::string pad_left(std::string s, size_t n);
// Exactly n characters: cut, or padded with spaces.
std::string fit_width(std::string s, size_t n);

// One segment of a segmented field.
struct Segment {
    int width = 2;
    char pad = '0';
    bool right = true;  // right-justified (padded on the left)
};
// Removes all spaces, splits at the separator and brings every segment to
// its width: empty or missing ones become width pad characters, long ones
// are cut, short ones padded. Segments beyond the list are dropped.
std::string normalize_segments(const std::string& text, char separator, const std::vector<Segment>& segments);

}  // namespace kes

// Pieces of the account lines shared by the report layouts.
#pragma once
#include <string>

#include "reports/figures.h"

namespace kes {

// The heading of the account columns that the chart reports begin with.
inline constexpr const char* kAccountColumns = "NUMBER     ACCOUNT DESCRIPTION     ";

// The opening of every report: the output opened (the disk file dialogue or
// the printer wait first) and the first page begun. False when the user
// cancelled: nothing was written.
bool start_report();
// start_report for a report of width columns under these two heading lines.
bool start_report(int width, const std::string& subTitle, const std::string& columnHeading);

// "* " for an inactive account (and the legend becomes due; a printed page
// with no line left for the legend ends first), else "  ".
std::string inactive_mark(const AccountRecord& r);
// The account part of a line: the number by format_account_number in
// width 7 and the 30-character description, 37 characters; residual: the
// "   .00 " form with the main account's description. A narrower
// description (down to none) makes the part shorter.
std::string account_text(const ChartEntry& e, bool residual = false, int descriptionWidth = 30);
// Writes one body line counted here (heading first when due); false when
// the report was abandoned.
bool put_counted(const std::string& line);
// put_counted, and the next page's heading at once when the line ended a page.
bool put_line(const std::string& line);
// The end of a report: the body filled and the footer written (unless the
// last line ended the page already), the output closed, the browse view.
void end_report();
// Writes a line counted beforehand by ensure_room.
bool put_reserved(const std::string& line);
// A signed-number text: " 300", "-5".
std::string signed_text(long v);
// The category heading: indent spaces, the name and its number range
// ("   ASSET ( 800 to 899)").
std::string category_heading(int category, int indent);
// The chart holds no account of the category.
bool category_empty(const Chart& chart, int category);
// Shows a message and "PRESS <space bar>" (the too-wide case).
void too_wide_message();
// ensure_room for a block of n lines kept together; on a new page the
// heading is written and the block counted there.
void reserve_lines(int n);

// A group's heading line kept together with the line after it: heading()
// keeps room for both and writes the heading, and the next line() goes
// into the room kept; every other line() is counted as it comes.
class GroupLines {
public:
    bool heading(const std::string& line);
    bool line(const std::string& line);

private:
    bool afterHeading_ = false;
};

}  // namespace kes

// The report output engine: one report at a time, produced line by line to
// the printer, a disk file or the screen (plain or browsed).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace kes {

enum OutputDevice : int { kDevicePrinter = 1, kDeviceDisk = 2, kDeviceScreen = 3 };

struct ReportContext {
    int device = kDeviceScreen;   // copied from the state block at set-up
    bool goOn = true;
    std::string name;
    std::string title;
    std::string subTitle;
    std::string columnHeading;
    int indent = 4;
    int width = 80;
    int pageNumber = 0;
    int linesOnPage = 0;
    // body lines (the sub-title included) actually written on the current
    // printed page; the engine breaks and pads pages by it, so every page
    // keeps its length whatever the report routine counted
    int bodyWritten = 0;
    // main number of the last main-account line written: a sub-account's
    // main number is blanked only under its own main account
    int listedMain = -1;
    int legendDue = 0;            // 0 or -1
    bool headingDone = false;
    std::string currency = "$";
    int lastKey = 0;
    bool barGraph = false;
    // browse pan stops of a 132-column report: fixed columns, then offsets
    int panFixed = 40;
    std::vector<int> panStops;
    // open output
    std::FILE* file = nullptr;
    bool printerOpen = false;
    int screenRow = 0;            // last plain-screen row written
};
ReportContext& report();

// The browse buffer: all body lines end to end, their start offsets, and
// the fixed heading lines.
struct BrowseBuffer {
    bool active = false;          // begin_browse prepared it for this report
    std::string text;
    std::vector<int> starts;      // line n is text[starts[n], starts[n+1])
    std::vector<std::string> heading;
    int capacity = 0;             // characters
    int maxLines = 0;
    bool full = false;
    int lines() const { return static_cast<int>(starts.size()) - 1; }
    std::string line(int n) const {
        return text.substr(static_cast<size_t>(starts[n]), static_cast<size_t>(starts[n + 1] - starts[n]));
    }
    void clear_lines() { text.clear(); starts.assign(1, 0); full = false; }
};
BrowseBuffer& browse();

// A line as the screen shows it: every "$" as the screen currency character.
std::string screen_currency(std::string line);

// Redraws the first run of bar display character #1 and of #2 in a line
// shown on screen row `row` in the title and highlight attributes, as solid
// blocks on a colour display.
void colour_bar_runs(int row, const std::string& line);

// Page geometry from the settings.
int body_length();
int top_margin();
int bottom_margin();
// limit of the body: body length + legend due
int page_limit();
bool browsing();        // screen output into the browse buffer
bool plain_screen();    // screen output without browse

// Free memory for the browse buffer (capped at 32760); tests may lower it.
void set_browse_memory(long bytes);

void begin_browse();
// go-on tells whether to continue
void open_report_output();
void page_heading();
void ensure_room(int n);
void emit_line(const std::string& line);
void after_line();
void finish_report();
void page_footer();
void close_report_output();
// Returns false when the report was abandoned (Esc).
bool browse_view(bool offerContinue = false);
// Starts a fresh page context for a report routine (after set-up).
void reset_page();

// Printer output of an 80-column listing made outside the report menu (the
// ledger printouts): a fresh context with this title and column heading,
// the printer opened and the set-up and normal-size codes sent. The caller
// has checked the printer; it ends with finish_report, page_footer and
// close_report_output like any report.
void open_printer_report(const std::string& title, const std::string& columnHeading, int indent);

// The output-file dialogue shared by report files and saved selections.
// Returns the DOS path of the chosen file (dir + "\" + NAME + "." + ext),
// or "" when cancelled. The ledger directory is made current again after it.
struct FileDialogTexts {
    std::string pathPrompt = "DRIVE:\\PATH FOR OUTPUT ";
    std::string listTitle = "CURRENT FILES:";
    std::string extension = "TXT";
    std::string namePrompt = "OUTPUT FILE NAME? ";
};
std::string file_dialog(const FileDialogTexts& texts);

// Makes the ledger's data directory current.
void ledger_dir_current();

// "MM-DD-YYYY" + spaces + "page n", width - 1 characters.
std::string footer_date_line(int year, int month, int day, int page, int width);

}  // namespace kes

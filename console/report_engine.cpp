#include "console/report_engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "console/editor.h"
#include "console/help.h"
#include "console/messages.h"
#include "console/path_dialogue.h"
#include "console/screen.h"
#include "console/state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/errors.h"
#include "platform/hostfs.h"
#include "platform/printer.h"
#include "platform/text.h"

namespace kes {

namespace {

constexpr int kReportLocation = 6100;  // DOS location of report file writes
long g_browseMemory = kBrowseMemory;

// Types 1 and 2 are checked with printer_check before output. Type 3 is refused outright by
// open_report_output and print_browse, and other values are written to without a test.
bool port_tested() { return state().printerType == 1 || state().printerType == 2; }

// A keyboard poll that must not eat keys meant for a later prompt: the
// scripted console hands out its keys whatever the timeout, so the poll is
// made only on the real terminal.
int poll_key() {
    if (Console::get().keys_are_scripted()) return kNoKey;
    return Console::get().read_key(0);
}

// An open file takes precedence over the printer. With neither open the bytes are dropped without
// an error.
void write_raw(const std::string& bytes) {
    ReportContext& r = report();
    if (r.file) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), r.file) != bytes.size()) {
            // fclose may overwrite errno, so the cause of the failed write is kept across it. The
            // pointer is cleared before the throw so that close_report_output does not close the
            // same stream again.
            const int err = errno;
            std::fclose(r.file);
            r.file = nullptr;
            errno = err;
            throw_errno(kReportLocation, "report file");
        }
    } else if (r.printerOpen) {
        printer_write(bytes);
    }
}

// KESTREL_REPORT_TEXT=utf8: report files on disk are plain UTF-8 text (the
// code page's glyphs in UTF-8, line feeds, no printer codes); the printer
// and, by default, disk files get the code page bytes and printer codes.
bool plain_text_file() {
    static const bool plain = [] {
        const char* v = std::getenv("KESTREL_REPORT_TEXT");
        return v && std::strcmp(v, "utf8") == 0;
    }();
    return plain && report().file;
}

void type_codes() {
    const StateBlock& s = state();
    const ReportContext& r = report();
    if (plain_text_file()) return;
    if (r.width == 80 && s.printerNormalCode > 0)
        write_raw(s.printerSetupCodes + std::string(1, static_cast<char>(s.printerNormalCode)));
    else if (r.width == 132 && s.printerCompressedCode > 0)
        write_raw(s.printerSetupCodes + std::string(1, static_cast<char>(s.printerCompressedCode)));
}

}  // namespace

// After a plain-screen line: the first run of each bar character is
// redrawn in the title and highlight attributes (solid on a colour display).
void colour_bar_runs(int row, const std::string& line) {
    const StateBlock& s = state();
    const int codes[2] = {s.barGraphScreenCode1, s.barGraphScreenCode2};
    const int attrs[2] = {colour(2), colour(3)};
    for (int k = 0; k < 2; ++k) {
        const char ch = static_cast<char>(codes[k]);
        const size_t a = line.find(ch);
        if (a == std::string::npos) continue;
        size_t b = a;
        while (b < line.size() && line[b] == ch) ++b;
        const char draw = s.colorTable[0] ? static_cast<char>(219) : ch;
        // The run is cut at column 80: one covering indexes 75 to 89 is drawn as 5 characters from
        // column 76. A run starting beyond that is not drawn.
        if (a < 80) print_at(row, static_cast<int>(a) + 1, attrs[k], std::string(std::min(b, size_t{80}) - a, draw));
    }
}

namespace {

// A line to the plain screen; false when the user pressed Esc at the pause.
void plain_line(const std::string& line) {
    // The key pressed at the pause is left in lastKey, and the line is printed whatever that key
    // was. Callers that want to stop must look at lastKey.
    ReportContext& r = report();
    int row = r.screenRow + 1;
    // Row 25 is reserved for the prompt, so row 24 is the last one used for text. Printing resumes
    // at row 5, which leaves the four heading lines (title, rule, column heading, rule) in place.
    if (row >= 25) {
        print_at(25, 1, colour(1), std::string(79, ' '));
        print_at(25, 1, colour(3), "Press <Enter> to continue, <Esc> to cancel");
        r.lastKey = wait_key();
        scroll_window(0, 4, 79, 24, colour(1), 0, 0);
        row = 5;
    }
    const std::string shown = screen_currency(line).substr(0, 80);
    print_at(row, 1, colour(1), shown);
    colour_bar_runs(row, shown);
    r.screenRow = row;
}

// A heading or body line to the current device without the key and
// printer tests (heading, margins, footer lines). On paper every line of
// the page gets the report margin when that option is on.
void device_line(const std::string& line) {
    ReportContext& r = report();
    if (browsing()) return;  // heading lines are kept apart; margins are not stored
    if (r.device == kDeviceScreen) {
        plain_line(line);
        return;
    }
    std::string out;
    out.reserve(line.size() + 15);
    const bool plain = plain_text_file();
    if (state().reportMargin) {
        if (!plain) out.push_back(static_cast<char>(state().printerCompressedCode));
        out.append(12, ' ');
        out += line;
        if (out.size() > 131) out.resize(131);
    } else {
        out = line;
    }
    if (r.currency != "$" && !r.currency.empty()) std::replace(out.begin(), out.end(), '$', r.currency[0]);
    if (plain) {
        write_raw(cp437_to_utf8(out) + "\n");
        return;
    }
    out += "\r\n";
    write_raw(out);
}

void blank_lines(int n) {
    for (int i = 0; i < n; ++i) device_line("");
}

// One column short of the width, like footer_date_line: 80 gives 79 signs. A width of 0 gives an
// empty line.
std::string rule(int width) { return std::string(static_cast<size_t>(std::max(width - 1, 0)), '='); }

// A disk file counts as paper: it is paged and padded just as the printer is.
bool on_paper() { return report().device != kDeviceScreen; }

// Blank body lines up to the page's limit.
void fill_body() {
    // Advances bodyWritten only; linesOnPage is left to the callers. A body already at or over the
    // limit gets nothing.
    ReportContext& r = report();
    while (r.bodyWritten < page_limit()) {
        device_line("");
        ++r.bodyWritten;
    }
}

// The line is stored before the room is tested, so false means "kept, but there may be no room for
// another" and the caller must not send it again. With capacity 26616 and width 80, the text is
// full from 26537 characters, when 79 are left.
bool append_browse(const std::string& line) {
    BrowseBuffer& b = browse();
    b.text += line;
    // The end of this line is the start of the next, so starts holds one entry more than there are
    // lines. That needs the initial 0 set by begin_browse or clear_lines.
    b.starts.push_back(static_cast<int>(b.text.size()));
    const bool noLine = b.lines() >= b.maxLines;
    const bool noText = b.capacity - static_cast<int>(b.text.size()) < report().width;
    return !(noLine || noText);
}

bool print_browse();

}  // namespace

std::string screen_currency(std::string line) {
    const std::string& c = state().currencyScreenChar;
    if (!c.empty() && c[0] != '$') std::replace(line.begin(), line.end(), '$', c[0]);
    return line;
}

ReportContext& report() {
    static ReportContext r;
    return r;
}

BrowseBuffer& browse() {
    static BrowseBuffer b;
    return b;
}

int body_length() { return static_cast<int>(state().reportBodyLines); }
int top_margin() { return state().reportTopMargin; }
int bottom_margin() { return state().reportBottomMargin; }
// legendDue of -1 gives up one body line for the legend that page_footer prints. A 54-line body
// then holds 53 lines plus the legend, and the page length stays the same.
int page_limit() { return body_length() + report().legendDue; }
bool browsing() { return report().device == kDeviceScreen && browse().active; }
bool plain_screen() { return report().device == kDeviceScreen && !browse().active; }

void set_browse_memory(long bytes) { g_browseMemory = bytes; }

void ledger_dir_current() {
    if (!state().ledgerDir.empty()) change_drive_and_dir(state().ledgerDir);
}

void begin_browse() {
    clear();
    print_at(13, 31, colour(1), " CLEARING MEMORY ");
    BrowseBuffer& b = browse();
    // A new buffer drops the text, heading and full mark of the previous report and leaves active
    // false until the memory test has passed.
    b = BrowseBuffer{};
    const long freeText = std::min(g_browseMemory, 32760L);
    // More than 10240 bytes are needed. 6144 are held back, so the cap of 32760 gives a capacity
    // of 26616 characters, and the smallest accepted value, 10241, gives 4097.
    if (freeText > 6144 + 4096) {
        b.active = true;
        b.capacity = static_cast<int>(freeText - 6144);
        b.maxLines = state().maxTransactions - state().maxAccounts - 2;
        b.text.reserve(static_cast<size_t>(b.capacity));
        b.starts.assign(1, 0);
        print_at(13, 30, colour(1), " PREPARING REPORT ");
    } else {
        print_at(13, 23, colour(3), " INSUFFICIENT MEMORY FOR BROWSING ");
        print_at(14, 29, colour(3), " SWITCHING BRZ OFF ");
        // Browsing is switched off in the shared settings, not just for this report. As active
        // stays false, screen output takes the plain route.
        state().reportBrowse = 0;
        press_space();
    }
}

std::string file_dialog(const FileDialogTexts& t) {
    for (;;) {
        clear();
        PathStep pathStep;
        pathStep.prompt = t.pathPrompt;
        pathStep.emptyPath = state().homeDir;  // the directory the program started in
        const PathEntered entered = enter_path(pathStep);
        if (entered.escaped || entered.refused) {
            ledger_dir_current();
            return "";
        }
        std::string dir = entered.dir;
        clear_message();
        while (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
        print_at(kListTitleRow, 1, colour(1), t.listTitle);
        // the list shows the directory as it is now (files other programs
        // made meanwhile too)
        if (const auto host = dos_to_host(dir)) refresh_listing(*host);
        // count the files to place the name prompt two rows below the list
        const int n = count_listed_files(dir, t.extension);
        list_files(dir, t.extension, kListRow, kListLastRow);
        const int promptRow = std::min(name_prompt_row(n), 24);
        NameStep step;
        step.row = promptRow;
        step.prompt = t.namePrompt;
        step.rule = check_output_name;
        const NameEntered named = enter_name(step);
        if (named.escaped) {
            ledger_dir_current();
            return "";
        }
        return dir + (dir.back() == '\\' ? "" : "\\") + named.name + "." + t.extension;
    }
}

// Each handle is marked closed before the call that closes it, so an exception leaves nothing to
// be closed twice and a repeated call does nothing.
void close_report_output() {
    ReportContext& r = report();
    if (r.file) {
        // buffered lines reach the disk here: a failure is a disk error
        std::FILE* f = r.file;
        r.file = nullptr;
        // The error flag must be read before fclose, after which the stream may no longer be used.
        // It catches an earlier failed write even when the final flush succeeds.
        const bool failed = std::ferror(f) != 0;
        if (std::fclose(f) != 0 || failed) throw_errno(kReportLocation, "report file");
    }
    if (r.printerOpen) {
        r.printerOpen = false;
        printer_close();
    }
}

// pageNumber is not reset, so the numbering runs on if this is called within a report.
void reset_page() {
    ReportContext& r = report();
    r.headingDone = false;
    r.linesOnPage = 0;
    r.bodyWritten = 0;
    r.screenRow = 0;
}

void open_report_output() {
    StateBlock& s = state();
    ReportContext& r = report();
    r.device = s.outputDevice;
    r.pageNumber = 0;
    close_report_output();
    r.goOn = true;
    r.lastKey = 0;
    r.title = r.name + " for " + s.ledgerTitle + "/" + s.yearLabel;
    r.currency = "$";
    r.listedMain = -1;
    reset_page();
    auto cancel = [&] {
        r.goOn = false;
        close_report_output();
        ledger_dir_current();
    };
    if (plain_screen()) {
        clear();
        r.screenRow = 0;
        return;
    }
    // Nothing is opened or written before the title is accepted: Esc there
    // leaves no file and sends no codes.
    std::optional<std::filesystem::path> host;
    std::string path;
    if (r.device == kDeviceDisk) {
        path = file_dialog({});
        if (path.empty()) return cancel();
        host = dos_to_host(path);
        if (!host) {
            show_message(kMsgPathNotFound);
            return cancel();
        }
        if (s.currencyScreenChar == s.currencyPrinterChar) {
            r.currency = s.currencyPrinterChar;
        } else {
            print_at(10, 1, colour(1), "Use printer or screen currency character(P,S)?");
            beep();
            for (;;) {
                const int k = wait_key();
                if (k == 'P' || k == 'p') { r.currency = s.currencyPrinterChar; break; }
                if (k == 'S' || k == 's') { r.currency = s.currencyScreenChar; break; }
            }
        }
    } else if (browsing()) {
        return;
    } else {
        if (s.printerType == 3) return cancel();
        if (port_tested() && !printer_check()) return cancel();
        r.currency = s.currencyPrinterChar;
    }
    if (!r.barGraph) {
        clear();
        print_at(2, 1, colour(1), "REPORT TITLE:");
        FieldSpec f;
        f.row = 3;
        f.col = 1;
        f.width = 78;
        f.text = r.title;
        FieldResult res = edit_field(f);
        if (res.exitCode == kExitEsc) {
            clear();
            return cancel();
        }
        r.title = trim_right(res.text);
    }
    if (host) {
        const int fd = open_output_file(*host, O_WRONLY | O_CREAT | O_APPEND, kReportLocation);
        r.file = ::fdopen(fd, "ab");
        if (!r.file) {
            ::close(fd);
            throw_errno(kReportLocation, path);
        }
        // a report in a few writes, not one per 4 KiB: the C library takes
        // a size only with a buffer of the caller's own (one report file is
        // open at a time). From the heap, whose pages the program has
        // touched already, and never freed: a file still open at exit is
        // flushed after every static object is gone.
        constexpr std::size_t kBuffer = 64 << 10;
        static char* const buffer = new char[kBuffer];
        std::setvbuf(r.file, buffer, _IOFBF, kBuffer);
    } else {
        printer_open();
        r.printerOpen = true;
    }
    type_codes();
    clear();
    print_at(12, 35, colour(3), "PRINTING");
    ledger_dir_current();
}

void open_printer_report(const std::string& title, const std::string& columnHeading, int indent) {
    ReportContext& r = report();
    // The close has to come first: the next line replaces the whole context, and an open file
    // pointer or printer flag in it would be lost. The fresh context also brings the width of 80
    // that type_codes needs for the normal size.
    close_report_output();
    r = ReportContext{};
    r.device = kDevicePrinter;
    r.title = title;
    r.columnHeading = columnHeading;
    r.indent = indent;
    printer_open();
    r.printerOpen = true;
    r.currency = state().currencyPrinterChar;
    type_codes();
}

void page_heading() {
    ReportContext& r = report();
    if (r.headingDone) return;
    r.headingDone = true;
    if ((r.device != kDeviceScreen || browsing()) && top_margin() > 0) blank_lines(top_margin());
    std::vector<std::string> lines;
    std::string title = r.title;
    // A 30-character title on an 80-column page gets 25 spaces in front. A title wider than the
    // page is left as it is.
    const int pad = (r.width - static_cast<int>(title.size())) / 2;
    if (!browsing() && pad > 0) title.insert(0, static_cast<size_t>(pad), ' ');
    lines.push_back(title);
    lines.push_back(rule(r.width));
    if (!r.subTitle.empty()) {
        lines.push_back(r.subTitle);
        // The sub-title takes its line from the body, not from the heading, so both counters must
        // include it or the page would come out one line too long.
        ++r.linesOnPage;
        if (on_paper()) ++r.bodyWritten;
    }
    lines.push_back(std::string(static_cast<size_t>(std::max(r.indent, 0)), ' ') + r.columnHeading);
    lines.push_back(rule(r.width));
    if (browsing()) {
        // Nothing is written while browsing: browse_view draws these lines above the scrolling
        // body, and device_line has already dropped the top margin.
        browse().heading = lines;
        return;
    }
    for (const auto& l : lines) device_line(l);
}

void after_line() {
    ReportContext& r = report();
    if (plain_screen() || r.linesOnPage < page_limit()) return;
    page_footer();
}

// Reserves n lines that belong together, or ends the page first. With a limit of 54 and 50 lines
// counted, 3 more fit, but 4 do not: reaching the limit exactly also moves the group to the next
// page.
void ensure_room(int n) {
    ReportContext& r = report();
    const int limit = page_limit();
    if (r.linesOnPage + n < limit) {
        r.linesOnPage += n;
        return;
    }
    if (plain_screen()) return;
    if (r.device != kDeviceScreen && r.linesOnPage < limit) {
        fill_body();
        // Lifts the count to the limit or beyond; without this after_line would return and the
        // padded page would get no footer.
        r.linesOnPage += n;
    }
    after_line();
}

std::string footer_date_line(int year, int month, int day, int page, int width) {
    char date[16];
    // The remainders keep the date within its 10 characters and the buffer. For width 80 and "page
    // 3" the gap is 79 - 10 - 6 = 63 spaces. When the width is too small one space remains and the
    // line runs longer.
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", month % 100, day % 100, year % 10000);
    const std::string right = "page " + std::to_string(page);
    std::string line = date;
    const int gap = width - 1 - static_cast<int>(line.size()) - static_cast<int>(right.size());
    line += std::string(static_cast<size_t>(std::max(gap, 1)), ' ');
    return line + right;
}

void page_footer() {
    ReportContext& r = report();
    ++r.pageNumber;
    int bottom = bottom_margin();
    if (on_paper()) {
        // the body ends at its limit: blank lines make up a short one; a
        // body that had to run over (a page too short for its sub-title and
        // one line) takes the lines from the bottom margin
        fill_body();
        bottom = std::max(0, bottom - (r.bodyWritten - page_limit()));
    }
    if (!browsing()) {
        device_line("");
        if (r.legendDue) device_line("  * indicates an inactive account.");
        device_line(rule(r.width));
        const DateTime now = clock_now();
        device_line(footer_date_line(now.year, now.month, now.day, r.pageNumber, r.width));
        if (bottom > 0) blank_lines(bottom);
    }
    r.headingDone = false;
    r.linesOnPage = 0;
    r.bodyWritten = 0;
    if (plain_screen()) {
        show_message(kMsgPressAnyKey);
        wait_key();
    }
}

// Completes the body only; page_footer must still follow. A report without lines thus still gives
// a full page with heading.
void finish_report() {
    if (!on_paper()) return;
    if (!report().headingDone) page_heading();  // a page is never without its heading
    fill_body();
}

void emit_line(const std::string& line) {
    StateBlock& s = state();
    ReportContext& r = report();
    if (r.device == kDeviceScreen) {
        if (browsing()) {
            if (!append_browse(line)) {
                browse().full = true;
                clear();
                print_at(13, 22, colour(3), " REPORT TOO BIG FOR FULL BROWSING ");
                press_space();
                if (browse_view(true)) {
                    browse().clear_lines();
                } else {
                    r.lastKey = kKeyEsc;
                }
            }
            return;
        }
        plain_line(line);
        return;
    }
    auto to_screen = [&] {
        close_report_output();
        s.outputDevice = kDeviceScreen;
        r.device = kDeviceScreen;
        r.lastKey = kKeyEsc;
    };
    if (r.printerOpen && port_tested()) {
        // the space bar tests the printer again; any other key beeps
        bool prompted = false;
        while (!printer_check()) {
            beep();
            print_at(25, 1, colour(1), std::string(79, ' '));
            print_at(25, 1, colour(3), s.messages[kMsgPrinterNotReady] + s.messages[kMsgResumeOrCancel]);
            prompted = true;
            int k;
            while ((k = wait_key()) != ' ' && k != kKeyEsc) beep();
            if (k == kKeyEsc) {
                print_at(25, 1, colour(1), std::string(79, ' '));
                return to_screen();
            }
        }
        if (prompted) print_at(25, 1, colour(1), std::string(79, ' '));
    }
    const int k = poll_key();
    if (k == kKeyEsc) return to_screen();
    // A full page ends before the line, whatever the routine counted (a
    // group kept together may be longer than the body). A page always takes
    // one line after its sub-title. A bar graph has no pages.
    if (!r.barGraph) {
        if (!r.headingDone) page_heading();
        const int subTitleLines = r.subTitle.empty() ? 0 : 1;
        if (r.bodyWritten >= std::max(page_limit(), subTitleLines + 1)) {
            page_footer();
            page_heading();
            r.linesOnPage = r.bodyWritten + 1;
        }
    }
    device_line(line);
    ++r.bodyWritten;
}

bool browse_view(bool offerContinue) {
    const HelpScope helpKeys(HelpTopic::ReportBrowse);
    ReportContext& r = report();
    BrowseBuffer& b = browse();
    const int h = static_cast<int>(b.heading.size());
    const int rowsBody = 22 - h;
    const bool wide = r.width > 80;
    int top = 0;
    int stop = 0;
    auto panned = [&](const std::string& l) {
        if (!wide || r.panStops.empty()) return l.substr(0, std::min(l.size(), size_t{79}));
        const size_t fixed = static_cast<size_t>(r.panFixed);
        const size_t off = static_cast<size_t>(r.panStops[static_cast<size_t>(stop)]);
        std::string out = l.substr(0, std::min(l.size(), fixed));
        out.resize(fixed, ' ');
        if (off < l.size()) out += l.substr(off);
        return out.substr(0, std::min(out.size(), size_t{79}));
    };
    auto draw_labels = [&] {
        print_at(24, 1, colour(1), std::string(79, static_cast<char>(205)));
        print_at(25, 1, colour(1), std::string(79, ' '));
        print_at(25, 1, colour(3), "BROWSE");
        std::string help = "< ";
        if (wide) help += std::string(1, static_cast<char>(27)) + " " + std::string(1, static_cast<char>(26)) + " ";
        help += std::string(1, static_cast<char>(24)) + " " + std::string(1, static_cast<char>(25)) + " " +
                " PgUp PgDn Home End >";
        print_at(25, 8, colour(2), help);
        print_at(25, 40, colour(3), "QUIT");
        print_at(25, 45, colour(2), "<Esc>");
        if (offerContinue) {
            print_at(25, 52, colour(3), "CONTINUE");
            print_at(25, 61, colour(2), "<Enter>");
        }
        print_at(25, 70, colour(3), "PRINT");
        print_at(25, 76, colour(2), "<F10>");
    };
    auto draw = [&] {
        scroll_window(0, 0, 79, 22, colour(1), 0, 0);
        for (int i = 0; i < h; ++i) print_at(i + 1, 1, colour(2), panned(b.heading[static_cast<size_t>(i)]));
        for (int i = 0; i < rowsBody && top + i < b.lines(); ++i)
            print_at(h + 1 + i, 1, colour(1), screen_currency(panned(b.line(top + i))));
    };
    const int lastTop = std::max(0, b.lines() - rowsBody);
    clear();
    draw_labels();
    for (;;) {
        draw();
        const int k = wait_key();
        if (k == kKeyEsc) {
            b = BrowseBuffer{};
            r.lastKey = kKeyEsc;
            return false;
        }
        if (k == kKeyEnter) return true;
        if (k == kKeyUp) { if (top > 0) --top; }
        else if (k == kKeyDown) { if (top < lastTop) ++top; }
        else if (k == kKeyPgUp) top = std::max(0, top - rowsBody);
        else if (k == kKeyPgDn) top = std::min(lastTop, top + rowsBody);
        else if (k == kKeyHome) top = 0;
        else if (k == kKeyEnd) top = lastTop;
        else if (wide && k == kKeyLeft) { if (stop > 0) --stop; }
        else if (wide && k == kKeyRight) { if (stop + 1 < static_cast<int>(r.panStops.size())) ++stop; }
        else if (k == key_f(10)) {
            // a printer that is not ready leaves its message on row 24
            if (print_browse()) draw_labels();
        }
        else if (k < kExt) beep();
    }
}

namespace {
// Prints the buffered report; false when nothing was printed.
bool print_browse() {
    StateBlock& s = state();
    ReportContext& r = report();
    BrowseBuffer& b = browse();
    if (s.printerType == 3) return false;
    if (port_tested() && !printer_check()) {
        beep();
        print_at(24, 31, colour(3), " " + s.messages[kMsgPrinterNotReady] + " ");
        return false;
    }
    printer_open();
    r.printerOpen = true;
    r.currency = s.currencyPrinterChar;
    print_at(24, 36, colour(3) | 0x80, " PRINTING ");
    // the buffer stays the screen's; lines go to the printer meanwhile
    const bool wasActive = b.active;
    b.active = false;
    r.device = kDevicePrinter;
    if (!s.reportMargin) type_codes();
    r.pageNumber = 0;
    r.headingDone = false;
    r.linesOnPage = 0;
    r.bodyWritten = 0;
    // the heading lines were kept without their centring; pages break as
    // in the report itself: a full page gets its footer and the next heading
    page_heading();
    bool stopped = false;
    for (int i = 0; i < b.lines(); ++i) {
        emit_line(b.line(i));
        if (r.lastKey == kKeyEsc) { stopped = true; break; }
        ++r.linesOnPage;
        if (r.linesOnPage >= page_limit()) {
            page_footer();
            page_heading();
        }
    }
    if (!stopped) {
        finish_report();
        page_footer();
    }
    close_report_output();
    b.active = wasActive;
    r.device = kDeviceScreen;
    s.outputDevice = kDeviceScreen;
    r.lastKey = 0;
    print_at(24, 1, colour(1), std::string(79, static_cast<char>(205)));
    return true;
}
}  // namespace

}  // namespace kes

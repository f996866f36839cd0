/*
 * Writes messages, prompts and short questions on the bottom screen row and waits for the answers.
 * Both show_message and show_text draw through put_on_line, which blanks the row first and puts
 * the print position back afterwards. A single flag records whether a numbered message is up;
 * show_message alone changes it and clear_message relies on it. The confirmation and the printer
 * wait are built from these pieces. Two plain text helpers, for shortening and for wrapping, stand
 * apart from the rest.
 */
#include "console/messages.h"

#include "console/editor.h"
#include "console/help.h"
#include "console/screen.h"
#include "console/state.h"
#include "platform/console.h"
#include "platform/text.h"

namespace kes {

// Three of the width characters go to the dots and an odd remainder favours the tail: width 10
// keeps 3 characters in front and 4 at the end. At width 3 or less there is no room for dots and
// text, so the start is simply cut.
std::string fit_middle(const std::string& text, std::size_t width) {
    if (text.size() <= width) return text;
    if (width <= 3) return text.substr(0, width);
    const std::size_t keep = width - 3, head = keep / 2, tail = keep - head;
    return text.substr(0, head) + "..." + text.substr(text.size() - tail);
}

std::vector<std::string> wrap_text(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    if (width == 0) return lines;
    std::string rest = text;
    while (rest.size() > width) {
        // The search begins at index width, one past the last character that fits, so a line may
        // fill the width exactly: "AB CD EF" at width 5 gives "AB CD" and "EF". The space at the
        // break is dropped.
        std::size_t cut = rest.rfind(' ', width);
        // A space at index 0 would give an empty line, so it is treated like no space at all and
        // the text is cut hard at width.
        if (cut == std::string::npos || cut == 0) {
            lines.push_back(rest.substr(0, width));
            rest.erase(0, width);
        } else {
            lines.push_back(rest.substr(0, cut));
            rest.erase(0, cut + 1);
        }
    }
    lines.push_back(rest);
    return lines;
}

// The position in the table is the message number, so an entry put in or taken out in the middle
// renumbers those after it; the order must agree with the kMsg constants.
const char* const kMessages[kMessageCount + 1] = {
    "",
    "ACCOUNT NUMBER OUT OF RANGE",
    "ACCOUNT ALREADY ON FILE",
    "OPEN MAIN ACCOUNT FIRST",
    "NO ACCOUNTS ON FILE IN THIS CATEGORY",
    "NOT IN CHART OF ACCOUNTS",
    "DELETE SUB-ACCOUNT FIRST",
    "RESTORE MAIN ACCOUNT FIRST",
    "MONTH OUT OF RANGE",
    "DAY OUT OF RANGE",
    "DATE ALREADY CLOSED",
    "DESCRIPTION MAY NOT BE BLANK",
    "ZERO NOT ALLOWED",
    "ACCOUNT IS INACTIVE",
    "MUST REFERENCE AT LEAST ONE ACCOUNT",
    "CHECK NUMBER MUST BE > 0 AND < 32767",
    "DATE OUT OF RANGE, CLOSE CURRENT MONTH",
    "CHART OF ACCOUNTS FULL, PRESS ANY KEY",
    "UPDATING LEDGER, PLEASE WAIT.",
    "NULL TRANSACTIONS NOT ALLOWED",
    "CANNOT DELETE ACCOUNT UNTIL ALL TRANSACTIONS CLOSED",
    "LEDGER CLOSED FOR THE YEAR",
    "FOR HARD COPY OUTPUT PRESS <F10>",
    "TRANSACTIONS FILE FULL, PRESS ANY KEY",
    "THIS DATA MUST BE GIVEN. CONTINUE (Y,N)? ",
    " ",
    "DATE CLOSED",
    "CLOSE TWELVE MONTHS FIRST.",
    "YEAR CLOSED.",
    "CHOOSE A NEW FILENAME OR DIFFERENT DRIVE",
    "PRINTER NOT READY",
    " PRESS <space bar> TO RESUME, <Esc> TO CANCEL.",
    "PRESS ANY KEY.",
    "INVALID DRIVE SPECIFICATION.",
    "INVALID PATH SPECIFICATION.",
    "LEDGER NAME REQUIRED.  USE <Esc> TO EXIT.",
    "INVALID FILENAME SPECIFICATION.",
    "PATH NOT FOUND.",
    "USE APPROPRIATE SUB-ACCOUNT.",
};

namespace {

bool g_messageShown = false;

int message_row() { return state().screenLines; }

// Blanks the message line and prints text from column 1 (at most 79
// characters, the width of the line), keeping the print position.
void put_on_line(const std::string& text, int attr) {
    const PrintPosition saved = print_position();
    print_at(message_row(), 1, colour(1), std::string(79, ' '));
    if (!text.empty()) print_at(message_row(), 1, attr, text.substr(0, 79));
    print_position() = saved;
}

}  // namespace

void show_message(int n) {
    if (n > 0 && n <= kMessageCount) {
        put_on_line(state().messages[static_cast<std::size_t>(n)], state().attrHighlight);
        g_messageShown = true;
        sound();
    } else {
        // Zero and numbers outside the table both end here and blank the line without a beep.
        put_on_line("", 0);
        g_messageShown = false;
    }
}

void clear_message() {
    if (g_messageShown) show_message(kMsgNone);
}

bool message_shown() { return g_messageShown; }

// Leaves g_messageShown alone, so clear_message may not remove this text; show_message(kMsgNone)
// does.
void show_text(const std::string& text) {
    sound();
    put_on_line(text, state().attrHighlight);
}

int wait_key() {
    for (;;) {
        const int key = read_key_with_help(-1);
        if (key != kNoKey) return key;
    }
}

void press_space() {
    put_on_line("PRESS <space bar>", colour(3));
    wait_key();
}

bool confirm_continue() {
    show_message(kMsgDataMustBeGiven);
    FieldSpec f;
    f.row = message_row();
    // The answer field follows the message text, so its column moves with the length: 41
    // characters give column 42.
    f.col = static_cast<int>(state().messages[kMsgDataMustBeGiven].size()) + 1;
    f.width = 1;
    const FieldResult r = edit_field(f);
    show_message(kMsgNone);
    return r.exitCode != kExitEsc && upper_ascii(r.text) == "Y";
}

bool wait_printer() {
    const StateBlock& s = state();
    if (s.printerType != 1 && s.printerType != 2) return true;
    bool asked = false;
    // The space bar only leads to another printer check; if the printer is still not ready, the
    // prompt comes up again. Other keys beep and keep waiting.
    while (!printer_check()) {
        show_text(s.messages[kMsgPrinterNotReady] + s.messages[kMsgResumeOrCancel]);
        asked = true;
        for (;;) {
            const int key = wait_key();
            if (key == kKeyEsc) {
                show_message(kMsgNone);
                return false;
            }
            if (key == ' ') break;
            sound();
        }
    }
    if (asked) show_message(kMsgNone);
    return true;
}

}  // namespace kes

// The message line (the bottom row), the numbered messages, and the
// standard waits and confirmations built on it.
#pragma once
#include <string>
#include <vector>

#include "ledger/message_numbers.h"

namespace kes {

constexpr int kMessageCount = kMsgUseSubAccount;
// The message table, entries 1..38 (entry 0 is empty). The launcher copies
// it into state().messages.
extern const char* const kMessages[kMessageCount + 1];

// A text cut to at most width characters by leaving out its middle
// ("C:\HOME\ANN...\BOOKS.GL"): both ends stay readable. Unchanged when it fits.
std::string fit_middle(const std::string& text, std::size_t width);
// The text broken into lines of at most width characters, at spaces where
// it can be (a longer word is split).
std::vector<std::string> wrap_text(const std::string& text, std::size_t width);

// Blanks the message line; n > 0 shows state().messages[n] in attrHighlight
// with a beep. Print position and attribute are kept.
void show_message(int n);
// show_message(kMsgNone), only when a message is shown.
void clear_message();
// True while a numbered message is on the line.
bool message_shown();
// A text that is not in the table, shown like a message with a beep.
void show_text(const std::string& text);
// Waits for a key and returns it (callers that only wait ignore it).
int wait_key();
// "PRESS <space bar>" on the message line, then any key.
void press_space();
// Message 24 and a one-character answer: true for "Y" or "y".
bool confirm_continue();
// Before printer output (printer type 1 or 2): while the printer is not
// ready, asks to resume (space) or cancel (Esc). False when cancelled; the
// caller then closes its printer output and switches to the screen.
bool wait_printer();

}  // namespace kes

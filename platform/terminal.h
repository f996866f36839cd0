// What the terminal backend sends: the escape sequences and characters that
// bring an xterm-compatible terminal from the cells it shows to new ones.
#pragma once
#include <string>

#include "platform/console.h"

namespace kes {

// Where the terminal's cursor is and which attribute is in force (-1:
// unknown, after a clear or at the start).
struct TerminalPen {
    int attr = -1;
    int row = -1, col = -1;
};

// How long a lone Esc byte waits for the rest of an escape sequence before
// it is the Esc key. A terminal sends one key's sequence in one write, so on
// a local terminal or over ssh the whole sequence is read at once and a byte
// after the Esc is never waited for; the wait only serves links that split
// a sequence (a serial line sends a byte every 4 ms at 2400 baud). 5 ms
// covers such a gap and keeps the Esc key itself well under 10 ms.
constexpr int kEscDelayDefaultMs = 5;
// Longer settings are taken for mistakes: a lone Esc would seem to hang.
constexpr int kEscDelayMaxMs = 10000;

// The wait set by KESTREL_ESCDELAY: decimal milliseconds, 0 to
// kEscDelayMaxMs. Unset, empty or anything else gives the default.
int esc_delay_from_text(const char* text);

// Appends what turns a terminal showing `shown` (nullptr: contents unknown,
// every cell is sent) into `cells`, moving the cursor only where the next
// changed cell is not where it stands; pen is updated.
void append_screen_changes(std::string& out, const ScreenCells* shown, const ScreenCells& cells, TerminalPen& pen);

}  // namespace kes

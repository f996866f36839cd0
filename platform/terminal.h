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

// Appends what turns a terminal showing `shown` (nullptr: contents unknown,
// every cell is sent) into `cells`, moving the cursor only where the next
// changed cell is not where it stands; pen is updated.
void append_screen_changes(std::string& out, const ScreenCells* shown, const ScreenCells& cells, TerminalPen& pen);

}  // namespace kes

/*
 * Holds the program's single console and gives it a backend chosen by KESTREL_CONSOLE. An unknown
 * value, or a terminal that cannot be opened, ends the program with a message and exit code 1.
 */
#include "platform/console.h"
#include "platform/handover.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <cstring>

namespace kes {

Console& Console::get() {
    static Console c;
    return c;
}

void Console::open_from_environment() {
    const char* mode = std::getenv("KESTREL_CONSOLE");
    if (mode && std::strcmp(mode, "script") == 0) {
        backend_ = make_script_backend();
        unblock_end_signals();
        return;
    }
    // An empty value counts as unset and goes on to the terminal.
    if (mode && *mode) {
        std::fprintf(stderr, "KESTREL: unknown KESTREL_CONSOLE value \"%s\" (\"script\" or unset).\n", mode);
        std::exit(1);
    }
    try {
        backend_ = make_terminal_backend();
        unblock_end_signals();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "KESTREL: %s; start it in a terminal window.\n", e.what());
        std::exit(1);
    }
}

}  // namespace kes

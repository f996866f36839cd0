#include "platform/console.h"

#include <cstdlib>
#include <cstring>

namespace kes {

Console& Console::get() {
    static Console c;
    return c;
}

void Console::open_from_environment() {
    const char* mode = std::getenv("KESTREL_CONSOLE");
    if (mode && std::strcmp(mode, "script") == 0)
        backend_ = make_script_backend();
    else
        backend_ = make_terminal_backend();
}

}  // namespace kes

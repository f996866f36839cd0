/*
 * Does nothing once the main menu was reached; otherwise sets defaults before read_settings_main,
 * which uses the current directory if homeDir has no host path.
 */
#include "main/entry.h"

#include "console/settings.h"
#include "platform/dos.h"

namespace kes {

void main_module_entry_settings(StateBlock& s) {
    if (s.mainMenuReached != 0) return;
    set_pre_file_choices(s);
    s.reportBrowse = -1;
    s.editClosedMonths = 0;
    s.reportMargin = 0;
    s.dateFormatMonthFirst = -1;
    s.insertMode = 0;
    auto home = dos_to_host(s.homeDir);
    read_settings_main(s, home ? *home : dos_current_host_dir());
}

}  // namespace kes

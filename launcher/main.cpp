// KESTRL: fills the state block, reads the colour choice and hands over to
// the main module.
#include "console/messages.h"
#include "console/trap.h"
#include "console/program.h"
#include "console/screen.h"
#include "console/settings.h"
#include "console/state.h"
#include "launcher/start.h"
#include "platform/dos.h"
#include "platform/printer.h"

using namespace kes;

int main() {
    program_start();
    install_error_trap("KESTRL", TrapForm::Launcher);
    run_trapped([] {
        StateBlock& s = state();
        fill_start_values(s);
        const auto home = dos_current_host_dir();
        printer_set_home(home.string());
        read_settings_launcher(s, home);
        // colour table by the flag; the launcher's own values for 7 and 8
        if (s.colorTable[0] == 0) {
            for (int i = 1; i <= 12; ++i) s.colorTable[static_cast<std::size_t>(i)] = 7;
            s.colorTable[3] = s.colorTable[5] = s.colorTable[7] = 0x70;
            s.colorTable[6] = 0x0F;
        } else {
            const int16_t c[8] = {0x17, 0x1E, 0x74, 0x30, 0x74, 0x0F, 0x74, 0x47};
            for (int i = 1; i <= 8; ++i) s.colorTable[static_cast<std::size_t>(i)] = c[i - 1];
        }
        s.attrNormal = s.colorTable[1];
        s.attrHighlight = s.colorTable[3];
        s.currentDrive = static_cast<int16_t>(get_drive() + 1);
        s.homeDir = current_path();
        s.ledgerDir = s.homeDir;
        clear();
        start_module("KESTRLC1.OVL");
    });
    return 0;
}

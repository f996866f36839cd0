// KESTRL: fills the state block, reads the colour choice and hands over to
// the main module.
#include "console/program.h"
#include "console/screen.h"
#include "console/trap.h"
#include "launcher/start.h"
#include "platform/handover.h"

using namespace kes;

int main() {
    program_start(true);
    install_error_trap("KESTRL", TrapForm::Launcher);
    run_trapped([] {
        launcher_start();
        clear();
        start_module("KESTRLC1.OVL");
    });
    return 0;
}

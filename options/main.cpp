// KESTRLC4: the options module. Its screens are not built yet: it says so
// and hands back to the main module's utilities menu.
#include <cstdio>

#include "console/messages.h"
#include "console/program.h"
#include "console/state.h"
#include "console/trap.h"

using namespace kes;

int main() {
    if (!program_start()) refuse_start("KESTRLC4.OVL");
    install_error_trap("KESTRLC4.OVL", TrapForm::Options);
    run_trapped([] {
        show_text("OPTIONS ARE NOT AVAILABLE YET. PRESS ANY KEY.");
        wait_key();
        state().mainMenuChoice = 6;
        state().errorContext = 0;
        start_module("KESTRLC1.OVL");
    });
    return 0;
}

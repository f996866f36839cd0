// KESTRLC1: the main module.
#include <cstdio>

#include "console/program.h"
#include "console/state.h"
#include "console/trap.h"
#include "main/entry.h"
#include "main/main_module.h"

using namespace kes;

int main() {
    if (!program_start()) refuse_start("KESTRLC1.OVL");
    install_error_trap("KESTRLC1.OVL", TrapForm::Main);
    run_trapped([] {
        main_module_entry_settings(state());
        run_main_module();
    });
    // run_main_module does not return, so control gets here only if run_trapped comes back without
    // it having finished.
    return 0;
}

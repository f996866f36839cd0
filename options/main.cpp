// KESTRLC4: the options module.
#include <cstdio>

#include "console/program.h"
#include "console/trap.h"
#include "options/options.h"

using namespace kes;

int main() {
    if (!program_start()) {
        std::fprintf(stderr, "KESTRLC4.OVL is started by KESTRL.\n");
        return 1;
    }
    install_error_trap("KESTRLC4.OVL", TrapForm::Options);
    // options_module() is noreturn and ends by starting the main module, so a normal visit never
    // comes back to this line.
    run_trapped([] { options_module(); });
    return 0;
}

// KESTRLC3: the reports and bar graphs module.
#include <cstdio>

#include "console/program.h"
#include "reports/module.h"

int main() {
    if (!kes::program_start()) {
        std::fprintf(stderr, "KESTRLC3.OVL is started by KESTRL.\n");
        return 1;
    }
    kes::reports_module_run();
    kes::end_run(0);
}

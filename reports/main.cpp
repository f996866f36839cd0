// KESTRLC3: the reports and bar graphs module.
#include <cstdio>

#include "console/program.h"
#include "reports/module.h"

int main() {
    if (!kes::program_start()) kes::refuse_start("KESTRLC3.OVL");
    kes::reports_module_run();
    kes::end_run(0);
}

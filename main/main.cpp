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
    // The note is worked out when it is asked for, so it tells the ledger's state at that moment,
    // not at startup.
    set_disk_full_note([] {
        const LedgerFiles& F = ledger_files();
        if (!F.is_open()) return std::string();  // no ledger open: no entry to speak of
        return last_entry_note(F.commit_point_reached() && F.committed_awaiting_apply(), F.last_update_lost());
    });
    run_trapped([] {
        // The settings must be in place first, because run_main_module does not return.
        main_module_entry_settings(state());
        run_main_module();
    });
    return 0;
}

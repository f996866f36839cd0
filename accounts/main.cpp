// KESTRLC2: the accounts and transactions module.
#include <cstdio>

#include "accounts/frame.h"
#include "accounts/module.h"
#include "console/program.h"
#include "console/trap.h"

using namespace kes;

int main() {
    if (!program_start()) refuse_start("KESTRLC2.OVL");
    install_error_trap("KESTRLC2.OVL", TrapForm::Accounts);
    on_close_all_files([] { ledger_files().close(); });
    set_disk_full_note([] {
        const LedgerFiles& F = ledger_files();
        // a failed operation that passed its commit point stands
        return last_entry_note(F.commit_point_reached() && F.committed_awaiting_apply(), F.last_update_lost());
    });
    run_trapped([] { run_accounts_module(); }, [](int context) { resume_accounts_module(context); });
    return 0;
}

// ledgerrepair DIR NAME [--drop-unreadable] [--dry-run]: repairs a damaged
// ledger. First the ledger's files are copied as they are into a new backup
// folder beside the ledger (built under a hidden name, named when complete);
// then everything that can be derived from the records is rebuilt and
// written as one journalled batch; then the ledger is checked.
//
// Exit status: 0 the ledger passes the check (repaired, or sound already;
// with --dry-run: the repair was shown); 1 repaired but the check still
// finds faults; 2 usage, or the ledger cannot be repaired at all; 3
// unreadable records and no --drop-unreadable (nothing was changed); 4 the
// ledger is in use by a run of KESTREL.
#include <cstdio>
#include <string>
#include <vector>

#include "ledger/check.h"
#include "ledger/repair.h"
#include "ledger/store.h"
#include "main/lock.h"
#include "platform/hostfs.h"

namespace fs = std::filesystem;
using namespace kes;

namespace {

// Any of the ledger's six files: a ledger whose header is lost is still one.
bool any_ledger_file(const fs::path& dir, const std::string& name) {
    for (const char* e : {".GL", ".ACD", ".BUG", ".TRD", ".ACI", ".TRI"})
        if (fs::exists(path_ci(dir, upper_ascii(name) + e))) return true;
    return false;
}

void usage() {
    std::fprintf(stderr,
                 "usage: ledgerrepair DIR NAME [--drop-unreadable] [--dry-run]\n"
                 "  Copies the ledger's files into a backup folder beside it, rebuilds what can be\n"
                 "  derived from its records, and checks the result.\n"
                 "  --drop-unreadable  leave out records that cannot be read (they are listed first)\n"
                 "  --dry-run          show what would be repaired, changing nothing\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool drop = false;
    bool dryRun = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--drop-unreadable") drop = true;
        else if (a == "--dry-run") dryRun = true;
        else if (a == "--help" || a == "-h") { usage(); return 0; }
        else if (!a.empty() && a[0] == '-') { usage(); return 2; }
        else args.push_back(a);
    }
    if (args.size() != 2) { usage(); return 2; }
    const fs::path dir = args[0];
    const std::string name = args[1];
    try {
        if (!fs::is_directory(dir)) {
            std::printf("ledgerrepair: %s is not a directory\n", dir.c_str());
            return 2;
        }
        if (!any_ledger_file(dir, name)) {
            std::printf("ledgerrepair: no ledger %s in %s\n", upper_ascii(name).c_str(), dir.c_str());
            return 2;
        }
        switch (lock_ledger(dir, name)) {
            case LockResult::Locked: break;
            case LockResult::InUse:
                std::printf("ledgerrepair: ledger %s is in use by a run of KESTREL; end that run first\n",
                            upper_ascii(name).c_str());
                return 4;
            case LockResult::Failed:
                std::printf("ledgerrepair: the ledger's lock file cannot be made in %s\n", dir.c_str());
                return 2;
        }

        RepairOptions ro;
        ro.dropUnreadable = drop;
        ro.dryRun = dryRun;
        const RepairOutcome done =
            repair_ledger(dir, name, ro, [](const std::string& line) { std::printf("%s\n", line.c_str()); });
        if (done.status == RepairOutcome::NeedsConsent) return 3;
        if (done.status == RepairOutcome::DryRun) return 0;

        // 4. the check, as ledgercheck makes it
        LedgerFiles F;
        OpenLedger L;
        OpenOptions oo;
        oo.readOnly = true;
        oo.verify = false;
        OpenSummary sum;
        try {
            sum = open_ledger_files(dir, name, F, L, oo);
        } catch (const std::exception& e) {
            std::printf("LEDGER REFUSED: %s\n", e.what());
            return 1;
        }
        CheckOptions co;
        co.allowUndatedFreeRecords = true;
        const std::vector<std::string> faults = check_ledger(F, L, co);
        if (faults.empty()) {
            std::printf("LEDGER OK: %s, %d accounts, %d transactions in %d slots\n", F.name().c_str(), L.accountCount,
                        sum.liveTransactions, sum.slots);
            return 0;
        }
        std::printf("LEDGER DAMAGED: %s, %zu fault(s) remain\n", F.name().c_str(), faults.size());
        for (const auto& f : faults) std::printf("  %s\n", f.c_str());
        return 1;
    } catch (const RepairImpossible& e) {
        std::printf("ledgerrepair: the ledger cannot be repaired: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::printf("ledgerrepair: %s\n", e.what());
        return 2;
    }
}

// ledgerrepair DIR NAME [--drop-unreadable] [--dry-run]: repairs a damaged
// ledger. First the ledger's files are copied as they are into a new backup
// folder beside the ledger (built under a hidden name, named when complete);
// then everything that can be derived from the records is rebuilt and
// written as one journalled batch; then the ledger is checked.
//
// Exit status (platform/exit_status.h): 0 the ledger passes the check
// (repaired, or sound already; with --dry-run: the repair was shown); 1
// repaired but the check still finds faults; 2 usage, or no such directory
// or ledger, no lock file, or the ledger cannot be repaired at all; 3
// unreadable records and no --drop-unreadable (nothing was changed); 4 the
// ledger is in use by a run of KESTREL.
#include <getopt.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ledger/check.h"
#include "ledger/repair.h"
#include "ledger/store.h"
#include "ledger/lock.h"
#include "platform/exit_status.h"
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

void usage(FILE* to) {
    std::fprintf(to,
                 "usage: ledgerrepair DIR NAME [--drop-unreadable] [--dry-run]\n"
                 "  Copies the ledger's files into a backup folder beside it, rebuilds what can be\n"
                 "  derived from its records, and checks the result.\n"
                 "  --drop-unreadable  leave out records that cannot be read (they are listed first)\n"
                 "  --dry-run          show what would be repaired, changing nothing\n");
}

}  // namespace

int main(int argc, char** argv) {
    enum { kDropUnreadable = 256, kDryRun };
    static const option kOptions[] = {{"drop-unreadable", no_argument, nullptr, kDropUnreadable},
                                      {"dry-run", no_argument, nullptr, kDryRun},
                                      {"help", no_argument, nullptr, 'h'},
                                      {nullptr, 0, nullptr, 0}};
    bool drop = false;
    bool dryRun = false;
    // the report line by line, so that it and an error on standard error
    // keep their order in one log
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    argv[0] = const_cast<char*>("ledgerrepair");  // the name getopt's messages start with
    for (int c; (c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
        switch (c) {
            case kDropUnreadable: drop = true; break;
            case kDryRun: dryRun = true; break;
            case 'h': usage(stdout); return kExitOk;
            default: usage(stderr); return kExitUsage;
        }
    }
    if (argc - optind != 2) {
        usage(stderr);
        return kExitUsage;
    }
    const fs::path dir = argv[optind];
    const std::string name = argv[optind + 1];
    try {
        if (!fs::is_directory(dir)) {
            std::fprintf(stderr, "ledgerrepair: %s is not a directory\n", dir.c_str());
            return kExitNoLedger;
        }
        if (!any_ledger_file(dir, name)) {
            std::fprintf(stderr, "ledgerrepair: no ledger %s in %s\n", upper_ascii(name).c_str(), dir.c_str());
            return kExitNoLedger;
        }
        switch (lock_ledger(dir, name)) {
            case LockResult::Locked: break;
            case LockResult::InUse:
                std::fprintf(stderr, "ledgerrepair: ledger %s is in use by a run of KESTREL; end that run first\n",
                             upper_ascii(name).c_str());
                return kExitInUse;
            case LockResult::Failed:
                std::fprintf(stderr, "ledgerrepair: the ledger's lock file cannot be made in %s\n", dir.c_str());
                return kExitNoLedger;
        }

        RepairOptions ro;
        ro.dropUnreadable = drop;
        ro.dryRun = dryRun;
        const RepairOutcome done =
            repair_ledger(dir, name, ro, [](const std::string& line) { std::printf("%s\n", line.c_str()); });
        if (done.status == RepairOutcome::NeedsConsent) return kExitUnreadable;
        if (done.status == RepairOutcome::DryRun) return kExitOk;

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
            std::fprintf(stderr, "LEDGER REFUSED: %s\n", e.what());
            return kExitFailed;
        }
        CheckOptions co;
        co.allowUndatedFreeRecords = true;
        const std::vector<std::string> faults = check_ledger(F, L, co);
        if (faults.empty()) {
            std::printf("LEDGER OK: %s, %d accounts, %d transactions in %d slots\n", F.name().c_str(), L.accountCount,
                        sum.liveTransactions, sum.slots);
            return kExitOk;
        }
        std::printf("LEDGER DAMAGED: %s, %zu fault(s) remain\n", F.name().c_str(), faults.size());
        for (const auto& f : faults) std::printf("  %s\n", f.c_str());
        return kExitFailed;
    } catch (const RepairImpossible& e) {
        std::fprintf(stderr, "ledgerrepair: the ledger cannot be repaired: %s\n", e.what());
        return kExitNoLedger;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ledgerrepair: %s\n", e.what());
        return kExitNoLedger;
    }
}

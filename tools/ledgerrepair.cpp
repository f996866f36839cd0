// ledgerrepair DIR NAME [--drop-unreadable]: repairs a damaged ledger.
// First the ledger's files are copied as they are into a new backup folder
// beside the ledger; then everything that can be derived from the records is
// rebuilt and written as one journalled batch; then the ledger is checked.
//
// Exit status (platform/exit_status.h): 0 the ledger passes the check
// (repaired, or sound already); 1 repaired but the check still finds faults;
// 2 usage, or no such directory or ledger, no lock file, or the ledger
// cannot be repaired at all; 3 unreadable records and no --drop-unreadable
// (nothing was changed); 4 the ledger is in use by a run of KESTREL.
#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ledger/check.h"
#include "ledger/repair.h"
#include "ledger/store.h"
#include "main/lock.h"
#include "platform/clock.h"
#include "platform/exit_status.h"
#include "platform/hostfs.h"

namespace fs = std::filesystem;
using namespace kes;

namespace {

const char* const kExtensions[] = {".GL", ".ACD", ".BUG", ".TRD", ".ACI", ".TRI", ".JNL"};

// The ledger's own files in dir (any case), the journal included.
std::vector<fs::path> ledger_files(const fs::path& dir, const std::string& name) {
    std::vector<fs::path> out;
    std::vector<std::string> wanted;
    for (const char* e : kExtensions) wanted.push_back(upper_ascii(name) + e);
    for (const auto& e : fs::directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        const std::string f = upper_ascii(e.path().filename().string());
        for (const auto& w : wanted)
            if (f == w) out.push_back(e.path());
    }
    return out;
}

// A new folder NAME-BACKUP-YYYYMMDD-HHMMSS beside the ledger (-2, -3 ... when
// that name is taken); never an existing one.
fs::path make_backup_dir(const fs::path& dir, const std::string& name) {
    const DateTime t = clock_now();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    const std::string base = upper_ascii(name) + "-BACKUP-" + stamp;
    for (int n = 1; n < 1000; ++n) {
        fs::path p = dir / (n == 1 ? base : base + "-" + std::to_string(n));
        std::error_code ec;
        if (fs::create_directory(p, ec)) return p;
        if (ec) throw fs::filesystem_error("cannot make the backup folder", p, ec);
    }
    throw std::runtime_error("no free name for the backup folder");
}

bool open_for_plan(const fs::path& dir, const std::string& name, LedgerFiles& F, std::string* journalFault) {
    try {
        F.open(dir, name, LedgerFiles::Mode::ReadOnly);
        return true;
    } catch (const DosError& e) {
        F.close();
        if (e.code == kErrBadFile && fs::exists(path_ci(dir, upper_ascii(name) + ".JNL"))) {
            *journalFault = e.what();
            return false;
        }
        throw;
    }
}

void usage(FILE* to) {
    std::fprintf(to,
                 "usage: ledgerrepair DIR NAME [--drop-unreadable]\n"
                 "  Copies the ledger's files into a backup folder beside it, rebuilds what can be\n"
                 "  derived from its records, and checks the result.\n"
                 "  --drop-unreadable  leave out records that cannot be read (they are listed first)\n");
}

}  // namespace

int main(int argc, char** argv) {
    enum { kDropUnreadable = 256 };
    static const option kOptions[] = {{"drop-unreadable", no_argument, nullptr, kDropUnreadable},
                                      {"help", no_argument, nullptr, 'h'},
                                      {nullptr, 0, nullptr, 0}};
    bool drop = false;
    // the report line by line, so that it and an error on standard error
    // keep their order in one log
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    argv[0] = const_cast<char*>("ledgerrepair");  // the name getopt's messages start with
    for (int c; (c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
        switch (c) {
            case kDropUnreadable: drop = true; break;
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
        if (!fs::exists(path_ci(dir, upper_ascii(name) + ".GL"))) {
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

        // 1. plan, reading only
        std::string journalFault;
        RepairPlan plan;
        {
            LedgerFiles F;
            if (!open_for_plan(dir, name, F, &journalFault)) {
                // a damaged journal: plan from the files as they are
                std::printf("the pending journal is damaged (%s); it will be kept in the backup and set aside\n",
                            journalFault.c_str());
                const fs::path jnl = path_ci(dir, upper_ascii(name) + ".JNL");
                const fs::path aside = jnl.string() + ".ASIDE";
                fs::rename(jnl, aside);
                try {
                    F.open(dir, name, LedgerFiles::Mode::ReadOnly);
                } catch (...) {
                    fs::rename(aside, jnl);
                    throw;
                }
                plan = plan_repair(F);
                F.close();
                fs::rename(aside, jnl);
            } else {
                plan = plan_repair(F);
            }
        }
        if (!plan.unreadable.empty()) {
            std::printf("%zu record(s) cannot be read:\n", plan.unreadable.size());
            for (const auto& u : plan.unreadable) std::printf("  %s\n", u.c_str());
            if (!drop) {
                std::printf("nothing was changed; run again with --drop-unreadable to leave them out\n");
                return kExitUnreadable;
            }
        }
        const bool journalPending = fs::exists(path_ci(dir, upper_ascii(name) + ".JNL"));
        if (!plan.needs_write() && !journalPending) {
            std::printf("nothing to repair\n");
        } else {
            // 2. the backup, before anything is written
            const fs::path backup = make_backup_dir(dir, name);
            for (const fs::path& f : ledger_files(dir, name))
                fs::copy_file(f, backup / f.filename(), fs::copy_options::none);
            std::printf("backup of the original files: %s\n", backup.c_str());
            if (!journalFault.empty()) {
                const fs::path jnl = path_ci(dir, upper_ascii(name) + ".JNL");
                fs::remove(jnl);
                std::printf("the damaged journal was set aside (its copy is in the backup)\n");
            }
            // 3. write: a sound pending journal is completed by the open, and
            // the plan is made again over the ledger as it then stands
            LedgerFiles F;
            F.open(dir, name, LedgerFiles::Mode::ReadWrite);
            if (F.journal_found_at_open()) std::printf("an interrupted update was completed from its journal\n");
            plan = plan_repair(F);
            for (const auto& c : plan.changes) std::printf("%s\n", c.c_str());
            if (plan.needs_write()) apply_repair(F, plan);
            F.close();
            std::printf("%zu change(s) written\n", plan.changes.size());
        }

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

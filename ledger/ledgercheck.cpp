// ledgercheck DIR NAME: checks the ledger NAME in DIR without writing
// anything. Exit 0 and "LEDGER OK" when sound; 1 and the violations when
// not; 2 when the ledger cannot be opened at all (the reason is printed on
// standard error) or for a wrong argument.
#include <getopt.h>

#include <cstdio>
#include <iostream>

#include "ledger/check.h"
#include "ledger/store.h"
#include "platform/exit_status.h"

namespace {

void usage(FILE* to) {
    std::fprintf(to,
                 "usage: ledgercheck DIR NAME\n"
                 "  Checks ledger NAME of directory DIR without writing anything and lists the\n"
                 "  inconsistencies it finds.\n");
}

}  // namespace

int main(int argc, char** argv) {
    static const option kOptions[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    argv[0] = const_cast<char*>("ledgercheck");  // the name getopt's messages start with
    for (int c; (c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
        if (c == 'h') {
            usage(stdout);
            return kes::kExitOk;
        }
        usage(stderr);
        return kes::kExitUsage;
    }
    if (argc - optind != 2) {
        usage(stderr);
        return kes::kExitUsage;
    }
    const char* const dir = argv[optind];
    const char* const name = argv[optind + 1];
    kes::LedgerFiles F;
    kes::OpenLedger L;
    kes::OpenOptions opt;
    opt.readOnly = true;
    opt.verify = false;
    kes::OpenSummary sum;
    try {
        sum = kes::open_ledger_files(dir, name, F, L, opt);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "LEDGER REFUSED: %s\n", e.what());
        return kes::kExitNoLedger;
    }
    if (sum.journalReplayed)
        std::printf("note: an interrupted update is pending (%s); it is checked as it will be once completed\n",
                    F.journal_path().filename().string().c_str());
    kes::CheckOptions co;
    co.allowUndatedFreeRecords = true;
    std::vector<std::string> faults;
    try {
        faults = kes::check_ledger(F, L, co);
    } catch (const std::exception& e) {
        faults.push_back(e.what());
    }
    if (faults.empty()) {
        std::printf("LEDGER OK: %s, %d accounts, %d transactions in %d slots\n", F.name().c_str(),
                    L.accountCount, sum.liveTransactions, sum.slots);
        return kes::kExitOk;
    }
    std::printf("LEDGER DAMAGED: %s, %zu fault(s)\n", F.name().c_str(), faults.size());
    for (const auto& f : faults) std::printf("  %s\n", f.c_str());
    return kes::kExitFailed;
}

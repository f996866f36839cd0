// ledgercheck DIR NAME: checks the ledger NAME in DIR without writing
// anything. Exit 0 and "LEDGER OK" when sound; 1 and the violations when
// not; 2 when the ledger cannot be opened at all (the reason is printed).
#include <cstdio>
#include <iostream>

#include "ledger/check.h"
#include "ledger/store.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ledgercheck DIR NAME\n");
        return 2;
    }
    kes::LedgerFiles F;
    kes::OpenLedger L;
    kes::OpenOptions opt;
    opt.readOnly = true;
    opt.verify = false;
    kes::OpenSummary sum;
    try {
        sum = kes::open_ledger_files(argv[1], argv[2], F, L, opt);
    } catch (const kes::DosError& e) {
        std::printf("LEDGER REFUSED: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::printf("LEDGER REFUSED: %s\n", e.what());
        return 2;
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
        return 0;
    }
    std::printf("LEDGER DAMAGED: %s, %zu fault(s)\n", F.name().c_str(), faults.size());
    for (const auto& f : faults) std::printf("  %s\n", f.c_str());
    return 1;
}

// kestrel-demo [DIR]: writes the demo ledger DEMO into DIR (default: the
// current directory). Exit status: 0 written, or there already; 1 failure.
#include <cstdio>
#include <filesystem>
#include <string>

#include "ledger/newset.h"
#include "tools/demo.h"

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))) {
        std::printf("usage: kestrel-demo [DIR]\n  writes the demo ledger DEMO (a small shop's year) into DIR\n");
        return argc > 2 ? 2 : 0;
    }
    const std::filesystem::path dir = argc == 2 ? argv[1] : ".";
    try {
        std::filesystem::create_directories(dir);
        if (kes::ledger_exists(dir, "DEMO")) {
            std::printf("The demo ledger DEMO is already in %s; it was left as it is.\n", dir.c_str());
            return 0;
        }
        const kes::DemoSummary s = kes::make_demo_ledger(dir);
        std::printf("Demo ledger DEMO written in %s: %d accounts, %d transactions, %d months closed.\n", dir.c_str(),
                    s.accounts, s.transactions, s.closedMonths);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrel-demo: %s\n", e.what());
        return 1;
    }
}

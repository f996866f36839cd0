// kestrel-demo [DIR]: writes the demo ledger DEMO into DIR (default: the
// current directory), and, when DIR has no settings file yet, one with GST
// on at 10 per cent into 910.00 GST PAYABLE, as the demo books are kept.
// Exit status: 0 written, or there already; 1 failure; 2 usage.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "console/settings.h"
#include "console/state.h"
#include "ledger/newset.h"
#include "tools/demo.h"

namespace {

// The first-run settings with the demo's GST choices.
void write_demo_settings(const std::filesystem::path& dir) {
    auto s = std::make_unique<kes::StateBlock>();
    kes::set_pre_file_choices(*s);
    kes::SettingsExtras x = kes::read_settings_main(*s, dir);  // makes the first-run file
    s->gstEnabled = -1;
    s->gstRate = "10";
    s->gstLiabilityAccount = "910.00";
    kes::write_settings(*s, x, dir);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))) {
        std::printf(
            "usage: kestrel-demo [DIR]\n"
            "  writes the demo ledger DEMO (a small shop's year) into DIR (default: the\n"
            "  current directory), and a settings file KEST.DAT with GST on when DIR has none\n");
        return argc > 2 ? 2 : 0;
    }
    const std::filesystem::path dir = argc == 2 ? argv[1] : ".";
    try {
        std::filesystem::create_directories(dir);
        kes::recover_new_ledger_sets(dir);  // a DEMO a stopped run left complete is put in place
        if (kes::ledger_exists(dir, "DEMO")) {
            std::printf("The demo ledger DEMO is already in %s; it was left as it is.\n", dir.c_str());
            return 0;
        }
        if (kes::ledger_name_taken(dir, "DEMO")) {
            std::fprintf(stderr,
                         "kestrel-demo: files of a ledger DEMO are already in %s, but its header file is missing or "
                         "empty: nothing was written (ledgerrepair can repair that ledger).\n",
                         dir.c_str());
            return 1;
        }
        const bool settings = !std::filesystem::exists(dir / "KEST.DAT");
        const kes::DemoSummary s = kes::make_demo_ledger(dir);
        std::printf("Demo ledger DEMO written in %s: %d accounts, %d transactions, %d months closed.\n", dir.c_str(),
                    s.accounts, s.transactions, s.closedMonths);
        if (settings) {
            write_demo_settings(dir);
            std::printf("Settings KEST.DAT written there: GST on, 10%% into 910.00 GST PAYABLE.\n");
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrel-demo: %s\n", e.what());
        return 1;
    }
}

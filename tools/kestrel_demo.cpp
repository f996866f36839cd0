// kestrel-demo [DIR]: writes the demo ledger DEMO into DIR (default: the
// current directory), and, when DIR has no settings file yet, one with GST
// on at 10 per cent into 910.00 GST PAYABLE, as the demo books are kept.
// Exit status (platform/exit_status.h): 0 written, or there already;
// 1 failure; 2 usage.
#include <getopt.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "console/settings.h"
#include "console/state.h"
#include "ledger/newset.h"
#include "platform/exit_status.h"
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

// A settings file already there is left as it is; when it has GST off the
// demo's tax entries cannot be followed, so the user is told how to turn it
// on. Nothing is said about a file that cannot be read.
void note_gst_off(const std::filesystem::path& dir) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(dir / "KEST.DAT", ec);
    if (ec) return;
    bool off = size == 0;  // an empty file gets the first-run values: GST off
    if (!off) {
        try {
            auto s = std::make_unique<kes::StateBlock>();
            kes::set_pre_file_choices(*s);
            kes::read_settings_main(*s, dir);
            off = s->gstEnabled == 0;
        } catch (const std::exception&) {
            return;
        }
    }
    if (!off) return;
    std::printf(
        "GST is off in the settings already there (KEST.DAT, left as it is): the demo's\n"
        "GST entries are kept, but new transactions are not asked about tax. To turn it\n"
        "on: UTILITIES & OPTIONS > OPTIONS > CHOICES, Alt+F2 (Goods & Services Tax YES),\n"
        "Enter; then GOODS & SERVICES TAX: Ctrl-Y, 10 as the rate, Enter, 910.00 as the\n"
        "account, Enter.\n");
}

void usage(FILE* to) {
    std::fprintf(to,
                 "usage: kestrel-demo [DIR]\n"
                 "  writes the demo ledger DEMO (a small shop's year) into DIR (default: the\n"
                 "  current directory), and a settings file KEST.DAT with GST on when DIR has none\n");
}

}  // namespace

int main(int argc, char** argv) {
    static const option kOptions[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    argv[0] = const_cast<char*>("kestrel-demo");  // the name getopt's messages start with
    for (int c; (c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
        if (c == 'h') {
            usage(stdout);
            return kes::kExitOk;
        }
        usage(stderr);
        return kes::kExitUsage;
    }
    if (argc - optind > 1) {
        usage(stderr);
        return kes::kExitUsage;
    }
    const std::filesystem::path dir = optind < argc ? argv[optind] : ".";
    try {
        std::filesystem::create_directories(dir);
        kes::recover_new_ledger_sets(dir);  // a DEMO a stopped run left complete is put in place
        if (kes::ledger_exists(dir, "DEMO")) {
            std::printf("The demo ledger DEMO is already in %s; it was left as it is.\n", dir.c_str());
            note_gst_off(dir);
            return kes::kExitOk;
        }
        if (kes::ledger_name_taken(dir, "DEMO")) {
            std::fprintf(stderr,
                         "kestrel-demo: files of a ledger DEMO are already in %s, but its header file is missing or "
                         "empty: nothing was written (ledgerrepair can repair that ledger).\n",
                         dir.c_str());
            return kes::kExitFailed;
        }
        const bool settings = !std::filesystem::exists(dir / "KEST.DAT");
        const kes::DemoSummary s = kes::make_demo_ledger(dir);
        std::printf("Demo ledger DEMO written in %s: %d accounts, %d transactions, %d months closed.\n", dir.c_str(),
                    s.accounts, s.transactions, s.closedMonths);
        if (settings) {
            write_demo_settings(dir);
            std::printf("Settings KEST.DAT written there: GST on, 10%% into 910.00 GST PAYABLE.\n");
        } else {
            note_gst_off(dir);
        }
        return kes::kExitOk;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrel-demo: %s\n", e.what());
        return kes::kExitFailed;
    }
}

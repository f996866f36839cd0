// ledgerjournal DIR NAME [DIR NAME]... [-o FILE] [--home DIR]: writes the
// ledger as a journal that hledger and ledger read; several ledgers, oldest
// first, as one journal of all their years. The currency symbol comes from the
// settings file KEST.DAT of the home directory (default: the current one).
// Exit status (platform/exit_status.h): 0 written; 1 the ledger cannot be
// opened or the journal cannot be written; 2 usage.
#include <getopt.h>

#include <cstdio>
#include <memory>
#include <vector>
#include <string>

#include "console/settings.h"
#include "console/state.h"
#include "ledger/store.h"
#include "platform/cp437.h"
#include "platform/exit_status.h"
#include "platform/hostfs.h"
#include "tools/journal.h"

namespace fs = std::filesystem;
using namespace kes;

namespace {

void usage(FILE* to) {
    std::fprintf(to,
                 "usage: ledgerjournal DIR NAME [DIR NAME]... [-o FILE] [--home DIR]\n"
                 "  Writes ledger NAME of directory DIR as an hledger / ledger journal, to standard\n"
                 "  output or to FILE. Several ledgers (oldest first: last year's, then this year's)\n"
                 "  make one journal of every year. The currency symbol is taken from KEST.DAT in the\n"
                 "  home directory (default: the current directory).\n");
}

// The printer currency symbol of the settings, "" when none is set or the
// file cannot be read.
std::string settings_commodity(const fs::path& home) {
    std::error_code ec;
    const fs::path f = path_ci(home, "KEST.DAT");
    if (!fs::is_regular_file(f, ec) || fs::file_size(f, ec) == 0) return "";
    try {
        auto s = std::make_unique<StateBlock>();
        read_settings_main(*s, home);
        std::string c = s->currencyPrinterChar;
        if (c.empty() || c == " ") return "";
        return cp437_to_utf8(c);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ledgerjournal: the settings file cannot be read (%s); amounts are written without a currency\n",
                     e.what());
        return "";
    }
}

}  // namespace

int main(int argc, char** argv) {
    enum { kHome = 256 };
    static const option kOptions[] = {{"home", required_argument, nullptr, kHome},
                                      {"help", no_argument, nullptr, 'h'},
                                      {nullptr, 0, nullptr, 0}};
    std::string out;
    fs::path home = fs::current_path();
    argv[0] = const_cast<char*>("ledgerjournal");  // the name getopt's messages start with
    for (int c; (c = getopt_long(argc, argv, "o:h", kOptions, nullptr)) != -1;) {
        switch (c) {
            case 'o': out = optarg; break;
            case kHome: home = optarg; break;
            case 'h': usage(stdout); return kExitOk;
            default: usage(stderr); return kExitUsage;
        }
    }
    const std::vector<std::string> args(argv + optind, argv + argc);
    if (args.size() < 2 || args.size() % 2 != 0) {
        usage(stderr);
        return kExitUsage;
    }
    const size_t n = args.size() / 2;
    std::vector<LedgerFiles> F(n);
    std::vector<OpenLedger> L(n);
    OpenOptions o;
    o.readOnly = true;
    for (size_t i = 0; i < n; ++i) {
        try {
            open_ledger_files(args[2 * i], args[2 * i + 1], F[i], L[i], o);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ledgerjournal: %s\n", e.what());
            return kExitFailed;
        }
        if (i > 0 && L[i].yearLabel.substr(0, 4) <= L[i - 1].yearLabel.substr(0, 4)) {
            std::fprintf(stderr, "ledgerjournal: ledger %s (fiscal year %s) is not later than %s (fiscal year %s): "
                                 "name the ledgers oldest first\n",
                         args[2 * i + 1].c_str(), L[i].yearLabel.c_str(), args[2 * i - 1].c_str(), L[i - 1].yearLabel.c_str());
            return kExitFailed;
        }
    }
    JournalOptions jo;
    jo.commodity = settings_commodity(home);
    std::string text;
    try {
        if (n == 1) {
            text = ledger_journal(F[0], L[0], jo);
        } else {
            std::vector<JournalLedger> all;
            for (size_t i = 0; i < n; ++i) all.push_back({&F[i], &L[i]});
            const YearsJournal y = years_journal(all, jo);
            for (const std::string& d : y.differences)
                std::fprintf(stderr, "ledgerjournal: %s\n", d.c_str());
            text = y.text;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ledgerjournal: %s\n", e.what());
        return kExitFailed;
    }
    if (out.empty() || out == "-") {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "ledgerjournal: standard output cannot be written\n");
            return kExitFailed;
        }
        return kExitOk;
    }
    try {
        // whole or not at all: a new file beside the old one, renamed over it
        replace_file_atomically(out, text, 0, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ledgerjournal: %s cannot be written: %s\n", out.c_str(), e.what());
        return kExitFailed;
    }
    return kExitOk;
}

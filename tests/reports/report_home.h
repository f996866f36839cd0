// A home directory for the real programs: drive C mapped to it, a ledger
// made through the store in C:\DATA, a settings file, and runs of KESTRL
// from the keys there, printing to printer.out.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "ledger/files.h"
#include "ledger/ledger_state.h"
#include "tests/support/script_run.h"

namespace kes::testing_reports {

// KEST.DAT with printer set-up codes ESC "@" (27 64), compressed code 15,
// normal code 18, page length 66, text length 60, bar display codes 176
// and 177, bar printer codes 223 and 185, browse on, port PARALLEL; on a
// colour display when colour is true.
std::string report_settings(bool colour = false);

struct ReportHome {
    using Builder = std::function<void(const std::filesystem::path&, LedgerFiles&, OpenLedger&)>;
    kestest::TempDir home;
    ReportHome(const Builder& make, const std::string& settings);
    std::filesystem::path data() const { return home.path / "DATA"; }
    std::filesystem::path printer() const { return home.path / "printer.out"; }
    // KESTRL started in the home directory at 2026-03-15 09:05:00, with
    // further environment variables when given
    kestest::RunResult run(const std::string& keys, const std::map<std::string, std::string>& more = {}) const;
};

}  // namespace kes::testing_reports

/*
 * Prepares a home directory that KESTRL can be started in: the constructor writes a ledger and the
 * settings, and run plays keys against them.
 */
#include "tests/reports/report_home.h"

namespace kes::testing_reports {

std::string report_settings(bool colour) {
    return std::string("7\r\n") + (colour ? "-1" : "0") +
           "\r\n66\r\n60\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n"
           "53,3,3,0,-1,1,-1,0,-1,-1,0,0,-1\r\n"
           "0,0,\"0\",\"\",\"$$\",#27 64\r\n";
}

ReportHome::ReportHome(const Builder& make, const std::string& settings) {
    std::filesystem::create_directory(data());
    LedgerFiles F;
    OpenLedger L;
    make(data(), F, L);
    // Closed here because KESTRL opens the same files itself when run starts it.
    F.close();
    kestest::write_file(home.path / "KEST.DAT", settings);
}

kestest::RunResult ReportHome::run(const std::string& keys, const std::map<std::string, std::string>& more) const {
    std::map<std::string, std::string> env = {{"KESTREL_DRIVES", "C=" + home.path.string()},
                                              {"KESTREL_CLOCK", "2026-03-15 09:05:00"},
                                              {"KESTREL_PRINTER", printer().string()}};
    // Applied after the defaults, so an entry with the same name replaces one: KESTREL_CLOCK in
    // more overrides the fixed time.
    for (const auto& [k, v] : more) env[k] = v;
    return kestest::run_script(kestest::bin_dir() / "KESTRL", home.path, keys, env);
}

}  // namespace kes::testing_reports

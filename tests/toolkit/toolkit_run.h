// Runs the toolkit driver under the scripted console.
#pragma once
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/script_run.h"

namespace kestest {

struct DriverRun {
    RunResult run;
    std::vector<std::string> results;  // lines of results.txt
    const Snapshot& snap(std::size_t i) const { return run.snaps.at(i); }
};

inline DriverRun drive(const std::string& scenario, const std::string& keys,
                       std::map<std::string, std::string> env = {}) {
    TempDir dir;
    fs::create_directories(dir.path / "WORK");
    env["TOOLKIT_SCENARIO"] = scenario;
    // "{home}" in a value stands for the run's directory (drive mappings)
    for (auto& [name, value] : env)
        for (auto at = value.find("{home}"); at != std::string::npos; at = value.find("{home}"))
            value.replace(at, 6, dir.path.string());
    DriverRun d;
    d.run = run_script(TOOLKIT_DRIVER, dir.path, keys, env);
    std::istringstream in(read_file(dir.path / "results.txt"));
    for (std::string line; std::getline(in, line);) d.results.push_back(line);
    return d;
}

// Trailing spaces removed, as the snapshots show rows.
inline std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace kestest

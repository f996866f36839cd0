// The demo books and everything written from them through the keys with
// the default settings: the ledger files and KEST.DAT, every report and bar
// graph to a disk file, the reports to the printer, every export in every
// format. Their digests are kept in tests/fixtures/demo_outputs.sha256, taken
// from a build of an earlier version: a byte that changes in any of them
// changes a file format or a report that users and other programs read.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/support/hex_fixture.h"
#include "tests/support/script_run.h"

using namespace kestest;

namespace {

const std::string kOpen = "{Enter}DEMO{Enter} ";

// a report to a disk file: its menu choice, the path, the file name, the title
std::string to_disk(const std::string& choice, const std::string& name) {
    return choice + "{Enter}" + name + "{Enter}{Enter}";
}

// Every report of the REPORTS menu, three months of those that ask for one,
// four kinds of the journal; `disk` names each file, otherwise the reports
// and the bar graphs go to the printer.
std::string report_keys(bool disk) {
    auto one = [&](const std::string& choice, const std::string& name) {
        return disk ? to_disk(choice, name) : choice + "{Enter}";
    };
    std::string k = kOpen + "R" + (disk ? "{F10}{F10}" : "{F10}");
    k += "L" + one("A", "LA") + one("I", "LI") + one("E", "LE") + "{Esc}";
    k += one("F", "FC");
    k += "J";
    for (char m : std::string("JSN")) {
        k += m;
        for (char c : std::string("CIBA")) k += one(std::string(1, c), std::string("J") + c + m);
        k += "{Esc}";
    }
    k += "{Esc}";
    for (char r : std::string("TBIMC")) {
        k += r;
        for (char m : std::string("JSO")) k += one(std::string(1, m), std::string(1, r) + m);
        k += "{Esc}";
    }
    for (char r : std::string("NPYA")) k += one(std::string(1, r), std::string("X") + r);
    if (!disk) k += "QBIENFW";  // and the bar graphs to the printer
    return k + "QX";
}

// The bar graphs to disk files (ACCOUNT CATEGORIES are drawn on the screen only).
std::string bar_keys() {
    std::string k = kOpen + "B{F10}{F10}";
    for (char c : std::string("IENFW")) k += std::string(1, c) + "{Enter}G" + c + "{Enter}";
    k += "A{Enter}{Enter}GA1{Enter}{Down}{Down}{Down}{Enter}{Enter}GA2{Enter}{Esc}";
    k += "{F8}I{Enter}GBI{Enter}";
    return k + "QX";
}

// The accounts, budgets and transactions exports in each of the seven formats.
std::string export_keys() {
    std::string k = kOpen + "U";
    for (char kind : std::string("ABT")) {
        k += kind;
        int f = 1;
        for (char hot : std::string("23SCMDP")) {
            k += std::string(1, hot) + "{Enter}" + kind + "X" + std::to_string(f++) + "{Enter}";
            if (kind == 'T') k += "{Enter}{Enter}";
        }
        k += "{Esc}";
    }
    return k + "{Esc}X";
}

// "digest  NAME" of every file of the directory, by name; comments and
// blank lines of a manifest left out.
std::string digests(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> args;
    for (const auto& n : names) args.push_back((dir / n).string());
    const fs::path sha = find_program("sha256sum");
    if (sha.empty()) return "sha256sum not found";
    const ProgramResult r = run_program(sha, args);
    if (r.status != 0) return "sha256sum: " + r.err;
    std::istringstream lines(r.out);
    std::string out, line;
    while (std::getline(lines, line)) {
        const size_t gap = line.find("  ");
        out += line.substr(0, gap + 2) + fs::path(line.substr(gap + 2)).filename().string() + "\n";
    }
    return out;
}

std::string manifest(const fs::path& file) {
    std::istringstream lines(read_file(file));
    std::string out, line;
    while (std::getline(lines, line))
        if (!line.empty() && line[0] != '#') out += line + "\n";
    return out;
}

// The lines only one of the two texts holds: "-" the manifest's, "+" the files'.
std::string differences(const std::string& want, const std::string& got) {
    auto lines = [](const std::string& text) {
        std::vector<std::string> v;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    };
    const std::vector<std::string> w = lines(want), g = lines(got);
    std::string out;
    for (const auto& l : w)
        if (std::find(g.begin(), g.end(), l) == g.end()) out += "- " + l + "\n";
    for (const auto& l : g)
        if (std::find(w.begin(), w.end(), l) == w.end()) out += "+ " + l + "\n";
    return out;
}

}  // namespace

TEST(DemoOutputs, EveryFileReportAndExportKeepsItsBytes) {
    TempDir home;
    const ProgramResult demo = run_program(bin_dir() / "kestrel-demo", {home.path.string()});
    ASSERT_EQ(demo.status, 0) << demo.err;
    const std::map<std::string, std::string> printer = {{"KESTREL_PRINTER", (home.path / "LPT1.PRN").string()}};
    for (const std::string& keys : {report_keys(true), bar_keys(), export_keys(), report_keys(false)}) {
        const RunResult r = run_script(bin_dir() / "KESTRL", home.path, keys, printer);
        ASSERT_EQ(r.status, 0) << r.stderrText;
    }
    // 7 files of the demo, 35 reports, 8 bar graphs, 21 exports, the printer's file
    const std::string got = digests(home.path);
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 72);
    EXPECT_EQ(differences(manifest(fixtures_dir() / "demo_outputs.sha256"), got), "");
}

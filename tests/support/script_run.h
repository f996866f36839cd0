// Runs programs of the system under the scripted console and reads back
// what they showed.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kestest {

namespace fs = std::filesystem;

struct Snapshot {
    std::string kind;  // "snap", "attr" or "end"
    int number = 0;
    int beeps = 0;
    std::vector<std::string> rows;  // 25 rows
    // row r (1-based), columns c..c+n-1 (1-based) of a text snapshot,
    // padded with spaces
    std::string text(int row, int col, int n) const;
    // attribute byte at row r, column c (1-based) of an attr snapshot
    int attr(int row, int col) const;
    std::string screen() const;  // all rows joined with '\n'
};

struct RunResult {
    int status = -1;
    std::string stderrText;
    std::vector<Snapshot> snaps;
    const Snapshot& last() const { return snaps.back(); }
};

// A scratch home directory, removed at destruction.
struct TempDir {
    fs::path path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

// Runs program (a path) in cwd with the key script; extra environment
// variables are added to a clean one holding KESTREL_CONSOLE=script,
// KESTREL_KEYS and KESTREL_SCREEN (temporary files) and
// KESTREL_CLOCK="2026-03-15 09:05:00" unless env overrides it.
RunResult run_script(const fs::path& program, const fs::path& cwd, const std::string& keys,
                     const std::map<std::string, std::string>& env = {});

// Parses the scripted console's output.
std::vector<Snapshot> parse_snapshots(const std::string& text);

// The directory holding the built programs (build/bin).
fs::path bin_dir();

std::string read_file(const fs::path& p);
// Runs a shell command; output holds its standard output and, unless
// withStderr is false, its standard error.
struct CommandResult {
    int status = -1;  // exit status, -1 when it did not exit
    std::string output;
};
CommandResult run_command(const std::string& command, bool withStderr = true);
// Runs a program with its arguments (no shell between): exit status
// (-1 when it did not exit), and its standard output and standard error
// apart. Standard input is /dev/null.
struct ProgramResult {
    int status = -1;
    std::string out;
    std::string err;
};
ProgramResult run_program(const fs::path& program, const std::vector<std::string>& args);
// build/bin/ledgercheck on a ledger: "" when it is sound (exit status 0),
// else its report.
std::string ledgercheck_report(const fs::path& dir, const std::string& name);
// The first program of that name on PATH; empty when there is none.
fs::path find_program(const std::string& name);
// The first python3 on PATH that imports the module; empty when none does.
fs::path find_python_with(const std::string& module);
// Those of the programs not on PATH, as "a, b"; "" when all are there.
std::string missing_programs(const std::vector<std::string>& names);
// KESTREL_TEST_READERS=required is set (tests/support/readers.h).
bool readers_required();
// tmux is installed (the tests on a real terminal need it).
bool have_tmux();
// A path quoted for the shell.
std::string shell_quote(const fs::path& p);
void write_file(const fs::path& p, const std::string& data);

}  // namespace kestest

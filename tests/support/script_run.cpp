/*
 * Starts programs as child processes and collects what they print, how they end and, for scripted
 * runs, the screens they wrote. Runs that need files of their own put them in a TempDir that lives
 * as long as the call, so the results are read into strings before it returns. run_script writes
 * the keys to a file, passes the file names through the environment and feeds the screen file to
 * parse_snapshots; Snapshot then answers by row and column. The PATH search and the shell helpers
 * serve tests that need outside programs.
 */
#include "tests/support/script_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace kestest {

// A row outside the snapshot counts as empty, so the answer is then n spaces; attr throws for such
// a row instead.
std::string Snapshot::text(int row, int col, int n) const {
    std::string line = row >= 1 && row <= static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row - 1)] : "";
    // rows are UTF-8: step over code points
    std::vector<std::string> cps;
    for (size_t i = 0; i < line.size();) {
        size_t len = 1;
        unsigned char c = static_cast<unsigned char>(line[i]);
        // The lead byte gives the length of the character: 0xE2, which starts a box-drawing
        // character, means three bytes, so one column is one entry of cps.
        if (c >= 0xF0) len = 4; else if (c >= 0xE0) len = 3; else if (c >= 0xC0) len = 2;
        cps.push_back(line.substr(i, len));
        i += len;
    }
    std::string out;
    for (int k = col - 1; k < col - 1 + n; ++k) out += k < static_cast<int>(cps.size()) ? cps[static_cast<size_t>(k)] : " ";
    return out;
}

int Snapshot::attr(int row, int col) const {
    const std::string& line = rows.at(static_cast<size_t>(row - 1));
    // Each column takes two hex digits: column 3 starts at index 4.
    return std::stoi(line.substr(static_cast<size_t>((col - 1) * 2), 2), nullptr, 16);
}

std::string Snapshot::screen() const {
    std::string out;
    for (const auto& r : rows) out += r + "\n";
    return out;
}

TempDir::TempDir() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("kestest-" + std::to_string(rd()) + std::to_string(::getpid()));
    fs::create_directories(path);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

CommandResult run_command(const std::string& command, bool withStderr) {
    CommandResult r;
    FILE* p = ::popen((withStderr ? command + " 2>&1" : command).c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

ProgramResult run_program(const fs::path& program, const std::vector<std::string>& args) {
    TempDir io;
    const fs::path outFile = io.path / "stdout.txt";
    const fs::path errFile = io.path / "stderr.txt";
    std::vector<std::string> words = {program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must be complete before this loop and stay
    // unchanged until execv.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ProgramResult r;
    const pid_t pid = ::fork();
    if (pid < 0) return r;
    // The child leaves by _exit if execv does not replace it, so it neither returns into the test
    // nor runs the destructor of io, which would delete the directory under the parent. Status 126
    // means the redirection failed, 127 that the program could not be started.
    if (pid == 0) {
        if (!std::freopen("/dev/null", "r", stdin) || !std::freopen(outFile.c_str(), "w", stdout) ||
            !std::freopen(errFile.c_str(), "w", stderr))
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int st = 0;
    if (::waitpid(pid, &st, 0) == pid && WIFEXITED(st)) r.status = WEXITSTATUS(st);
    r.out = read_file(outFile);
    r.err = read_file(errFile);
    return r;
}

std::string ledgercheck_report(const fs::path& dir, const std::string& name) {
    const CommandResult r = run_command(shell_quote(bin_dir() / "ledgercheck") + " " + shell_quote(dir) + " " + shell_quote(name));
    return r.status == 0 ? std::string() : r.output.empty() ? "ledgercheck failed" : r.output;
}

namespace {

// Every executable of that name on PATH, in PATH's order.
std::vector<fs::path> programs_on_path(const std::string& name) {
    std::vector<fs::path> found;
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    // The <= lets a last empty entry count: in "/a:" the second pass starts at 3, the size, and
    // looks in the current directory.
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(at, end - at);
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) found.push_back(candidate);
        at = end + 1;
    }
    return found;
}

}  // namespace

fs::path find_program(const std::string& name) {
    const std::vector<fs::path> all = programs_on_path(name);
    return all.empty() ? fs::path() : all.front();
}

std::string missing_programs(const std::vector<std::string>& names) {
    std::string missing;
    for (const auto& n : names)
        if (find_program(n).empty()) missing += (missing.empty() ? "" : ", ") + n;
    return missing;
}

fs::path find_python_with(const std::string& module) {
    // A later python3 may have the module when the first lacks it, so each one is tried by a real
    // import.
    for (const fs::path& python : programs_on_path("python3"))
        if (run_program(python, {"-c", "import " + module}).status == 0) return python;
    return {};
}

bool readers_required() {
    const char* v = std::getenv("KESTREL_TEST_READERS");
    return v && std::string(v) == "required";
}

bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

std::string shell_quote(const fs::path& p) {
    std::string q = "'";
    // A quote inside the path closes the quoted part, adds an escaped quote and opens it again:
    // it's becomes 'it'\''s'.
    for (char c : p.string()) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

void write_file(const fs::path& p, const std::string& data) {
    std::ofstream out(p, std::ios::binary);
    out << data;
}

std::vector<Snapshot> parse_snapshots(const std::string& text) {
    std::vector<Snapshot> snaps;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("=== ", 0) != 0) continue;
        Snapshot s;
        std::istringstream h(line.substr(4));
        std::string beepsWord;
        h >> s.kind >> s.number >> beepsWord >> s.beeps;
        // Rows are taken here without looking at them, so a row that itself starts with "=== " is
        // not read as a header. A text that ends early leaves fewer than 25.
        for (int r = 0; r < 25 && std::getline(in, line); ++r) s.rows.push_back(line);
        snaps.push_back(std::move(s));
    }
    return snaps;
}

fs::path bin_dir() { return fs::path(KES_BIN_DIR); }

RunResult run_script(const fs::path& program, const fs::path& cwd, const std::string& keys,
                     const std::map<std::string, std::string>& env) {
    TempDir io;
    const fs::path keyFile = io.path / "keys.txt";
    const fs::path screenFile = io.path / "screen.txt";
    const fs::path errFile = io.path / "stderr.txt";
    write_file(keyFile, keys);
    std::map<std::string, std::string> e = {
        {"KESTREL_CONSOLE", "script"},
        {"KESTREL_KEYS", keyFile.string()},
        {"KESTREL_SCREEN", screenFile.string()},
        {"KESTREL_CLOCK", "2026-03-15 09:05:00"},
        {"PATH", "/usr/bin:/bin"},
        {"TMPDIR", io.path.string()},
    };
    // Applied after the defaults, so a caller can replace any of them, such as the clock.
    for (const auto& [k, v] : env) e[k] = v;
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::clearenv();
        for (const auto& [k, v] : e) ::setenv(k.c_str(), v.c_str(), 1);
        FILE* err = std::freopen(errFile.c_str(), "w", stderr);
        (void)err;
        std::freopen("/dev/null", "r", stdin);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    RunResult r;
    // A death by signal shows as 128 plus its number, as in shells: signal 9 gives 137.
    // run_program reports -1 instead.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.stderrText = read_file(errFile);
    r.snaps = parse_snapshots(read_file(screenFile));
    return r;
}

}  // namespace kestest

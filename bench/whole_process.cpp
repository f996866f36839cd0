// Whole processes: each run is a fork and exec of a program, timed from
// before the fork until wait4 has its status; its peak memory is the
// kernel's maximum resident set of that process (ru_maxrss), which over an
// exec chain is the largest of the programs it ran.
#include "bench/whole_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/terminal.h"

// POSIX leaves it to the program to declare environ; environment() below reads this process's
// variables from it.
extern char** environ;

namespace kes::bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Where the benched programs are started from, given by the build as a macro. KESTRL,
// ledgerjournal, kes_floor and kes_peak all have to be in it.
const fs::path kBin = KES_BIN_DIR;
// The six files of the ledger BIG. Both test directories get a copy of each, and kes_floor is
// handed the copies of one of them, so its reads are of the same bytes.
const char* const kLedgerFiles[] = {"BIG.GL", "BIG.ACD", "BIG.BUG", "BIG.TRD", "BIG.ACI", "BIG.TRI"};

// What one run gave. The status starts at -1, which counts as a failure, so a run that is no
// process has to set 0 itself, as the in-process scenario does.
struct Sample {
    double ms = 0;
    long rssKiB = 0;
    int status = -1;
};

// The environment of this process with the given variables set over it
// (and those named with a value of "-" removed).
std::vector<std::string> environment(const std::vector<std::pair<std::string, std::string>>& set) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        const std::string name = v.substr(0, v.find('='));
        bool over = false;
        for (const auto& s : set) over = over || s.first == name;
        // A variable that is to be set or removed is left out here, so no inherited entry stands
        // beside the new one. With TERM=linux inherited and TERM set to xterm only TERM=xterm is
        // passed on; a name given as "-" is dropped here and not added below.
        if (!over) out.push_back(v);
    }
    for (const auto& s : set)
        if (s.second != "-") out.push_back(s.first + "=" + s.second);
    return out;
}

// Makes the null-ended array execve takes. The pointers lead into the strings of v, so v has to
// outlive the array and must not be changed while the array is in use.
std::vector<char*> pointers(std::vector<std::string>& v) {
    std::vector<char*> p;
    for (auto& s : v) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Runs one program to its end and returns its time, memory and status. execve searches no PATH, so
// argv[0] is a path, and a relative one would be looked up from cwd, since the child changes
// directory first. Standard error is left as it is, so a program's messages still reach the user.
Sample spawn(std::vector<std::string> argv, std::vector<std::string> env, const fs::path& cwd,
             const fs::path& out = "/dev/null") {
    // The arrays are built before the clock starts and before the fork: their cost is not timed,
    // and the child has only system calls to make before the exec.
    auto av = pointers(argv);
    auto ev = pointers(env);
    Sample s;
    const auto t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // _exit ends the child without flushing the stdio buffers it inherited; exit would print
        // the bench's pending lines a second time. Status 120 tells a failed change of directory
        // from 127, a failed exec.
        if (::chdir(cwd.c_str()) != 0) ::_exit(120);
        const int null = ::open("/dev/null", O_RDWR);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(null, 0);
        ::dup2(o, 1);
        ::execve(av[0], av.data(), ev.data());
        ::_exit(127);
    }
    int st = 0;
    struct rusage ru {};
    ::wait4(pid, &st, 0, &ru);
    // Taken after wait4 has returned, so the time covers the fork, the exec, the program's whole
    // life and its end.
    s.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    s.rssKiB = ru.ru_maxrss;
    // A program killed by a signal gives 128 plus the signal's number, as in a shell: SIGSEGV, 11,
    // becomes 139. Such a run can't be mistaken for a success, which is 0.
    s.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return s;
}

// Sorts its own copy, so the caller's samples keep their order. Of 101 values it returns index 50,
// with 50 on each side; of an even number it takes the upper of the two middle ones, and of none
// 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One line of the table. Each round calls run and then check, so check sees the files that very
// run left on disk.
struct Scenario {
    std::string name;
    std::function<Sample()> run;
    std::function<bool()> check;  // after a run: it did what it claims
    // One time per round; the warming run before the rounds adds none.
    std::vector<double> ms;
    long rssKiB = 0;
    // Set by one bad run and never cleared, so a single failure in 101 rounds marks the whole
    // line.
    bool failed = false;
};

// The stream is a temporary that closes at the end of the statement, so the file is complete
// before a program is started on it. The name hides the system's write in this namespace, which is
// why the pseudo-terminal code calls ::write.
void write(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }

// ---- the terminal side: the programs on a pseudo-terminal ----

// Reads what the program sends until it has been quiet for quietMs (at
// most 10 s): the bytes of one step.
std::string drain(int fd, int quietMs) {
    std::string out;
    // The limit for a program that never falls quiet. It is looked at between reads, so the last
    // wait can run past it by up to quietMs.
    const auto end = Clock::now() + std::chrono::seconds(10);
    char buf[65536];
    while (Clock::now() < end) {
        struct pollfd p = {fd, POLLIN, 0};
        // Each wait starts anew after a read, so it is the gap between two bursts of output that
        // ends the step, not its total length. The quiet time itself is always waited out while
        // the program lives.
        if (::poll(&p, 1, quietMs) <= 0) break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // On Linux a read from the master side fails once the program has closed its side, so a
        // program that has ended stops the loop here.
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

// The screen a terminal shows after the bytes the terminal backend sends
// (cursor moves, attributes, clears, UTF-8 characters; no wrap).
struct MiniTerminal {
    // Kept from one feed to the next, as is the pen: each step draws only its changes, so the
    // bytes of all the steps before are needed to know the screen.
    ScreenCells cells{};
    TerminalPen pen{-1, 0, 0};

    // Walks the bytes once, taking a whole escape sequence or a whole character at each turn.
    // Nothing unfinished is carried over to the next call, so a caller has to feed the complete
    // output of a step, as drain collects it.
    void feed(const std::string& s) {
        static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI colour to PC colour
        for (size_t i = 0; i < s.size();) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == 0x1b && i + 1 < s.size() && s[i + 1] == '[') {
                size_t j = i + 2;
                while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7e)) ++j;
                // A sequence cut off by the end of the bytes has no final letter and is dropped.
                if (j >= s.size()) return;
                const std::string params = s.substr(i + 2, j - i - 2);
                const char f = s[j];
                i = j + 1;
                if (!params.empty() && params[0] == '?') continue;  // modes
                // The numbers between the semicolons, a missing one as 0. There is at least one
                // entry even without parameters: ESC[m gives {0}, a reset, and "12;5" gives {12,
                // 5}.
                std::vector<int> n;
                for (size_t a = 0; a <= params.size();) {
                    size_t b = params.find(';', a);
                    if (b == std::string::npos) b = params.size();
                    n.push_back(b > a ? std::atoi(params.substr(a, b - a).c_str()) : 0);
                    a = b + 1;
                }
                if (f == 'H') {
                    // The terminal counts rows and columns from 1 and the cells from 0; a missing
                    // number or 0 means 1. ESC[12;5H sets row 11, column 4, and ESC[H the top left
                    // corner.
                    pen.row = (n.size() > 0 && n[0] > 0 ? n[0] : 1) - 1;
                    pen.col = (n.size() > 1 && n[1] > 0 ? n[1] : 1) - 1;
                } else if (f == 'J') {
                    // The whole screen is blanked whatever the parameter; the pen keeps its place.
                    cells.fill(Cell{' ', 7});
                } else if (f == 'm') {
                    // Starts from the plain attribute 7 and not from the pen's, so a sequence is
                    // taken to state its colours in full. For 0;97;44 the value goes from 7 to
                    // 0x0F (bright white) and then to 0x1F, the same on blue. A foreground code
                    // clears the bright bit, and a background code keeps the foreground and the
                    // blink bit.
                    int attr = 7;
                    for (int v : n) {
                        if (v == 0) attr = 7;
                        else if (v >= 30 && v <= 37) attr = (attr & 0xF0) | kPc[v - 30];
                        else if (v >= 90 && v <= 97) attr = (attr & 0xF0) | 8 | kPc[v - 90];
                        else if (v >= 40 && v <= 47) attr = (attr & 0x8F) | kPc[v - 40] << 4;
                        else if (v == 5) attr |= 0x80;
                    }
                    pen.attr = attr;
                }
                continue;
            }
            // Control characters are passed over without moving the pen, so a line feed or a
            // carriage return has no effect on where the next character lands.
            if (c == 0x1b || c < 0x20) {
                ++i;
                continue;
            }
            // The lead byte gives the length and the top bits, each following byte six more. E2 95
            // 90 starts as 2, becomes 0x95 and then 0x2550, the double horizontal line. At the end
            // of the bytes the loop stops short and does not read past them.
            size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            char32_t cp = len == 4 ? c & 0x07 : len == 3 ? c & 0x0F : len == 2 ? c & 0x1F : c;
            for (size_t k = 1; k < len && i + k < s.size(); ++k) cp = cp << 6 | (s[i + k] & 0x3F);
            i += len;
            // Plain ASCII keeps its value; other characters are looked up in code page 437, and a
            // negative answer is shown as '?'.
            const int b = cp < 0x80 ? static_cast<int>(cp) : unicode_to_cp437(cp);
            if (pen.row >= 0 && pen.row < kRows && pen.col >= 0 && pen.col < kCols)
                cells[pen.row * kCols + pen.col] = Cell{static_cast<uint8_t>(b < 0 ? '?' : b), static_cast<uint8_t>(pen.attr < 0 ? 7 : pen.attr)};
            // The pen stays in the last column instead of wrapping, so further characters land on
            // that same cell.
            if (pen.col < kCols - 1) ++pen.col;
        }
    }
};

// The cost of one step in three measures. The later check compares sent with sameChange;
// fullRedraw is only printed beside them.
struct HandoverBytes {
    std::string step;
    size_t sent = 0;       // bytes the programs sent to the terminal for the step
    size_t sameChange = 0;  // bytes the same change costs within one program
    size_t fullRedraw = 0;  // bytes of clearing and drawing the new screen whole
};

// The chain on a pseudo-terminal of 80x25: the ledger opened, then each
// step's keys and the bytes sent until the screen is quiet again.
std::vector<HandoverBytes> terminal_bytes(const fs::path& home, const std::string& ledgerDos,
                                          const std::vector<std::pair<std::string, std::string>>& steps) {
    // Returned empty when no pseudo-terminal can be had, which the caller reports as a missed
    // goal.
    std::vector<HandoverBytes> out;
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int fd = -1;
    // An inherited KESTREL_CONSOLE is removed so that it can't choose the console for this run,
    // and the clock is fixed so that the screens don't change with the day.
    std::vector<std::string> env = environment({{"TERM", "xterm"}, {"KESTREL_CONSOLE", "-"},
                                                {"KESTREL_CLOCK", "2026-03-15 09:05:00"}});
    std::vector<std::string> argv = {(kBin / "KESTRL").string()};
    auto av = pointers(argv);
    auto ev = pointers(env);
    const pid_t pid = ::forkpty(&fd, nullptr, nullptr, &ws);
    if (pid < 0) return out;
    if (pid == 0) {
        if (::chdir(home.c_str()) != 0) ::_exit(120);
        ::execve(av[0], av.data(), ev.data());
        ::_exit(127);
    }
    MiniTerminal term;
    auto type = [&](const std::string& keys) {
        [[maybe_unused]] ssize_t w = ::write(fd, keys.data(), keys.size());
    };
    // Each key is sent only after the screen has gone quiet, so its bytes are counted apart from
    // those of the key before. The bytes up to the main menu are fed but not counted: they give
    // the first step its screen to start from.
    term.feed(drain(fd, 300));
    type(ledgerDos + "\r");
    term.feed(drain(fd, 300));
    type("BIG\r");
    term.feed(drain(fd, 300));
    type(" ");
    term.feed(drain(fd, 300));
    for (const auto& [name, keys] : steps) {
        // The screen and the pen are copied before the keys are sent, because feed changes both
        // and the comparison has to start from where the terminal stood.
        const ScreenCells before = term.cells;
        TerminalPen pen = term.pen;
        type(keys);
        const std::string sent = drain(fd, 300);
        term.feed(sent);
        HandoverBytes b;
        b.step = name;
        b.sent = sent.size();
        // The backend's own drawing routine is asked for the change from the old cells to the new,
        // starting at the old pen. A step that sent 1200 bytes where this gives 1180 has sent 20
        // too many.
        std::string same;
        append_screen_changes(same, &before, term.cells, pen);
        b.sameChange = same.size();
        // The sequences that switch to the alternate screen, hide the cursor, stop wrapping, reset
        // the colours and clear. The drawing after them has no earlier screen to compare with and
        // starts from a fresh pen.
        std::string full = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
        TerminalPen none;
        append_screen_changes(full, nullptr, term.cells, none);
        b.fullRedraw = full.size();
        out.push_back(b);
    }
    ::kill(pid, SIGTERM);
    // Takes what the program still sends while it ends, so that it isn't held up by a full
    // terminal buffer while waitpid waits for it.
    drain(fd, 100);
    ::waitpid(pid, nullptr, 0);
    ::close(fd);
    return out;
}

}  // namespace

// Sets up the directories and key files, times the scenarios in turn, then measures memory and
// terminal bytes, and prints the goals last. ledgerDir must not hold the copies of an earlier
// call: copy_file throws when its target exists.
int whole_process(const fs::path& ledgerDir, const std::function<double()>& inProcessOpenTb, std::uintmax_t tbSize,
                  std::uintmax_t bsSize) {
    // The two book directories have the same contents. They differ in their parent: crowd also
    // holds the 20000 empty files, and alone holds nothing else.
    const fs::path base = ledgerDir / "whole";
    const fs::path home = base / "home";
    const fs::path crowd = base / "crowd" / "books";
    const fs::path alone = base / "alone" / "books";
    for (const fs::path& d : {home, crowd, alone}) fs::create_directories(d);
    for (const char* f : kLedgerFiles) {
        fs::copy_file(ledgerDir / f, crowd / f);
        fs::copy_file(ledgerDir / f, alone / f);
    }
    constexpr int kBeside = 20000;
    for (int i = 0; i < kBeside; ++i) write(base / "crowd" / ("entry" + std::to_string(i) + ".dat"), "");

    // the keys: the ledger dialogue of the main module with the typed
    // (upper-case) DOS path, then the reports module
    // the paths as typed with drive C at the host's root, as the programs
    // start (the in-process runs keep their drive table)
    const std::string drives = dos_save_state();
    dos_configure("");
    const std::string crowdDos = host_to_dos(crowd), aloneDos = host_to_dos(alone);
    dos_restore_state(drives);
    std::printf("\nLedger typed as %s (and ...\\ALONE\\BOOKS), the home directory %s\n", crowdDos.c_str(),
                home.c_str());
    // The report names typed here, TB and BS, are the files fresh removes and made looks for.
    // bsKeys goes on from where tbKeys ends, so it is only used appended to it.
    const std::string tbKeys = "{Enter}BIG{Enter}{Space}RT{F10}{F10}M{Enter}TB{Enter}{Enter}";
    const std::string bsKeys = "QB" "M{Enter}BS{Enter}{Enter}";
    auto script = [&](const std::string& name, const std::string& keys) {
        const fs::path p = base / name;
        write(p, keys);
        return p;
    };
    const fs::path tbCrowd = script("tb-crowd.keys", crowdDos + tbKeys);
    const fs::path tbAlone = script("tb-alone.keys", aloneDos + tbKeys);
    const fs::path tbBsCrowd = script("tbbs-crowd.keys", crowdDos + tbKeys + bsKeys);
    auto kestrel = [&](const fs::path& keys) {
        return spawn({(kBin / "KESTRL").string()},
                     environment({{"KESTREL_CONSOLE", "script"}, {"KESTREL_KEYS", keys.string()},
                                  {"KESTREL_SCREEN", "/dev/null"}, {"KESTREL_CLOCK", "2026-03-15 09:05:00"}}),
                     home);
    };
    // Takes away the reports of the run before, so that the check can't pass on an old file; a
    // report that isn't there is no error. It runs before spawn starts its clock and so is not in
    // the time.
    auto fresh = [](const fs::path& dir) {
        fs::remove(dir / "TB.TXT");
        fs::remove(dir / "BS.TXT");
    };
    // Compares the size only. The error code keeps a missing file from throwing and makes it count
    // as not made.
    auto made = [](const fs::path& p, std::uintmax_t size) {
        std::error_code ec;
        return fs::file_size(p, ec) == size && !ec;
    };

    // the same books as a journal for ledger(1)
    const fs::path journal = base / "big.journal";
    const bool haveLedger = ::access("/usr/bin/ledger", X_OK) == 0;
    if (haveLedger) {
        const Sample j = spawn({(kBin / "ledgerjournal").string(), alone.string(), "BIG", "-o", journal.string()},
                               environment({}), base);
        // Only reported: the scenarios that follow are run all the same.
        if (j.status != 0) std::printf("ledgerjournal failed (%d)\n", j.status);
    }

    // The figures below are picked by position: 0 and 1 are the two trial balances, 3 the chained
    // starts and 5 ledger when it is installed. A new scenario put in between would shift them.
    std::vector<Scenario> sc;
    sc.push_back({"open + trial balance to disk, 20000 files beside the ledger's directory",
                  [&] { fresh(crowd); return kestrel(tbCrowd); }, [&] { return made(crowd / "TB.TXT", tbSize); }});
    sc.push_back({"open + trial balance to disk, nothing beside the ledger's directory",
                  [&] { fresh(alone); return kestrel(tbAlone); }, [&] { return made(alone / "TB.TXT", tbSize); }});
    sc.push_back({"open + trial balance, then balance sheet, to disk, 20000 files beside",
                  [&] { fresh(crowd); return kestrel(tbBsCrowd); },
                  [&] { return made(crowd / "TB.TXT", tbSize) && made(crowd / "BS.TXT", bsSize); }});
    // Two hops make three starts: kes_floor runs with 2, replaces itself with 1 and then with 0,
    // which does the reading, here of no files.
    const std::vector<std::string> chainArgs = {(kBin / "kes_floor").string(), "2"};
    std::vector<std::string> floorArgs = chainArgs;
    for (const char* f : kLedgerFiles) floorArgs.push_back((alone / f).string());
    sc.push_back({"three chained starts (exec) of a do-nothing program linked as the programs are",
                  [&] { return spawn(chainArgs, environment({}), home); }, [] { return true; }});
    sc.push_back({"the same, the last start reading the six files whole",
                  [&] { return spawn(floorArgs, environment({}), home); }, [] { return true; }});
    if (haveLedger)
        sc.push_back({"ledger bal (Debian package ledger) on the same books as a journal",
                      [&] { return spawn({"/usr/bin/ledger", "-f", journal.string(), "bal"}, environment({}), base); },
                      [&] { return true; }});

    sc.push_back({"in-process verified open + trial balance to disk (as above), taken in turn with these",
                  [&] { Sample r; r.ms = inProcessOpenTb(); r.status = 0; return r; }, [] { return true; }});
    // Its position depends on whether ledger is installed, so it is taken from the size while this
    // scenario is the last.
    const size_t inProcess = sc.size() - 1;

    // a first run of each makes the settings file and warms the page cache
    for (auto& s : sc) s.run();
    const int runs = 101;
    std::vector<size_t> order(sc.size());
    for (size_t j = 0; j < order.size(); ++j) order[j] = j;
    std::mt19937 shuffler(20261222);
    for (int i = 0; i < runs; ++i) {
        // each round in its own order (the same in every bench), so that no
        // figure always comes right after the same other one: a run after
        // ledger(1) or the in-process figure finds colder caches than one
        // after a run of the same programs
        std::shuffle(order.begin(), order.end(), shuffler);
        for (size_t j : order) {
            Scenario& s = sc[j];
            const Sample r = s.run();
            // The time is kept even for a failed run; the mark on the printed line is what tells
            // the reader.
            if (r.status != 0 || !s.check()) s.failed = true;
            s.ms.push_back(r.ms);
        }
    }

    std::printf("\nWhole processes, median of %d runs taken in turn (one of each, in a shuffled order each\n"
                "round).\n", runs);
    std::printf("  The system's runs: fork and exec of build/bin/KESTRL under the scripted console (keys read\n"
                "  from a file, screens not written), every start and hand-over of the chain KESTRL, KESTRLC1,\n"
                "  KESTRLC3 (hand-over memory file written, exec, read), the typed ledger path looked up from drive C at /,\n"
                "  the six files opened and verified, the report written to disk, until the process has ended.\n");
    for (const auto& s : sc)
        std::printf("  %-84s %7.2f ms%s\n", s.name.c_str(), median(s.ms), s.failed ? "  FAILED" : "");
    const double tbCrowdMs = median(sc[0].ms), tbAloneMs = median(sc[1].ms), chainMs = median(sc[3].ms);
    const double inProcessMs = median(sc[inProcess].ms);
    // The least the same work could take: three starts of an empty program and the work done
    // without any start. With 1.50 and 6.00 ms the floor is 7.50 ms, and a ratio of 1.5 would be
    // 11.25 ms. The scenario that reads the six files is not added, as the in-process run reads
    // them already.
    const double floorMs = chainMs + inProcessMs;
    std::printf("  floor: the three do-nothing starts + the in-process verified open + trial balance to disk\n"
                "         (reading the six files, writing the report), %.2f + %.2f ms          %7.2f ms\n",
                chainMs, inProcessMs, floorMs);

    // peak memory of each program: runs ending in it, through kes_peak (the
    // figure is the largest of the programs the run went through)
    struct Peak { const char* what; std::string keys; };
    const Peak peaks[] = {
        {"KESTRL, KESTRLC1 (ledger opened, main menu)", crowdDos + "{Enter}BIG{Enter}{Space}"},
        {"... and KESTRLC2 (accounts menu)", crowdDos + "{Enter}BIG{Enter}{Space}A"},
        {"... and KESTRLC3 (trial balance, balance sheet to disk)", crowdDos + tbKeys + bsKeys},
        {"... and KESTRLC4 (options)", crowdDos + "{Enter}BIG{Enter}{Space}UO"},
    };
    std::printf("\nPeak memory (ru_maxrss of the run's process, the largest of the programs it went through;\n"
                "largest of 5 runs):\n");
    const fs::path peakOut = base / "peak.out";
    // Runs the command through kes_peak, which prints the figure and passes on the program's
    // status. spawn empties peak.out at each start, so a run that prints nothing leaves kib at -1
    // and no old figure is read. A failed run gives -1 too.
    auto peak_of = [&](std::vector<std::string> argv, const std::vector<std::string>& env, const fs::path& cwd) {
        argv.insert(argv.begin(), (kBin / "kes_peak").string());
        const Sample r = spawn(argv, env, cwd, peakOut);
        std::ifstream in(peakOut);
        long kib = -1;
        in >> kib;
        return r.status == 0 ? kib : -1;
    };
    long worst = 0;
    for (const Peak& p : peaks) {
        const fs::path k = script("peak.keys", p.keys);
        // The largest of the runs so far; -1 after a failure, which also ends the loop.
        long rss = 0;
        for (int i = 0; i < 5 && rss >= 0; ++i) {
            fresh(crowd);
            const long r = peak_of({(kBin / "KESTRL").string()},
                                   environment({{"KESTREL_CONSOLE", "script"}, {"KESTREL_KEYS", k.string()},
                                                {"KESTREL_SCREEN", "/dev/null"}, {"KESTREL_CLOCK", "2026-03-15 09:05:00"}}),
                                   home);
            rss = r < 0 ? -1 : std::max(rss, r);
        }
        if (rss < 0) std::printf("  %-56s FAILED\n", p.what);
        else std::printf("  %-56s %5ld KiB\n", p.what, rss);
        // A failed program counts as 2^30 KiB, a tebibyte, and the maximum carries it through the
        // later programs, so the goal line can't look met.
        worst = rss < 0 ? 1L << 30 : std::max(worst, rss);
    }
    if (haveLedger)
        std::printf("  %-56s %5ld KiB\n", "ledger bal, for comparison",
                    peak_of({"/usr/bin/ledger", "-f", journal.string(), "bal"}, environment({}), base));

    // the terminal: bytes sent for each step on a pseudo-terminal
    fresh(crowd);
    // The steps go on from one another: into the reports menu, into the month menu and back the
    // same way, so their order matters.
    const auto bytes = terminal_bytes(home, crowdDos,
                                      {{"main menu to reports menu (hand-over KESTRLC1 to KESTRLC3)", "R"},
                                       {"reports menu to month menu (within KESTRLC3)", "T"},
                                       {"month menu to reports menu (within KESTRLC3)", "Q"},
                                       {"reports menu to main menu (hand-over KESTRLC3 to KESTRLC1)", "Q"}});
    std::printf("\nBytes sent to an 80x25 pseudo-terminal (TERM=xterm) from the key until the screen is quiet,\n"
                "beside the bytes of the same change from the screen before to the screen after drawn within\n"
                "one program, and of clearing the terminal and drawing the new screen whole:\n");
    // Without a single step measured the answer is NO and not an empty yes.
    bool bytesOk = !bytes.empty();
    for (const auto& b : bytes) {
        std::printf("  %-62s %5zu sent, %5zu same change, %5zu whole\n", b.step.c_str(), b.sent, b.sameChange,
                    b.fullRedraw);
        if (b.sent > b.sameChange) bytesOk = false;
    }

    std::printf("\nGoal (read, not asserted):\n");
    std::printf("  open + trial balance / floor            %5.2f   (at most 1.5)\n", tbCrowdMs / floorMs);
    if (haveLedger) {
        // Position 5 is the ledger scenario only when ledger is installed; without it the
        // in-process run stands there.
        const double ledgerMs = median(sc[5].ms);
        std::printf("  ledger bal / open + trial balance       %5.2f   (at least 5)\n", ledgerMs / tbCrowdMs);
    } else {
        std::printf("  ledger bal: the Debian package ledger is not installed\n");
    }
    std::printf("  20000 files beside / nothing beside      %5.2f   (no slower: about 1)\n", tbCrowdMs / tbAloneMs);
    std::printf("  hand-over sends no more than the same change within one program: %s\n", bytesOk ? "yes" : "NO");
    std::printf("  peak memory of any program               %5.2f MiB (below 8)\n", static_cast<double>(worst) / 1024);
    // Only a failed scenario makes the exit status 1. A missed goal, a failed memory run or too
    // many bytes are printed and leave it at 0.
    bool failed = false;
    for (const auto& s : sc) failed = failed || s.failed;
    if (failed) std::printf("a run FAILED: its figure does not count\n");
    return failed ? 1 : 0;
}

}  // namespace kes::bench

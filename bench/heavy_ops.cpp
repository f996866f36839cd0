// The heavy operations on the full ledger, each a whole process from the
// keys (or the tool), each timed run on a fresh copy of its books, against
// the floor of its own writes: what one run writes is traced once (strace,
// outside the timed runs), and the floor program starts as many times as
// the operation's chain and makes those writes and syncs to new files of
// the same sizes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/whole_process.h"
#include "ledger/chart.h"
#include "ledger/store.h"
#include "platform/dos.h"

namespace kes::bench {

namespace {

// What one run wrote, from its system calls.
struct Writes {
    int starts = 0;  // successful execs: the programs of the chain
    struct File {
        std::string path;
        unsigned long long bytes = 0;
        int fsyncs = 0, fdatasyncs = 0;
    };
    std::vector<File> files;  // regular files written or synced, in the order first touched
    int dirSyncs = 0, renames = 0, removals = 0, dirsMade = 0, dirsRemoved = 0;
    bool traced = false;

    // Searches by path and appends on a miss. The reference lasts only until the next append,
    // which may move the vector's elements.
    File& file(const std::string& p) {
        for (File& f : files)
            if (f.path == p) return f;
        files.push_back({p});
        return files.back();
    }
    unsigned long long bytes() const {
        unsigned long long n = 0;
        for (const File& f : files) n += f.bytes;
        return n;
    }
    int syncs(bool data) const {
        int n = 0;
        for (const File& f : files) n += data ? f.fdatasyncs : f.fsyncs;
        return n;
    }
};

// The path strace -y shows for the first descriptor argument, or "".
std::string fd_path(const std::string& line, size_t call) {
    // Takes the text between the first angle brackets after call: write(3</b/x>, "a", 1) gives
    // /b/x. If either bracket is absent, npos carries through to the empty result.
    const size_t lt = line.find('<', call);
    const size_t gt = lt == std::string::npos ? lt : line.find('>', lt);
    return gt == std::string::npos ? "" : line.substr(lt + 1, gt - lt - 1);
}

long long result_of(const std::string& line) {
    // Searches from the end because the written data shown in the line may itself contain the same
    // characters. A line without a result counts as -1, which parse_trace skips like a failed
    // call.
    const size_t eq = line.rfind(") = ");
    return eq == std::string::npos ? -1 : std::atoll(line.c_str() + eq + 4);
}

// Pipes and sockets are shown without a leading slash, so the first test drops them. Devices, proc
// entries, memory files and files already deleted are left out as well, since the floor only
// repeats writes to named files on disk.
bool is_host_file(const std::string& p) {
    return !p.empty() && p[0] == '/' && p.rfind("/dev/", 0) != 0 && p.rfind("/proc/", 0) != 0 &&
           p.rfind("/memfd:", 0) != 0 && p.find(" (deleted)") == std::string::npos;
}

// Reads the trace line by line, joins calls that were split, drops those that failed and adds the
// rest to the counts by call name. The set of names here has to agree with the trace= list given
// to strace in heavy_operations.
Writes parse_trace(const fs::path& trace) {
    Writes w;
    std::ifstream in(trace);
    std::map<std::string, std::string> pending;  // pid -> a call strace split over two lines
    std::vector<std::string> dirs;               // directories made or synced without writes
    for (std::string line; std::getline(in, line);) {
        const size_t sp = line.find(' ');
        if (sp == std::string::npos) continue;
        const std::string pid = line.substr(0, sp);
        if (line.find("<unfinished ...>") != std::string::npos) {
            // The part kept still begins with the pid, so the joined line has the same layout as
            // an unsplit one and sp stays valid for it.
            pending[pid] = line.substr(0, line.find("<unfinished ...>"));
            continue;
        }
        if (const size_t r = line.find(" resumed>"); r != std::string::npos) {
            // The 9 skips " resumed>". For example "7 fsync(3</b/x> <unfinished ...>" and "7 <...
            // fsync resumed>) = 0" join to "7 fsync(3</b/x> ) = 0", which result_of and fd_path
            // can read.
            line = pending[pid] + line.substr(r + 9);
            pending.erase(pid);
        }
        size_t at = sp + 1;
        while (at < line.size() && line[at] == ' ') ++at;
        const size_t paren = line.find('(', at);
        if (paren == std::string::npos) continue;
        const std::string call = line.substr(at, paren - at);
        const long long res = result_of(line);
        // A failed call changed nothing on disk, so the floor must not repeat it.
        if (res < 0) continue;
        if (call == "execve") {
            ++w.starts;
        } else if (call == "write" || call == "pwrite64" || call == "writev" || call == "pwritev" || call == "pwritev2") {
            const std::string p = fd_path(line, paren);
            // Counts the bytes the call reports as written, not those it was asked to write, so a
            // short write is not overstated.
            if (is_host_file(p)) w.file(p).bytes += static_cast<unsigned long long>(res);
        } else if (call == "fsync" || call == "fdatasync") {
            const std::string p = fd_path(line, paren);
            if (!is_host_file(p)) continue;
            std::error_code ec;
            // The trace is read after the run has ended, when a directory made during it may be
            // gone and is_directory would say no. Such a path is recognised from dirs; otherwise
            // it would be taken for a file of zero bytes.
            if (fs::is_directory(p, ec) || std::find(dirs.begin(), dirs.end(), p) != dirs.end()) {
                ++w.dirSyncs;
            } else {
                Writes::File& f = w.file(p);
                (call == "fsync" ? f.fsyncs : f.fdatasyncs)++;
            }
        } else if (call == "rename" || call == "renameat" || call == "renameat2") {
            ++w.renames;
        } else if (call == "unlink" || call == "unlinkat") {
            // unlinkat removes a directory when given AT_REMOVEDIR, so the flag decides which
            // count it belongs to.
            if (line.find("AT_REMOVEDIR") != std::string::npos) ++w.dirsRemoved;
            else ++w.removals;
        } else if (call == "rmdir") {
            ++w.dirsRemoved;
        } else if (call == "mkdir" || call == "mkdirat") {
            ++w.dirsMade;
            const size_t q = line.find('"', paren);
            const size_t e = q == std::string::npos ? q : line.find('"', q + 1);
            if (e != std::string::npos) {
                std::string p = line.substr(q + 1, e - q - 1);
                // A relative name is joined to the directory shown for the descriptor, so that it
                // matches the full path of a later fsync: mkdirat(5</b>, "n", 0700) is kept as
                // /b/n.
                if (call == "mkdirat" && !p.empty() && p[0] != '/') p = fd_path(line, paren) + "/" + p;
                dirs.push_back(p);
            }
        }
    }
    // Without a single successful exec the trace is absent or useless, and the caller then
    // measures no floor.
    w.traced = w.starts > 0;
    return w;
}

// The floor program's steps for those writes in the directory dir: the
// directories made, each file created and written whole with its syncs,
// the renames and removals done on the floor's own files, the directory
// syncs, the directories removed.
std::vector<std::string> floor_steps(const Writes& w, const fs::path& dir) {
    std::vector<std::string> a;
    auto add = [&](std::initializer_list<std::string> s) { a.insert(a.end(), s); };
    for (int i = 0; i < w.dirsMade; ++i) add({"-M", (dir / ("d" + std::to_string(i))).string()});
    // Holds the current name of each floor file; the renames below update it so that the removals
    // find the files under their last names.
    std::vector<std::string> names;
    for (size_t i = 0; i < w.files.size(); ++i) {
        names.push_back((dir / ("f" + std::to_string(i))).string());
        add({"-w", names.back(), std::to_string(w.files[i].bytes)});
        for (int k = 0; k < w.files[i].fsyncs; ++k) add({"-f"});
        for (int k = 0; k < w.files[i].fdatasyncs; ++k) add({"-d"});
    }
    for (int i = 0; i < w.renames; ++i) {
        // With no file written there is nothing to rename, so an empty one is made first; its size
        // of 0 leaves the byte total unchanged.
        if (names.empty()) add({"-w", (dir / "n").string(), "0"}), names.push_back((dir / "n").string());
        // Renames go round the files in turn: two files and three renames give f0 to f0r, f1 to
        // f1r, then f0r to f0rr.
        std::string& n = names[static_cast<size_t>(i) % names.size()];
        const std::string to = n + "r";
        add({"-m", n, to});
        n = to;
    }
    for (int i = 0; i < w.removals; ++i) {
        // Removals take the files from the front of the list, and the floor's check in
        // heavy_operations relies on that. Once the files run out, each further removal makes an
        // empty file of its own and unlinks it.
        if (static_cast<size_t>(i) < names.size()) {
            add({"-u", names[static_cast<size_t>(i)]});
        } else {
            const std::string extra = (dir / ("u" + std::to_string(i))).string();
            add({"-w", extra, "0", "-u", extra});
        }
    }
    for (int i = 0; i < w.dirSyncs; ++i) add({"-D", dir.string()});
    // Only directories the floor has made can be removed: one made and two removed in the trace
    // give a single -R.
    for (int i = 0; i < std::min(w.dirsMade, w.dirsRemoved); ++i) add({"-R", (dir / ("d" + std::to_string(i))).string()});
    return a;
}

// The rmdir figure uses the same minimum as floor_steps, so the text gives the directory removals
// the floor makes, which can be fewer than those in the trace.
std::string describe(const Writes& w) {
    char b[256];
    std::snprintf(b, sizeof b, "%d start%s, %zu new file%s of %llu bytes in all, %d fsync, %d fdatasync, %d directory "
                  "fsync, %d rename, %d removal, %d mkdir, %d rmdir",
                  w.starts, w.starts == 1 ? "" : "s", w.files.size(), w.files.size() == 1 ? "" : "s", w.bytes(),
                  w.syncs(false), w.syncs(true), w.dirSyncs, w.renames, w.removals, w.dirsMade,
                  std::min(w.dirsMade, w.dirsRemoved));
    return b;
}

// Flushes what the last preparation left (the copy, the removals) so that
// a timed run's syncs write only its own changes.
void settle(const fs::path& dir) {
    // syncfs flushes the whole file system that holds the descriptor, so a read-only handle on the
    // directory is enough. If the directory does not open, the flush is skipped without an error.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

// heavy_operations fills this by position, so the order of the members matters. An empty openKeys
// means that no open-alone figure is taken, as for the import.
struct Op {
    std::string name;
    fs::path master;                    // the books, copied afresh before each run
    fs::path run;                       // where the run works
    std::vector<std::string> argv, env;  // the start, in the home directory
    std::function<bool()> result;       // the operation's result is there
    fs::path openKeys;                  // the keys of the ledger's open alone, for the programs
};

// Opens the books read-only, so that checking a result does not alter it. Any standard exception
// gives -1 and leaves closed untouched; callers therefore preset closed and test the return value.
int live_transactions(const fs::path& dir, const std::string& name, int* closed = nullptr) {
    try {
        auto F = std::make_unique<LedgerFiles>();
        auto L = std::make_unique<OpenLedger>();
        OpenOptions o;
        o.readOnly = true;
        const OpenSummary s = open_ledger_files(dir, name, *F, *L, o);
        if (closed) *closed = closed_months(*L);
        return s.liveTransactions;
    } catch (const std::exception&) {
        return -1;
    }
}

}  // namespace

// Works in phases: describe the operations, trace each once, turn them into scenarios with their
// open and floor, run the shuffled rounds, then print and add the goals. Everything is created
// under base, and the programs start in home. The result is false if a traced run or any scenario
// failed; a machine without strace only loses the floors.
bool heavy_operations(const fs::path& base, const fs::path& home, const HeavyBooks& books, std::vector<Goal>& goals) {
    const fs::path& kBin = bin_dir();
    fs::create_directories(base);
    // The DOS paths in the key files are worked out under this drive configuration. The caller's
    // state is put back once ops is complete, so key files have to be made before that point.
    const std::string drives = dos_save_state();
    dos_configure("");
    auto dos = [&](const fs::path& p) { return host_to_dos(p); };
    // Rebuilds run from nothing, so no change of an earlier run survives. The copy is flat:
    // copy_file throws on a subdirectory, so the master books must consist of plain files. Each
    // copy is synced before the file system is flushed.
    auto fresh = [](const fs::path& master, const fs::path& run) {
        fs::remove_all(run);
        fs::create_directories(run);
        for (const auto& e : fs::directory_iterator(master)) fs::copy_file(e.path(), run / e.path().filename());
        for (const auto& e : fs::directory_iterator(run)) {
            const int fd = ::open(e.path().c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::fsync(fd);
                ::close(fd);
            }
        }
        settle(run);
    };
    // The name must differ for each key file, as a second file of the same name would replace the
    // first before any run reads it.
    auto keys = [&](const std::string& name, const std::string& text) {
        const fs::path p = base / (name + ".keys");
        write_file(p, text);
        return p;
    };
    auto checked = [&](const fs::path& dir, const std::string& name) {
        return spawn({(kBin / "ledgercheck").string(), dir.string(), name}, environment({}), home).status == 0;
    };
    // Follows the DOS path of the books in each key text; the keys of the operation itself come
    // after it.
    const std::string open = "{Enter}BIG{Enter}{Space}";

    std::vector<Op> ops;
    {
        // purge: the transactions up to the end of October (month 10) go
        const fs::path run = base / "purge" / "books";
        const fs::path k = keys("purge", dos(run) + open + "UPO");
        // the transactions dated after October stay (-1: the books did not open, the run fails)
        int after = -1;
        try {
            auto F = std::make_unique<LedgerFiles>();
            auto L = std::make_unique<OpenLedger>();
            OpenOptions o;
            o.readOnly = true;
            // The expected count comes from the master books, which the runs do not change; the
            // run directory is only filled later by fresh.
            open_ledger_files(books.purge, "BIG", *F, *L, o);
            after = 0;
            // Slots count from 1. The comparison is strict, so a transaction dated on the last day
            // of month 10 is not among those expected to stay.
            for (int s = 1; s <= L->transactionSlots; ++s)
                after += L->transactionDays[static_cast<size_t>(s)] > L->monthEnds[10];
        } catch (const std::exception&) {
        }
        // The check copies run and after because this block ends before it is called. The copied
        // checked still refers to home, so the operations can be used only while this function is
        // running.
        ops.push_back({"purge of January to October (KESTRL, KESTRLC1 from the keys)", books.purge, run,
                       {(kBin / "KESTRL").string()}, script_env(k),
                       [=] { return after >= 0 && live_transactions(run, "BIG") == after && checked(run, "BIG"); },
                       keys("purge-open", dos(run) + open)});
    }
    {
        const fs::path run = base / "close" / "books";
        const fs::path k = keys("close", dos(run) + open + "C{Enter}");
        ops.push_back({"close of May, the fifth month (KESTRL, KESTRLC1 from the keys)", books.close, run,
                       {(kBin / "KESTRL").string()}, script_env(k),
                       [=] {
                           // The books start with four months closed, so a run that did nothing
                           // leaves 4 and fails. If the books do not open, the -1 returned fails
                           // the first test.
                           int closed = 0;
                           return live_transactions(run, "BIG", &closed) > 0 && closed == 5 && checked(run, "BIG");
                       },
                       keys("close-open", dos(run) + open)});
    }
    {
        const fs::path run = base / "year" / "books";
        const fs::path k = keys("year", dos(run) + open + "O{Enter}NEXT{Enter}");
        ops.push_back({"next year's ledger NEXT beside it (KESTRL, KESTRLC1 from the keys)", books.nextYear, run,
                       {(kBin / "KESTRL").string()}, script_env(k),
                       [=] {
                           // Starts at -1 so that a ledger that did not open cannot pass for one
                           // with no closed months. Zero transactions are accepted, as NEXT is a
                           // new ledger.
                           int closed = -1;
                           bool aside = false;
                           // A file whose name begins with .KESNEW still lying in the directory
                           // after the run makes the check fail.
                           for (const auto& e : fs::directory_iterator(run))
                               aside = aside || e.path().filename().string().rfind(".KESNEW", 0) == 0;
                           return live_transactions(run, "NEXT", &closed) >= 0 && closed == 0 && !aside &&
                                  checked(run, "NEXT");
                       },
                       keys("year-open", dos(run) + open)});
    }
    {
        // 500 statement rows into the open months May and June
        const fs::path run = base / "import" / "books";
        const fs::path statement = base / "statement.csv";
        std::string csv = "Date,Description,Amount\n";
        for (int i = 0; i < 500; ++i) {
            char row[96];
            // Rows 0 to 249 fall in May and 250 to 499 in June, on days 1 to 28, since 249 / 9 is
            // 27. Every third amount is positive: row 0 is 1993-05-01 with 100.00, row 499 is
            // 1993-06-28 with -599.99.
            std::snprintf(row, sizeof row, "1993-%02d-%02d,STATEMENT ROW %d,%s%d.%02d\n", 5 + i / 250, 1 + i % 250 / 9,
                          i, i % 3 == 0 ? "" : "-", 100 + i, i % 100);
            csv += row;
        }
        write_file(statement, csv);
        // Counted in the master books; the run must then hold exactly 500 more, so a skipped or
        // doubled row fails the check.
        const int before = live_transactions(books.import, "BIG");
        ops.push_back({"import of 500 bank-statement rows (ledgerimport --apply)", books.import, run,
                       {(kBin / "ledgerimport").string(), run.string(), "BIG", statement.string(), "--bank", "800.00",
                        "--other", "100.00", "--apply"},
                       environment({}),
                       [=] { return before >= 0 && live_transactions(run, "BIG") == before + 500 && checked(run, "BIG"); }});
    }
    dos_restore_state(drives);

    // what each writes: one run under strace, outside the timed runs
    const bool haveStrace = ::access("/usr/bin/strace", X_OK) == 0;
    // Runs parallel to ops. Without strace the entries keep traced at false, and no floor is built
    // for them.
    std::vector<Writes> writes(ops.size());
    bool ok = true;
    for (size_t i = 0; i < ops.size() && haveStrace; ++i) {
        Op& op = ops[i];
        fresh(op.master, op.run);
        const fs::path trace = base / ("trace" + std::to_string(i) + ".txt");
        // the same start as the timed one, under strace
        std::vector<std::string> argv = op.argv;
        // -f follows child processes, -y prints the paths that fd_path reads, and "--" ends
        // strace's own options. strace writes the trace file itself, so that output does not
        // appear among the traced calls.
        argv.insert(argv.begin(), {"/usr/bin/strace", "-f", "-qq", "-y", "-o", trace.string(), "-e",
                                   "trace=execve,write,pwrite64,writev,pwritev,pwritev2,fsync,fdatasync,rename,"
                                   "renameat,renameat2,unlink,unlinkat,rmdir,mkdir,mkdirat", "--"});
        // strace passes on the exit status of the program it ran, so the status can be tested as
        // in a timed run.
        const Sample s = spawn(argv, op.env, home);
        writes[i] = parse_trace(trace);
        if (s.status != 0 || !op.result() || !writes[i].traced) {
            std::printf("the traced run of %s FAILED (status %d)\n", op.name.c_str(), s.status);
            // Clearing the flag keeps a floor from being built on the writes of a failed run.
            writes[i].traced = false;
            ok = false;
        }
    }

    std::vector<Scenario> sc;
    // Positions in sc rather than pointers, because sc grows and may move its elements; -1 means
    // the operation has no such figure.
    std::vector<int> opAt(ops.size(), -1), floorAt(ops.size(), -1), openAt(ops.size(), -1);
    for (size_t i = 0; i < ops.size(); ++i) {
        const Op op = ops[i];
        opAt[i] = static_cast<int>(sc.size());
        // The books are copied afresh before every run, the warm-up included, since the operation
        // changes them. fresh is held by reference and must therefore outlive run_rounds.
        sc.push_back({op.name, [op, home] { return spawn(op.argv, op.env, home); }, op.result,
                      [op, &fresh] { fresh(op.master, op.run); }});
        if (!op.openKeys.empty()) {
            // the same start and open of the same books, and nothing else
            const int live = live_transactions(op.master, "BIG");
            // Uses the operation's own run directory, because that is the path in its key file.
            // Both scenarios rebuild it first, so the shuffled order does not matter. The check
            // expects the number of live transactions to be the master's.
            openAt[i] = static_cast<int>(sc.size());
            sc.push_back({"  the open alone (the same programs and books, to the main menu)",
                          [op, home] { return spawn(op.argv, script_env(op.openKeys), home); },
                          [op, live] { return live_transactions(op.run, "BIG") == live; },
                          [op, &fresh] { fresh(op.master, op.run); }});
        }
        if (!writes[i].traced) continue;
        const fs::path dir = base / ("floor" + std::to_string(i));
        const Writes& w = writes[i];
        // The choice of program depends on position: index 3 is the import, so adding or moving an
        // operation means adjusting this test. The number passed is one less than the traced
        // starts because spawn makes the first itself; a chain of two passes 1.
        std::vector<std::string> argv = {(kBin / (i == 3 ? "kes_floor_tool" : "kes_floor")).string(),
                                         std::to_string(std::max(0, w.starts - 1))};
        const std::vector<std::string> steps = floor_steps(w, dir);
        argv.insert(argv.end(), steps.begin(), steps.end());
        const std::vector<Writes::File> files = w.files;
        floorAt[i] = static_cast<int>(sc.size());
        sc.push_back({"  its floor", [argv, home] { return spawn(argv, environment({}), home); },
                      [dir, files, removed = w.removals] {
                          // the files the floor made and kept are there with their sizes
                          std::uintmax_t all = 0;
                          // Compares total sizes, not single files. floor_steps removes from the
                          // front, so the sum wanted begins at index removed: files of 10, 20 and
                          // 30 bytes with one removal must leave 50.
                          for (const auto& e : fs::directory_iterator(dir))
                              if (e.is_regular_file()) all += e.file_size();
                          unsigned long long want = 0;
                          for (size_t f = static_cast<size_t>(removed); f < files.size(); ++f) want += files[f].bytes;
                          return all == want;
                      },
                      [dir] {
                          // The floor has to create new files, so those of its previous run go
                          // first, and settle keeps their removal out of the timed syncs.
                          fs::remove_all(dir);
                          fs::create_directories(dir);
                          settle(dir);
                      }});
    }
    // An odd number gives a true middle value, the sixteenth of 31. The warm-up comes on top and
    // is not timed.
    const int rounds = 31;
    run_rounds(sc, rounds, 20270103);

    std::printf("\nHeavy operations on the full ledger (300 accounts), median of %d rounds in shuffled order, each\n"
                "run on a fresh copy of its books (copied, synced and the file system flushed before, untimed).\n"
                "The books: purge, ten months closed, 1200 transactions; close, four closed, 1200; next year,\n"
                "twelve closed, 1200; import, four closed, 700 (room for the 500 rows).\n"
                "Each floor: the floor program (kes_floor, linked as the programs are; kes_floor_tool for the\n"
                "tool, linked as the tools are) started as many times as the operation's chain (exec), making\n"
                "the writes one traced run of the operation made (strace -f, outside the timed runs): the same\n"
                "number of new files, each written whole in one write with the bytes the operation wrote to\n"
                "that file, the same fsync and fdatasync calls on them, renames, removals, directories made\n"
                "and removed, directory fsyncs. Nothing read, nothing computed.\n", rounds);
    // Prints a figure and also folds its failure into the function's result, so a scenario that is
    // not printed through here would not affect the result.
    auto line = [&](const Scenario& x) {
        std::printf("  %-76s %8.2f ms%s\n", x.name.c_str(), x.median_ms(), x.failed ? "  FAILED" : "");
        ok = ok && !x.failed;
    };
    for (size_t i = 0; i < ops.size(); ++i) {
        const Scenario& op = sc[static_cast<size_t>(opAt[i])];
        // Cuts the name at the first " (", which turns the close into "close of May, the fifth
        // month" for the goals.
        const std::string shortName = op.name.substr(0, op.name.find(" ("));
        line(op);
        if (openAt[i] >= 0) line(sc[static_cast<size_t>(openAt[i])]);
        if (floorAt[i] < 0) {
            std::printf("    its floor: not measured (%s)\n", haveStrace ? "the traced run failed" : "no strace");
            // The goal is still listed, so that a floor left out is visible in the summary.
            goals.push_back({shortName + " / its floor", "not measured", "at most 2"});
            continue;
        }
        const Scenario& fl = sc[static_cast<size_t>(floorAt[i])];
        std::printf("    what it writes: ");
        for (size_t f = 0; f < writes[i].files.size(); ++f) {
            const auto& x = writes[i].files[f];
            std::printf("%s%s %llu B", f ? ", " : "", fs::path(x.path).filename().c_str(), x.bytes);
            if (x.fsyncs) std::printf(" %d fsync", x.fsyncs);
            if (x.fdatasyncs) std::printf(" %d fdatasync", x.fdatasyncs);
        }
        std::printf("\n    its floor: %s\n", describe(writes[i]).c_str());
        line(fl);
        // ratio gives FAILED instead of a number if either side failed. The aim is only text
        // beside the figure and does not affect the result.
        goals.push_back({shortName + " / its floor", ratio(op, fl), "at most 2"});
    }
    return ok;
}

}  // namespace kes::bench

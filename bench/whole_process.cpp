// Whole processes: each run is a fork and exec of a program, timed from
// before the fork until wait4 has its status; its peak memory is the
// kernel's maximum resident set of that process (ru_maxrss), which over an
// exec chain is the largest of the programs it ran.
#include "bench/whole_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace kes::bench {

namespace {

// One list serves three uses below: the copies made for the three directories, the -r arguments of
// the floor program and the files dropped before cold runs. The floor therefore reads the same
// files the ledger program is given.
const char* const kLedgerFiles[] = {"BIG.GL", "BIG.ACD", "BIG.BUG", "BIG.TRD", "BIG.ACI", "BIG.TRI"};

// Empties the page cache before a cold run: the kernel's drop_caches (as
// root), else each given file's cached pages dropped (posix_fadvise).
enum class ColdMode { None, DropCaches, Fadvise };

// Finds out by trying which way of emptying the cache works here, strongest first. "off" ends the
// search at once, "fadvise" skips the kernel file, and any other value is treated like an unset
// variable. The first probe is a real drop: when it succeeds the page cache has already been
// emptied once.
ColdMode cold_mode() {
    const char* want = std::getenv("KES_BENCH_COLD");  // "fadvise" or "off" to choose
    if (want && std::strcmp(want, "off") == 0) return ColdMode::None;
    if (!(want && std::strcmp(want, "fadvise") == 0)) {
        const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
        // Without the right to write this file the open fails, and control falls through to the
        // posix_fadvise probe instead of giving up.
        if (fd >= 0) {
            ::sync();
            const bool ok = ::write(fd, "3\n", 2) == 2;
            ::close(fd);
            if (ok) return ColdMode::DropCaches;
        }
    }
    // the fallback works where this process may read the files
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    // posix_fadvise returns an error number rather than -1, so success is a comparison with 0.
    // Offset 0 with length 0 covers the file to its end.
    const bool ok = fd >= 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    if (fd >= 0) ::close(fd);
    return ok ? ColdMode::Fadvise : ColdMode::None;
}

// Returns true when no drop that was tried has failed. DropCaches works on the whole system and
// ignores files; otherwise the list is walked file by file. The caller handles ColdMode::None
// itself and does not come here with it.
bool drop_cache(ColdMode mode, const std::vector<fs::path>& files) {
    if (mode == ColdMode::DropCaches) {
        ::sync();
        const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && ::write(fd, "3\n", 2) == 2;
        if (fd >= 0) ::close(fd);
        return ok;
    }
    bool ok = true;
    for (const fs::path& f : files) {
        const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
        // A file that cannot be opened is passed over and does not count as a failure, because the
        // caller lists paths that may not exist, such as /usr/bin/ledger.
        if (fd < 0) continue;
        ::fdatasync(fd);  // only clean pages are dropped
        // The call stands left of && so that it is made for this file even when an earlier one
        // failed, while a single failure still keeps ok false to the end.
        ok = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0 && ok;
        ::close(fd);
    }
    return ok;
}

void print_scenarios(const std::vector<Scenario>& sc) {
    for (const auto& s : sc)
        std::printf("  %-86s %8.2f ms%s\n", s.name.c_str(), s.median_ms(), s.failed ? "  FAILED" : "");
}

}  // namespace

// Runs in one long sequence: lay out the directories, write the key scripts, define the scenarios,
// time them warm, then cold, then measure peak memory, and last hand over to terminal_figures and
// heavy_operations. The goals gathered on the way are printed at the end and do not affect the
// result; failed does, giving exit status 1.
int whole_process(const fs::path& ledgerDir, const std::function<double()>& inProcessOpenTb, std::uintmax_t tbSize,
                  std::uintmax_t bsSize, const HeavyBooks& heavy) {
    const fs::path& kBin = bin_dir();
    const fs::path base = ledgerDir / "whole";
    const fs::path home = base / "home";
    const fs::path crowd = base / "crowd" / "books";    // 20000 files in crowd/
    const fs::path inside = base / "inside" / "books";  // 20000 files beside the ledger's
    const fs::path alone = base / "alone" / "books";    // nothing else
    // The directories must exist before the copies and key scripts are written into them.
    for (const fs::path& d : {home, crowd, inside, alone}) fs::create_directories(d);
    // copy_file without options throws when the target exists, so the directories under whole must
    // not still hold these files from an earlier run.
    for (const char* f : kLedgerFiles)
        for (const fs::path& d : {crowd, inside, alone}) fs::copy_file(ledgerDir / f, d / f);
    constexpr int kCrowd = 20000;
    // Makes entry0.dat to entry19999.dat twice, once next to the books directory and once within
    // it. The files are empty: what is being tested is the number of directory entries, not their
    // contents.
    for (int i = 0; i < kCrowd; ++i) {
        const std::string name = "entry" + std::to_string(i) + ".dat";
        write_file(base / "crowd" / name, "");
        write_file(inside / name, "");
    }

    // the keys: the ledger dialogue of the main module with the typed
    // (upper-case) DOS path, then the reports module; the paths as typed
    // with drive C at the host's root, as the programs start (the
    // in-process runs keep their drive table)
    const std::string drives = dos_save_state();
    // The three DOS names have to be worked out between this call and dos_restore_state, since
    // they depend on the drive setup in force at that moment.
    dos_configure("");
    const std::string crowdDos = host_to_dos(crowd), insideDos = host_to_dos(inside), aloneDos = host_to_dos(alone);
    dos_restore_state(drives);
    std::printf("\nLedger typed as %s (and ...\\INSIDE\\BOOKS, ...\\ALONE\\BOOKS), the home directory %s\n",
                crowdDos.c_str(), home.c_str());
    const std::string tbKeys = "{Enter}BIG{Enter}{Space}RT{F10}{F10}M{Enter}TB{Enter}{Enter}";
    // These keys continue a session that tbKeys has already brought to the reports, so they are
    // used only appended to tbKeys.
    const std::string bsKeys = "QB" "M{Enter}BS{Enter}{Enter}";
    auto script = [&](const std::string& name, const std::string& keys) {
        const fs::path p = base / name;
        write_file(p, keys);
        return p;
    };
    const fs::path tbCrowd = script("tb-crowd.keys", crowdDos + tbKeys);
    const fs::path tbInside = script("tb-inside.keys", insideDos + tbKeys);
    const fs::path tbAlone = script("tb-alone.keys", aloneDos + tbKeys);
    const fs::path tbBsCrowd = script("tbbs-crowd.keys", crowdDos + tbKeys + bsKeys);
    auto kestrel = [&](const fs::path& keys) { return spawn({(kBin / "KESTRL").string()}, script_env(keys), home); };
    // Removes the reports of the previous run. Without this the has_size checks could be met by an
    // old TB.TXT or BS.TXT although the new run wrote nothing. A missing file is no error for
    // fs::remove, so the first run passes too.
    auto fresh = [](const fs::path& dir) {
        fs::remove(dir / "TB.TXT");
        fs::remove(dir / "BS.TXT");
    };

    // the same books as a journal for ledger(1) and hledger(1)
    const fs::path journal = base / "big.journal";
    const Sample j = spawn({(kBin / "ledgerjournal").string(), alone.string(), "BIG", "-o", journal.string()},
                           environment({}), base);
    // Exit status 0 is not enough; the journal must also be there, since both bal commands and the
    // cold runs of ledger read it.
    const bool haveJournal = j.status == 0 && fs::exists(journal);
    if (!haveJournal) std::printf("ledgerjournal FAILED (status %d): no ledger bal or hledger bal figures\n", j.status);
    const bool haveLedger = haveJournal && ::access("/usr/bin/ledger", X_OK) == 0;
    const bool haveHledger = haveJournal && ::access("/usr/bin/hledger", X_OK) == 0;
    const fs::path balOut = base / "bal.out";
    // The bal reports have no size known beforehand as TB.TXT has, so more than 1000 bytes of
    // output is taken as a report having been printed.
    auto printed = [&] { return fs::exists(balOut) && fs::file_size(balOut) > 1000; };

    // the bare floor: three chained starts, the last reading the six
    // files whole and writing a new file of the trial balance's size
    std::vector<std::string> floorArgs = {(kBin / "kes_floor").string(), "2"};
    for (const char* f : kLedgerFiles) {
        floorArgs.push_back("-r");
        floorArgs.push_back((alone / f).string());
    }
    const fs::path floorReport = alone / "FLOOR.TXT";
    // The floor writes tbSize bytes, the size of the trial balance, so that both sides of the
    // ratio carry the same amount of output.
    floorArgs.insert(floorArgs.end(), {"-w", floorReport.string(), std::to_string(tbSize)});

    // A scenario is a name, a function that makes one run and, where there is something to verify,
    // a check of what the run left behind. The functions capture the locals here by reference, so
    // the scenarios must not outlive this call.
    std::vector<Scenario> sc;
    // These values are positions in sc, so their order must be that of the push_back calls below.
    // A new scenario needs its name here at the same place, or the ratios compare the wrong runs.
    enum { kQuiet, kBeside, kInside, kTbBs, kFloor, kChain, kLedger, kHledger, kInProcess, kInsideFloor };
    sc.push_back({"open + trial balance to disk, a quiet directory (nothing else in it or beside it)",
                  [&] { fresh(alone); return kestrel(tbAlone); }, [&] { return has_size(alone / "TB.TXT", tbSize); }});
    sc.push_back({"open + trial balance to disk, 20000 files beside the ledger's directory",
                  [&] { fresh(crowd); return kestrel(tbCrowd); }, [&] { return has_size(crowd / "TB.TXT", tbSize); }});
    sc.push_back({"open + trial balance to disk, 20000 files inside the ledger's directory",
                  [&] { fresh(inside); return kestrel(tbInside); }, [&] { return has_size(inside / "TB.TXT", tbSize); }});
    sc.push_back({"open + trial balance, then balance sheet, to disk, 20000 files beside",
                  [&] { fresh(crowd); return kestrel(tbBsCrowd); },
                  [&] { return has_size(crowd / "TB.TXT", tbSize) && has_size(crowd / "BS.TXT", bsSize); }});
    sc.push_back({"bare floor: 3 chained starts, the last reads the 6 files, writes a report-sized file",
                  [&] { fs::remove(floorReport); return spawn(floorArgs, environment({}), home); },
                  [&] { return has_size(floorReport, tbSize); }});
    sc.push_back({"three chained starts (exec) of the do-nothing program alone",
                  [&] { return spawn({(kBin / "kes_floor").string(), "2"}, environment({}), home); }});
    sc.push_back({"ledger bal (Debian package ledger) on the same books as a journal",
                  [&] { return spawn({"/usr/bin/ledger", "-f", journal.string(), "bal"}, environment({}), base, balOut); },
                  printed});
    sc.push_back({"hledger bal (Debian package hledger) on the same journal",
                  [&] { return spawn({"/usr/bin/hledger", "-f", journal.string(), "bal"}, environment({}), base, balOut); },
                  printed});
    // No process is started here: the callback does its own timing, and the sample is filled in by
    // hand with status 0.
    sc.push_back({"in-process verified open + trial balance to disk (as above), taken in turn with these",
                  [&] { Sample r; r.ms = inProcessOpenTb(); r.status = 0; return r; }});
    // the floor of the crowded directory: the bare floor with the 20000-file
    // directory read whole twice, as the two screens that list it do (the
    // ledger dialogue in KESTRLC1, the output-file dialogue in KESTRLC3)
    std::vector<std::string> insideFloorArgs = floorArgs;
    // The listed directory is the crowded one, while the six files are still read from the quiet
    // one. The difference from the bare floor is thus the cost of two directory reads.
    insideFloorArgs.insert(insideFloorArgs.end(), {"-l", inside.string(), "-l", inside.string()});
    sc.push_back({"bare floor + 2 reads of the 20000-file directory (one per screen that lists it)",
                  [&] { fs::remove(floorReport); return spawn(insideFloorArgs, environment({}), home); },
                  [&] { return has_size(floorReport, tbSize); }});
    // the programs that are missing are left out of the rounds
    std::vector<Scenario> rounds;
    // Maps a position in sc to its position in rounds, with -1 for a scenario left out. If both
    // ledger and hledger are missing, kInProcess (8) maps to 6 and kInsideFloor (9) to 7.
    std::vector<int> at(sc.size(), -1);
    for (size_t i = 0; i < sc.size(); ++i) {
        if ((i == kLedger && !haveLedger) || (i == kHledger && !haveHledger)) continue;
        at[i] = static_cast<int>(rounds.size());
        rounds.push_back(sc[i]);
    }
    // An odd number of rounds has a single middle value for the median.
    const int runs = 61;
    // The samples are collected in rounds, whose entries are copies. From here on the figures must
    // be read from rounds, through fig, and not from sc.
    run_rounds(rounds, runs, 20261222);
    // Must not be asked for a scenario that was left out, as its -1 would become a huge index.
    // That is why the uses with kLedger and kHledger stand behind haveLedger and haveHledger.
    auto fig = [&](int i) -> const Scenario& { return rounds[static_cast<size_t>(at[static_cast<size_t>(i)])]; };

    std::printf("\nWhole processes, warm page cache, median of %d rounds (one run of each per round, in an\n"
                "order shuffled anew each round).\n", runs);
    std::printf("  KESTREL's runs: fork and exec of build/bin/KESTRL under the scripted console (keys read\n"
                "  from a file, screens not written), every start and hand-over of the chain KESTRL, KESTRLC1,\n"
                "  KESTRLC3, the typed ledger path looked up from drive C at /, the six files opened and\n"
                "  verified, the report written to disk, until the process has ended.\n"
                "  The bare floor: the same three starts of a do-nothing static program (kes_floor, linked as\n"
                "  the programs are; exec only, no state passed), the last reading the six ledger files whole\n"
                "  and writing a new file of the trial balance's size: nothing of KESTREL's own work.\n");
    print_scenarios(rounds);
    if (!haveLedger) std::printf("  ledger bal: not measured, /usr/bin/ledger is not installed\n");
    if (!haveHledger) std::printf("  hledger bal: not measured, /usr/bin/hledger is not installed\n");

    // Collects the lines printed at the very end; the cold part, the peak memory and the two later
    // sections add to the same list.
    std::vector<Goal> goals;
    // The quiet run is the common yardstick: it divides the bal figures and the crowded runs, and
    // is itself divided by the floor.
    const Scenario& quiet = fig(kQuiet);
    if (haveLedger) goals.push_back({"ledger bal / open + trial balance", ratio(fig(kLedger), quiet), "at least 6"});
    else goals.push_back({"ledger bal / open + trial balance", "not measured (no ledger)", "at least 6"});
    if (haveHledger) goals.push_back({"hledger bal / open + trial balance", ratio(fig(kHledger), quiet), "(no goal)"});
    goals.push_back({"open + trial balance / bare floor", ratio(quiet, fig(kFloor)), "at most 1.5"});
    goals.push_back({"20000 files beside / quiet directory", ratio(fig(kBeside), quiet), "(no goal; about 1)"});
    goals.push_back({"20000 files inside / quiet directory", ratio(fig(kInside), quiet), "at most 1.2"});
    {
        // the least that ratio can be while both screens list the directory:
        // the quiet run plus the two reads the floor measured
        const Scenario &in = fig(kInsideFloor), &bare = fig(kFloor);
        std::string least = "FAILED";
        // With a quiet run of 10 ms, a bare floor of 8 ms and a floor with two listings of 12 ms,
        // the result is (10 + 12 - 8) / 10 = 1.40. One failed run among the three leaves "FAILED"
        // standing, and the test for a positive median prevents a division by zero.
        if (!in.failed && !bare.failed && !quiet.failed && quiet.median_ms() > 0) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f",
                          (quiet.median_ms() + in.median_ms() - bare.median_ms()) / quiet.median_ms());
            least = buf;
        }
        goals.push_back({"  the least it can be: quiet + two directory reads", least,
                         "(the two screens that list it)"});
    }
    bool failed = any_failed(rounds);

    // cold: the page cache emptied before each run
    const ColdMode mode = cold_mode();
    if (mode == ColdMode::None) {
        std::printf("\nCold page cache: not measured (neither /proc/sys/vm/drop_caches nor posix_fadvise could\n"
                    "drop the cached pages here)\n");
        goals.push_back({"cold open + trial balance / cold bare floor", "not measured", "at most 2"});
    } else {
        // The list matters for the posix_fadvise way alone. Whatever a cold run reads and is
        // missing here would stay cached in that mode, so a new input of these scenarios belongs
        // in it.
        std::vector<fs::path> files = {kBin / "KESTRL", kBin / "KESTRLC1.OVL", kBin / "KESTRLC3.OVL",
                                       kBin / "kes_floor", tbAlone, home / "KEST.DAT", "/usr/bin/ledger", journal};
        for (const char* f : kLedgerFiles) files.push_back(alone / f);
        // Positions in cold are fixed and used by coldRatio: 0 is the ledger program, 1 its floor,
        // 2 and 3 the stripped pair when there is one, and ledger bal comes last.
        std::vector<Scenario> cold = {rounds[static_cast<size_t>(at[kQuiet])], rounds[static_cast<size_t>(at[kFloor])]};
        cold[0].name = "open + trial balance to disk, a quiet directory, the build's programs";
        cold[1].name = "bare floor, the build's kes_floor";
        // the programs as installed: stripped copies in one directory, where
        // they find one another, beside a stripped floor program
        const fs::path stripped = base / "stripped";
        fs::create_directories(stripped);
        bool haveStripped = ::access("/usr/bin/strip", X_OK) == 0;
        // All the programs must be stripped for the stripped pair to be run. The first failure
        // clears haveStripped and the next turn leaves the loop. The -o option writes the result
        // to a new file, so the build's own programs stay as they are.
        for (const char* p : {"KESTRL", "KESTRLC1.OVL", "KESTRLC2.OVL", "KESTRLC3.OVL", "KESTRLC4.OVL", "kes_floor"}) {
            if (!haveStripped) break;
            haveStripped = spawn({"/usr/bin/strip", "-o", (stripped / p).string(), (kBin / p).string()},
                                 environment({}), base).status == 0;
            files.push_back(stripped / p);
        }
        if (haveStripped) {
            cold.push_back({"open + trial balance to disk, a quiet directory, stripped copies of the programs",
                            [&] { fresh(alone); return spawn({(stripped / "KESTRL").string()}, script_env(tbAlone), home); },
                            [&] { return has_size(alone / "TB.TXT", tbSize); }});
            std::vector<std::string> strippedFloor = floorArgs;
            strippedFloor[0] = (stripped / "kes_floor").string();
            // strippedFloor is captured by value because it belongs to this inner block, while the
            // function is called after the block has ended. The other captures live long enough to
            // be references.
            cold.push_back({"bare floor, a stripped copy of kes_floor",
                            [&, strippedFloor] { fs::remove(floorReport); return spawn(strippedFloor, environment({}), home); },
                            [&] { return has_size(floorReport, tbSize); }});
        }
        // Has to be added last, since its figures are found at cold.size() - 1 whether or not the
        // stripped pair is present.
        if (haveLedger) cold.push_back(rounds[static_cast<size_t>(at[kLedger])]);
        // Entries copied from rounds bring their warm samples and failure mark along. Both are
        // cleared, or the cold medians would be mixed with warm times.
        for (auto& s : cold) {
            s.ms.clear();
            s.failed = false;
        }
        bool dropped = true;
        const int coldRuns = 7;
        // drop_cache stands left of && so that the cache is still emptied after an earlier
        // failure, and dropped remembers that failure for the whole series.
        run_rounds(cold, coldRuns, 20270102, false, [&] { dropped = drop_cache(mode, files) && dropped; });
        std::printf("\nCold page cache, median of %d rounds in shuffled order, the cache emptied before each run\n"
                    "(%s):\n", coldRuns,
                    mode == ColdMode::DropCaches
                        ? "sync, then 3 written to /proc/sys/vm/drop_caches: every program, library and file"
                        : "posix_fadvise DONTNEED on KESTREL's programs, the floor programs, the six files,\n"
                          "the key file and settings, ledger's program and the journal; not ledger's libraries");
        print_scenarios(cold);
        if (!haveStripped) std::printf("  stripped copies: not measured (strip(1) is missing or failed)\n");
        if (!dropped) std::printf("  the cache could not be dropped before every run: the figures are not cold\n");
        // One drop that failed spoils all the cold ratios, not just that of the run concerned,
        // because the medians may then contain warm times.
        auto coldRatio = [&](size_t a, size_t b) { return dropped ? ratio(cold[a], cold[b]) : std::string("FAILED"); };
        goals.push_back({"cold open + trial balance / cold bare floor", coldRatio(0, 1), "at most 2"});
        if (haveStripped)
            goals.push_back({"  the same, stripped copies of both", coldRatio(2, 3), "at most 2"});
        if (haveLedger) {
            goals.push_back({"cold ledger bal / cold open + trial balance", coldRatio(cold.size() - 1, 0), "(no goal)"});
            if (haveStripped)
                goals.push_back({"  the same, stripped copies", coldRatio(cold.size() - 1, 2), "(no goal)"});
        }
        // A cache that could not be dropped counts as a failed run and makes the exit status 1,
        // unlike ColdMode::None, which is just reported as not measured.
        failed = failed || any_failed(cold) || !dropped;
    }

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
    // Puts kes_peak in front of the command, and reads the figure in KiB from the file its output
    // went to. argv is taken by value, so the insertion does not reach the caller. A run that did
    // not end with status 0 gives -1.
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
        long rss = 0;
        // Keeps the largest of five runs. A failed run sets rss to -1, which also ends the loop,
        // so one failure marks the whole line FAILED.
        for (int i = 0; i < 5 && rss >= 0; ++i) {
            fresh(crowd);
            const long r = peak_of({(kBin / "KESTRL").string()}, script_env(k), home);
            rss = r < 0 ? -1 : std::max(rss, r);
        }
        if (rss < 0) std::printf("  %-56s FAILED\n", p.what);
        else std::printf("  %-56s %5ld KiB\n", p.what, rss);
        // After a failure worst becomes 2^30 KiB, printed below as 1048576.00 MiB, and a later
        // program cannot bring it down again. The goal of 8 MiB can then not appear to be met.
        worst = rss < 0 ? 1L << 30 : std::max(worst, rss);
    }
    if (haveLedger)
        std::printf("  %-56s %5ld KiB\n", "ledger bal, for comparison",
                    peak_of({"/usr/bin/ledger", "-f", journal.string(), "bal"}, environment({}), base));

    // The terminal figures work on the crowd ledger too, so the reports left by the peak runs are
    // removed first.
    fresh(crowd);
    // The call stands left of || here and on the next statement, so that the section runs and
    // prints its figures even when something failed before.
    failed = !terminal_figures(home, crowdDos, goals) || failed;
    failed = !heavy_operations(base / "heavy", home, heavy, goals) || failed;

    char mib[32];
    // worst is in KiB, so 7168 is shown as 7.00 MiB.
    std::snprintf(mib, sizeof mib, "%.2f MiB", static_cast<double>(worst) / 1024);
    goals.push_back({"peak memory of any program", mib, "below 8 MiB"});
    std::printf("\nGoals (read, not asserted):\n");
    for (const Goal& g : goals) std::printf("  %-52s %-12s %s\n", g.what.c_str(), g.figure.c_str(), g.aim.c_str());
    if (failed) std::printf("a run FAILED: its figure does not count\n");
    return failed ? 1 : 0;
}

}  // namespace kes::bench

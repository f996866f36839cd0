// Files written only where they are meant to go: temporary files made new
// beside their target, links planted at temporary and output names never
// written through, replaced files keeping their mode, leftovers removed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ledger/chart.h"
#include "ledger/lock.h"
#include "ledger/store.h"
#include "platform/errors.h"
#include "platform/hostfs.h"
#include "tests/support/script_run.h"

using namespace kestest;

namespace {

bool screen_has(const Snapshot& s, const std::string& text) { return s.screen().find(text) != std::string::npos; }

// BOOKS with a bank and a salary account and one transaction between them,
// made through the store.
void make_books(const fs::path& dir) {
    kes::LedgerFiles F;
    kes::OpenLedger L;
    kes::NewLedgerSpec spec = kes::new_ledger_spec("Household accounts", 12, 31, 93);
    spec.createdDate = "03-15-2026";
    spec.createdTime = "09:05:00";
    kes::create_ledger(dir, "BOOKS", spec, F, L);
    for (const auto& [key, what] : {std::pair{"100.00", "SALARY"}, std::pair{"800.00", "BANK"}}) {
        kes::NewAccount a;
        a.key = key;
        a.description = what;
        ASSERT_EQ(kes::add_account(F, L, a).message, 0);
    }
    kes::TransactionRecord t;
    t.date = "01-10";
    t.firstKey = "800.00";
    t.secondKey = "100.00";
    t.amount = 50;
    t.description = "START";
    kes::record_transaction(F, L, t, kes::fiscal_day_of_date(L, "01-10"), false);
}

std::map<std::string, std::string> env_of(const fs::path& home) {
    return {{"KESTREL_DRIVES", "C=" + home.string()}, {"KESTREL_PRINTER", (home / "LPT1.PRN").string()}};
}

// Opens BOOKS, enters one transaction (salary into the bank) and leaves.
const char* const kEntryKeys = "{Enter}BOOKS{Enter} TA01-15{Enter}PAY{Enter}100{Enter}800.00{Enter}100.00{Enter}{snap}{Esc}QX";

RunResult run_keys(const fs::path& home, const std::string& keys) {
    return run_script(bin_dir() / "KESTRL", home, keys, env_of(home));
}

int live_transactions(const fs::path& dir) {
    kes::LedgerFiles F;
    kes::OpenLedger L;
    kes::OpenOptions o;
    o.readOnly = true;
    return kes::open_ledger_files(dir, "BOOKS", F, L, o).liveTransactions;
}

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

}  // namespace

TEST(SafeFiles, AnEntryWritesThroughNoLinkPlantedAtATemporaryName) {
    TempDir home;
    make_books(home.path);
    write_file(home.path / "victim", "precious");
    const char* planted[] = {"BOOKS.TRI.$$$", "BOOKS.ACI.$$$", "BOOKS.JNL.$$$", "KEST.DAT.$$$"};
    for (const char* name : planted) fs::create_symlink(home.path / "victim", home.path / name);
    const RunResult r = run_keys(home.path, kEntryKeys);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_GE(r.snaps.size(), 1u);
    EXPECT_EQ(read_file(home.path / "victim"), "precious");
    for (const char* name : planted) EXPECT_TRUE(fs::is_symlink(home.path / name)) << name;
    EXPECT_EQ(live_transactions(home.path), 2);
    EXPECT_EQ(ledgercheck_report(home.path, "BOOKS"), "");
}

TEST(SafeFiles, ReplacedFilesKeepTheirModeAndNewFilesFollowTheUmask) {
    TempDir home;
    make_books(home.path);
    ASSERT_EQ(run_keys(home.path, "X").status, 0);  // the first start writes KEST.DAT
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(home.path))
        if (e.is_regular_file()) files.push_back(e.path());
    for (const fs::path& p : files) fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
    // an entry (indexes replaced on the way out) and the options recorded
    const RunResult r = run_keys(home.path, std::string(kEntryKeys).substr(0, std::string(kEntryKeys).size() - 1) +
                                                 "UOS{Enter}{snap}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_GE(r.snaps.size(), 2u);
    ASSERT_TRUE(screen_has(r.snaps[1], "OPTIONS MENU")) << r.snaps[1].screen();
    EXPECT_EQ(live_transactions(home.path), 2);
    for (const fs::path& p : files) EXPECT_EQ(mode_of(p), 0600u) << p.filename();

    // a new ledger made under umask 027
    TempDir other;
    const mode_t before = ::umask(027);
    const RunResult n = run_keys(other.path, "{Enter}FRESH{Enter}New books{Enter}{Enter}12-31-93{Enter}{snap} X");
    ::umask(before);
    ASSERT_EQ(n.status, 0) << n.stderrText;
    for (const char* ext : {".GL", ".ACD", ".BUG", ".TRD", ".ACI", ".TRI"})
        EXPECT_EQ(mode_of(other.path / (std::string("FRESH") + ext)), 0640u) << ext;
    EXPECT_EQ(mode_of(other.path / "KEST.DAT"), 0640u);
}

namespace {

// A link at `at` that the user must not follow: as root (who owns every
// file), a link of another user's to the user's own file `own`; else the
// user's own link to a file of another user's.
fs::path plant_foreign_link(const fs::path& at, const fs::path& own) {
    if (::geteuid() == 0) {
        fs::create_symlink(own, at);
        EXPECT_EQ(::lchown(at.c_str(), 65534, 65534), 0);
        return own;
    }
    fs::create_symlink("/etc/passwd", at);
    return "/etc/passwd";
}

}  // namespace

TEST(SafeFiles, OutputNamesAreNotWrittenOrReadThroughAnotherUsersLink) {
    struct Case {
        const char* what;
        const char* name;   // the output name in the home directory
        const char* keys;   // after the ledger is open, up to the refusal
        const char* shown;  // on the message line
    };
    const Case cases[] = {
        {"report to disk", "TB.TXT", "R{F10}{F10}TJ{Enter}TB{Enter}{Enter}{snap}",
         "FILE TB.TXT IS A LINK NOT FOLLOWED."},
        {"printer file", "LPT1.PRN", "R{F10}TJ{Enter}{snap}", "FILE LPT1.PRN IS A LINK NOT FOLLOWED."},
        {"export appended to", "TX1.SDF", "UTS{Enter}TX1{Enter}{Enter}{Enter}{snap}",
         "EXPORT NOT WRITTEN: TX1.SDF IS A LINK NOT FOLLOWED."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        make_books(home.path);
        write_file(home.path / "victim", "precious");
        ::chmod((home.path / "victim").c_str(), 0600);
        const fs::path target = plant_foreign_link(home.path / c.name, home.path / "victim");
        const std::string before = read_file(target);
        const RunResult r = run_keys(home.path, std::string("{Enter}BOOKS{Enter} ") + c.keys);
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_GE(r.snaps.size(), 1u);
        EXPECT_TRUE(screen_has(r.snaps.back(), c.shown)) << r.snaps.back().screen();
        EXPECT_EQ(read_file(target), before);
        EXPECT_TRUE(fs::is_symlink(home.path / c.name));
        // no copy of what the link reached was left anywhere
        for (const auto& e : fs::directory_iterator(home.path)) {
            if (e.is_regular_file() && !e.is_symlink() && e.path().filename() != "victim") {
                EXPECT_EQ(read_file(e.path()).find("precious"), std::string::npos) << e.path().filename();
            }
        }
    }
}

TEST(SafeFiles, TheUsersOwnLinkToTheUsersOwnFileIsFollowed) {
    TempDir home;
    make_books(home.path);
    fs::create_directory(home.path / "mine");
    write_file(home.path / "mine" / "report.txt", "");
    write_file(home.path / "mine" / "export.sdf", "");
    fs::create_symlink(home.path / "mine" / "report.txt", home.path / "TB.TXT");
    fs::create_symlink(home.path / "mine" / "export.sdf", home.path / "TX1.SDF");
    const RunResult r = run_keys(home.path, "{Enter}BOOKS{Enter} R{F10}{F10}TJ{Enter}TB{Enter}{Enter}{snap}QQ"
                                            "UTS{Enter}TX1{Enter}{Enter}{Enter}{snap}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_NE(read_file(home.path / "mine" / "report.txt").find("Trial Balance"), std::string::npos);
    EXPECT_NE(read_file(home.path / "mine" / "export.sdf").find("START"), std::string::npos) << r.snaps.back().screen();
    EXPECT_TRUE(fs::is_symlink(home.path / "TB.TXT"));
    EXPECT_TRUE(fs::is_symlink(home.path / "TX1.SDF"));
}

TEST(SafeFiles, APrinterCommandGetsNoDescriptorOfTheRun) {
    TempDir home;
    make_books(home.path);
    const fs::path fds = home.path / "fds.txt";
    // the command lists its descriptors and leaves a child running past the run
    auto env = env_of(home.path);
    env["KESTREL_PRINTER"] = "|cat >/dev/null; ls -l /proc/self/fd/ > " + shell_quote(fds) + "; sleep 3 &";
    const RunResult r = run_script(bin_dir() / "KESTRL", home.path, "{Enter}BOOKS{Enter} R{F10}TJ{Enter}{snap}QQX", env);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // the run is over: its lock went with it, whatever the command left running
    EXPECT_EQ(kes::lock_ledger(home.path, "BOOKS"), kes::LockResult::Locked);
    kes::unlock_ledger();
    for (int i = 0; i < 50 && !fs::exists(fds); ++i) ::usleep(20000);
    const std::string listing = read_file(fds);
    int entries = 0;
    for (size_t at = listing.find(" -> "); at != std::string::npos; at = listing.find(" -> ", at + 4)) {
        ++entries;
        const std::string to = listing.substr(at + 4, listing.find('\n', at) - at - 4);
        const bool expected = to.rfind("pipe:", 0) == 0 || to == "/dev/null" || to == fds.string() ||
                              (to.rfind("/proc/", 0) == 0 && to.size() > 3 && to.substr(to.size() - 3) == "/fd");
        EXPECT_TRUE(expected) << "descriptor open on " << to;
    }
    EXPECT_EQ(entries, 4) << listing;  // 0, 1, 2 and the listing's own
}

TEST(SafeFiles, OpeningALedgerRemovesItsOwnLeftoverTemporaryFilesOnly) {
    TempDir home;
    make_books(home.path);
    write_file(home.path / "victim", "precious");
    struct Planted { const char* name; bool removed; };
    const Planted planted[] = {
        {"BOOKS.TRI.$$$", true},          // a stopped index replacement
        {"BOOKS.JNL.$$$", true},          // a stopped journal write
        {"books.aci.K3Q9ZA.$$$", true},   // the second name, any case
        {"BOOKS.LCK", true},              // a lock file no run holds
        {"BOOKS.ACD.$$$", false},         // a link: left alone, never followed
        {"OTHER.TRI.$$$", false},         // another ledger's
        {"BOOKS.TXT.$$$", false},         // not a ledger file's
        {"BOOKS.TRI.$$$.KEEP", false},
    };
    for (const Planted& p : planted) {
        if (std::string(p.name) == "BOOKS.ACD.$$$")
            fs::create_symlink(home.path / "victim", home.path / p.name);
        else
            write_file(home.path / p.name, "left");
    }
    kes::LedgerFiles F;
    kes::OpenLedger L;
    EXPECT_EQ(kes::open_ledger_files(home.path, "BOOKS", F, L).liveTransactions, 1);
    for (const Planted& p : planted)
        EXPECT_EQ(fs::symlink_status(home.path / p.name).type() == fs::file_type::not_found, p.removed) << p.name;
    EXPECT_EQ(read_file(home.path / "victim"), "precious");
    // opening for reading only writes and removes nothing
    F.close();
    write_file(home.path / "BOOKS.TRI.$$$", "left");
    kes::OpenOptions o;
    o.readOnly = true;
    kes::open_ledger_files(home.path, "BOOKS", F, L, o);
    EXPECT_TRUE(fs::exists(home.path / "BOOKS.TRI.$$$"));
}

namespace {

// A run of KESTRL that may read the ledger directory home/BOOKS but not
// write it: as root (whom no mode stops), the run is another user's
// (nobody) and the directory root's; else the directory and its files are
// made read-only for the run and writable again afterwards.
struct ReadOnlyBooks {
    TempDir home;
    fs::path books() const { return home.path / "BOOKS"; }
    bool asNobody = ::geteuid() == 0;
    ReadOnlyBooks() {
        fs::create_directory(books());
        make_books(books());
        fs::permissions(home.path, fs::perms::all);  // KEST.DAT is written here
        for (const auto& e : fs::directory_iterator(books())) ::chmod(e.path().c_str(), asNobody ? 0644 : 0444);
        ::chmod(books().c_str(), 0555);
    }
    ~ReadOnlyBooks() {
        ::chmod(books().c_str(), 0755);
        for (const auto& e : fs::directory_iterator(books())) ::chmod(e.path().c_str(), 0644);
    }
    RunResult run(const std::string& keys) const {
        fs::path program = bin_dir() / "KESTRL";
        if (asNobody) {
            // the programs copied beside the books: the build directory may
            // lie where nobody cannot reach (a private temporary directory)
            const fs::path bin = home.path / "bin";
            fs::create_directories(bin);
            for (const char* p : {"KESTRL", "KESTRLC1.OVL", "KESTRLC2.OVL", "KESTRLC3.OVL", "KESTRLC4.OVL"})
                fs::copy_file(bin_dir() / p, bin / p, fs::copy_options::overwrite_existing);
            program = home.path / "as-nobody";
            write_file(program, "#!/bin/sh\nchmod 777 \"$(dirname \"$KESTREL_SCREEN\")\"; chmod 644 \"$KESTREL_KEYS\"\n"
                                "exec setpriv --reuid=65534 --regid=65534 --clear-groups " +
                                    shell_quote(bin / "KESTRL") + "\n");
            ::chmod(program.c_str(), 0755);
        }
        return run_script(program, home.path, keys, {{"KESTREL_DRIVES", "C=" + home.path.string()}});
    }
};

}  // namespace

TEST(SafeFiles, AReadOnlyLedgerIsViewedAndReportedAndOnlyChangesAreRefused) {
    ReadOnlyBooks b;
    std::map<std::string, std::string> before;
    for (const auto& e : fs::directory_iterator(b.books())) before[e.path().filename().string()] = read_file(e.path());
    const RunResult r = b.run("C:\\BOOKS{Enter}BOOKS{Enter}{snap} RTJ{snap}{Enter}{Esc}QQ"
                              "TA01-15{Enter}PAY{Enter}100{Enter}800.00{Enter}100.00{Enter}{snap}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_GE(r.snaps.size(), 3u);
    // viewing: the ledger screen and a report
    EXPECT_EQ(r.snaps[0].text(1, 1, 26), "LEDGER: Household accounts") << r.snaps[0].screen();
    EXPECT_TRUE(screen_has(r.snaps[0], " 1 TRANSACTIONS ENTERED"));
    EXPECT_TRUE(screen_has(r.snaps[1], "Trial Balance")) << r.snaps[1].screen();
    EXPECT_TRUE(screen_has(r.snaps[1], "    800 BANK ")) << r.snaps[1].screen();
    // a change: refused as write-protected, the run goes on
    EXPECT_EQ(r.snaps[2].text(25, 1, 80).find(" DISK WRITE PROTECTED PRESS <Enter>"), 27u) << r.snaps[2].text(25, 1, 80);
    std::map<std::string, std::string> after;
    for (const auto& e : fs::directory_iterator(b.books())) after[e.path().filename().string()] = read_file(e.path());
    EXPECT_EQ(after, before);
}

TEST(SafeFiles, AReplacementIsMadeNewBesideItsTargetWhateverHoldsTheTemporaryName) {
    struct Case {
        const char* what;
        void (*plant)(const fs::path& tmp, const fs::path& victim);
        bool planted_stays;  // what was at NAME.$$$ is still there afterwards
    };
    const Case cases[] = {
        {"nothing", [](const fs::path&, const fs::path&) {}, false},
        {"a leftover of the user's", [](const fs::path& tmp, const fs::path&) { write_file(tmp, "half"); }, false},
        {"a link", [](const fs::path& tmp, const fs::path& victim) { fs::create_symlink(victim, tmp); }, true},
        {"a dangling link", [](const fs::path& tmp, const fs::path& victim) {
             fs::create_symlink(victim.parent_path() / "nowhere", tmp);
         }, true},
        {"a hard link to another file", [](const fs::path& tmp, const fs::path& victim) {
             fs::create_hard_link(victim, tmp);
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        const fs::path target = d.path / "BOOKS.TRI", tmp = d.path / "BOOKS.TRI.$$$", victim = d.path / "victim";
        write_file(victim, "precious");
        write_file(target, "old");
        ::chmod(target.c_str(), 0640);
        c.plant(tmp, victim);
        kes::replace_file_atomically(target, "new", 0, false);
        EXPECT_EQ(read_file(target), "new");
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(mode_of(target), 0640u);
        EXPECT_EQ(read_file(victim), "precious");
        EXPECT_FALSE(fs::exists(d.path / "nowhere"));
        EXPECT_EQ(fs::symlink_status(tmp).type() != fs::file_type::not_found, c.planted_stays);
        // nothing else is left beside the target
        int entries = 0;
        for (const auto& e : fs::directory_iterator(d.path)) entries += e.path().filename().string().find("$$$") != std::string::npos;
        EXPECT_EQ(entries, c.planted_stays ? 1 : 0);
    }
}

// Links planted at every temporary name beside the books and the settings:
// a month close, the options recorded with a startup path and an export
// each do their work, and none writes through a link.
TEST(SafeFiles, NoOperationWritesThroughALinkAtAnyTemporaryName) {
    struct Case {
        const char* what;
        const char* keys;  // after the ledger is open
        void (*done)(const fs::path& home);
    };
    const Case cases[] = {
        {"month close", "C{Enter}{snap}  QX",
         [](const fs::path& home) {
             kes::LedgerFiles F;
             kes::OpenLedger L;
             kes::open_ledger_files(home, "BOOKS", F, L);
             EXPECT_EQ(L.closedMonths, 1);
         }},
        {"options recorded with a startup path", "UOC{F9}{Enter}{snap}",
         [](const fs::path& home) {
             EXPECT_FALSE(fs::is_symlink(home / "KESTPATH.DAT"));
             EXPECT_NE(read_file(home / "KESTPATH.DAT"), "");
         }},
        {"transactions export", "UTS{Enter}TX1{Enter}{Enter}{Enter}{snap}",
         [](const fs::path& home) { EXPECT_NE(read_file(home / "TX1.SDF").find("START"), std::string::npos); }},
    };
    std::vector<std::string> names;
    for (const char* ext : {".GL", ".ACD", ".BUG", ".TRD", ".ACI", ".TRI", ".JNL"})
        names.push_back(std::string("BOOKS") + ext + ".$$$");
    for (const char* n : {"KEST.DAT.$$$", "KESTPATH.DAT.$$$", "KESTPATH.DAT.NEW.$$$", "TX1.SDF.$$$"}) names.push_back(n);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        make_books(home.path);
        ASSERT_EQ(run_keys(home.path, "X").status, 0);  // the first start writes KEST.DAT
        write_file(home.path / "victim", "precious");
        for (const std::string& n : names) fs::create_symlink(home.path / "victim", home.path / n);
        const RunResult r = run_keys(home.path, std::string("{Enter}BOOKS{Enter} ") + c.keys);
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_GE(r.snaps.size(), 1u);
        EXPECT_EQ(read_file(home.path / "victim"), "precious") << r.snaps.back().screen();
        for (const std::string& n : names) EXPECT_TRUE(fs::is_symlink(home.path / n)) << n;
        c.done(home.path);
        EXPECT_EQ(ledgercheck_report(home.path, "BOOKS"), "");
    }
}

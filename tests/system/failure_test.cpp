// Failures that must end with a readable screen, nothing lost and nothing
// half-made: a full disk, a damaged journal, a fatal error while the files
// are closed, names that are paths.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cstdlib>

#include "console/program.h"
#include "console/trap.h"
#include "ledger/close.h"
#include "ledger/store.h"
#include "main/rules.h"
#include "platform/console.h"
#include "tests/support/script_run.h"

using namespace kestest;

namespace {

bool screen_has(const Snapshot& s, const std::string& text) { return s.screen().find(text) != std::string::npos; }

const std::string kNewBooks = "{Enter}BOOKS{Enter}Household accounts{Enter}{Enter}12-31-26{Enter}  X";

std::map<std::string, std::string> drive_c(const fs::path& root) {
    return {{"KESTREL_DRIVES", "C=" + root.string()}, {"KESTREL_CLOCK", "2026-01-20 10:00:00"}};
}

int ledgercheck(const fs::path& dir, const std::string& name) {
    return run_program(bin_dir() / "ledgercheck", {dir.string(), name}).status;
}

// A disk that fills up: a small file system of its own where the machine
// lets a test mount one, otherwise a directory whose writes a preloaded shim
// fails with ENOSPC (KESTEST_NO_MOUNT=1 asks for the shim).
struct SmallDisk {
    TempDir dir;
    bool mounted = false;
    SmallDisk() {
        if (!std::getenv("KESTEST_NO_MOUNT")) mounted = ::mount("tmpfs", dir.path.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallDisk() {
        if (mounted) ::umount2(dir.path.c_str(), MNT_DETACH);
    }
    // Takes every free block, for the runs with env.
    void fill(std::map<std::string, std::string>& env) {
        if (!mounted) {
            env["LD_PRELOAD"] = FULL_DISK_SHIM;
            env["KESTEST_FULL_DIR"] = fs::canonical(dir.path).string();
            env["ASAN_OPTIONS"] = "verify_asan_link_order=0:detect_leaks=0";
            return;
        }
        write_file(dir.path / "filler", std::string(256 * 1024, 'f'));
        for (int i = 0; i < 64; ++i) write_file(dir.path / ("filler" + std::to_string(i)), std::string(512, 'f'));
    }
    void free_space(std::map<std::string, std::string>& env) {
        for (const char* k : {"LD_PRELOAD", "KESTEST_FULL_DIR", "ASAN_OPTIONS"}) env.erase(k);
        std::error_code ec;
        fs::remove(dir.path / "filler", ec);
        for (int i = 0; i < 64; ++i) fs::remove(dir.path / ("filler" + std::to_string(i)), ec);
    }
};

// Names in dir that start with name (any case), or hide a staging set.
std::vector<std::string> files_of(const fs::path& dir, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n.rfind(name, 0) == 0 && n != name + ".LCK") out.push_back(n);
        if (n.rfind(".KES", 0) == 0) out.push_back(n);
    }
    return out;
}

}  // namespace

TEST(HostFailure, NewLedgerOnAFullDiskLeavesNothingHalfMade) {
    SmallDisk disk;
    // the books go to drive D:, the small disk; the home is elsewhere
    TempDir home;
    const fs::path books = disk.dir.path;
    auto env = drive_c(home.path);
    env["KESTREL_DRIVES"] += ";D=" + books.string();
    disk.fill(env);
    const std::string keys = "D:\\{Enter}NEWL{Enter}Household accounts{Enter}{Enter}12-31-26{Enter} {snap} {snap}";
    const RunResult full = run_script(bin_dir() / "KESTRL", home.path, keys, env);
    ASSERT_EQ(full.status, 0) << full.stderrText;
    ASSERT_GE(full.snaps.size(), 2u);
    EXPECT_TRUE(screen_has(full.snaps[0], "DISK FULL: THE NEW LEDGER NEWL COULD NOT BE WRITTEN.")) << full.snaps[0].screen();
    EXPECT_TRUE(screen_has(full.snaps[1], "DRIVE:\\PATH TO LEDGER")) << full.snaps[1].screen();
    EXPECT_TRUE(files_of(books, "NEWL").empty());
    EXPECT_FALSE(fs::exists(books / "NEWL.LCK"));  // the name is held no longer
    // with room again the name is free: the same ledger is made whole
    disk.free_space(env);
    const RunResult again = run_script(bin_dir() / "KESTRL", home.path, keys + " ", env);
    ASSERT_GE(again.snaps.size(), 1u);
    EXPECT_TRUE(screen_has(again.snaps.back(), "MAIN MENU")) << again.snaps.back().screen();
    EXPECT_EQ(ledgercheck(books, "NEWL"), 0);
}

TEST(HostFailure, NewLedgerDialogueNotFinishedLeavesNoFiles) {
    TempDir home;
    // the run ends (its keys run out) in the middle of the new-ledger dialogue
    const RunResult r = run_script(bin_dir() / "KESTRL", home.path, "{Enter}HALF{Enter}Half{Enter}{snap}", drive_c(home.path));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_TRUE(screen_has(r.snaps[0], "OPENING A NEW LEDGER"));
    EXPECT_TRUE(files_of(home.path, "HALF").empty());
    // the name is not listed afterwards
    const RunResult list = run_script(bin_dir() / "KESTRL", home.path, "{Enter}{snap}", drive_c(home.path));
    EXPECT_FALSE(screen_has(list.snaps[0], "HALF")) << list.snaps[0].screen();
}

TEST(HostFailure, DiskFullInTheAccountsModuleStaysUntilAKeyAndTellsTheTruth) {
    SmallDisk disk;
    const fs::path home = disk.dir.path;
    auto env = drive_c(home);
    ASSERT_EQ(run_script(bin_dir() / "KESTRL", home, kNewBooks, env).status, 0);
    disk.fill(env);
    const RunResult r =
        run_script(bin_dir() / "KESTRL", home, "{Enter}BOOKS{Enter} AA100{Enter}SALARY{Enter}{Enter}{snap}x{snap}", env);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_GE(r.snaps.size(), 2u);
    const Snapshot& full = r.snaps[0];
    EXPECT_EQ(full.text(1, 1, 10), "DISK FULL ");
    EXPECT_TRUE(screen_has(full, "THE LAST ENTRY WAS NOT RECORDED.")) << full.screen();
    EXPECT_TRUE(screen_has(full, "PRESS ANY KEY")) << full.screen();
    EXPECT_TRUE(screen_has(r.snaps[1], "MAIN MENU")) << r.snaps[1].screen();  // after the key
    // what the screen said is true: the account is not in the ledger
    disk.free_space(env);
    EXPECT_EQ(ledgercheck(home, "BOOKS"), 0);
    kes::LedgerFiles F;
    kes::OpenLedger L;
    kes::OpenOptions o;
    o.readOnly = true;
    kes::open_ledger_files(home, "BOOKS", F, L, o);
    EXPECT_EQ(L.accountCount, 1);
}

TEST(HostFailure, DamagedJournalShowsTheDamagedLedgerScreenAndReturns) {
    TempDir home;
    ASSERT_EQ(run_script(bin_dir() / "KESTRL", home.path, kNewBooks, drive_c(home.path)).status, 0);
    write_file(home.path / "BOOKS.JNL", "KESJNL01 not a journal");
    const RunResult r = run_script(bin_dir() / "KESTRL", home.path, "{Enter}BOOKS{Enter}{snap} {snap}", drive_c(home.path));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_GE(r.snaps.size(), 2u);
    const Snapshot& s = r.snaps[0];
    EXPECT_TRUE(screen_has(s, " LEDGER BOOKS IS DAMAGED AND CANNOT BE OPENED.")) << s.screen();
    EXPECT_TRUE(screen_has(s, "BOOKS.JNL (the record of an interrupted update) is damaged")) << s.screen();
    EXPECT_FALSE(screen_has(s, "Unexpected error"));
    // one thing to do, the repair: no second advice to restore a backup
    EXPECT_TRUE(screen_has(s, "TO REPAIR IT, END KESTREL AND RUN:")) << s.screen();
    EXPECT_FALSE(screen_has(s, "Restore")) << s.screen();
    EXPECT_EQ(r.snaps[1].text(2, 1, 22), "DRIVE:\\PATH TO LEDGER ");
    EXPECT_EQ(read_file(home.path / "BOOKS.JNL"), "KESJNL01 not a journal");  // kept for the repair
}

TEST(HostFailure, LedgerNamesThatArePathsAreRefusedByMessage) {
    for (const char* name : {"..\\BOOKS", "../BOOKS", ".", ".."}) {
        SCOPED_TRACE(name);
        const kes::NameCheck c = kes::check_ledger_name(name);
        EXPECT_FALSE(c.beep);
        EXPECT_EQ(c.message, kes::kMsgInvalidFilename);
    }
    EXPECT_TRUE(kes::check_ledger_name("BOOKS.GL").beep);  // a name with an extension: the beep
    TempDir home;
    const RunResult r = run_script(bin_dir() / "KESTRL", home.path, "{Enter}../BOOKS{Enter}{snap}", drive_c(home.path));
    ASSERT_GE(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].text(25, 1, 31), "INVALID FILENAME SPECIFICATION.");
    EXPECT_FALSE(fs::exists(home.path.parent_path() / "BOOKS.GL"));
}

TEST(HostFailure, FatalScreenWaitsForItsKeyWhateverClosingTheFilesRaises) {
    TempDir io;
    const fs::path keys = io.path / "keys", screen = io.path / "screen";
    write_file(keys, "{snap}x");
    EXPECT_EXIT(
        {
            ::setenv("KESTREL_CONSOLE", "script", 1);
            ::setenv("KESTREL_KEYS", keys.c_str(), 1);
            ::setenv("KESTREL_SCREEN", screen.c_str(), 1);
            kes::Console::get().open_from_environment();
            kes::install_error_trap("KESTRLC3.OVL", kes::TrapForm::Reports);
            // a printer whose close fails all over again
            kes::on_close_all_files([] { kes::fatal_error(57, 2); });
            kes::fatal_error(57, 1);
        },
        ::testing::ExitedWithCode(1), "");
    const auto snaps = parse_snapshots(read_file(screen));
    ASSERT_EQ(snaps.size(), 1u);  // the key was waited for: "x" ended the run, not the keys running out
    EXPECT_TRUE(screen_has(snaps[0], "Unexpected error number 57 on line number 1 in module KESTRLC3.OVL"));
}

TEST(HostFailure, UnusablePrinterDestinationEndsOnTheFatalScreenAfterItsKey) {
    TempDir home;
    auto env = drive_c(home.path);
    ASSERT_EQ(run_script(bin_dir() / "KESTRL", home.path, kNewBooks, env).status, 0);
    env["KESTREL_PRINTER"] = "/tmp/" + std::string(5000, 'x');
    // REPORTS, output to the printer, the trial balance of January
    const RunResult r = run_script(bin_dir() / "KESTRL", home.path, "{Enter}BOOKS{Enter} R{F10}T{Enter}{Enter}{snap}x{snap}", env);
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.snaps.size(), 1u) << r.stderrText;  // shown, then the key ended the run
    EXPECT_TRUE(screen_has(r.snaps[0], "Unexpected error number")) << r.snaps[0].screen();
    EXPECT_TRUE(screen_has(r.snaps[0], "PRESS ANY KEY")) << r.snaps[0].screen();
}

namespace {

// The ledger's and the home's files, byte for byte (the lock file aside).
std::map<std::string, std::string> files_in(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n.size() > 4 && n.substr(n.size() - 4) == ".LCK") continue;
        if (n.rfind("filler", 0) == 0) continue;
        m[n] = e.is_directory() ? std::string("<dir>") : read_file(e.path());
    }
    return m;
}

// BOOKS with a bank, rent and two transactions in January, January closed
// and one transaction in February; DONE with all twelve months closed.
void books_for_the_full_disk(const fs::path& home) {
    for (const char* name : {"BOOKS", "DONE"}) {
        kes::LedgerFiles F;
        kes::OpenLedger L;
        kes::OpenOptions o;
        o.sync = false;
        kes::open_ledger_files(home, name, F, L, o);
        for (const char* key : {"800.00", "400.00"}) {
            kes::NewAccount a;
            a.key = key;
            a.description = "ACCOUNT";
            a.amount = 120;
            for (int m = 1; m <= 12; ++m) a.monthly[static_cast<size_t>(m)] = 10;
            ASSERT_EQ(kes::add_account(F, L, a).message, 0);
        }
        auto tx = [&](const char* date, double amount) {
            kes::TransactionRecord r;
            r.date = date;
            r.firstKey = "400.00";
            r.secondKey = "800.00";
            r.amount = amount;
            r.description = "RENT";
            ASSERT_GT(kes::record_transaction(F, L, r, kes::fiscal_day_of_date(L, r.date), false), 0);
        };
        tx("01-05", 10);
        tx("01-06", 11);
        kes::close_month(F, L);
        tx("02-03", 12);
        if (std::string(name) == "DONE")
            for (int m = 2; m <= 12; ++m) kes::close_month(F, L);
        kes::save_indexes(F, L);
    }
}

}  // namespace

// Month close, next year's ledger, purge, copy chart, reset budgets and the
// options save on a full disk: DISK FULL on that operation's screen, that
// nothing was changed, a key, its menu again; and that is true.
TEST(HostFailure, DiskFullInTheMainAndOptionsModulesChangesNothingAndReturnsToTheMenu) {
    struct Case { const char* what; const char* ledger; const char* keys; const char* menu; };
    const Case cases[] = {
        {"month close", "BOOKS", "C{Enter}{snap}x{snap}", "MAIN MENU"},
        {"next year", "DONE", "O{Enter}NEXT{Enter}{snap}x{snap}", "MAIN MENU"},
        {"purge", "BOOKS", "UPJ{snap}x{snap}", "RESET BUDGETS"},
        {"copy chart", "BOOKS", "UC{Enter}COPY{Enter}N{Enter}{snap}x{snap}", "RESET BUDGETS"},
        {"reset budgets", "BOOKS", "URY{snap}x{snap}", "RESET BUDGETS"},
        {"options save", "BOOKS", "UOS{Enter}{snap}x{snap}", "SETTINGS"},
        {"options save with a startup path", "BOOKS", "UOC{F9}{Enter}{snap}x{snap}", "CHOICES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallDisk disk;
        const fs::path home = disk.dir.path;
        auto env = drive_c(home);
        ASSERT_EQ(run_script(bin_dir() / "KESTRL", home, kNewBooks, env).status, 0);
        ASSERT_EQ(run_script(bin_dir() / "KESTRL", home,
                             "{Enter}DONE{Enter}Household accounts{Enter}{Enter}12-31-26{Enter}  X", env).status, 0);
        books_for_the_full_disk(home);
        write_file(home / "KESTPATH.DAT", "");  // as the options module's first screen makes it
        const auto before = files_in(home);
        disk.fill(env);
        const RunResult r =
            run_script(bin_dir() / "KESTRL", home, std::string("{Enter}") + c.ledger + "{Enter} " + c.keys, env);
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_GE(r.snaps.size(), 2u);
        const Snapshot& full = r.snaps[0];
        EXPECT_TRUE(screen_has(full, "DISK FULL: NOTHING WAS CHANGED.")) << full.screen();
        EXPECT_FALSE(screen_has(full, "Unexpected error")) << full.screen();
        EXPECT_TRUE(screen_has(r.snaps[1], c.menu)) << r.snaps[1].screen();
        EXPECT_FALSE(screen_has(r.snaps[1], "DISK FULL")) << r.snaps[1].screen();
        disk.free_space(env);
        EXPECT_TRUE(files_in(home) == before);
        EXPECT_EQ(ledgercheck(home, c.ledger), 0);
    }
}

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

// BOOKS with a bank and a salary account, made through the store.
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
}

std::map<std::string, std::string> env_of(const fs::path& home) {
    return {{"KESTREL_DRIVES", "C=" + home.string()}, {"KESTREL_PRINTER", (home / "printer.out").string()}};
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
    EXPECT_EQ(live_transactions(home.path), 1);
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
    EXPECT_EQ(live_transactions(home.path), 1);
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

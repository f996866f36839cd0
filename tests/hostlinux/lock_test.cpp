// The ledger lock holds whatever is done to the lock file.
#include <gtest/gtest.h>

#include "ledger/store.h"
#include "main/lock.h"
#include "tests/support/script_run.h"

using namespace kestest;

namespace {

bool screen_has(const Snapshot& s, const std::string& text) { return s.screen().find(text) != std::string::npos; }

// The creation date and time are fixed, so the ledger does not depend on the clock of the machine.
void make_ledger(const fs::path& dir, const std::string& name) {
    kes::LedgerFiles F;
    kes::OpenLedger L;
    kes::NewLedgerSpec spec = kes::new_ledger_spec("Household accounts", 12, 31, 93);
    spec.createdDate = "03-15-2026";
    spec.createdTime = "09:05:00";
    kes::create_ledger(dir, name, spec, F, L);
}

}  // namespace

// The test process itself holds the lock while KESTRL runs as a second process, so the refusal is
// tried between two real processes.
TEST(HostLock, ASecondRunIsRefusedWhateverIsDoneToTheLockFile) {
    struct Case { const char* what; void (*act)(const fs::path& lock); };
    const Case cases[] = {
        {"deleted", [](const fs::path& lock) { fs::remove(lock); }},
        {"replaced", [](const fs::path& lock) {
             // The rename puts a different file under the same name, so a lock tied only to the
             // old file would not be met by a run that opens the name.
             write_file(lock.string() + ".new", "");
             fs::rename(lock.string() + ".new", lock);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        make_ledger(home.path, "BOOKS");
        const auto env = std::map<std::string, std::string>{{"KESTREL_DRIVES", "C=" + home.path.string()}};
        // this process is the run that holds the ledger
        ASSERT_EQ(kes::lock_ledger(home.path, "BOOKS"), kes::LockResult::Locked);
        // The lock must be held before its file is disturbed; done earlier, this would only test
        // taking a fresh lock.
        c.act(kes::ledger_lock_path(home.path, "BOOKS"));
        // The whole file is kept to show, byte for byte, that the refused run wrote nothing to it.
        const std::string before = read_file(home.path / "BOOKS.GL");
        RunResult r = run_script(bin_dir() / "KESTRL", home.path, "{Enter}BOOKS{Enter}{snap} {snap}", env);
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_GE(r.snaps.size(), 1u);
        EXPECT_TRUE(screen_has(r.snaps[0], "LEDGER BOOKS IS IN USE BY ANOTHER RUN OF KESTREL.")) << r.snaps[0].screen();
        EXPECT_EQ(read_file(home.path / "BOOKS.GL"), before);
        // the holder ends: the ledger opens again
        kes::unlock_ledger();
        r = run_script(bin_dir() / "KESTRL", home.path, "{Enter}BOOKS{Enter}{snap}", env);
        ASSERT_GE(r.snaps.size(), 1u);
        // 26 columns are exactly "LEDGER: " (8) and the title (18), which shows that the ledger
        // was really opened.
        EXPECT_EQ(r.snaps[0].text(1, 1, 26), "LEDGER: Household accounts");
    }
}

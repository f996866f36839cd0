// The ledger lock belongs to the ledger's files: every way of reaching the
// same files meets it, and nothing planted beside them takes or blocks it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "ledger/lock.h"
#include "ledger/store.h"
#include "tests/support/script_run.h"
#include "tests/support/test_ledger.h"

using namespace kestest;
namespace kt = kes::test;

namespace {

bool screen_has(const Snapshot& s, const std::string& text) { return s.screen().find(text) != std::string::npos; }

RunResult open_books(const fs::path& dir) {
    const auto env = std::map<std::string, std::string>{{"KESTREL_DRIVES", "C=" + dir.string()}};
    return run_script(bin_dir() / "KESTRL", dir, "{Enter}BOOKS{Enter}{snap} {snap}", env);
}

}  // namespace

TEST(HostLock, TheSameFilesReachedAnotherWayMeetTheSameLock) {
    // this process is the run that holds the ledger in one directory; a
    // second run reaches the same files through another directory
    struct Case { const char* what; void (*reach)(const fs::path& books, const fs::path& other); };
    const Case cases[] = {
        {"hard links", [](const fs::path& books, const fs::path& other) {
             for (const char* ext : {".GL", ".ACD", ".BUG", ".TRD", ".ACI", ".TRI"})
                 fs::create_hard_link(books / (std::string("BOOKS") + ext), other / (std::string("BOOKS") + ext));
         }},
        {"symbolic links", [](const fs::path& books, const fs::path& other) {
             for (const char* ext : {".GL", ".ACD", ".BUG", ".TRD", ".ACI", ".TRI"})
                 fs::create_symlink(books / (std::string("BOOKS") + ext), other / (std::string("BOOKS") + ext));
         }},
        {"a linked directory", [](const fs::path& books, const fs::path& other) {
             fs::remove(other);
             fs::create_directory_symlink(books, other);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        const fs::path books = home.path / "books", other = home.path / "other";
        fs::create_directory(books);
        fs::create_directory(other);
        kt::make_ledger(books, "BOOKS", kt::household_ledger());
        c.reach(books, other);
        ASSERT_EQ(kes::lock_ledger(books, "BOOKS"), kes::LockResult::Locked);
        const std::string before = read_file(books / "BOOKS.GL");
        RunResult r = open_books(other);
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_GE(r.snaps.size(), 1u);
        EXPECT_TRUE(screen_has(r.snaps[0], "LEDGER BOOKS IS IN USE BY ANOTHER RUN OF KESTREL.")) << r.snaps[0].screen();
        EXPECT_EQ(read_file(books / "BOOKS.GL"), before);
        // the holder ends: the ledger opens again that way
        kes::unlock_ledger();
        r = open_books(other);
        ASSERT_GE(r.snaps.size(), 1u);
        EXPECT_EQ(r.snaps[0].text(1, 1, 26), "LEDGER: Household accounts");
    }
}

TEST(HostLock, NothingPlantedBesideTheLedgerTakesOrBlocksIt) {
    TempDir home;
    kt::make_ledger(home.path, "BOOKS", kt::household_ledger());
    // the socket name the lock was once bound to, taken first by someone
    // else: it means nothing now
    struct stat st {};
    ASSERT_EQ(::stat(home.path.c_str(), &st), 0);
    const std::string key = "kestrel-ledger:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":BOOKS";
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un a {};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path + 1, key.data(), key.size());
    ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&a),
                     static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + key.size())),
              0);
    // and a lock file of the name, locked by someone else
    write_file(home.path / "BOOKS.LCK", "");
    const CommandResult holder = run_command("cd " + shell_quote(home.path) + " && (flock -n 9 && sleep 5) 9>BOOKS.LCK >/dev/null 2>&1 &");
    ASSERT_EQ(holder.status, 0);
    RunResult r = open_books(home.path);
    ::close(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_GE(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].text(1, 1, 26), "LEDGER: Household accounts") << r.snaps[0].screen();
}

TEST(HostLock, ANewNameIsHeldByALockFileOfItsOwnThatDoesNotStayBehind) {
    TempDir home;
    // a link planted at the lock file's name is never opened
    write_file(home.path / "victim", "precious");
    fs::create_symlink(home.path / "victim", home.path / "NEWBOOKS.LCK");
    ASSERT_EQ(kes::lock_ledger(home.path, "NEWBOOKS"), kes::LockResult::Locked);
    EXPECT_EQ(read_file(home.path / "victim"), "precious");
    ASSERT_FALSE(fs::is_symlink(home.path / "NEWBOOKS.LCK"));
    struct stat st {};
    ASSERT_EQ(::lstat((home.path / "NEWBOOKS.LCK").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // held: a second run is refused the name
    const auto env = std::map<std::string, std::string>{{"KESTREL_DRIVES", "C=" + home.path.string()}};
    RunResult r = run_script(bin_dir() / "KESTRL", home.path, "{Enter}NEWBOOKS{Enter}{snap} {snap}", env);
    ASSERT_GE(r.snaps.size(), 1u);
    EXPECT_TRUE(screen_has(r.snaps[0], "LEDGER NEWBOOKS IS IN USE BY ANOTHER RUN OF KESTREL.")) << r.snaps[0].screen();
    kes::unlock_ledger();
    EXPECT_FALSE(fs::exists(home.path / "NEWBOOKS.LCK"));
    // a mistyped name, left at once, and a new ledger cancelled leave nothing
    r = run_script(bin_dir() / "KESTRL", home.path, "{Enter}MISTYPE{Enter}{snap}{Esc}n{Enter}", env);
    ASSERT_GE(r.snaps.size(), 1u);
    EXPECT_TRUE(screen_has(r.snaps[0], "OPENING A NEW LEDGER")) << r.snaps[0].screen();
    EXPECT_FALSE(fs::exists(home.path / "MISTYPE.LCK"));
    EXPECT_FALSE(fs::exists(home.path / "MISTYPE.GL"));
    // a lock file a stopped run left beside a ledger goes at the next lock
    kt::make_ledger(home.path, "BOOKS", kt::household_ledger());
    write_file(home.path / "BOOKS.LCK", "");
    ASSERT_EQ(kes::lock_ledger(home.path, "BOOKS"), kes::LockResult::Locked);
    EXPECT_FALSE(fs::exists(home.path / "BOOKS.LCK"));
    kes::unlock_ledger();
}

// A run stopped while a new name was held (its keys run out in the new-ledger
// dialogue, as at a hang-up) leaves that name's lock file; the next run that
// chooses a ledger in the directory removes it, but never the lock file of
// a name another run holds now, nor another program's .LCK.
TEST(HostLock, LockFilesOfStoppedRunsGoWithTheNextChoiceOfALedger) {
    TempDir home;
    kt::make_ledger(home.path, "BOOKS", kt::household_ledger());
    const auto env = std::map<std::string, std::string>{{"KESTREL_DRIVES", "C=" + home.path.string()}};
    auto stopped_in_the_dialogue = [&](const std::string& name) {
        const RunResult r = run_script(bin_dir() / "KESTRL", home.path, "{Enter}" + name + "{Enter}{snap}", env);
        ASSERT_GE(r.snaps.size(), 1u) << r.stderrText;
        EXPECT_TRUE(screen_has(r.snaps[0], "OPENING A NEW LEDGER")) << r.snaps[0].screen();
    };
    stopped_in_the_dialogue("HALF");
    ASSERT_TRUE(fs::exists(home.path / "HALF.LCK"));  // what the stop left
    stopped_in_the_dialogue("CON");
    EXPECT_FALSE(fs::exists(home.path / "HALF.LCK"));
    ASSERT_TRUE(fs::exists(home.path / "CON.LCK"));
    ASSERT_EQ(kes::lock_ledger(home.path, "HELD"), kes::LockResult::Locked);
    ASSERT_TRUE(fs::exists(home.path / "HELD.LCK"));
    write_file(home.path / "NOTES.LCK", "another program's");
    write_file(home.path / "old.lck", "");  // a stopped run's, named in lower case
    const RunResult r = run_script(bin_dir() / "KESTRL", home.path, "{Enter}BOOKS{Enter}{snap}", env);
    ASSERT_GE(r.snaps.size(), 1u) << r.stderrText;
    EXPECT_EQ(r.snaps[0].text(1, 1, 26), "LEDGER: Household accounts") << r.snaps[0].screen();
    EXPECT_FALSE(fs::exists(home.path / "HALF.LCK"));
    EXPECT_FALSE(fs::exists(home.path / "CON.LCK"));
    EXPECT_FALSE(fs::exists(home.path / "old.lck"));
    EXPECT_TRUE(fs::exists(home.path / "HELD.LCK"));
    EXPECT_EQ(read_file(home.path / "NOTES.LCK"), "another program's");
    // the name held is still refused to another run
    const RunResult held = run_script(bin_dir() / "KESTRL", home.path, "{Enter}HELD{Enter}{snap}", env);
    ASSERT_GE(held.snaps.size(), 1u);
    EXPECT_TRUE(screen_has(held.snaps[0], "LEDGER HELD IS IN USE BY ANOTHER RUN OF KESTREL.")) << held.snaps[0].screen();
    kes::unlock_ledger();
    EXPECT_FALSE(fs::exists(home.path / "HELD.LCK"));
}

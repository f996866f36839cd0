// Hand-over between programs and the start of the system, run for real
// from build/bin under the scripted console.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "console/state.h"
#include "ledger/message_numbers.h"
#include "launcher/start.h"
#include "ledger/lock.h"
#include "ledger/store.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/handover.h"
#include "tests/platform/pty_child.h"
#include "tests/support/script_run.h"

using namespace kestest;

namespace {

// Counts the members of an aggregate (a base class counts as one): the
// largest number of initialisers it takes.
struct AnyField {
    template <class T>
    operator T&() const;
};
template <class T, class... A>
constexpr std::size_t member_count(A... a) {
    if constexpr (requires { T{a..., AnyField{}}; })
        return member_count<T>(a..., AnyField{});
    else
        return sizeof...(A);
}

template <class T>
std::set<std::string> visited_names() {
    T v{};
    std::set<std::string> names;
    kes::visit_fields(v, [&](const char* name, auto&) { names.insert(name); });
    return names;
}

}  // namespace

// A field added to the state block but not to visit_fields would silently
// fall back to its start value at every hand-over.
TEST(Handover, EveryFieldOfTheStateBlockIsHandedOver) {
    const auto ledger = visited_names<kes::OpenLedger>();
    EXPECT_EQ(ledger.size(), member_count<kes::OpenLedger>());
    auto all = visited_names<kes::StateBlock>();
    for (const auto& n : ledger) all.erase(n);
    // the menus are one member visited as three fields each; the base is one
    const std::size_t menuFields = all.erase("menu.title") + all.erase("menu.count") + all.erase("menu.items");
    EXPECT_EQ(menuFields, 3u);
    EXPECT_EQ(all.size() + 1 + 1, member_count<kes::StateBlock>());
}

TEST(Handover, StateBlockScreenAndKeysArriveUnchanged) {
    TempDir progs, work;
    // the probe and its copy as the module it hands over to
    fs::copy_file(PROBE_PATH, progs.path / "PROBE");
    fs::copy_file(PROBE_PATH, progs.path / "PROBE.OVL");
    const std::string out = (work.path / "probe").string();
    RunResult r = run_script(progs.path / "PROBE", work.path, "a{snap}{F1}", {{"PROBE_OUT", out}});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const std::string sent = read_file(out + ".sent");
    const std::string received = read_file(out + ".received");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent, received);  // every field, bit for bit
    kes::StateBlock s;
    EXPECT_TRUE(kes::deserialize_state(received, s));
    EXPECT_EQ(read_file(out + ".key1"), std::to_string('a'));
    EXPECT_EQ(read_file(out + ".key2"), std::to_string(kes::key_f(1)));
    // the snapshot taken in the second program shows the first one's screen
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(r.snaps[0].kind, "snap");
    EXPECT_EQ(r.snaps[0].text(3, 5, 21), "SENT BEFORE HAND-OVER");
    EXPECT_EQ(r.snaps[1].kind, "end");
    EXPECT_EQ(r.snaps[1].number, 2);
    // the work file is gone
    size_t left = 0;
    for (auto& e : fs::directory_iterator(work.path)) left += e.path().filename().string().rfind("kestrel-", 0) == 0;
    EXPECT_EQ(left, 0u);
}

TEST(Handover, OnATerminalTypeAheadAndSettingsSurviveTheHandOver) {
    TempDir progs, work;
    fs::copy_file(PROBE_PATH, progs.path / "PROBE");
    fs::copy_file(PROBE_PATH, progs.path / "PROBE.OVL");
    const std::string out = (work.path / "probe").string();
    const std::string prog = (progs.path / "PROBE").string();
    kestest::PtyChild child(80, 25, [&] {
        if (::chdir(work.path.c_str()) != 0) return 100;
        ::unsetenv("KESTREL_CONSOLE");
        ::setenv("TERM", "xterm", 1);
        ::setenv("PROBE_OUT", out.c_str(), 1);
        ::setenv("PROBE_WAIT", "1", 1);
        ::execl(prog.c_str(), prog.c_str(), static_cast<char*>(nullptr));
        return 101;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.wait_for("SENT BEFORE HAND-OVER")) << child.output();
    // two keys typed at once: the first program takes one and hands over
    child.type("ab");
    const int st = child.wait_exit();
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 3) << st;
    EXPECT_EQ(read_file(out + ".key1"), std::to_string('a'));
    EXPECT_EQ(read_file(out + ".key2"), std::to_string('b'));
    EXPECT_EQ(read_file(out + ".sent"), read_file(out + ".received"));
    const struct termios t = child.settings();
    EXPECT_TRUE((t.c_lflag & ICANON) && (t.c_lflag & ECHO));
}

TEST(Handover, KestrlHandsItsStateBlockToTheMainModule) {
    TempDir progs, home;
    // the real launcher, with the probe standing in for the main module
    fs::copy_file(bin_dir() / "KESTRL", progs.path / "KESTRL");
    fs::copy_file(PROBE_PATH, progs.path / "KESTRLC1.OVL");
    const std::string out = (home.path / "probe").string();
    const std::string drives = "C=" + home.path.string();
    RunResult r = run_script(progs.path / "KESTRL", home.path, "x", {{"PROBE_OUT", out}, {"KESTREL_DRIVES", drives}});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const std::string received = read_file(out + ".received");
    ASSERT_FALSE(received.empty());
    // the same start in this process, in the same directory and drives
    const fs::path before = fs::current_path();
    fs::current_path(home.path);
    kes::dos_configure(drives);
    kes::launcher_start();
    fs::current_path(before);
    EXPECT_EQ(kes::state().homeDir, "C:\\");
    EXPECT_EQ(received, kes::serialize_state(kes::state()));
    kes::StateBlock got;
    ASSERT_TRUE(kes::deserialize_state(received, got));
    EXPECT_EQ(got.ledgerFile, "NONE");
    EXPECT_EQ(got.messages[kes::kMsgUpdatingLedger], "UPDATING LEDGER, PLEASE WAIT.");
    EXPECT_EQ(got.menus[2].items[13], "SSELECT ACCOUNTS");
    EXPECT_EQ(got.signTable[8], 1);
}

TEST(Handover, MissingModuleIsError53) {
    TempDir progs, work;
    fs::copy_file(PROBE_PATH, progs.path / "PROBE");
    const std::string out = (work.path / "probe").string();
    RunResult r = run_script(progs.path / "PROBE", work.path, "a", {{"PROBE_OUT", out}});
    // the probe has no trap: the DosError escapes and ends it abnormally
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(fs::exists(out + ".received"));
}

// The next program's file is read ahead before the exec: a module that is
// no regular file (a FIFO would block a plain open for reading for ever) is
// reported as not startable, as a missing one is, and is left as it was.
TEST(Handover, AModuleThatIsNoRegularFileIsError53AndLeftAlone) {
    for (const bool fifo : {true, false}) {
        TempDir progs, work;
        fs::copy_file(PROBE_PATH, progs.path / "PROBE");
        const fs::path module = progs.path / "PROBE.OVL";
        if (fifo)
            ASSERT_EQ(::mkfifo(module.c_str(), 0755), 0);
        else
            fs::create_directory(module);
        const std::string out = (work.path / "probe").string();
        RunResult r = run_script(progs.path / "PROBE", work.path, "a", {{"PROBE_OUT", out}});
        EXPECT_NE(r.status, 0) << (fifo ? "fifo" : "directory");
        EXPECT_FALSE(fs::exists(out + ".received"));
        EXPECT_EQ(fs::symlink_status(module).type(), fifo ? fs::file_type::fifo : fs::file_type::directory);
    }
}

// The read-ahead itself: whatever is at the name, it returns at once,
// leaves no descriptor open and changes nothing.
TEST(Handover, ReadAheadOfAProgramFileLeavesNothingOpen) {
    TempDir dir;
    write_file(dir.path / "REGULAR.OVL", std::string(100000, 'x'));
    ASSERT_EQ(::mkfifo((dir.path / "FIFO.OVL").c_str(), 0644), 0);
    fs::create_directory(dir.path / "DIR.OVL");
    fs::create_symlink(dir.path / "FIFO.OVL", dir.path / "LINK.OVL");
    auto open_descriptors = [] {
        std::size_t n = 0;
        for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it) ++n;
        return n;
    };
    const std::size_t before = open_descriptors();
    // an absolute name is taken as it is, not in the program directory
    for (const char* name : {"REGULAR.OVL", "FIFO.OVL", "DIR.OVL", "LINK.OVL", "MISSING.OVL"}) {
        kes::read_ahead_program((dir.path / name).string());
        EXPECT_EQ(open_descriptors(), before) << name;
    }
    EXPECT_EQ(read_file(dir.path / "REGULAR.OVL"), std::string(100000, 'x'));
    EXPECT_EQ(fs::symlink_status(dir.path / "FIFO.OVL").type(), fs::file_type::fifo);
    EXPECT_FALSE(fs::exists(dir.path / "MISSING.OVL"));
}

TEST(LauncherStart, FirstRunWritesTheSettingsFile) {
    TempDir home;
    RunResult r = run_script(bin_dir() / "KESTRL", home.path, "");
    EXPECT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(read_file(home.path / "KEST.DAT"),
              "7\r\n0\r\n66\r\n60\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n"
              "53,3,3,0,-1,1,-1,0,-1,-1,0,0,-1\r\n0,0,\"0\",\"\",\"$$\",\"\"\r\n");
}

TEST(Handover, UnknownKeyNameStopsTheRun) {
    TempDir progs, work;
    fs::copy_file(PROBE_PATH, progs.path / "PROBE");
    fs::copy_file(PROBE_PATH, progs.path / "PROBE.OVL");
    RunResult r = run_script(progs.path / "PROBE", work.path, "ab{Bogus}", {{"PROBE_OUT", (work.path / "p").string()}});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.stderrText.find("{Bogus}"), std::string::npos) << r.stderrText;
    EXPECT_NE(r.stderrText.find("position 3"), std::string::npos) << r.stderrText;
}

TEST(LauncherStart, ShortSettingsFileEndsInTheFatalScreen) {
    TempDir home;
    const std::string shortFile = "7\r\n0\r\n66\r\n60\r\n15\r\n";
    write_file(home.path / "KEST.DAT", shortFile);
    RunResult r = run_script(bin_dir() / "KESTRL", home.path, "{snap} ");
    ASSERT_FALSE(r.snaps.empty());
    EXPECT_NE(r.snaps[0].rows[0].find("error number 62"), std::string::npos) << r.snaps[0].screen();
    EXPECT_NE(r.snaps[0].rows[0].find("KESTRLC1.OVL"), std::string::npos) << r.snaps[0].screen();
    EXPECT_EQ(read_file(home.path / "KEST.DAT"), shortFile);
}

// What a module is handed is checked on entry: every count and index in
// range, the run's own, and the ledger as it was at the hand-over. The
// probe hands over to PROBE.OVL, here a script that may change things on
// the way and then runs the probe.
TEST(Handover, AMutatedOrStalePayloadIsRefused) {
    struct Case {
        const char* what;
        const char* mutate;   // PROBE_MUTATE
        const char* between;  // shell commands run between the two programs
        const char* refusal;  // "" when the payload is taken
        bool held = false;    // another run holds the ledger meanwhile
    };
    const Case cases[] = {
        {"as handed over", "", "", ""},
        {"an index beyond its table", "link", "", "its state block is damaged (a transaction chain link is 12521"},
        {"a count beyond its table", "count", "", "its state block is damaged (accountCount is 5000"},
        {"a menu count beyond its items", "menu", "", "its state block is damaged (a menu's item count is 99"},
        {"the ledger changed meanwhile", "", "touch -d '2001-01-01' \"$WORK/BOOKS.TRI\"",
         "it belongs to another run, or the ledger changed since it was handed over"},
        {"another run's", "", "export KESTREL_RUN=0123456789abcdef01234567",
         "it belongs to another run, or the ledger changed since it was handed over"},
        {"the ledger held by another run", "", "", "the ledger BOOKS is not locked for this run", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir progs, work;
        {
            kes::LedgerFiles F;
            kes::OpenLedger L;
            kes::NewLedgerSpec spec = kes::new_ledger_spec("Household accounts", 12, 31, 93);
            kes::create_ledger(work.path, "BOOKS", spec, F, L);
        }
        fs::copy_file(PROBE_PATH, progs.path / "PROBE");
        fs::copy_file(PROBE_PATH, progs.path / "PROBE.BIN");
        write_file(progs.path / "PROBE.OVL", std::string("#!/bin/sh\n") + c.between + "\nexec " +
                                                  shell_quote(progs.path / "PROBE.BIN") + "\n");
        ::chmod((progs.path / "PROBE.OVL").c_str(), 0755);
        const std::string out = (work.path / "probe").string();
        if (c.held) {
            ASSERT_EQ(kes::lock_ledger(work.path, "BOOKS"), kes::LockResult::Locked);
        }
        const RunResult r = run_script(progs.path / "PROBE", work.path, "a",
                                       {{"PROBE_OUT", out}, {"PROBE_LEDGER", "1"}, {"PROBE_MUTATE", c.mutate},
                                        {"WORK", work.path.string()}, {"KESTREL_DRIVES", "C=" + work.path.string()}});
        if (c.held) kes::unlock_ledger();
        const std::string refusal = c.refusal;
        if (refusal.empty()) {
            EXPECT_EQ(r.status, 0) << r.stderrText;
            EXPECT_TRUE(read_file(out + ".received") == read_file(out + ".sent"));  // every field, bit for bit
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.stderrText.find("PROBE.OVL refused what it was handed: " + refusal), std::string::npos)
                << r.stderrText;
            EXPECT_FALSE(fs::exists(out + ".received"));
        }
    }
}

// Starting the programs as a new user may: in a small terminal, with no
// terminal, with a forged or stale hand-over work file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "platform/console.h"
#include "tests/platform/pty_child.h"
#include "tests/support/script_run.h"

using namespace kestest;

namespace {

// Gives what the command writes to standard output. Its exit status is dropped, and if popen()
// fails the result is an empty string.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    ::pclose(p);
    return out;
}

bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// Quotes a path so that the shell expands nothing in it. The path itself must hold no single
// quote.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// The exit status of a shell command run without a controlling terminal.
int status_of(const std::string& cmd) {
    // setsid starts a new session, which has no controlling terminal, and -w waits so that the
    // command's own status comes back. cmd is wrapped in double quotes here, so it may use q() but
    // must hold no double quotes itself.
    const int st = std::system(("setsid -w sh -c " + std::string("\"") + cmd + "\"").c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

}  // namespace

TEST(HostStart, EightyByTwentyFourTerminalInTmuxIsLeftWithEsc) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir home;
    // A socket of its own in the test directory keeps this server apart from tmux sessions the
    // user has open.
    const std::string tmux = "tmux -S " + q(home.path / "tmux.sock") + " ";
    const fs::path done = home.path / "done.txt";
    // The backslash keeps the outer shell of std::system() from expanding $?, so the shell in the
    // pane puts in the program's own status. stty then records the terminal modes the program left
    // behind, and the sleep holds the pane open a little longer.
    const std::string cmd = "cd " + q(home.path) + " && env -u KESTREL_CONSOLE TERM=xterm " + q(bin_dir() / "KESTRL") +
                            "; echo status \\$? > " + q(done) + "; stty -a >> " + q(done) + "; sleep 5";
    ASSERT_EQ(std::system((tmux + "-f /dev/null new-session -d -x 80 -y 24 \"" + cmd + "\"").c_str()), 0);
    std::string pane;
    for (int i = 0; i < 100; ++i) {  // bounded wait for the notice
        ::usleep(100000);
        pane = run(tmux + "capture-pane -p 2>/dev/null");
        if (pane.find("to leave") != std::string::npos) break;
    }
    EXPECT_NE(pane.find("80 columns"), std::string::npos) << pane;
    EXPECT_NE(pane.find("Esc or Ctrl-C to leave"), std::string::npos) << pane;
    std::system((tmux + "send-keys Escape").c_str());
    std::string after;
    // The modes are written after the status, so finding icanon means the status is there too. The
    // word also matches -icanon, so the wait ends in either mode; the leading space in the check
    // below tells them apart. The limit is 100 times 0.1 s, about 10 seconds.
    for (int i = 0; i < 100 && after.find("icanon") == std::string::npos; ++i) {
        ::usleep(100000);
        after = read_file(done);
    }
    std::system((tmux + "kill-server >/dev/null 2>&1").c_str());
    EXPECT_EQ(after.substr(0, 9), "status 1\n") << after;
    EXPECT_NE(after.find(" icanon"), std::string::npos) << after;
    EXPECT_NE(after.find(" echo"), std::string::npos) << after;
}

TEST(HostStart, NoTerminalOrAnUnknownConsoleEndsWithOneLine) {
    TempDir home;
    const fs::path err = home.path / "err.txt";
    struct Case { const char* console; const char* says; };
    const Case cases[] = {{"", "start it in a terminal window"}, {"curses", "unknown KESTREL_CONSOLE value"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.console);
        const std::string cmd = "cd " + q(home.path) + " && KESTREL_CONSOLE='" + c.console + "' " +
                                q(bin_dir() / "KESTRL") + " </dev/null >/dev/null 2>" + q(err);
        EXPECT_EQ(status_of(cmd), 1);
        const std::string text = read_file(err);
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        // The redirection truncates err.txt for each case, so the first case's line is not counted
        // again in the second.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

TEST(HostStart, FailedHandOverRestoresTheTerminalBeforeItsMessage) {
    // the terminal as a program that handed over leaves it: raw, on the
    // alternate screen; the work file named cannot be read
    const std::string module = (bin_dir() / "KESTRLC1.OVL").string();
    PtyChild child(80, 25, [&module] {
        struct termios t {};
        ::tcgetattr(0, &t);
        // cfmakeraw() clears ICANON, ECHO and OPOST, the flags checked at the end, so finding them
        // set there shows that the terminal was restored.
        cfmakeraw(&t);
        ::tcsetattr(0, TCSANOW, &t);
        // exec keeps the process number, so the name carries the number of the module about to
        // run. No file of that name is made here.
        const std::string work = "/tmp/kestrel-" + std::to_string(::getpid()) + "-AAAAAA";
        ::setenv("KESTREL_HANDOVER", work.c_str(), 1);
        ::unsetenv("KESTREL_CONSOLE");
        ::setenv("TERM", "xterm", 1);
        ::execl(module.c_str(), module.c_str(), static_cast<char*>(nullptr));
        // Reached when exec fails; the check for status 1 then fails as well.
        return 127;
    });
    ASSERT_TRUE(child.started());
    const int st = child.wait_exit();
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
    const std::string& out = child.output();
    const std::size_t left = out.find("\x1b[?1049l");
    const std::size_t said = out.find("hand-over work file");
    ASSERT_NE(left, std::string::npos) << out;
    ASSERT_NE(said, std::string::npos) << out;
    EXPECT_LT(left, said) << out;  // the message is on the user's screen, not the alternate one
    const struct termios t = child.settings();
    EXPECT_TRUE((t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_oflag & OPOST));
}

TEST(HostStart, ForgedWorkFilesAreNeitherReadNorRemoved) {
    TempDir home;
    const fs::path secret = home.path / "secret";
    write_file(secret, "the user's own file");
    ::chmod(secret.c_str(), 0600);
    // the launcher ignores the name; a module takes only its own naming
    for (const char* program : {"KESTRL", "KESTRLC1.OVL"}) {
        SCOPED_TRACE(program);
        const RunResult r = run_script(bin_dir() / program, home.path, "{Esc}", {{"KESTREL_HANDOVER", secret.string()}});
        EXPECT_EQ(read_file(secret), "the user's own file");
        if (std::string(program) != "KESTRL") {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.stderrText.find("hand-over work file"), std::string::npos) << r.stderrText;
        }
    }
    // files of the right name that are no work file of the system's: a
    // FIFO (must not hold the start up), links, a file of other content
    const fs::path maker = home.path / "make.sh";
    // The script puts its own process number into the name and then becomes the module through
    // exec, which keeps that number. The name is therefore right, and the module has to judge the
    // file itself. umask 077 makes the junk file private to the user, so that its mode is no
    // reason to refuse it. The name goes to the file in $3 for the test to read.
    write_file(maker,
               "#!/bin/sh\n"
               "f=\"$TMPDIR/kestrel-$$-AAAAAA\"\n"
               "case \"$1\" in\n"
               "  fifo) mkfifo \"$f\" ;;\n"
               "  symlink) ln -s \"$2\" \"$f\" ;;\n"
               "  hardlink) ln \"$2\" \"$f\" ;;\n"
               "  junk) (umask 077; printf junk > \"$f\") ;;\n"
               "esac\n"
               "echo \"$f\" > \"$3\"\n"
               "KESTREL_CONSOLE=script KESTREL_HANDOVER=\"$f\" exec \"$4\" </dev/null 2>/dev/null\n");
    ::chmod(maker.c_str(), 0700);
    for (const char* kind : {"fifo", "symlink", "hardlink", "junk"}) {
        SCOPED_TRACE(kind);
        const fs::path made = home.path / "made.txt";
        const std::string cmd = "TMPDIR=" + q(home.path) + " " + q(maker) + " " + kind + " " + q(secret) + " " + q(made) +
                                " " + q(bin_dir() / "KESTRLC1.OVL");
        const int st = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
        std::string name = read_file(made);
        if (!name.empty() && name.back() == '\n') name.pop_back();
        std::error_code ec;
        // symlink_status() looks at the name itself and does not follow it, so a link is found
        // whatever it points to.
        EXPECT_TRUE(fs::exists(fs::symlink_status(name, ec))) << name;  // left where it was
        // This takes away just the extra name, symbolic or hard link, so the user's file must
        // still read the same afterwards.
        fs::remove(name, ec);
        EXPECT_EQ(read_file(secret), "the user's own file");
    }
}

TEST(HostStart, WorkFilesOfEndedRunsAreRemovedByTheNextStart) {
    TempDir home, tmp;
    // a run that is gone, and one that is alive (this test)
    const pid_t gone = ::fork();
    // The child ends at once and is then waited for, because a child not yet reaped would still
    // hold its process number.
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const fs::path stale = tmp.path / ("kestrel-" + std::to_string(gone) + "-Ab12Cd");
    const fs::path live = tmp.path / ("kestrel-" + std::to_string(::getpid()) + "-Ab12Cd");
    // Shares the prefix but has no process number in its name, so the clean-up must leave it
    // alone.
    const fs::path other = tmp.path / "kestrel-notes.txt";
    for (const fs::path& p : {stale, live, other}) write_file(p, "x");
    const RunResult r = run_script(bin_dir() / "KESTRL", home.path, "{Esc}", {{"TMPDIR", tmp.path.string()}});
    EXPECT_EQ(r.status, 0) << r.stderrText;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));
}

TEST(HostStart, ScriptCountersOutOfRangeStopTheRun) {
    const char* states[] = {"0 18446744073709551615 0 3 abc", "9 0 0 3 abc", "0 0 0 7 abc", "x"};
    for (const char* st : states) {
        SCOPED_TRACE(st);
        // EXPECT_EXIT runs the statement in a child process, so an exit with status 2 does not end
        // the test program; the words are looked for in the child's standard error. The first
        // state holds 2^64 - 1, the largest unsigned 64-bit number.
        EXPECT_EXIT(kes::make_script_backend()->restore_state(st), ::testing::ExitedWithCode(2), "out of range");
    }
    auto b = kes::make_script_backend();
    b->restore_state("1 5 2 3 abc");  // in range: taken
    EXPECT_EQ(b->save_state(), "1 5 2 3 abc");
}

TEST(HostStart, AnUnusableTmpdirFallsBackToTmp) {
    TempDir home;
    // two hand-overs (KESTRL to KESTRLC1 and on) through /tmp
    const RunResult r = run_script(bin_dir() / "KESTRL", home.path, "{snap}", {{"TMPDIR", (home.path / "missing").string()}});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // One snapshot is the script's {snap}, the other is taken at the end of the run.
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(r.snaps[0].text(2, 1, 22), "DRIVE:\\PATH TO LEDGER ");  // the main module's dialogue
}

// Starting the programs as a new user may: in a small terminal, with no
// terminal, with a forged hand-over.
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

std::string run_stdout(const std::string& cmd) { return run_command(cmd, false).output; }


std::string q(const fs::path& p) { return shell_quote(p); }

// The exit status of a shell command run without a controlling terminal.
int status_of(const std::string& cmd) {
    const int st = std::system(("setsid -w sh -c " + shell_quote(cmd)).c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

}  // namespace

TEST(HostStart, EightyByTwentyFourTerminalInTmuxIsLeftWithEsc) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir home;
    const std::string tmux = "tmux -S " + q(home.path / "tmux.sock") + " ";
    const fs::path done = home.path / "done.txt";
    const std::string cmd = "cd " + q(home.path) + " && env -u KESTREL_CONSOLE TERM=xterm " + q(bin_dir() / "KESTRL") +
                            "; echo status $? > " + q(done) + "; stty -a >> " + q(done) + "; sleep 5";
    ASSERT_EQ(std::system((tmux + "-f /dev/null new-session -d -x 80 -y 24 " + q(cmd)).c_str()), 0);
    std::string pane;
    for (int i = 0; i < 100; ++i) {  // bounded wait for the notice
        ::usleep(100000);
        pane = run_stdout(tmux + "capture-pane -p 2>/dev/null");
        if (pane.find("to leave") != std::string::npos) break;
    }
    EXPECT_NE(pane.find("80 columns"), std::string::npos) << pane;
    EXPECT_NE(pane.find("Esc or Ctrl-C to leave"), std::string::npos) << pane;
    std::system((tmux + "send-keys Escape").c_str());
    std::string after;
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
        cfmakeraw(&t);
        ::tcsetattr(0, TCSANOW, &t);
        const std::string work = "/tmp/kestrel-" + std::to_string(::getpid()) + "-AAAAAA";
        ::setenv("KESTREL_HANDOVER", work.c_str(), 1);
        ::unsetenv("KESTREL_CONSOLE");
        ::setenv("TERM", "xterm", 1);
        ::execl(module.c_str(), module.c_str(), static_cast<char*>(nullptr));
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

TEST(HostStart, ForgedHandOversAreRefusedAndFilesLeftAlone) {
    TempDir home;
    const fs::path secret = home.path / "secret";
    write_file(secret, "the user's own file");
    ::chmod(secret.c_str(), 0600);
    // a path as the hand-over: the launcher ignores it, a module refuses it
    for (const char* program : {"KESTRL", "KESTRLC1.OVL"}) {
        SCOPED_TRACE(program);
        const RunResult r = run_script(bin_dir() / program, home.path, "{Esc}", {{"KESTREL_HANDOVER", secret.string()}});
        EXPECT_EQ(read_file(secret), "the user's own file");
        EXPECT_TRUE(fs::exists(secret));
        if (std::string(program) != "KESTRL") {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.stderrText.find("hand-over work file"), std::string::npos) << r.stderrText;
        }
    }
    // descriptors that are no hand-over of the system's: on a named file,
    // on a FIFO (must not hold the start up), an unnamed file meant for
    // another process, an unnamed file of other content; $$ is the
    // module's process (exec keeps it)
    const fs::path maker = home.path / "make.sh";
    write_file(maker,
               "#!/bin/sh\n"
               "f=\"$3/work\"\n"
               "case \"$1\" in\n"
               "  named) exec 3<\"$2\"; v=\"3:$$\" ;;\n"
               "  fifo) mkfifo \"$f\"; exec 3<>\"$f\"; v=\"3:$$\" ;;\n"
               "  otherpid) (umask 077; printf junk > \"$f\"); exec 3<>\"$f\"; rm \"$f\"; v=\"3:1\" ;;\n"
               "  junk) (umask 077; printf junk > \"$f\"); exec 3<>\"$f\"; rm \"$f\"; v=\"3:$$\" ;;\n"
               "  stdin) v=\"0:$$\" ;;\n"
               "esac\n"
               "KESTREL_CONSOLE=script KESTREL_HANDOVER=\"$v\" exec \"$4\" </dev/null 2>/dev/null\n");
    ::chmod(maker.c_str(), 0700);
    for (const char* kind : {"named", "fifo", "otherpid", "junk", "stdin"}) {
        SCOPED_TRACE(kind);
        TempDir work;
        const std::string cmd = "timeout 20 " + q(maker) + " " + kind + " " + q(secret) + " " + q(work.path) + " " +
                                q(bin_dir() / "KESTRLC1.OVL");
        const int st = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
        EXPECT_EQ(read_file(secret), "the user's own file");
    }
}

TEST(HostStart, HandOversLeaveNoFileAndNeedNoTemporaryDirectory) {
    // TMPDIR empty, then missing: the chain goes KESTRL to KESTRLC1 to
    // KESTRLC3 and back, and nothing is ever written there
    TempDir home, tmp;
    const fs::path books = home.path / "books";
    fs::create_directory(books);
    ASSERT_EQ(run_program(bin_dir() / "kestrel-demo", {books.string()}).status, 0);
    for (const fs::path& t : {tmp.path, tmp.path / "missing"}) {
        SCOPED_TRACE(t.string());
        const RunResult r = run_script(bin_dir() / "KESTRL", books, "{snap}{Enter}DEMO{Enter}{Space}R{snap}Q{snap}",
                                       {{"TMPDIR", t.string()}});
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_GE(r.snaps.size(), 3u);
        EXPECT_EQ(r.snaps[0].text(2, 1, 22), "DRIVE:\\PATH TO LEDGER ");  // the main module's dialogue
        EXPECT_NE(r.snaps[1].screen().find("REPORTS"), std::string::npos) << r.snaps[1].screen();
        EXPECT_NE(r.snaps[2].screen().find("MAIN MENU"), std::string::npos) << r.snaps[2].screen();
        EXPECT_TRUE(fs::is_empty(tmp.path));
    }
    // started with its standard input closed: the work file still travels
    // on a descriptor the next program takes
    write_file(home.path / "keys", "{Enter}DEMO{Enter}{Space}R{snap}");
    const CommandResult closed = run_command("cd " + shell_quote(books) + " && KESTREL_CONSOLE=script KESTREL_KEYS=" +
                                             shell_quote(home.path / "keys") + " KESTREL_SCREEN=" +
                                             shell_quote(home.path / "screens") + " " + shell_quote(bin_dir() / "KESTRL") +
                                             " 0<&- 2>&1");
    EXPECT_EQ(closed.status, 0) << closed.output;
    const std::vector<Snapshot> snaps = parse_snapshots(read_file(home.path / "screens"));
    ASSERT_FALSE(snaps.empty());
    EXPECT_NE(snaps[0].screen().find("REPORTS"), std::string::npos) << snaps[0].screen();
}

TEST(HostStart, ScriptCountersOutOfRangeStopTheRun) {
    const char* states[] = {"0 18446744073709551615 0 3 abc", "9 0 0 3 abc", "0 0 0 7 abc", "x"};
    for (const char* st : states) {
        SCOPED_TRACE(st);
        EXPECT_EXIT(kes::make_script_backend()->restore_state(st), ::testing::ExitedWithCode(2), "out of range");
    }
    auto b = kes::make_script_backend();
    b->restore_state("1 5 2 3 abc");  // in range: taken
    EXPECT_EQ(b->save_state(), "1 5 2 3 abc");
}


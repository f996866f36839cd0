// The real terminal: KESTRL started in tmux draws its screen in the pane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "tests/support/script_run.h"

using namespace kestest;

namespace {

std::string run_stdout(const std::string& cmd) { return run_command(cmd, false).output; }


}  // namespace

TEST(TerminalPane, KestrlDrawsInATmuxPane) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir home;
    const std::string sock = (home.path / "tmux.sock").string();
    const std::string tmux = "tmux -S " + shell_quote(sock) + " ";
    const std::string stty = (home.path / "stty.txt").string();
    // after the run (two programs, one hand-over) the shell reads the
    // terminal's settings: they must be the cooked ones again
    const std::string cmd = "cd " + shell_quote(home.path) + " && env -u KESTREL_CONSOLE TERM=xterm KESTREL_CLOCK='2026-03-15 09:05:00' " +
                            shell_quote(bin_dir() / "KESTRL") + "; stty -a > " + shell_quote(stty) + "; sleep 5";
    ASSERT_EQ(std::system((tmux + "-f /dev/null new-session -d -x 80 -y 25 " + shell_quote(cmd)).c_str()), 0);
    std::string pane;
    // wait (bounded) for the program to draw; the time taken is not checked
    for (int i = 0; i < 100; ++i) {
        ::usleep(100000);
        pane = run_stdout(tmux + "capture-pane -p 2>/dev/null");
        if (pane.find("PATH TO LEDGER") != std::string::npos) break;
    }
    EXPECT_NE(pane.find("PATH TO LEDGER"), std::string::npos) << pane;
    // Esc at the first start ends the run
    std::system((tmux + "send-keys Escape").c_str());
    std::string settings;
    for (int i = 0; i < 100 && settings.find("icanon") == std::string::npos; ++i) {
        ::usleep(100000);
        settings = read_file(stty);
    }
    std::system((tmux + "kill-server >/dev/null 2>&1").c_str());
    EXPECT_NE(settings.find(" icanon"), std::string::npos) << settings;
    EXPECT_NE(settings.find(" echo"), std::string::npos) << settings;
    // code page 437 box drawing arrives as its Unicode glyphs
    EXPECT_NE(pane.find("\u2554\u2550\u2550"), std::string::npos) << pane;
    EXPECT_NE(pane.find("K E S T R E L"), std::string::npos) << pane;
}

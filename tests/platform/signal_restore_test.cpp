// A run ended by SIGTERM on a real terminal (tmux) gives the terminal back
// as it was: line editing and echo on, the cursor shown, the main screen
// back; the ledger stays sound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/script_run.h"

using namespace kestest;

namespace {


// Polls (bounded; the time taken is not checked) until pred holds.
template <class Pred>
bool wait_for(Pred pred) {
    for (int i = 0; i < 200; ++i) {
        if (pred()) return true;
        ::usleep(50000);
    }
    return false;
}

// The text ends with a whole line of two flags ("1 0\n").
bool flags_line_written(const std::string& text) {
    static const std::regex kFlags("(^|\n)[01] [01]\n$");
    return std::regex_search(text, kFlags);
}

}  // namespace

// The signal arrives in the moment between a hand-over's exec and the next
// program's own handlers: the launcher has made the terminal raw and handed
// the run to the main module, which has not yet run a single instruction.
TEST(TerminalSignals, TermDuringAHandOverRestoresTheTerminal) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir home;
    const fs::path books = home.path / "books";
    fs::create_directory(books);
    ASSERT_EQ(run_program(bin_dir() / "kestrel-demo", {books.string()}).status, 0);
    const fs::path result = home.path / "result", tty = home.path / "stty";
    const std::string sock = (home.path / "tmux.sock").string();
    const std::string tmux = "tmux -u -S " + shell_quote(sock) + " ";
    const std::string cmd = "cd " + shell_quote(books) + " && env -u KESTREL_CONSOLE -u KESTREL_DRIVES TERM=xterm " +
                            shell_quote(bin_dir() / "exec_tracer") + " " + shell_quote(result) + " 2 " +
                            shell_quote(bin_dir() / "KESTRL") + "; stty -a > " + shell_quote(tty) +
                            "; tmux display -p '#{cursor_flag} #{alternate_on}' >> " + shell_quote(tty) +
                            "; sleep 30";
    ASSERT_EQ(run_command(tmux + "-f /dev/null new-session -d -x 80 -y 25 " + shell_quote(cmd)).status, 0);
    auto pane = [&] { return run_command(tmux + "capture-pane -p").output; };
    // stty's lines, then tmux's one line of the cursor and screen flags
    ASSERT_TRUE(wait_for([&] { return flags_line_written(read_file(tty)); })) << pane();
    const std::string settings = read_file(tty);
    run_command(tmux + "kill-server >/dev/null 2>&1");
    // ended through its own handler, not by the signal's default action
    EXPECT_EQ(read_file(result), "exit 143\n");
    std::set<std::string> on;
    std::istringstream words(settings);
    for (std::string w; words >> w;) on.insert(w);
    for (const char* flag : {"icanon", "echo", "icrnl", "opost", "onlcr", "isig"})
        EXPECT_TRUE(on.count(flag)) << flag << " is off:\n" << settings;
    // cursor shown, alternate screen left
    EXPECT_NE(settings.find("\n1 0\n"), std::string::npos) << settings;
    const ProgramResult check = run_program(bin_dir() / "ledgercheck", {books.string(), "DEMO"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

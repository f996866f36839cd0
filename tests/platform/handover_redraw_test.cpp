// The hand-over on a real terminal: the next program takes the screen the
// previous one left as the terminal's contents and sends only what it
// changes, so the pane must show exactly what the scripted console shows
// for the same keys, program after program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "ledger/files.h"
#include "ledger/ledger_state.h"
#include "tests/reports/ledger_builder.h"
#include "tests/support/script_run.h"

using namespace kestest;

namespace {

std::string run_stdout(const std::string& cmd) { return run_command(cmd, false).output; }


// A home mapped as drive C holding the small ledger in C:\DATA.
struct Books {
    TempDir home;
    Books() {
        fs::create_directory(home.path / "DATA");
        kes::LedgerFiles F;
        kes::OpenLedger L;
        kes::testing_reports::make_small_ledger(home.path / "DATA", F, L);
        F.close();
    }
};

// A screen's rows without trailing blanks and blank rows at the end, as the
// pane and a snapshot are compared.
std::string trimmed(const std::string& screen) {
    std::string out, line;
    for (char c : screen + "\n") {
        if (c != '\n') {
            line += c;
            continue;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + '\n';
        line.clear();
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace

TEST(HandoverRedraw, TheTerminalShowsExactlyEachProgramsScreen) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string open = "C:\\DATA{Enter}SMALL{Enter}{Space}";
    // main menu (KESTRLC1), reports menu (KESTRLC3), main menu again, a
    // month menu drawn over the reports menu, and back
    const char* const steps[] = {"R", "Q", "R", "T", "Q", "Q", "A"};
    std::string script = open + "{snap}";
    for (const char* s : steps) script += std::string(s) + "{snap}";
    Books scripted;
    const RunResult want = run_script(bin_dir() / "KESTRL", scripted.home.path, script,
                                      {{"KESTREL_DRIVES", "C=" + scripted.home.path.string()}});
    ASSERT_EQ(want.status, 0) << want.stderrText;
    ASSERT_EQ(want.snaps.size(), std::size(steps) + 2);
    ASSERT_NE(want.snaps[1].screen().find("REPORTS MENU"), std::string::npos);
    ASSERT_NE(want.snaps[7].screen().find("ACCOUNTS MENU"), std::string::npos);

    Books real;
    const fs::path& home = real.home.path;
    const std::string sock = (home / "tmux.sock").string();
    const std::string tmux = "tmux -u -S " + shell_quote(sock) + " ";
    const std::string cmd = "cd " + shell_quote(home) + " && env -u KESTREL_CONSOLE TERM=xterm KESTREL_DRIVES=" +
                            shell_quote("C=" + home.string()) + " KESTREL_CLOCK='2026-03-15 09:05:00' " +
                            shell_quote(bin_dir() / "KESTRL") + "; sleep 5";
    ASSERT_EQ(std::system((tmux + "-f /dev/null new-session -d -x 80 -y 25 " + shell_quote(cmd)).c_str()), 0);
    auto send = [&](const std::string& keys) { std::system((tmux + "send-keys -l '" + keys + "'").c_str()); };
    auto send_key = [&](const char* key) { std::system((tmux + "send-keys " + key).c_str()); };
    // waits (bounded; the time taken is not checked) for the pane to show a
    // snapshot's screen, and returns what it last showed
    auto await = [&](const Snapshot& s) {
        const std::string expected = trimmed(s.screen());
        std::string pane;
        for (int i = 0; i < 100; ++i) {
            pane = trimmed(run_stdout(tmux + "capture-pane -p 2>/dev/null"));
            if (pane == expected) break;
            ::usleep(100000);
        }
        return pane;
    };
    for (int i = 0; i < 100 && run_stdout(tmux + "capture-pane -p 2>/dev/null").find("PATH TO LEDGER") == std::string::npos; ++i)
        ::usleep(100000);
    send("C:\\DATA");
    send_key("Enter");
    send("SMALL");
    send_key("Enter");
    send(" ");
    EXPECT_EQ(await(want.snaps[0]), trimmed(want.snaps[0].screen()));
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(std::string("after ") + steps[i]);
        send(steps[i]);
        EXPECT_EQ(await(want.snaps[i + 1]), trimmed(want.snaps[i + 1].screen()));
    }
    std::system((tmux + "kill-server >/dev/null 2>&1").c_str());
}

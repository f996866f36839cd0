// Keys on a real terminal (tmux): a letter typed in UTF-8 is stored as its
// code page 437 byte and shown as typed; F12 lists the screen's keys and Esc
// gives the terminal's screen back as it was.
#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace

TEST(TerminalKeys, AccentsTypedInUtf8AndTheHelpKey) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir home;
    const fs::path books = home.path / "books";
    fs::create_directory(books);
    ASSERT_EQ(run_command(shell_quote(bin_dir() / "kestrel-demo") + " " + shell_quote(books)).status, 0);
    const std::string sock = (home.path / "tmux.sock").string();
    const std::string tmux = "tmux -u -S " + shell_quote(sock) + " ";
    const std::string cmd = "cd " + shell_quote(books) +
                            " && env -u KESTREL_CONSOLE -u KESTREL_DRIVES TERM=xterm LANG=C.UTF-8 "
                            "KESTREL_CLOCK='2026-11-20 10:00:00' " +
                            shell_quote(bin_dir() / "KESTRL") + "; sleep 30";
    ASSERT_EQ(run_command(tmux + "-f /dev/null new-session -d -x 80 -y 25 " + shell_quote(cmd)).status, 0);
    auto pane = [&] { return run_command(tmux + "capture-pane -p", false).output; };
    auto keys = [&](const std::string& k) { run_command(tmux + "send-keys " + k, false); };
    auto shows = [&](const std::string& t) { return wait_for([&] { return pane().find(t) != std::string::npos; }); };

    ASSERT_TRUE(shows("DRIVE:\\PATH")) << pane();
    keys("Enter");
    ASSERT_TRUE(shows("LEDGER FILE NAME")) << pane();
    keys("DEMO Enter");
    ASSERT_TRUE(shows("PRESS <space bar>")) << pane();
    keys("Space");
    ASSERT_TRUE(shows("MAIN MENU")) << pane();
    ::usleep(300000);
    const std::string menu = pane();
    keys("F12");
    ASSERT_TRUE(shows("KEYS OF THE MAIN MENU")) << pane();
    EXPECT_NE(pane().find("X  EXIT KESTREL"), std::string::npos) << pane();
    keys("Escape");
    EXPECT_TRUE(wait_for([&] { return pane() == menu; })) << pane();

    // TRANSACTIONS > ADD: the date as offered, a description with accents
    // and a character the code page lacks (it beeps and is left out)
    keys("T A");
    ASSERT_TRUE(shows("DESCRIPTION:")) << pane();
    keys("Enter");
    run_command(tmux + "send-keys -l " + shell_quote("Caf\xC3\xA9 \xE2\x82\xACt\xC3\xAAte"), false);
    ASSERT_TRUE(shows("DESCRIPTION:[Caf\xC3\xA9 t\xC3\xAAte")) << pane();
    keys("Enter");
    ASSERT_TRUE(shows("DESCRIPTION: Caf\xC3\xA9 t\xC3\xAAte")) << pane();
    keys("12.50 Enter 470.00 Enter 800.01 Enter");
    // GST is on in the demo's settings: no tax part
    ASSERT_TRUE(shows("TAX included (Y,N)?")) << pane();
    keys("N");
    // the list under the form shows it as typed
    EXPECT_TRUE(shows("11-20 Caf\xC3\xA9 t\xC3\xAAte")) << pane();
    const bool stored = wait_for([&] { return read_file(books / "DEMO.TRD").find("Caf\x82 t\x88te") != std::string::npos; });
    const std::string last = pane();
    run_command(tmux + "kill-server >/dev/null 2>&1");
    EXPECT_TRUE(stored) << last;
}

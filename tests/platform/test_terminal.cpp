// The terminal backend on a real pseudo terminal: what it sends, how it
// reacts to resizes and signals, and that it leaves the terminal as found.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/errors.h"
#include "platform/printer.h"
#include "tests/platform/pty_child.h"

namespace kes {
namespace {

using kestest::PtyChild;

constexpr char kLeave[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

void mark(const char* m) { [[maybe_unused]] auto n = ::write(1, m, std::char_traits<char>::length(m)); }

ScreenCells filled(uint8_t ch, uint8_t attr) {
    ScreenCells c;
    c.fill(Cell{ch, attr});
    return c;
}

bool cooked(const struct termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_oflag & OPOST); }

TEST(PlatformTerminal, DrawsPcColoursAndOnlyWhatChanged) {
    PtyChild child(80, 25, [] {
        auto b = make_terminal_backend();
        ScreenCells cells = filled(' ', 0x07);
        cells[0] = Cell{'A', 0x1E};         // yellow on blue
        cells[1] = Cell{0xC9, 0x9C};        // bright red on blue, blinking
        cells[2] = Cell{0x00, 0x06};        // NUL shows blank; brown is ANSI yellow
        b->present(cells);
        mark("@1@");
        cells[5 * kCols + 10] = Cell{'Z', 0x47};  // white on red
        b->present(cells);
        mark("@2@");
        b->present(cells);
        mark("@3@");
        b->beep();
        b->shutdown();
        return 0;
    });
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.wait_exit(), 0) << child.output();
    const std::string& out = child.output();
    const std::string first = out.substr(0, out.find("@1@"));
    EXPECT_NE(first.find("\x1b[?1049h"), std::string::npos);  // alternate screen
    EXPECT_NE(first.find("\x1b[?25l"), std::string::npos);    // cursor hidden
    EXPECT_NE(first.find("\x1b[0;93;44mA\x1b[0;91;44;5m\u2554\x1b[0;33;40m "), std::string::npos) << first;
    // 2000 cells went out, the last at the bottom right
    EXPECT_NE(first.find(std::string(77, ' ')), std::string::npos);
    // then the one changed cell, and nothing when nothing changed
    EXPECT_EQ(child.between("@1@", "@2@"), "\x1b[6;11H\x1b[0;37;41mZ");
    EXPECT_EQ(child.between("@2@", "@3@"), "");
    EXPECT_EQ(out.substr(out.find("@3@") + 3), std::string("\a") + kLeave);
    EXPECT_TRUE(cooked(child.settings()));
}

TEST(PlatformTerminal, SmallTerminalShowsANoticeUntilEnlarged) {
    PtyChild child(60, 20, [] {
        auto b = make_terminal_backend();
        ScreenCells cells = filled('X', 0x07);
        b->present(cells);
        mark("@1@");
        // the typing before the resize is kept for after it
        const int k1 = b->read_key(8000, cells);
        const int k2 = b->read_key(8000, cells);
        mark("@2@");
        return k1 == 'p' && k2 == 'q' ? 0 : 1;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.wait_for("@1@"));
    const std::string notice = child.output();
    EXPECT_NE(notice.find("needs a terminal of at least 80 columns"), std::string::npos) << notice;
    EXPECT_NE(notice.find("60 columns and 20 lines"), std::string::npos) << notice;
    EXPECT_EQ(notice.find("XXX"), std::string::npos);
    const long long readBefore = child.bytes_read();
    child.type("p");
    ASSERT_TRUE(child.wait_read_past(readBefore));  // the child has read (and holds) it
    const std::size_t before = child.output().size();
    child.resize(80, 25);
    EXPECT_TRUE(child.wait_for(std::string(80, 'X'), before)) << child.output().substr(before);
    child.type("q");
    EXPECT_EQ(child.wait_exit(), 0) << child.output();
    EXPECT_TRUE(cooked(child.settings()));
}

TEST(PlatformTerminal, EscOrCtrlCLeavesASmallTerminalRestored) {
    for (const char* key : {"\x1b", "\x03"}) {
        SCOPED_TRACE(key[0] == 27 ? "Esc" : "Ctrl-C");
        PtyChild child(80, 24, [] {
            ::setenv("TERM", "xterm-256color", 1);
            auto b = make_terminal_backend();
            ScreenCells cells = filled('X', 0x07);
            b->present(cells);
            mark("@1@");
            b->read_key(-1, cells);
            return 9;  // not reached: the key ends the run
        });
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.wait_for("@1@"));
        const std::string notice = child.output();
        EXPECT_NE(notice.find("\x1b[8;25;80t"), std::string::npos);  // asked an xterm for 80x25
        EXPECT_NE(notice.find("press Esc or Ctrl-C to leave"), std::string::npos) << notice;
        child.type("a");
        child.type(key);
        const int st = child.wait_exit();
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
        EXPECT_NE(child.output().find(kLeave, child.output().find("@1@")), std::string::npos);
        EXPECT_NE(child.output().find("needs a terminal of 80 columns and 25 lines"), std::string::npos);
        EXPECT_TRUE(cooked(child.settings()));
    }
}

TEST(PlatformTerminal, SignalsEndTheRunWithTheTerminalRestored) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        PtyChild child(80, 25, [] {
            auto b = make_terminal_backend();
            ScreenCells cells = filled(' ', 0x17);
            b->present(cells);
            mark("@1@");
            b->read_key(-1, cells);
            return 9;
        });
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.wait_for("@1@"));
        ::kill(child.pid(), sig);
        const int st = child.wait_exit();
        if (sig == SIGINT) {
            EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGINT) << st;
        } else {
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 128 + sig) << st;
        }
        EXPECT_NE(child.output().find(kLeave, child.output().find("@1@")), std::string::npos);
        EXPECT_TRUE(cooked(child.settings()));
    }
}

TEST(PlatformTerminal, ResizeDoesNotBreakAWriteToThePrinterCommand) {
    PtyChild child(80, 25, [] {
        auto b = make_terminal_backend();
        ::setenv("KESTREL_PRINTER", "|sleep 0.4; cat >/dev/null", 1);
        mark("@1@");
        try {
            printer_write(std::string(1 << 20, 'x'));  // far more than the pipe holds
            printer_close();
        } catch (const DosError&) {
            return 1;
        }
        return 0;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.wait_for("@1@"));
    for (int i = 0; !child.exited() && i < 2000; ++i) {
        child.resize(80 + i % 2, 25);
        ::usleep(2000);
    }
    const int st = child.wait_exit();
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
}

}  // namespace
}  // namespace kes

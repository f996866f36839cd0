// The terminal backend on a real pseudo terminal: what it sends, how it
// reacts to resizes and signals, and that it leaves the terminal as found.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/errors.h"
#include "platform/printer.h"
#include "platform/terminal.h"
#include "tests/platform/pty_child.h"

namespace kes {
namespace {

using kestest::PtyChild;

// Attributes reset, line wrap on, cursor shown, alternate screen left. The tests look for these
// four sequences as one unbroken string, so a change in their order in the backend fails them too.
constexpr char kLeave[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// Goes straight to descriptor 1 without stdio buffering, so a marker takes its place in the
// terminal stream right behind what the backend has already written. The parent waits for markers
// and cuts the output at them.
void mark(const char* m) { [[maybe_unused]] auto n = ::write(1, m, std::char_traits<char>::length(m)); }

// The attribute is a PC text attribute: the low four bits are the foreground, bits 4 to 6 the
// background, bit 7 blinking. So 0x17 is light grey on blue.
ScreenCells filled(uint8_t ch, uint8_t attr) {
    ScreenCells c;
    c.fill(Cell{ch, attr});
    return c;
}

// Line input, echo and output processing must all be on again. A terminal left in raw mode would
// lack them, and the shell that follows would be unusable.
bool cooked(const struct termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_oflag & OPOST); }

// Three presents of one buffer with markers between them: the full picture, one changed cell, no
// change. The parent then compares the stretch of output behind each marker.
TEST(PlatformTerminal, DrawsPcColoursAndOnlyWhatChanged) {
    PtyChild child(80, 25, [] {
        auto b = make_terminal_backend();
        ScreenCells cells = filled(' ', 0x07);
        cells[0] = Cell{'A', 0x1E};         // yellow on blue
        // PC and ANSI number colours differently, with red and blue swapped: background 1 becomes
        // 44 and foreground 0xC becomes 91, with 5 added for the blink bit. 0xC9 is the code page
        // 437 double corner, sent as U+2554.
        cells[1] = Cell{0xC9, 0x9C};        // bright red on blue, blinking
        cells[2] = Cell{0x00, 0x06};        // NUL shows blank; brown is ANSI yellow
        b->present(cells);
        mark("@1@");
        // Row 5, column 10 counted from 0, so the cursor move expected below is the one-based
        // 6;11. Attribute 0x47 gives foreground 37 on background 41.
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
    // Three neighbouring cells with no cursor move between them. Each colour change starts from a
    // reset, so the blink of the second cell does not carry over to the third.
    EXPECT_NE(first.find("\x1b[0;93;44mA\x1b[0;91;44;5m\u2554\x1b[0;33;40m "), std::string::npos) << first;
    // 2000 cells went out, the last at the bottom right
    EXPECT_NE(first.find(std::string(77, ' ')), std::string::npos);
    // then the one changed cell, and nothing when nothing changed
    EXPECT_EQ(child.between("@1@", "@2@"), "\x1b[6;11H\x1b[0;37;41mZ");
    EXPECT_EQ(child.between("@2@", "@3@"), "");
    // An exact match to the end of the output: the bell, then the restoring string once, and
    // nothing after it although the backend object is still destroyed later.
    EXPECT_EQ(out.substr(out.find("@3@") + 3), std::string("\a") + kLeave);
    EXPECT_TRUE(cooked(child.settings()));
}

// The screen needs 80 by 25, and this terminal is too small both ways. The child holds in read_key
// while the parent types, enlarges the terminal and types again; its exit status tells whether
// both keys came back in order.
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
    // A copy, so that the checks below see the output as it stood before the resize.
    const std::string notice = child.output();
    EXPECT_NE(notice.find("needs a terminal of at least 80 columns"), std::string::npos) << notice;
    EXPECT_NE(notice.find("60 columns and 20 lines"), std::string::npos) << notice;
    EXPECT_EQ(notice.find("XXX"), std::string::npos);
    // Taken before typing. Otherwise the child could read the key first, and the wait below would
    // look for a further byte that never comes.
    const long long readBefore = child.bytes_read();
    child.type("p");
    ASSERT_TRUE(child.wait_read_past(readBefore));  // the child has read (and holds) it
    // The search for the redrawn screen starts here, so it can match only what the resize brought.
    // Eighty X in a row are one full screen line.
    const std::size_t before = child.output().size();
    child.resize(80, 25);
    EXPECT_TRUE(child.wait_for(std::string(80, 'X'), before)) << child.output().substr(before);
    child.type("q");
    EXPECT_EQ(child.wait_exit(), 0) << child.output();
    EXPECT_TRUE(cooked(child.settings()));
}

// One line too few is enough for the notice. Both keys must end the run from inside read_key, with
// exit status 1.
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
        // An ordinary key first: if it made read_key return, the child would exit with 9 and the
        // status check would fail.
        child.type("a");
        child.type(key);
        const int st = child.wait_exit();
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
        // Searching from the marker on makes sure the restoring came after the notice was up.
        EXPECT_NE(child.output().find(kLeave, child.output().find("@1@")), std::string::npos);
        EXPECT_NE(child.output().find("needs a terminal of 80 columns and 25 lines"), std::string::npos);
        EXPECT_TRUE(cooked(child.settings()));
    }
}

// SIGTERM and SIGHUP end in a normal exit with 128 plus the signal number, 143 and 129. SIGINT
// must show as death by that signal, which is how a calling shell learns that the user interrupted
// the program.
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
        // The signal must not arrive before the backend has taken over the terminal, or there
        // would be nothing to restore.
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

TEST(PlatformTerminal, EscDelaySettingIsMillisecondsOrTheDefault) {
    struct Case {
        const char* text;
        int ms;
    };
    // Only plain digits from 0 to 10000 count, and leading zeros stay decimal. All else gives the
    // default: signs, blanks, units, and numbers out of range, which are not clamped, so 10001 is
    // not 10000.
    const Case cases[] = {
        {"0", 0}, {"1", 1}, {"25", 25}, {"250", 250}, {"007", 7}, {"10000", kEscDelayMaxMs},
        {nullptr, kEscDelayDefaultMs}, {"", kEscDelayDefaultMs}, {"fast", kEscDelayDefaultMs},
        {"-1", kEscDelayDefaultMs}, {"+5", kEscDelayDefaultMs}, {" 5", kEscDelayDefaultMs},
        {"5 ", kEscDelayDefaultMs}, {"5ms", kEscDelayDefaultMs}, {"2.5", kEscDelayDefaultMs},
        {"0x10", kEscDelayDefaultMs}, {"10001", kEscDelayDefaultMs},
        {"99999999999999999999999", kEscDelayDefaultMs},
    };
    // The null case needs its own text, since streaming a null char pointer is undefined.
    for (const Case& c : cases) EXPECT_EQ(esc_delay_from_text(c.text), c.ms) << (c.text ? c.text : "(unset)");
    EXPECT_LT(kEscDelayDefaultMs, 10);
}

// A child reading keys under the escape delay setting (nullptr: unset): it
// writes "@ready@", then "K<code>;" for each key until 'q'.
PtyChild key_reader(const char* delay) {
    return PtyChild(80, 25, [delay] {
        // Set or cleared inside the child, so a value inherited from the tester's environment
        // cannot decide the result.
        if (delay) ::setenv("KESTREL_ESCDELAY", delay, 1);
        else ::unsetenv("KESTREL_ESCDELAY");
        auto b = make_terminal_backend();
        ScreenCells cells = filled(' ', 0x07);
        b->present(cells);
        mark("@ready@");
        for (;;) {
            const int k = b->read_key(20000, cells);
            // Twenty seconds without a key end the child with status 2, so a lost key fails the
            // test instead of hanging it.
            if (k == kNoKey) return 2;
            const std::string m = "K" + std::to_string(k) + ";";
            mark(m.c_str());
            // The 'q' is reported before the exit, so K113; belongs to the expected text.
            if (k == 'q') return 0;
        }
    });
}

// Builds the text key_reader writes for these keys: '[' and 'A' give K91;K65;.
std::string keys_text(std::initializer_list<int> keys) {
    std::string s;
    for (int k : keys) s += "K" + std::to_string(k) + ";";
    return s;
}

TEST(PlatformTerminal, LoneEscIsEscUnderAnySetting) {
    // The cast gives the braced list one element type; a bare nullptr beside string literals would
    // not compile.
    for (const char* delay : {static_cast<const char*>(nullptr), "0", "40", "junk", "-3"}) {
        SCOPED_TRACE(delay ? delay : "(unset)");
        PtyChild child = key_reader(delay);
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.wait_for("@ready@"));
        const std::size_t from = child.output().size();
        child.type("\x1b");
        // The Esc must be reported before 'q' is typed. Sent close together, the two bytes could
        // be read as Alt-Q.
        ASSERT_TRUE(child.wait_for(keys_text({kKeyEsc}), from)) << child.output().substr(from);
        child.type("q");
        EXPECT_EQ(child.wait_exit(), 0);
        EXPECT_EQ(child.output().substr(from, child.output().find(kLeave, from) - from), keys_text({kKeyEsc, 'q'}));
    }
}

// Each key's bytes in one write, as a terminal sends them: they decode as
// that key even with no escape delay at all, since nothing is waited for.
TEST(PlatformTerminal, SequenceInOneWriteIsItsKeyEvenWithoutDelay) {
    struct Case {
        const char* bytes;
        std::vector<int> keys;
    };
    // Covers the CSI and SS3 forms, the modifier 3 that stands for Alt, and Esc before a letter.
    // An Esc followed by another Esc is a key by itself, and the second may still open a sequence,
    // as in the last case.
    const Case cases[] = {
        {"\x1b[A", {kKeyUp}},
        {"\x1b[6~", {kKeyPgDn}},
        {"\x1bOP", {key_f(1)}},
        {"\x1b[24~", {kKeyF12}},
        {"\x1b[1;3P", {key_alt_f(1)}},
        {"\x1bl", {key_alt_letter('L')}},
        {"\x1b\x1b", {kKeyEsc, kKeyEsc}},
        {"\x1b\x1b[B", {kKeyEsc, kKeyDown}},
    };
    for (const char* delay : {"0", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(delay ? delay : "(unset)");
        PtyChild child = key_reader(delay);
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.wait_for("@ready@"));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
            const std::size_t from = child.output().size();
            child.type(c.bytes);
            std::string want;
            for (int k : c.keys) want += keys_text({k});
            ASSERT_TRUE(child.wait_for(want, from)) << child.output().substr(from);
            // nothing else came of those bytes
            child.type("x");
            // The 'x' is a fence: once it is reported, all earlier bytes have been decoded, so the
            // exact comparison below would show a stray key.
            ASSERT_TRUE(child.wait_for(keys_text({'x'}), from)) << child.output().substr(from);
            EXPECT_EQ(child.output().substr(from), want + keys_text({'x'}));
        }
        child.type("q");
        EXPECT_EQ(child.wait_exit(), 0);
    }
}

// A sequence split by a slow link: its rest within the setting completes
// it; once a lone Esc has been taken, the rest is keys of its own.
TEST(PlatformTerminal, SplitSequenceDecodesWithinTheSetting) {
    {
        SCOPED_TRACE("rest within a long setting");
        PtyChild child = key_reader("8000");
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.wait_for("@ready@"));
        for (const char* rest : {"[A", "[15~", "OQ"}) {
            SCOPED_TRACE(rest);
            const std::size_t from = child.output().size();
            const long long before = child.bytes_read();
            child.type("\x1b");
            ASSERT_TRUE(child.wait_read_past(before));  // the Esc alone is in the child's hands
            ::usleep(100000);  // a gap far beyond the default, well within the setting
            child.type(rest);
            const int key = std::string(rest) == "[A" ? kKeyUp : std::string(rest) == "OQ" ? key_f(2) : key_f(5);
            // One semicolon ends one key. Had the Esc been taken alone, its code would stand here
            // and the comparison would fail.
            ASSERT_TRUE(child.wait_for(";", from)) << child.output().substr(from);
            EXPECT_EQ(child.output().substr(from), keys_text({key}));
        }
        child.type("q");
        EXPECT_EQ(child.wait_exit(), 0);
    }
    for (const char* delay : {"0", "20", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(std::string("rest after the wait, setting ") + (delay ? delay : "(unset)"));
        PtyChild child = key_reader(delay);
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.wait_for("@ready@"));
        const std::size_t from = child.output().size();
        child.type("\x1b");
        // Waiting for the reported Esc, not for a fixed time, makes sure the rest comes too late
        // under any of these settings.
        ASSERT_TRUE(child.wait_for(keys_text({kKeyEsc}), from));  // the wait has passed
        child.type("[A");
        ASSERT_TRUE(child.wait_for(keys_text({'['}), from));
        child.type("q");
        EXPECT_EQ(child.wait_exit(), 0);
        EXPECT_EQ(child.output().substr(from, child.output().find(kLeave, from) - from),
                  keys_text({kKeyEsc, '[', 'A', 'q'}));
    }
}

// Resizes send SIGWINCH to the child while it is blocked writing a megabyte to a command that
// sleeps before it reads. An interrupted write must neither fail nor end the program.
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
        // The width alternates between 80 and 81, because setting an unchanged size raises no
        // signal. The loop stops when the child exits, or after 2000 rounds of at least 2 ms.
        child.resize(80 + i % 2, 25);
        ::usleep(2000);
    }
    const int st = child.wait_exit();
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
}

}  // namespace
}  // namespace kes

// The terminal figures: the real programs on an 80x25 pseudo-terminal, the
// bytes each key makes them send (a key typed in a field, a move in a menu,
// a hand-over) and how soon the screen answers a lone Esc beside a key that
// needs no wait.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/whole_process.h"
#include "platform/cp437.h"
#include "platform/terminal.h"

namespace kes::bench {

namespace {

// Reads what the program sends: waits up to firstMs for the first byte,
// then reads until it has been quiet for quietMs (at most 10 s in all).
std::string drain(int fd, int firstMs, int quietMs) {
    std::string out;
    const auto end = Clock::now() + std::chrono::seconds(10);
    char buf[65536];
    while (Clock::now() < end) {
        struct pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, out.empty() ? firstMs : quietMs) <= 0) break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

// The screen a terminal shows after the bytes the terminal backend sends
// (cursor moves, attributes, clears, UTF-8 characters; no wrap).
struct MiniTerminal {
    ScreenCells cells{};
    TerminalPen pen{-1, 0, 0};

    void feed(const std::string& s) {
        static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI colour to PC colour
        for (size_t i = 0; i < s.size();) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == 0x1b && i + 1 < s.size() && s[i + 1] == '[') {
                size_t j = i + 2;
                while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7e)) ++j;
                if (j >= s.size()) return;
                const std::string params = s.substr(i + 2, j - i - 2);
                const char f = s[j];
                i = j + 1;
                if (!params.empty() && params[0] == '?') continue;  // modes
                std::vector<int> n;
                for (size_t a = 0; a <= params.size();) {
                    size_t b = params.find(';', a);
                    if (b == std::string::npos) b = params.size();
                    n.push_back(b > a ? std::atoi(params.substr(a, b - a).c_str()) : 0);
                    a = b + 1;
                }
                if (f == 'H') {
                    pen.row = (n.size() > 0 && n[0] > 0 ? n[0] : 1) - 1;
                    pen.col = (n.size() > 1 && n[1] > 0 ? n[1] : 1) - 1;
                } else if (f == 'J') {
                    cells.fill(Cell{' ', 7});
                } else if (f == 'm') {
                    int attr = 7;
                    for (int v : n) {
                        if (v == 0) attr = 7;
                        else if (v >= 30 && v <= 37) attr = (attr & 0xF0) | kPc[v - 30];
                        else if (v >= 90 && v <= 97) attr = (attr & 0xF0) | 8 | kPc[v - 90];
                        else if (v >= 40 && v <= 47) attr = (attr & 0x8F) | kPc[v - 40] << 4;
                        else if (v == 5) attr |= 0x80;
                    }
                    pen.attr = attr;
                }
                continue;
            }
            if (c == 0x1b || c < 0x20) {
                ++i;
                continue;
            }
            size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            char32_t cp = len == 4 ? c & 0x07 : len == 3 ? c & 0x0F : len == 2 ? c & 0x1F : c;
            for (size_t k = 1; k < len && i + k < s.size(); ++k) cp = cp << 6 | (s[i + k] & 0x3F);
            i += len;
            const int b = cp < 0x80 ? static_cast<int>(cp) : unicode_to_cp437(cp);
            if (pen.row >= 0 && pen.row < kRows && pen.col >= 0 && pen.col < kCols)
                cells[pen.row * kCols + pen.col] = Cell{static_cast<uint8_t>(b < 0 ? '?' : b), static_cast<uint8_t>(pen.attr < 0 ? 7 : pen.attr)};
            if (pen.col < kCols - 1) ++pen.col;
        }
    }
};

struct StepBytes {
    std::string step;
    size_t sent = 0;        // bytes the programs sent to the terminal for the step
    size_t sameChange = 0;  // bytes the same change costs within one program
    size_t fullRedraw = 0;  // bytes of clearing and drawing the new screen whole
};

// KESTRL on a pseudo-terminal of 80x25 (TERM=xterm, the clock fixed so that
// no minute changes the screen meanwhile).
class Pty {
public:
    bool start(const fs::path& home) {
        struct winsize ws {};
        ws.ws_row = 25;
        ws.ws_col = 80;
        std::vector<std::string> env = environment({{"TERM", "xterm"}, {"KESTREL_CONSOLE", "-"},
                                                    {"KESTREL_CLOCK", "2026-03-15 09:05:00"}});
        std::vector<std::string> argv = {(bin_dir() / "KESTRL").string()};
        auto av = pointers(argv);
        auto ev = pointers(env);
        pid_ = ::forkpty(&fd_, nullptr, nullptr, &ws);
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            if (::chdir(home.c_str()) != 0) ::_exit(120);
            ::close_range(3, ~0U, 0);
            ::execve(av[0], av.data(), ev.data());
            ::_exit(127);
        }
        term.feed(drain(fd_, 3000, 300));
        return true;
    }
    void type(const std::string& keys) const { [[maybe_unused]] ssize_t w = ::write(fd_, keys.data(), keys.size()); }
    // keys typed, the bytes until the screen is quiet again, beside what
    // the same change costs drawn within one program
    StepBytes step(const std::string& name, const std::string& keys, int quietMs = 60) {
        const ScreenCells before = term.cells;
        TerminalPen pen = term.pen;
        type(keys);
        const std::string sent = drain(fd_, 3000, quietMs);
        term.feed(sent);
        StepBytes b;
        b.step = name;
        b.sent = sent.size();
        std::string same;
        append_screen_changes(same, &before, term.cells, pen);
        b.sameChange = same.size();
        std::string full = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
        TerminalPen none;
        append_screen_changes(full, nullptr, term.cells, none);
        b.fullRedraw = full.size();
        return b;
    }
    // ms from writing the key until the first byte of the answer arrives
    // (-1 when none came within 3 s); the answer is then read whole
    double answer_ms(const std::string& key) {
        const auto t0 = Clock::now();
        type(key);
        struct pollfd p = {fd_, POLLIN, 0};
        if (::poll(&p, 1, 3000) <= 0) return -1;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        term.feed(drain(fd_, 0, 60));
        return ms;
    }
    ~Pty() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            drain(fd_, 100, 100);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    MiniTerminal term;

private:
    int fd_ = -1;
    pid_t pid_ = -1;
};

bool same_screen(const ScreenCells& a, const ScreenCells& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].ch != b[i].ch || a[i].attr != b[i].attr) return false;
    return true;
}

double median_of(std::vector<size_t> v) {
    std::vector<double> d(v.begin(), v.end());
    return median(d);
}

}  // namespace

bool terminal_figures(const fs::path& home, const std::string& ledgerDos, std::vector<Goal>& goals) {
    Pty pty;
    if (!pty.start(home)) {
        std::printf("\nTerminal figures FAILED: no pseudo-terminal\n");
        goals.push_back({"Esc answers", "FAILED", "under 10 ms"});
        return false;
    }
    bool ok = true;
    // a key typed in a field: the ledger path, one key at a time
    std::vector<size_t> keySent, keySame;
    for (char c : ledgerDos) {
        const StepBytes b = pty.step("key", std::string(1, c));
        keySent.push_back(b.sent);
        keySame.push_back(b.sameChange);
    }
    pty.step("path", "\r", 300);
    pty.step("name", "BIG\r", 300);
    pty.step("summary", " ", 300);
    // a move in a menu: Down and Up in the main menu, back where it was
    std::vector<size_t> moveSent, moveSame;
    for (const char* k : {"\x1b[B", "\x1b[A"})
        for (int i = 0; i < 8; ++i) {
            const StepBytes b = pty.step("move", k);
            moveSent.push_back(b.sent);
            moveSame.push_back(b.sameChange);
        }
    std::vector<StepBytes> handovers;
    handovers.push_back(pty.step("main menu to reports menu (hand-over KESTRLC1 to KESTRLC3)", "R", 300));
    handovers.push_back(pty.step("reports menu to month menu (within KESTRLC3)", "T", 300));
    handovers.push_back(pty.step("month menu to reports menu (within KESTRLC3)", "Q", 300));
    const ScreenCells reportsMenu = pty.term.cells;
    handovers.push_back(pty.step("reports menu to main menu (hand-over KESTRLC3 to KESTRLC1)", "Q", 300));
    handovers.push_back(pty.step("main menu to reports menu again", "R", 300));

    std::printf("\nBytes sent to an 80x25 pseudo-terminal (TERM=xterm) from the key until the screen is quiet,\n"
                "beside the bytes of the same change from the screen before to the screen after drawn within\n"
                "one program:\n");
    auto largest = [](const std::vector<size_t>& v) { return v.empty() ? size_t{0} : *std::max_element(v.begin(), v.end()); };
    std::printf("  per key typed in a field (the ledger path, %zu keys)    median %5.0f sent (largest %zu), "
                "median %5.0f same change\n", keySent.size(), median_of(keySent), largest(keySent), median_of(keySame));
    std::printf("  per menu move (Down, Up in the main menu, %zu moves)    median %5.0f sent (largest %zu), "
                "median %5.0f same change\n", moveSent.size(), median_of(moveSent), largest(moveSent), median_of(moveSame));
    bool handoverOk = true;
    std::printf("  per step, and of clearing the terminal and drawing the new screen whole:\n");
    for (const auto& b : handovers) {
        std::printf("  %-62s %5zu sent, %5zu same change, %5zu whole\n", b.step.c_str(), b.sent, b.sameChange,
                    b.fullRedraw);
        if (b.sent > b.sameChange || b.sent == 0) handoverOk = false;
    }
    goals.push_back({"hand-over sends no more than the same change", handoverOk ? "yes" : "NO", "(within one program)"});
    if (keySent.empty() || median_of(keySent) == 0 || moveSent.empty() || median_of(moveSent) == 0) {
        std::printf("  a key or a menu move sent nothing: FAILED\n");
        ok = false;
    }

    // Esc: the month menu left by a lone Esc, beside Q (its QUIT item, a
    // key that needs no wait) making the same change; in shuffled turn
    const int tries = 41;
    std::vector<char> order;
    for (int i = 0; i < tries; ++i) order.insert(order.end(), {'E', 'Q'});
    std::shuffle(order.begin(), order.end(), std::mt19937(20270102));
    std::vector<double> esc, quit;
    bool answered = true;
    for (char k : order) {
        pty.step("month menu", "T", 40);
        const double ms = pty.answer_ms(k == 'E' ? "\x1b" : "Q");
        if (ms < 0 || !same_screen(pty.term.cells, reportsMenu)) answered = false;
        (k == 'E' ? esc : quit).push_back(ms);
    }
    std::printf("\nEsc on the pseudo-terminal: the time from writing the key until the first byte of the\n"
                "screen's answer, leaving the month menu of the reports module for the reports menu, median\n"
                "of %d tries each in shuffled turn:\n", tries);
    std::printf("  a lone Esc                                  %7.2f ms%s\n", median(esc), answered ? "" : "  FAILED");
    std::printf("  Q (QUIT, the same change, no wait)          %7.2f ms%s\n", median(quit), answered ? "" : "  FAILED");
    if (!answered) std::printf("  a try had no answer, or did not come back to the reports menu\n");
    char fig[32];
    std::snprintf(fig, sizeof fig, "%.2f ms", median(esc));
    goals.push_back({"Esc answers", answered ? fig : "FAILED", "under 10 ms"});
    return ok && answered && handoverOk;
}

}  // namespace kes::bench

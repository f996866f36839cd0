// The terminal backend: the 80x25 screen drawn at the top left of an xterm
// compatible terminal in raw mode on the alternate screen, keys read through
// the KeyDecoder. Only the cells that changed since the last draw are sent.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/handover.h"
#include "platform/keydecode.h"
#include "platform/terminal.h"

namespace kes {

namespace {

constexpr char kEnterSeq[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
constexpr char kLeaveSeq[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// Terminal state shared with the signal handlers (async-signal-safe use only).
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_resized = 0;
int g_out_fd = -1;
int g_in_fd = -1;
int g_wake[2] = {-1, -1};
struct termios g_saved;

void write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                struct pollfd pf = {fd, POLLOUT, 0};
                ::poll(&pf, 1, 100);
                continue;
            }
            return;  // the terminal is gone
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// Settings a user's shell can work with, made from raw ones.
void make_sane(struct termios& t) {
    t.c_iflag |= ICRNL | IXON | BRKINT;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

// Puts the terminal back as it was; safe inside a signal handler.
void restore_terminal() {
    if (!g_active) return;
    g_active = 0;
    write_all(g_out_fd, kLeaveSeq, sizeof kLeaveSeq - 1);
    ::tcsetattr(g_in_fd, TCSAFLUSH, &g_saved);
}

void on_fatal_signal(int sig) {
    restore_terminal();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Hang-up and terminate end the run: every record is already on disk.
void on_end_signal(int sig) {
    restore_terminal();
    ::_exit(128 + sig);
}

void on_winch(int) {
    g_resized = 1;
    const int saved = errno;
    if (g_wake[1] >= 0) {
        const char b = 1;
        [[maybe_unused]] ssize_t w = ::write(g_wake[1], &b, 1);
    }
    errno = saved;
}

void install(int sig, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    ::sigaction(sig, &sa, nullptr);
}

long long now_ms() {
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

long long now_us() {
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// PC colour numbers in ANSI order: PC 1 blue is ANSI 4, PC 4 red is ANSI 1, ...
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_sgr(std::string& out, uint8_t attr) {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    out += "\x1b[0;";
    out += std::to_string((fg & 8 ? 90 : 30) + kAnsi[fg & 7]);
    out += ';';
    out += std::to_string(40 + kAnsi[bg]);
    if (attr & 0x80) out += ";5";
    out += 'm';
}

void append_cup(std::string& out, int row, int col) {
    out += "\x1b[";
    out += std::to_string(row + 1);
    out += ';';
    out += std::to_string(col + 1);
    out += 'H';
}

}  // namespace

int esc_delay_from_text(const char* text) {
    if (!text || !*text) return kEscDelayDefaultMs;
    long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return kEscDelayDefaultMs;
        value = value * 10 + (*p - '0');
        if (value > kEscDelayMaxMs) return kEscDelayDefaultMs;
    }
    return static_cast<int>(value);
}

void append_screen_changes(std::string& out, const ScreenCells* shown, const ScreenCells& cells, TerminalPen& pen) {
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            const int i = r * kCols + c;
            const Cell cell = cells[i];
            if (shown && cell == (*shown)[i]) continue;
            if (r != pen.row || c != pen.col) append_cup(out, r, c);
            if (cell.attr != pen.attr) {
                append_sgr(out, cell.attr);
                pen.attr = cell.attr;
            }
            append_utf8(out, cell.ch == 0 ? U' ' : cp437_to_unicode(cell.ch));
            pen.row = r;
            pen.col = c + 1 < kCols ? c + 1 : -1;  // no wrap at the last column
        }
    }
}

namespace {

class TerminalBackend final : public ConsoleBackend {
public:
    TerminalBackend() {
        int in = STDIN_FILENO, out = STDOUT_FILENO;
        if (!::isatty(in) || !::isatty(out)) {
            const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
            if (tty < 0) throw std::runtime_error("no terminal to draw on");
            owned_fd_ = tty;
            if (!::isatty(in)) in = tty;
            if (!::isatty(out)) out = tty;
        }
        if (::tcgetattr(in, &g_saved) != 0) throw std::runtime_error("cannot read the terminal settings");
        // A terminal found raw was left so by the program that handed over;
        // its saved settings arrive with the hand-over (restore_state). Until
        // then, and if they never arrive, the end restores sane settings.
        if (!(g_saved.c_lflag & (ICANON | ECHO))) make_sane(g_saved);
        g_in_fd = in;
        g_out_fd = out;
        if (g_wake[0] < 0 && ::pipe(g_wake) == 0) {
            for (int fd : g_wake) {
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            }
        }

        struct termios raw = g_saved;
        raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        raw.c_cflag |= CS8;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        // TCSANOW: keys typed while the previous program handed over stay readable
        ::tcsetattr(in, TCSANOW, &raw);
        g_active = 1;
        // Handed over, the terminal already shows the previous program's
        // screen: it is taken over as it is (take_over_cells), or cleared at
        // the first draw if it cannot be.
        const bool handedOver = handover_named();

        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            std::atexit(restore_terminal);
            for (int sig : {SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
                install(sig, on_fatal_signal, SA_RESETHAND);
            for (int sig : {SIGHUP, SIGTERM}) install(sig, on_end_signal, 0);
            // SA_RESTART: a resize must not cut short a write of the printer
            // pipe or a report file (stdio reports EINTR as a failure).
            install(SIGWINCH, on_winch, SA_RESTART);
        }
        query_size();
        if (!handedOver) enter_screen();
    }

    ~TerminalBackend() override {
        shutdown();
        if (owned_fd_ >= 0) ::close(owned_fd_);
    }

    void present(const ScreenCells& cells) override {
        if (!g_active) return;
        if (!entered_) enter_screen();
        check_resize();
        if (too_small()) {
            if (!notice_shown_) show_notice();
            return;
        }
        std::string out;
        append_screen_changes(out, valid_ ? &shown_ : nullptr, cells, pen_);
        shown_ = cells;
        valid_ = true;
        if (!out.empty()) write_all(g_out_fd, out.data(), out.size());
    }

    void discard_typeahead() override {
        char buf[256];
        for (;;) {
            struct pollfd fd = {g_in_fd, POLLIN, 0};
            if (::poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN)) break;
            if (::read(g_in_fd, buf, sizeof buf) <= 0) break;
        }
        decoder_ = KeyDecoder();
        esc_deadline_ = -1;
    }

    int read_key(int timeout_ms, const ScreenCells& cells) override {
        const long long deadline = timeout_ms >= 0 ? now_ms() + timeout_ms : 0;
        for (;;) {
            if (g_resized) present(cells);
            if (!too_small() && !held_.empty()) {
                const int k = held_.front();
                held_.erase(held_.begin());
                return k;
            }
            int key = decoder_.next(false);
            if (key != kNoKey) {
                if (!too_small()) return key;
                hold(key);
                continue;
            }
            struct pollfd fds[2] = {{g_in_fd, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
            // An Esc (or a sequence begun) with nothing more read: bytes
            // already waiting are its rest; otherwise it waits the escape
            // delay from the last byte that came, then stands as it is.
            const bool escWait = decoder_.pending();
            if (!escWait) esc_deadline_ = -1;
            else if (esc_deadline_ < 0) esc_deadline_ = now_us() + 1000LL * esc_delay_ms_;
            int wait;
            if (escWait) {
                // rounded up: the full delay is waited, never less
                const long long left = esc_deadline_ - now_us();
                wait = left > 0 ? static_cast<int>((left + 999) / 1000) : 0;
            } else if (timeout_ms < 0) {
                wait = -1;
            } else {
                const long long left = deadline - now_ms();
                wait = left > 0 ? static_cast<int>(left) : 0;
            }
            const int r = ::poll(fds, g_wake[0] >= 0 ? 2 : 1, wait);
            if (r < 0) {
                if (errno == EINTR) continue;
                return kNoKey;
            }
            if (r == 0) {
                if (!escWait) return kNoKey;
                esc_deadline_ = -1;
                key = decoder_.next(true);
                if (key == kNoKey) continue;
                if (!too_small()) return key;
                hold(key);
                continue;
            }
            if (fds[1].revents & POLLIN) {
                char junk[64];
                while (::read(g_wake[0], junk, sizeof junk) > 0) {
                }
            }
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buf[256];
                const ssize_t n = ::read(g_in_fd, buf, sizeof buf);
                if (n > 0) {
                    decoder_.feed(std::string(buf, static_cast<size_t>(n)));
                    esc_deadline_ = -1;  // the wait counts from the newest byte
                } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                    // The terminal went away: end as on a hang-up.
                    on_end_signal(SIGHUP);
                }
            }
        }
    }

    void beep() override {
        if (g_active) write_all(g_out_fd, "\a", 1);
    }

    // The terminal settings to restore at the end travel with the hand-over:
    // the next program finds the terminal already raw and must not take that
    // for the user's own settings. Bytes already read but not yet taken as
    // keys travel too, so type-ahead survives the hand-over as on the PC.
    // So does what the terminal shows: whether it shows the cells handed
    // over, at which size, and the cursor and attribute in force.
    std::string save_state() override {
        static const char* hex = "0123456789abcdef";
        std::string out = "U";
        auto put = [&](const unsigned char* p, size_t n) {
            for (size_t i = 0; i < n; ++i) {
                out.push_back(hex[p[i] >> 4]);
                out.push_back(hex[p[i] & 15]);
            }
        };
        const bool showing = g_active && entered_ && valid_ && !notice_shown_ && !too_small() && !g_resized;
        const unsigned char flags = static_cast<unsigned char>((showing ? 1 : 0) | (pen_.attr >= 0 ? 2 : 0));
        const unsigned char screen[7] = {flags,
                                         static_cast<unsigned char>(width_ >> 8), static_cast<unsigned char>(width_),
                                         static_cast<unsigned char>(height_ >> 8), static_cast<unsigned char>(height_),
                                         static_cast<unsigned char>(pen_.attr), static_cast<unsigned char>(pen_.row)};
        put(screen, sizeof screen);
        const unsigned char col = static_cast<unsigned char>(pen_.col);
        put(&col, 1);
        put(reinterpret_cast<const unsigned char*>(&g_saved), sizeof g_saved);
        const std::string& typed = decoder_.buffered();
        put(reinterpret_cast<const unsigned char*>(typed.data()), typed.size());
        return out;
    }
    void restore_state(const std::string& s) override {
        constexpr size_t kScreen = 8;
        if (s.size() < 1 + 2 * (kScreen + sizeof g_saved) || s.size() % 2 != 1 || s[0] != 'U') return;
        if (s.find_first_not_of("0123456789abcdef", 1) != std::string::npos) return;
        auto nibble = [](char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; };
        auto byte = [&](size_t i) {
            return static_cast<unsigned char>(nibble(s[1 + 2 * i]) << 4 | nibble(s[2 + 2 * i]));
        };
        const int width = byte(1) << 8 | byte(2), height = byte(3) << 8 | byte(4);
        // an unknown position (-1) travels as 255, off the screen
        auto pos = [](unsigned char v, int limit) { return v < limit ? static_cast<int>(v) : -1; };
        adoptable_ = (byte(0) & 1) && width == width_ && height == height_;
        handed_pen_ = TerminalPen{(byte(0) & 2) ? byte(5) : -1, pos(byte(6), kRows), pos(byte(7), kCols)};
        struct termios t;
        auto* p = reinterpret_cast<unsigned char*>(&t);
        for (size_t i = 0; i < sizeof t; ++i) p[i] = byte(kScreen + i);
        g_saved = t;
        std::string typed;
        for (size_t i = kScreen + sizeof t; i < (s.size() - 1) / 2; ++i) typed.push_back(static_cast<char>(byte(i)));
        decoder_.feed(typed);
    }

    // The terminal shows the cells handed over unless the previous program
    // had not drawn them all or the terminal has changed size since: then
    // the first draw clears it and sends every cell.
    void take_over_cells(const ScreenCells& cells) override {
        if (entered_ || !adoptable_ || !g_active || g_resized) return;
        entered_ = true;
        shown_ = cells;
        valid_ = true;
        pen_ = handed_pen_;
    }

    void shutdown() override { restore_terminal(); }

private:
    bool too_small() const { return width_ < kCols || height_ < kRows; }

    // The alternate screen, cleared, without cursor or line wrap.
    void enter_screen() {
        entered_ = true;
        valid_ = false;
        pen_ = TerminalPen{};
        write_all(g_out_fd, kEnterSeq, sizeof kEnterSeq - 1);
        // an xterm-class terminal may be asked for 80x25; others ignore it
        if (too_small() && xterm_class()) {
            static constexpr char kResize[] = "\x1b[8;25;80t";
            write_all(g_out_fd, kResize, sizeof kResize - 1);
        }
    }

    static bool xterm_class() {
        const char* term = std::getenv("TERM");
        return term && std::strncmp(term, "xterm", 5) == 0;
    }

    // A key typed while the notice shows: Esc or Ctrl-C leaves the run,
    // anything else waits for the screen to be large enough.
    void hold(int key) {
        if (key == kKeyEsc || key == 3) {
            restore_terminal();
            static constexpr char kLeft[] = "KESTREL ended: it needs a terminal of 80 columns and 25 lines.\n";
            write_all(STDERR_FILENO, kLeft, sizeof kLeft - 1);
            ::_exit(1);
        }
        held_.push_back(key);
    }

    void query_size() {
        struct winsize ws {};
        if (::ioctl(g_out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
            width_ = ws.ws_col;
            height_ = ws.ws_row;
        } else {
            width_ = kCols;
            height_ = kRows;
        }
    }

    // After a resize everything is drawn again from a blank screen.
    void check_resize() {
        if (!g_resized) return;
        g_resized = 0;
        query_size();
        valid_ = false;
        notice_shown_ = false;
        pen_ = TerminalPen{};
        static constexpr char kClear[] = "\x1b[0m\x1b[H\x1b[2J";
        write_all(g_out_fd, kClear, sizeof kClear - 1);
    }

    void show_notice() {
        const std::string text = "KESTREL needs a terminal of at least 80 columns and 25 lines; this one has " +
                                 std::to_string(width_) + " columns and " + std::to_string(height_) +
                                 " lines. Please enlarge it, or press Esc or Ctrl-C to leave.";
        std::string out = "\x1b[0m\x1b[H\x1b[2J";
        // Word-wrapped to the width (the terminal does not wrap for us).
        std::string line;
        size_t pos = 0;
        int lines = 0;
        while (pos < text.size() && lines < height_) {
            size_t end = text.find(' ', pos);
            if (end == std::string::npos) end = text.size();
            std::string word = text.substr(pos, end - pos);
            pos = end + 1;
            if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width_) {
                out += line.substr(0, static_cast<size_t>(width_)) + "\r\n";
                ++lines;
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        if (lines < height_) out += line.substr(0, static_cast<size_t>(width_));
        write_all(g_out_fd, out.data(), out.size());
        notice_shown_ = true;
        valid_ = false;
        pen_ = TerminalPen{};
    }

    KeyDecoder decoder_;
    int esc_delay_ms_ = esc_delay_from_text(std::getenv("KESTREL_ESCDELAY"));
    long long esc_deadline_ = -1;  // when a pending Esc stands alone (microseconds); -1: none
    std::vector<int> held_;  // keys typed while the screen was too small
    ScreenCells shown_{};
    bool valid_ = false;  // shown_ is what the terminal shows
    bool notice_shown_ = false;
    TerminalPen pen_;     // cursor and SGR in force
    bool entered_ = false;     // the terminal is on our screen with known contents
    bool adoptable_ = false;   // the hand-over says the terminal shows its cells
    TerminalPen handed_pen_;
    int width_ = kCols, height_ = kRows;
    int owned_fd_ = -1;
};

}  // namespace

std::unique_ptr<ConsoleBackend> make_terminal_backend() { return std::make_unique<TerminalBackend>(); }

}  // namespace kes

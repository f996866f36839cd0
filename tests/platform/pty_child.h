// A child process on its own pseudo terminal: the test reads what the child
// draws and types, resizes and signals as a user's terminal would.
#pragma once
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>

namespace kestest {

class PtyChild {
public:
    // Runs body in a child whose standard input and output are a new
    // terminal of cols x rows; the child ends with body's result.
    PtyChild(int cols, int rows, const std::function<int()>& body) {
        struct winsize ws {};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) ::_exit(body());
    }
    ~PtyChild() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    int master() const { return master_; }
    const std::string& output() const { return out_; }

    // Reads what the child writes until needle appears at or after from
    // (bounded wait; false when it never came).
    bool wait_for(const std::string& needle, std::size_t from = 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (out_.find(needle, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (!read_some(100) && exited_reading_) return out_.find(needle, from) != std::string::npos;
        }
        return true;
    }
    // The bytes the child has read so far through read() calls (rchar of
    // /proc/PID/io; -1 when it cannot be read).
    long long bytes_read() const {
        std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
        std::string word;
        long long n = -1;
        while (io >> word)
            if (word == "rchar:" && io >> n) break;
        return n;
    }
    // Waits (bounded) until the child has read more than before bytes: a key
    // typed is then in the child's hands, not in the terminal's queue.
    bool wait_read_past(long long before) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (bytes_read() <= before) {
            if (before < 0 || std::chrono::steady_clock::now() > end) return false;
            read_some(5);
        }
        return true;
    }
    // Everything between two markers the child wrote ("" when missing).
    std::string between(const std::string& a, const std::string& b) const {
        const auto i = out_.find(a);
        if (i == std::string::npos) return "";
        const auto j = out_.find(b, i + a.size());
        if (j == std::string::npos) return "";
        return out_.substr(i + a.size(), j - i - a.size());
    }
    void type(const std::string& bytes) { [[maybe_unused]] auto n = ::write(master_, bytes.data(), bytes.size()); }
    void resize(int cols, int rows) {
        struct winsize ws {};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ::ioctl(master_, TIOCSWINSZ, &ws);
    }
    // The terminal's settings as the child left them.
    struct termios settings() const {
        struct termios t {};
        ::tcgetattr(master_, &t);
        return t;
    }
    // Waits for the child's end (reading its output meanwhile); the raw
    // waitpid status.
    int wait_exit() {
        if (status_ >= 0) return status_;
        for (;;) {
            int st = 0;
            const pid_t r = ::waitpid(pid_, &st, WNOHANG);
            if (r == pid_) {
                status_ = st;
                while (read_some(0)) {
                }
                return status_;
            }
            read_some(20);
        }
    }
    bool exited() {
        if (status_ >= 0) return true;
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) == pid_) status_ = st;
        return status_ >= 0;
    }

private:
    bool read_some(int ms) {
        struct pollfd p = {master_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) {
            exited_reading_ = true;  // the child closed the terminal
            return false;
        }
        out_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int status_ = -1;
    bool exited_reading_ = false;
    std::string out_;
};

}  // namespace kestest

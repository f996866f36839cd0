#include "platform/printer.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/errors.h"
#include "platform/hostfs.h"
#include "platform/text.h"

namespace kes {

namespace {

namespace fs = std::filesystem;

constexpr int kPrinterLocation = 0;
constexpr const char* kPrinterName = "LPT1:";

std::string g_home;
std::FILE* g_out = nullptr;
bool g_pipe = false;
pid_t g_child = -1;  // the printer command's shell

// Starts /bin/sh -c line with its standard input the read end of a new
// pipe: the write end as a stream, or null (errno set). The command gets
// the standard three descriptors only: none of the run's files, its
// ledger lock included, reaches it (or anything it leaves running).
std::FILE* start_command(const std::string& line) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        errno = e;
        return nullptr;
    }
    if (pid == 0) {
        if (::dup2(fds[0], 0) < 0) ::_exit(127);
        if (::close_range(3, ~0U, 0) != 0) {
            for (int fd = 3; fd < 65536; ++fd) ::close(fd);
        }
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[0]);
    std::FILE* f = ::fdopen(fds[1], "w");
    if (!f) {
        const int e = errno;
        ::close(fds[1]);
        ::waitpid(pid, nullptr, 0);
        errno = e;
        return nullptr;
    }
    g_child = pid;
    return f;
}

// Closes the command's input and waits for it: its wait status, or -1.
int finish_command(std::FILE* f) {
    const int closed = std::fclose(f);
    const int e = errno;
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(g_child, &status, 0)) < 0 && errno == EINTR) {
    }
    g_child = -1;
    if (r < 0) return -1;
    if (closed != 0 && e != EPIPE) {
        errno = e;
        return -1;
    }
    return status;
}

std::string trim(const std::string& s) { return trim_spaces(s, " \t"); }

std::string home_dir() {
    if (!g_home.empty()) return g_home;
    // The directory of the running program.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

// The printer output: "|command" or a file path. A relative path names a
// file in the home directory, the directory the run started in, not in
// whichever directory happens to be current when printing.
std::string target() {
    const char* env = std::getenv("KESTREL_PRINTER");
    std::string t = env ? trim(env) : "";
    if (t.empty()) return (fs::path(home_dir()) / "LPT1.PRN").string();
    if (t[0] != '|' && fs::path(t).is_relative() && !g_home.empty()) return (fs::path(g_home) / t).string();
    return t;
}

[[noreturn]] void fail(int err) {
    // A command that went away is a printer that stopped being ready.
    if (err == EPIPE) {
        throw DosError(kErrNotReady, kPrinterLocation, kPrinterName, "printer command closed its input");
    }
    errno = err;
    throw_errno(kPrinterLocation, kPrinterName);
}

// Writes to a pipe must report EPIPE instead of ending the program.
struct IgnoreSigpipe {
    struct sigaction old{};
    IgnoreSigpipe() {
        struct sigaction sa{};
        sa.sa_handler = SIG_IGN;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGPIPE, &sa, &old);
    }
    ~IgnoreSigpipe() { sigaction(SIGPIPE, &old, nullptr); }
};

}  // namespace

void printer_set_home(const std::string& hostHomeDir) { g_home = hostHomeDir; }

bool printer_output_ready() {
    const std::string t = target();
    if (t[0] == '|') return !trim(t.substr(1)).empty();
    const fs::path p(t);
    // a link that is not to be followed: the opening says so, naming the file
    try {
        output_file_target(p, kPrinterLocation);
    } catch (const DosError&) {
        return true;
    }
    std::error_code ec;
    if (fs::exists(p, ec)) return !fs::is_directory(p, ec) && ::access(p.c_str(), W_OK) == 0;
    fs::path dir = p.parent_path();
    if (dir.empty()) dir = ".";
    return fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK) == 0;
}

void printer_open() {
    if (g_out) return;
    const std::string t = target();
    if (t[0] == '|') {
        const std::string cmd = trim(t.substr(1));
        if (cmd.empty()) throw DosError(kErrNotReady, kPrinterLocation, kPrinterName, "no printer command");
        // The command's own output would land on the screen.
        const std::string line = "(" + cmd + "\n) >/dev/null 2>&1";
        g_out = start_command(line);
        g_pipe = true;
    } else {
        // a link at the printer file's name is followed only when it is the
        // user's own to a file of the user's own
        const int fd = open_output_file(t, O_WRONLY | O_CREAT | O_APPEND, kPrinterLocation);
        g_out = ::fdopen(fd, "ab");
        if (!g_out) ::close(fd);
        g_pipe = false;
    }
    if (!g_out) fail(errno ? errno : ENXIO);
}

void printer_write(const std::string& bytes) {
    printer_open();
    IgnoreSigpipe guard;
    errno = 0;
    // Flushed at once, so what was printed is out even if the run is cut off.
    if (std::fwrite(bytes.data(), 1, bytes.size(), g_out) != bytes.size() || std::fflush(g_out) != 0) {
        const int err = errno ? errno : EIO;
        std::clearerr(g_out);
        fail(err);
    }
}

void printer_close() {
    if (!g_out) return;
    std::FILE* f = g_out;
    const bool pipe = g_pipe;
    g_out = nullptr;
    IgnoreSigpipe guard;
    errno = 0;
    if (pipe) {
        const int status = finish_command(f);
        if (status == -1) fail(errno ? errno : EIO);
        if (status != 0)
            throw DosError(kErrNotReady, kPrinterLocation, kPrinterName, "printer command failed");
    } else if (std::fclose(f) != 0) {
        fail(errno ? errno : EIO);
    }
}

Equipment printer_equipment() { return {1, 1}; }

}  // namespace kes

#include "platform/handover.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/errors.h"
#include "platform/hostfs.h"

namespace kes {

namespace {
constexpr const char* kEnvName = "KESTREL_HANDOVER";
constexpr int kLocHandover = 9001;
constexpr std::size_t kMaxPayload = 64u << 20;

// "FD:PID": the descriptor the payload is open on, and the process (which
// exec keeps) it is meant for.
std::string handover_value(int fd) { return std::to_string(fd) + ":" + std::to_string(::getpid()); }

bool parse_handover_value(const char* v, int& fd, long& pid) {
    fd = -1;
    pid = -1;
    long n = 0;
    int digits = 0;
    for (; *v >= '0' && *v <= '9'; ++v) {
        if (++digits > 9) return false;
        n = n * 10 + (*v - '0');
    }
    if (digits == 0 || *v++ != ':') return false;
    fd = static_cast<int>(n);
    n = 0;
    digits = 0;
    for (; *v >= '0' && *v <= '9'; ++v) {
        if (++digits > 10) return false;
        n = n * 10 + (*v - '0');
    }
    if (digits == 0 || *v != '\0') return false;
    pid = n;
    return true;
}

// A file with no name anywhere, readable by the user alone: kept in memory
// (memfd), else an unnamed file in the temporary directory (O_TMPFILE).
// Nothing is left behind whatever happens to the run, and no directory is
// listed or written.
int unnamed_file() {
    int fd = static_cast<int>(::memfd_create("kestrel-handover", MFD_ALLOW_SEALING));
    if (fd >= 0 && ::fchmod(fd, 0600) == 0) return fd;  // made 0777: the user's alone
    if (fd >= 0) ::close(fd);
    std::vector<std::string> dirs;
    if (const char* t = std::getenv("TMPDIR"); t && *t) dirs.emplace_back(t);
    dirs.emplace_back("/tmp");
    for (const std::string& d : dirs) {
        fd = ::open(d.c_str(), O_TMPFILE | O_RDWR, 0600);
        if (fd >= 0) return fd;
    }
    return -1;
}

// The work file on a descriptor above the standard three (a run started
// with one of them closed would otherwise hand over on it, and the next
// program takes none of those).
int new_unnamed_file() {
    const int fd = unnamed_file();
    if (fd < 0 || fd > 2) return fd;
    const int high = ::fcntl(fd, F_DUPFD, 3);
    ::close(fd);
    return high;
}

// Starts the reading of a regular file into the page cache and returns at
// once. Opened only for that and closed again: nothing is read through the
// descriptor, and a FIFO or device put in the file's place is neither
// waited for nor opened.
void read_ahead_file(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
    ::close(fd);
}
}  // namespace

std::filesystem::path program_dir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path();
    return exe.parent_path();
}

void read_ahead_program(const std::string& programFile) { read_ahead_file(program_dir() / programFile); }

void exec_with_payload(const std::string& programFile, const std::string& payload) {
    const std::filesystem::path target = program_dir() / programFile;
    if (::access(target.c_str(), X_OK) != 0)
        throw DosError(kErrFileNotFound, kLocHandover, programFile, "cannot start " + programFile);
    // the next program's pages asked for before the payload is made and the
    // exec reads its headers: on a cold cache its reading starts sooner
    read_ahead_file(target);

    const int fd = new_unnamed_file();
    if (fd < 0) throw_errno(kLocHandover, "hand-over work file");
    size_t off = 0;
    bool ok = true;
    while (off < payload.size()) {
        ssize_t n = ::write(fd, payload.data() + off, payload.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        off += static_cast<size_t>(n);
    }
    if (!ok) {
        ::close(fd);
        throw DosError(kErrDiskFull, kLocHandover, "hand-over work file", "cannot write hand-over file");
    }
    // a memory file is sealed: its content stays as written
    ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    ::setenv(kEnvName, handover_value(fd).c_str(), 1);
    std::string prog = target.string();
    char* argv[] = {prog.data(), nullptr};
    // The signals that end a run stay blocked across the exec: arriving
    // before the next program has its handlers, they would end it with the
    // terminal still raw. The next program unblocks them once it has the
    // console (unblock_end_signals), and a pending one is taken then.
    sigset_t ending, before;
    sigemptyset(&ending);
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaddset(&ending, sig);
    ::sigprocmask(SIG_BLOCK, &ending, &before);
    ::execv(prog.c_str(), argv);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    // exec failed: nothing was handed over
    ::close(fd);
    ::unsetenv(kEnvName);
    throw DosError(kErrFileNotFound, kLocHandover, programFile, "cannot start " + programFile);
}

void unblock_end_signals() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaddset(&ending, sig);
    ::sigprocmask(SIG_UNBLOCK, &ending, nullptr);
}

bool handover_named() {
    const char* p = std::getenv(kEnvName);
    return p && *p;
}

void forget_handover() { ::unsetenv(kEnvName); }

std::optional<std::string> take_handover_payload(const std::function<bool(const std::string&)>& accept) {
    const char* env = std::getenv(kEnvName);
    if (!env || !*env) return std::nullopt;
    int fd = -1;
    long pid = -1;
    const bool named = parse_handover_value(env, fd, pid);
    ::unsetenv(kEnvName);
    if (!named || pid != static_cast<long>(::getpid()) || fd < 3) return std::nullopt;
    struct stat st {};
    // only an unnamed file of our own, readable by us alone: what a hand-over
    // makes (a descriptor on anything else is left alone, and not read)
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 0 || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0 || static_cast<std::size_t>(st.st_size) > kMaxPayload)
        return std::nullopt;
    std::string data;
    const bool read = ::lseek(fd, 0, SEEK_SET) == 0 && read_fd_to_end(fd, data, kMaxPayload);
    ::close(fd);  // not handed on to anything this program starts
    if (!read || !accept(data)) return std::nullopt;
    return data;
}

}  // namespace kes

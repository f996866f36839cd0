#include "platform/handover.h"

#include <fcntl.h>
#include <signal.h>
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
constexpr const char* kPrefix = "kestrel-";
constexpr std::size_t kMaxPayload = 64u << 20;

// The temporary directories a work file may be in: TMPDIR (without its
// trailing slashes), then /tmp.
std::vector<std::string> temp_dirs() {
    std::vector<std::string> out;
    const char* t = std::getenv("TMPDIR");
    if (t && *t) {
        std::string d = t;
        while (d.size() > 1 && d.back() == '/') d.pop_back();
        if (d != "/tmp") out.push_back(d);
    }
    out.push_back("/tmp");
    return out;
}

bool alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The process id in a work file's name "kestrel-PID-XXXXXX", or -1.
long work_file_pid(const std::string& name) {
    const std::size_t n = std::strlen(kPrefix);
    if (name.compare(0, n, kPrefix) != 0) return -1;
    const std::size_t dash = name.find('-', n);
    if (dash == std::string::npos || dash == n || dash - n > 10 || name.size() != dash + 7) return -1;
    long pid = 0;
    for (std::size_t i = n; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        pid = pid * 10 + (name[i] - '0');
    }
    for (std::size_t i = dash + 1; i < name.size(); ++i)
        if (!alnum(name[i])) return -1;
    return pid > 0 ? pid : -1;
}
}  // namespace

std::filesystem::path program_dir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path();
    return exe.parent_path();
}

void exec_with_payload(const std::string& programFile, const std::string& payload) {
    const std::filesystem::path target = program_dir() / programFile;
    if (::access(target.c_str(), X_OK) != 0)
        throw DosError(kErrFileNotFound, kLocHandover, programFile, "cannot start " + programFile);

    // the first temporary directory where a work file can be made
    std::vector<char> name;
    int fd = -1;
    for (const std::string& dir : temp_dirs()) {
        const std::string tmpl = dir + "/" + kPrefix + std::to_string(::getpid()) + "-XXXXXX";
        name.assign(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        fd = ::mkstemp(name.data());  // creates the file 0600 under a random name
        if (fd >= 0) break;
    }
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
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(name.data());
        throw DosError(kErrDiskFull, kLocHandover, "hand-over work file", "cannot write hand-over file");
    }
    ::setenv(kEnvName, name.data(), 1);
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
    ::unlink(name.data());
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
    const std::string p = env;
    ::unsetenv(kEnvName);
    // the system's own naming: this run's work file in a temporary directory
    const std::size_t slash = p.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::string dir = p.substr(0, slash), name = p.substr(slash + 1);
    bool inTemp = false;
    for (const std::string& d : temp_dirs()) inTemp = inTemp || d == dir;
    if (!inTemp || work_file_pid(name) != static_cast<long>(::getpid())) return std::nullopt;
    // O_NONBLOCK: a FIFO of that name must not hold the start
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // only a work file of our own, readable by us alone and linked nowhere else
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0 ||
        st.st_nlink != 1 || static_cast<std::size_t>(st.st_size) > kMaxPayload) {
        ::close(fd);
        return std::nullopt;
    }
    std::string data = read_all_fd(fd);
    ::close(fd);
    if (!accept(data)) return std::nullopt;
    ::unlink(p.c_str());
    return data;
}

void remove_stale_handover_files() {
    for (const std::string& dir : temp_dirs()) {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const long pid = work_file_pid(name);
            if (pid < 0) continue;
            struct stat st {};
            if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
            // a run that is gone; a live process of that number keeps its file
            if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
            ::unlink(it->path().c_str());
        }
    }
}

}  // namespace kes

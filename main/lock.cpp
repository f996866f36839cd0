#include "main/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/hostfs.h"

namespace kes {

namespace {

constexpr const char* kLockEnv = "KESTREL_LEDGER_LOCK";

struct HeldLock {
    int fd = -1;     // the flock on NAME.LCK
    int guard = -1;  // the socket bound to the ledger's name
    std::string key;
    std::filesystem::path path;
};
HeldLock g_lock;

void publish() {
    if (g_lock.fd >= 0)
        ::setenv(kLockEnv, (std::to_string(g_lock.fd) + "," + std::to_string(g_lock.guard)).c_str(), 1);
    else
        ::unsetenv(kLockEnv);
}

bool same_file(int fd, const std::filesystem::path& p) {
    struct stat a {}, b {};
    if (::fstat(fd, &a) != 0 || ::stat(p.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The ledger's name as no file operation can touch it: the ledger
// directory's device and inode and the ledger name. A socket bound to it in
// the abstract namespace is the lock that deleting or replacing NAME.LCK
// cannot take away; the system lets only one socket hold a name, and frees
// it when the run's last descriptor of it closes.
std::string guard_key(const std::filesystem::path& dir, const std::string& name) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return "";
    return "kestrel-ledger:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + upper_ascii(name);
}

sockaddr_un guard_address(const std::string& key, socklen_t& len) {
    sockaddr_un a {};
    a.sun_family = AF_UNIX;
    const std::size_t n = std::min(key.size(), sizeof a.sun_path - 1);
    std::memcpy(a.sun_path + 1, key.data(), n);  // sun_path[0] = 0: abstract
    len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return a;
}

// Binds a new socket (kept across exec) to the key: the fd, -1 when another
// run holds it, -2 when the host has no such sockets.
int take_guard(const std::string& key) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (s < 0) return -2;
    socklen_t len = 0;
    const sockaddr_un a = guard_address(key, len);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&a), len) == 0) return s;
    const int err = errno;
    ::close(s);
    return err == EADDRINUSE ? -1 : -2;
}

bool holds_guard(int s, const std::string& key) {
    sockaddr_un got {};
    socklen_t gotLen = sizeof got;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&got), &gotLen) != 0) return false;
    socklen_t len = 0;
    const sockaddr_un want = guard_address(key, len);
    return gotLen == len && std::memcmp(&got, &want, len) == 0;
}

// Opens and flocks NAME.LCK: the fd, -1 when held by another run, -2 on failure.
int take_file_lock(const std::filesystem::path& p) {
    // no O_CLOEXEC: the descriptor, and with it the lock, passes every exec
    int fd = ::open(p.c_str(), O_RDWR | O_CREAT, 0644);
    if (fd < 0) fd = ::open(p.c_str(), O_RDONLY);
    if (fd < 0) return -2;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? -1 : -2;
    }
    return fd;
}

}  // namespace

std::filesystem::path ledger_lock_path(const std::filesystem::path& dir, const std::string& name) {
    return path_ci(dir, name + ".LCK");
}

LockResult lock_ledger(const std::filesystem::path& dir, const std::string& name) {
    const auto p = ledger_lock_path(dir, name);
    const std::string key = guard_key(dir, name);
    if (g_lock.fd >= 0 && !key.empty() && key == g_lock.key) return LockResult::Locked;
    if (key.empty()) return LockResult::Failed;
    const int guard = take_guard(key);
    if (guard == -1) return LockResult::InUse;
    const int fd = take_file_lock(p);
    if (fd < 0) {
        if (guard >= 0) ::close(guard);
        return fd == -1 ? LockResult::InUse : LockResult::Failed;
    }
    // a file held but gone from its name (deleted, replaced) locks nothing:
    // the name must still be the file locked
    if (!same_file(fd, p)) {
        ::close(fd);
        if (guard >= 0) ::close(guard);
        return LockResult::InUse;
    }
    unlock_ledger();
    g_lock.fd = fd;
    g_lock.guard = guard;
    g_lock.key = key;
    g_lock.path = p;
    publish();
    return LockResult::Locked;
}

void unlock_ledger() {
    // closing the last descriptors ends the locks
    if (g_lock.fd >= 0) ::close(g_lock.fd);
    if (g_lock.guard >= 0) ::close(g_lock.guard);
    g_lock = {};
    publish();
}

bool adopt_ledger_lock(const std::filesystem::path& dir, const std::string& name) {
    const char* env = std::getenv(kLockEnv);
    if (!env || !*env) return false;
    char* end = nullptr;
    const long fd = std::strtol(env, &end, 10);
    if (!end || *end != ',' || fd < 0 || fd > 65535) return false;
    char* end2 = nullptr;
    const long guard = std::strtol(end + 1, &end2, 10);
    if (!end2 || *end2 || guard < -2 || guard > 65535) return false;
    const std::string key = guard_key(dir, name);
    if (key.empty()) return false;
    const auto p = ledger_lock_path(dir, name);
    if (guard >= 0) {
        // the guard proves the lock is this run's, whatever became of NAME.LCK
        if (!holds_guard(static_cast<int>(guard), key)) return false;
        if (!same_file(static_cast<int>(fd), p)) {
            const int again = take_file_lock(p);
            if (again >= 0) {
                ::close(static_cast<int>(fd));
                g_lock.fd = again;
            } else {
                g_lock.fd = static_cast<int>(fd);
            }
        } else {
            g_lock.fd = static_cast<int>(fd);
        }
    } else {
        if (!same_file(static_cast<int>(fd), p)) return false;
        // re-locking through the same open file description succeeds only
        // when it is the one holding the lock (or nobody does)
        if (::flock(static_cast<int>(fd), LOCK_EX | LOCK_NB) != 0) return false;
        g_lock.fd = static_cast<int>(fd);
    }
    g_lock.guard = static_cast<int>(guard);
    g_lock.key = key;
    g_lock.path = p;
    publish();
    return true;
}

}  // namespace kes

#include "main/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/hostfs.h"

namespace kes {

namespace {

constexpr const char* kLockEnv = "KESTREL_LEDGER_LOCK";

struct HeldLock {
    int fd = -1;
    std::filesystem::path path;
};
HeldLock g_lock;

void publish() {
    if (g_lock.fd >= 0) ::setenv(kLockEnv, std::to_string(g_lock.fd).c_str(), 1);
    else ::unsetenv(kLockEnv);
}

bool same_file(int fd, const std::filesystem::path& p) {
    struct stat a {}, b {};
    if (::fstat(fd, &a) != 0 || ::stat(p.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::filesystem::path ledger_lock_path(const std::filesystem::path& dir, const std::string& name) {
    return path_ci(dir, name + ".LCK");
}

LockResult lock_ledger(const std::filesystem::path& dir, const std::string& name) {
    const auto p = ledger_lock_path(dir, name);
    if (g_lock.fd >= 0 && same_file(g_lock.fd, p)) return LockResult::Locked;
    // no O_CLOEXEC: the descriptor, and with it the lock, passes every exec
    int fd = ::open(p.c_str(), O_RDWR | O_CREAT, 0644);
    if (fd < 0) fd = ::open(p.c_str(), O_RDONLY);
    if (fd < 0) return LockResult::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? LockResult::InUse : LockResult::Failed;
    }
    unlock_ledger();
    g_lock.fd = fd;
    g_lock.path = p;
    publish();
    return LockResult::Locked;
}

void unlock_ledger() {
    if (g_lock.fd >= 0) ::close(g_lock.fd);  // closing the last descriptor ends the lock
    g_lock = {};
    publish();
}

bool adopt_ledger_lock(const std::filesystem::path& dir, const std::string& name) {
    const char* env = std::getenv(kLockEnv);
    if (!env || !*env) return false;
    char* end = nullptr;
    const long fd = std::strtol(env, &end, 10);
    if (!end || *end || fd < 0 || fd > 65535) return false;
    const auto p = ledger_lock_path(dir, name);
    if (!same_file(static_cast<int>(fd), p)) return false;
    // re-locking through the same open file description succeeds only when
    // it is the one holding the lock (or nobody does)
    if (::flock(static_cast<int>(fd), LOCK_EX | LOCK_NB) != 0) return false;
    g_lock.fd = static_cast<int>(fd);
    g_lock.path = p;
    return true;
}

}  // namespace kes

#include "ledger/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "ledger/files.h"
#include "platform/hostfs.h"

namespace kes {

namespace {

constexpr const char* kLockEnv = "KESTREL_LEDGER_LOCK";

enum class Kind : char { Header = 'w', Provisional = 'p', Viewing = 'r' };

struct HeldLock {
    bool held = false;
    int fd = -1;  // the header (or NAME.LCK) open with the lock; -1 when viewing a name without files
    Kind kind = Kind::Header;
    dev_t dev = 0;
    ino_t ino = 0;
    std::filesystem::path path;  // the file locked
};
HeldLock g_lock;

void publish() {
    if (g_lock.held && g_lock.fd >= 0)
        ::setenv(kLockEnv, (std::to_string(g_lock.fd) + "," + static_cast<char>(g_lock.kind)).c_str(), 1);
    else
        ::unsetenv(kLockEnv);
}

bool same_file(int fd, const std::filesystem::path& p) {
    struct stat a {}, b {};
    if (::fstat(fd, &a) != 0 || ::stat(p.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A write lock on the whole file through this open file description: 0, or
// the errno (EAGAIN/EACCES: another description holds a lock on it).
int ofd_write_lock(int fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

bool busy(int err) { return err == EAGAIN || err == EACCES; }

// True when some other open file description holds a write lock on the file.
bool write_locked_elsewhere(int fd) {
    struct flock fl {};
    fl.l_type = F_RDLCK;  // conflicts with write locks only
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

bool refused_write(int err) { return err == EACCES || err == EROFS || err == EPERM; }

std::optional<std::filesystem::path> header_of(const std::filesystem::path& dir, const std::string& name) {
    return find_ci(dir, upper_ascii(name) + ledger_extension(LedgerFile::Header));
}

struct Taken {
    LockResult result = LockResult::Failed;
    int fd = -1;
    Kind kind = Kind::Header;
};

// The lock on an existing header file: a write lock when the user may write
// it, else viewing (refused while a run holds the write lock).
Taken take_header_lock(const std::filesystem::path& gl) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        Kind kind = Kind::Header;
        int fd = ::open(gl.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (fd < 0 && refused_write(errno)) {
            kind = Kind::Viewing;
            fd = ::open(gl.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        }
        if (fd < 0) return {};
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return {};
        }
        if (kind == Kind::Header) {
            const int err = ofd_write_lock(fd);
            if (err != 0) {
                ::close(fd);
                return {busy(err) ? LockResult::InUse : LockResult::Failed};
            }
        } else if (write_locked_elsewhere(fd)) {
            ::close(fd);
            return {LockResult::InUse};
        }
        // the name must still be the file locked (a new ledger put in place
        // meanwhile): else lock the file that is there now
        if (same_file(fd, gl)) return {LockResult::Locked, fd, kind};
        ::close(fd);
    }
    return {LockResult::InUse};
}

// The provisional lock of a name without a ledger: NAME.LCK made new, the
// user's own. Anything else found at that name (another user's file, a
// link) is removed first, never opened.
Taken take_name_lock(const std::filesystem::path& p) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat st {};
        int fd = -1;
        if (::lstat(p.c_str(), &st) == 0) {
            if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
                fd = ::open(p.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
            } else if (::unlink(p.c_str()) != 0) {
                return {};
            } else {
                listing_removed(p);
            }
        }
        if (fd < 0) {
            fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
            if (fd >= 0) listing_added(p);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0 && refused_write(errno)) return {LockResult::Locked, -1, Kind::Viewing};
            if (fd < 0) return {};
        }
        const int err = ofd_write_lock(fd);
        if (err != 0) {
            ::close(fd);
            return {busy(err) ? LockResult::InUse : LockResult::Failed};
        }
        if (same_file(fd, p)) return {LockResult::Locked, fd, Kind::Provisional};
        ::close(fd);  // removed by its holder meanwhile: make it again
    }
    return {LockResult::InUse};
}

void hold(Taken t, const std::filesystem::path& path) {
    // above the standard three, which a run started with one closed would
    // otherwise lend it
    if (t.fd >= 0 && t.fd <= 2) {
        const int high = ::fcntl(t.fd, F_DUPFD_CLOEXEC, 3);
        if (high >= 0) {
            ::close(t.fd);
            t.fd = high;
        }
    }
    g_lock.held = true;
    g_lock.fd = t.fd;
    g_lock.kind = t.kind;
    g_lock.path = path;
    struct stat st {};
    if (t.fd >= 0 && ::fstat(t.fd, &st) == 0) {
        g_lock.dev = st.st_dev;
        g_lock.ino = st.st_ino;
    }
    publish();
}

// The file the lock of dir/name is on now: the header, or NAME.LCK while
// there is none.
std::filesystem::path lock_target(const std::filesystem::path& dir, const std::string& name, bool& isHeader) {
    if (auto gl = header_of(dir, name)) {
        isHeader = true;
        return *gl;
    }
    isHeader = false;
    return ledger_lock_path(dir, name);
}

bool holds(const std::filesystem::path& dir, const std::string& name) {
    if (!g_lock.held) return false;
    bool isHeader = false;
    const auto target = lock_target(dir, name, isHeader);
    if (g_lock.fd < 0) return !isHeader && g_lock.path == target;
    if (isHeader == (g_lock.kind == Kind::Provisional)) return false;
    struct stat st {};
    return ::stat(target.c_str(), &st) == 0 && st.st_dev == g_lock.dev && st.st_ino == g_lock.ino;
}

}  // namespace

std::filesystem::path ledger_lock_path(const std::filesystem::path& dir, const std::string& name) {
    // made by this system under its upper-case name: no directory listing
    const std::string file = upper_ascii(name) + ".LCK";
    if (auto p = find_case_forms(dir, file)) return *p;
    return dir / file;
}

LockResult lock_ledger(const std::filesystem::path& dir, const std::string& name) {
    if (holds(dir, name)) return LockResult::Locked;
    bool isHeader = false;
    const auto target = lock_target(dir, name, isHeader);
    const Taken t = isHeader ? take_header_lock(target) : take_name_lock(target);
    if (t.result != LockResult::Locked) return t.result;
    unlock_ledger();
    hold(t, target);
    // a lock file left by a stopped run of the name now a ledger
    if (isHeader) remove_stale_lock_file(dir, name);
    return LockResult::Locked;
}

void unlock_ledger() {
    if (g_lock.fd >= 0) {
        // the provisional lock file goes while still locked: a run that
        // opened it meanwhile finds it gone from its name and makes a new one
        if (g_lock.kind == Kind::Provisional && same_file(g_lock.fd, g_lock.path) && ::unlink(g_lock.path.c_str()) == 0)
            listing_removed(g_lock.path);
        ::close(g_lock.fd);  // closing the description ends the lock
    }
    g_lock = {};
    publish();
}

bool adopt_ledger_lock(const std::filesystem::path& dir, const std::string& name) {
    const char* env = std::getenv(kLockEnv);
    if (!env || !*env) return false;
    char* end = nullptr;
    errno = 0;
    const long fd = std::strtol(env, &end, 10);
    if (errno != 0 || end == env || !end || *end != ',' || fd < 0 || fd > 65535) return false;
    const char k = end[1];
    if ((k != 'w' && k != 'p' && k != 'r') || end[2] != '\0') return false;
    const Kind kind = static_cast<Kind>(k);
    const int d = static_cast<int>(fd);
    if (g_lock.held && g_lock.fd == d) return holds(dir, name);
    if (::fcntl(d, F_GETFD) < 0) return false;
    bool isHeader = false;
    const auto target = lock_target(dir, name, isHeader);
    if (isHeader == (kind == Kind::Provisional) || !same_file(d, target)) return false;
    // re-locking through the same open file description succeeds only when
    // it is the one holding the lock (or nobody does)
    if (kind != Kind::Viewing && ofd_write_lock(d) != 0) return false;
    ::fcntl(d, F_SETFD, FD_CLOEXEC);
    unlock_ledger();
    hold(Taken{LockResult::Locked, d, kind}, target);
    return true;
}

bool ledger_lock_held(const std::filesystem::path& dir, const std::string& name) { return holds(dir, name); }

bool ledger_lock_read_only() { return g_lock.held && g_lock.kind == Kind::Viewing; }

LedgerFiles::Mode ledger_files_mode() {
    return ledger_lock_read_only() ? LedgerFiles::Mode::ReadOnly : LedgerFiles::Mode::ReadWrite;
}

void keep_ledger_lock_across_exec(bool keep) {
    if (g_lock.fd >= 0) ::fcntl(g_lock.fd, F_SETFD, keep ? 0 : FD_CLOEXEC);
}

std::string ledger_files_stamp(const std::filesystem::path& dir, const std::string& name) {
    std::string out;
    const std::string upper = upper_ascii(name);
    for (const char* ext : {".GL", ".ACD", ".BUG", ".TRD", ".ACI", ".TRI", kJournalExtension}) {
        struct stat st {};
        // the case forms only: a listing of the directory for the journal
        // that is usually absent would cost at every hand-over; one lstat
        // per form both finds the file and stamps it
        const std::string file = upper + ext;
        std::string forms[3];
        const int n = case_forms(file, forms);
        bool found = false;
        for (int i = 0; i < n && !found; ++i) found = ::lstat((dir / forms[i]).c_str(), &st) == 0;
        if (found)
            out += std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
                   std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ";";
        else
            out += "-;";
    }
    return out;
}

bool remove_stale_lock_file(const std::filesystem::path& dir, const std::string& name) {
    const auto p = find_case_forms(dir, upper_ascii(name) + ".LCK");
    if (!p) return false;
    struct stat st {};
    if (::lstat(p->c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if (g_lock.held && g_lock.kind == Kind::Provisional && st.st_dev == g_lock.dev && st.st_ino == g_lock.ino)
        return false;
    const int fd = ::open(p->c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    // no run holds it, by this version's lock or an older one's
    bool removed = false;
    if (ofd_write_lock(fd) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && same_file(fd, *p))
        removed = ::unlink(p->c_str()) == 0;
    ::close(fd);
    if (removed) listing_removed(*p);
    return removed;
}

int remove_stale_lock_files(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::vector<std::string> found;
    for_each_listed(dir, [&](std::string_view f, unsigned char) {
        if (f.size() > 4 && upper_ascii(std::string(f.substr(f.size() - 4))) == ".LCK") found.emplace_back(f);
    });
    for (const std::string& file : found) {
        // the lock files of this system are empty: another program's .LCK
        // with something in it is not ours to remove
        struct stat st {};
        if (::lstat((dir / file).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) continue;
        const std::string f = upper_ascii(file);
        names.push_back(f.substr(0, f.size() - 4));
    }
    int removed = 0;
    for (const std::string& n : names) removed += remove_stale_lock_file(dir, n) ? 1 : 0;
    return removed;
}

}  // namespace kes

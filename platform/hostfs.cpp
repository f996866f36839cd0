#include "platform/hostfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/errors.h"

namespace kes {

namespace fault_injection {
static WriteHook g_hook = nullptr;
static IoHook g_io = nullptr;
void set_write_hook(WriteHook hook) { g_hook = hook; }
void write_step(const char* step) {
    if (g_hook) g_hook(step);
}
void set_io_hook(IoHook hook) { g_io = hook; }
bool io_hook_set() { return g_io != nullptr; }
void io_event(IoEvent event) {
    if (g_io) g_io(event);
}
}  // namespace fault_injection

int case_forms(const std::string& name, std::string (&forms)[3]) {
    forms[0] = name;
    int n = 1;
    for (std::string f : {upper_ascii(name), lower_ascii(name)})
        if (f != forms[0] && f != forms[n - 1]) forms[n++] = std::move(f);
    return n;
}

std::optional<fs::path> find_case_forms(const fs::path& dir, const std::string& name, fs::file_status* status) {
    std::error_code ec;
    std::string forms[3];
    const int n = case_forms(name, forms);
    for (int i = 0; i < n; ++i) {
        fs::path p = dir / forms[i];
        const fs::file_status st = fs::status(p, ec);
        if (fs::exists(st)) {
            if (status) *status = st;
            return p;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> find_ci(const fs::path& dir, const std::string& name) {
    // a stat per form first: the names this system makes are found so
    if (auto p = find_case_forms(dir, name)) return p;
    return find_listed(dir, name);
}

int open_ci(const fs::path& dir, const std::string& name, int flags, fs::path& found) {
    std::string forms[3];
    const int n = case_forms(name, forms);
    for (int i = 0; i < n; ++i) {
        found = dir / forms[i];
        const int fd = ::open(found.c_str(), flags);
        if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;
    }
    if (auto p = find_listed(dir, name)) {
        found = *p;
        return ::open(found.c_str(), flags);
    }
    errno = ENOENT;
    return -1;
}

fs::path path_ci(const fs::path& dir, const std::string& name) {
    if (auto p = find_ci(dir, name)) return *p;
    return dir / upper_ascii(name);
}

int dos_code_from_errno(int err) {
    switch (err) {
        case ENOENT: case ENOTDIR: return kErrFileNotFound;
        case ENOSPC: case EDQUOT: case EFBIG: return kErrDiskFull;
        case EROFS: case EACCES: case EPERM: return kErrWriteProtected;
        case ENXIO: case ENODEV: case ENOMEDIUM: case EAGAIN: return kErrNotReady;
        case EIO: return kErrMedia;
        default: return kErrDeviceIO;  // anything else: fatal
    }
}

void throw_errno(int location, const std::string& file) {
    // Taken first, because building the message strings may change errno.
    int err = errno;
    throw DosError(dos_code_from_errno(err), location, file,
                   file + ": " + std::strerror(err));
}

bool read_fd_to_end(int fd, std::string& data, size_t limit) {
    // read straight into the string, sized from the file: no bounce buffer,
    // each byte copied once
    const size_t start = data.size();
    size_t room = 4096;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= 0 && st.st_size > at) room = static_cast<size_t>(st.st_size - at) + 1;  // +1: the end seen at once
    }
    size_t have = start;
    for (;;) {
        if (have == data.size()) {
            // never room past one byte beyond the limit (reached: the read
            // ends below), so a huge file read to a small limit is not
            // allocated whole
            const size_t r = limit == SIZE_MAX ? room : std::min(room, limit + 1 - (have - start));
            data.resize(have + r);
            room = std::max<size_t>(have - start, 4096);  // the file grew meanwhile: double
        }
        const ssize_t n = ::read(fd, data.data() + have, data.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            data.resize(have);
            return n == 0;
        }
        have += static_cast<size_t>(n);
        if (have - start > limit) {
            data.resize(have);
            return false;
        }
    }
}

std::string read_all_fd(int fd) {
    std::string data;
    // SIZE_MAX means no limit; after a read error the caller gets what was read before it.
    read_fd_to_end(fd, data, SIZE_MAX);
    return data;
}

namespace {

// A name for the n-th try at a temporary file beside target: NAME.EXT.$$$,
// then NAME.EXT.<six letters>.$$$ when that name is taken by something that
// is not a leftover of the user's own.
fs::path temporary_name(const fs::path& target, int n) {
    fs::path tmp = target;
    if (n > 0) {
        static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        uint64_t x = static_cast<uint64_t>(::getpid()) * 2654435761u ^ static_cast<uint64_t>(n) * 40503u ^
                     reinterpret_cast<uintptr_t>(&tmp);
        struct timespec ts {};
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        x ^= static_cast<uint64_t>(ts.tv_nsec) << 7;
        std::string tag = ".";
        for (int i = 0; i < 6; ++i, x /= 36) tag += letters[x % 36];
        tmp += tag;
    }
    tmp += ".$$$";
    return tmp;
}

}  // namespace

bool is_own_leftover(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

int create_temporary_beside(const fs::path& target, fs::path& tmp) {
    for (int n = 0; n < 100; ++n) {
        tmp = temporary_name(target, n);
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
        // a file a stopped run of the user's left: removed and made again;
        // anything else there (a link, another user's file) is never opened
        if (n == 0 && is_own_leftover(tmp) && ::unlink(tmp.c_str()) == 0) {
            const int again = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
            if (again >= 0) return again;
            if (errno != EEXIST) return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

std::string refused_link_text(const fs::path& p) {
    return "FILE " + p.filename().string() + " IS A LINK NOT FOLLOWED.";
}

namespace {
[[noreturn]] void refuse_link(const fs::path& p, int location) {
    throw DosError(kErrPathAccess, location, p.string(), refused_link_text(p));
}
}  // namespace

fs::path output_file_target(const fs::path& p, int location) {
    struct stat link {};
    if (::lstat(p.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return p;
    const uid_t me = ::geteuid();
    struct stat to {};
    // the user's own link to a device (a printer port, /dev/null) is the
    // user's choice too: no file's content is reached through it
    if (link.st_uid != me || ::stat(p.c_str(), &to) != 0 ||
        !((S_ISREG(to.st_mode) && to.st_uid == me) || S_ISCHR(to.st_mode)))
        refuse_link(p, location);
    std::error_code ec;
    fs::path target = fs::canonical(p, ec);
    if (ec) refuse_link(p, location);
    return target;
}

int open_output_file(const fs::path& p, int flags, int location) {
    const fs::path target = output_file_target(p, location);
    const int fd = ::open(target.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
        if (flags & O_CREAT) listing_added(target);
        return fd;
    }
    if (errno == ELOOP) refuse_link(p, location);  // a link put there meanwhile
    if ((flags & O_ACCMODE) == O_RDONLY && errno == ENOENT) return -1;
    throw_errno(location, p.string());
}

void replace_file_atomically(const fs::path& target, const std::string& data, int location, bool sync) {
    fs::path tmp;
    fault_injection::write_step("replace-write");
    int fd = create_temporary_beside(target, tmp);
    if (fd < 0) throw_errno(location, target.string());
    // the replaced file's permissions stay (when it is the user's own: the
    // mode another user gave a file says nothing of this one); a new file
    // has the umask's
    struct stat old {};
    if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) && old.st_uid == ::geteuid() &&
        ::fchmod(fd, old.st_mode & 07777) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = e;
        throw_errno(location, target.string());
    }
    size_t off = 0;
    while (off < data.size()) {
        ssize_t n = ::write(fd, data.data() + off, data.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            errno = e;
            throw_errno(location, target.string());
        }
        off += static_cast<size_t>(n);
    }
    if ((sync && ::fsync(fd) != 0) || ::close(fd) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        errno = e;
        throw_errno(location, target.string());
    }
    if (fault_injection::io_hook_set()) {
        fault_injection::io_event({fault_injection::IoKind::Create, tmp.string(), "", 0, data});
        if (sync) fault_injection::io_event({fault_injection::IoKind::Sync, tmp.string(), "", 0, ""});
    }
    fault_injection::write_step("replace-rename");
    fault_injection::io_event({fault_injection::IoKind::Rename, tmp.string(), target.string(), 0, ""});
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        errno = e;
        throw_errno(location, target.string());
    }
    listing_added(target);
}

}  // namespace kes

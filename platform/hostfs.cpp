#include "platform/hostfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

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

std::string upper_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

std::optional<fs::path> find_case_forms(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    const std::string forms[3] = {name, upper_ascii(name), lower_ascii(name)};
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && (forms[i] == forms[0] || forms[i] == forms[i - 1])) continue;
        fs::path p = dir / forms[i];
        if (fs::exists(p, ec)) return p;
    }
    return std::nullopt;
}

std::optional<fs::path> find_ci(const fs::path& dir, const std::string& name) {
    // a stat per form, where listing the directory costs in proportion to
    // its entries
    if (auto p = find_case_forms(dir, name)) return p;
    const std::string want = upper_ascii(name);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (upper_ascii(it->path().filename().string()) == want) return it->path();
    }
    return std::nullopt;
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
            data.resize(have + room);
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
    read_fd_to_end(fd, data, SIZE_MAX);
    return data;
}

void replace_file_atomically(const fs::path& target, const std::string& data, int location, bool sync) {
    fs::path tmp = target;
    tmp += ".$$$";
    fault_injection::write_step("replace-write");
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw_errno(location, target.string());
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
}

}  // namespace kes

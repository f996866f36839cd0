#include "platform/handover.h"

#include <fcntl.h>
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
}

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

    const char* tmpdir = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/kestrel-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());  // creates the file 0600 under a random name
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
    ::execv(prog.c_str(), argv);
    // exec failed: nothing was handed over
    ::unlink(name.data());
    ::unsetenv(kEnvName);
    throw DosError(kErrFileNotFound, kLocHandover, programFile, "cannot start " + programFile);
}

std::optional<std::string> take_handover_payload() {
    const char* path = std::getenv(kEnvName);
    if (!path || !*path) return std::nullopt;
    std::string p = path;
    ::unsetenv(kEnvName);
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // only a work file of our own, readable by us alone, is accepted
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 077) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string data = read_all_fd(fd);
    ::close(fd);
    ::unlink(p.c_str());
    return data;
}

}  // namespace kes

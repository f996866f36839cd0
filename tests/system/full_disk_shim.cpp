// A disk that is full, for the tests of machines where no small file system
// can be mounted: loaded with LD_PRELOAD, it makes every write to a file
// under KESTEST_FULL_DIR fail with ENOSPC, as a full disk does (files are
// still made, empty, as a disk with free inodes makes them). Everything else
// passes through.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {
// One mark per descriptor number: an open sets or clears it by path, close clears it, and the
// write wrappers consult it. A write carries only a descriptor, so the path has to be judged at
// open time.
unsigned char full_fd[65536];

int under_full_dir(int dirfd, const char* path) {
    const char* dir = getenv("KESTEST_FULL_DIR");
    // With the variable unset or empty nothing is marked, so every write goes through.
    if (!dir || !*dir || !path) return 0;
    char abs[PATH_MAX * 2];
    if (path[0] == '/' || dirfd != AT_FDCWD) {
        if (path[0] != '/') return 0; /* relative to another directory fd: not used by the programs */
        strncpy(abs, path, sizeof abs - 1);
        abs[sizeof abs - 1] = 0;
    } else {
        if (!getcwd(abs, PATH_MAX)) return 0;
        // strncat's limit leaves out the terminating zero, hence the extra 1 taken off the space
        // left.
        strncat(abs, "/", sizeof abs - strlen(abs) - 1);
        strncat(abs, path, sizeof abs - strlen(abs) - 1);
    }
    const size_t n = strlen(dir);
    // The character after the prefix must end a path component: for /tmp/a, /tmp/a/x matches but
    // /tmp/ab does not.
    return strncmp(abs, dir, n) == 0 && (abs[n] == '/' || abs[n] == 0);
}

int opened(int fd, int dirfd, const char* path) {
    // Stored for a non-match too, so a reused number cannot keep an old mark. A failed open skips
    // the path test, which leaves its errno as it was.
    if (fd >= 0 && fd < (int)sizeof full_fd) full_fd[fd] = (unsigned char)under_full_dir(dirfd, path);
    return fd;
}


int full(int fd, size_t n) {
    // A write of zero bytes needs no space and goes to the real call.
    if (n == 0 || fd < 0 || fd >= (int)sizeof full_fd || !full_fd[fd]) return 0;
    errno = ENOSPC;
    return 1;
}

}  // namespace

extern "C" {

// RTLD_NEXT finds the definition after this library's; calling the plain name would recurse into
// the wrapper. The static keeps the result, so each wrapper looks it up once.
#define REAL(name, type)   \
    using name##_fn = type; \
    static const name##_fn real_##name = reinterpret_cast<name##_fn>(dlsym(RTLD_NEXT, #name))

int open(const char* path, int flags, ...) {
    REAL(open, int (*)(const char*, int, ...));
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) { va_list a; va_start(a, flags); mode = va_arg(a, mode_t); va_end(a); }
    return opened(real_open(path, flags, mode), AT_FDCWD, path);
}
int open64(const char* path, int flags, ...) {
    REAL(open64, int (*)(const char*, int, ...));
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) { va_list a; va_start(a, flags); mode = va_arg(a, mode_t); va_end(a); }
    return opened(real_open64(path, flags, mode), AT_FDCWD, path);
}
int openat(int dirfd, const char* path, int flags, ...) {
    REAL(openat, int (*)(int, const char*, int, ...));
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) { va_list a; va_start(a, flags); mode = va_arg(a, mode_t); va_end(a); }
    return opened(real_openat(dirfd, path, flags, mode), dirfd, path);
}
int openat64(int dirfd, const char* path, int flags, ...) {
    REAL(openat64, int (*)(int, const char*, int, ...));
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) { va_list a; va_start(a, flags); mode = va_arg(a, mode_t); va_end(a); }
    return opened(real_openat64(dirfd, path, flags, mode), dirfd, path);
}
int close(int fd) {
    REAL(close, int (*)(int));
    // Cleared before the real close, because another thread may be given the same number as soon
    // as it is released.
    if (fd >= 0 && fd < (int)sizeof full_fd) full_fd[fd] = 0;
    return real_close(fd);
}
ssize_t write(int fd, const void* b, size_t n) {
    REAL(write, ssize_t (*)(int, const void*, size_t));
    return full(fd, n) ? -1 : real_write(fd, b, n);
}
ssize_t pwrite(int fd, const void* b, size_t n, off_t o) {
    REAL(pwrite, ssize_t (*)(int, const void*, size_t, off_t));
    return full(fd, n) ? -1 : real_pwrite(fd, b, n, o);
}
ssize_t pwrite64(int fd, const void* b, size_t n, off_t o) {
    REAL(pwrite64, ssize_t (*)(int, const void*, size_t, off_t));
    return full(fd, n) ? -1 : real_pwrite64(fd, b, n, o);
}
ssize_t writev(int fd, const struct iovec* v, int c) {
    REAL(writev, ssize_t (*)(int, const struct iovec*, int));
    // Any positive buffer count stands for one byte here; the lengths in v are not added up.
    return full(fd, c > 0 ? 1 : 0) ? -1 : real_writev(fd, v, c);
}

}  // extern "C"

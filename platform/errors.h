// Failures of the file layer. Every file operation that fails throws a
// DosError carrying the DOS-style error number and the location number of
// the failing step; the error trap of each program turns it into a message.
#pragma once
#include <stdexcept>
#include <string>

namespace kes {

enum DosErrorCode : int {
    kErrFileNotFound = 53,
    kErrDiskFull = 61,
    kErrWriteProtected = 70,
    kErrNotReady = 71,
    kErrMedia = 72,
    kErrPathAccess = 75,  // an output name that is a link not to be followed
    kErrDeviceIO = 57,  // any other host failure of a file operation (fatal)
    kErrBadFile = 254,  // a file whose contents are not a valid ledger file
};

struct DosError : std::runtime_error {
    int code;
    int location;
    std::string file;  // host or DOS name of the file involved, if any
    DosError(int c, int loc, std::string f, const std::string& what)
        : std::runtime_error(what), code(c), location(loc), file(std::move(f)) {}
};

// Maps a host errno value to the DOS error number the trap understands.
int dos_code_from_errno(int err);

// Throws DosError for the current errno.
[[noreturn]] void throw_errno(int location, const std::string& file);

}  // namespace kes

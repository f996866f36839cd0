/*
 * Ties a directory stream to the object's lifetime; a failed open leaves a null handle, so listing
 * ends at once.
 */
#include "ledger/dir_names.h"

#include <dirent.h>

namespace kes {

DirNames::DirNames(const std::filesystem::path& dir) : dir_(::opendir(dir.c_str())) {}

DirNames::~DirNames() {
    if (dir_) ::closedir(static_cast<DIR*>(dir_));
}

const char* DirNames::next() {
    if (!dir_) return nullptr;
    while (const dirent* e = ::readdir(static_cast<DIR*>(dir_))) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
        // The name lives in the stream's buffer: copy it before the next call or destruction.
        return n;
    }
    return nullptr;
}

}  // namespace kes

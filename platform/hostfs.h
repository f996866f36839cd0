// Host file helpers: case-insensitive lookup of names in a directory, and
// crash-safe whole-file replacement.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace kes {

namespace fs = std::filesystem;

// The entry of dir whose name equals name ignoring ASCII case, if any: the
// name as given wins, then its upper-case and its lower-case form; only when
// none of those exists is the program's listing of dir consulted.
std::optional<fs::path> find_ci(const fs::path& dir, const std::string& name);
// Opens (flags, without O_CREAT) the file find_ci finds, trying each case
// form by opening it rather than by a stat first: the descriptor, and the
// path in found; -1 with errno set otherwise (ENOENT: no such entry).
int open_ci(const fs::path& dir, const std::string& name, int flags, fs::path& found);
// The forms a name is tried in on the host: as given, then in upper and in
// lower case, each distinct form once; returns how many of forms it filled.
int case_forms(const std::string& name, std::string (&forms)[3]);
// The first of dir/name, dir/UPPER(name), dir/lower(name) that exists;
// status, when given, gets what the stat that found it said.
std::optional<fs::path> find_case_forms(const fs::path& dir, const std::string& name,
                                        fs::file_status* status = nullptr);

// The program's listing of each directory it looks into. A directory is
// listed once, when a lookup first needs it, and the listing is kept for the
// rest of the run: it is listed again only when the directory's times show
// a change the program did not make itself, when a listed entry turns out
// to be gone, or when a screen that shows the directory needs it current. The program's own creations, renames and removals update
// it (listing_added, listing_removed).
//
// The entry of dir whose name equals name ignoring ASCII case (the first one
// listed), checked to be still there.
std::optional<fs::path> find_listed(const fs::path& dir, const std::string& name);
// The first entry of dir whose name has bytes above ASCII and satisfies
// match, checked to be still there; unreadable tells a directory that
// cannot be listed.
std::optional<fs::path> find_listed_wide(const fs::path& dir, const std::function<bool(std::string_view name)>& match,
                                         bool* unreadable = nullptr);
// Calls f with the name and the d_type (DT_REG, DT_DIR, DT_LNK, or DT_UNKNOWN
// where the file system does not tell) of each entry of dir but "." and "..",
// from the listing (made now when fresh). f must not change the directory
// or look into it: collect what it finds and act afterwards. False when dir
// cannot be listed.
bool for_each_listed(const fs::path& dir, const std::function<void(std::string_view name, unsigned char type)>& f,
                     bool fresh = false);
// Makes the listing of dir current: what a screen showing it does, so that
// the user sees files made by others meanwhile. The kept listing stays only
// when the directory's times show that nothing changed since it was read;
// else dir is listed afresh, and later lookups use that listing.
void refresh_listing(const fs::path& dir);
// The program made (or renamed something to) p, or removed (or renamed
// away) p: a listing of its directory is updated to match.
void listing_added(const fs::path& p);
void listing_removed(const fs::path& p);
// Called with each directory as it is read from the file system (tests
// count them). nullptr: no hook.
using ListingHook = void (*)(const fs::path& dir);
void set_listing_hook(ListingHook hook);

// find_ci, or dir/UPPER(name) when nothing matches: the path a file of that
// name is opened or created at.
fs::path path_ci(const fs::path& dir, const std::string& name);

// Creates a temporary file beside target, new and exclusive, never through
// a name or link that is there already: NAME.EXT.$$$ (a leftover regular
// file of the user's at that name is removed first), or NAME.EXT.XXXXXX.$$$
// when something else holds it. The descriptor (write-only, close-on-exec)
// and the name in tmp; -1 with errno on failure. Mode 0666 less the umask.
int create_temporary_beside(const fs::path& target, fs::path& tmp);
// A regular file of the user's with no other link: what a stopped run of
// the user's leaves behind, and may be removed.
bool is_own_leftover(const fs::path& p);

// Writes data to a new file beside target (create_temporary_beside),
// flushes it to disk (unless sync is false: then it is safe against a
// killed process, not a power loss) and renames it over target, so target
// is always either the old or the new whole file. A replaced regular file
// keeps its mode; a link at target is replaced, never written through.
// Throws DosError on failure (target is then left as it was).
void replace_file_atomically(const fs::path& target, const std::string& data, int location, bool sync = true);

// The file an output name the user gave stands for (a report to disk, the
// printer file, an export): the name itself, or, for a symbolic link that
// is the user's own and points at a regular file of the user's own (or at
// a device), that file. Any other link at the name is refused: DosError kErrPathAccess
// naming the file, nothing opened.
fs::path output_file_target(const fs::path& p, int location);
// Opens an output name (output_file_target) with flags (O_RDONLY, or
// O_WRONLY with O_CREAT and O_APPEND or O_TRUNC), close-on-exec, never
// through a link; a new file gets mode 0666 less the umask. Throws DosError
// on failure; with O_RDONLY a missing file is -1 (errno ENOENT).
int open_output_file(const fs::path& p, int flags, int location);
// The message for a refused link at an output name.
std::string refused_link_text(const fs::path& p);

// Everything readable from fd until its end.
std::string read_all_fd(int fd);

// Appends what fd holds from its offset to its end to data. False on a
// read error (errno set; data holds what was read) or once more than limit
// bytes have been read.
bool read_fd_to_end(int fd, std::string& data, size_t limit);

namespace fault_injection {
// Called with a short name before every physical write step of the store
// and of the whole-file replacements (record writes, journal steps, index
// replacements, new file sets, settings and export files). Crash tests use
// it to stop a process at an exact point. nullptr: no hook.
using WriteHook = void (*)(const char* step);
void set_write_hook(WriteHook hook);
// Reports a write step (one outside the file layer's own, such as a file
// put in place by rename) to the hook.
void write_step(const char* step);

// The file operations of the store and of whole-file replacements, as a
// power cut sees them: tests record them and rebuild the files from what
// was flushed to disk plus any prefix of what was not.
enum class IoKind {
    Create,   // path now holds data (a new file written whole; not yet flushed)
    Write,    // data written into path at offset
    Sync,     // path flushed (fsync)
    Rename,   // path renamed to `to`
    Unlink,   // path removed
    SyncDir,  // the directory path flushed: its renames and removals are on disk
};
struct IoEvent {
    IoKind kind;
    std::string path;
    std::string to;
    long long offset = 0;
    std::string data;
};
using IoHook = void (*)(const IoEvent& event);
void set_io_hook(IoHook hook);
bool io_hook_set();
void io_event(IoEvent event);
}  // namespace fault_injection

}  // namespace kes

// DOS-style drives and paths over the host file system. Drive letters map
// to host directories (C: is "/" unless KESTREL_DRIVES says otherwise, e.g.
// "C=/;D=/mnt/usb"); each drive has a current directory. Host paths show as
// upper-case DOS paths with "\"; typed paths are matched case-insensitively.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kes {

enum DosResult : int { kDosOk = 0, kDosFileNotFound = 2, kDosPathNotFound = 3, kDosInvalidDrive = 15, kDosNoMoreFiles = 18 };

// Drive numbers here are 0 = A.
int dos_get_drive();
void dos_set_drive(int drive);
// dos_set_drive without entering the drive's current directory: for a
// caller that changes the directory next (and calls dos_set_drive when that
// fails).
void dos_select_drive(int drive);
bool dos_drive_valid(int drive);
// Current directory of a drive (1 = A, 0 = current) without drive letter or
// leading "\" (empty for the root); result kDosInvalidDrive when not mapped.
int dos_get_dir(int drive, std::string& dir);
// Makes a DOS path (absolute, or relative to the drive's current directory,
// optionally with drive letter) the current directory of its drive.
int dos_change_dir(const std::string& path);

// Resolves a DOS path (file or directory) to the host path, matching every
// component case-insensitively; the last component need not exist (it is
// then taken as typed, in upper case). nullopt when the drive is not mapped
// or a directory on the way does not exist.
std::optional<std::filesystem::path> dos_to_host(const std::string& dosPath);
// The DOS form of a host path (C:\HOME\ANN\BOOKS), or "" when no drive maps it.
std::string host_to_dos(const std::filesystem::path& host);
// Host path of the current directory of the current drive.
std::filesystem::path dos_current_host_dir();

// The DOS form of one host file or directory name: ASCII letters in upper
// case, other characters as their code page 437 glyph, or "?" where that
// code page has none. Typed DOS names match a host name by this form too.
std::string dos_component(const std::string& hostName);

// Wildcard search of normal files (case-insensitive). The search record
// holds the state between calls; name is NAME.EXT.
struct FindRecord {
    std::string name;
    std::filesystem::path dir;
    std::string pattern;
    std::size_t next = 0;
    std::vector<std::string> matches;
};
int dos_find_file(FindRecord& rec, const std::string& pattern, bool first);

// Rebuilds the drive table from a list in the KESTREL_DRIVES form and the
// process's working directory (the table is otherwise built from the
// environment on first use).
void dos_configure(const std::string& drives);

// Saves and restores the drive table (for the hand-over).
std::string dos_save_state();
void dos_restore_state(const std::string& s);

}  // namespace kes

// The error trap of each program. File-layer failures (DosError, and the
// host errors of the C++ library, std::filesystem_error and std::system_error,
// taken by their errno as 53, 61, 70, 71 or 72) that the user can put right
// are reported on the message line and the module goes on at its recovery
// point; everything else, a stray C++ exception included, ends in the
// fatal-error screen.
#pragma once
#include <functional>
#include <string>

namespace kes {

struct DosError;

// The five programs differ in what they recover from and what the fatal
// screen says.
enum class TrapForm {
    Launcher,  // no recovery; the fatal report is one line on the message line
    Main,      // no recovery
    Accounts,  // 61 clears to "DISK FULL"; 53, 70, 71 on the message line
    Reports,   // 53, 61, 70, 71 on the message line
    Options,   // no recovery
};

// The recovery point passed to the resume function after a disk-full error
// in the accounts module (its one fixed point, not chosen by errorContext).
constexpr int kRecoverDiskFull = -1;

// Names the program ("KESTRLC1.OVL") and its form; also makes an exception
// that escapes everything end in the fatal screen.
void install_error_trap(const std::string& moduleName, TrapForm form);

// Runs body under the trap. After a recoverable error has been reported
// (on the message line, then a key) resume(errorContext) is called: it goes
// on from that recovery point (the reports module closes its output files
// there first) and is itself trapped. Disk full in the accounts module
// clears the screen to "DISK FULL" and, after a key, calls
// resume(kRecoverDiskFull). Without resume, body is run again.
// A fatal error never returns: the fatal screen, files closed, home
// directory current, a key, end of the run.
void run_trapped(const std::function<void()>& body, const std::function<void(int errorContext)>& resume = {});

// The line the disk-full notice of the accounts module shows below
// "DISK FULL" (whether the entry being written is on disk); the fatal
// screens of a missing file, a full disk and a write-protected file show it
// too. None by default.
void set_disk_full_note(std::function<std::string()> note);
// That line for a ledger whose last update stands but waits to be written
// in full (awaitingWrite), was lost (lost), or neither.
std::string last_entry_note(bool awaitingWrite, bool lost);

// Runs op, an update a screen of the main or options module makes. A full
// disk ends it on that screen: "DISK FULL" on the message line and what it
// means (nothing was changed; or, when stands() says the update passed its
// commit point, that it stands and is written once the disk has room), a
// key, and false. Every other error goes on to the trap.
bool unless_disk_full(const std::function<void()>& op, const std::function<bool()>& stands = {});

// File closers called by the fatal path (the ledger registers its files).
// Returns an id for remove_file_closer.
int on_close_all_files(std::function<void()> closer);
void remove_file_closer(int id);
void close_all_files();

// The recoverable report on the message line (empty when code is fatal for
// the installed form); the fatal screen; used by run_trapped.
std::string recoverable_error_text(const DosError& e);
// The fatal screen names file (the failing step's file, "" none).
[[noreturn]] void fatal_error(int code, int location, const std::string& file = "");

// Ends the run to DOS: home directory current, screen cleared, cursor
// home. Files are the caller's business (the fatal path closes them first).
[[noreturn]] void end_to_dos(int status = 0);

}  // namespace kes

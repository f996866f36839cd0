// One ledger, one user: while a run of the system has a ledger open it holds
// an exclusive open-file-description lock (fcntl F_OFD_SETLK, a write lock)
// on the ledger's header file NAME.GL itself. The lock lives with the file,
// not with its name: a hard link in another directory, a symbolic link or a
// bind mount of the same files meets the same lock, and there is no lock
// file to delete or plant. A write lock needs the file open for writing, so
// a user who may only read the ledger cannot take it or block the owner.
//
// A name without a ledger yet (the new-ledger dialogue) is held through
// NAME.LCK, the user's own file, made new and removed again when the lock
// is released or moves to the header once the ledger exists: no .LCK of a
// name that never became a ledger stays behind (one a stopped run left goes
// when the next ledger is chosen in its directory).
//
// Files the run may not write (a read-only directory or read-only files)
// are opened for viewing: no lock is held, a run that holds the lock is
// still refused ("in use"), and the store refuses every change.
//
// The descriptor is close-on-exec; a hand-over keeps it across the exec of
// the next program (keep_ledger_lock_across_exec), its number in
// KESTREL_LEDGER_LOCK, so the lock lasts as long as the run. No other
// program the run starts (a printer command) receives it.
#pragma once
#include <filesystem>
#include <string>

#include "ledger/files.h"

namespace kes {

enum class LockResult { Locked, InUse, Failed };

// Locks the ledger dir/name for this run. Already held: Locked at once.
// Another ledger held before is released only once the new one is locked.
// Locked also when the files can only be read: see ledger_lock_read_only.
LockResult lock_ledger(const std::filesystem::path& dir, const std::string& name);
// Releases the lock held (if any); a provisional NAME.LCK is removed.
void unlock_ledger();
// After a hand-over: takes back the lock the previous program held. False
// when there is none or it is not a lock of dir/name.
bool adopt_ledger_lock(const std::filesystem::path& dir, const std::string& name);
// True while this run holds the lock of dir/name (for writing or viewing).
bool ledger_lock_held(const std::filesystem::path& dir, const std::string& name);
// True when the ledger held is open for viewing only (its files cannot be
// written by this user): changes are refused as write-protected.
bool ledger_lock_read_only();
// The mode the held ledger's files are opened in: ReadOnly while viewing.
LedgerFiles::Mode ledger_files_mode();
// Clears close-on-exec on the lock's descriptor for the exec of the next
// program of the run (and sets it again when keep is false).
void keep_ledger_lock_across_exec(bool keep);
// What the ledger dir/name's files are now (identity, size and time of
// change of each, the journal included): equal stamps taken at a hand-over
// and on entry mean nothing changed the ledger in between.
std::string ledger_files_stamp(const std::filesystem::path& dir, const std::string& name);
// The provisional lock file's path for dir/name (a name without a ledger).
std::filesystem::path ledger_lock_path(const std::filesystem::path& dir, const std::string& name);
// Removes NAME.LCK when it is the user's own regular file and no run holds
// it (left by a stopped run or an older version). True when removed.
bool remove_stale_lock_file(const std::filesystem::path& dir, const std::string& name);
// Every such NAME.LCK in dir that is empty, as this system's are: what runs
// stopped while a new name was held (a mistyped name, a new ledger never
// finished) left behind. Returns how many went.
int remove_stale_lock_files(const std::filesystem::path& dir);

}  // namespace kes

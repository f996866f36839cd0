// One ledger, one user: while a run of the system has a ledger open it holds
// an exclusive lock on the ledger's lock file NAME.LCK (flock) and a socket
// bound to the ledger's own name (its directory and name, in the abstract
// namespace), which no file operation can remove. The descriptors are kept
// open across every hand-over (no close-on-exec, their numbers in
// KESTREL_LEDGER_LOCK), so the lock lasts as long as the run and ends with
// it, however it ends.
#pragma once
#include <filesystem>
#include <string>

namespace kes {

enum class LockResult { Locked, InUse, Failed };

// Locks the ledger dir/name for this run. Already held: Locked at once.
// Another ledger held before is released only once the new one is locked.
LockResult lock_ledger(const std::filesystem::path& dir, const std::string& name);
// Releases the lock held (if any).
void unlock_ledger();
// After a hand-over: takes back the lock the previous program held. False
// when there is none or it is not a lock of dir/name.
bool adopt_ledger_lock(const std::filesystem::path& dir, const std::string& name);
// The lock file's path for dir/name.
std::filesystem::path ledger_lock_path(const std::filesystem::path& dir, const std::string& name);

}  // namespace kes

// Program hand-over: the running program ends and the next one starts in its
// place (exec), receiving a payload through an owner-only work file whose
// unpredictable name travels in the environment (KESTREL_HANDOVER). The
// work file is TMPDIR/kestrel-PID-XXXXXX (or under /tmp when TMPDIR is not
// usable); PID is the run's process, which exec keeps.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kes {

// Directory of the running executable; module files are looked for there.
std::filesystem::path program_dir();

// Writes the payload to a new work file and execs programFile from the
// program directory. Returns only on failure, by throwing DosError 53 (the
// work file is removed again).
[[noreturn]] void exec_with_payload(const std::string& programFile, const std::string& payload);

// True when the environment names a work file.
bool handover_named();

// Unblocks the signals that end a run, which a hand-over keeps blocked until
// the next program has installed its console and handlers.
void unblock_end_signals();

// Clears the name from the environment without touching any file.
void forget_handover();

// At start: the payload handed over by the previous program, if any. Only a
// regular file of this run's own naming in the temporary directory, the
// user's and readable by the user alone, is read (never blocking); it is
// removed only once accept has found its content good.
std::optional<std::string> take_handover_payload(const std::function<bool(const std::string&)>& accept);

// Removes the work files of runs that have ended without taking them (a run
// killed during a hand-over): only the user's own, only those whose process
// is gone.
void remove_stale_handover_files();

}  // namespace kes

// Program hand-over: the running program ends and the next one starts in its
// place (exec), receiving a payload through a work file that has no name:
// a memory file (or, where those are not to be had, an unnamed file in
// TMPDIR or /tmp), readable by the user alone, left open across the exec.
// Its descriptor and the run's process (which exec keeps) travel in the
// environment (KESTREL_HANDOVER=FD:PID). Nothing is ever left behind.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kes {

// Directory of the running executable; module files are looked for there.
std::filesystem::path program_dir();

// Asks the kernel to start reading the program file (e.g. "KESTRLC1.OVL")
// of the program directory into the page cache, without waiting for it. Only
// a regular file is read ahead; one that is missing, unreadable or of
// another kind is passed over: nothing is reported, nothing is left open.
// exec_with_payload does this for the program it starts.
void read_ahead_program(const std::string& programFile);

// Writes the payload to a new work file and execs programFile from the
// program directory. Returns only on failure, by throwing DosError 53 (the
// work file is closed again).
[[noreturn]] void exec_with_payload(const std::string& programFile, const std::string& payload);

// True when the environment names a work file.
bool handover_named();

// Unblocks the signals that end a run, which a hand-over keeps blocked until
// the next program has installed its console and handlers.
void unblock_end_signals();

// Clears the name from the environment without touching any file.
void forget_handover();

// At start: the payload handed over by the previous program, if any. Only a
// descriptor named for this process on an unnamed regular file, the user's
// and readable by the user alone, is read; it is closed once read, and the
// payload is returned only when accept has found its content good.
std::optional<std::string> take_handover_payload(const std::function<bool(const std::string&)>& accept);

}  // namespace kes

// Program hand-over: the running program ends and the next one starts in its
// place (exec), receiving a payload through an owner-only work file whose
// unpredictable name travels in the environment (KESTREL_HANDOVER).
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace kes {

// Directory of the running executable; module files are looked for there.
std::filesystem::path program_dir();

// Writes the payload to a new work file and execs programFile from the
// program directory. Returns only on failure, by throwing DosError 53 (the
// work file is removed again).
[[noreturn]] void exec_with_payload(const std::string& programFile, const std::string& payload);

// At start: the payload handed over by the previous program, if any. The
// work file is read and removed.
std::optional<std::string> take_handover_payload();

}  // namespace kes

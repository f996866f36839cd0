// Start and hand-over of the programs of the system.
#pragma once
#include <string>

namespace kes {

// Opens the console and takes over the state block, screen, console, clock
// and drives that the previous program handed on. True when it received them.
// The launcher passes launcher: it takes over nothing, and a work file named
// in its environment is neither read nor removed.
bool program_start(bool launcher = false);

// A module that received nothing ends: terminal restored, then one line
// saying why (started by hand, or a hand-over whose work file was unusable),
// status 1.
[[noreturn]] void refuse_start(const std::string& moduleFile);

// Ends this program and starts the module file (e.g. "KESTRLC1.OVL") in its
// place with everything program_start takes over. Throws DosError 53 when
// the module cannot be started.
[[noreturn]] void start_module(const std::string& moduleFile);

// Ends the run: terminal restored, status 0.
[[noreturn]] void end_run(int status = 0);

}  // namespace kes

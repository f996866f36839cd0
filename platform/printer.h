// The printer device "LPT1:": the output named by KESTREL_PRINTER, a file
// path (appended to) or "|command" (piped to it); default LPT1.PRN in the
// home directory.
#pragma once
#include <string>

namespace kes {

// Sets the home directory used for the default printer file.
void printer_set_home(const std::string& hostHomeDir);
// True when the printer output can be written.
bool printer_output_ready();
// Opens, writes and closes the printer output. write throws DosError on failure.
void printer_open();
void printer_write(const std::string& bytes);
void printer_close();
// Machine's ports as the equipment service reports them.
struct Equipment { int parallel; int serial; };
Equipment printer_equipment();
// Free memory reported for the report browse buffer.
constexpr long kBrowseMemory = 32760;

}  // namespace kes

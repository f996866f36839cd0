// The settings file KEST.DAT and the startup-path file KESTPATH.DAT in the
// home directory: their readers (launcher, main module, options module) and
// writer.
#pragma once
#include <filesystem>
#include <string>

#include "console/state.h"

namespace kes {

// What the settings file holds beyond the state block.
struct SettingsExtras {
    int pageLength = 66;
    int textLength = 60;
};

// Error numbers of an unreadable settings file (fatal in every program).
constexpr int kErrInputPastEnd = 62;
constexpr int kErrTypeMismatch = 13;

// The choices every program start sets before any file is read: check
// numbers not required, sub-account numbers shown, main account posting
// allowed, the accounts module's flag clear, plain attributes.
void set_pre_file_choices(StateBlock& s);

// Launcher: creates an empty file when missing; reads only the colour flag.
void read_settings_launcher(StateBlock& s, const std::filesystem::path& home);

// Main module, first entry of a run. An empty file gets the first-run values
// and is written back. Throws DosError (62 or 13) when the file ends before
// its sixteenth item or holds a non-number where a number belongs.
SettingsExtras read_settings_main(StateBlock& s, const std::filesystem::path& home);

// Options module: every setting but reportBrowse and insertMode to its
// initial value, then the file as the main module reads it.
SettingsExtras read_settings_options(StateBlock& s, const std::filesystem::path& home);

// Writes the whole file anew from the state block (derived items computed
// from page and text length first).
void write_settings(StateBlock& s, const SettingsExtras& x, const std::filesystem::path& home);

// Sets the twelve attributes of the colour table from its flag, then
// attrNormal and attrHighlight.
void select_colour_table(StateBlock& s);

// The file's text for the state (used by the writer; tests compare it).
std::string settings_text(const StateBlock& s, const SettingsExtras& x);

struct StartupPath {
    std::string dir;     // "C:\DATA", empty when none is set
    std::string ledger;  // optional ledger name
};
// As the main module reads it (short lines ignored).
StartupPath read_startup_path_main(const std::filesystem::path& home);
// As the options module reads it (created empty when missing, closing "\" dropped).
StartupPath read_startup_path_options(const std::filesystem::path& home);
// Writes the file whole when a path is given, deletes it otherwise.
void write_startup_path(const StartupPath& p, const std::filesystem::path& home);

// The options module's recording: KEST.DAT, then (p given) KESTPATH.DAT,
// each replaced whole. The new startup path is written aside first, so a
// full disk is met before either file is replaced (it throws and nothing
// has changed); a stop between the two replacements keeps the new settings
// with the old startup path, each file whole.
void write_settings_and_startup_path(StateBlock& s, const SettingsExtras& x, const StartupPath* p,
                                     const std::filesystem::path& home);

}  // namespace kes

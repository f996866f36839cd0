// KESTRLC4: the OPTIONS menu and its three screens.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "console/settings.h"

namespace kes {

// The module's one visit: the OPTIONS menu until the user quits it, then
// the hand-over back to the main module. Does not return.
[[noreturn]] void options_module();

// What a screen loads: the settings file into the state block, and the
// startup-path file.
struct LoadedSettings {
    std::filesystem::path home;
    SettingsExtras extras;
    StartupPath startup;
};
LoadedSettings load_settings();
// Records the state block's settings to the settings file (derived items,
// date format text, colour table); the startup path when one other than the
// stored one is given.
// False when a full disk kept anything from being recorded (said on the
// screen; the state block is loaded from the files again).
bool record_settings(LoadedSettings& loaded, const StartupPath* newStartup = nullptr);

void settings_screen();
void choices_screen();
void gst_screen();

// The screens' title in the highlight attribute on row 1.
void draw_options_title(const std::string& screen);

}  // namespace kes

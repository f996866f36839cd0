// Entry of the main module: settings on the first entry of a run.
#pragma once
#include "console/state.h"

namespace kes {

// Step 2 of the entry: on the first entry after the launcher, the choices
// get their pre-file values and the settings file is read whole.
void main_module_entry_settings(StateBlock& s);

}  // namespace kes

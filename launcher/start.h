// The launcher's start-up: the state block's start values and fixed tables.
#pragma once
#include "console/state.h"

namespace kes {

// Steps 2 and 4 to 6 of the launcher's start (all but the settings file,
// the colour table and the current directory).
void fill_start_values(StateBlock& s);
// Fills the month, category, device, sign, menu and message tables.
void fill_fixed_tables(StateBlock& s);
// The launcher's whole start on the running program's state block: start
// values, the colour choice of the settings file, the colour table and the
// home directory (the current directory).
void launcher_start();

}  // namespace kes

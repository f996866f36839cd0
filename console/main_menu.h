// The MAIN menu's texts that every module showing that menu shares.
#pragma once
#include <string>

#include "console/state.h"

namespace kes {

// Text of main-menu item 5, hot letter first: the ledger's next closing
// step ("CCLOSE MARCH", "OOPEN MAY", "CCLOSE LEDGER", "OOPEN NEXT YEARS LEDGER").
std::string main_menu_item5_text(const StateBlock& s);

}  // namespace kes

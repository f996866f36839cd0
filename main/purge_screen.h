// PURGE TRANSACTIONS of the utilities menu: the range text of the item, the
// month menu and the progress screen around the ledger store's purge.
#pragma once
#include <string>

#include "console/state.h"

namespace kes {

// "NONE", one month's name ("JANUARY"), or the first three letters of the
// first and of the last month that can be purged ("JAN-MAR").
std::string purge_range_text(const StateBlock& s);
// The month menu's item for a month name: its hot letter (the first letter;
// the last for MARCH, JUNE, JULY and AUGUST) and the name.
std::string purge_month_item(const std::string& monthName);
// The utilities menu's item: the month menu and the purge, or the notice
// that there is nothing to purge. Returns to the utilities menu.
void purge_screen();

}  // namespace kes

// PURGE TRANSACTIONS of the utilities menu (the screen is
// purge_transactions in main/utilities.h).
#pragma once
#include <string>

namespace kes {

// The month menu's item for a month name: its hot letter (the first letter;
// the last for MARCH, JUNE, JULY and AUGUST) and the name.
std::string purge_month_item(const std::string& monthName);

}  // namespace kes

// PURGE TRANSACTIONS of the utilities menu.
#include "main/utilities.h"

namespace kes {

void purge_transactions(const std::string&) { not_available_yet("PURGE TRANSACTIONS"); }

}  // namespace kes

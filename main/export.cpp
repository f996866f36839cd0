// The three exports of the utilities menu.
#include "main/utilities.h"

namespace kes {

void accounts_export() { not_available_yet("ACCOUNTS EXPORT"); }
void budgets_export() { not_available_yet("BUDGETS EXPORT"); }
void transactions_export() { not_available_yet("TRANSACTIONS EXPORT"); }

}  // namespace kes

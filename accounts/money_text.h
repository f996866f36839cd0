// The amount text of the accounts and transactions screens.
#pragma once
#include <string>

namespace kes {

// v rounded to the cent with two decimals, right-aligned in width (a longer
// text is not cut); a value that rounds to zero shows as 0.00, never -0.00.
std::string money_text(double v, int width);

}  // namespace kes

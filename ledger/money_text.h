// Amounts as the transaction rules and the accounts and transactions screens
// show them, and the value of what was typed.
#pragma once
#include <string>

namespace kes {

// v rounded to the cent with two decimals, right-aligned in width (a longer
// text is not cut); a value that rounds to zero shows as 0.00, never -0.00.
std::string money_text(double v, int width);

// The value of a typed number: leading spaces, a sign, digits and one point;
// what follows is ignored. 0 when there is no number.
double number_value(const std::string& typed);

}  // namespace kes

// Amounts as the transaction rules and the accounts and transactions screens
// show them, and the value of what was typed.
#pragma once
#include <string>

namespace kes {

// v rounded to the cent with two decimals, right-aligned in width (a longer
// text is not cut); a value that rounds to zero shows as 0.00, never -0.00.
std::string money_text(double v, int width);

// The value of a typed amount (read_amount); 0 when it is empty or does not
// read as one amount.
double number_value(const std::string& typed);

// The refusal of a money field whose text does not read as one amount,
// naming the field ("AMOUNT", "OPENING BALANCE").
std::string not_an_amount_text(const std::string& field);

}  // namespace kes

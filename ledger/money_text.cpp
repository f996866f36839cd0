/*
 * Formats amounts as text and turns typed ones into values, leaving the rounding and parsing to
 * round_cents and read_amount.
 */
#include "ledger/money_text.h"

#include <cstdio>

#include "ledger/money.h"

namespace kes {

std::string money_text(double v, int width) {
    char buf[64];
    // Adding 0.0 turns a negative zero into a positive one.
    std::snprintf(buf, sizeof buf, "%*.2f", width, round_cents(v) + 0.0);
    return buf;
}

double number_value(const std::string& typed) {
    double v = 0;
    return read_amount(typed, &v) ? v : 0;
}

std::string not_an_amount_text(const std::string& field) {
    return field + " NOT UNDERSTOOD: TYPE IT AS 1250.00 OR 1,250.00";
}

}  // namespace kes

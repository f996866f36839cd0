/*
 * Formats amounts for display.
 */
#include "accounts/money_text.h"

#include <cstdio>

#include "ledger/money.h"

namespace kes {

std::string money_text(double v, int width) {
    char buf[64];
    // Adding 0.0 turns negative zero into plain zero.
    std::snprintf(buf, sizeof buf, "%*.2f", width, round_cents(v) + 0.0);
    return buf;
}

}  // namespace kes

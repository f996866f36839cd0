#include "ledger/money_text.h"

#include <cstdio>
#include <cstdlib>

#include "ledger/money.h"

namespace kes {

std::string money_text(double v, int width) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.2f", width, round_cents(v) + 0.0);
    return buf;
}

double number_value(const std::string& typed) {
    std::size_t i = 0;
    while (i < typed.size() && typed[i] == ' ') ++i;
    std::string t;
    if (i < typed.size() && (typed[i] == '-' || typed[i] == '+')) t += typed[i++];
    bool point = false;
    for (; i < typed.size(); ++i) {
        const char c = typed[i];
        if (c >= '0' && c <= '9') t += c;
        else if (c == '.' && !point) { point = true; t += c; }
        else break;
    }
    // strtod gives the double nearest to the decimal text
    return std::strtod(t.c_str(), nullptr);
}

}  // namespace kes

/*
 * Turns amounts and account numbers into right-aligned text, with digits written from integer
 * cents. The whole-unit and account formats reuse the amount text and then cut or blank it by
 * position, so they depend on its point, two decimals and single closing sign character.
 */
#include "console/report_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "ledger/money.h"
#include "platform/text.h"

namespace kes {

namespace {
// A width below zero pads nothing.
std::string pad_to(const std::string& s, int width) { return pad_left(s, static_cast<size_t>(std::max(width, 0))); }
}  // namespace

std::string format_amount(double value, int width) {
    // Negated so that NaN also ends here; -0.004 gives no minus sign.
    if (!(std::fabs(value) >= 0.005)) return pad_to("0.00 ", width);
    // cents of the magnitude, halves up (the ledger's one rounding rule),
    // written as whole.cc and the sign character
    int64_t cents = to_cents(std::fabs(value));
    // Filled backwards from the end, lowest digit first; 19 digits at most, the point and the sign
    // fit easily.
    char buf[40];
    char* const end = buf + sizeof buf;
    char* p = end;
    *--p = value < 0 ? '-' : ' ';
    *--p = static_cast<char>('0' + cents % 10);
    cents /= 10;
    *--p = static_cast<char>('0' + cents % 10);
    cents /= 10;
    *--p = '.';
    // Runs at least once, so 5 cents become "0.05 ".
    do {
        *--p = static_cast<char>('0' + cents % 10);
        cents /= 10;
    } while (cents > 0);
    const size_t n = static_cast<size_t>(end - p);
    std::string s;
    s.reserve(std::max(n, static_cast<size_t>(std::max(width, 0))));
    if (width > static_cast<int>(n)) s.assign(static_cast<size_t>(width) - n, ' ');
    s.append(p, n);
    return s;
}

std::string format_whole(double value, int width) {
    if (std::fabs(value) < 0.5) return pad_to("0 ", width);
    const double whole = std::copysign(std::floor(std::fabs(value) + 0.5), value);
    // Three characters wider to make up for the cut below: -1234.5 gives "1235.00-", then "1235-".
    std::string s = format_amount(whole, width + 3);
    // remove the point and its two decimals, keep the sign character
    s.erase(s.size() - 4, 3);
    return s;
}

AccountNumberText format_account_number(int indexNumber, int width, bool blanking) {
    AccountNumberText r;
    r.text = format_amount(indexNumber / 100.0, width);
    if (!blanking) return r;
    const size_t point = r.text.rfind('.');
    if (point == std::string::npos || point + 3 > r.text.size()) return r;
    if (r.text.compare(point + 1, 2, "00") != 0) {
        // Clears up to three characters before the point, stopping at the text's start: 1205 gives
        // "12.05 ", then "  .05 ".
        for (size_t i = point >= 3 ? point - 3 : 0; i < point; ++i) r.text[i] = ' ';
    } else {
        // Spaces replace ".00" one for one, so columns stay aligned.
        r.text.replace(point, 3, "   ");
        r.mainMark = true;
    }
    return r;
}

}  // namespace kes

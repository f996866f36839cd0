// Rounding to cents.
//
// Why not simply trunc(v * 100 + 0.5 * sign) / 100, the plain rule:
// decimal fractions have no exact binary form. 1.005 is held as
// 1.00499999999999989..., and 1.005 * 100 is 100.49999999999999, so the
// plain rule rounds it down, while the user typed (and means) 1.005.
// We therefore first take the value's decimal form at 15 significant
// digits -- the precision at which every double names a unique short
// decimal, so a typed or stored amount comes back exactly as written -- and
// round that decimal string half away from zero at the second decimal place.
// The number of cents is an integer n; n / 100.0 is the correctly rounded
// (nearest) double of the decimal amount, the same double a parser gives for
// the text "x.yz", so equal amounts always compare equal and sums of cent
// values rounded after each step are exact.
#include "ledger/money.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kes {

namespace {
// The same number of cents, found without formatting, when v lies so close
// to a whole number of cents c that c / 100 is v's 15-digit decimal form
// (then no rounding at the second decimal is involved). Stored amounts are
// the doubles nearest to their cent values, so they always qualify; values
// near a half cent, or 0.005 and below, return false (take the decimal form).
bool near_cents(double v, int64_t& out) {
    const double hi = v * 100.0;
    const double c = std::nearbyint(hi);
    const double ac = std::fabs(c);
    if (!(ac >= 1.0 && ac < 1e15)) return false;
    // the exact v * 100 - c (hi is v * 100 rounded; fma gives the rest exactly)
    const double d = (hi - c) + std::fma(v, 100.0, -hi);
    // The 15-digit decimals near c / 100 lie 10^(digits of c - 15) cents
    // apart (a tenth of that below a power of ten); v rounds to c / 100 when
    // it is nearer than half of that. Half again as margin for the rounding
    // of d and of the bound.
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // digits of c from its binary exponent e (2^e <= ac < 2^(e+1)): t =
    // floor((e + 1) * log10 2) is the number of digits or one less
    uint64_t bits;
    std::memcpy(&bits, &ac, sizeof bits);
    const int e = static_cast<int>(bits >> 52) - 1023;  // 0..49: ac is at least 1, below 1e15
    const int t = (e + 1) * 1233 >> 12;                 // 1233 / 4096 is log10 2 to 5 digits
    const int digits = ac >= kPow10[t] ? t + 1 : t;
    double spacing = kPow10[digits] * 1e-15;  // 10^(digits - 15)
    if (ac == kPow10[digits - 1]) spacing *= 0.1;
    if (!(std::fabs(d) < 0.25 * spacing)) return false;
    out = static_cast<int64_t>(c);
    return true;
}

// |v| < 1e13: number of cents, rounded half away from zero on the
// 15-significant-digit decimal form of v.
int64_t cents_of(double v) {
    if (v == 0.0) return 0;
    int64_t fast;
    if (near_cents(v, fast)) return fast;
    char buf[40];
    // d.dddddddddddddde+XX : 15 significant digits
    std::snprintf(buf, sizeof buf, "%.14e", v);
    const char* p = buf;
    bool negative = false;
    if (*p == '-') { negative = true; ++p; }
    int64_t digits = 0;
    int nd = 0;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') { digits = digits * 10 + (*p - '0'); ++nd; }
    }
    int exp10 = (*p == 'e') ? std::atoi(p + 1) : 0;
    // value = digits * 10^(exp10 - 14); cents = value * 100
    int k = exp10 - 14 + 2;
    int64_t cents;
    if (k >= 0) {
        cents = digits;
        for (int i = 0; i < k; ++i) cents *= 10;  // k <= 2 for |v| < 1e13
    } else if (-k > 15) {
        cents = 0;
    } else {
        int64_t div = 1;
        for (int i = 0; i < -k; ++i) div *= 10;
        cents = digits / div;
        int64_t rem = digits % div;
        if (rem * 2 >= div) ++cents;
    }
    (void)nd;
    return negative ? -cents : cents;
}
}  // namespace

double round_cents(double v) {
    if (!std::isfinite(v) || std::fabs(v) >= 1e13) return v;
    int64_t c = cents_of(v);
    if (c == 0) return 0.0;  // never -0
    return static_cast<double>(c) / 100.0;
}

int64_t to_cents(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 1e13) return 1000000000000000LL;
    if (v <= -1e13) return -1000000000000000LL;
    return cents_of(v);
}

bool read_amount(const std::string& typed, double* value) {
    std::size_t i = 0, n = typed.size();
    while (i < n && typed[i] == ' ') ++i;
    while (n > i && typed[n - 1] == ' ') --n;
    std::string t;  // sign, digits and point, without the group commas
    if (i < n && (typed[i] == '-' || typed[i] == '+')) t += typed[i++];
    int group = 0;        // digits since the start or the last comma
    bool commas = false;  // the whole part is grouped
    bool digits = false;
    for (; i < n && typed[i] != '.'; ++i) {
        const char c = typed[i];
        if (c >= '0' && c <= '9') {
            t += c;
            ++group;
            digits = true;
        } else if (c == ',') {
            // a comma closes a group: the first of one to three digits, the
            // others of exactly three
            if (group == 0 || group > 3 || (commas && group != 3)) return false;
            commas = true;
            group = 0;
        } else {
            return false;
        }
    }
    if (commas && group != 3) return false;
    if (i < n) {  // the point and the decimals
        t += typed[i++];
        for (; i < n; ++i) {
            if (typed[i] < '0' || typed[i] > '9') return false;
            t += typed[i];
            digits = true;
        }
    }
    if (!digits) {
        if (!t.empty()) return false;  // a sign or a point alone
        *value = 0;
        return true;
    }
    // strtod gives the double nearest to the decimal text
    *value = std::strtod(t.c_str(), nullptr);
    return true;
}

std::string cents_text(int64_t cents) {
    // digit by digit from the right (an import writes several per line);
    // the magnitude taken unsigned, so the most negative count has one too
    char buf[24];
    char* const end = buf + sizeof buf;
    char* p = end;
    uint64_t a = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
    const unsigned c = static_cast<unsigned>(a % 100);
    a /= 100;
    *--p = static_cast<char>('0' + c % 10);
    *--p = static_cast<char>('0' + c / 10);
    *--p = '.';
    do {
        *--p = static_cast<char>('0' + a % 10);
        a /= 10;
    } while (a != 0);
    if (cents < 0) *--p = '-';
    return std::string(p, static_cast<size_t>(end - p));
}

}  // namespace kes

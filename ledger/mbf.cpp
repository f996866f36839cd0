#include "ledger/mbf.h"

#include <cmath>
#include <cstring>
#include <string>

namespace kes {

MbfRangeError::MbfRangeError(double v)
    : std::range_error("amount " + std::to_string(v) +
                       " is outside the range of the ledger's number format"),
      value(v) {}

double from_mbf(const uint8_t* b) {
    const int e = b[7];
    if (e == 0) return 0.0;
    uint64_t f = 0;
    for (int i = 6; i >= 0; --i) f = (f << 8) | b[i];
    const bool negative = (f >> 55) & 1;  // top bit of byte 6
    f &= (uint64_t{1} << 55) - 1;
    const uint64_t mant = (uint64_t{1} << 55) | f;  // 56 significant bits
    // The conversion to double rounds to nearest (ties to even); the scaling
    // by 2^(e - 184), a power of two made from its bits, is exact because the
    // result is a normal double (2^-128 .. 2^127). The same as ldexp without
    // its call, for the thousands of amounts each open decodes.
    const uint64_t scaleBits = static_cast<uint64_t>(e - 129 - 55 + 1023) << 52;
    double scale;
    std::memcpy(&scale, &scaleBits, sizeof scale);
    double v = static_cast<double>(mant) * scale;
    return negative ? -v : v;
}

bool mbf_representable(double v) {
    if (v == 0.0) return true;
    if (!std::isfinite(v)) return false;
    int exp2 = 0;
    std::frexp(std::fabs(v), &exp2);  // |v| = m * 2^exp2, m in [0.5, 1)
    const int e = exp2 - 1 + 129;     // MBF exponent byte for 1.f form
    return e >= 1 && e <= 255;
}

void to_mbf(double v, uint8_t* out) {
    std::memset(out, 0, 8);
    if (v == 0.0) return;
    if (!mbf_representable(v)) throw MbfRangeError(v);
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    const bool negative = bits >> 63;
    const int ieeeExp = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t frac = bits & ((uint64_t{1} << 52) - 1);
    int unbiased;
    if (ieeeExp == 0) {
        // subnormal doubles are far below 2^-128: refused by the test above
        throw MbfRangeError(v);
    }
    unbiased = ieeeExp - 1023;
    const int e = unbiased + 129;
    uint64_t f = frac << 3;  // 55 bits
    if (negative) f |= uint64_t{1} << 55;
    for (int i = 0; i < 7; ++i) out[i] = static_cast<uint8_t>(f >> (8 * i));
    out[7] = static_cast<uint8_t>(e);
}

MbfBytes to_mbf(double v) {
    MbfBytes b{};
    to_mbf(v, b.data());
    return b;
}

}  // namespace kes

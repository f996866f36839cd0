// The 8-byte Microsoft Binary Format double used for every amount in the
// ledger files: value = 1.f x 2^(e - 129), e = byte 7 (0 means zero whatever
// the other bytes hold), sign = top bit of byte 6, f = 55 bits in bytes 0..6
// (little-endian, the sign bit excluded).
//
// Writing an IEEE double is exact (its 52 fraction bits shifted up by three);
// reading rounds the 55-bit fraction to the nearest double (ties to even).
// A value the format cannot hold (NaN, infinity, |v| >= 2^127, or a non-zero
// |v| < 2^-128) is an error: to_mbf throws MbfRangeError, never writes a
// silently wrong value. Negative zero is written as zero.
#pragma once
#include <array>
#include <cstdint>
#include <stdexcept>

namespace kes {

using MbfBytes = std::array<uint8_t, 8>;

struct MbfRangeError : std::range_error {
    double value;
    explicit MbfRangeError(double v);
};

// Reads 8 bytes (any content is a valid number).
double from_mbf(const uint8_t* bytes);
inline double from_mbf(const MbfBytes& b) { return from_mbf(b.data()); }

// Encodes v; throws MbfRangeError when v is outside the format's range.
MbfBytes to_mbf(double v);
void to_mbf(double v, uint8_t* out);

// True when v can be written (see above).
bool mbf_representable(double v);

}  // namespace kes

// Money: amounts are doubles kept rounded to the cent.
#pragma once
#include <cstdint>
#include <string>

namespace kes {

// Rounds to the nearest cent, halves away from zero, as the decimal value
// the user typed or the files hold: 1.005 -> 1.01, 0.125 -> 0.13,
// 0.124 -> 0.12, -2.675 -> -2.68. The result is the double nearest to the
// whole number of cents / 100, so sums of rounded values stay exact when
// every partial sum is rounded again (a thousand postings of 0.10 give 100.00).
// Values of 1e13 or more in magnitude (beyond cent resolution of the format's
// 15 significant digits) are returned unchanged.
double round_cents(double v);

// The value as a whole number of cents (round_cents(v) * 100); |v| must be
// below 1e13, otherwise the result is clamped to +-1e15.
int64_t to_cents(double v);
inline double from_cents(int64_t c) { return static_cast<double>(c) / 100.0; }
// A number of cents as text with two decimals and a leading minus when
// negative ("-1250.05"), for the tools' and the checks' plain output.
std::string cents_text(int64_t cents);

// a + b rounded to cents: every stored sum goes through this.
inline double add_cents(double a, double b) { return round_cents(a + b); }

constexpr double kMaxTransactionAmount = 999999.99;

// The value of an amount as the user typed it, taken whole or not at all:
// spaces around it, an optional sign, the digits of the whole part (either
// plain or grouped in threes by commas: 1250 or 1,250), optionally a point
// and decimals. An empty text reads as 0. False for anything else (12..50,
// 1,25.00, 12.5.0, 12x, 1 250); *value is then left alone. Every money field
// of the screens reads its text through this one rule.
bool read_amount(const std::string& typed, double* value);

}  // namespace kes

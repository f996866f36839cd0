/*
 * Pins down the values a ledger is built from: eight-byte MBF numbers, amounts in cents, day and
 * month tables, account keys with their index, and the byte layout of the records. The tests share
 * no state and touch no files. Encoders are held to literal bytes and then to giving the same
 * bytes again after a decode. Where a rule must hold over a whole range, the expected value is
 * worked out a second way, by ldexp for the exponents and by cents_by_text for rounding. Doubles
 * are compared exactly, with no tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ledger/calendar.h"
#include "ledger/chart.h"
#include "ledger/mbf.h"
#include "ledger/money.h"
#include "ledger/records.h"

using namespace kes;

// Builds a number from its bytes in stored order, lowest mantissa byte first and exponent last.
// Bytes not given stay zero, and the index is unchecked, so the list may hold at most eight.
static MbfBytes B(std::initializer_list<int> v) {
    MbfBytes b{};
    int i = 0;
    for (int x : v) b[i++] = static_cast<uint8_t>(x);
    return b;
}

// The value is a fraction from 0.5 up to 1, times two to the power of the exponent byte less 128.
// The fraction's top bit is always one, so its place in byte 6 holds the sign instead. For 0.1 the
// exponent 0x7d gives 2^-3, and 0x4c with the top bit put back starts the fraction 0xcccc...,
// which is 0.8; 0.8 / 8 = 0.1.
TEST(LedgerMbf, ReadVectors) {
    EXPECT_EQ(from_mbf(B({0xcd, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0x4c, 0x7d})), 0.1);
    EXPECT_EQ(from_mbf(B({0xd7, 0xa3, 0x70, 0x3d, 0x0a, 0xd7, 0x23, 0x7a})), 0.01);
    EXPECT_EQ(from_mbf(B({0x71, 0x3d, 0x0a, 0xd7, 0xff, 0x23, 0x74, 0x94})), 999999.99);
    EXPECT_EQ(from_mbf(B({0x9a, 0x99, 0x99, 0x99, 0x99, 0x99, 0xc5, 0x84})), -12.35);
    EXPECT_EQ(from_mbf(B({0x12, 0x34, 0, 0, 0, 0xff, 0xff, 0x00})), 0.0);  // exponent 0 = zero
    // the ends of the exponent range; 56 one bits round up to the next power of two
    EXPECT_EQ(from_mbf(B({0, 0, 0, 0, 0, 0, 0x00, 0x01})), std::ldexp(1.0, -128));
    // Exponent byte 1 with an empty mantissa is 0.5 * 2^-127, hence 2^-128. The 0x80 in byte 6
    // changes the sign alone.
    EXPECT_EQ(from_mbf(B({0, 0, 0, 0, 0, 0, 0x80, 0x01})), -std::ldexp(1.0, -128));
    EXPECT_EQ(from_mbf(B({0, 0, 0, 0, 0, 0, 0x00, 0xff})), std::ldexp(1.0, 126));
    // Reading can give 2^127, a value that to_mbf refuses to write, so not every number read can
    // be written back.
    EXPECT_EQ(from_mbf(B({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f, 0xff})), std::ldexp(1.0, 127));
    EXPECT_EQ(from_mbf(B({0x01, 0, 0, 0, 0, 0, 0x00, 0x01})), std::ldexp(1.0, -128));  // the last bit rounds off
}

TEST(LedgerMbf, BothWays) {
    struct { double v; MbfBytes b; } cases[] = {
        {1, B({0, 0, 0, 0, 0, 0, 0x00, 0x81})},   {-1, B({0, 0, 0, 0, 0, 0, 0x80, 0x81})},
        {0.5, B({0, 0, 0, 0, 0, 0, 0x00, 0x80})}, {10, B({0, 0, 0, 0, 0, 0, 0x20, 0x84})},
        {100, B({0, 0, 0, 0, 0, 0, 0x48, 0x87})}, {1234.5, B({0, 0, 0, 0, 0, 0x50, 0x1a, 0x8b})},
        {0, B({0, 0, 0, 0, 0, 0, 0, 0})},
    };
    // Both directions are exact here because the values need few bits. For 10 the exponent 0x84
    // gives 2^4, and 0x20 with the top bit put back is 0xa0 / 256 = 0.625; 0.625 * 16 = 10.
    for (auto& c : cases) {
        EXPECT_EQ(to_mbf(c.v), c.b) << c.v;
        EXPECT_EQ(from_mbf(c.b), c.v) << c.v;
    }
    // Kept out of the table because the bytes differ from those in ReadVectors. A double has 53
    // significant bits against 56 here, so the lowest three bits written are zero: 0xcd becomes
    // 0xd0, and both read as 0.1.
    EXPECT_EQ(to_mbf(0.1), B({0xd0, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0x4c, 0x7d}));
    // Negative zero must lose its sign, so that zero is written in one form only.
    EXPECT_EQ(to_mbf(-0.0), B({0, 0, 0, 0, 0, 0, 0, 0}));
}

// Every exponent byte, from the smallest number to the largest, with the
// mantissas at both ends and ones that round (56 bits into a double's 53):
// the value is the mantissa times a power of two, rounded once.
TEST(LedgerMbf, EveryExponentReadsAsItsPowerOfTwo) {
    // The lowest three bits decide the rounding: 1 goes down, 5 goes up, and 4 is a tie that goes
    // to the even neighbour. Hence 0x4 falls to 0 while 0xc, a tie above an odd bit, rises to
    // 0x10. The 55 one bits carry into the next power of two.
    const uint64_t mantissas[] = {0, 1, 0x4, 0x5, 0xc, 0x7fffffffffffff, 0x12345678abcdef};
    for (int e = 1; e <= 255; ++e)
        for (uint64_t f : mantissas)
            for (bool negative : {false, true}) {
                MbfBytes b{};
                // The mantissas stay below 2^55, so the top bit of byte 6 is still clear for the
                // sign set next.
                for (int i = 0; i < 7; ++i) b[i] = static_cast<uint8_t>(f >> (8 * i));
                if (negative) b[6] |= 0x80;
                b[7] = static_cast<uint8_t>(e);
                // With the implied bit at 2^55 the whole mantissa is an integer of 56 bits, so the
                // power is e - 128 - 56 = e - 184. For e = 129 and mantissa 0 that is 2^55 * 2^-55
                // = 1. The cast to double does the single rounding; ldexp adds none, as these
                // results are all normal doubles.
                const double want = std::ldexp(static_cast<double>((uint64_t{1} << 55) | f), e - 184);
                EXPECT_EQ(from_mbf(b), negative ? -want : want) << "exponent " << e << " mantissa " << f;
            }
}

TEST(LedgerMbf, RoundTripExactAndRange) {
    uint64_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        // A generator with a fixed start, wrapping at 64 bits, so each run tests the same numbers.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits give a fraction from 0.5 to 1.5 and other bits a power from -100 to 99,
        // well inside the MBF range. Every double there has to survive, since its 53 bits fit in
        // 56.
        double v = std::ldexp(static_cast<double>(seed >> 11) / 9007199254740992.0 + 0.5, static_cast<int>((seed >> 3) % 200) - 100);
        if (seed & 1) v = -v;
        EXPECT_EQ(from_mbf(to_mbf(v)), v);
    }
    // 2^127 would need exponent byte 256, one more than fits. At the other end 2^-129 would need
    // exponent byte 0, which already means zero, so it throws rather than vanish.
    EXPECT_THROW(to_mbf(std::ldexp(1.0, 127)), MbfRangeError);
    EXPECT_NO_THROW(to_mbf(std::ldexp(1.0, 126)));
    EXPECT_NO_THROW(to_mbf(std::ldexp(1.0, -128)));
    EXPECT_THROW(to_mbf(std::ldexp(1.0, -129)), MbfRangeError);
    EXPECT_THROW(to_mbf(NAN), MbfRangeError);
    EXPECT_THROW(to_mbf(INFINITY), MbfRangeError);
    // reading rounds the 55-bit fraction to nearest: low three bits dropped
    MbfBytes b = to_mbf(1.0);
    b[0] = 0x03;  // below half an ulp of a double
    // The step between doubles at 1.0 is eight units of the lowest mantissa byte, so 3 falls back
    // to 1.0 and 5 moves on to the next double.
    EXPECT_EQ(from_mbf(b), 1.0);
    b[0] = 0x05;  // above half
    EXPECT_EQ(from_mbf(b), std::nextafter(1.0, 2.0));
    // the largest and smallest MBF values read without fault
    EXPECT_GT(from_mbf(B({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f, 0xff})), 1e38);
    EXPECT_GT(from_mbf(B({0, 0, 0, 0, 0, 0, 0, 0x01})), 0.0);
}

TEST(LedgerMoney, RoundCents) {
    // The double nearest 1.005 lies slightly below it, so rounding the binary value would give
    // 1.00. The result has to follow the decimal number as typed.
    EXPECT_EQ(round_cents(1.005), 1.01);
    EXPECT_EQ(round_cents(0.125), 0.13);
    EXPECT_EQ(round_cents(0.124), 0.12);
    // Halves go away from zero, so a negative amount rounds as the mirror of the positive one.
    EXPECT_EQ(round_cents(-2.675), -2.68);
    EXPECT_EQ(round_cents(2.675), 2.68);
    EXPECT_EQ(round_cents(-0.004), 0.0);
    // Needed beside the line above, because -0.0 == 0.0 holds and a negative zero would pass
    // there.
    EXPECT_FALSE(std::signbit(round_cents(-0.004)));
    EXPECT_EQ(round_cents(0.005), 0.01);
    EXPECT_EQ(round_cents(999999.99), 999999.99);
    EXPECT_EQ(round_cents(1e-20), 0.0);
    EXPECT_EQ(round_cents(12345678.125), 12345678.13);
    EXPECT_EQ(round_cents(0.1 + 0.2), 0.3);
    double sum = 0;
    // Adding 0.10 a thousand times as plain doubles drifts off 100; add_cents has to bring the sum
    // back to whole cents at each step.
    for (int i = 0; i < 1000; ++i) sum = add_cents(sum, 0.10);
    EXPECT_EQ(sum, 100.00);
    EXPECT_EQ(to_cents(100.0), 10000);
    EXPECT_EQ(to_cents(-0.07), -7);
}

// A typed amount is read whole or refused: commas only between groups of
// three digits of the whole part, one point, nothing after the number.
TEST(LedgerMoney, ReadAmountTakesTheWholeTextOrRefusesIt) {
    // Blank text counts as a good amount of zero, and 0.125 comes back unrounded, so rounding to
    // cents is left to the caller.
    const struct { const char* typed; double value; } good[] = {
        {"1,250.00", 1250},    {"1250.00", 1250},      {"  1,250 ", 1250}, {"12,345,678.9", 12345678.9},
        {"999,999.99", 999999.99}, {"-1,000", -1000},  {"+7", 7},          {".5", 0.5},
        {"5.", 5},             {"0.125", 0.125},       {"", 0},            {"   ", 0},
    };
    for (const auto& c : good) {
        // Starts at a value that no case expects, so a read that succeeds without storing its
        // result is noticed, even for zero.
        double v = -99;
        EXPECT_TRUE(read_amount(c.typed, &v)) << c.typed;
        EXPECT_EQ(v, c.value) << c.typed;
    }
    for (const char* typed : {"12..50", "1,25.00", "12.5.0", "12x", "abc", "1 250", ",250", "1,", "1,2500",
                              "1234,567", "1,234,56", "1.250,00", "1,250.0,0", "-", "+", ".", "--5", "- 5", "5-"}) {
        double v = -99;
        EXPECT_FALSE(read_amount(typed, &v)) << typed;
        // A refused text must leave the caller's value alone, not store zero or the part read so
        // far.
        EXPECT_EQ(v, -99) << typed;
    }
}

// The rule itself, by way of the text: v's 15-significant-digit decimal
// form, rounded half away from zero at the second decimal.
static int64_t cents_by_text(double v) {
    char buf[40];
    // One digit before the point and 14 after it make the 15 significant digits. 1.005 prints as
    // 1.00500000000000e+00, so the binary error below it is gone before any rounding to cents.
    std::snprintf(buf, sizeof buf, "%.14e", v);
    const char* e = std::strchr(buf, 'e');
    std::string mant(static_cast<const char*>(buf), e);
    const bool neg = mant[0] == '-';
    std::string digits;
    for (char ch : mant)
        if (ch >= '0' && ch <= '9') digits += ch;
    // value = digits * 10^(exp - 14); cents = digits * 10^(exp - 12)
    const int shift = std::atoi(e + 1) - 12;
    int64_t c = 0;
    // No digits lie below the cent: the 15 digits are the cents already, with zeros to add for
    // larger exponents.
    if (shift >= 0) {
        c = std::stoll(digits);
        for (int i = 0; i < shift; ++i) c *= 10;
    } else if (-shift <= 15) {
        // Splits the digits at the cent. For 1.005 the shift is -12, so 15 - 12 = 3 digits are
        // kept, 100, and the next digit 5 raises them to 101 cents.
        const size_t keep = digits.size() - static_cast<size_t>(-shift);
        // Between 0.001 and 0.01 no digit is kept, and stoll would throw on an empty text. For
        // 0.005 the count starts at 0 and the first digit, 5, makes it one cent. Smaller values
        // skip this branch and stay at 0.
        c = keep ? std::stoll(digits.substr(0, keep)) : 0;
        if (digits[keep] >= '5') ++c;
    }
    return neg ? -c : c;
}

TEST(LedgerMoney, CentsAgreeWithTheDecimalRule) {
    std::vector<double> vs;
    std::mt19937_64 rng(7);
    // Adds x with its five nearest doubles on each side, then small relative shifts both ways: 24
    // values a call. The shifts run from about the spacing of doubles to well past the 15th digit,
    // where the decimal form starts to change.
    auto around = [&](double x) {
        double lo = x, hi = x;
        for (int k = 0; k < 6; ++k) {
            vs.push_back(lo);
            vs.push_back(hi);
            lo = std::nextafter(lo, -INFINITY);
            hi = std::nextafter(hi, INFINITY);
        }
        for (double f : {1e-16, 3e-16, 1e-15, 5e-15, 1e-14, 1e-13})
            for (double s : {-1.0, 1.0}) vs.push_back(x * (1 + s * f));
    };
    // Walks the amounts from one cent up to 10^15 cents, so each size of number has its whole and
    // half cents tested. Those too large for the rule are dropped in the checking loop.
    for (int64_t p = 1; p <= 100000000000000LL; p *= 10)
        for (int64_t m : {1LL, 2LL, 5LL, 9LL, 10LL}) {
            const int64_t c = p * m;
            around(static_cast<double>(c) / 100.0);            // whole cents
            around((static_cast<double>(c) + 0.5) / 100.0);    // half cents
            around((static_cast<double>(c) - 0.5) / 100.0);
            around(static_cast<double>(c - 1) / 100.0);        // 99..9 cents
        }
    for (int i = 0; i < 2000; ++i) {
        // The random right shift spreads the amounts over many sizes; without it nearly all would
        // have 13 or 14 digits.
        const int64_t c = static_cast<int64_t>(rng() % 100000000000000ULL) >> (rng() % 48);
        const double v = static_cast<double>(c) / 100.0;
        around(rng() % 2 ? v : -v);
        around((static_cast<double>(c) + 0.5) / 100.0);
        double a = 0;
        for (int k = 0; k < 5; ++k) a += static_cast<double>(rng() % 1000000) / 100.0;  // unrounded sums
        // Pushed without rounding, so the sum keeps whatever binary error five additions have left
        // in it.
        vs.push_back(a);
        vs.push_back(std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 60)));
    }
    for (double v : {1234567890123.125, 1234567890123.135, 999999999999.995, 9999999999999.99, 0.005, 0.015,
                     0.0049999999999999, 1e-300, 4.9e-324, 0.1 + 0.2, 1.005, 2.675})
        around(v);
    int checked = 0;
    for (double v : vs) {
        // Fifteen digits reach down to the cent only below 1e13: 13 digits before the point and
        // two after it. The negated comparison would drop a NaN as well.
        if (!(std::fabs(v) < 1e13) || v == 0) continue;
        ASSERT_EQ(to_cents(v), cents_by_text(v)) << std::setprecision(17) << v;
        // Each value is also tried negated, which holds rounding to the same size on both sides of
        // zero.
        ASSERT_EQ(to_cents(-v), -cents_by_text(v)) << std::setprecision(17) << v;
        ++checked;
    }
    // Guards against the filter above emptying the test: about 107,000 values are generated, and
    // more than 50,000 of them must have been compared.
    EXPECT_GT(checked, 50000);
}

TEST(LedgerMoney, CentsTextAndMonthDayText) {
    // For -5 the whole part is 0 and carries no sign, so the minus has to be written separately.
    // INT64_MIN has no positive counterpart in 64 bits, so simply negating it would overflow.
    const std::pair<int64_t, const char*> cents[] = {
        {0, "0.00"},          {5, "0.05"},      {-5, "-0.05"},    {99, "0.99"},     {100, "1.00"},
        {-100, "-1.00"},      {123456, "1234.56"}, {-123406, "-1234.06"}, {100000000000000LL, "1000000000000.00"},
        {INT64_MAX, "92233720368547758.07"}, {INT64_MIN, "-92233720368547758.08"}};
    for (const auto& [c, text] : cents) EXPECT_EQ(cents_text(c), text) << c;
    // Each part is always two characters wide: 112 keeps its last two digits, and a negative
    // number spends one place on its minus sign. Odd values give odd text, not an error.
    const std::tuple<int, int, const char*> days[] = {
        {1, 5, "01-05"}, {12, 31, "12-31"}, {0, 0, "00-00"}, {112, 131, "12-31"}, {-1, 5, "-1-05"}, {3, -7, "03--7"}};
    for (const auto& [m, d, text] : days) EXPECT_EQ(format_month_day(m, d), text) << m << " " << d;
}

TEST(LedgerCalendar, MonthStartDays) {
    MonthTable s = month_start_days(29);
    // Slot 0 is a filler so that months index from 1. March starts on day 31 + 29 + 1 = 61 in a
    // leap year and on 60 otherwise.
    int want[] = {0, 1, 32, 61, 92, 122, 153, 183, 214, 245, 275, 306, 336};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(s[m], want[m]) << m;
    EXPECT_EQ(month_start_days(28)[3], 60);
}

TEST(LedgerCalendar, DayOfYearFollowsTheMonthStarts) {
    // every month, for the two Februaries and for lengths only a damaged
    // header holds (the table keeps 16 bits)
    for (int feb : {28, 29, 0, -5, 100, 40000})
        for (int m = 1; m <= 12; ++m)
            for (int d : {1, 15, 31}) EXPECT_EQ(day_of_year(m, d, feb), month_start_days(feb)[m] + d - 1) << feb << " " << m;
    EXPECT_EQ(day_of_year(3, 1, 29), 61);
    EXPECT_EQ(day_of_year(12, 31, 28), 365);
    // A month outside 1 to 12 gives day 0, which no valid date has.
    EXPECT_EQ(day_of_year(0, 1, 28), 0);
    EXPECT_EQ(day_of_year(13, 1, 28), 0);
}

TEST(LedgerCalendar, FiscalYears) {
    FiscalYear a = fiscal_year_from_year_end(12, 31, 93);
    EXPECT_EQ(a.openingText, "01-01-93");
    EXPECT_EQ(a.fiscalStartDay, 1);
    EXPECT_EQ(a.yearLabel, "1993");
    EXPECT_EQ(a.monthEnds[1], 31);
    EXPECT_EQ(a.monthEnds[2], 59);
    EXPECT_EQ(a.monthEnds[12], 365);
    // Month ends count days from the opening date, and slot 13 reaches one month past the year
    // end: 365 + 31 = 396.
    EXPECT_EQ(a.monthEnds[13], 396);
    FiscalYear b = fiscal_year_from_year_end(6, 30, 94);
    EXPECT_EQ(b.openingText, "07-01-93");
    // July 1 is day 181 + 1 = 182 of a common year. In the check of fiscal_day below, the 184 days
    // from July to December put January 1 on fiscal day 185.
    EXPECT_EQ(b.fiscalStartDay, 182);
    EXPECT_EQ(b.yearLabel, "1993-1994");
    EXPECT_EQ(b.monthEnds[1], 31);
    EXPECT_EQ(b.monthEnds[12], 365);
    EXPECT_EQ(fiscal_day(1, 1, 182, b.febDays), 185);  // after Jul..Dec
    FiscalYear c = fiscal_year_from_year_end(2, 28, 92), d = fiscal_year_from_year_end(2, 29, 92);
    EXPECT_EQ(c.openingText, "03-01-91");
    EXPECT_EQ(d.openingText, "03-01-91");
    // The length of February follows the day given as year end, not the calendar: 28 stands here
    // although 1992 is a leap year.
    EXPECT_EQ(c.febDays, 28);
    EXPECT_EQ(d.febDays, 29);
    EXPECT_EQ(fiscal_month_of_day(a.monthEnds, 1), 1);
    // A month's end day still belongs to it, so 31 is month 1 and 32 is month 2. Day 366 falls in
    // the extra month 13, and past its end, 396, the answer is 0.
    EXPECT_EQ(fiscal_month_of_day(a.monthEnds, 31), 1);
    EXPECT_EQ(fiscal_month_of_day(a.monthEnds, 32), 2);
    EXPECT_EQ(fiscal_month_of_day(a.monthEnds, 366), 13);
    EXPECT_EQ(fiscal_month_of_day(a.monthEnds, 397), 0);
    // a mid-month fiscal year: months begin on the 16th
    MonthEndTable e = compute_month_ends(6, 16, 28, 0);
    EXPECT_EQ(e[1], 30);  // Jun 16 .. Jul 15
    EXPECT_EQ(e[12], 365);
}

TEST(LedgerChart, AccountKeys) {
    // The whole part is padded on the left and the decimals on the right, so 5.1 is 005.10 and
    // must not be mixed up with 5.01. The account number is the key without its point, 510 against
    // 501.
    EXPECT_EQ(normalize_account_key("5.1"), "005.10");
    EXPECT_EQ(account_number_of_key("005.10"), 510);
    EXPECT_EQ(normalize_account_key("5.01"), "005.01");
    EXPECT_EQ(account_number_of_key("005.01"), 501);
    EXPECT_EQ(normalize_account_key("123"), "123.00");
    EXPECT_EQ(normalize_account_key(" 100.05 "), "100.05");
    // too many digits: no account rather than a different one
    EXPECT_EQ(normalize_account_key("1234.567"), "");
    EXPECT_EQ(normalize_account_key("1000"), "");
    EXPECT_EQ(normalize_account_key("1.234"), "");
    // Surplus zeros at either end change nothing and are dropped; only surplus digits that carry
    // value refuse the key.
    EXPECT_EQ(normalize_account_key("0100.500"), "100.50");
    EXPECT_EQ(normalize_account_key(""), "");
    EXPECT_EQ(normalize_account_key("1.2.3"), "");
    EXPECT_EQ(normalize_account_key("-5"), "");
    // The answer for text that is no key has to be negative, since 0 is the number of 000.00.
    EXPECT_EQ(account_number_of_key("DELETE"), -1);
    EXPECT_EQ(account_number_of_key("000.00"), 0);
    EXPECT_EQ(key_of_account_number(10005), "100.05");
    // every digit place, the ends of the range and past them
    const std::pair<int, const char*> keys[] = {{0, "000.00"},     {7, "000.07"},     {90, "000.90"},
                                                {100, "001.00"},   {2050, "020.50"},  {12345, "123.45"},
                                                {99999, "999.99"}, {-1, ""},          {100000, ""}};
    for (const auto& [number, key] : keys) {
        EXPECT_EQ(key_of_account_number(number), key) << number;
        // The numbers out of range give an empty key, which has no number to read back.
        if (*key) {
            EXPECT_EQ(account_number_of_key(key), number) << key;
        }
    }
}

TEST(LedgerChart, SignTable) {
    // The last four signs are the first four negated. The lookups below fit one row of four for
    // each first argument, with the categories in order.
    EXPECT_EQ(kSignTable, (std::array<int16_t, 8>{-1, 1, 1, -1, 1, -1, -1, 1}));
    EXPECT_EQ(sign_of(1, kIncome), -1);
    EXPECT_EQ(sign_of(1, kExpense), 1);
    EXPECT_EQ(sign_of(2, kAsset), -1);
    EXPECT_EQ(sign_of(2, kLiability), 1);
}

TEST(LedgerChart, FindAndInsert) {
    OpenLedger L;
    EXPECT_EQ(category_of(L, 100), 1);
    EXPECT_EQ(category_of(L, 850), 3);
    EXPECT_EQ(category_of(L, 50), 0);
    // empty index
    EXPECT_EQ(find_account(L, 4, 99900).position, 0);
    // The fourth argument is the position the new entry goes after, counted from 1, with 0 for the
    // front. It must come from find_account, or match what that would return, to keep the numbers
    // in order.
    insert_index_entry(L, 99900, 5, 0, false);
    EXPECT_EQ(L.categoryFirst[4], 1);
    EXPECT_EQ(L.categoryLast[4], 1);
    // INCOME empty: insertion point 0
    FindResult r = find_account(L, 1, 10000);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.position, 0);
    insert_index_entry(L, 10000, 6, 0, false);
    insert_index_entry(L, 80000, 7, find_account(L, 3, 80000).position, false);
    // Entries put in ahead push the later categories along: the index now holds 10000, 80000 and
    // 99900, so category 4 has moved from position 1 to 3.
    EXPECT_EQ(L.categoryFirst[3], 2);
    EXPECT_EQ(L.categoryFirst[4], 3);
    // remove 999 for the empty-LIABILITY case: insertion point = last ASSET position
    OpenLedger M;
    insert_index_entry(M, 10000, 5, 0, false);
    insert_index_entry(M, 40000, 6, 1, false);
    insert_index_entry(M, 80000, 7, 2, false);
    r = find_account(M, 4, 90000);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.position, 3);
    r = find_account(M, 4 - 1, 80000);
    EXPECT_TRUE(r.found);
    // The same position as the miss above, where 3 meant the entry to insert after. Only the found
    // flag tells the two apart.
    EXPECT_EQ(r.position, 3);
    // many entries: binary search finds each and the right insertion points
    OpenLedger N;
    for (int i = 0; i < 50; ++i) {
        int num = 10000 + 200 * i;
        // Numbers run from 10000 to 19800 in steps of 200, all in category 1, and the record is
        // always position + 4.
        insert_index_entry(N, num, 5 + i, find_account(N, 1, num).position, false);
    }
    for (int i = 0; i < 50; ++i) {
        FindResult f = find_account(N, 1, 10000 + 200 * i);
        EXPECT_TRUE(f.found);
        EXPECT_EQ(f.position, i + 1);
        // 100 above an entry falls in the gap before the next, so a miss names the entry just
        // below it; past the last entry it names position 50.
        FindResult g = find_account(N, 1, 10000 + 200 * i + 100);
        EXPECT_FALSE(g.found);
        EXPECT_EQ(g.position, i + 1);
    }
    EXPECT_EQ(find_account(N, 1, 9999).position, 0);
    remove_index_entry(N, 10);
    EXPECT_EQ(N.categoryLast[1], 49);
    // Removal shortens the category but not the array: the record of the tenth entry, 5 + 9 = 14,
    // moves behind the live entries and is kept there as -14. That is why the count stays at 50.
    EXPECT_EQ(N.accountRecords[50], -(5 + 9));
    EXPECT_EQ(N.accountCount, 50);
}

// Byte fixtures: every field at its offset.
TEST(LedgerRecords, TransactionFixture) {
    TransactionRecord t;
    t.date = "03-15";
    t.firstKey = "500.00";
    t.secondKey = "800.01";
    t.amount = 10;
    t.description = "RENT";
    t.checkNumber = 100;
    TransactionBytes b = encode_transaction(t);
    // The date and both keys stand side by side in 5 + 6 + 6 = 17 bytes with no separators, so the
    // amount begins at byte 17 and its exponent is byte 24.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data()), 17), "03-15500.00800.01");
    EXPECT_EQ(from_mbf(b.data() + 17), 10.0);
    EXPECT_EQ(b[24], 0x84);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data()) + 25, 30), "RENT" + std::string(26, ' '));
    EXPECT_EQ(from_mbf(b.data() + 55), 100.0);
    EXPECT_EQ(b[63], ' ');
    TransactionRecord u = decode_transaction(b);
    EXPECT_EQ(u.date, "03-15");
    EXPECT_EQ(u.secondKey, "800.01");
    EXPECT_EQ(u.amount, 10);
    // Decoding strips the blanks that fill the 30-byte field, and encoding again puts them back.
    EXPECT_EQ(u.description, "RENT");
    EXPECT_EQ(encode_transaction(u), b);
}

TEST(LedgerRecords, AccountFixture) {
    AccountRecord a;
    a.key = "100.05";
    a.description = "SALES";
    a.inactiveMonth = 3;
    a.openCount = 7;
    a.broughtForward = 1;
    a.current = -1;
    a.later = 0.5;
    a.oldestLink = -231;
    a.closedCount = 9;
    a.activeFrom = 2;
    a.budgetOrOpening = 100;
    a.budgetRecord = 4;
    // The fields get mostly different values, so a swap of two offsets shows up. Month m lies at
    // 82 + 8 * (m - 1), which puts December at 170.
    for (int m = 1; m <= 12; ++m) a.monthEnd[m] = m;
    a.categoryDigit = '1';
    AccountBytes b = encode_account(a);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data()), 11), "100.05SALES");
    EXPECT_EQ(get_i16(b.data() + 38), 3);
    EXPECT_EQ(get_i16(b.data() + 40), 7);
    EXPECT_EQ(b[49], 0x81);
    EXPECT_EQ(b[56], 0x80);  // -1: sign bit in byte 6 of the field at 50
    EXPECT_EQ(b[65], 0x80);  // 0.5
    // Integers are stored low byte first in two's complement, so a negative link keeps its sign.
    EXPECT_EQ(b[66], 0x19);  // -231 = 0xff19
    EXPECT_EQ(b[67], 0xff);
    EXPECT_EQ(get_i16(b.data() + 68), 9);
    EXPECT_EQ(get_i16(b.data() + 70), 2);
    EXPECT_EQ(from_mbf(b.data() + 72), 100.0);
    EXPECT_EQ(get_i16(b.data() + 80), 4);
    EXPECT_EQ(from_mbf(b.data() + 82), 1.0);
    EXPECT_EQ(from_mbf(b.data() + 82 + 88), 12.0);
    EXPECT_EQ(b[178], '1');
    for (int i = 179; i < 200; ++i) EXPECT_EQ(b[i], ' ');
    AccountRecord c = decode_account(b);
    EXPECT_EQ(c.oldestLink, -231);
    EXPECT_EQ(c.monthEnd[12], 12);
    EXPECT_EQ(encode_account(c), b);
}

TEST(LedgerRecords, BudgetAndHeaderFixtures) {
    BudgetRecord br;
    br.key = "400.00";
    br.owner = 17;
    br.budget[1] = 10;
    BudgetBytes bb = encode_budget(br);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bb.data()), 6), "400.00");
    EXPECT_EQ(get_i16(bb.data() + 6), 17);
    // The first month's budget fills bytes 8 to 15, so 15 holds its exponent. Twelve months of
    // eight bytes end at 104, where the blank filler starts.
    EXPECT_EQ(bb[15], 0x84);
    EXPECT_EQ(bb[104], ' ');
    EXPECT_EQ(decode_budget(bb).budget[1], 10);

    LedgerHeader h;
    h.title = "MY BOOKS";
    h.yearEnd = "12-31-93";
    h.openingDate = "01-01-93";
    h.yearLabel = "1993";
    h.closedMonths = 4;
    h.categoryLow = {0, 100, 400, 800, 900};
    h.categoryHigh = {0, 399, 799, 899, 999};
    h.categoryLast[4] = 1;
    h.categoryFirst[4] = 1;
    h.fiscalStartDay = 1;
    h.februaryDays = 28;
    h.digitOverflow[13] = 2;
    h.newestTransaction = 7;
    h.newestTransactionDay = 40;
    h.februaryDifference = 1;
    h.ledgerBalance = -1;
    h.monthEnds[1] = 31;
    h.monthEnds[13] = 396;
    h.oldestTransaction = 3;
    h.longestDescription = 22;
    h.accountEntries = 1;
    h.transactionFreeHead = 5;
    h.budgetCount = 2;
    h.formatVersion = 251;
    h.budgetFreeHead = 0;
    h.createdDate = "01-02-1994";
    h.createdTime = "10:11:12";
    HeaderBytes b = encode_header(h, true);
    const uint8_t* p = b.data();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 8), "MY BOOKS");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p) + 30, 8), "12-31-93");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p) + 38, 8), "01-01-93");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p) + 46, 9), "1993     ");
    EXPECT_EQ(get_i16(p + 55), 4);
    // Slot 0 of the category tables is not stored, so the first low bound written is that of
    // category 1, and category 4 follows six bytes later.
    EXPECT_EQ(get_i16(p + 57), 100);
    EXPECT_EQ(get_i16(p + 63), 900);
    EXPECT_EQ(get_i16(p + 65), 399);
    EXPECT_EQ(get_i16(p + 71), 999);
    EXPECT_EQ(get_i16(p + 79), 1);
    EXPECT_EQ(get_i16(p + 87), 1);
    EXPECT_EQ(get_i16(p + 89), 1);
    EXPECT_EQ(get_i16(p + 91), 28);
    // Thirteen overflow counts start at 93, with slot 0 again left out, so the last lies at 93 + 2
    // * 12 = 117. The month ends from 133 to 157 follow the same pattern.
    EXPECT_EQ(get_i16(p + 117), 2);
    EXPECT_EQ(get_i16(p + 119), 7);
    EXPECT_EQ(get_i16(p + 121), 40);
    EXPECT_EQ(get_i16(p + 123), 1);
    EXPECT_EQ(from_mbf(p + 125), -1.0);
    EXPECT_EQ(get_i16(p + 133), 31);
    EXPECT_EQ(get_i16(p + 157), 396);
    EXPECT_EQ(get_i16(p + 159), 3);
    EXPECT_EQ(get_i16(p + 161), 22);
    EXPECT_EQ(get_i16(p + 163), 1);
    EXPECT_EQ(get_i16(p + 165), 5);
    EXPECT_EQ(get_i16(p + 167), 2);
    EXPECT_EQ(get_i16(p + 169), 251);
    EXPECT_EQ(get_i16(p + 171), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p) + 173, 18), "01-02-199410:11:12");
    for (int i = 191; i < 256; ++i) EXPECT_EQ(p[i], ' ');
    LedgerHeader d = decode_header(b);
    EXPECT_EQ(d.createdTime, "10:11:12");
    EXPECT_EQ(d.monthEnds[13], 396);
    EXPECT_EQ(encode_header(d, true), b);
    // other modules: bytes 173.. untouched
    d.createdDate = "XX";
    d.title = "NEW";
    // With false the last 83 bytes, 256 - 173, still match those d was decoded from, though its
    // created date is now XX. The changed title does get written.
    HeaderBytes e = encode_header(d, false);
    EXPECT_EQ(std::memcmp(e.data() + 173, b.data() + 173, 83), 0);
    EXPECT_EQ(e[0], 'N');
}

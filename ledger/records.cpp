/*
 * Turns the fixed-length byte images of header, account, budget and transaction records into
 * structs and back, with field helpers that both directions share. A decoder copies the image into
 * raw before reading the fields; the matching encoder starts from raw and lays the fields over it
 * at the same offsets, so a field moved in one must be moved in the other. Arrays for months and
 * categories count from 1, and their element 0 has no place in the record.
 */
#include "ledger/records.h"

#include <cstring>

#include "ledger/mbf.h"

namespace kes {

// The two bytes are joined unsigned, low byte first, and become signed at the end: FF FF gives
// 65535 and then -1. The signed transaction links depend on this.
int16_t get_i16(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
// The split is done on the unsigned form, so -2 becomes FFFE and is stored as FE FF, which get_i16
// reads back as -2.
void put_i16(uint8_t* p, int16_t v) {
    uint16_t u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u & 0xff);
    p[1] = static_cast<uint8_t>(u >> 8);
}
std::string trim_right(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
std::string trim_spaces(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    // Empty or all-space text has no first character to keep; without this return, substr would be
    // given npos as its start and throw.
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}
std::string pad_right(std::string s, size_t n) {
    if (s.size() < n) s.resize(n, ' ');
    return s;
}
std::string fit_width(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}
// The width shrinks from the right past spaces, down to 0 for a blank field, which gives an empty
// string. Leading spaces and zero bytes stay in the text.
std::string get_text(const uint8_t* p, int width) {
    while (width > 0 && p[width - 1] == ' ') --width;
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(width));
}
// Covers the full width, so a shorter text also wipes what the old image held: "AB" over "WXYZ" in
// a field of 4 leaves "AB" and two spaces.
void put_text(uint8_t* p, int width, const std::string& s) {
    for (int i = 0; i < width; ++i)
        p[i] = i < static_cast<int>(s.size()) ? static_cast<uint8_t>(s[i]) : ' ';
}
void put_double(uint8_t* p, double v) {
    // For a zero, the last byte (the MBF exponent) must be 0 as well, which is the format's mark
    // of zero; otherwise the field is written afresh even though it already reads as equal.
    if (from_mbf(p) == v && !(v == 0.0 && p[7] != 0)) return;
    to_mbf(v, p);
}

LedgerHeader decode_header(const HeaderBytes& b) {
    LedgerHeader h;
    const uint8_t* p = b.data();
    h.raw.bytes = b;
    h.title = get_text(p, 30);
    h.yearEnd = get_text(p + 30, 8);
    h.openingDate = get_text(p + 38, 8);
    h.yearLabel = get_text(p + 46, 9);
    h.closedMonths = get_i16(p + 55);
    for (int c = 1; c <= 4; ++c) {
        // Four tables of four int16 values follow one another, eight bytes apart: for c = 3 the
        // low bound is at 61, the high bound at 69, the first position at 77 and the last at 85.
        h.categoryLow[c] = get_i16(p + 57 + 2 * (c - 1));
        h.categoryHigh[c] = get_i16(p + 65 + 2 * (c - 1));
        h.categoryFirst[c] = get_i16(p + 73 + 2 * (c - 1));
        h.categoryLast[c] = get_i16(p + 81 + 2 * (c - 1));
    }
    h.fiscalStartDay = get_i16(p + 89);
    h.februaryDays = get_i16(p + 91);
    for (int k = 1; k <= 13; ++k) h.digitOverflow[k] = get_i16(p + 93 + 2 * (k - 1));
    h.newestTransaction = get_i16(p + 119);
    h.newestTransactionDay = get_i16(p + 121);
    h.februaryDifference = get_i16(p + 123);
    h.ledgerBalance = from_mbf(p + 125);
    for (int k = 1; k <= 13; ++k) h.monthEnds[k] = get_i16(p + 133 + 2 * (k - 1));
    h.oldestTransaction = get_i16(p + 159);
    h.longestDescription = get_i16(p + 161);
    h.accountEntries = get_i16(p + 163);
    h.transactionFreeHead = get_i16(p + 165);
    h.budgetCount = get_i16(p + 167);
    h.formatVersion = get_i16(p + 169);
    h.budgetFreeHead = get_i16(p + 171);
    h.createdDate = get_text(p + 173, 10);
    h.createdTime = get_text(p + 183, 8);
    return h;
}

HeaderBytes encode_header(const LedgerHeader& h, bool main) {
    // Bytes 191 to 255 have no field here and pass through from raw.
    HeaderBytes b = h.raw.bytes;
    uint8_t* p = b.data();
    put_text(p, 30, h.title);
    put_text(p + 30, 8, h.yearEnd);
    put_text(p + 38, 8, h.openingDate);
    put_text(p + 46, 9, h.yearLabel);
    put_i16(p + 55, h.closedMonths);
    for (int c = 1; c <= 4; ++c) {
        put_i16(p + 57 + 2 * (c - 1), h.categoryLow[c]);
        put_i16(p + 65 + 2 * (c - 1), h.categoryHigh[c]);
        put_i16(p + 73 + 2 * (c - 1), h.categoryFirst[c]);
        put_i16(p + 81 + 2 * (c - 1), h.categoryLast[c]);
    }
    put_i16(p + 89, h.fiscalStartDay);
    put_i16(p + 91, h.februaryDays);
    for (int k = 1; k <= 13; ++k) put_i16(p + 93 + 2 * (k - 1), h.digitOverflow[k]);
    put_i16(p + 119, h.newestTransaction);
    put_i16(p + 121, h.newestTransactionDay);
    put_i16(p + 123, h.februaryDifference);
    put_double(p + 125, h.ledgerBalance);
    for (int k = 1; k <= 13; ++k) put_i16(p + 133 + 2 * (k - 1), h.monthEnds[k]);
    put_i16(p + 159, h.oldestTransaction);
    put_i16(p + 161, h.longestDescription);
    put_i16(p + 163, h.accountEntries);
    put_i16(p + 165, h.transactionFreeHead);
    put_i16(p + 167, h.budgetCount);
    put_i16(p + 169, h.formatVersion);
    put_i16(p + 171, h.budgetFreeHead);
    if (main) {
        put_text(p + 173, 10, h.createdDate);
        put_text(p + 183, 8, h.createdTime);
    }
    return b;
}

AccountRecord decode_account(const AccountBytes& b) {
    AccountRecord r;
    const uint8_t* p = b.data();
    r.raw.bytes = b;
    r.key = get_text(p, 6);
    r.description = get_text(p + 6, 30);
    r.unused36 = get_i16(p + 36);
    r.inactiveMonth = get_i16(p + 38);
    r.openCount = get_i16(p + 40);
    r.broughtForward = from_mbf(p + 42);
    r.current = from_mbf(p + 50);
    r.later = from_mbf(p + 58);
    r.oldestLink = get_i16(p + 66);
    r.closedCount = get_i16(p + 68);
    r.activeFrom = get_i16(p + 70);
    r.budgetOrOpening = from_mbf(p + 72);
    r.budgetRecord = get_i16(p + 80);
    // Month 12 starts at 82 + 88 = 170 and ends at 177, right before the category digit at 178.
    for (int m = 1; m <= 12; ++m) r.monthEnd[m] = from_mbf(p + 82 + 8 * (m - 1));
    r.categoryDigit = static_cast<char>(p[178]);
    return r;
}

AccountBytes encode_account(const AccountRecord& r) {
    // Bytes 179 to 199 have no field; they come from the image the record was read from, or are
    // spaces in a new record.
    AccountBytes b = r.raw.bytes;
    uint8_t* p = b.data();
    put_text(p, 6, r.key);
    put_text(p + 6, 30, r.description);
    put_i16(p + 36, r.unused36);
    put_i16(p + 38, r.inactiveMonth);
    put_i16(p + 40, r.openCount);
    put_double(p + 42, r.broughtForward);
    put_double(p + 50, r.current);
    put_double(p + 58, r.later);
    put_i16(p + 66, r.oldestLink);
    put_i16(p + 68, r.closedCount);
    put_i16(p + 70, r.activeFrom);
    put_double(p + 72, r.budgetOrOpening);
    put_i16(p + 80, r.budgetRecord);
    for (int m = 1; m <= 12; ++m) put_double(p + 82 + 8 * (m - 1), r.monthEnd[m]);
    p[178] = static_cast<uint8_t>(r.categoryDigit);
    return b;
}

BudgetRecord decode_budget(const BudgetBytes& b) {
    BudgetRecord r;
    const uint8_t* p = b.data();
    r.raw.bytes = b;
    r.key = get_text(p, 6);
    // The decoder does not tell the two uses of this number apart; the reader has to know whether
    // the record is in use or free.
    r.owner = get_i16(p + 6);
    for (int m = 1; m <= 12; ++m) r.budget[m] = from_mbf(p + 8 + 8 * (m - 1));
    return r;
}

BudgetBytes encode_budget(const BudgetRecord& r) {
    BudgetBytes b = r.raw.bytes;
    uint8_t* p = b.data();
    put_text(p, 6, r.key);
    put_i16(p + 6, r.owner);
    for (int m = 1; m <= 12; ++m) put_double(p + 8 + 8 * (m - 1), r.budget[m]);
    return b;
}

TransactionRecord decode_transaction(const TransactionBytes& b) {
    TransactionRecord r;
    const uint8_t* p = b.data();
    r.raw.bytes = b;
    r.date = get_text(p, 5);
    r.firstKey = get_text(p + 5, 6);
    r.secondKey = get_text(p + 11, 6);
    r.amount = from_mbf(p + 17);
    r.description = get_text(p + 25, 30);
    // Read as an eight-byte number whatever the format version, since no version is passed in: the
    // caller has to know that the record is in that form.
    r.checkNumber = from_mbf(p + 55);
    return r;
}

TransactionBytes encode_transaction(const TransactionRecord& r) {
    // Starting from raw also keeps byte 63, which lies after the last field.
    TransactionBytes b = r.raw.bytes;
    uint8_t* p = b.data();
    put_text(p, 5, r.date);
    put_text(p + 5, 6, r.firstKey);
    put_text(p + 11, 6, r.secondKey);
    put_double(p + 17, r.amount);
    put_text(p + 25, 30, r.description);
    put_double(p + 55, r.checkNumber);
    return b;
}

}  // namespace kes

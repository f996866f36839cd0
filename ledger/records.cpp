/*
 * Converts the fixed-length records of the ledger files to structs and back. Each decode function
 * copies the whole image into raw before picking out the fields, and its encode partner lays the
 * fields over a copy of that image, so a record that is read, changed in one field and written
 * keeps its other contents. The two halves must name the same fields: one that is only decoded
 * would lose its changes without any error, because the old bytes in raw would be written again.
 * Text, integers and amounts pass through the small helpers at the top.
 */
#include "ledger/records.h"

#include <cstring>

#include "ledger/mbf.h"

namespace kes {

// Joins the low byte and the high byte as an unsigned value before giving it a sign: the bytes FE
// FF make 65534, which becomes -2.
int16_t get_i16(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
void put_i16(uint8_t* p, int16_t v) {
    // Shifting the unsigned form keeps the sign out of the high byte: -2 is 0xFFFE and is stored
    // as FE FF.
    uint16_t u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u & 0xff);
    p[1] = static_cast<uint8_t>(u >> 8);
}
// A field of nothing but spaces comes back as an empty string. Only spaces at the end are dropped;
// leading spaces and zero bytes stay in the text.
std::string get_text(const uint8_t* p, int width) {
    while (width > 0 && p[width - 1] == ' ') --width;
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(width));
}
// Every byte of the field is written, so a shorter text leaves nothing of a longer old one behind.
// A text over the width loses its end without an error, so callers must check lengths where that
// matters.
void put_text(uint8_t* p, int width, const std::string& s) {
    for (int i = 0; i < width; ++i)
        p[i] = i < static_cast<int>(s.size()) ? static_cast<uint8_t>(s[i]) : ' ';
}
void put_double(uint8_t* p, double v) {
    // In an MBF double byte 7 is the exponent, and zero there means the value zero. A zero is
    // therefore left alone only when that byte is zero already. In a new record it still holds a
    // space, 0x20, so a zero amount is written out instead of staying blank.
    if (from_mbf(p) == v && !(v == 0.0 && p[7] != 0)) return;
    to_mbf(v, p);
}

// k counts elements from 0, so callers holding arrays indexed from 1 pass the index less one; a
// single field uses element 0.
double get_mbf(const uint8_t* rec, const Field& f, int k) { return from_mbf(rec + f.element_offset(k)); }
void put_mbf(uint8_t* rec, const Field& f, double v, int k) { put_double(rec + f.element_offset(k), v); }

LedgerHeader decode_header(const HeaderBytes& b) {
    namespace F = header_field;
    LedgerHeader h;
    const uint8_t* p = b.data();
    // The whole image is kept, not just the mapped fields, because encode_header starts from it.
    h.raw.bytes = b;
    h.title = get_text(p, F::title);
    h.yearEnd = get_text(p, F::yearEnd);
    h.openingDate = get_text(p, F::openingDate);
    h.yearLabel = get_text(p, F::yearLabel);
    h.closedMonths = get_i16(p, F::closedMonths);
    // Categories and months are indexed from 1 in the struct but from 0 in the file:
    // categoryLow[1] is element 0. Entry 0 of these arrays is neither read nor written.
    for (int c = 1; c <= 4; ++c) {
        h.categoryLow[c] = get_i16(p, F::categoryLow, c - 1);
        h.categoryHigh[c] = get_i16(p, F::categoryHigh, c - 1);
        h.categoryFirst[c] = get_i16(p, F::categoryFirst, c - 1);
        h.categoryLast[c] = get_i16(p, F::categoryLast, c - 1);
    }
    h.fiscalStartDay = get_i16(p, F::fiscalStartDay);
    h.februaryDays = get_i16(p, F::februaryDays);
    for (int k = 1; k <= 13; ++k) h.digitOverflow[k] = get_i16(p, F::digitOverflow, k - 1);
    h.newestTransaction = get_i16(p, F::newestTransaction);
    h.newestTransactionDay = get_i16(p, F::newestTransactionDay);
    h.februaryDifference = get_i16(p, F::februaryDifference);
    h.ledgerBalance = get_mbf(p, F::ledgerBalance);
    for (int k = 1; k <= 13; ++k) h.monthEnds[k] = get_i16(p, F::monthEnds, k - 1);
    h.oldestTransaction = get_i16(p, F::oldestTransaction);
    h.longestDescription = get_i16(p, F::longestDescription);
    h.accountEntries = get_i16(p, F::accountEntries);
    h.transactionFreeHead = get_i16(p, F::transactionFreeHead);
    h.budgetCount = get_i16(p, F::budgetCount);
    h.formatVersion = get_i16(p, F::formatVersion);
    h.budgetFreeHead = get_i16(p, F::budgetFreeHead);
    h.createdDate = get_text(p, F::createdDate);
    h.createdTime = get_text(p, F::createdTime);
    return h;
}

HeaderBytes encode_header(const LedgerHeader& h, bool main) {
    namespace F = header_field;
    // A header built from scratch has spaces in raw, so bytes that no field covers are written as
    // spaces.
    HeaderBytes b = h.raw.bytes;
    uint8_t* p = b.data();
    put_text(p, F::title, h.title);
    put_text(p, F::yearEnd, h.yearEnd);
    put_text(p, F::openingDate, h.openingDate);
    put_text(p, F::yearLabel, h.yearLabel);
    put_i16(p, F::closedMonths, h.closedMonths);
    for (int c = 1; c <= 4; ++c) {
        put_i16(p, F::categoryLow, h.categoryLow[c], c - 1);
        put_i16(p, F::categoryHigh, h.categoryHigh[c], c - 1);
        put_i16(p, F::categoryFirst, h.categoryFirst[c], c - 1);
        put_i16(p, F::categoryLast, h.categoryLast[c], c - 1);
    }
    put_i16(p, F::fiscalStartDay, h.fiscalStartDay);
    put_i16(p, F::februaryDays, h.februaryDays);
    for (int k = 1; k <= 13; ++k) put_i16(p, F::digitOverflow, h.digitOverflow[k], k - 1);
    put_i16(p, F::newestTransaction, h.newestTransaction);
    put_i16(p, F::newestTransactionDay, h.newestTransactionDay);
    put_i16(p, F::februaryDifference, h.februaryDifference);
    put_mbf(p, F::ledgerBalance, h.ledgerBalance);
    for (int k = 1; k <= 13; ++k) put_i16(p, F::monthEnds, h.monthEnds[k], k - 1);
    put_i16(p, F::oldestTransaction, h.oldestTransaction);
    put_i16(p, F::longestDescription, h.longestDescription);
    put_i16(p, F::accountEntries, h.accountEntries);
    put_i16(p, F::transactionFreeHead, h.transactionFreeHead);
    put_i16(p, F::budgetCount, h.budgetCount);
    put_i16(p, F::formatVersion, h.formatVersion);
    put_i16(p, F::budgetFreeHead, h.budgetFreeHead);
    // With main false the creation date and time keep the bytes in raw, even if the struct's
    // fields were changed.
    if (main) {
        put_text(p, F::createdDate, h.createdDate);
        put_text(p, F::createdTime, h.createdTime);
    }
    return b;
}

// Serves the category records as well, which share this layout; nothing here tells the two kinds
// apart, so the caller must know which record number it read.
AccountRecord decode_account(const AccountBytes& b) {
    namespace F = account_field;
    AccountRecord r;
    const uint8_t* p = b.data();
    r.raw.bytes = b;
    r.key = get_text(p, F::key);
    r.description = get_text(p, F::description);
    r.unused36 = get_i16(p, F::unused36);
    r.inactiveMonth = get_i16(p, F::inactiveMonth);
    r.openCount = get_i16(p, F::openCount);
    r.broughtForward = get_mbf(p, F::broughtForward);
    r.current = get_mbf(p, F::current);
    r.later = get_mbf(p, F::later);
    r.oldestLink = get_i16(p, F::oldestLink);
    r.closedCount = get_i16(p, F::closedCount);
    r.activeFrom = get_i16(p, F::activeFrom);
    r.budgetOrOpening = get_mbf(p, F::budgetOrOpening);
    r.budgetRecord = get_i16(p, F::budgetRecord);
    for (int m = 1; m <= 12; ++m) r.monthEnd[m] = get_mbf(p, F::monthEnd, m - 1);
    // Taken as a raw byte, not as text, so a blank stays a space instead of becoming an empty
    // value.
    r.categoryDigit = static_cast<char>(get_byte(p, F::categoryDigit));
    return r;
}

AccountBytes encode_account(const AccountRecord& r) {
    namespace F = account_field;
    AccountBytes b = r.raw.bytes;
    uint8_t* p = b.data();
    put_text(p, F::key, r.key);
    put_text(p, F::description, r.description);
    put_i16(p, F::unused36, r.unused36);
    put_i16(p, F::inactiveMonth, r.inactiveMonth);
    put_i16(p, F::openCount, r.openCount);
    // Each amount is compared with its own old bytes, so changing one balance does not disturb the
    // exact bytes of the others.
    put_mbf(p, F::broughtForward, r.broughtForward);
    put_mbf(p, F::current, r.current);
    put_mbf(p, F::later, r.later);
    put_i16(p, F::oldestLink, r.oldestLink);
    put_i16(p, F::closedCount, r.closedCount);
    put_i16(p, F::activeFrom, r.activeFrom);
    put_mbf(p, F::budgetOrOpening, r.budgetOrOpening);
    put_i16(p, F::budgetRecord, r.budgetRecord);
    for (int m = 1; m <= 12; ++m) put_mbf(p, F::monthEnd, r.monthEnd[m], m - 1);
    put_byte(p, F::categoryDigit, static_cast<uint8_t>(r.categoryDigit));
    return b;
}

BudgetRecord decode_budget(const BudgetBytes& b) {
    namespace F = budget_field;
    BudgetRecord r;
    const uint8_t* p = b.data();
    r.raw.bytes = b;
    r.key = get_text(p, F::key);
    r.owner = get_i16(p, F::owner);
    // budget[1] comes from element 0 and budget[12] from element 11.
    for (int m = 1; m <= 12; ++m) r.budget[m] = get_mbf(p, F::budget, m - 1);
    return r;
}

BudgetBytes encode_budget(const BudgetRecord& r) {
    namespace F = budget_field;
    // To reuse a record for another owner, set every field or start from a new struct, since
    // whatever is not set keeps its former value.
    BudgetBytes b = r.raw.bytes;
    uint8_t* p = b.data();
    put_text(p, F::key, r.key);
    put_i16(p, F::owner, r.owner);
    for (int m = 1; m <= 12; ++m) put_mbf(p, F::budget, r.budget[m], m - 1);
    return b;
}

TransactionRecord decode_transaction(const TransactionBytes& b) {
    namespace F = transaction_field;
    TransactionRecord r;
    const uint8_t* p = b.data();
    r.raw.bytes = b;
    r.date = get_text(p, F::date);
    // A blank key becomes an empty string, which is how account_histories knows that a side has no
    // account.
    r.firstKey = get_text(p, F::firstKey);
    r.secondKey = get_text(p, F::secondKey);
    r.amount = get_mbf(p, F::amount);
    r.description = get_text(p, F::description);
    // The format version is not known here: the check number is read as an MBF double in every
    // case.
    r.checkNumber = get_mbf(p, F::checkNumber);
    return r;
}

TransactionBytes encode_transaction(const TransactionRecord& r) {
    namespace F = transaction_field;
    // When purge_in_batch frees a slot it changes only the date, so the old keys, amount and
    // description remain in the record; the date alone marks it as free.
    TransactionBytes b = r.raw.bytes;
    uint8_t* p = b.data();
    put_text(p, F::date, r.date);
    put_text(p, F::firstKey, r.firstKey);
    put_text(p, F::secondKey, r.secondKey);
    put_mbf(p, F::amount, r.amount);
    put_text(p, F::description, r.description);
    put_mbf(p, F::checkNumber, r.checkNumber);
    return b;
}

}  // namespace kes

// The records of the four random-access ledger files, every field at its
// offset and width as ledger/layout.h gives them. decode_* reads a record
// image; encode_* writes one.
//
// Each record keeps the image it was read from (`raw`); encoding starts from
// it, so bytes no field covers are kept, and an amount whose value did not
// change keeps its exact bytes (the format has three more fraction bits than
// a double: see the check-number conversion). A record made with `{}` starts
// from all spaces ("new records are filled with spaces first").
//
// Text fields hold the text without its padding: decode removes trailing
// spaces, encode pads with spaces and cuts to the width.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "ledger/layout.h"
#include "platform/text.h"

namespace kes {

// bytes mapped by modules other than the main one
constexpr int kHeaderOtherModulesBytes = header_field::createdDate.offset;

constexpr int kFirstAccountRecord = 5;   // records 1..4 are the CategoryRecords
constexpr int kLastAccountRecord = 304;

constexpr int16_t kFormatVersionNew = 245;
constexpr int16_t kFormatVersionCheck8 = 251;   // 8-byte check numbers
constexpr int16_t kFormatVersionMinimum = 230;  // below: refused
constexpr int16_t kFormatVersionFreeDates = 220;

template <int N>
struct RecordImage {
    std::array<uint8_t, N> bytes;
    RecordImage() { bytes.fill(' '); }
};

// ".GL" record 1.
struct LedgerHeader {
    std::string title;              // ("<copy>" marks a copied chart)
    std::string yearEnd;            // MM-DD-YY
    std::string openingDate;        // MM-DD-YY
    std::string yearLabel;
    int16_t closedMonths = 0;
    std::array<int16_t, 5> categoryLow{};    // [1..4]
    std::array<int16_t, 5> categoryHigh{};   // [1..4]
    std::array<int16_t, 5> categoryFirst{};  // [1..4]
    std::array<int16_t, 5> categoryLast{};   // [1..4]
    int16_t fiscalStartDay = 1;
    int16_t februaryDays = 28;
    std::array<int16_t, 14> digitOverflow{};  // [1..13]
    int16_t newestTransaction = 0;
    int16_t newestTransactionDay = 0;
    int16_t februaryDifference = 0;
    double ledgerBalance = 0;
    std::array<int16_t, 14> monthEnds{};  // [1..13]
    int16_t oldestTransaction = 0;
    int16_t longestDescription = 0;
    int16_t accountEntries = 0;
    int16_t transactionFreeHead = 0;
    int16_t budgetCount = 0;
    int16_t formatVersion = kFormatVersionNew;
    int16_t budgetFreeHead = 0;
    std::string createdDate;        // MM-DD-YYYY (main module only)
    std::string createdTime;        // HH:MM:SS   (main module only)
    RecordImage<kHeaderLength> raw;
};

// ".ACD" records 1..4 (CategoryRecord) and 5.. (AccountRecord): one layout.
// In a CategoryRecord: current = activity dated after fiscal month 12 (month
// 13), monthEnd[m] = activity total of fiscal month m, budgetOrOpening = the
// category's total of annual budgets (INCOME, EXPENSE) or opening balances,
// budgetRecord = 1 for INCOME, 2 for EXPENSE.
struct AccountRecord {
    std::string key;                // "100.05"; "DELETE" once removed
    std::string description;
    int16_t unused36 = 0;
    int16_t inactiveMonth = 0;      // 0 active, n deactivated in month n
    int16_t openCount = 0;          // transactions in open months
    double broughtForward = 0;
    double current = 0;
    double later = 0;
    int16_t oldestLink = 0;         // signed link to the oldest transaction
    int16_t closedCount = 0;        // transactions in closed months
    int16_t activeFrom = 1;         // fiscal month active from
    double budgetOrOpening = 0;     // annual budget (I/E) or opening balance (A/L)
    int16_t budgetRecord = 0;
    std::array<double, 13> monthEnd{};  // [1..12]
    char categoryDigit = ' ';       // '1'..'4'
    RecordImage<kAccountLength> raw;
};
using CategoryRecord = AccountRecord;

// ".BUG" records.
struct BudgetRecord {
    std::string key;
    int16_t owner = 0;              // AccountRecord number, or next free record
    std::array<double, 13> budget{};  // [1..12]
    RecordImage<kBudgetLength> raw;
};

// ".TRD" records.
struct TransactionRecord {
    std::string date;               // MM-DD; "00-00" = free slot
    std::string firstKey;           // TO / DEBIT side, empty = none
    std::string secondKey;          // FROM / CREDIT side, empty = none
    double amount = 0;
    std::string description;
    double checkNumber = 0;         // (int16 in format versions below 251)
    RecordImage<kTransactionLength> raw;
};
inline const char* kFreeDate = "00-00";

using HeaderBytes = std::array<uint8_t, kHeaderLength>;
using AccountBytes = std::array<uint8_t, kAccountLength>;
using BudgetBytes = std::array<uint8_t, kBudgetLength>;
using TransactionBytes = std::array<uint8_t, kTransactionLength>;

LedgerHeader decode_header(const HeaderBytes& b);
// mainModuleMapping false: only bytes 0..172 are set from the fields and the
// rest of the image (raw) is left as it is.
HeaderBytes encode_header(const LedgerHeader& h, bool mainModuleMapping = true);
AccountRecord decode_account(const AccountBytes& b);
AccountBytes encode_account(const AccountRecord& r);
BudgetRecord decode_budget(const BudgetBytes& b);
BudgetBytes encode_budget(const BudgetRecord& r);
TransactionRecord decode_transaction(const TransactionBytes& b);
TransactionBytes encode_transaction(const TransactionRecord& r);

// Field helpers (little-endian int16, MBF double, space-padded text).
int16_t get_i16(const uint8_t* p);
void put_i16(uint8_t* p, int16_t v);
std::string get_text(const uint8_t* p, int width);  // trailing spaces removed
void put_text(uint8_t* p, int width, const std::string& s);
// Writes v unless the bytes there already read as v (keeps exact bytes).
void put_double(uint8_t* p, double v);

}  // namespace kes

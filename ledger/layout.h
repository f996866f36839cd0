// The byte layout of every record of the four random-access ledger files,
// one table of fields each. records.cpp encodes and decodes through these
// fields, the check and the store read single fields through them, and
// docs/FILES.md is generated from them.
#pragma once
#include <array>
#include <span>

#include "platform/layout.h"

namespace kes {

// Records are numbered from 1 and lie back to back, so record n starts at byte (n - 1) * length:
// account record 5 starts at 4 * 200 = 800. Changing a length moves every record after the first
// in existing ledgers, and record_length() in ledger/files.h has to give the same numbers.
constexpr int kHeaderLength = 256;
constexpr int kAccountLength = 200;
constexpr int kBudgetLength = 128;
constexpr int kTransactionLength = 64;

// ".GL" record 1.
namespace header_field {
inline constexpr Field title = text_field("title", 0, 30,
    "ledger title; \"<copy>\" marks a ledger made by copying a chart and not yet set up");
inline constexpr Field yearEnd = text_field("yearEnd", 30, 8, "year-end date, MM-DD-YY");
inline constexpr Field openingDate = text_field("openingDate", 38, 8, "opening date, MM-DD-YY");
// Nine characters are just enough for two four-digit years and the hyphen, as in "1994-1995".
inline constexpr Field yearLabel = text_field("yearLabel", 46, 9,
    "fiscal-year label: the year, or two years joined by \"-\" when the year does not start on January 1");
// Fields are packed without padding, so from here on many numbers start at odd offsets. A plain
// struct laid over the record would put them elsewhere, so access has to go through the Field.
inline constexpr Field closedMonths = i16_field("closedMonths", 55, "number of closed months, 0..12");
// The category arrays run in parallel: element k of each belongs to the same category, in the
// order named here. An element takes two bytes, so LIABILITY (k = 3) has its low bound at 57 + 3 *
// 2 = 63.
inline constexpr Field categoryLow = i16_field("categoryLow", 57,
    "lowest main account number of INCOME, EXPENSE, ASSET, LIABILITY", 4);
inline constexpr Field categoryHigh = i16_field("categoryHigh", 65,
    "highest main account number of each category", 4);
inline constexpr Field categoryFirst = i16_field("categoryFirst", 73,
    "account index position of each category's first account (0 = empty)", 4);
inline constexpr Field categoryLast = i16_field("categoryLast", 81,
    "account index position of each category's last account (0 = empty)", 4);
inline constexpr Field fiscalStartDay = i16_field("fiscalStartDay", 89,
    "day of the calendar year (1..366) on which the fiscal year starts");
inline constexpr Field februaryDays = i16_field("februaryDays", 91, "days of February in this fiscal year (28 or 29)");
// A largest month-end amount of 1234567.89 has seven integer digits, so its month holds 2;
// 99999.99 needs no extra digit and gives 0.
inline constexpr Field digitOverflow = i16_field("digitOverflow", 93,
    "fiscal months 1..13: integer digits beyond five the largest month-end amount needs", 13);
// The links between the two ends of the date chain are in the .TRI slots: following older1 from
// here leads to oldestTransaction. The header and the index must therefore change together, which
// is what a LedgerFiles batch is for.
inline constexpr Field newestTransaction = i16_field("newestTransaction", 119,
    "record number of the newest transaction (head of the date chain, 0 = none)");
inline constexpr Field newestTransactionDay = i16_field("newestTransactionDay", 121,
    "fiscal day number of the newest transaction");
// A year with 29 February days followed by one with 28 gives -1; 28 followed by 29 gives 1.
inline constexpr Field februaryDifference = i16_field("februaryDifference", 123,
    "February length of the following fiscal year minus this one's (-1, 0 or 1)");
inline constexpr Field ledgerBalance = mbf_field("ledgerBalance", 125,
    "ledger balance: running total of the imbalance of one-sided transactions");
// Month m is element m - 1, at byte 133 + 2 * (m - 1). Month 13 thus ends at byte 158, right
// before oldestTransaction.
inline constexpr Field monthEnds = i16_field("monthEnds", 133,
    "fiscal day number of the last day of fiscal months 1..13", 13);
inline constexpr Field oldestTransaction = i16_field("oldestTransaction", 159,
    "record number of the oldest transaction (tail of the date chain, 0 = none)");
inline constexpr Field longestDescription = i16_field("longestDescription", 161,
    "length of the longest account description saved so far");
// Recyclable entries are counted too, so this can exceed the number of live accounts; a negative
// record number in .ACI tells the two apart.
inline constexpr Field accountEntries = i16_field("accountEntries", 163,
    "number of account index entries, live and recyclable");
// The list continues in .TRI, where older1 of a free slot names the next free one.
inline constexpr Field transactionFreeHead = i16_field("transactionFreeHead", 165,
    "head of the free list of transaction slots (0 = empty)");
inline constexpr Field budgetCount = i16_field("budgetCount", 167, "number of budget records allocated");
inline constexpr Field formatVersion = i16_field("formatVersion", 169,
    "format version: 245 when created, 251 once check numbers are 8 bytes; below 230 refused");
// The list runs through the owner field of the budget records. With 7 here, owner 4 in record 7
// and owner 0 in record 4, the free records are 7 and then 4. This is the last field within bytes
// 0..172, the part that write_header() also writes without the main module's mapping.
inline constexpr Field budgetFreeHead = i16_field("budgetFreeHead", 171,
    "head of the free list of budget records (0 = empty)");
inline constexpr Field createdDate = text_field("createdDate", 173, 10,
    "date the ledger was created, MM-DD-YYYY (written by the main module only)");
inline constexpr Field createdTime = text_field("createdTime", 183, 8,
    "time the ledger was created, HH:MM:SS (written by the main module only)");
}  // namespace header_field

// ".ACD" records: 1..4 the CategoryRecords, 5.. the AccountRecords, one layout.
namespace account_field {
// NNN.SS is six characters, as is "DELETE", so the removal mark overwrites the whole key and the
// old number can no longer be read from it.
inline constexpr Field key = text_field("key", 0, 6,
    "account key NNN.SS, \"DELETE\" once removed; in a category record its number as an amount");
inline constexpr Field description = text_field("description", 6, 30,
    "account description; in a category record the category name and \" category activity\"");
inline constexpr Field unused36 = i16_field("unused36", 36, "unused, 0");
inline constexpr Field inactiveMonth = i16_field("inactiveMonth", 38,
    "0 = active; n = deactivated in fiscal month n");
inline constexpr Field openCount = i16_field("openCount", 40, "number of the account's transactions in open months");
inline constexpr Field broughtForward = mbf_field("broughtForward", 42,
    "balance at the end of the last closed month (before any close: the opening balance)");
// The meaning depends on the record number: records 1..4 are categories, 5 and up accounts. Code
// that reads this field, broughtForward's neighbours or the month-ends must know which kind it
// holds, since the bytes alone look the same.
inline constexpr Field current = mbf_field("current", 50,
    "activity in the current month; in a category record activity after fiscal month 12");
inline constexpr Field later = mbf_field("later", 58, "activity after the current month");
// Only this end of the account's chain is in the record. The newest end is the head number of the
// account's .ACI entry, so a change that touches both ends writes two files.
inline constexpr Field oldestLink = i16_field("oldestLink", 66,
    "signed link to the account's oldest transaction (0 = none)");
inline constexpr Field closedCount = i16_field("closedCount", 68,
    "number of the account's transactions in closed months");
inline constexpr Field activeFrom = i16_field("activeFrom", 70, "fiscal month from which the account is active");
inline constexpr Field budgetOrOpening = mbf_field("budgetOrOpening", 72,
    "annual budget (income, expense) or opening balance as entered (asset, liability); in a category record the total");
// Budget records 1 and 2 are taken by the category totals, so an account's own number is 3 or
// higher when it is not 0.
inline constexpr Field budgetRecord = i16_field("budgetRecord", 80,
    "number of the account's budget record (0 = none); 1 and 2 in the INCOME and EXPENSE category records");
// An account that starts at zero and moves by 100 and then 50 holds 100, 150; a category with the
// same activity holds 100, 50. Adding up an account's elements would count earlier months again.
// Twelve 8-byte amounts fill bytes 82..177.
inline constexpr Field monthEnd = mbf_field("monthEnd", 82,
    "cumulative month-end balances of fiscal months 1..12; in a category record each month's activity", 12);
inline constexpr Field categoryDigit = byte_field("categoryDigit", 178, "category digit \"1\"..\"4\"");
}  // namespace account_field

// ".BUG" records.
namespace budget_field {
inline constexpr Field key = text_field("key", 0, 6, "account key of the owning account");
// On a free record this is a budget record number, not an account record number, so it must not be
// used to look up an account until the record is known to be in use.
inline constexpr Field owner = i16_field("owner", 6,
    "account record number of the owner; on the free list the next free budget record (0 = end)");
inline constexpr Field budget = mbf_field("budget", 8, "budget of fiscal months 1..12", 12);
}  // namespace budget_field

// ".TRD" records.
namespace transaction_field {
// There is no room for a year; the fiscal day number is kept in the .TRI slot. A free slot is
// marked in both places, "00-00" here and day 0 there.
inline constexpr Field date = text_field("date", 0, 5, "date MM-DD, month first; \"00-00\" marks a free slot");
// Spaces on one side make the transaction one-sided, and its amount then counts towards the
// header's ledgerBalance.
inline constexpr Field firstKey = text_field("firstKey", 5, 6,
    "account key of the first (TO / DEBIT) side, spaces for none");
inline constexpr Field secondKey = text_field("secondKey", 11, 6,
    "account key of the second (FROM / CREDIT) side, spaces for none");
inline constexpr Field amount = mbf_field("amount", 17, "amount, positive, rounded to cents");
inline constexpr Field description = text_field("description", 25, 30, "description");
// The header's formatVersion decides between this field and oldCheckNumber, which covers only
// bytes 55..56. Reading an older record through this one would take six unrelated bytes into the
// number.
inline constexpr Field checkNumber = mbf_field("checkNumber", 55,
    "check number, 0 for none (an int16 in format versions below 251)");
// The check number as format versions below 251 hold it.
inline constexpr Field oldCheckNumber = i16_field("checkNumber", 55, "check number of format versions below 251");
}  // namespace transaction_field

// The array size is deduced, so a field declared above but left out here still compiles; it is
// just absent from the layout and from whatever walks it.
inline constexpr std::array kHeaderFields{
    header_field::title, header_field::yearEnd, header_field::openingDate, header_field::yearLabel,
    header_field::closedMonths, header_field::categoryLow, header_field::categoryHigh,
    header_field::categoryFirst, header_field::categoryLast, header_field::fiscalStartDay,
    header_field::februaryDays, header_field::digitOverflow, header_field::newestTransaction,
    header_field::newestTransactionDay, header_field::februaryDifference, header_field::ledgerBalance,
    header_field::monthEnds, header_field::oldestTransaction, header_field::longestDescription,
    header_field::accountEntries, header_field::transactionFreeHead, header_field::budgetCount,
    header_field::formatVersion, header_field::budgetFreeHead, header_field::createdDate,
    header_field::createdTime,
};
inline constexpr std::array kAccountFields{
    account_field::key, account_field::description, account_field::unused36, account_field::inactiveMonth,
    account_field::openCount, account_field::broughtForward, account_field::current, account_field::later,
    account_field::oldestLink, account_field::closedCount, account_field::activeFrom,
    account_field::budgetOrOpening, account_field::budgetRecord, account_field::monthEnd,
    account_field::categoryDigit,
};
inline constexpr std::array kBudgetFields{budget_field::key, budget_field::owner, budget_field::budget};
// oldCheckNumber is left out because it shares its bytes with checkNumber.
inline constexpr std::array kTransactionFields{
    transaction_field::date, transaction_field::firstKey, transaction_field::secondKey,
    transaction_field::amount, transaction_field::description, transaction_field::checkNumber,
};

inline constexpr RecordLayout kHeaderLayout{"LedgerHeader", ".GL record 1", kHeaderLength, kHeaderFields,
    "Bytes 191..255 are not used. Modules other than the main one rewrite only bytes 0..172 and "
    "keep the rest as the file holds it."};
inline constexpr RecordLayout kAccountLayout{"AccountRecord / CategoryRecord", ".ACD", kAccountLength, kAccountFields,
    "Records 1..4 are the category records of INCOME, EXPENSE, ASSET and LIABILITY; records 5 and up "
    "the accounts. Bytes 179..199 are not used."};
inline constexpr RecordLayout kBudgetLayout{"BudgetRecord", ".BUG", kBudgetLength, kBudgetFields,
    "Records 1 and 2 hold the monthly budget totals of INCOME and EXPENSE. Bytes 104..127 are not used."};
inline constexpr RecordLayout kTransactionLayout{"TransactionRecord", ".TRD", kTransactionLength, kTransactionFields,
    "One record per transaction slot. Byte 63 is not used."};

// Same order as LedgerFile values 0..3: header, accounts, budgets, transactions.
inline constexpr std::array<const RecordLayout*, 4> kLedgerLayouts{&kHeaderLayout, &kAccountLayout, &kBudgetLayout,
                                                                    &kTransactionLayout};

// Evaluated during compilation, so a table that fails the test stops the build before any ledger
// is written with it.
static_assert(layout_is_sound(kHeaderLayout) && layout_is_sound(kAccountLayout) &&
              layout_is_sound(kBudgetLayout) && layout_is_sound(kTransactionLayout));

// The two index files: numbers in plain decimal separated by commas or line
// ends (ledger/index.cpp reads and writes them).
inline constexpr std::array kAccountIndexItems{
    TextItem{1, 1, "indexNumber", "number", "", "main number x 100 + sub-account number (10005 for 100.05)"},
    TextItem{1, 2, "record", "integer", "", "account record number; negative for a recyclable entry"},
    TextItem{1, 3, "head", "integer", "", "signed link to the account's newest transaction (0 = none)"},
};
// The order matches parse_transaction_index(): the day, then an older and a newer link for each
// chain. "37,12,0,-15,9,0,0" gives day 37, older links 12, -15, 0 and newer links 0, 9, 0. The
// static_assert in index.cpp checks only that there are seven items, so two swapped rows would go
// unnoticed.
inline constexpr std::array kTransactionIndexItems{
    TextItem{1, 1, "day", "integer", "", "fiscal day number of the transaction (0 = free slot)"},
    TextItem{2, 1, "older1", "integer", "", "date chain: older link (on a free slot the next free slot)"},
    TextItem{2, 2, "newer1", "integer", "", "date chain: newer link (on a free slot the previous free slot)"},
    TextItem{3, 1, "older2", "integer", "", "chain of the first account: signed older link"},
    TextItem{3, 2, "newer2", "integer", "", "chain of the first account: signed newer link"},
    TextItem{4, 1, "older3", "integer", "", "chain of the second account: signed older link"},
    TextItem{4, 2, "newer3", "integer", "", "chain of the second account: signed newer link"},
};

// Amount fields (MBF doubles), element k of an array.
double get_mbf(const uint8_t* rec, const Field& f, int k = 0);
// Writes v unless the bytes there already read as v (keeps exact bytes).
void put_mbf(uint8_t* rec, const Field& f, double v, int k = 0);

}  // namespace kes

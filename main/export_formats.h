// The export files: the seven formats, the field lists, the number rule,
// the records of accounts, budgets and transactions in each format, and the
// dBASE II and dBASE III headers. Plain functions over plain rows; the
// export screens (export.cpp) gather the rows from the ledger and write the
// file.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kes {

enum class ExportKind { Accounts, Budgets, Transactions };
enum class ExportFormat : int { Dbase2 = 1, Dbase3 = 2, Sdf = 3, Con = 4, Mmf = 5, Cdf = 6, Prn = 7 };
constexpr int kExportFormats = 7;

// Menu text (hot letter first) and file extension of format item 1..7.
const char* export_menu_text(ExportFormat f);
const char* export_extension(ExportFormat f);
inline bool is_dbase(ExportFormat f) { return f == ExportFormat::Dbase2 || f == ExportFormat::Dbase3; }

// The number rule: "0.00" below half a cent; otherwise the magnitude plus
// 0.005 with its integer digits (none for a value below 1), a point and two
// decimals cut, "-" in front of a negative value; a text longer than the
// width becomes width nines; right-aligned in the width.
std::string export_number(double v, int width);

struct ExportField {
    std::string name;
    char type;  // 'N' or 'C'
    int width;
    int decimals;
};
// 17 fields for accounts and budgets, 6 for transactions (fields 5 and 6
// named DEBIT and CREDIT with debitCredit, else TO and FROM).
std::vector<ExportField> export_fields(ExportKind k, bool debitCredit);
// 1 (the delete flag) + the sum of the widths: 209 or 77.
int export_record_length(ExportKind k);

// One account or budget record.
struct AccountExportRow {
    bool inactive = false;
    std::string key;           // "101.00"
    int category = 1;          // 1..4
    std::string description;
    double first = 0;          // OPEN (accounts) or ANNUAL (budgets)
    std::array<double, 13> periods{};  // [1..12]
};
// One side of a transaction.
struct TransactionExportRow {
    int year2 = 0;             // 0..99
    int month = 1, day = 1;
    std::string description;
    double checkNumber = 0;
    std::string key;           // the side's account key
    int side = 1;              // 1 first account (DEBIT / TO), 2 second
    double amount = 0;
};

// The record in the format, with its line end (none for dBASE and CON).
std::string account_record(const AccountExportRow& r, ExportFormat f);
std::string transaction_record(const TransactionExportRow& r, ExportFormat f);

// Field texts at their full widths.
std::string export_date_text(int year2, int month, int day);  // "93.1221"
std::string export_check_text(double checkNumber);            // 7 characters

struct DbaseDate { int year2 = 0, month = 1, day = 1; };
// The header of a dBASE II (521 bytes) or dBASE III (32 n + 33 bytes) file.
std::string dbase_header(ExportFormat f, const std::vector<ExportField>& fields, uint32_t records, DbaseDate today);
// True when an existing dBASE file image of format f has the record layout
// of fields: their number, types, widths and decimals, the header length
// and the record length, in a file at least as long as that header (names
// and data addresses are not compared).
bool dbase_layout_matches(const std::string& file, ExportFormat f, const std::vector<ExportField>& fields);
// Record count in an existing dBASE file image of format f (0 when too short).
uint32_t dbase_record_count(const std::string& file, ExportFormat f);
// Rewrites the first 6 (dBASE II) or 8 (dBASE III) bytes: version, record
// count, date.
void dbase_set_count(std::string& file, ExportFormat f, uint32_t records, DbaseDate today);

}  // namespace kes

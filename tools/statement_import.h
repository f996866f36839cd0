// A bank statement (CSV, OFX or QIF) turned into transactions: the statement
// read under its layout options, each line's other account taken from a
// rules file, every line checked under the transaction form's rules, lines
// already on file or already imported found, and the rest posted as one
// batch of the ledger store. The same lines can instead be reconciled with
// the bank account as the RECONCILE screen does it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ledger/files.h"
#include "ledger/ledger_state.h"

namespace kes {

enum class StatementFormat { Detect, Csv, Ofx, Qif };

struct ImportOptions {
    std::string bankKey;          // the bank account: a positive amount is money into it
    std::string otherKey;         // for lines no rule matches ("" : such lines stop the import)
    std::string dateCol = "Date", descriptionCol = "Description", amountCol = "Amount";
    std::string debitCol, creditCol;  // instead of one amount column: money out, money in
    std::string checkCol;         // a column of check numbers ("" : none)
    std::string dateFormat;       // strftime form; "" : ISO for CSV, month first for QIF
    char separator = ',';
    bool decimalComma = false;
    int skip = 0;                 // lines before the header (or the data)
    bool header = true;           // the first line read is a header row
    bool allowDuplicates = false;
    bool mainAccountPosting = true;  // the settings' main account posting option
    StatementFormat format = StatementFormat::Detect;
    std::string encoding;         // "" : the statement must be UTF-8; else utf-8, latin1, cp1252 or cp437
    // the settings' tax split, for lines of rules that carry GST
    bool gstOn = false;
    double gstRate = 0;
    std::string gstKey;
};

struct ImportLine {
    int row = 0;                  // line number in the statement file
    std::string dateText;         // as in the statement
    std::string isoDate;          // "YYYY-MM-DD"
    std::string date;             // "MM-DD"
    int fiscalDay = 0;
    int64_t cents = 0;            // signed: positive into the bank account
    std::string description;      // as stored (code page 437, at most 30)
    std::string shown;            // the statement's description (UTF-8)
    std::string fitid;            // the bank's id of the line ("" : none)
    double checkNumber = 0;       // 0 : none
    std::map<std::string, std::string> columns;  // lower-case column name -> text, for the rules
    std::string otherKey;         // "" when no rule matched and there is no --other
    bool gst = false;             // the rule says the line carries GST: split on posting
    std::string firstKey, secondKey;
    bool duplicate = false;       // already on file or already imported: skipped
    bool remembered = false;      // found in the remembered lines
    bool onFile = false;          // its transaction is on file
    int onFileSlot = 0;           // that transaction's slot
};

struct ImportPlan {
    std::string format;                  // "CSV", "OFX" or "QIF"
    std::vector<ImportLine> lines;
    std::vector<std::string> errors;     // "row 7, Amount: '12,3x' is not a number"
    int closedMonthRefusals = 0;         // of the errors: new lines in closed months
    std::vector<int> unmatched;          // indexes into lines
    std::optional<int64_t> closingBalance;  // the statement's own (OFX LEDGERBAL)
    int periodStart = 0;                 // fiscal day the statement starts on (0: its first line's)
    std::string bank;                    // the bank account's normalised key
    bool gstSplit = false;               // lines of GST rules are split on posting
    double gstRate = 0;                  // per cent
    std::string gstKey;                  // the tax account
    int to_post() const {
        int n = 0;
        for (const auto& l : lines) n += l.duplicate ? 0 : (l.gst && gstSplit ? 2 : 1);
        return n;
    }
    bool nothing() const { return lines.empty() && errors.empty(); }  // a statement without lines
    bool refused() const { return !errors.empty() || !unmatched.empty(); }
};

// Reads and checks everything; writes nothing. remembered is the text of
// the remembered-lines file ("" when there is none).
ImportPlan plan_import(LedgerFiles& F, const OpenLedger& L, const std::string& statement,
                       const std::string& rules, const ImportOptions& options, const std::string& remembered = "");

// The table the dry run shows.
std::string import_table(const ImportPlan& plan);

// Rule lines that would match each line no rule matches, ready to paste
// into the rules file (ACCOUNT to be replaced by the account's key).
std::string suggested_rules(const ImportPlan& plan);

// Posts every line that is not a duplicate as one batch (with its tax
// split where its rule says so). Returns the number of transactions
// posted. Throws std::runtime_error when the plan is refused or the
// transactions do not all fit (nothing is posted then).
int apply_import(LedgerFiles& F, OpenLedger& L, const ImportPlan& plan);

// The remembered-lines file beside the ledger: its name, and its text once
// the plan's lines are imported (every line posted or found on file).
std::string remembered_file_name(const std::string& ledgerName);
std::string remembered_after(const std::string& remembered, const ImportPlan& plan);
// Puts the new text of the remembered-lines file in place whole; after the
// ledger's batch, so that a stop between the two leaves lines on file that
// are found again by their content.
void save_remembered(const std::filesystem::path& file, const std::string& text);

// The statement's amount forms: "-1,234.56", "$12.34", "(12.34)", "12.34-",
// "1 234,56" (with decimalComma). False when it is no amount.
bool parse_statement_amount(const std::string& text, bool decimalComma, int64_t* cents);

// --- reconciling the bank account with the statement -------------------------

struct ReconcileItem {
    std::string date;      // ISO
    std::string description;  // UTF-8
    double checkNumber = 0;
    int64_t cents = 0;     // signed for the account as the RECONCILE screen shows it
    int row = 0;           // statement row (0 for an entry on file)
};
struct Reconciliation {
    std::string account;   // "801.00 BANK"
    std::vector<ReconcileItem> matched;      // statement lines with their entry on file
    std::vector<ReconcileItem> notOnFile;    // statement lines --apply would add
    std::vector<ReconcileItem> outstanding;  // entries on file not on the statement
    int64_t current = 0, deposits = 0, checks = 0, statement = 0;  // the screen's four figures
    bool liability = false;                  // charges and payments instead of deposits and checks
    std::optional<int64_t> closing;          // the statement's closing balance
    int64_t difference() const { return closing ? *closing - statement : 0; }
};
// Days apart a statement line and an entry on file may be and still match.
constexpr int kReconcileDays = 4;
Reconciliation reconcile_statement(LedgerFiles& F, const OpenLedger& L, const ImportPlan& plan,
                                   std::optional<int64_t> closing);
std::string reconcile_text(const Reconciliation& r);
std::string reconcile_csv(const Reconciliation& r);

}  // namespace kes

// A bank statement (CSV) turned into transactions: the statement read under
// its layout options, each line's other account taken from a rules file,
// every line checked under the transaction form's rules, lines already on
// file found, and the rest posted as one batch of the ledger store.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ledger/files.h"
#include "ledger/ledger_state.h"

namespace kes {

struct ImportOptions {
    std::string bankKey;          // the bank account: a positive amount is money into it
    std::string otherKey;         // for lines no rule matches ("" : such lines stop the import)
    std::string dateCol = "Date", descriptionCol = "Description", amountCol = "Amount";
    std::string debitCol, creditCol;  // instead of one amount column: money out, money in
    std::string dateFormat = "%Y-%m-%d";
    char separator = ',';
    bool decimalComma = false;
    int skip = 0;                 // lines before the header (or the data)
    bool header = true;           // the first line read is a header row
    bool allowDuplicates = false;
    bool mainAccountPosting = true;  // the settings' main account posting option
};

struct ImportLine {
    int row = 0;                  // line number in the statement file
    std::string dateText;         // as in the statement
    std::string date;             // "MM-DD"
    int fiscalDay = 0;
    int64_t cents = 0;            // signed: positive into the bank account
    std::string description;      // as stored (code page 437, at most 30)
    std::string shown;            // the statement's description (UTF-8)
    std::string otherKey;         // "" when no rule matched and there is no --other
    std::string firstKey, secondKey;
    bool duplicate = false;       // already on file: skipped
};

struct ImportPlan {
    std::vector<ImportLine> lines;
    std::vector<std::string> errors;     // "row 7, Amount: '12,3x' is not a number"
    std::vector<int> unmatched;          // indexes into lines
    int to_post() const {
        int n = 0;
        for (const auto& l : lines) n += l.duplicate ? 0 : 1;
        return n;
    }
    bool refused() const { return !errors.empty() || !unmatched.empty(); }
};

// Reads and checks everything; writes nothing.
ImportPlan plan_import(LedgerFiles& F, const OpenLedger& L, const std::string& statement,
                       const std::string& rules, const ImportOptions& options);

// The table the dry run shows.
std::string import_table(const ImportPlan& plan);

// Posts every line that is not a duplicate as one batch. Returns the number
// posted. Throws std::runtime_error when the plan is refused or the
// transactions do not all fit (nothing is posted then).
int apply_import(LedgerFiles& F, OpenLedger& L, const ImportPlan& plan);

}  // namespace kes

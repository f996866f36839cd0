// The transaction form: six fields on rows 3 to 8, the ledger balance and
// year figures (adding) or the help box (editing, copying), and the lower
// display (recorded-transactions strip or chart windows).
#pragma once
#include <array>
#include <functional>
#include <string>

#include "ledger/transaction_rules.h"
#include "ledger/records.h"

namespace kes {

class LedgerFiles;

enum class FormMode { Add, Edit, Copy };

// Field numbers.
enum FormField : int { kFieldDate = 1, kFieldDescription, kFieldAmount, kFieldFirst, kFieldSecond,
                       kFieldCheck };

// Values kept while the form is open (arrays indexed by field 1..6, sides 1..2).
struct FormValues {
    std::array<std::string, 7> text{};
    std::array<bool, 7> done{};
    std::array<bool, 7> changed{};
    std::array<std::string, 3> key{};   // normalised account keys, "" none
    std::array<int, 3> category{};
    int fiscalDay = 0;
    std::string monthFirst;  // "MM-DD"
};

// Account adding started from the form: the path of the account screen and
// the number to fill in ("" for none).
using AddAccountsFn = std::function<void(const std::string& path, const std::string& number)>;

struct FormContext {
    LedgerFiles* files = nullptr;
    FormMode mode = FormMode::Add;
    std::string path;               // title row, e.g. "TRANSACTIONS>ADD"
    bool f7 = false;                // reached through the TRANSACTIONS menu
    std::string accountsPath;       // path of account adding from here
    AddAccountsFn addAccounts;      // empty: F7 is not offered
    bool hasReference = false;
    TransactionRecord reference;    // offered to the ditto key
};

EntryOptions entry_options();

// The form's values of a stored transaction (all fields done).
FormValues form_values_of(LedgerFiles& F, const TransactionRecord& rec, int fiscalDay);
// The record the form's values describe (amount rounded, keys "" for none).
TransactionRecord record_of_form(const FormValues& v);

// Draws rows 1 to 13 (title, labels, values, balance panel or help box).
void draw_form(const FormContext& c, const FormValues& v);
// Fills the form from field start. Returns the key that ended it: kKeyEsc,
// kKeyEnter, or (editing, copying) kKeyPgUp, kKeyPgDn, kKeyCtrlPgUp, kKeyCtrlPgDn.
// Every key but Esc and the Ctrl forms means the values are complete and valid.
int fill_form(const FormContext& c, FormValues& v, int start);

// Lower display (rows 14 to 24): true while the chart windows are shown,
// remembered in the state block (workCounter).
bool chart_windows_shown();
void draw_lower_display(LedgerFiles& F);
// Writes a recorded transaction's summary (rec, in slot) on row 24 of the strip.
void show_summary(LedgerFiles& F, const TransactionRecord& rec, int slot);
// The strip after a change elsewhere: the lines of a deleted transaction go,
// those of an edited one show it as it is now (redrawn when next shown).
void forget_summary(int slot);
void update_summary(int slot, const TransactionRecord& rec);
// Forgets the strip's lines (a new ADD starts with an empty strip).
void clear_strip();

// Side names of the notation: "DEBIT"/"CREDIT" or "  TO "/" FROM ".
std::string side_name(int side);

}  // namespace kes

// Chart of accounts model: account keys and numbers, categories,
// the sign table, the AccountIndex (search, insertion, removal) and posting.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "ledger/ledger_state.h"
#include "ledger/records.h"

namespace kes {

class LedgerFiles;

enum Category : int { kNoCategory = 0, kIncome = 1, kExpense = 2, kAsset = 3, kLiability = 4 };
inline const char* const kCategoryNames[5] = {"", "INCOME", "EXPENSE", "ASSET", "LIABILITY"};

// The shared sign table, entry number 4 * (side - 1) + category,
// stored from index 0: the launcher copies it into the state block.
constexpr std::array<int16_t, 8> kSignTable{-1, 1, 1, -1, 1, -1, -1, 1};
// side 1 = first account (TO / DEBIT), 2 = second (FROM / CREDIT)
constexpr int sign_of(int side, int category) { return kSignTable[4 * (side - 1) + category - 1]; }

// --- account numbers --------------------------------------------------------

// The typed number normalised to its key: "5.1" -> "005.10", "123" ->
// "123.00", "5.01" -> "005.01". Spaces around are ignored. "" when the text
// is not a number (empty, a sign, letters, two points) or a part has more
// digits than its width ("1000", "1.234"; zeros that do not count aside).
std::string normalize_account_key(const std::string& typed);
// Index number main * 100 + sub of a key "MMM.SS" (510 for "005.10"); -1
// when the key is not of that form ("DELETE", spaces). "000.00" is 0.
int account_number_of_key(const std::string& key);
// Key of an index number: 510 -> "005.10".
std::string key_of_account_number(int number);
inline int main_number(int number) { return number / 100; }
inline int sub_number(int number) { return number % 100; }
inline bool is_main_account(int number) { return number % 100 == 0; }
constexpr const char* kNoAccountKey = "000.00";
constexpr int kNetIncomeAccount = 99900;  // 999.00 ACCUMULATED NET INCOME

// Category 1..4 whose range holds the main number, 0 when none.
int category_of(const OpenLedger& L, int mainNumber);
inline int category_of_number(const OpenLedger& L, int number) { return category_of(L, number / 100); }
inline bool is_income_or_expense(int category) { return category == kIncome || category == kExpense; }

// --- the AccountIndex ---------------------------------------------------------

inline int index_number_at(const OpenLedger& L, int pos) {
    return static_cast<int>(L.accountNumbers[pos]);
}
// Positions 1..live are the live accounts: the last position of the highest
// category that has any (0 when none).
int live_account_count(const OpenLedger& L);

struct FindResult {
    bool found;
    int position;  // found: the position; not found: the position after which it belongs
};
// Binary search inside category c's run ("Finding an account").
FindResult find_account(const OpenLedger& L, int category, int number);
// Position of a live account by number (any category), 0 when absent.
int lookup_account(const OpenLedger& L, int number);
int lookup_account_key(const OpenLedger& L, const std::string& key);
// AccountRecord number of live position pos.
inline int record_of_position(const OpenLedger& L, int pos) { return L.accountRecords[pos]; }
// The account head (signed newest link) of AccountRecord r (5..304).
inline int16_t& account_head(OpenLedger& L, int record) { return L.accountNewest[record - 4]; }
inline int16_t account_head(const OpenLedger& L, int record) { return L.accountNewest[record - 4]; }

// The index entry after pos (within its category) has the same main number.
bool has_sub_accounts(const OpenLedger& L, int pos);
// Position of the main account of the sub-account at pos (0 when pos is a
// main account or its main is missing).
int main_account_position(const OpenLedger& L, int pos);

// Inserts number/record after position q ("Inserting an index
// entry", steps 1..4 in memory; the caller rewrites the header). reuse: a
// recyclable entry (at live + 1) is taken over.
void insert_index_entry(OpenLedger& L, int number, int record, int q, bool reuse);
// Moves the entry at live position pos past the live accounts, negated
// ("Removing an index entry", in memory).
void remove_index_entry(OpenLedger& L, int pos);

// --- posting -----------------------------------------------------------------

// Closed months: 12 when the year is closed, else currentMonth - 1 (the
// state's closedMonths field is kept equal to this by the store).
inline int closed_months(const OpenLedger& L) {
    int c = L.yearClosed != 0 ? 12 : L.currentMonth - 1;
    return c < 0 ? 0 : (c > 12 ? 12 : c);
}

// Where a posting on fiscal day t lands.
struct PostingPeriod {
    enum Kind { Closed, Current, Later } kind;
    int month;  // fiscal month 1..13 of t
};
PostingPeriod posting_period(const OpenLedger& L, int t);

// The calendar values derived from closedMonths and monthEnds:
// currentMonth, yearClosed, currentMonthStart, currentMonthEnd, nextMonthEnd,
// daysInYear. A closed year keeps the days after the year end open (as month
// close leaves it): current period = fiscal month 13.
void derive_calendar(OpenLedger& L);

// Posts signed amount a on fiscal day t to the account at position p, with
// direction d (+1 post, -1 unpost); writes the records.
void post_amount(LedgerFiles& F, OpenLedger& L, int p, double a, int t, int d, bool editClosedMonths);
// Posts a transaction (amount A, fiscal day t, positions p1, p2; 0 = side
// absent) with direction d; the ledger balance changes by -A (side 1) and
// +A (side 2), times d.
void post_transaction(LedgerFiles& F, OpenLedger& L, double A, int t, int p1, int p2, int d,
                      bool editClosedMonths);

// Digit-overflow count of an amount: times its rounded magnitude reaches
// 100000, 1000000, ...
int digit_overflow_of(double amount);

// Applies an opening amount or annual budget v (and, for income and expense
// accounts, the caller's monthly budget amounts, entries 1..12) to the account
// at position p, its main account and its category. Allocates the
// BudgetRecord of an income or expense account that has none.
void apply_opening_amount(LedgerFiles& F, OpenLedger& L, int p, double v,
                          const std::array<double, 13>& monthly);

}  // namespace kes

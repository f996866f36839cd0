// The journal of transactions, the chart of accounts list, the flow of cash
// and the budget projection: their figures as plain functions over the
// records and indexes, and the report routines that lay them out.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "ledger/calendar.h"
#include "ledger/ledger_state.h"
#include "ledger/records.h"
#include "reports/figures.h"

namespace kes {

class LedgerFiles;

// ---- journal of transactions ------------------------------------------------

// Categories a journal shows, as a bit per category (bit c for category c).
using CategoryMask = unsigned;
constexpr CategoryMask category_bit(int c) { return 1u << c; }

// The months the journal offers: first..last, or none when the ledger has
// no transaction or its oldest lies beyond the fiscal year.
struct JournalMonths {
    bool any = false;
    int first = 1;
    int last = 1;
};
JournalMonths journal_months(const OpenLedger& L);

// The category menu: item text (hot letter first) and its categories.
struct JournalCategoryItem {
    const char* text;
    CategoryMask mask;
};
extern const std::array<JournalCategoryItem, 7> kJournalCategories;

// One account line of a block: the side's key as recorded, the account's
// description ("ACCOUNT NOT FOUND" when the chart no longer has it).
struct JournalAccountLine {
    int side = 1;  // 1 first (TO / DEBIT), 2 second (FROM / CREDIT)
    std::string key;
    std::string description;
};
struct JournalBlock {
    int slot = 0;
    TransactionRecord transaction;
    std::vector<JournalAccountLine> lines;  // only lines of chosen categories
};
struct Journal {
    bool any = false;  // the month has a transaction (of any category)
    std::vector<JournalBlock> blocks;
    double first = 0;   // T1
    double second = 0;  // T2
};
// The transactions of fiscal month p in date order, along the date chain.
// A transaction none of whose accounts is of the chosen categories makes
// no block.
Journal journal(const LedgerFiles& F, const OpenLedger& L, const Chart& chart, int p, CategoryMask cats);

// ---- chart of accounts list -------------------------------------------------

struct ListRow {
    enum Kind { CategoryHead, NoAccounts, Account, TotalRule, Total, CategoryEnd } kind;
    int category = 0;
    int entry = -1;     // chart entry of an Account row
    double amount = 0;  // the offset-72 figure, or the category total
};
// The rows of the list for the categories in cats (ascending).
std::vector<ListRow> account_list(const Chart& chart, const Selection& sel, CategoryMask cats, bool includeSubs);

// ---- flow of cash --------------------------------------------------------------

struct CashFlowRow {
    int month = 0;         // fiscal month
    MonthDay start{1, 1};  // first calendar day
    MonthDay end{1, 1};    // last calendar day
    double income = 0, expense = 0, difference = 0, asset = 0;
};
struct CashFlow {
    std::vector<CashFlowRow> months;
    double income = 0, expense = 0, difference = 0, asset = 0;  // year to date
};
// categoryTotals[c][m]: the CategoryRecords' activity of fiscal month m.
CashFlow cash_flow(const OpenLedger& L, const std::array<std::array<double, 13>, 5>& categoryTotals);
// "   JAN (JAN 1 to JAN 31)..": the month's label with its calendar days.
std::string cash_flow_label(const CashFlowRow& row);

// ---- budget projection ------------------------------------------------------------

struct Projection {
    double actual = 0;     // A
    double projected = 0;  // P
    double budget = 0;     // B
};
// budgetToDate: the account's monthly budgets of months 1..C summed (D).
Projection project_account(const AccountRecord& r, double budgetToDate, int C, bool yearClosed);
// D of every chart entry (0 for an account without a BudgetRecord).
std::vector<double> budgets_to_date(const LedgerFiles& F, const Chart& chart, int C);

struct ProjRow {
    enum Kind { CategoryHead, NoAccounts, Account, GroupHead, Residual, GroupRule, GroupTotal, CategoryTotal, Net } kind;
    int category = 0;
    int entry = -1;
    Projection figures;
};
struct BudgetProjection {
    std::vector<ProjRow> rows;
    Projection income, expense;  // the category sums
};
BudgetProjection budget_projection(const Chart& chart, const std::vector<double>& budgetToDate, const Selection& sel,
                                   int C, bool yearClosed, bool includeSubs);
// The column date, month first ("MM-DD").
std::string projection_date(const LedgerFiles& F, const OpenLedger& L);

// ---- the report routines ------------------------------------------------------------

// The journal's month and category menus (from the REPORTS menu).
void journal_menus();
// One journal: fiscal month p, category item k (0-based in kJournalCategories).
void run_journal(int p, int k);
bool journal_report(const Journal& j);

// The chart-of-accounts category menu (a recovery point of the module's
// error trap), and one list.
void account_list_menu();
void run_account_list(CategoryMask cats);

void run_cash_flow();
void run_budget_projection();

}  // namespace kes

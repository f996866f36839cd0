// The figures of the trial balance and the balance sheet, computed from the
// account records alone. The report layouts turn these rows into lines.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "ledger/ledger_state.h"
#include "ledger/records.h"

namespace kes {

class LedgerFiles;

// One live account of the chart, in index order.
struct ChartEntry {
    int position = 0;   // index position (slot)
    int number = 0;     // main * 100 + sub
    int category = 0;   // 1..4
    AccountRecord record;
    bool is_main() const { return number % 100 == 0; }
    int main() const { return number / 100; }
};
using Chart = std::vector<ChartEntry>;

// Reads the records of every live account.
Chart load_chart(const LedgerFiles& F, const OpenLedger& L);

// The months as the reports see them.
struct MonthView {
    int current = 1;       // C
    int closedMonths = 0;
    bool yearClosed = false;
};
MonthView month_view(const OpenLedger& L);

// ---- trial balance --------------------------------------------------------

struct TbFigures {
    double beginning = 0;
    double current = 0;
    double ending = 0;
};
TbFigures trial_balance_figures(const AccountRecord& r, int category, int p, const MonthView& m);
inline bool credit_side(int category) { return category == 1 || category == 4; }

struct TbRow {
    enum Kind { Account, GroupHead, Residual } kind = Account;
    int entry = 0;        // index into the chart
    TbFigures figures;    // not used for GroupHead
};
struct TrialBalance {
    std::vector<TbRow> rows;  // in print order, categories income..liability
    // beginning, current, ending: debit and credit
    double debit[3] = {0, 0, 0};
    double credit[3] = {0, 0, 0};
};
TrialBalance trial_balance(const Chart& chart, int p, const MonthView& m, bool includeSubs);

// ---- balance sheet ----------------------------------------------------------

// Balance at the end of fiscal month p.
double balance_at(const AccountRecord& r, int p, const MonthView& m);

// Selection flags per index position 1..kMaxAccounts, -1 selected, 0 not:
// the state block's accountSelected.
using Selection = std::array<int16_t, kMaxAccounts + 1>;
bool selected(const Selection& sel, int position);

struct BsRow {
    enum Kind { CategoryHead, NoAccounts, Account, GroupHead, Residual, GroupRule, GroupTotal, CategoryTotal } kind;
    int category = 0;
    int entry = -1;       // chart entry for account rows
    double amount = 0;
};
struct BalanceSheet {
    std::vector<BsRow> rows;
    double assets = 0;
    double liabilities = 0;
    double netIncome = 0;
};
BalanceSheet balance_sheet(const Chart& chart, const OpenLedger& L, const Selection& sel, int p,
                           const MonthView& m, bool includeSubs);

// The account filter of the account-based reports: false (skip) when the
// account is not selected or is a sub-account while sub-accounts are
// excluded. A main account that passes becomes the current main account.
struct AccountFilter {
    const Selection* sel = nullptr;
    bool includeSubs = true;
    int currentMain = -1;
    bool use(const ChartEntry& e);
    // the counting rule: a main account, or a sub-account whose main
    // account was not itself listed
    bool counts(const ChartEntry& e) const { return e.is_main() || e.main() != currentMain; }
};

}  // namespace kes

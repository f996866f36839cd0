/*
 * Computes the rows and amounts of reports that set two account categories against each other in
 * three columns. three_column_period turns a menu item into a period; three_column_table then goes
 * through the chart category by category, gets x1 and x2 of an account from three_column_figures
 * and appends rows in print order. The third column is derived from the first two by third_column,
 * for accounts, remainders, category sums and the net alike, and is not itself added up. Budgets
 * are matched to the chart by index, so they must be loaded from the same chart.
 */
#include "reports/monthly.h"

#include <cmath>

#include "ledger/chart.h"
#include "ledger/files.h"
#include "ledger/money.h"

namespace kes {

const ThreeColumnSpec& three_column_spec(ThreeColumnKind k) {
    static const ThreeColumnSpec specs[4] = {
        {"Income & Expense Report", 1, 2, false, 1},
        {"Asset & Liability Report", 3, 4, false, 1},
        {"Change in Net Asset Value", 3, 4, true, 1},
        {"Budget Comparison", 1, 2, true, -1},
    };
    return specs[static_cast<int>(k)];
}

ChartBudgets load_budgets(const LedgerFiles& F, const Chart& chart) {
    // One slot per chart entry, at the same index. A slot stays empty when the account has no
    // usable budget record, and its budget column is then zero.
    ChartBudgets out(chart.size());
    const int count = F.record_count(LedgerFile::Budgets);
    for (size_t i = 0; i < chart.size(); ++i) {
        const ChartEntry& e = chart[i];
        const int b = e.record.budgetRecord;
        // records 1 and 2 are the category totals
        if (!is_income_or_expense(e.category) || b < 3 || b > count) continue;
        out[i] = F.read_budget(b).budget;
    }
    return out;
}

ThreeColumnPeriod three_column_period(ThreeColumnKind k, int item, const MonthView& m) {
    ThreeColumnPeriod p{item, false};
    if (k != ThreeColumnKind::CompareBudgets) return p;
    // Year to date follows the months in the menu: with month 5 current the months run to 6 and
    // item 7 is year to date; with month 12 current it is item 13. A closed year has no extra
    // item, so month 12 stands for it.
    if (m.yearClosed) p.yearToDate = item == 12;
    else p.yearToDate = item == (m.current == 12 ? 12 : m.current + 1) + 1;
    return p;
}

bool three_column_left_out(ThreeColumnKind k, const AccountRecord& r, const ThreeColumnPeriod& p) {
    return k != ThreeColumnKind::NetAssetValue && r.activeFrom > p.p;
}

double third_column(ThreeColumnKind k, double x1, double x2) {
    const ThreeColumnSpec& s = three_column_spec(k);
    if (!s.changeMode) return add_cents(x1, x2);
    // Budget Comparison has sign -1, so a budget of 100 against an actual 80 gives -1 * (80 - 100)
    // = 20.
    return round_cents(s.sign * add_cents(x2, -x1));
}

std::string three_column_mark(ThreeColumnKind k, const AccountRecord& r, const ThreeColumnPeriod& p) {
    if (r.inactiveMonth <= 0) return "  ";
    if (k == ThreeColumnKind::NetAssetValue || r.inactiveMonth <= p.p) return "* ";
    return "  ";
}

namespace {
size_t ix(int m) { return static_cast<size_t>(m); }

// Balance at the end of the year so far: brought forward, and the open
// months' activity while the year is open.
double balance_so_far(const AccountRecord& r, const MonthView& m) {
    double x = r.broughtForward;
    if (!m.yearClosed) {
        x = add_cents(x, r.current);
        // With month 12 current, later activity belongs to month 13, the next year, and stays out.
        if (m.current < 12) x = add_cents(x, r.later);
    }
    return x;
}
}  // namespace

ThreeFigures three_column_figures(ThreeColumnKind k, const AccountRecord& r, const std::array<double, 13>* budget,
                                  int category, const ThreeColumnPeriod& period, const MonthView& m) {
    ThreeFigures f;
    const int p = period.p;
    const int C = m.current;
    switch (k) {
    case ThreeColumnKind::IncomeExpense:
    case ThreeColumnKind::AssetLiability:
        // For income and expense budgetOrOpening is not an opening balance, so their year starts
        // from zero.
        if (p == 1) f.x1 = is_income_or_expense(category) ? 0.0 : r.budgetOrOpening;
        else f.x1 = r.monthEnd[ix(p - 1)];
        // Month ends are running balances, so a month's activity is a difference: 300 at the end
        // of month 2 and 450 at the end of month 3 give 300 open, 150 for month 3 and 450 close.
        if (p < C) {
            f.x2 = add_cents(r.monthEnd[ix(p)], -f.x1);
        } else if (m.yearClosed) {
            f.x2 = add_cents(r.broughtForward, -f.x1);
        } else if (p == C) {
            f.x1 = r.broughtForward;
            f.x2 = r.current;
        } else {
            f.x1 = add_cents(r.broughtForward, r.current);
            f.x2 = r.later;
        }
        break;
    case ThreeColumnKind::NetAssetValue:
        f.x1 = r.budgetOrOpening;
        f.x2 = balance_so_far(r, m);
        break;
    case ThreeColumnKind::CompareBudgets:
        if (period.yearToDate) {
            // Budgets run one month past the current one because balance_so_far also takes in
            // later activity: with month 5 current, months 1 to 6 are summed. From month 12 both
            // stop at the year's end.
            if (budget)
                for (int mo = 1; mo <= std::min(C + 1, 12); ++mo) f.x1 = add_cents(f.x1, (*budget)[ix(mo)]);
            f.x2 = balance_so_far(r, m);
        } else {
            // The open month is tested before p == 1, so an open month 1 takes its activity from
            // current and not from a month end.
            if (p == C && !m.yearClosed) f.x2 = r.current;
            else if (p == C + 1) f.x2 = r.later;
            else if (p == 1) f.x2 = r.monthEnd[1];
            else f.x2 = add_cents(r.monthEnd[ix(p)], -r.monthEnd[ix(p - 1)]);
            if (budget && p <= 12) f.x1 = (*budget)[ix(p)];
        }
        break;
    }
    f.x3 = third_column(k, f.x1, f.x2);
    return f;
}

namespace {
void add_to(ThreeFigures& s, const ThreeFigures& f) {
    s.x1 = add_cents(s.x1, f.x1);
    s.x2 = add_cents(s.x2, f.x2);
}
}  // namespace

ThreeColumnTable three_column_table(ThreeColumnKind k, const Chart& chart, const ChartBudgets& budgets,
                                    const Selection& sel, const ThreeColumnPeriod& p, const MonthView& m,
                                    bool includeSubs) {
    const ThreeColumnSpec& spec = three_column_spec(k);
    ThreeColumnTable t;
    const int n = static_cast<int>(chart.size());
    AccountFilter filter{&sel, includeSubs};
    auto figures = [&](int i) {
        const ChartEntry& e = chart[ix(i)];
        // The conditional makes a temporary optional that the reference keeps alive, so the
        // pointer to its budget holds until three_column_figures has returned.
        const auto& b = budgets.size() > ix(i) ? budgets[ix(i)] : std::nullopt;
        return three_column_figures(k, e.record, b ? &*b : nullptr, e.category, p, m);
    };
    for (int cat : {spec.first, spec.second}) {
        ThreeFigures& sum = t.sums[cat];
        bool any = false;
        // This looks at the chart, not the selection: a category whose accounts are all unselected
        // still gets its total row, with zeros.
        for (const ChartEntry& e : chart) any = any || e.category == cat;
        t.rows.push_back({TcRow::CategoryHead, cat});
        if (!any) {
            t.rows.push_back({TcRow::NoAccounts, cat});
            continue;
        }
        for (int i = 0; i < n; ++i) {
            const ChartEntry& e = chart[ix(i)];
            if (e.category != cat || !filter.use(e)) continue;
            if (three_column_left_out(k, e.record, p)) {
                // its sub-accounts that are listed count on their own
                if (e.is_main()) filter.currentMain = -1;
                continue;
            }
            const ThreeFigures own = figures(i);
            std::vector<int> subs;
            int last = i;
            if (e.is_main() && includeSubs) {
                // Relies on sub-accounts standing directly after their main account. last also
                // passes those that are not listed, so the outer loop can skip the whole group.
                for (int j = i + 1; j < n && chart[ix(j)].main() == e.main(); ++j) {
                    last = j;
                    if (selected(sel, chart[ix(j)].position) && !three_column_left_out(k, chart[ix(j)].record, p))
                        subs.push_back(j);
                }
            }
            if (subs.empty()) {
                t.rows.push_back({TcRow::Account, cat, i, own});
                if (filter.counts(e)) add_to(sum, own);
                continue;
            }
            t.rows.push_back({TcRow::GroupHead, cat, i});
            // The main account's figures include its sub-accounts, so what they leave over is
            // shown as a row of its own: 500 with listed sub-accounts of 200 and 250 leaves 50. A
            // remainder of half a cent or less is dropped.
            ThreeFigures resid = own;
            for (int j : subs) {
                const ThreeFigures s = figures(j);
                resid.x1 = add_cents(resid.x1, -s.x1);
                resid.x2 = add_cents(resid.x2, -s.x2);
            }
            resid.x3 = third_column(k, resid.x1, resid.x2);
            if (std::fabs(resid.x1) > 0.005 || std::fabs(resid.x2) > 0.005 || std::fabs(resid.x3) > 0.005)
                t.rows.push_back({TcRow::Residual, cat, i, resid});
            for (int j : subs) t.rows.push_back({TcRow::Account, cat, j, figures(j)});
            t.rows.push_back({TcRow::GroupTotal, cat, i, own});
            // Just the main account's figures enter the sum; adding the sub-accounts as well would
            // count them twice.
            add_to(sum, own);
            i = last;
        }
        sum.x3 = third_column(k, sum.x1, sum.x2);
        t.rows.push_back({TcRow::CategoryTotal, cat, -1, sum});
    }
    t.net.x1 = add_cents(t.sums[spec.first].x1, -t.sums[spec.second].x1);
    t.net.x2 = add_cents(t.sums[spec.first].x2, -t.sums[spec.second].x2);
    t.net.x3 = third_column(k, t.net.x1, t.net.x2);
    return t;
}

std::string three_column_to_date(const OpenLedger& L, const LedgerFiles& F) {
    const LedgerHeader h = F.read_header();
    if (L.newestTransaction <= 0) return h.openingDate.substr(0, 5);
    // A newest transaction dated past the last day of the year falls through to the year-end date.
    if (L.newestTransactionDay <= L.daysInYear) return F.read_transaction(L.newestTransaction).date;
    return h.yearEnd.substr(0, 5);
}

}  // namespace kes

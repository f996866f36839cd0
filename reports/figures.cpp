/*
 * Computes the rows and totals of the trial balance and the balance sheet from account records.
 * load_chart reads the live accounts in index order and month_view notes how far the year has run;
 * the other functions work on these two without touching the files. Grouping relies on the index
 * order: the sub-accounts of a main account must follow it directly. A main account's figures
 * already contain its sub-accounts, so a group adds its amount to the totals once, and what the
 * listed sub-accounts do not explain becomes a residual row.
 */
#include "reports/figures.h"

#include <cmath>

#include "ledger/chart.h"
#include "ledger/files.h"
#include "ledger/money.h"
#include "reports/periods.h"

namespace kes {

Chart load_chart(const LedgerFiles& F, const OpenLedger& L) {
    Chart c;
    const int live = live_account_count(L);
    c.reserve(static_cast<size_t>(live));
    // Positions run from 1 without gaps, so the entry at chart index i has position i + 1;
    // account_bar_chart counts on this.
    for (int pos = 1; pos <= live; ++pos) {
        ChartEntry e;
        e.position = pos;
        e.number = index_number_at(L, pos);
        e.category = category_of_number(L, e.number);
        e.record = F.read_account(record_of_position(L, pos));
        c.push_back(std::move(e));
    }
    return c;
}

MonthView month_view(const OpenLedger& L) {
    return {current_fiscal_month(L), L.closedMonths, year_closed(L)};
}

// Closed months are tested first and win even when p is also the current month. With month ends of
// 150 for month 2 and 180 for month 3, month 3 begins at 150, moves by 30 and ends at 180.
TbFigures trial_balance_figures(const AccountRecord& r, int category, int p, const MonthView& m) {
    TbFigures f;
    if (p <= m.closedMonths) {
        // Month 1 has no earlier month end: income and expense start the year at zero, the other
        // categories at budgetOrOpening.
        if (p == 1) f.beginning = is_income_or_expense(category) ? 0.0 : r.budgetOrOpening;
        else f.beginning = r.monthEnd[static_cast<size_t>(p - 1)];
        f.current = add_cents(r.monthEnd[static_cast<size_t>(p)], -f.beginning);
    } else if (p == m.current) {
        f.beginning = r.broughtForward;
        f.current = r.current;
    } else {
        // For the remaining months the start is the balance through the current month, and the
        // movement is what is held in later.
        f.beginning = add_cents(r.broughtForward, r.current);
        f.current = r.later;
    }
    f.ending = add_cents(f.beginning, f.current);
    return f;
}

namespace {
void add_tb(TrialBalance& tb, int category, const TbFigures& f) {
    // The column follows from the category, not from the sign, so a negative figure lowers its own
    // column.
    double* t = credit_side(category) ? tb.credit : tb.debit;
    t[0] = add_cents(t[0], f.beginning);
    t[1] = add_cents(t[1], f.current);
    t[2] = add_cents(t[2], f.ending);
}
}  // namespace

TrialBalance trial_balance(const Chart& chart, int p, const MonthView& m, bool includeSubs) {
    TrialBalance tb;
    const int n = static_cast<int>(chart.size());
    for (int cat = 1; cat <= 4; ++cat) {
        for (int i = 0; i < n; ++i) {
            const ChartEntry& e = chart[static_cast<size_t>(i)];
            // Only main accounts start a row or group here; sub-accounts are reached through the
            // scan for last.
            if (e.category != cat || !e.is_main()) continue;
            const TbFigures own = trial_balance_figures(e.record, cat, p, m);
            int last = i;
            while (last + 1 < n && chart[static_cast<size_t>(last + 1)].main() == e.main()) ++last;
            if (!includeSubs || last == i) {
                tb.rows.push_back({TbRow::Account, i, own});
                add_tb(tb, cat, own);
                continue;
            }
            tb.rows.push_back({TbRow::GroupHead, i, {}});
            // A main account of 500 with sub-accounts of 300 and 150 leaves a residual of 50, and
            // the three rows add up to 500 again.
            TbFigures resid = own;
            for (int j = i + 1; j <= last; ++j) {
                const TbFigures s = trial_balance_figures(chart[static_cast<size_t>(j)].record, cat, p, m);
                resid.beginning = add_cents(resid.beginning, -s.beginning);
                resid.current = add_cents(resid.current, -s.current);
            }
            if (std::fabs(resid.beginning) > 0.005 || std::fabs(resid.current) > 0.005) {
                // Until here ending still holds the main account's own value, so it is worked out
                // anew from the reduced figures.
                resid.ending = add_cents(resid.beginning, resid.current);
                tb.rows.push_back({TbRow::Residual, i, resid});
                add_tb(tb, cat, resid);
            }
            for (int j = i + 1; j <= last; ++j) {
                const TbFigures s = trial_balance_figures(chart[static_cast<size_t>(j)].record, cat, p, m);
                tb.rows.push_back({TbRow::Account, j, s});
                add_tb(tb, cat, s);
            }
        }
    }
    return tb;
}

// From the current month on, p no longer matters: the running balance is returned, without the
// later amounts. In a closed year broughtForward alone is the balance.
double balance_at(const AccountRecord& r, int p, const MonthView& m) {
    if (p < m.current) return r.monthEnd[static_cast<size_t>(p)];
    if (m.yearClosed) return r.broughtForward;
    return add_cents(r.broughtForward, r.current);
}

bool selected(const Selection& sel, int position) {
    if (position < 1 || position > kMaxAccounts) return false;
    return sel[static_cast<size_t>(position)] != 0;
}

// A main account that is turned down does not become currentMain. Its selected sub-accounts then
// pass counts() and enter the sums on their own.
bool AccountFilter::use(const ChartEntry& e) {
    if (sel && !selected(*sel, e.position)) return false;
    if (!includeSubs && !e.is_main()) return false;
    if (e.is_main()) currentMain = e.main();
    return true;
}

BalanceSheet balance_sheet(const Chart& chart, const OpenLedger& L, const Selection& sel, int p,
                           const MonthView& m, bool includeSubs) {
    (void)L;
    BalanceSheet bs;
    const int n = static_cast<int>(chart.size());
    AccountFilter filter{&sel, includeSubs};
    for (int cat = 3; cat <= 4; ++cat) {
        double sum = 0;
        bool any = false;
        for (const ChartEntry& e : chart) any = any || e.category == cat;
        bs.rows.push_back({BsRow::CategoryHead, cat});
        if (!any) {
            bs.rows.push_back({BsRow::NoAccounts, cat});
            continue;
        }
        for (int i = 0; i < n; ++i) {
            const ChartEntry& e = chart[static_cast<size_t>(i)];
            // The category is tested first so that accounts of other categories do not reach the
            // filter and change currentMain.
            if (e.category != cat || !filter.use(e)) continue;
            const double bal = balance_at(e.record, p, m);
            std::vector<int> subs;
            if (e.is_main() && includeSubs) {
                for (int j = i + 1; j < n && chart[static_cast<size_t>(j)].main() == e.main(); ++j)
                    if (selected(sel, chart[static_cast<size_t>(j)].position)) subs.push_back(j);
            }
            if (subs.empty()) {
                bs.rows.push_back({BsRow::Account, cat, i, bal});
                if (filter.counts(e)) sum = add_cents(sum, bal);
            } else {
                bs.rows.push_back({BsRow::GroupHead, cat, i, 0});
                // Sub-accounts that are not selected stay in the residual: 1000 with a selected
                // 600 and an unselected 300 shows 400.
                double resid = bal;
                for (int j : subs) resid = add_cents(resid, -balance_at(chart[static_cast<size_t>(j)].record, p, m));
                if (std::fabs(resid) > 0.005) bs.rows.push_back({BsRow::Residual, cat, i, resid});
                for (int j : subs)
                    bs.rows.push_back({BsRow::Account, cat, j, balance_at(chart[static_cast<size_t>(j)].record, p, m)});
                bs.rows.push_back({BsRow::GroupRule, cat, i, 0});
                bs.rows.push_back({BsRow::GroupTotal, cat, i, bal});
                sum = add_cents(sum, bal);
            }
            // skip the main account's remaining slots (its sub-accounts)
            int last = i;
            if (e.is_main() && includeSubs)
                while (last + 1 < n && chart[static_cast<size_t>(last + 1)].main() == e.main()) ++last;
            // Without listed sub-accounts the loop simply walks on, and the filter turns the
            // remaining slots down.
            if (!subs.empty()) i = last;
        }
        bs.rows.push_back({BsRow::CategoryTotal, cat, -1, sum});
        (cat == 3 ? bs.assets : bs.liabilities) = sum;
    }
    double net = 0;
    for (int cat = 1; cat <= 2; ++cat) {
        for (const ChartEntry& e : chart) {
            if (e.category != cat || !filter.use(e) || !filter.counts(e)) continue;
            const double bal = balance_at(e.record, p, m);
            // Income adds and expense subtracts: 900 against 650 gives 250. The selection applies
            // here too.
            net = add_cents(net, cat == 1 ? bal : -bal);
        }
    }
    bs.netIncome = net;
    return bs;
}

}  // namespace kes

/*
 * Works out the figures and the layout of the year-to-date tables and prints nothing. The month
 * count and widths from ytd_columns feed ytd_geometry, and both feed ytd_pan_stops. ytd_table
 * turns the chart into a list of typed rows, taking each account's months from ytd_figures and
 * adding up category sums and the net. Its rows refer to accounts by chart index, so the chart
 * must keep its order as long as the table is used. write_back_active_from takes a finished table
 * and is the one function here that changes the ledger files.
 */
#include "reports/ytd.h"

#include <algorithm>
#include <cmath>

#include "ledger/chart.h"
#include "ledger/files.h"
#include "ledger/money.h"

namespace kes {

namespace {
size_t ix(int m) { return static_cast<size_t>(m); }
}  // namespace

// Indexed by the enum value, so the order of the entries must match YtdKind. The two numbers are
// the categories listed, and the net is the first less the second.
const YtdSpec& ytd_spec(YtdKind k) {
    static const YtdSpec specs[2] = {
        {"Income & Expense Report", 1, 2},
        {"Asset & Liability Activity Report", 3, 4},
    };
    return specs[static_cast<int>(k)];
}

// With month 4 current there are 5 columns: months 1 to 3 are closed and take 7 plus their extra
// digits, months 4 and 5 take 9. Negative extra digits count as 0.
YtdColumns ytd_columns(const MonthView& m, const std::array<int16_t, 14>& digitOverflow) {
    YtdColumns c;
    const int C = m.current;
    c.n = std::min(C + 1, 12);
    const int closed = m.yearClosed ? 12 : C - 1;
    for (int mo = 1; mo <= c.n; ++mo) c.width[ix(mo)] = mo <= closed ? 7 + std::max<int>(digitOverflow[ix(mo)], 0) : 9;
    return c;
}

YtdGeometry ytd_geometry(const YtdColumns& cols, bool toScreen) {
    YtdGeometry g;
    g.monthsWidth = 9;
    for (int mo = 1; mo <= cols.n; ++mo) g.monthsWidth += cols.width[ix(mo)];
    const int W = g.monthsWidth;
    // The 80-column form needs W of 39 or less. Without extra digits, month 2 current gives 7 + 9
    // + 9 + 9 = 34 and fits; month 3 current gives 41 and goes to 132 columns.
    if (69 - 30 - W >= 0) {
        g.width = 80;
        g.description = 30;
    } else {
        g.width = 132;
        // The description takes what is left, up to 30. Twelve 7-wide months make W 93 and leave
        // 28; twelve 9-wide ones make W 117 and leave 4, too little, so it is dropped.
        g.description = std::min(130 - W - 9, 30);
        if (g.description < 10) {
            g.description = 0;
            g.numbersOnly = true;
        }
    }
    const int R = g.width == 80 ? 78 : 130;
    // Centres the block on paper; 4.5 is half of the 9 columns between indent and description. For
    // W 34 and description 30 in 80 columns: 7 - 4.5 = 2.5, so 2.
    g.indent = toScreen ? 1 : static_cast<int>(std::floor((R - W - g.description) / 2.0 - 4.5));
    bool labelsAtStart = false;
    if (g.numbersOnly && g.indent < 8) {
        g.indent = 8;
        // The amounts now start at column 17. Labels begin at 0 to use all of that instead of the
        // usual 12 columns before the amounts.
        labelsAtStart = true;
    }
    g.indent = std::max(g.indent, 0);
    g.amountColumn = g.indent + 9 + g.description;
    g.labelColumn = labelsAtStart ? 0 : std::max(g.amountColumn - 12, 0);
    return g;
}

// With the amounts at column 40 there is room for 39. Eight 7-wide months, two 9-wide ones and the
// year-to-date column give the stops 40, 75 and 114.
std::vector<int> ytd_pan_stops(const YtdColumns& cols, const YtdGeometry& g) {
    std::vector<int> stops{g.amountColumn};
    const int room = 79 - g.amountColumn;
    int offset = g.amountColumn, used = 0;
    for (int mo = 1; mo <= cols.n + 1; ++mo) {
        const int w = mo <= cols.n ? cols.width[ix(mo)] : 9;
        // The test on used lets a column wider than the room have a group of its own, without a
        // second stop at the same offset.
        if (used > 0 && used + w > room) {
            stops.push_back(offset);
            used = 0;
        }
        used += w;
        offset += w;
    }
    return stops;
}

YtdFigures ytd_figures(const AccountRecord& r, int category, const MonthView& m, int n) {
    YtdFigures y;
    // Month-end figures are running balances, so a month's movement is the difference from the one
    // before. Income and expense start from 0, the others from the opening balance: opening 500
    // with month ends 650 and 600 gives 150 and -50.
    double prev = is_income_or_expense(category) ? 0.0 : r.budgetOrOpening;
    const int closed = m.yearClosed ? 12 : m.current - 1;
    for (int mo = 1; mo <= closed && mo <= n; ++mo) {
        y.f[ix(mo)] = add_cents(r.monthEnd[ix(mo)], -prev);
        prev = r.monthEnd[ix(mo)];
    }
    if (!m.yearClosed) {
        if (m.current <= n) y.f[ix(m.current)] = r.current;
        // The later amount goes into the month after the current one and so counts in the
        // year-to-date sum. With month 12 current there is no such column and it is left out of
        // both.
        if (m.current < 12 && m.current + 1 <= n) y.f[ix(m.current + 1)] = r.later;
    }
    for (int mo = 1; mo <= n; ++mo) y.ytd = add_cents(y.ytd, y.f[ix(mo)]);
    return y;
}

namespace {
void add_to(YtdFigures& s, const YtdFigures& f, int n) {
    for (int mo = 1; mo <= n; ++mo) s.f[ix(mo)] = add_cents(s.f[ix(mo)], f.f[ix(mo)]);
    s.ytd = add_cents(s.ytd, f.ytd);
}
}  // namespace

YtdTable ytd_table(YtdKind k, const Chart& chart, const Selection& sel, const MonthView& m, int n, bool includeSubs) {
    const YtdSpec& spec = ytd_spec(k);
    YtdTable t;
    const int count = static_cast<int>(chart.size());
    AccountFilter filter{&sel, includeSubs};
    auto figures = [&](int i) { return ytd_figures(chart[ix(i)].record, chart[ix(i)].category, m, n); };
    for (int cat : {spec.first, spec.second}) {
        YtdFigures& sum = t.sums[cat];
        bool any = false;
        // Checks the whole chart, so a category with accounts but none selected still gets its
        // total row, with zeros. A category without accounts gets no total row.
        for (const ChartEntry& e : chart) any = any || e.category == cat;
        t.rows.push_back({YtdRow::CategoryHead, cat});
        if (!any) {
            t.rows.push_back({YtdRow::NoAccounts, cat});
            continue;
        }
        for (int i = 0; i < count; ++i) {
            const ChartEntry& e = chart[ix(i)];
            if (e.category != cat || !filter.use(e)) continue;
            const YtdFigures own = figures(i);
            std::vector<int> subs;
            int last = i;
            if (e.is_main() && includeSubs) {
                // Relies on sub-accounts standing directly after their main account. last moves
                // over unselected ones too, so that the jump at the end of the group skips them
                // all.
                for (int j = i + 1; j < count && chart[ix(j)].main() == e.main(); ++j) {
                    last = j;
                    if (selected(sel, chart[ix(j)].position)) subs.push_back(j);
                }
            }
            if (subs.empty()) {
                t.rows.push_back({YtdRow::Account, cat, i, own});
                if (filter.counts(e)) add_to(sum, own, n);
                continue;
            }
            t.rows.push_back({YtdRow::GroupHead, cat, i});
            // A main account's figures include its sub-accounts. What the listed ones do not
            // explain becomes the residual: main 100 with subs 60 and 30 leaves 10. Only the main
            // account's own figures go into the sum, or the subs would count twice.
            YtdFigures resid = own;
            for (int j : subs) {
                const YtdFigures s = figures(j);
                for (int mo = 1; mo <= n; ++mo) resid.f[ix(mo)] = add_cents(resid.f[ix(mo)], -s.f[ix(mo)]);
                resid.ytd = add_cents(resid.ytd, -s.ytd);
            }
            bool any_residual = false;
            for (int mo = 1; mo <= n; ++mo) any_residual = any_residual || std::fabs(resid.f[ix(mo)]) > 0.005;
            if (any_residual) t.rows.push_back({YtdRow::Residual, cat, i, resid});
            for (int j : subs) t.rows.push_back({YtdRow::Account, cat, j, figures(j)});
            t.rows.push_back({YtdRow::GroupTotal, cat, i, own});
            add_to(sum, own, n);
            i = last;
        }
        t.rows.push_back({YtdRow::CategoryTotal, cat, -1, sum});
    }
    for (int mo = 1; mo <= n; ++mo)
        t.net.f[ix(mo)] = add_cents(t.sums[spec.first].f[ix(mo)], -t.sums[spec.second].f[ix(mo)]);
    t.net.ytd = add_cents(t.sums[spec.first].ytd, -t.sums[spec.second].ytd);
    return t;
}

int write_back_active_from(LedgerFiles& F, const OpenLedger& L, Chart& chart, const YtdTable& t) {
    std::vector<int> entries;
    for (const YtdRow& row : t.rows) {
        if (row.entry < 0 || row.kind == YtdRow::CategoryTotal) continue;
        if (chart[ix(row.entry)].record.activeFrom >= 1) continue;
        // A group head, its residual and its total name the same account; it is to be written and
        // counted once.
        if (std::find(entries.begin(), entries.end(), row.entry) == entries.end()) entries.push_back(row.entry);
    }
    if (entries.empty()) return 0;
    LedgerBatch batch(F);
    for (int i : entries) {
        ChartEntry& e = chart[ix(i)];
        // The record is read afresh and only this field changed, so the rest of it is written back
        // as the file had it. The chart's copy is then brought into line.
        AccountRecord r = F.read_account(record_of_position(L, e.position));
        r.activeFrom = 1;
        F.write_account(record_of_position(L, e.position), r);
        e.record.activeFrom = 1;
    }
    batch.commit();
    return static_cast<int>(entries.size());
}

}  // namespace kes

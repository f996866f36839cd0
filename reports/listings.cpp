/*
 * Turns ledger records into rows and totals for the reports and writes nothing to the screen or
 * printer itself. The journal follows the date chain from the oldest transaction to the newest,
 * the chart list and the budget projection go through the chart one category at a time, and the
 * flow of cash starts from monthly category totals. Both chart reports take the user's selection
 * through an AccountFilter. budgets_to_date has to run before budget_projection, which reads its
 * vector by chart index.
 */
#include "reports/listings.h"

#include <cmath>

#include "ledger/chains.h"
#include "ledger/chart.h"
#include "ledger/files.h"
#include "ledger/money.h"
#include "reports/periods.h"

namespace kes {

// ---- journal of transactions ------------------------------------------------

const std::array<JournalCategoryItem, 7> kJournalCategories{{
    {"CCOMPLETE LIST", category_bit(1) | category_bit(2) | category_bit(3) | category_bit(4)},
    {"IINCOME", category_bit(1)},
    {"EEXPENSE", category_bit(2)},
    {"BBOTH INCOME & EXPENSE", category_bit(1) | category_bit(2)},
    {"AASSET", category_bit(3)},
    {"LLIABILITY", category_bit(4)},
    {"YASSET & LIABILITY", category_bit(3) | category_bit(4)},
}};

namespace {
// Slot 0 or a slot outside the table gives day 0, so callers can pass a chain end without testing
// it first.
int day_of_slot(const OpenLedger& L, int slot) {
    if (slot < 1 || slot > kMaxTransactions) return 0;
    return L.transactionDays[static_cast<size_t>(slot)];
}
// The link towards the newer transaction; 0 ends the chain and is also the answer for a slot out
// of range.
int newer_of(const OpenLedger& L, int slot) {
    if (slot < 1 || slot > kMaxTransactions) return 0;
    return L.transactionBackLinks[1][static_cast<size_t>(slot)];
}
// The month after the first month (searching from C downwards) whose
// month-end lies before fiscal day t; 1 when there is none.
int month_after_end_before(const OpenLedger& L, int C, int t) {
    // With month-ends 31, 59 and 90, C = 3 and t = 45, months 3 and 2 fail and month 1 (31 < 45)
    // gives 2. A day equal to a month-end stays in that month. The result can be C + 1, when even
    // month C ends before t.
    for (int m = C; m >= 1; --m)
        if (L.monthEnds[static_cast<size_t>(m)] < t) return m + 1;
    return 1;
}
}  // namespace

JournalMonths journal_months(const OpenLedger& L) {
    JournalMonths jm;
    if (L.newestTransaction == 0 || L.oldestTransaction == 0) return jm;
    const int oldestDay = day_of_slot(L, L.oldestTransaction);
    if (oldestDay > L.daysInYear) return jm;
    const int C = current_fiscal_month(L);
    const int newestDay = day_of_slot(L, L.newestTransaction);
    jm.any = true;
    jm.first = month_after_end_before(L, C, oldestDay);
    // In month 12 the search could answer 13 for a transaction dated after the year, so the last
    // month offered is held at 12.
    jm.last = C == 12 && newestDay > L.daysInYear ? 12 : month_after_end_before(L, C, newestDay);
    return jm;
}

// The month covers the days after prevEnd up to and including end. Period 13 is accepted as well
// and runs from the end of month 12 to monthEnds[13].
Journal journal(const LedgerFiles& F, const OpenLedger& L, const Chart& chart, int p, CategoryMask cats) {
    Journal j;
    if (L.newestTransaction == 0 || L.oldestTransaction == 0 || p < 1 || p > 13) return j;
    const int prevEnd = p == 1 ? 0 : L.monthEnds[static_cast<size_t>(p - 1)];
    const int end = L.monthEnds[static_cast<size_t>(p)];
    // the first transaction of the month, from the oldest end
    int slot = L.oldestTransaction;
    // Stops at the newest transaction even if that is still too early, and on a missing link; the
    // test after the loop sorts out both.
    while (day_of_slot(L, slot) <= prevEnd && slot != L.newestTransaction) {
        const int next = newer_of(L, slot);
        if (next == 0) break;
        slot = next;
    }
    const int firstDay = day_of_slot(L, slot);
    // The chain may jump over the month: with prevEnd 31 and end 59, a first later transaction on
    // day 70 leaves the journal empty and any false.
    if (firstDay > end || firstDay <= prevEnd) return j;
    j.any = true;
    // The guard limits the walk to the size of the table, so links that form a ring cannot keep it
    // going for ever.
    for (int guard = 0; slot != 0 && day_of_slot(L, slot) <= end && guard < kMaxTransactions; ++guard) {
        JournalBlock b;
        b.slot = slot;
        b.transaction = F.read_transaction(slot);
        const TransactionRecord& t = b.transaction;
        for (int side = 1; side <= 2; ++side) {
            const std::string& key = side == 1 ? t.firstKey : t.secondKey;
            const int number = account_number_of_key(key);
            if (number < 1) continue;
            // A sub-account takes the category of its main account. Each side is tested by itself,
            // so a transaction can give one line and add to one total only; first and second need
            // not agree.
            const int cat = category_of(L, main_number(number));
            if (cat == kNoCategory || !(cats & category_bit(cat))) continue;
            // Positions count from 1 and the chart vector from 0. A position outside the chart
            // keeps its line and amount, with the substitute text as description.
            const int pos = lookup_account(L, number);
            JournalAccountLine line;
            line.side = side;
            line.key = key;
            line.description = pos > 0 && pos <= static_cast<int>(chart.size())
                                   ? chart[static_cast<size_t>(pos - 1)].record.description
                                   : "ACCOUNT NOT FOUND";
            b.lines.push_back(line);
            (side == 1 ? j.first : j.second) = add_cents(side == 1 ? j.first : j.second, t.amount);
        }
        // any is already true here, so a month whose transactions all fall outside the chosen
        // categories differs from a month without transactions.
        if (!b.lines.empty()) j.blocks.push_back(std::move(b));
        if (slot == L.newestTransaction) break;
        slot = newer_of(L, slot);
    }
    return j;
}

// ---- chart of accounts list -------------------------------------------------

std::vector<ListRow> account_list(const Chart& chart, const Selection& sel, CategoryMask cats, bool includeSubs) {
    std::vector<ListRow> rows;
    AccountFilter filter{&sel, includeSubs};
    for (int cat = 1; cat <= 4; ++cat) {
        if (!(cats & category_bit(cat))) continue;
        rows.push_back({ListRow::CategoryHead, cat});
        // Asks the whole chart, not the selection: a category whose accounts are all unselected
        // gets its heading and end but no NoAccounts row.
        bool any = false;
        for (const ChartEntry& e : chart) any = any || e.category == cat;
        if (!any) {
            rows.push_back({ListRow::NoAccounts, cat});
            rows.push_back({ListRow::CategoryEnd, cat});
            continue;
        }
        double total = 0;
        for (size_t i = 0; i < chart.size(); ++i) {
            const ChartEntry& e = chart[i];
            if (e.category != cat || !filter.use(e)) continue;
            rows.push_back({ListRow::Account, cat, static_cast<int>(i), e.record.budgetOrOpening});
            // a main account carries its sub-accounts' figures already
            if (e.is_main()) total = add_cents(total, e.record.budgetOrOpening);
        }
        // A total within half a cent of zero prints neither rule nor total. Only main accounts
        // were added, so a sub-account listed without its main account does not show in it.
        if (std::fabs(total) >= 0.005) {
            rows.push_back({ListRow::TotalRule, cat});
            rows.push_back({ListRow::Total, cat, -1, total});
        }
        rows.push_back({ListRow::CategoryEnd, cat});
    }
    return rows;
}

// ---- flow of cash --------------------------------------------------------------

CashFlow cash_flow(const OpenLedger& L, const std::array<std::array<double, 13>, 5>& totals) {
    CashFlow cf;
    const int C = current_fiscal_month(L);
    // One month beyond the current one is included, up to 12: C = 4 gives five rows, C = 12 gives
    // twelve.
    const int months = C < 12 ? C + 1 : 12;
    for (int m = 1; m <= months; ++m) {
        CashFlowRow row;
        row.month = m;
        row.start = fiscal_month_start(L, m);
        row.end = fiscal_month_end(L, m);
        row.income = totals[1][static_cast<size_t>(m)];
        row.expense = totals[2][static_cast<size_t>(m)];
        row.difference = add_cents(row.income, -row.expense);
        row.asset = totals[3][static_cast<size_t>(m)];
        cf.income = add_cents(cf.income, row.income);
        cf.expense = add_cents(cf.expense, row.expense);
        cf.asset = add_cents(cf.asset, row.asset);
        cf.months.push_back(row);
    }
    // Taken from the two sums, in the same way as each row's own difference.
    cf.difference = add_cents(cf.income, -cf.expense);
    return cf;
}

// ---- budget projection ------------------------------------------------------------

Projection project_account(const AccountRecord& r, double budgetToDate, int C, bool yearClosed) {
    Projection p;
    // For a closed year the current figure is left out and the brought-forward one stands alone.
    p.actual = yearClosed ? r.broughtForward : add_cents(r.broughtForward, r.current);
    p.budget = r.budgetOrOpening;
    const double remaining = add_cents(p.budget, -budgetToDate);
    // An inactive account gets no forecast. Otherwise actual 500, budget 1200 and 400 budgeted to
    // date leave 800, giving 500 * (1 + 800 / 400) = 1500. With practically no budget to date the
    // division is impossible, so the monthly average is taken times 12 and the remaining budget
    // added; C below 1 counts as 1 there.
    if (r.inactiveMonth != 0) p.projected = p.actual;
    else if (std::fabs(budgetToDate) > 0.01) p.projected = p.actual * (1 + remaining / budgetToDate);
    else p.projected = p.actual / (C < 1 ? 1 : C) * 12 + remaining;
    return p;
}

std::vector<double> budgets_to_date(const LedgerFiles& F, const Chart& chart, int C) {
    std::vector<double> d(chart.size(), 0.0);
    const int records = F.record_count(LedgerFile::Budgets);
    for (size_t i = 0; i < chart.size(); ++i) {
        const int n = chart[i].record.budgetRecord;
        // Asset and liability accounts, and record numbers outside the file, keep 0, so the result
        // still has one figure per chart entry.
        if (!is_income_or_expense(chart[i].category) || n < 1 || n > records) continue;
        const BudgetRecord b = F.read_budget(n);
        for (int m = 1; m <= C && m <= 12; ++m) d[i] = add_cents(d[i], b.budget[static_cast<size_t>(m)]);
    }
    return d;
}

namespace {
// Plain subtraction without rounding to cents, which is why the residual is later compared with
// half a cent and not with zero.
Projection minus(const Projection& a, const Projection& b) {
    return {a.actual - b.actual, a.projected - b.projected, a.budget - b.budget};
}
Projection plus(const Projection& a, const Projection& b) {
    return {a.actual + b.actual, a.projected + b.projected, a.budget + b.budget};
}
}  // namespace

// Relies on sub-accounts following their main account directly in the chart, and on the main
// account's figures including theirs.
BudgetProjection budget_projection(const Chart& chart, const std::vector<double>& budgetToDate, const Selection& sel,
                                   int C, bool yearClosed, bool includeSubs) {
    BudgetProjection bp;
    const int n = static_cast<int>(chart.size());
    auto figures = [&](int i) {
        return project_account(chart[static_cast<size_t>(i)].record, budgetToDate[static_cast<size_t>(i)], C, yearClosed);
    };
    AccountFilter filter{&sel, includeSubs};
    for (int cat = 1; cat <= 2; ++cat) {
        Projection& sum = cat == 1 ? bp.income : bp.expense;
        bp.rows.push_back({ProjRow::CategoryHead, cat});
        bool any = false;
        for (const ChartEntry& e : chart) any = any || e.category == cat;
        if (!any) {
            bp.rows.push_back({ProjRow::NoAccounts, cat});
            continue;
        }
        for (int i = 0; i < n; ++i) {
            const ChartEntry& e = chart[static_cast<size_t>(i)];
            if (e.category != cat || !filter.use(e)) continue;
            const Projection own = figures(i);
            std::vector<int> subs;
            int last = i;
            if (e.is_main() && includeSubs) {
                // last passes over unselected sub-accounts too, so that the outer loop can skip
                // the whole group once it has been written.
                for (int j = i + 1; j < n && chart[static_cast<size_t>(j)].main() == e.main(); ++j) {
                    last = j;
                    if (selected(sel, chart[static_cast<size_t>(j)].position)) subs.push_back(j);
                }
            }
            if (subs.empty()) {
                bp.rows.push_back({ProjRow::Account, cat, i, own});
                // An entry can have a row without joining the category sum; filter.counts decides.
                if (filter.counts(e)) sum = plus(sum, own);
                continue;
            }
            bp.rows.push_back({ProjRow::GroupHead, cat, i, {}});
            // What the main account holds beyond its selected sub-accounts: 100 with sub-accounts
            // of 60 and 30 leaves 10. Forecasts are made per account, so the projected part can
            // differ from zero even when actual and budget agree.
            Projection resid = own;
            for (int j : subs) resid = minus(resid, figures(j));
            if (std::fabs(resid.actual) > 0.005 || std::fabs(resid.projected) > 0.005 || std::fabs(resid.budget) > 0.005)
                bp.rows.push_back({ProjRow::Residual, cat, i, resid});
            for (int j : subs) bp.rows.push_back({ProjRow::Account, cat, j, figures(j)});
            bp.rows.push_back({ProjRow::GroupRule, cat, i, {}});
            bp.rows.push_back({ProjRow::GroupTotal, cat, i, own});
            // The group adds the main account's own figures once; adding the sub-account rows as
            // well would count them twice.
            sum = plus(sum, own);
            i = last;
        }
        bp.rows.push_back({ProjRow::CategoryTotal, cat, -1, sum});
    }
    bp.rows.push_back({ProjRow::Net, 0, -1, minus(bp.income, bp.expense)});
    return bp;
}

std::string projection_date(const LedgerFiles& F, const OpenLedger& L) {
    const int C = current_fiscal_month(L);
    // Three cases in order: the newest transaction's date if it lies within month C, the opening
    // date for a ledger without transactions in its first month, and otherwise the last day of
    // month C.
    if (L.newestTransaction != 0 && L.newestTransactionDay <= L.monthEnds[static_cast<size_t>(C)])
        return F.read_transaction(L.newestTransaction).date;
    if (L.newestTransaction == 0 && C == 1) return F.read_header().openingDate.substr(0, 5);
    const MonthDay end = fiscal_month_end(L, C);
    return format_month_day(end.month, end.day);
}

}  // namespace kes

/*
 * Works out which closed months were purged by setting each account's stored figures against what
 * the transactions on file add up to. account_histories gathers both sides for the live accounts,
 * in whole cents so that they compare exactly, and find_purged_months judges them without reading
 * the ledger. Both index accounts by position from 1, so a mainIndex points straight into the same
 * vector.
 */
#include "ledger/purged.h"

#include <cmath>

#include "ledger/chart.h"
#include "ledger/money.h"
#include "ledger/records.h"

namespace kes {

PurgedMonths find_purged_months(const std::vector<AccountHistory>& a, int closed) {
    PurgedMonths P;
    P.carried.assign(a.size(), 0);
    if (closed <= 0) return P;
    for (size_t i = 1; i < a.size(); ++i) {
        // Only a surplus in the stored count marks an account: 12 stored against 9 on file does, 9
        // against 9 does not, however wrong its balances are.
        if (a[i].storedClosedCount <= a[i].onFileClosedCount) continue;
        P.any = true;
        P.carried[i] = 1;
        const int m = a[i].mainIndex;
        if (m > 0 && static_cast<size_t>(m) < a.size()) P.carried[static_cast<size_t>(m)] = 1;
    }
    for (size_t i = 1; i < a.size(); ++i) {
        if (!P.carried[i]) continue;
        // Months are tried from the latest down, and only those above what an earlier account
        // gave, so through ends as the maximum: with closed 6 and through already 4, just 6 and 5
        // are tried.
        for (int m = closed; m > P.through; --m) {
            // a balance that is no number is damage, not a purge: it tells nothing
            const bool prevReadable = m == 1 || a[i].monthEndReadable[m - 1];
            if (!a[i].monthEndReadable[m] || !prevReadable) continue;
            const int64_t prev = m == 1 ? a[i].opening : a[i].monthEnd[static_cast<size_t>(m - 1)];
            // Month ends of 300.00 and then 500.00 with 150.00 posted leave 50.00 unexplained, so
            // the purge reached this month.
            if (a[i].monthEnd[static_cast<size_t>(m)] - prev != a[i].posted[static_cast<size_t>(m)]) {
                P.through = m;
                break;
            }
        }
    }
    return P;
}

std::vector<AccountHistory> account_histories(const LedgerFiles& F, const OpenLedger& L) {
    const int live = live_account_count(L);
    std::vector<AccountHistory> h(static_cast<size_t>(live) + 1);
    std::vector<int> cat(static_cast<size_t>(live) + 1, 0);
    for (int p = 1; p <= live; ++p) {
        const AccountRecord r = F.read_account(record_of_position(L, p));
        AccountHistory& x = h[static_cast<size_t>(p)];
        cat[static_cast<size_t>(p)] = category_of_number(L, index_number_at(L, p));
        const int mp = main_account_position(L, p);
        x.mainIndex = mp > 0 && mp != p ? mp : 0;
        x.opening = is_income_or_expense(cat[static_cast<size_t>(p)]) ? 0 : to_cents(r.budgetOrOpening);
        for (int m = 1; m <= 12; ++m) {
            // The bound also keeps the cents well inside int64_t; a balance outside it is held as
            // 0 and must not be used without its flag.
            const bool ok = std::fabs(r.monthEnd[static_cast<size_t>(m)]) < 1e11;
            x.monthEndReadable[m] = ok;
            x.monthEnd[static_cast<size_t>(m)] = ok ? to_cents(r.monthEnd[static_cast<size_t>(m)]) : 0;
        }
        x.storedClosedCount = r.closedCount;
    }
    std::vector<char> seen(static_cast<size_t>(L.transactionSlots) + 1, 0);
    // Walks from the newest transaction to older ones; seen ends the walk if the links loop, so
    // nothing is counted twice.
    for (int s = L.newestTransaction; s > 0 && s <= L.transactionSlots && !seen[static_cast<size_t>(s)];
         s = L.transactionLinks[1][static_cast<size_t>(s)]) {
        seen[static_cast<size_t>(s)] = 1;
        const int t = L.transactionDays[static_cast<size_t>(s)];
        if (t <= 0) continue;
        const TransactionRecord tr = F.read_transaction(s);
        const int64_t A = to_cents(tr.amount);
        const PostingPeriod pp = posting_period(L, t);
        for (int side = 1; side <= 2; ++side) {
            const std::string& k = side == 1 ? tr.firstKey : tr.secondKey;
            if (k.empty()) continue;
            const int p = lookup_account_key(L, k);
            if (p <= 0 || p > live) continue;
            const int64_t v = sign_of(side, cat[static_cast<size_t>(p)]) * A;
            // The count goes to the account itself alone, while the posting below goes to its main
            // account too; a mainIndex of 0 is skipped there.
            if (pp.kind == PostingPeriod::Closed) ++h[static_cast<size_t>(p)].onFileClosedCount;
            for (int q : {p, h[static_cast<size_t>(p)].mainIndex})
                if (q > 0 && pp.month >= 1 && pp.month <= 13) h[static_cast<size_t>(q)].posted[static_cast<size_t>(pp.month)] += v;
        }
    }
    return h;
}

}  // namespace kes

// Month close over the records (see close.h).
#include "ledger/close.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "ledger/chart.h"
#include "ledger/money.h"
#include "ledger/store.h"

namespace kes {

namespace {

// Transactions of the account in record rec dated after fiscal day end: its
// chain runs newest first, so the walk stops at the first one on or before it.
int count_after(const OpenLedger& L, int rec, int end) {
    int n = 0;
    int v = account_head(L, rec);
    int guard = 2 * kMaxTransactions + 2;
    while (v != 0 && guard-- > 0) {
        const int p = std::abs(v);
        if (p > L.transactionSlots || L.transactionDays[p] <= end) break;
        ++n;
        v = L.transactionLinks[v > 0 ? 2 : 3][p];
    }
    return n;
}

}  // namespace

MonthCloseResult close_month(LedgerFiles& F, OpenLedger& L, const AccountProgress& progress) {
    if (L.yearClosed != 0 || closed_months(L) >= 12) throw std::invalid_argument("the year is already closed");
    const int month = L.currentMonth;
    const int end = L.currentMonthEnd;
    MonthCloseResult res;
    res.month = month;

    OpenLedger snapshot = L;
    LedgerBatch batch(F);
    try {
        // the largest category total of the month, for the width entry
        double largest = 0;
        for (int c = 1; c <= 4; ++c)
            largest = std::fmax(largest, std::fabs(F.read_account(c).monthEnd[static_cast<size_t>(month)]));

        const int live = live_account_count(L);
        for (int pos = 1; pos <= live; ++pos) {
            const int rec = record_of_position(L, pos);
            AccountRecord r = F.read_account(rec);
            if (progress) progress(r);
            const int after = count_after(L, rec, end);
            r.closedCount = static_cast<int16_t>(r.closedCount + r.openCount - after);
            r.openCount = static_cast<int16_t>(after);
            r.monthEnd[static_cast<size_t>(month)] = add_cents(r.broughtForward, r.current);
            r.broughtForward = r.monthEnd[static_cast<size_t>(month)];
            r.current = r.later;
            r.later = 0;
            F.write_account(rec, r);
        }

        L.closedMonths = static_cast<int16_t>(month);
        derive_calendar(L);  // the next month, or the days after the year end
        res.digits = digit_overflow_of(largest);
        res.widthWarning = res.digits > 2;
        res.yearClosed = L.yearClosed != 0;
        L.digitOverflow[static_cast<size_t>(month)] = static_cast<int16_t>(res.digits);
        rewrite_header(F, L);
        batch.commit();
    } catch (...) {
        // the close stands once its journal is on disk
        if (F.in_batch() || !F.commit_point_reached()) L = snapshot;
        throw;
    }
    return res;
}

}  // namespace kes

/*
 * Zeroes the income and expense budgets and renumbers their records inside one as_one_batch call.
 * The category totals take the record number of their category, the accounts follow from 3 in
 * index order, and the header is rewritten last to match.
 */
#include "ledger/budget_reset.h"

#include "ledger/chart.h"
#include "ledger/store.h"

namespace kes {

int reset_budgets(LedgerFiles& F, OpenLedger& L) {
    return as_one_batch(F, L, [&] {
        for (int c = kIncome; c <= kExpense; ++c) {
            CategoryRecord cr = F.read_account(c);
            cr.budgetOrOpening = 0;
            cr.budgetRecord = static_cast<int16_t>(c);
            F.write_account(c, cr);
            BudgetRecord total;
            total.key = cr.key;
            total.owner = static_cast<int16_t>(c);
            F.write_budget(c, total);
        }
        int next = 3;
        for (int c = kIncome; c <= kExpense; ++c) {
            const int first = L.categoryFirst[c], last = L.categoryLast[c];
            // A first of 0 marks a category without accounts, so the loop is skipped.
            for (int p = first; first > 0 && p <= last; ++p) {
                const int record = L.accountRecords[p];
                AccountRecord a = F.read_account(record);
                a.budgetOrOpening = 0;
                a.budgetRecord = static_cast<int16_t>(next);
                F.write_account(record, a);
                BudgetRecord b;
                b.key = a.key;
                b.owner = static_cast<int16_t>(record);
                F.write_budget(next, b);
                ++next;
            }
        }
        // next is one past the last record written: with 5 accounts it ends at 8, giving 7.
        L.budgetCount = static_cast<int16_t>(next - 1);
        L.budgetFreeHead = 0;
        rewrite_header(F, L);
        return static_cast<int>(L.budgetCount);
    });
}

}  // namespace kes

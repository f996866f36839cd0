// The lists behind the ledger views, over a small ledger made through the
// store: order, merging, running balances and the reconciliation figures.
#include <gtest/gtest.h>

#include <memory>

#include "ledger/ledger_list.h"
#include "ledger/chart.h"
#include "ledger/store.h"
#include "tests/support/script_run.h"

using namespace kes;

namespace {

struct Books {
    kestest::TempDir dir;
    LedgerFiles F;
    std::unique_ptr<OpenLedger> L = std::make_unique<OpenLedger>();

    Books() {
        create_ledger(dir.path, "T", new_ledger_spec("T", 12, 31, 93), F, *L);
        F.set_sync(false);
        for (const auto& a : {std::pair{"100", "SALARY"}, {"400", "FOOD"}, {"800", "BANK"}, {"800.01", "CHECKING"},
                              {"800.02", "SAVINGS"}, {"950", "VISA"}}) {
            NewAccount n{normalize_account_key(a.first), a.second};
            if (std::string(a.first) == "800") n.amount = 500;
            add_account(F, *L, n);
        }
    }
    int tx(const char* date, const char* first, const char* second, double amount) {
        TransactionRecord t;
        t.date = date;
        t.firstKey = *first ? normalize_account_key(first) : "";
        t.secondKey = *second ? normalize_account_key(second) : "";
        t.amount = amount;
        t.description = std::string("T ") + date;
        return record_transaction(F, *L, t, fiscal_day_of_date(*L, date), true);
    }
    int pos(const char* key) { return lookup_account_key(*L, normalize_account_key(key)); }
};

std::vector<int> slots(LedgerList& l) {
    std::vector<int> out;
    for (int i = 0; i < l.size(); ++i) out.push_back(l.entry(i).slot);
    return out;
}

}  // namespace

TEST(LedgerList, MergedOwnAndAllListsWithRunningBalances) {
    Books b;
    // entered out of date order on purpose
    const int salary = b.tx("01-05", "800.01", "100", 1000);
    const int food = b.tx("01-07", "400", "800", 40);
    const int transfer = b.tx("01-09", "800.02", "800.01", 300);
    const int early = b.tx("01-03", "800", "100", 200);
    const int later = b.tx("01-07", "400", "800.02", 10);  // same day, entered later: newer

    LedgerList merged(b.F, *b.L, ListKind::Merged, b.pos("800"));
    EXPECT_EQ(slots(merged), (std::vector<int>{early, salary, food, later, transfer}));
    EXPECT_EQ(merged.entry(4).sides, 3);  // the transfer once, both sides in the list
    EXPECT_DOUBLE_EQ(merged.signed_amount(4), 0);
    EXPECT_DOUBLE_EQ(merged.balance(), 500 + 200 + 1000 - 40 - 10);
    const double after[] = {700, 1700, 1660, 1650, 1650};
    for (int i = 4; i >= 0; --i) EXPECT_DOUBLE_EQ(merged.balance_after(i), after[i]) << i;
    EXPECT_DOUBLE_EQ(merged.balance_before(0), 500);  // the opening balance

    // the main account's own chain shows its own part of the carried balance
    LedgerList own(b.F, *b.L, ListKind::OwnChain, b.pos("800"));
    EXPECT_EQ(slots(own), (std::vector<int>{early, food}));
    EXPECT_DOUBLE_EQ(own.balance(), 660);
    EXPECT_DOUBLE_EQ(own.balance_before(0), 500);

    LedgerList sub(b.F, *b.L, ListKind::OwnChain, b.pos("800.01"));
    EXPECT_EQ(slots(sub), (std::vector<int>{salary, transfer}));
    EXPECT_EQ(sub.entry(1).sides, 2);
    EXPECT_DOUBLE_EQ(sub.signed_amount(1), -300);
    EXPECT_DOUBLE_EQ(sub.balance_before(0), 0);

    // an income account: the second side raises it
    LedgerList income(b.F, *b.L, ListKind::Merged, b.pos("100"));
    EXPECT_DOUBLE_EQ(income.signed_amount(0), 200);
    EXPECT_DOUBLE_EQ(income.balance_before(0), 0);

    LedgerList all(b.F, *b.L, ListKind::AllTransactions, 0);
    EXPECT_EQ(slots(all), (std::vector<int>{early, salary, food, later, transfer}));
    EXPECT_EQ(all.index_of_slot(transfer), 4);

    // after a deletion the list follows the chains afresh
    delete_transaction(b.F, *b.L, food, true);
    merged.reload();
    EXPECT_EQ(slots(merged), (std::vector<int>{early, salary, later, transfer}));
    EXPECT_DOUBLE_EQ(merged.balance_before(0), 500);
}

TEST(LedgerList, ReconciliationFigures) {
    ReconcileFigures f;
    f.current = f.statement = 500;
    toggle_figures(f, 100, true);   // a deposit
    toggle_figures(f, -40, true);   // a check
    EXPECT_DOUBLE_EQ(f.deposits, 100);
    EXPECT_DOUBLE_EQ(f.checks, 40);
    EXPECT_DOUBLE_EQ(f.statement, 440);
    toggle_figures(f, -40, false);
    EXPECT_DOUBLE_EQ(f.checks, 0);
    EXPECT_DOUBLE_EQ(f.statement, 400);

    struct Case { const char* first; const char* second; bool markable; };
    const Case cases[] = {{"800.01", "800.02", false}, {"800.00", "800.02", false}, {"800.01", "100.00", true},
                          {"", "800.00", true}, {"800.00", "", true}};
    for (const Case& c : cases) {
        TransactionRecord t;
        t.firstKey = c.first;
        t.secondKey = c.second;
        // the merged list of main account 800.00 and its two sub-accounts
        EXPECT_EQ(markable(t, {80000, 80001, 80002}), c.markable) << c.first << " " << c.second;
    }
    // a credit card: a charge (second side) is positive, a payment negative
    TransactionRecord charge;
    charge.amount = 75;
    EXPECT_DOUBLE_EQ(entry_amount(charge, 2, kLiability), 75);
    EXPECT_DOUBLE_EQ(entry_amount(charge, 1, kLiability), -75);
    EXPECT_DOUBLE_EQ(entry_amount(charge, 1, kAsset), 75);
}

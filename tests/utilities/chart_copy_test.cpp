// The ledger services behind COPY CHART OF ACCOUNTS and RESET BUDGETS TO
// ZERO, called directly on ledgers made through the store.
#include <gtest/gtest.h>

#include "ledger/budget_reset.h"
#include "ledger/chart.h"
#include "ledger/chart_copy.h"
#include "ledger/newset.h"
#include "tests/utilities/utilities_support.h"

using namespace kestest;

namespace {

// Income 100.00 with sub-account 100.01, expense 400.00 (inactive) and
// 450.00, asset 800.00 with 800.01, and one transaction.
struct Source {
    // Declared before F and L so that it is destroyed after them: the directory outlives the files
    // open in it.
    TempDir dir;
    kes::LedgerFiles F;
    kes::OpenLedger L;
    // The accounts are added out of key order on purpose of the checks below: 450.00 comes first
    // and gets budget record 3, so numbering in index order gives visibly different numbers. The
    // checks are EXPECT, because a fatal ASSERT cannot be used in a constructor.
    Source() {
        kes::test::make_ledger(dir.path, "BOOKS", F, L, kes::test::household_ledger());
        EXPECT_GT(add_account(F, L, "450", 1200, "FOOD", 100), 0);
        EXPECT_GT(add_account(F, L, "100", 1200, "SALARY", 100), 0);
        EXPECT_GT(add_account(F, L, "100.01", 600, "BONUS", 50), 0);
        EXPECT_GT(add_account(F, L, "400", 2400, "RENT", 200), 0);
        EXPECT_GT(add_account(F, L, "800", 500, "BANK"), 0);
        // A sub-account's opening balance counts in its main account too: 800.00 then holds 500 +
        // 100 = 600, the figure the budget reset test looks for.
        EXPECT_GT(add_account(F, L, "800.01", 100, "SAVINGS"), 0);
        EXPECT_GT(add_transaction(F, L, "01-05", "800.00", "100.00", 250, "PAY"), 0);
        EXPECT_EQ(kes::deactivate_account(F, L, kes::lookup_account_key(L, "400.00")), 0);
    }
};

// Goes from key to index position, from position to record number, and reads that record through
// F, so the tests see what the store holds. The key must be in the chart: the lookup's result is
// used as an index without a check.
kes::AccountRecord account(kes::LedgerFiles& F, kes::OpenLedger& L, const std::string& key) {
    return F.read_account(L.accountRecords[kes::lookup_account_key(L, key)]);
}

// The copy as its first opening completes it: a calendar year 1994.
void complete_copy(const fs::path& dir, const std::string& name, kes::LedgerFiles& F, kes::OpenLedger& L) {
    kes::NewLedgerSpec spec = kes::new_ledger_spec("Next books", 12, 31, 94);
    spec.createdDate = "03-15-2026";
    spec.createdTime = "09:05:00";
    // Has to come before the opening below: until it is set up, the copy has a placeholder title
    // and blank dates, and opens only in copy mode.
    kes::set_up_copied_ledger(dir, name, spec);
    kes::open_ledger_files(dir, name, F, L);  // verified: refused if the check fails
}

}  // namespace

TEST(ChartCopy, WithAndWithoutBudgets) {
    Source src;
    const std::string sourceAci = read_file(src.dir.path / "BOOKS.ACI");
    // Both passes copy from the same open source, so the second also shows that the first left it
    // usable.
    for (const bool budgets : {true, false}) {
        SCOPED_TRACE(budgets ? "budgets copied" : "budgets zero");
        TempDir out;
        std::vector<std::string> shown;
        kes::ChartCopyOptions o;
        o.copyBudgets = budgets;
        o.sync = false;
        // Called for dropped accounts as well as copied ones, so seven names are collected for six
        // accounts copied.
        o.progress = [&](const kes::AccountRecord& a, bool dropped) { shown.push_back(a.key + (dropped ? " DELETED" : "")); };
        const kes::ChartCopyResult r = kes::write_chart_copy(src.F, src.L, out.path, "COPY", o);
        EXPECT_EQ(r.accounts, 6);
        EXPECT_EQ(r.dropped, 1);
        // Two records for the income and expense totals, and one each for 100.00, 100.01 and
        // 450.00. The asset accounts and 999.00 have none, and that of 400.00 goes with its
        // account.
        EXPECT_EQ(r.budgetRecords, 5);
        EXPECT_EQ(shown, (std::vector<std::string>{"100.00", "100.01", "400.00 DELETED", "450.00", "800.00", "800.01",
                                                   "999.00"}));
        // only the six files, no work directory left
        int files = 0;
        for (const auto& e : fs::directory_iterator(out.path)) {
            ++files;
            EXPECT_TRUE(e.is_regular_file()) << e.path();
        }
        EXPECT_EQ(files, 6);
        // the index: numbers, records from 5 in index order, no links
        EXPECT_EQ(read_file(out.path / "COPY.ACI"),
                  "10000,5,0\r\n10001,6,0\r\n45000,7,0\r\n80000,8,0\r\n80001,9,0\r\n99900,10,0\r\n");
        // The source's one transaction is not taken over: a copy starts with both the transaction
        // records and their index empty.
        EXPECT_EQ(fs::file_size(out.path / "COPY.TRD"), 0u);
        EXPECT_EQ(read_file(out.path / "COPY.TRI"), "");
        {
            // Read-only and in a scope of its own: the header is seen just as the copy wrote it,
            // and the files are closed again before complete_copy changes them.
            kes::LedgerFiles F;
            kes::OpenLedger L;
            kes::OpenOptions ro;
            ro.readOnly = true;
            const kes::OpenSummary s = kes::open_ledger_files(out.path, "COPY", F, L, ro);
            EXPECT_TRUE(s.copyMode);
            const kes::LedgerHeader h = F.read_header();
            EXPECT_EQ(h.title, "<copy>");
            EXPECT_EQ(h.yearEnd, "");
            EXPECT_EQ(h.openingDate, "");
            EXPECT_EQ(h.closedMonths, 0);
            EXPECT_EQ(h.accountEntries, 6);
            EXPECT_EQ(h.budgetCount, 5);
            EXPECT_EQ(h.budgetFreeHead, 0);
            EXPECT_EQ(h.transactionFreeHead, 0);
            // Positions in the index, with entry 0 unused: income is 1 to 2, expense 3 alone,
            // since 400.00 is dropped, assets 4 to 5, and the built-in 999.00 is 6.
            EXPECT_EQ(h.categoryFirst, (std::array<int16_t, 5>{0, 1, 3, 4, 6}));
            EXPECT_EQ(h.categoryLast, (std::array<int16_t, 5>{0, 2, 3, 5, 6}));
            EXPECT_EQ(h.categoryLow, src.L.categoryStart);
            EXPECT_EQ(h.formatVersion, src.L.formatVersion);
            // the header's dates are blank bytes
            for (int i = 30; i < 55; ++i) EXPECT_EQ(h.raw.bytes[static_cast<std::size_t>(i)], ' ') << i;
        }
        kes::LedgerFiles F;
        kes::OpenLedger L;
        ASSERT_NO_THROW(complete_copy(out.path, "COPY", F, L));
        EXPECT_EQ(ledgercheck_report(out.path, "COPY"), "");
        // Scales the expected budgets: the source's amounts when budgets are copied, zero when
        // they are not. The record numbers and owners are expected to be the same in both passes.
        const double k = budgets ? 1 : 0;
        const kes::AccountRecord salary = account(F, L, "100.00"), bonus = account(F, L, "100.01");
        const kes::AccountRecord food = account(F, L, "450.00"), bank = account(F, L, "800.00");
        EXPECT_EQ(salary.budgetOrOpening, k * account(src.F, src.L, "100.00").budgetOrOpening);
        EXPECT_EQ(bonus.budgetOrOpening, k * 600);
        EXPECT_EQ(food.budgetOrOpening, k * 1200);
        // balances, counts and activity start empty; opening balances 0
        EXPECT_EQ(bank.budgetOrOpening, 0);
        EXPECT_EQ(bank.broughtForward, 0);
        EXPECT_EQ(bank.openCount, 0);
        EXPECT_EQ(bank.budgetRecord, 0);
        EXPECT_EQ(salary.current, 0);
        EXPECT_EQ(salary.activeFrom, 1);
        // budget records 3, 4, 5 in index order
        EXPECT_EQ(salary.budgetRecord, 3);
        // Records 1 and 2 belong to the income and expense totals, so the accounts start at 3. In
        // the source, 3 is held by 450.00, which gets 5 here.
        EXPECT_EQ(bonus.budgetRecord, 4);
        EXPECT_EQ(food.budgetRecord, 5);
        EXPECT_EQ(F.read_budget(4).owner, 6);
        EXPECT_EQ(F.read_budget(4).budget[7], k * 50);
        // the category totals count the main accounts only
        const kes::AccountRecord income = F.read_account(1), expense = F.read_account(2);
        EXPECT_EQ(income.budgetOrOpening, salary.budgetOrOpening);
        EXPECT_EQ(expense.budgetOrOpening, k * 1200);  // the inactive RENT is gone
        EXPECT_EQ(F.read_budget(1).budget[3], F.read_budget(3).budget[3]);
        // Only the 100 a month of 450.00: the 200 a month of the dropped 400.00 must not linger in
        // the expense total.
        EXPECT_EQ(F.read_budget(2).budget[12], k * 100);
        EXPECT_EQ(F.read_account(3).budgetOrOpening, 0);
        EXPECT_EQ(F.read_account(3).monthEnd[1], 0);
    }
    // the source ledger is as it was
    EXPECT_EQ(read_file(src.dir.path / "BOOKS.ACI"), sourceAci);
    EXPECT_EQ(ledgercheck_report(src.dir.path, "BOOKS"), "");
}

TEST(ChartCopy, RefusalsLeaveTheLedgersAndLeftoversAreRemoved) {
    Source src;
    // Lower case on purpose: the name still means the open ledger BOOKS, and copying it onto
    // itself is refused.
    EXPECT_THROW(kes::write_chart_copy(src.F, src.L, src.dir.path, "books"), std::invalid_argument);
    {
        // The scope closes OTHER before its files are read for comparison, so the later check
        // compares finished files.
        kes::LedgerFiles F;
        kes::OpenLedger L;
        kes::test::make_ledger(src.dir.path, "OTHER", F, L, kes::test::household_ledger());
    }
    const std::string otherGl = read_file(src.dir.path / "OTHER.GL"), otherAci = read_file(src.dir.path / "OTHER.ACI");
    EXPECT_THROW(kes::write_chart_copy(src.F, src.L, src.dir.path, "Other"), std::invalid_argument);
    EXPECT_EQ(read_file(src.dir.path / "OTHER.GL"), otherGl);
    EXPECT_EQ(read_file(src.dir.path / "OTHER.ACI"), otherAci);
    // a header without a title is a damaged ledger of that name: refused
    // and left for the repair, never replaced
    write_file(src.dir.path / "new.gl", "");
    kes::ChartCopyOptions o;
    o.sync = false;
    EXPECT_THROW(kes::write_chart_copy(src.F, src.L, src.dir.path, "new", o), std::invalid_argument);
    EXPECT_TRUE(fs::exists(src.dir.path / "new.gl"));
    // With the header file gone the name is free again, which is what lets the next copy clear the
    // leftovers instead of refusing.
    fs::remove(src.dir.path / "new.gl");
    // what a stopped copy left and a stale journal of the name (no ledger
    // file beside it) are cleared
    const fs::path work = src.dir.path / ".KESNEW.NEW";
    // The work directory's name is built from the ledger name in upper case. The half-written
    // NEW.ACD in it must not end up in the new ledger.
    fs::create_directory(work);
    write_file(work / "NEW.ACD", "half");
    write_file(src.dir.path / "NEW.JNL", "stale");
    kes::write_chart_copy(src.F, src.L, src.dir.path, "new", o);
    EXPECT_FALSE(fs::exists(work));
    EXPECT_FALSE(fs::exists(src.dir.path / "NEW.JNL"));
    // The ledger was asked for as "new", but its files get upper-case names.
    EXPECT_FALSE(fs::exists(src.dir.path / "new.gl"));
    EXPECT_TRUE(kes::ledger_exists(src.dir.path, "NEW"));
    kes::LedgerFiles F;
    kes::OpenLedger L;
    ASSERT_NO_THROW(complete_copy(src.dir.path, "NEW", F, L));
}

TEST(ResetBudgets, EveryBudgetZeroAndRecordsNumberedAfresh) {
    Source src;
    kes::LedgerFiles& F = src.F;
    kes::OpenLedger& L = src.L;
    // a removed account leaves its budget record on the free list
    ASSERT_GT(add_account(F, L, "300", 120, "GIFTS", 10), 0);
    ASSERT_TRUE(kes::delete_account(F, L, kes::lookup_account_key(L, "300.00")).removed);
    // Makes sure there is a gap to close: without a free record the check for an empty free list
    // after the reset would prove nothing.
    ASSERT_NE(L.budgetFreeHead, 0);
    ASSERT_EQ(account(F, L, "450.00").budgetRecord, 3);  // added first
    // The two category totals and four accounts. The inactive 400.00 counts here, as a reset keeps
    // it, whereas a chart copy drops it.
    EXPECT_EQ(kes::reset_budgets(F, L), 6);
    EXPECT_EQ(L.budgetCount, 6);
    EXPECT_EQ(L.budgetFreeHead, 0);
    const char* order[] = {"100.00", "100.01", "400.00", "450.00"};
    for (int i = 0; i < 4; ++i) {
        const kes::AccountRecord a = account(F, L, order[i]);
        EXPECT_EQ(a.budgetRecord, 3 + i) << order[i];
        EXPECT_EQ(a.budgetOrOpening, 0) << order[i];
        const kes::BudgetRecord b = F.read_budget(3 + i);
        EXPECT_EQ(b.key, order[i]);
        // Account and budget record point at each other, so after the renumbering the owner must
        // lead back to the account whose budgetRecord was just checked.
        EXPECT_EQ(b.owner, L.accountRecords[kes::lookup_account_key(L, order[i])]);
    }
    for (int b = 1; b <= 6; ++b)
        for (int m = 1; m <= 12; ++m) EXPECT_EQ(F.read_budget(b).budget[m], 0) << b << " " << m;
    EXPECT_EQ(F.read_budget(1).owner, 1);
    EXPECT_EQ(F.read_budget(2).owner, 2);
    EXPECT_EQ(F.read_account(1).budgetOrOpening, 0);
    EXPECT_EQ(F.read_account(2).budgetOrOpening, 0);
    // the opening balances and the transaction stay
    EXPECT_EQ(account(F, L, "800.00").budgetOrOpening, 600);
    // L was checked above; the count in the header must agree with it, or the next opening would
    // start from the old number.
    EXPECT_EQ(F.read_header().budgetCount, 6);
    EXPECT_EQ(ledgercheck_report(src.dir.path, "BOOKS"), "");
}

// LEDGER DATA, COPY CHART OF ACCOUNTS and RESET BUDGETS TO ZERO through the
// real programs.
#include <gtest/gtest.h>

#include "ledger/chart.h"
#include "ledger/close.h"
#include "tests/utilities/utilities_support.h"

using namespace kestest;

namespace {

// BOOKS: income 100.00 (budget 1200) with 100.01 (600), expense 400.00
// inactive, 450.00 (1200), asset 800.00 with 800.01, one transaction.
void make_books(const fs::path& dir) {
    kes::LedgerFiles F;
    kes::OpenLedger L;
    kes::test::make_ledger(dir, "BOOKS", F, L, kes::test::household_ledger());
    // Each annual figure is twelve times its monthly one (1200 is 12 x 100, 600 is 12 x 50). The
    // tests read the year from the account record and the month from the budget record, so the two
    // must agree.
    add_account(F, L, "100", 1200, "SALARY", 100);
    add_account(F, L, "100.01", 600, "BONUS", 50);
    add_account(F, L, "400", 2400, "RENT", 200);
    add_account(F, L, "450", 1200, "FOOD", 100);
    add_account(F, L, "800", 500, "BANK");
    add_account(F, L, "800.01", 100, "SAVINGS");
    add_transaction(F, L, "01-05", "800.00", "100.00", 250, "PAY");
    // The account is made inactive but keeps its budget record in BOOKS: a copy of the chart must
    // leave it out, while a budget reset must still reach it.
    kes::deactivate_account(F, L, kes::lookup_account_key(L, "400.00"));
}

// Reopens a ledger through the store after a run, so that a test checks what the programs left on
// disk. account() turns a key into an index position and that into a record number. An absent key
// looks up as 0, so pass keys that exist.
struct Opened {
    kes::LedgerFiles F;
    kes::OpenLedger L;
    Opened(const fs::path& dir, const std::string& name) { kes::open_ledger_files(dir, name, F, L); }
    kes::AccountRecord account(const std::string& key) {
        return F.read_account(L.accountRecords[kes::lookup_account_key(L, key)]);
    }
};

}  // namespace

TEST(CopyChart, WithAndWithoutBudgetsOpensAsANewLedger) {
    for (const bool budgets : {true, false}) {
        SCOPED_TRACE(budgets ? "Y" : "N");
        Home home;
        make_books(home.dir.path);
        const std::string before = read_file(home.dir.path / "BOOKS.ACD");
        // Enter keeps the path offered and NEW names the copy. The budget question gets y or a
        // bare Enter, which must count as no. Esc leaves the menu and L opens the copy, which
        // still has to be given a title and a year end.
        RunResult r = home.run(open_keys("BOOKS") + "UC{Enter}NEW{Enter}{snap}" + (budgets ? "y" : "") +
                               "{Enter}{snap}{Esc}L{Enter}NEW{Enter}{snap}Next year{Enter}12-31-94{Enter} {snap} {snap}x");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_EQ(r.snaps.size(), 5u);
        EXPECT_EQ(r.snaps[0].text(2, 1, 21), "DRIVE:\\PATH FOR COPY ");
        EXPECT_TRUE(screen_has(r.snaps[0], "LEDGER COPY FILE NAME?  NEW"));
        EXPECT_TRUE(screen_has(r.snaps[0], "COPY BUDGETS (Y,N)? "));
        EXPECT_TRUE(screen_has(r.snaps[1], "UTILITIES & OPTIONS MENU"));
        // the copy opens through the copied-chart dialogue
        EXPECT_EQ(r.snaps[2].text(1, 1, 50), "OPENING A NEW LEDGER WITH CHART OF ACCOUNTS COPIED");
        EXPECT_EQ(r.snaps[3].text(1, 1, 17), "LEDGER: Next year");
        // Five accounts come from make_books, since 400.00 is left out; the sixth is one that
        // make_books does not add. 6 in use and 294 free make 300 places.
        EXPECT_TRUE(screen_has(r.snaps[3], " 6 ACCOUNTS IN USE, ROOM FOR 294 MORE."));
        EXPECT_TRUE(screen_has(r.snaps[4], "MAIN MENU"));
        // Copying must leave its source alone: the account file of BOOKS is the same byte for
        // byte.
        EXPECT_EQ(read_file(home.dir.path / "BOOKS.ACD"), before);
        EXPECT_EQ(ledgercheck_report(home.dir.path, "NEW"), "");
        Opened n(home.dir.path, "NEW");
        EXPECT_EQ(kes::lookup_account_key(n.L, "400.00"), 0);  // the inactive account is gone
        EXPECT_EQ(n.account("100.01").budgetOrOpening, budgets ? 600 : 0);
        EXPECT_EQ(n.account("450.00").budgetOrOpening, budgets ? 1200 : 0);
        // Months are counted from 1 in the budget array, so this is the fifth month: 50 of the
        // annual 600.
        EXPECT_EQ(n.F.read_budget(n.account("100.01").budgetRecord).budget[5], budgets ? 50 : 0);
        EXPECT_EQ(n.F.read_account(2).budgetOrOpening, budgets ? 1200 : 0);
        // Nothing is brought forward into the copy, whichever way the budget question was
        // answered, though BOOKS opened BANK with 500.
        EXPECT_EQ(n.account("800.00").broughtForward, 0);
    }
}

TEST(CopyChart, RefusedOntoItselfAndOntoAnExistingLedger) {
    Home home;
    make_books(home.dir.path);
    {
        kes::LedgerFiles F;
        kes::OpenLedger L;
        kes::test::make_ledger(home.dir.path, "OTHER", F, L, kes::test::household_ledger());
    }
    std::map<std::string, std::string> files;
    for (const char* ext : {".GL", ".ACD", ".BUG", ".TRD", ".ACI", ".TRI"})
        files[ext] = read_file(home.dir.path / (std::string("OTHER") + ext));
    // The source's own name is typed in small letters on purpose: the refusal must still recognise
    // it as BOOKS. The second C starts the dialogue afresh for the other refusal.
    const RunResult r = home.run(open_keys("BOOKS") + "UC{Enter}books{Enter}{snap} {snap}{Esc}" +
                                 "C{Enter}OTHER{Enter}{snap} {snap}x");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // The script asks for four snapshots; the fifth is taken when the keys run out with the menu
    // still waiting.
    ASSERT_EQ(r.snaps.size(), 5u);  // x is no item of this menu: the keys end
    EXPECT_TRUE(screen_has(r.snaps[0], "LEDGER COPY FILE NAME?  BOOKS"));
    EXPECT_TRUE(screen_has(r.snaps[0], "FILES CANNOT BE COPIED ONTO THEMSELVES!"));
    EXPECT_EQ(r.snaps[0].beeps, 1);
    // a key: the dialogue again
    EXPECT_EQ(r.snaps[1].text(2, 1, 21), "DRIVE:\\PATH FOR COPY ");
    EXPECT_FALSE(screen_has(r.snaps[1], "THEMSELVES"));
    EXPECT_TRUE(screen_has(r.snaps[2], " LEDGER ALREADY EXISTS - CANCELLING COPY REQUEST.  Press any key..."));
    // The name is refused before the budget question is put, so nothing more is asked about a copy
    // that cannot be made.
    EXPECT_FALSE(screen_has(r.snaps[2], "COPY BUDGETS"));
    EXPECT_TRUE(screen_has(r.snaps[3], "UTILITIES & OPTIONS MENU"));
    for (const auto& [ext, data] : files) EXPECT_EQ(read_file(home.dir.path / ("OTHER" + ext)), data) << ext;
}

TEST(ResetBudgets, FromTheMenuEveryBudgetReadsZero) {
    Home home;
    make_books(home.dir.path);
    const RunResult r = home.run(open_keys("BOOKS") + "URY{snap}{Esc}A{snap}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_TRUE(screen_has(r.snaps[0], "UTILITIES & OPTIONS MENU"));
    EXPECT_EQ(ledgercheck_report(home.dir.path, "BOOKS"), "");
    Opened b(home.dir.path, "BOOKS");
    const char* order[] = {"100.00", "100.01", "400.00", "450.00"};
    for (int i = 0; i < 4; ++i) {
        const kes::AccountRecord a = b.account(order[i]);
        // Budget records follow the order in which make_books added the accounts: 100.00 has
        // record 3 and 450.00 has record 6. A reset zeroes them in place, so these numbers and the
        // count of 6 must not change, and inactive 400.00 is zeroed too.
        EXPECT_EQ(a.budgetRecord, 3 + i);
        EXPECT_EQ(a.budgetOrOpening, 0);
        for (int m = 1; m <= 12; ++m) EXPECT_EQ(b.F.read_budget(3 + i).budget[m], 0);
    }
    EXPECT_EQ(b.F.read_header().budgetCount, 6);
}

TEST(LedgerData, TitleRangesAndTheYearEndOnlyWhileTheLedgerIsEmpty) {
    Home home;
    {
        kes::LedgerFiles F;
        kes::OpenLedger L;
        kes::test::make_ledger(home.dir.path, "EMPTY", F, L, kes::test::household_ledger());
        // The ledger counts as empty even with an account in it. FOOD at 450 is there to limit how
        // far the expense range can be moved.
        add_account(F, L, "450", 1200, "FOOD", 100);
    }
    // an empty ledger: title, ranges, then the year end (a July year)
    std::string erase;
    // Eighteen backspaces from the end of the field have to cover the old title; a longer one
    // would leave characters in front of the new one.
    for (int i = 0; i < 18; ++i) erase += "{BS}";
    RunResult r = home.run(open_keys("EMPTY") + "UL{snap}{End}" + erase + "Changed{Enter}" +
                           "{Down}500{Enter}{snap}400{Enter}{snap}06-30-94{Enter}{snap} {snap}x");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(r.snaps[0].text(3, 1, 13), "LEDGER NAME? ");
    EXPECT_TRUE(screen_has(r.snaps[1], "ACCOUNT CATEGORIES - STARTING NUMBERS"));
    // A start of 500 would put account 450 outside the expense range, so it is refused and the
    // field stays open for the 400 typed next.
    EXPECT_EQ(r.snaps[1].text(25, 1, 41), "BOUND OF EXPENSE RANGE MAY NOT EXCEED 450");
    EXPECT_EQ(r.snaps[2].text(11, 1, 23), "YEAR END DATE (MM-DD-YY");
    EXPECT_TRUE(screen_has(r.snaps[3], "OPENING DATE: 07-01-93"));
    EXPECT_TRUE(screen_has(r.snaps[4], "UTILITIES & OPTIONS MENU"));
    EXPECT_NE(r.snaps[4].text(1, 1, 80).find("Changed 1993-1994"), std::string::npos);
    EXPECT_EQ(ledgercheck_report(home.dir.path, "EMPTY"), "");
    {
        Opened e(home.dir.path, "EMPTY");
        const kes::LedgerHeader h = e.F.read_header();
        EXPECT_EQ(h.title, "Changed");
        EXPECT_EQ(h.yearEnd, "06-30-94");
        EXPECT_EQ(h.openingDate, "07-01-93");
        // The year opens on the day after the previous June 30: 31+28+31+30+31+30 is 181 days, so
        // 07-01-93 is day 182.
        EXPECT_EQ(h.fiscalStartDay, 182);
        // Slot 0 belongs to no category; slots 1 to 4 hold the starts of income, expense, asset
        // and liability.
        EXPECT_EQ(h.categoryLow, (std::array<int16_t, 5>{0, 100, 400, 800, 900}));
    }
    // one closed month: title and ranges, no year end
    {
        kes::LedgerFiles F;
        kes::OpenLedger L;
        kes::test::make_ledger(home.dir.path, "CLOSED", F, L, kes::test::household_ledger());
        add_account(F, L, "450", 1200, "FOOD", 100);
        // One closed month is enough to fix the year end, even without a transaction.
        kes::close_month(F, L);
    }
    const std::string before = read_file(home.dir.path / "CLOSED.GL");
    // The two Enters accept the title and the ranges as they stand; the next screen must already
    // be the menu.
    r = home.run(open_keys("CLOSED") + "UL{Enter}{Enter}{snap}x");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_TRUE(screen_has(r.snaps[0], "UTILITIES & OPTIONS MENU"));
    EXPECT_FALSE(screen_has(r.snaps[0], "YEAR END DATE"));
    EXPECT_EQ(ledgercheck_report(home.dir.path, "CLOSED"), "");
    Opened c(home.dir.path, "CLOSED");
    EXPECT_EQ(c.F.read_header().yearEnd, "12-31-93");
    EXPECT_EQ(c.F.read_header().closedMonths, 1);
    // Just the first 173 bytes are compared; what follows them may differ after the pass.
    EXPECT_EQ(read_file(home.dir.path / "CLOSED.GL").substr(0, 173), before.substr(0, 173));
}

// Each value LEDGER DATA accepts is on disk at once: a run that ends (its
// keys run out, as at a hang-up) during the category ranges keeps the new
// title with the old ranges; one that ends during the year end keeps the
// title and the ranges with the old year end.
TEST(LedgerData, EachAcceptedValueIsRecordedAtOnce) {
    std::string erase;
    for (int i = 0; i < 18; ++i) erase += "{BS}";
    struct Case { const char* rest; int expenseStart; };
    // The last key makes the difference: Down leaves 450 unconfirmed, so 400 stays on disk, while
    // Enter accepts the ranges and the run ends at the year end question.
    const Case cases[] = {{"{Down}450{Down}", 400}, {"{Down}450{Enter}", 450}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        Home home;
        {
            kes::LedgerFiles F;
            kes::OpenLedger L;
            kes::test::make_ledger(home.dir.path, "EMPTY", F, L, kes::test::household_ledger());
        }
        const RunResult r = home.run(open_keys("EMPTY") + "UL{End}" + erase + "Changed{Enter}" + c.rest);
        ASSERT_EQ(r.status, 0) << r.stderrText;
        Opened e(home.dir.path, "EMPTY");
        const kes::LedgerHeader h = e.F.read_header();
        EXPECT_EQ(h.title, "Changed");
        EXPECT_EQ(h.categoryLow[2], c.expenseStart);
        EXPECT_EQ(h.yearEnd, "12-31-93");
        EXPECT_EQ(ledgercheck_report(home.dir.path, "EMPTY"), "");
    }
}

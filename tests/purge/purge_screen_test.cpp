// PURGE TRANSACTIONS from the keyboard, through the real programs.
#include <gtest/gtest.h>

#include "ledger/check.h"
#include "ledger/close.h"
#include "ledger/store.h"
#include "ledger/purge.h"
#include "main/purge.h"
#include "main/rules.h"
#include "tests/support/script_run.h"
#include "tests/utilities/utilities_support.h"

using namespace kestest;

// An item is its hot letter followed by the month's name. The letters differ among the months, so
// JUNE and JULY take E and Y where JANUARY already has J.
TEST(PurgeScreen, MonthItemsTakeTheirHotLetters) {
    const std::pair<const char*, const char*> cases[] = {
        {"JANUARY", "JJANUARY"}, {"MARCH", "HMARCH"}, {"MAY", "MMAY"},       {"JUNE", "EJUNE"},
        {"JULY", "YJULY"},       {"AUGUST", "TAUGUST"}, {"APRIL", "AAPRIL"}, {"DECEMBER", "DDECEMBER"},
    };
    for (const auto& [name, item] : cases) EXPECT_EQ(kes::purge_month_item(name), item);
}

namespace {

// A calendar-year ledger (1993) with months 1..3 closed, transactions in
// each and in the current month 4; POSTAGE has only a January one.
void make_closed_books(const fs::path& dir) {
    kes::LedgerFiles F;
    kes::OpenLedger L;
    // Each close_month below closes the month that is current at that point, so the order of
    // entries and closings matters. FEB RENT is entered while January is still open, and three
    // closings leave April current.
    kes::test::make_ledger(dir, "PG", F, L, kes::test::household_ledger());
    add_account(F, L, "101", 1200, "SALES", 100);
    add_account(F, L, "401", 0, "RENT");
    add_account(F, L, "402", 0, "POSTAGE");
    add_account(F, L, "801", 1000, "BANK");
    add_transaction(F, L, "01-05", "801.00", "101.00", 100, "JAN SALES");
    add_transaction(F, L, "01-31", "402.00", "801.00", 5, "JAN POSTAGE");
    add_transaction(F, L, "02-10", "401.00", "801.00", 40, "FEB RENT");
    kes::close_month(F, L);
    add_transaction(F, L, "03-10", "401.00", "801.00", 40, "MAR RENT");
    kes::close_month(F, L);
    add_transaction(F, L, "04-02", "801.00", "101.00", 60, "APR SALES");
    kes::close_month(F, L);
    add_transaction(F, L, "04-10", "401.00", "801.00", 40, "APR RENT");
}

// Reads all account records afresh from disk, numbered from 1, and opens the ledger read-only so
// that taking the figures does not alter it.
std::vector<kes::AccountRecord> accounts(const fs::path& dir) {
    kes::LedgerFiles F;
    kes::OpenLedger L;
    kes::OpenOptions o;
    o.readOnly = true;
    kes::open_ledger_files(dir, "PG", F, L, o);
    std::vector<kes::AccountRecord> out;
    for (int r = 1; r <= F.record_count(kes::LedgerFile::Accounts); ++r) out.push_back(F.read_account(r));
    return out;
}

}  // namespace

TEST(PurgeScreen, ClosedMonthsPurgedFromTheKeyboard) {
    Home home;
    make_closed_books(home.dir.path);
    const std::vector<kes::AccountRecord> before = accounts(home.dir.path);
    // the menu, the month menu, MARCH by its last letter; then the
    // budgets exported (the budget file is there after the purge)
    const RunResult r = home.run(open_keys("PG") + "U{snap}P{snap}H{snap}P{snap} B3{Enter}BUD{Enter}{Esc}{Esc}x");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // The snapshots are the utilities menu, the month menu, the menu after the purge, and the
    // answer to a second P with nothing left.
    ASSERT_EQ(r.snaps.size(), 4u);
    EXPECT_TRUE(screen_has(r.snaps[0], "PURGE TRANSACTIONS (JAN-MAR)"));
    const Snapshot& months = r.snaps[1];
    EXPECT_TRUE(screen_has(months, "PURGE TRANSACTIONS THRU"));
    for (const char* m : {"JANUARY", "FEBRUARY", "MARCH"}) EXPECT_TRUE(screen_has(months, m)) << m;
    // April is the current month, so it is not offered.
    EXPECT_FALSE(screen_has(months, "APRIL"));
    EXPECT_TRUE(screen_has(r.snaps[2], "PURGE TRANSACTIONS (NONE)"));
    EXPECT_EQ(r.snaps[3].text(13, 26, 27), " NO TRANSACTIONS TO PURGE! ");
    EXPECT_GE(r.snaps[3].beeps, 1);

    EXPECT_EQ(ledgercheck_report(home.dir.path, "PG"), "");
    const std::vector<kes::AccountRecord> after = accounts(home.dir.path);
    // Must hold before the loop, which indexes both lists by the same number.
    ASSERT_EQ(after.size(), before.size());
    // A purge removes transactions but not their effect: balances, month ends and even the
    // transaction counts stay as they were.
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(after[i].key);
        EXPECT_EQ(after[i].broughtForward, before[i].broughtForward);
        EXPECT_EQ(after[i].current, before[i].current);
        EXPECT_EQ(after[i].monthEnd, before[i].monthEnd);
        EXPECT_EQ(after[i].closedCount, before[i].closedCount);
        EXPECT_EQ(after[i].openCount, before[i].openCount);
    }
    kes::LedgerFiles F;
    kes::OpenLedger L;
    kes::open_ledger_files(home.dir.path, "PG", F, L);
    int live = 0;
    // Freed slots stay within transactionSlots with day 0, so live transactions are counted by
    // their day. Six were entered and four purged through March.
    for (int s = 1; s <= L.transactionSlots; ++s) live += L.transactionDays[static_cast<size_t>(s)] > 0;
    EXPECT_EQ(live, 2);  // April's
    EXPECT_TRUE(fs::exists(home.dir.path / "BUD.DBF"));
}

// The first snapshot follows Esc in the month menu and must still offer January to March. The
// second follows J, which purges January alone, so the range then starts at February.
TEST(PurgeScreen, OneMonthAtATimeAndEscLeavesTheLedgerAlone) {
    Home home;
    make_closed_books(home.dir.path);
    const std::string tri = read_file(home.dir.path / "PG.TRI");
    const RunResult r = home.run(open_keys("PG") + "UP{Esc}{snap}PJ{snap}{Esc}x");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_TRUE(screen_has(r.snaps[0], "PURGE TRANSACTIONS (JAN-MAR)"));
    EXPECT_TRUE(screen_has(r.snaps[1], "PURGE TRANSACTIONS (FEB-MAR)"));
    EXPECT_EQ(ledgercheck_report(home.dir.path, "PG"), "");
    // January's purge must have reached the transaction file itself, not just the menu text.
    EXPECT_NE(read_file(home.dir.path / "PG.TRI"), tri);
}

// A transaction on the last day of a month belongs to that month: it is
// offered for the purge (and the range names it).
TEST(PurgeScreen, OldestOnTheLastDayOfAClosedMonth) {
    Home home;
    kes::LedgerFiles F;
    kes::OpenLedger L;
    kes::test::make_ledger(home.dir.path, "LD", F, L, kes::test::household_ledger());
    add_account(F, L, "801", 1000, "BANK");
    add_transaction(F, L, "01-31", "801.00", "", 5, "LAST OF JAN");
    add_transaction(F, L, "02-01", "801.00", "", 6, "FIRST OF FEB");
    kes::close_month(F, L);
    kes::close_month(F, L);
    kes::StateBlock s;
    // Copies the ledger part into the state block. The copy does not follow later changes to L,
    // which is why it is repeated after the purge.
    static_cast<kes::OpenLedger&>(s) = L;
    // Element 0 is left empty so that month 1 is JANUARY. The range text is built without the
    // program's startup here, so the names are filled in by hand.
    s.monthNames = {"", "JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY", "AUGUST",
                    "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
    EXPECT_EQ(kes::purge_months(s).first, 1);
    EXPECT_EQ(kes::purge_range_text(s), "JAN-FEB");
    // The limit of month 1 takes in 01-31 but not 02-01, so exactly one transaction is freed.
    EXPECT_EQ(kes::purge_transactions(F, L, kes::purge_limit_of_month(L, 1)), 1);
    static_cast<kes::OpenLedger&>(s) = L;
    // With a single month left the text is its full name, not a range of short ones such as
    // FEB-FEB.
    EXPECT_EQ(kes::purge_range_text(s), "FEBRUARY");
    EXPECT_TRUE(kes::check_ledger(F, L).empty());
}

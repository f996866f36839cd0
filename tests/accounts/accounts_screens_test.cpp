// Scripted runs of the accounts module through the test driver: the module
// frame, adding, the account list, deleting and restoring, and budgets. Each
// run works on a ledger C:\BOOKS\HOME in a scratch home; afterwards the
// ledger is opened again (which runs the ledger check) and inspected.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/accounts/accounts_session.h"

using namespace kes;
using namespace kestest;
using accounts_test::Session;
using accounts_test::shows;

namespace {

const char* kChart = "new;acct,100,SALARY,1200;acct,100.05,BONUS,600;acct,400,FOOD,2400;acct,800,BANK,500";

}  // namespace

TEST(AccountsFrame, EntryChoicesAndLeaving) {
    Session s;
    // choice 2: the TRANSACTIONS menu at once; QUIT shows this module's MAIN
    RunResult r = s.run("{snap}Q{snap}X", "new", "2");
    ASSERT_GE(r.snaps.size(), 2u);
    EXPECT_TRUE(shows(r.snaps[0], "TRANSACTIONS MENU"));
    EXPECT_TRUE(shows(r.snaps[1], "MAIN MENU"));
    EXPECT_TRUE(shows(r.snaps[1], "<F9>:SUB-ACCTS"));

    // choice 1: ACCOUNTS; F8 and F9 switch and show their settings
    r = s.run("{snap}{F8}{F9}{snap}", "", "1");
    EXPECT_TRUE(shows(r.snaps[0], "ACCOUNTS MENU"));
    EXPECT_EQ(r.snaps[0].text(24, 54, 8), "INCLUDED");
    EXPECT_EQ(r.snaps[1].text(24, 54, 8), "EXCLUDED");
    EXPECT_EQ(r.snaps[1].text(24, 37, 12), "DEBIT/CREDIT");

    // the transaction menu items open transaction entry
    r = s.run("R{snap}", "", "2");
    EXPECT_TRUE(shows(r.snaps[0], "NO ENTRIES IN LEDGER")) << r.snaps[0].screen();

    // REVIEW & EDIT of a category without accounts: message 4 at the category menu
    r = s.run("RI{snap}", "", "1");
    EXPECT_TRUE(shows(r.snaps[0], "NO ACCOUNTS ON FILE IN THIS CATEGORY")) << r.snaps[0].screen();
    EXPECT_TRUE(shows(r.snaps[0], "REVIEW & EDIT MENU"));
}

TEST(AccountsFrame, SavingOnTheWayOut) {
    Session s;
    s.run("", kChart, "0");
    // every file dated long ago: a rewrite gives it a new time (the leave-save
    // itself, flag by flag, is tested in-process)
    const fs::path gl = s.books() / "HOME.GL", aci = s.books() / "HOME.ACI", tri = s.books() / "HOME.TRI";
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 10);
    const auto age = [&] {
        for (const fs::path& p : {gl, aci, tri}) fs::last_write_time(p, old);
    };
    const auto rewritten = [&](const fs::path& p) { return fs::last_write_time(p) != old; };

    // choice 0: straight to DOS, nothing written
    age();
    s.run("", "", "0");
    EXPECT_FALSE(rewritten(gl));
    EXPECT_FALSE(rewritten(aci));
    EXPECT_FALSE(rewritten(tri));

    // browsing only, then EXIT: the header is rewritten, the index files are not
    age();
    s.run("AR{Enter}{Esc}{Esc}QX");
    EXPECT_TRUE(rewritten(gl));
    EXPECT_FALSE(rewritten(aci));
    EXPECT_FALSE(rewritten(tri));
    EXPECT_TRUE(s.open()->has("100.05"));

    // a change, then EXIT: on file for the next program
    s.run("AA200{Enter}GIFTS{Enter}{Enter}{Esc}QX");
    EXPECT_TRUE(s.open()->has("200"));

    // CLOSE hands over to the main module after saving
    s.run("AA300{Enter}RENTS{Enter}{Enter}{Esc}QC");
    EXPECT_TRUE(s.open()->has("300"));
}

TEST(AccountsAdd, ChecksAndMessages) {
    Session s;
    RunResult r = s.run(
        "A"
        "100.05{Enter}{snap}"          // no main account yet: 3, field reads 100.00
        "{Enter}{Enter}{snap}"         // the description is asked: empty gives 11
        "WAGES{Enter}1200{Enter}"      // 100.00 added with 100.00 a month
        "100{Enter}{snap}"             // 2
        "{Del}{Del}50{Enter}{snap}"    // 1
        "{Home}{Del}{Del}850{Enter}BANK{Enter}-25.5{Enter}"
        "100.5{Enter}BONUS{Enter}600{Enter}"
        "{snap}",
        "new", "1");
    ASSERT_GE(r.snaps.size(), 6u);
    EXPECT_TRUE(shows(r.snaps[0], "OPEN MAIN ACCOUNT FIRST"));
    EXPECT_EQ(r.snaps[0].text(2, 26, 6), "100.00");
    EXPECT_TRUE(shows(r.snaps[1], "DESCRIPTION MAY NOT BE BLANK")) << r.snaps[1].screen();
    EXPECT_TRUE(shows(r.snaps[2], "ACCOUNT ALREADY ON FILE"));
    EXPECT_TRUE(shows(r.snaps[3], "ACCOUNT NUMBER OUT OF RANGE"));
    EXPECT_TRUE(shows(r.snaps[5], "100.50 BONUS"));
    EXPECT_EQ(r.snaps[5].text(12, 41, 11), "    1800.00");

    auto o = s.open();
    const AccountRecord wages = o->account("100");
    EXPECT_EQ(wages.description, "WAGES");
    EXPECT_DOUBLE_EQ(wages.budgetOrOpening, 1800);  // its own 1200 and the sub-account's 600
    const auto wb = o->budgets("100");
    EXPECT_DOUBLE_EQ(wb[1], 150);
    EXPECT_DOUBLE_EQ(o->budgets("100.5")[12], 50);
    const AccountRecord bank = o->account("850");
    EXPECT_DOUBLE_EQ(bank.budgetOrOpening, -25.5);
    EXPECT_DOUBLE_EQ(bank.broughtForward, -25.5);
    EXPECT_EQ(bank.budgetRecord, 0);
    EXPECT_DOUBLE_EQ(o->F.read_account(kIncome).budgetOrOpening, 1800);
    EXPECT_DOUBLE_EQ(o->F.read_budget(1).budget[6], 150);
    EXPECT_DOUBLE_EQ(o->F.read_account(kAsset).budgetOrOpening, -25.5);
}

TEST(AccountsAdd, ChartWindowsScrollAndTakeNewAccounts) {
    Session s;
    std::string setup = "new";
    for (int i = 0; i <= 10; ++i) setup += ";acct," + std::to_string(100 + i) + ",A" + std::to_string(i) + ",0";
    RunResult r = s.run(
        "A{snap}"
        "{A-L}{PgDn}{snap}{attr}{Esc}"           // left window: eight down, as far as it goes
        "{A-R}{Up}{Up}{Esc}{snap}"                // right window: two up
        "100.05{Enter}EXTRA{Enter}{Enter}{snap}"  // before both windows
        "120{Enter}NEW{Enter}{Enter}{snap}",      // inside the left window
        setup, "1");
    ASSERT_GE(r.snaps.size(), 6u);
    // 12 accounts: the left window from the first, the right one ending at 999.00
    const Snapshot& a = r.snaps[0];
    EXPECT_EQ(a.text(1, 1, 13), "ACCOUNTS>ADD ");
    EXPECT_EQ(a.text(14, 1, 17), "INCOME 100 to 399");
    EXPECT_EQ(a.text(15, 1, 10), "100.00 A0 ");
    EXPECT_EQ(a.text(22, 1, 10), "107.00 A7 ");
    EXPECT_EQ(a.text(15, 41, 10), "104.00 A4 ");
    EXPECT_EQ(a.text(22, 41, 30), "999.00 ACCUMULATED NET INCOME ");
    EXPECT_EQ(a.text(24, 1, 80), std::string(8, ' ') + " <Alt>+<L> to scroll " + std::string(19, ' ') +
                                     " <Alt>+<R> to scroll " + std::string(11, ' '));
    // scrolling: " active " under the window in the colour of a chosen menu item
    const Snapshot& b = r.snaps[1];
    EXPECT_EQ(b.text(15, 1, 6), "104.00");
    EXPECT_EQ(b.text(24, 1, 37), std::string(14, ' ') + " active " + std::string(15, ' '));
    EXPECT_EQ(b.text(24, 49, 21), " <Alt>+<R> to scroll ");
    EXPECT_EQ(r.snaps[2].attr(24, 15), 0x74);
    EXPECT_EQ(r.snaps[3].text(15, 41, 6), "102.00");
    EXPECT_EQ(r.snaps[3].text(24, 9, 21), " <Alt>+<L> to scroll ");
    // an account inserted before a scrolled window leaves it showing the same accounts
    EXPECT_EQ(r.snaps[4].text(15, 1, 6), "104.00");
    EXPECT_EQ(r.snaps[4].text(15, 41, 6), "102.00");
    // one inserted inside a window's range appears there
    EXPECT_EQ(r.snaps[5].text(22, 1, 10), "120.00 NEW");
    EXPECT_EQ(r.snaps[5].text(15, 41, 6), "102.00");
}

TEST(AccountsAdd, FullChartAndClosedYear) {
    Session s;
    std::string setup = "new";
    for (int i = 0; i < 299; ++i) setup += ";acct," + std::to_string(100 + i) + ",A" + std::to_string(i) + ",0";
    RunResult r = s.run("A{snap}500{Enter}{snap}", setup, "1");
    ASSERT_GE(r.snaps.size(), 2u);
    EXPECT_TRUE(shows(r.snaps[1], "CHART OF ACCOUNTS FULL, PRESS ANY KEY"));

    Session c;
    r = c.run("A{snap}", "new;acct,400,FOOD,0;close,12", "1");
    EXPECT_EQ(r.snaps[0].text(12, 27, 26), "LEDGER CLOSED FOR THE YEAR");
}

TEST(AccountsList, RowsAndSubTotals) {
    Session s;
    const std::string setup = std::string(kChart) +
                              ";acct,850,CASH,0;acct,860,SAVINGS,100;acct,870,ABCDEFGHIJKLMNOPQRSTUVWXYZ1234,0"
                              ";tx,01-10,400,800,40;tx,02-03,400,850,15;tx,01-12,800,100,300";
    RunResult r = s.run("RA{snap}+{Down}+{Down}-{snap}{Up}+{snap}{F6}{snap}{Esc}{Esc}I{F6}{snap}{F1}{snap}"
                        "{Esc}{Esc}{F9}I{snap}",
                        setup, "1");
    ASSERT_GE(r.snaps.size(), 2u);
    const Snapshot& a = r.snaps[0];
    EXPECT_EQ(a.text(1, 1, 28), "ACCOUNTS>REVIEW & EDIT>ASSET");
    EXPECT_EQ(a.text(2, 5, 60), "NUMBER   ACCOUNT DESCRIPTION             JANUARY    FEBRUARY");
    EXPECT_EQ(a.text(4, 2, 2), "->");
    // BANK: 500 opening - 40 + 300 in January; CASH: -15 in February
    EXPECT_EQ(a.text(4, 5, 11), "800.00 BANK");
    EXPECT_EQ(a.text(4, 41, 35), "      260.00        0.00     760.00");
    EXPECT_EQ(a.text(5, 41, 35), "        0.00      -15.00     -15.00");
    // a description of 30 characters is shown whole, the amounts still under their heads
    EXPECT_EQ(a.text(7, 5, 37), "870.00 ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    EXPECT_EQ(a.text(7, 42, 34), "       0.00        0.00       0.00");
    const Snapshot& b = r.snaps[1];
    EXPECT_EQ(b.text(4, 79, 1), "+");
    EXPECT_EQ(b.text(5, 79, 1), "+");
    EXPECT_EQ(b.text(6, 79, 1), "-");
    EXPECT_EQ(b.text(23, 7, 36), " use <+> & <-> to select SUB-TOTALS ");
    // 760 - 15 - 100 in the year column
    EXPECT_EQ(b.text(23, 43, 33), "    260.00      -15.00     645.00");
    // "+" again on a marked row clears its mark
    EXPECT_EQ(r.snaps[2].text(5, 79, 1), " ");
    EXPECT_EQ(r.snaps[2].text(23, 43, 33), "    260.00        0.00     660.00");
    EXPECT_EQ(b.text(24, 2, 9), "F1 LEDGER");
    EXPECT_EQ(b.text(24, 57, 12), "F6 RECONCILE");
    ASSERT_GE(r.snaps.size(), 6u);
    EXPECT_EQ(r.snaps[3].text(1, 1, 38), "ACCOUNTS>REVIEW & EDIT>ASSET>RECONCILE");  // CASH
    // INCOME: F6 switches budget mode
    EXPECT_EQ(r.snaps[4].text(24, 57, 9), "F6 BUDGET");
    EXPECT_EQ(r.snaps[4].text(24, 71, 3), "yes");
    EXPECT_EQ(r.snaps[5].text(1, 1, 43), "ACCOUNTS>REVIEW & EDIT>INCOME>BUDGET LEDGER");  // budget mode on
    // F9 at the category menu: sub-accounts excluded, main accounts only
    ASSERT_GE(r.snaps.size(), 7u);
    EXPECT_EQ(r.snaps[6].text(4, 5, 13), "100.00 SALARY");
    EXPECT_EQ(r.snaps[6].text(5, 1, 80), std::string(80, ' '));
}

TEST(AccountsDelete, RemoveDeactivateAndRefuse) {
    Session s;
    const char* setup =
        "new;acct,400,FOOD,0;acct,410,RENT,0;acct,420,FUEL,0;acct,800,BANK,0;close,1;"
        "tx,01-10,410,800,50;tx,02-05,420,800,20";
    s.run("", setup, "0");
    int foodRecord = 0, entries = 0;
    {
        auto o = s.open();
        foodRecord = record_of_position(o->L, lookup_account(o->L, 40000));
        entries = o->L.accountCount;
    }
    RunResult r = s.run(
        "RE{F5}{snap}Y{snap}"          // FOOD: the confirmation, then removed
        "{F5}Y{snap}"                  // RENT: transactions in closed months only
        "{Down}{F5}Y{snap}"            // FUEL: a transaction in an open month
        "{Esc}L{F5}Y{snap}"            // 999.00 only deactivates
        "{Esc}{Esc}A430{Enter}GAS{Enter}{Enter}{Esc}QX",
        "", "1");
    ASSERT_GE(r.snaps.size(), 5u);
    EXPECT_TRUE(shows(r.snaps[0], " DELETE?  PRESS Y TO CONFIRM"));
    EXPECT_EQ(r.snaps[1].text(4, 4, 11), " 410.00 REN");
    EXPECT_EQ(r.snaps[2].text(4, 4, 2), "*4");
    EXPECT_TRUE(shows(r.snaps[3], "CANNOT DELETE ACCOUNT UNTIL ALL TRANSACTIONS CLOSED"));
    EXPECT_EQ(r.snaps[3].text(5, 4, 2), " 4");
    EXPECT_EQ(r.snaps[4].text(4, 4, 7), "*999.00");

    auto o = s.open();
    EXPECT_FALSE(o->has("400"));
    EXPECT_EQ(record_of_position(o->L, lookup_account(o->L, 43000)), foodRecord);  // GAS reuses FOOD's record
    EXPECT_EQ(o->L.accountCount, entries);
    EXPECT_EQ(o->account("410").inactiveMonth, 2);  // closed months + 1
    EXPECT_EQ(o->account("420").inactiveMonth, 0);
    EXPECT_NE(o->account("999").inactiveMonth, 0);
}

TEST(AccountsDelete, ClosedYearDeactivatesWithoutAsking) {
    Session s;
    RunResult r = s.run("RE{F5}{snap}", "new;acct,400,FOOD,0;close,12", "1");
    ASSERT_GE(r.snaps.size(), 1u);
    EXPECT_FALSE(shows(r.snaps[0], "DELETE?"));
    EXPECT_EQ(r.snaps[0].text(4, 4, 2), "*4");
    EXPECT_EQ(r.snaps[0].text(2, 41, 24), std::string(24, ' '));
    EXPECT_NE(s.open()->account("400").inactiveMonth, 0);
}

TEST(AccountsRestore, MainAccountFirst) {
    Session s;
    RunResult r = s.run(
        "RE{F5}{snap}"                  // main with an active sub-account: 6
        "{Down}{F5}Y{Up}{F5}Y{snap}"    // sub, then main deactivated
        "{Down}{F3}{snap}"              // sub before main: 7
        "{Up}{F3}{Down}{F3}{snap}",
        "new;acct,400,FOOD,0;acct,400.01,SNACKS,0;close,1;tx,01-10,400.01,,10", "1");
    ASSERT_GE(r.snaps.size(), 4u);
    EXPECT_TRUE(shows(r.snaps[0], "DELETE SUB-ACCOUNT FIRST"));
    EXPECT_EQ(r.snaps[1].text(4, 4, 1) + r.snaps[1].text(5, 4, 1), "**");
    EXPECT_TRUE(shows(r.snaps[2], "RESTORE MAIN ACCOUNT FIRST"));
    EXPECT_EQ(r.snaps[3].text(4, 4, 1) + r.snaps[3].text(5, 4, 1), "  ");
    auto o = s.open();
    EXPECT_EQ(o->account("400").inactiveMonth, 0);
    EXPECT_EQ(o->account("400.01").inactiveMonth, 0);
}

TEST(AccountsBudgetScreen, AnnualSpreadMonthChangeAndLimits) {
    Session s;
    RunResult r = s.run(
        "RE{F4}{Enter}2100{Enter}"                 // 900 more over months 4..12
        "{F4}{Enter}-1{snap}{Enter}{snap}"          // a spread below zero is refused
        "10000000{Enter}{snap}"                     // over the maximum
        "{Tab}{S-Tab}{Down}{Down}150{Down}{snap}{Enter}{snap}",  // March 100 -> 150
        "new;acct,400,FOOD,1200;acct,410,HOUSE,0;acct,410.01,REPAIRS,120;close,3", "1");
    ASSERT_GE(r.snaps.size(), 5u);
    EXPECT_TRUE(shows(r.snaps[1], "NEGATIVE BUDGETS NOT ALLOWED (APRIL)")) << r.snaps[1].screen();
    EXPECT_TRUE(shows(r.snaps[2], "VALUE ENTERED EXCEEDS MAXIMUM ALLOWABLE"));
    EXPECT_EQ(r.snaps[3].text(1, 1, 35), "ACCOUNTS>REVIEW & EDIT>EXPENSE>EDIT");
    EXPECT_EQ(r.snaps[3].text(4, 26, 11), "    2150.00");
    EXPECT_EQ(r.snaps[4].text(4, 41, 35).substr(0, 6), "      ");  // back in the list

    {
        auto o = s.open();
        const auto b = o->budgets("400");
        for (int m = 1; m <= 12; ++m) EXPECT_DOUBLE_EQ(b[m], m == 3 ? 150 : m < 4 ? 100 : 200) << m;
        EXPECT_DOUBLE_EQ(o->account("400").budgetOrOpening, 2150);
        EXPECT_DOUBLE_EQ(o->F.read_account(kExpense).budgetOrOpening, 2150 + 120);
        EXPECT_DOUBLE_EQ(o->F.read_budget(2).budget[3], 160);
        EXPECT_DOUBLE_EQ(o->account("410").budgetOrOpening, 120);  // carried by the main account
    }

    // annual 0 clears every month, closed ones too; a sub-account's change reaches its main
    s.run("RE{F4}{Enter}0{Del}{Del}{Del}{Del}{Del}{Del}{Enter}"
          "{Down}{Down}{F4}{Enter}60{Del}{Enter}",
          "", "1");
    auto o = s.open();
    for (int m = 1; m <= 12; ++m) EXPECT_DOUBLE_EQ(o->budgets("400")[m], 0) << m;
    EXPECT_DOUBLE_EQ(o->account("400").budgetOrOpening, 0);
    EXPECT_DOUBLE_EQ(o->account("410.01").budgetOrOpening, 60);
    EXPECT_DOUBLE_EQ(o->account("410").budgetOrOpening, 60);
    EXPECT_DOUBLE_EQ(o->budgets("410")[1], 10);   // closed month kept
    // -60 over months 4..12: -6.67 each, month 12 the rest (-6.64)
    EXPECT_DOUBLE_EQ(o->budgets("410")[4], 3.33);
    EXPECT_DOUBLE_EQ(o->budgets("410")[12], 3.36);
    EXPECT_DOUBLE_EQ(o->F.read_budget(2).budget[12], 3.36);
    EXPECT_DOUBLE_EQ(o->F.read_account(kExpense).budgetOrOpening, 60);
}

TEST(AccountsList, PagesAndEditNeighbours) {
    Session s;
    std::string setup = "new";
    for (int i = 0; i < 25; ++i) setup += ";acct," + std::to_string(100 + i) + ",INCOME " + std::to_string(i) + ",0";
    setup += ";acct,400,FOOD,0;acct,410,RENT,0;close,1;tx,01-10,410,,5";
    RunResult r = s.run(
        "RI{PgDn}{snap}{End}{snap}{Home}{snap}{PgUp}{snap}"
        "{Down}{F4}{snap}{PgDn}{snap}XYZ{Enter}{Enter}{snap}"  // edit, next account, change it
        "{Esc}E{F5}Y{F5}Y{F4}{snap}{PgUp}{snap}{Esc}{snap}",    // RENT inactive: read only
        setup, "1");
    ASSERT_GE(r.snaps.size(), 10u);
    // 25 accounts: the second page shows the last 19, the cursor 19 further down
    EXPECT_EQ(r.snaps[0].text(4, 5, 6), "106.00");
    EXPECT_EQ(r.snaps[0].text(17, 2, 9), "-> 119.00");
    EXPECT_EQ(r.snaps[1].text(22, 2, 9), "-> 124.00");
    EXPECT_EQ(r.snaps[2].text(4, 2, 9), "-> 106.00");
    EXPECT_EQ(r.snaps[3].text(4, 2, 9), "-> 100.00");
    EXPECT_EQ(r.snaps[4].text(1, 1, 34), "ACCOUNTS>REVIEW & EDIT>INCOME>EDIT");
    EXPECT_EQ(r.snaps[4].text(2, 26, 6), "101.00");
    EXPECT_EQ(r.snaps[5].text(2, 26, 6), "102.00");
    EXPECT_EQ(r.snaps[6].text(6, 5, 13), "102.00 XYZOME");  // overwrite typing, back in the list
    EXPECT_EQ(r.snaps[6].text(6, 2, 2), "->");
    // FOOD was removed; RENT (closed-month transaction) deactivated and read only
    EXPECT_EQ(r.snaps[7].text(2, 26, 6), "410.00");
    EXPECT_EQ(r.snaps[7].text(25, 1, 18), "ACCOUNT INACTIVE. ");
    EXPECT_TRUE(shows(r.snaps[7], "<Esc> to return, <PgUp> for prior, <PgDn> for next account."));
    EXPECT_EQ(r.snaps[8].text(4, 2, 9), "->*410.00");  // no account before it: the list
    EXPECT_TRUE(shows(r.snaps[9], "REVIEW & EDIT MENU"));
    auto o = s.open();
    EXPECT_EQ(o->account("102").description, "XYZOME 2");
    EXPECT_EQ(o->account("410").inactiveMonth, 2);
}

// The whole system: the launcher, the main module's ledger dialogue, this
// module and back; a second run finds every figure again.
TEST(AccountsEndToEnd, ChartBuiltFromTheKeyboardSurvivesARestart) {
    TempDir home;
    fs::create_directories(home.path / "BOOKS");
    const std::map<std::string, std::string> env{{"KESTREL_DRIVES", "C=" + home.path.string()}};
    const fs::path kestrl = bin_dir() / "KESTRL";
    RunResult r = run_script(kestrl, home.path,
                             "C:\\BOOKS{Enter}HOME{Enter}HOUSEHOLD{Enter}{Enter}{Enter}{Enter}{Enter}12-31-93{Enter}"
                             "{Enter}{Enter}A{snap}"
                             "A100{Enter}SALARY{Enter}1200{Enter}"
                             "100.01{Enter}BONUS{Enter}120{Enter}"
                             "800{Enter}BANK{Enter}500{Enter}{Esc}QX",
                             env);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_FALSE(r.snaps.empty());
    EXPECT_TRUE(shows(r.snaps[0], "ACCOUNTS MENU"));

    r = run_script(kestrl, home.path,
                   "C:\\BOOKS{Enter}HOME{Enter}{Enter}AR{Enter}{snap}{Esc}{Esc}"
                   "A400{Enter}FOOD{Enter}2400{Enter}{Esc}{snap}QR{snap}",
                   env);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_GE(r.snaps.size(), 3u);
    const Snapshot& list = r.snaps[0];
    EXPECT_EQ(list.text(4, 5, 13), "100.00 SALARY");
    EXPECT_EQ(list.text(5, 5, 12), "100.01 BONUS");
    EXPECT_TRUE(shows(r.snaps[2], "REPORTS MENU"));
    EXPECT_EQ(r.snaps[2].beeps - r.snaps[1].beeps, 1);  // message 18 on the way out

    LedgerFiles F;
    OpenLedger L;
    open_ledger_files(home.path / "BOOKS", "HOME", F, L);
    EXPECT_TRUE(check_ledger(F, L).empty());
    const auto rec = [&](int number) { return F.read_account(record_of_position(L, lookup_account(L, number))); };
    EXPECT_DOUBLE_EQ(rec(10000).budgetOrOpening, 1320);
    EXPECT_DOUBLE_EQ(F.read_budget(rec(10000).budgetRecord).budget[5], 110);
    EXPECT_DOUBLE_EQ(rec(10001).budgetOrOpening, 120);
    EXPECT_DOUBLE_EQ(rec(80000).broughtForward, 500);
    EXPECT_DOUBLE_EQ(rec(40000).budgetOrOpening, 2400);
    EXPECT_DOUBLE_EQ(F.read_account(kIncome).budgetOrOpening, 1320);
    EXPECT_DOUBLE_EQ(F.read_budget(2).budget[12], 200);
}

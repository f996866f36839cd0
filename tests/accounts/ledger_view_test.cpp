// Scripted runs of the ledger views: an account's ledger and transaction
// list from the account list, all transactions from the TRANSACTIONS menu,
// printing a marked range, and reconciling. Every run ends with the ledger
// opened afresh and checked.
#include <gtest/gtest.h>

#include "tests/accounts/accounts_session.h"

using namespace kes;
using namespace kestest;
using accounts_test::Session;
using accounts_test::shows;

namespace {

const std::string kBooks =
    "new;acct,100,SALARY,1200;acct,400,FOOD,0;acct,800,BANK,440;acct,800.01,CHECKING,0;acct,800.02,SAVINGS,0;"
    "acct,950,VISA,0";
// BANK with its two sub-accounts: 440 opening, +200, +1000 (CHECKING), -40,
// and a transfer CHECKING -> SAVINGS
const std::string kMerged = kBooks +
                            ";tx,01-03,800,100,200,PAY;tx,01-05,800.01,100,1000,BONUS;tx,01-07,400,800,40,GROCERIES,1001;"
                            "tx,01-09,800.02,800.01,300,TO SAVINGS";

std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

TEST(LedgerView, OneEntryHeadingsAndNotation) {
    Session s;
    const std::string setup = kBooks + ";tx,01-10,400,800,40,GROCERIES,1001;tx,01-12,800,100,300,PAY";
    // BANK: the ledger, then its transaction list; SALARY: the ledger, then in budget mode
    RunResult r = s.run("RA{F1}{snap}{Esc}{F2}{snap}{Esc}{Esc}I{F1}{snap}{Esc}{F6}{F1}{snap}{Esc}{Esc}{Esc}{Esc}",
                        setup, "1");
    ASSERT_EQ(r.snaps.size(), 5u);
    const Snapshot& a = r.snaps[0];
    EXPECT_EQ(trim(a.text(1, 1, 80)), "ACCOUNTS>REVIEW & EDIT>ASSET>LEDGER");
    EXPECT_EQ(trim(a.text(2, 1, 80)), "800.00 BANK (ASSET)");
    EXPECT_EQ(a.text(3, 4, 71), "DATE    TRANSACTION DESCRIPTION         $  TO       $ FROM      BALANCE");
    EXPECT_EQ(a.text(5, 1, 80),
              "   01-10 GROCERIES                         1001          40.00      400.00      ");
    EXPECT_EQ(a.text(6, 1, 80),
              "-> 01-12 PAY                               300.00                   700.00      ");
    EXPECT_EQ(a.text(23, 2, 45), "F1 MARK BEGIN      F2 MARK END      F3 PRINT ");
    EXPECT_EQ(trim(a.text(24, 1, 80)), "");  // no EDIT, DELETE, COPY in the ledger

    const Snapshot& b = r.snaps[1];
    EXPECT_EQ(trim(b.text(1, 1, 80)), "ACCOUNTS>REVIEW & EDIT>ASSET>TRANSACTIONS");
    EXPECT_EQ(b.text(3, 40, 35), "  CHECK     TO #  FROM #    BALANCE");
    EXPECT_EQ(b.text(5, 4, 71), "01-10 GROCERIES                         1001  400.00 800.00      400.00");
    EXPECT_EQ(b.text(24, 2, 45), "F4 EDIT            F5 DELETE        F6 COPY  ");

    // an income account totals; in budget mode the budget less the total
    EXPECT_EQ(r.snaps[2].text(3, 68, 7), "  TOTAL");
    EXPECT_EQ(r.snaps[2].text(5, 53, 22), "    300.00      300.00");
    EXPECT_EQ(r.snaps[3].text(2, 51, 25), "ANNUAL BUDGET:    1200.00");
    EXPECT_EQ(r.snaps[3].text(3, 68, 7), "BALANCE");
    EXPECT_EQ(r.snaps[3].text(5, 65, 10), "    900.00");

    Session d;
    r = d.run("RA{F1}{snap}{Esc}{F2}{snap}{Esc}{Esc}{Esc}{Esc}", setup, "1", {{"ACC_OPTIONS", "dm"}});
    ASSERT_EQ(r.snaps.size(), 3u);
    EXPECT_EQ(r.snaps[0].text(3, 44, 19), "#DEBIT      #CREDIT");  // the screen's currency character
    EXPECT_EQ(r.snaps[1].text(3, 40, 24), "  CHECK   DEBIT# CREDIT#");
    d.open();

    // F8 in the module's menus switches the notation the views use
    Session f;
    r = f.run("{F8}{snap}RA{F1}{snap}{Esc}{Esc}{F8}A{F1}{snap}{Esc}{Esc}{Esc}{Esc}", setup, "1");
    ASSERT_EQ(r.snaps.size(), 4u);
    EXPECT_EQ(r.snaps[0].text(23, 36, 13), "<F8>:NOTATION");
    EXPECT_EQ(r.snaps[0].text(24, 37, 12), "DEBIT/CREDIT");
    EXPECT_EQ(r.snaps[1].text(3, 44, 19), "$DEBIT      $CREDIT");
    EXPECT_EQ(r.snaps[2].text(3, 44, 19), "$  TO       $ FROM ");

    // an account without transactions: its name on the message line, no view
    Session e;
    r = e.run("RE{F1}{snap}{Esc}{Esc}{Esc}", kBooks, "1");
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(trim(r.snaps[0].text(25, 1, 80)), "NONE ON FILE FOR FOOD");
    EXPECT_EQ(trim(r.snaps[0].text(1, 1, 80)), "ACCOUNTS>REVIEW & EDIT>EXPENSE");
}

TEST(LedgerView, MainAccountMergedWithItsSubAccounts) {
    Session s;
    RunResult r = s.run("RA{F1}{snap}{Esc}{Down}{F1}{snap}{Esc}{Esc}{Esc}{Esc}", kMerged, "1");
    ASSERT_EQ(r.snaps.size(), 3u);
    const Snapshot& a = r.snaps[0];
    // all three accounts by date; the transfer once, in both columns, changing nothing
    EXPECT_EQ(a.text(5, 4, 71), "01-03 PAY                               200.00                   640.00");
    EXPECT_EQ(a.text(6, 4, 71), "01-05 BONUS                            1000.00                  1640.00");
    EXPECT_EQ(a.text(7, 4, 71), "01-07 GROCERIES                         1001          40.00     1600.00");
    EXPECT_EQ(a.text(8, 4, 71), "01-09 TO SAVINGS                        300.00       300.00     1600.00");
    EXPECT_EQ(a.text(8, 1, 2), "->");
    EXPECT_EQ(trim(a.text(9, 1, 80)), "");
    // a sub-account's ledger is its own chain
    const Snapshot& b = r.snaps[1];
    EXPECT_EQ(trim(b.text(2, 1, 80)), "800.01 CHECKING (ASSET)");
    EXPECT_EQ(b.text(5, 4, 71), "01-05 BONUS                            1000.00                  1000.00");
    EXPECT_EQ(b.text(6, 4, 71), "01-09 TO SAVINGS                                     300.00      700.00");
    s.open();
}

TEST(LedgerView, MarkedRangePrintedInDateOrder) {
    Session s;
    // begin on 01-07, end on 01-03: the marks are swapped and 01-03..01-07 printed
    RunResult r = s.run("RA{F1}{Up}{F1}{Up}{Up}{F2}{snap}{F3}{snap}{Esc}{Esc}{Esc}{Esc}", kMerged, "1",
                        {{"KESTREL_PRINTER", "LEDGER.PRN"}});
    ASSERT_EQ(r.snaps.size(), 3u);
    EXPECT_EQ(r.snaps[0].text(7, 77, 3), "Beg");
    EXPECT_EQ(r.snaps[0].text(5, 77, 3), "End");
    EXPECT_EQ(trim(r.snaps[1].text(25, 1, 80)), "SWAPPING BEGIN AND END");
    EXPECT_EQ(r.snaps[1].text(5, 77, 3), "Beg");
    EXPECT_EQ(r.snaps[1].text(7, 77, 3), "End");
    EXPECT_EQ(r.snaps[1].text(23, 2, 13), "F1 MARK BEGIN");  // the legend is back

    const std::string out = read_file(s.home.path / "LEDGER.PRN");
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], '\x12');  // the normal-size code (no set-up codes configured)
    std::vector<std::string> lines;
    for (size_t at = 1, end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(out.substr(at, end - at));
    ASSERT_EQ(lines.size(), 66u);  // one page, exactly
    const std::string title = "LEDGER FOR ACCOUNT 800.00 BANK (ASSET)";
    EXPECT_EQ(lines[3], std::string(21, ' ') + title);
    EXPECT_EQ(lines[4], std::string(79, '='));
    EXPECT_EQ(lines[5], "   DATE    TRANSACTION DESCRIPTION         $  TO       $ FROM      BALANCE");
    EXPECT_EQ(lines[6], std::string(79, '='));
    EXPECT_EQ(lines[7], "         BALANCE FORWARD                                            440.00");
    EXPECT_EQ(lines[8], "   01-03 PAY                               200.00                   640.00");
    EXPECT_EQ(lines[9], "   01-05 BONUS                            1000.00                  1640.00");
    EXPECT_EQ(lines[10], "   01-07 GROCERIES                         1001          40.00     1600.00");
    EXPECT_EQ(lines[11], "");
    EXPECT_EQ(lines[61], std::string(79, '='));
    ASSERT_EQ(lines[62].size(), 79u);
    EXPECT_EQ(lines[62].substr(0, 11), "03-15-2026 ");
    EXPECT_EQ(lines[62].substr(73), "page 1");
    s.open();

    // no marks: the whole list; printer port NONE prints nothing
    Session n;
    n.run("RA{F1}{F3}{Esc}{Esc}{Esc}{Esc}", kMerged, "1", {{"KESTREL_PRINTER", "LEDGER.PRN"}, {"ACC_OPTIONS", "n"}});
    EXPECT_FALSE(fs::exists(n.home.path / "LEDGER.PRN"));
    // a range from the middle: the balance brought forward is the balance before its first entry
    Session w;
    w.run("RA{F1}{Up}{Up}{F1}{F3}{Esc}{Esc}{Esc}{Esc}", kMerged, "1", {{"KESTREL_PRINTER", "LEDGER.PRN"}});
    const std::string mid = read_file(w.home.path / "LEDGER.PRN");
    EXPECT_NE(mid.find("         BALANCE FORWARD                                            640.00\r\n"
                       "   01-05 BONUS"),
              std::string::npos);
    EXPECT_EQ(mid.find("01-03 PAY"), std::string::npos);
    EXPECT_NE(mid.find("01-09 TO SAVINGS"), std::string::npos);
}

TEST(LedgerView, EditingRefusedBeforeTheEarliestDay) {
    // no opening balances: the month is closed by the setup without its month-end figures
    const std::string setup = "new;acct,400,FOOD,0;acct,800,BANK,0;close,1;tx,01-10,400,800,40,OLD;tx,02-10,400,800,20,NEW";
    struct Case { const char* options; const char* message; const char* title; };
    const Case cases[] = {
        {"", "DATE CLOSED", nullptr},
        {"e", "", "ACCOUNTS>REVIEW & EDIT>ASSET>TRANSACTIONS>EDIT"},
        {"y", "LEDGER CLOSED FOR THE YEAR", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Session s;
        RunResult r = s.run("RA{F2}{Up}{F4}{snap}{Esc}{Esc}{Esc}{Esc}{Esc}", setup, "1", {{"ACC_OPTIONS", c.options}});
        ASSERT_GE(r.snaps.size(), 2u);
        if (c.title) {
            EXPECT_EQ(r.snaps[0].text(1, 1, static_cast<int>(std::string(c.title).size())), c.title);
        } else {
            EXPECT_TRUE(shows(r.snaps[0], c.message));
            EXPECT_EQ(r.snaps[0].text(5, 1, 2), "->");  // the list as it was
        }
        s.open();
    }
    // the newest, in an open month, can be changed
    Session s;
    RunResult r = s.run("RA{F2}{F4}{snap}{Esc}{Esc}{Esc}{Esc}{Esc}", setup, "1");
    EXPECT_EQ(r.snaps.at(0).text(1, 1, 46), "ACCOUNTS>REVIEW & EDIT>ASSET>TRANSACTIONS>EDIT");
}

TEST(LedgerView, EditCopyAndDeleteFromTheLists) {
    Session s;
    const std::string setup = kBooks + ";tx,01-03,800,100,200,PAY;tx,01-07,400,800,40,GROCERIES;tx,01-09,400,800,15,BREAD";
    // TRANSACTIONS > REVIEW & EDIT: delete the newest, copy the one before,
    // then change the copy's description
    RunResult r = s.run("R{snap}{F5}Y{snap}{F6}{Enter}{snap}{F4}{Down}X{Enter}{snap}{Esc}{Esc}", setup, "2");
    ASSERT_EQ(r.snaps.size(), 5u);
    const Snapshot& a = r.snaps[0];
    EXPECT_EQ(trim(a.text(1, 1, 80)), "TRANSACTIONS>REVIEW & EDIT");
    EXPECT_EQ(a.text(2, 4, 71), "DATE    TRANSACTION DESCRIPTION       CHECK     TO #  FROM #     AMOUNT");
    EXPECT_EQ(a.text(4, 4, 71), "01-03 PAY                                     800.00 100.00      200.00");
    EXPECT_EQ(a.text(6, 1, 8), "-> 01-09");
    EXPECT_EQ(trim(r.snaps[1].text(6, 1, 80)), "");
    EXPECT_EQ(r.snaps[1].text(5, 1, 8), "-> 01-07");
    // the copy is dated as the newest transaction and listed after it; the
    // cursor stays on the one copied, which F4 then changes
    EXPECT_EQ(r.snaps[2].text(6, 4, 15), "01-07 GROCERIES");
    EXPECT_EQ(r.snaps[2].text(5, 1, 2), "->");
    EXPECT_EQ(r.snaps[3].text(5, 4, 15), "01-07 XROCERIES");
    EXPECT_EQ(r.snaps[3].text(6, 4, 15), "01-07 GROCERIES");
    auto o = s.open();
    EXPECT_DOUBLE_EQ(o->account("800").current, 200 - 40 - 40);
    EXPECT_EQ(o->L.transactionSlots, 3);  // the copy took the freed slot
}

TEST(LedgerView, PageKeysOfTheFormFollowTheAccountsList) {
    Session s;
    // OTHER lies between the bank's two entries in the date chain only
    const std::string setup = kBooks + ";tx,01-03,800,100,200,PAY;tx,01-05,400,100,5,OTHER;tx,01-07,400,800,40,GROCERIES";
    RunResult r = s.run("RA{F2}{F4}{PgUp}{snap}{Esc}{Esc}{Esc}{Esc}{Esc}", setup, "1");
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(r.snaps[0].text(4, 25, 9), " PAY     ");
    s.open();
}

TEST(LedgerView, ListPagesAndScrolls) {
    Session s;
    std::string setup = kBooks;
    for (int d = 1; d <= 25; ++d)
        setup += ";tx,01-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + ",400,800,1,DAY " + std::to_string(d);
    RunResult r = s.run("RA{F2}{snap}{PgUp}{snap}{Home}{snap}{Up}{snap}{End}{PgDn}{snap}{Esc}{Esc}{Esc}{Esc}", setup, "1");
    ASSERT_EQ(r.snaps.size(), 6u);
    // 18 rows: the first page ends with the newest, the cursor on it
    EXPECT_EQ(r.snaps[0].text(5, 4, 12), "01-08 DAY 8 ");
    EXPECT_EQ(r.snaps[0].text(22, 1, 15), "-> 01-25 DAY 25");
    EXPECT_EQ(r.snaps[0].text(22, 65, 10), "    415.00");
    // a page toward older entries stops at the oldest
    EXPECT_EQ(r.snaps[1].text(5, 4, 11), "01-01 DAY 1");
    EXPECT_EQ(r.snaps[1].text(22, 4, 12), "01-18 DAY 18");
    EXPECT_EQ(r.snaps[1].text(5, 65, 10), "    439.00");
    EXPECT_EQ(r.snaps[2].text(5, 1, 2), "->");
    EXPECT_EQ(r.snaps[3].text(5, 1, 14), "-> 01-01 DAY 1");  // nothing above the oldest
    EXPECT_EQ(r.snaps[4].text(22, 4, 12), "01-25 DAY 25");
}

TEST(LedgerView, ReconcileABankAccount) {
    Session s;
    const std::string setup = kBooks +
                              ";tx,01-05,800,100,100,DEPOSIT;tx,01-07,400,800,40,GROCERIES,1001;"
                              "tx,01-09,800.02,800.01,300,TO SAVINGS";
    RunResult r = s.run("RA{F6}{snap}{Enter}{snap}{Up}{Enter}{Up}{Enter}{snap}{Down}{Enter}{snap}{Esc}{F6}{snap}"
                        "{Esc}{Esc}{Esc}{Esc}",
                        setup, "1");
    ASSERT_EQ(r.snaps.size(), 6u);
    const Snapshot& a = r.snaps[0];
    EXPECT_EQ(trim(a.text(1, 1, 80)), "ACCOUNTS>REVIEW & EDIT>ASSET>RECONCILE");
    EXPECT_EQ(a.text(3, 45, 20), "  CHECK        ENTRY");
    EXPECT_EQ(a.text(5, 4, 61), "01-05 DEPOSIT                                          100.00");
    EXPECT_EQ(a.text(6, 4, 61), "01-07 GROCERIES                             1001       -40.00");
    EXPECT_EQ(a.text(7, 4, 61), "01-09 TO SAVINGS                                         0.00");
    EXPECT_EQ(trim(a.text(23, 1, 80)),
              "   CURRENT   UR DEPOSIT    UR CHECK   STATEMENT toggle <Enter> to mark/unmark");
    EXPECT_EQ(trim(a.text(24, 1, 80)), "    500.00        0.00        0.00      500.00");
    // the transfer between two sub-accounts cannot be marked
    EXPECT_EQ(r.snaps[1].beeps, a.beeps + 1);
    EXPECT_EQ(r.snaps[1].text(7, 52, 1), " ");
    EXPECT_EQ(trim(r.snaps[1].text(24, 1, 80)), "    500.00        0.00        0.00      500.00");
    const Snapshot& c = r.snaps[2];
    EXPECT_EQ(c.text(5, 52, 1), "►");
    EXPECT_EQ(c.text(6, 52, 1), "►");
    EXPECT_EQ(trim(c.text(24, 1, 80)), "    500.00      100.00       40.00      440.00");
    // unmarking the check takes it out again
    EXPECT_EQ(r.snaps[3].text(6, 52, 1), " ");
    EXPECT_EQ(trim(r.snaps[3].text(24, 1, 80)), "    500.00      100.00        0.00      400.00");
    // leaving forgets the marks
    EXPECT_EQ(r.snaps[4].text(5, 52, 1), " ");
    EXPECT_EQ(trim(r.snaps[4].text(24, 1, 80)), "    500.00        0.00        0.00      500.00");
    s.open();

    // a credit card: a charge raises it, a payment lowers it
    Session v;
    r = v.run("RL{F6}{snap}{Enter}{Up}{Enter}{snap}{Esc}{Esc}{Esc}{Esc}",
              kBooks + ";tx,01-11,400,950,75,DINNER;tx,01-12,950,800,50,PAYMENT", "1");
    ASSERT_EQ(r.snaps.size(), 3u);
    EXPECT_EQ(r.snaps[0].text(23, 3, 33), " CURRENT   UR CHARGE  UR PAYMENT ");
    EXPECT_EQ(r.snaps[0].text(5, 55, 10), "     75.00");
    EXPECT_EQ(r.snaps[0].text(6, 55, 10), "    -50.00");
    EXPECT_EQ(trim(r.snaps[1].text(24, 1, 80)), "     25.00       75.00       50.00        0.00");
}

// Month and year close and next year's ledger from the keyboard, through the
// real programs: twelve months closed, next year's ledger opened, changed to
// and reported on; both ledgers checked, the figures worked out here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "console/messages.h"
#include "console/settings.h"
#include "console/state.h"
#include "ledger/chart.h"
#include "ledger/check.h"
#include "ledger/close.h"
#include "ledger/money.h"
#include "ledger/store.h"
#include "tests/support/script_run.h"
#include "tests/support/test_ledger.h"

using namespace kestest;

namespace {

// One posting in the short key form that key() normalizes. An empty first leaves the posting
// one-sided, which unbalances the ledger on purpose.
struct Tx { int m, d; const char* first; const char* second; double amount; };

// 1993; month 13 is January 1994. SAVINGS (802) ends the year at 5.00.
const std::vector<Tx> kTxs = {
    {1, 5, "801", "101.01", 100}, {1, 31, "401", "801", 40.5}, {2, 1, "801", "101", 12.25},
    {3, 9, "999", "801", 10},     {4, 1, "802", "101", 5},     {5, 17, "402", "801", 2},
    {7, 4, "401", "901", 70},     {9, 1, "801", "101.01", 33.33}, {11, 11, "401", "801", 8},
    {12, 31, "401", "801", 1.5},  {13, 2, "801", "101.01", 8},  {13, 15, "401", "801", 3},
    {13, 31, "", "801", 1.25},
};
// Repeats the opening balances handed to add() in the first test, so change both together.
// Accounts not named here count as 0 in the checks, and 0.004 rounds to 0 cents.
const std::map<std::string, double> kOpening = {{"801.00", 1000}, {"803.00", 0.004}, {"901.00", 400}};

// A home directory of its own for a test, with the ledgers in DATA below it. The test creates DATA
// itself before it builds a ledger.
struct Books {
    TempDir home;
    fs::path data() const { return home.path / "DATA"; }
    // KESTREL_DRIVES maps drive C: to home, so the C:\DATA typed by kOpen reaches the same
    // directory as data().
    RunResult run(const std::string& keys) const {
        return run_script(bin_dir() / "KESTRL", home.path, keys, {{"KESTREL_DRIVES", "C=" + home.path.string()}});
    }
};

// Empty stays empty, so the missing side of a one-sided posting is never normalized into an
// account key.
std::string key(const char* s) { return *s ? kes::normalize_account_key(s) : std::string(); }

// Returns void because ASSERT_GT needs it. A failed assertion leaves this helper alone; the
// calling test runs on with the failure recorded.
void enter(kes::LedgerFiles& F, kes::OpenLedger& L, const Tx& t) {
    kes::TransactionRecord r;
    r.date = kes::format_month_day(t.m == 13 ? 1 : t.m, t.d);
    r.firstKey = key(t.first);
    r.secondKey = key(t.second);
    r.amount = t.amount;
    r.description = "T " + r.date;
    // The date text holds month and day without a year, so month 13 is written as January and
    // moved one year on here by adding daysInYear.
    const int day = kes::fiscal_day_of_date(L, r.date) + (t.m == 13 ? L.daysInYear : 0);
    ASSERT_GT(kes::record_transaction(F, L, r, day, false), 0) << r.date;
}

using kes::test::add;

// Signed effect of the transactions of months from..to per account and its
// main account, in cents.
std::map<std::string, int64_t> sums(const kes::OpenLedger& L, int from, int to) {
    // Worked out from kTxs alone, without reading a balance from the ledger, so that the checks
    // don't depend on the code under test.
    std::map<std::string, int64_t> s;
    for (const Tx& t : kTxs) {
        if (t.m < from || t.m > to) continue;
        // Both sides count, each with the sign for its category: an expense paid from the bank
        // raises 401.00 and lowers 801.00.
        for (int side = 1; side <= 2; ++side) {
            const std::string k = key(side == 1 ? t.first : t.second);
            if (k.empty()) continue;
            const int n = kes::account_number_of_key(k);
            const int64_t a = kes::sign_of(side, kes::category_of_number(L, n)) * kes::to_cents(t.amount);
            s[k] += a;
            // Account numbers are the key times 100, so 10101 / 100 * 100 gives 10100: the 100
            // posted to 101.01 also counts in 101.00.
            if (!kes::is_main_account(n)) s[kes::key_of_account_number(n / 100 * 100)] += a;
        }
    }
    return s;
}
// An account without postings in the range has no entry in the map and counts as 0.
int64_t get(const std::map<std::string, int64_t>& m, const std::string& k) { return m.count(k) ? m.at(k) : 0; }

std::string amount(int64_t cents) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", cents / 100.0);
    return b;
}

bool has(const Snapshot& s, const std::string& t) { return s.screen().find(t) != std::string::npos; }
// The screen row holding text (0 when none).
int row_of(const Snapshot& s, const std::string& t) {
    for (int r = 1; r <= 25; ++r)
        if (s.text(r, 1, 80).find(t) != std::string::npos) return r;
    return 0;
}

// Answers the path and ledger name prompts and dismisses the screen after them. The tests' own
// keys then start at the main menu.
const std::string kOpen = "C:\\DATA{Enter}BOOKS{Enter}{Space}";

}  // namespace

// The program closes the months one run at a time, while the test enters postings directly through
// the store between runs. State passes between the two through the files on disk alone, so the
// order of runs and postings matters.
TEST(CloseFromTheKeyboard, TwelveMonthsThenNextYearsLedger) {
    Books b;
    fs::create_directory(b.data());
    {
        kes::LedgerFiles F;
        kes::OpenLedger L;
        kes::NewLedgerSpec spec = kes::new_ledger_spec("Household accounts", 12, 31, 93);
        kes::create_ledger(b.data(), "BOOKS", spec, F, L);
        F.set_sync(false);
        add(F, L, "101", 1200, "SALES");
        add(F, L, "101.01", 600, "SHOP");
        add(F, L, "401", 240, "RENT");
        add(F, L, "402", 120, "OLD EXPENSE");
        add(F, L, "801", 1000, "BANK");
        add(F, L, "802", 0, "SAVINGS");
        add(F, L, "803", 0.004, "TILL");
        add(F, L, "901", 400, "LOAN");
        // January and February go in before the first close. After month m is closed the loop
        // enters month m + 2, so postings stay one month ahead of the month being closed. January
        // 1994 is split: the 2nd goes in before the year is closed, the 15th and 31st after it.
        for (const Tx& t : kTxs)
            if (t.m <= 2) enter(F, L, t);
    }
    for (int m = 1; m <= 12; ++m) {
        SCOPED_TRACE("month " + std::to_string(m));
        // closed-month editing on from month 4: no confirmation until month 12
        const bool edit = m >= 4;
        if (m == 4) {
            // The settings are read first and the extras handed back to the write, so that just
            // this one value changes. The file lies in home, where the next run of the program
            // works.
            kes::StateBlock s;
            kes::SettingsExtras x = kes::read_settings_main(s, b.home.path);
            s.editClosedMonths = -1;
            kes::write_settings(s, x, b.home.path);
        }
        // With closed-month editing on, O closes the month at once and gives two snapshots: menu
        // and result. Otherwise C asks first, which adds a third. Month 12 takes the C path in
        // both modes.
        const std::string keys = kOpen + "{snap}" + (edit && m < 12 ? "O{snap}" : "C{snap}{Enter}{snap}") + "X";
        const RunResult r = b.run(keys);
        ASSERT_EQ(r.status, 0) << r.stderrText;
        const int shown = edit && m < 12 ? 2 : 3;
        ASSERT_EQ(r.snaps.size(), static_cast<size_t>(shown)) << r.stderrText;
        if (!edit) {
            const char* names[] = {"", "JANUARY", "FEBRUARY", "MARCH"};
            EXPECT_TRUE(has(r.snaps[0], std::string("CLOSE ") + names[m]));
            // The name is padded to 15 so that the text fills the 30 columns read: JANUARY gets 8
            // blanks.
            EXPECT_EQ(r.snaps[1].text(1, 1, 30), std::string("About to CLOSE ") + names[m] + std::string(15 - std::strlen(names[m]), ' '));
            EXPECT_EQ(r.snaps[1].text(2, 1, 49), "Press ENTER to continue, any other key to cancel.");
        } else if (m < 12) {
            // Counted from 0, so names[m + 1] is month m + 2: closing April (m = 4) is offered as
            // OPEN JUNE, since May is already open for entry. The extra JANUARY serves m = 11.
            const char* names[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY", "AUGUST",
                                   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER", "JANUARY"};
            EXPECT_TRUE(has(r.snaps[0], std::string("OPEN ") + names[m + 1])) << r.snaps[0].screen();
            EXPECT_TRUE(has(r.snaps[1], "MAIN MENU"));  // closed at once, back at the menu
        } else {
            EXPECT_TRUE(has(r.snaps[0], "CLOSE LEDGER"));
            EXPECT_EQ(r.snaps[1].text(1, 1, 21), "About to CLOSE LEDGER");
            EXPECT_TRUE(has(r.snaps[2], "OPEN NEXT YEARS LEDGER"));
        }
        // Opens what the program has just written. F and L end with this pass of the loop, before
        // the next run opens the same ledger.
        kes::LedgerFiles F;
        kes::OpenLedger L;
        kes::open_ledger_files(b.data(), "BOOKS", F, L);
        F.set_sync(false);
        ASSERT_EQ(kes::closed_months(L), m);
        // the next open month's transactions, and the accounts no longer used
        for (const Tx& t : kTxs)
            if ((t.m == m + 2 && t.m < 13) || (t.m == 13 && ((m == 11 && t.d < 10) || (m == 12 && t.d >= 10))))
                enter(F, L, t);
        // 402.00 had its last posting in May and 803.00 has none, so both can go out of use after
        // July. Neither may appear in next year's ledger.
        if (m == 7) {
            ASSERT_EQ(kes::deactivate_account(F, L, kes::lookup_account_key(L, "402.00")), 0);
            ASSERT_EQ(kes::deactivate_account(F, L, kes::lookup_account_key(L, "803.00")), 0);
        }
        // 802.00 goes out of use with 5.00 still on it, the case where next year's ledger has to
        // keep the account.
        if (m == 12) {
            ASSERT_EQ(kes::deactivate_account(F, L, kes::lookup_account_key(L, "802.00")), 0);
        }
    }

    // the closed year: month-end balances against the transactions
    kes::LedgerFiles F;
    kes::OpenLedger L;
    kes::open_ledger_files(b.data(), "BOOKS", F, L);
    // Month-end balances run on through the year, so month m is compared with the opening balance
    // plus months 1 to m. For 999.00 this means its own postings: the net income isn't added to it
    // in the closed year.
    for (const char* k : {"101.00", "101.01", "401.00", "402.00", "801.00", "802.00", "901.00", "999.00"}) {
        const kes::AccountRecord a = F.read_account(L.accountRecords[kes::lookup_account_key(L, k)]);
        const int64_t open = kes::to_cents(kOpening.count(k) ? kOpening.at(k) : 0);
        for (int m = 1; m <= 12; ++m)
            EXPECT_EQ(kes::to_cents(a.monthEnd[m]), open + get(sums(L, 1, m), k)) << k << " month " << m;
        // After the year is closed, current holds January 1994 alone: for 801.00 that is 8 - 3 -
        // 1.25 = 3.75.
        EXPECT_EQ(kes::to_cents(a.current), get(sums(L, 13, 13), k)) << k;
    }
    const auto year = sums(L, 1, 12);
    // 101.00 already contains its sub-account 101.01, which must not be added again: 150.58 -
    // 120.00 - 2.00 = 28.58.
    const int64_t net = get(year, "101.00") - get(year, "401.00") - get(year, "402.00");
    // F stays in scope to the end of the test, so it is closed by hand before the program opens
    // the ledger.
    F.close();

    // next year's ledger: the own name is refused (message 29), then NEXT;
    // LEDGER CHANGE to it shows its summary; its January trial balance
    const std::string keys = kOpen + "O{snap}{Enter}{snap}BOOKS{Enter}{snap}{Enter}NEXT{Enter}{snap}"
                             "L{Enter}NEXT{Enter}{snap}{Space}{snap}RTJ{snap}";
    // One session covers the refused name, the new ledger, the change to it and its report. The
    // keys don't end with X, so the run adds a closing snapshot to the seven asked for.
    const RunResult r = b.run(keys);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 8u) << r.stderrText;  // the last is the end of the keys
    // The 1.25 is the one-sided posting of January 31. It brings a warning but doesn't stop the
    // new ledger.
    EXPECT_EQ(r.snaps[0].text(1, 1, 34), "WARNING: LEDGER IMBALANCE = $1.25 ");
    EXPECT_TRUE(has(r.snaps[0], "DRIVE:\\PATH FOR NEW LEDGER"));
    EXPECT_TRUE(has(r.snaps[1], "NEW LEDGER'S FILE NAME? "));
    EXPECT_TRUE(has(r.snaps[1], "BOOKS"));
    EXPECT_EQ(r.snaps[2].text(25, 1, 20), std::string(kes::kMessages[kes::kMsgChooseNewFilename]).substr(0, 20));
    EXPECT_TRUE(has(r.snaps[3], "MAIN MENU"));
    const Snapshot& sum = r.snaps[4];
    EXPECT_EQ(sum.text(1, 1, 26), "LEDGER: Household accounts");
    EXPECT_EQ(sum.text(3, 1, 30), "YEAR ENDING: DECEMBER 31, 1994");
    EXPECT_EQ(sum.text(6, 1, 40), "CURRENT MONTH: JANUARY (JAN 1 to JAN 31)");
    // The seven are 101.00, 101.01, 401.00, 801.00, 802.00, 901.00 and 999.00. The three
    // transactions below are those of month 13, carried over from the old ledger.
    EXPECT_TRUE(has(sum, " 7 ACCOUNTS IN USE, ROOM FOR 293 MORE."));
    EXPECT_TRUE(has(sum, " 3 TRANSACTIONS ENTERED, ROOM FOR 1197 MORE"));
    EXPECT_TRUE(has(r.snaps[5], "OPEN MARCH"));  // closed-month editing is on

    // both ledgers pass the ledger check
    for (const char* name : {"BOOKS", "NEXT"}) {
        EXPECT_EQ(run_program(bin_dir() / "ledgercheck", {b.data().string(), name}).status, 0) << name;
    }
    // the new ledger's opening balances against the old ledger's transactions
    kes::LedgerFiles G;
    kes::OpenLedger N;
    kes::open_ledger_files(b.data(), "NEXT", G, N);
    auto opening = [&](const char* k) {
        return kes::to_cents(G.read_account(N.accountRecords[kes::lookup_account_key(N, k)]).broughtForward);
    };
    // In cents: 1000.00 + 83.58 = 1083.58 for the bank and 400.00 + 70.00 = 470.00 for the loan.
    const int64_t bank = 100000 + get(year, "801.00"), loan = 40000 + get(year, "901.00");
    // The year's net income joins 999.00 when the new ledger is opened: -10.00 + 28.58 = 18.58.
    const int64_t ani = get(year, "999.00") + net;
    EXPECT_EQ(opening("801.00"), bank);
    EXPECT_EQ(opening("802.00"), 500);
    EXPECT_EQ(opening("901.00"), loan);
    EXPECT_EQ(opening("999.00"), ani);
    // Position 0 means that the key isn't in the chart.
    EXPECT_EQ(kes::lookup_account_key(N, "402.00"), 0);
    EXPECT_EQ(kes::lookup_account_key(N, "803.00"), 0);

    // the trial balance of month 1 shows them as its beginning balances
    const Snapshot& tb = r.snaps[6];
    ASSERT_TRUE(has(tb, "JANUARY Trial Balance for Household accounts/1994")) << tb.screen();
    const int bankRow = row_of(tb, "BANK"), aniRow = row_of(tb, "ACCUMULATED NET INCOME"), loanRow = row_of(tb, "LOAN");
    ASSERT_GT(bankRow, 0);
    ASSERT_GT(aniRow, 0);
    ASSERT_GT(loanRow, 0);
    // The blanks on both sides make the whole figure match, not the tail of a longer one.
    EXPECT_NE(tb.text(bankRow, 1, 80).find(" " + amount(bank) + " "), std::string::npos) << tb.text(bankRow, 1, 80);
    EXPECT_NE(tb.text(aniRow, 1, 80).find(" " + amount(ani) + " "), std::string::npos) << tb.text(aniRow, 1, 80);
    EXPECT_NE(tb.text(loanRow, 1, 80).find(" " + amount(loan) + " "), std::string::npos) << tb.text(loanRow, 1, 80);
}

// The width warning of a month whose category total needs eight integer
// digits; next year's ledger refused onto another existing ledger (which is
// left as it was); a chart without 999.00 shows the unposted net revenue.
TEST(CloseFromTheKeyboard, WidthWarningExistingLedgerAndNo999) {
    Books b;
    fs::create_directory(b.data());
    {
        kes::LedgerFiles F;
        kes::OpenLedger L;
        kes::create_ledger(b.data(), "BOOKS", kes::new_ledger_spec("Big books", 12, 31, 93), F, L);
        F.set_sync(false);
        add(F, L, "101", 0, "SALES");
        add(F, L, "801", 0, "BANK");
        // Twelve postings of 999999.99 and one of 345679.02 make 12345678.90, one integer digit
        // more than the report formats hold.
        for (int i = 0; i < 12; ++i) enter(F, L, {1, 1 + i, "801", "101", 999999.99});
        enter(F, L, {1, 20, "801", "101", 345679.02});
        kes::LedgerFiles X;
        kes::OpenLedger XL;
        kes::create_ledger(b.data(), "THERE", kes::new_ledger_spec("Other books", 12, 31, 94), X, XL);
    }
    // The bytes of both files are kept, to show after the refused request that nothing in THERE
    // was written.
    const std::string there = read_file(b.data() / "THERE.GL") + read_file(b.data() / "THERE.ACD");
    RunResult r = b.run(kOpen + "C{Enter}{snap} {snap}X");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(r.snaps[0].text(1, 1, 19), "UPDATING ACCOUNTS: ");
    EXPECT_EQ(r.snaps[0].text(3, 1, 78),
              "WARNING: OUTPUT WILL EXCEED MAXIMUM OF 9999999 ALLOWED FOR IN REPORT FORMATS  ");
    EXPECT_GT(r.snaps[0].beeps, 0);
    EXPECT_TRUE(has(r.snaps[1], "CLOSE FEBRUARY"));

    {
        // the rest of the year closed; 999.00 renumbered 998.00
        kes::LedgerFiles F;
        kes::OpenLedger L;
        kes::open_ledger_files(b.data(), "BOOKS", F, L);
        EXPECT_EQ(F.read_header().digitOverflow[1], 3);
        while (L.yearClosed == 0) kes::close_month(F, L);
        // The key stands in the account record and the number in the index, so both are changed,
        // and one batch commits them together.
        const int pos = kes::lookup_account_key(L, "999.00");
        kes::AccountRecord a = F.read_account(L.accountRecords[pos]);
        a.key = "998.00";
        kes::LedgerBatch batch(F);
        F.write_account(L.accountRecords[pos], a);
        L.accountNumbers[pos] = 99800;
        kes::save_account_index(F, L);
        batch.commit();
    }
    // Two requests in one session: THERE is refused and leads back to the menu, then NEW is
    // created from the same ledger.
    r = b.run(kOpen + "O{Enter}THERE{Enter}{snap} {snap}O{Enter}NEW{Enter}{snap} {snap}X");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 4u);
    const int row = row_of(r.snaps[0], "LEDGER ALREADY EXISTS");
    ASSERT_GT(row, 0) << r.snaps[0].screen();
    EXPECT_EQ(r.snaps[0].text(row, 1, 74), " LEDGER ALREADY EXISTS - CANCELLING NEW LEDGER REQUEST.  Press any key... ");
    EXPECT_TRUE(has(r.snaps[1], "OPEN NEXT YEARS LEDGER"));
    EXPECT_EQ(read_file(b.data() / "THERE.GL") + read_file(b.data() / "THERE.ACD"), there);
    const std::string notice = " ACCOUNT 999 NOT FOUND.  NET REVENUE OF 12345678.90 UNPOSTED. ";
    // The notice is centred: 62 characters on an 80 column row start at offset 9.
    EXPECT_EQ(r.snaps[2].text(12, 1, 80).find(notice), (80 - notice.size()) / 2) << r.snaps[2].text(12, 1, 80);
    EXPECT_TRUE(has(r.snaps[3], "MAIN MENU"));
    // The unposted net revenue must not keep the new ledger from passing the ledger check.
    EXPECT_EQ(run_program(bin_dir() / "ledgercheck", {b.data().string(), "NEW"}).status, 0);
}

// Next year's ledger from a closed year, against figures worked out here
// from the old ledger's transactions; the file set appears only whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "ledger/chart.h"
#include "ledger/check.h"
#include "ledger/close.h"
#include "ledger/index.h"
#include "ledger/money.h"
#include "ledger/newset.h"
#include "ledger/store.h"
#include "tests/support/test_ledger.h"
#include "tests/support/script_run.h"

using namespace kes;
using namespace kes::test;

namespace {

// Month 13 stands for January after the year end, so one table can hold the closed year and the
// carried days. Keys are in the short form a user would type, and an empty key leaves that side
// without an account.
struct Tx { int m, d; const char* first; const char* second; double amount; };

// Months 1..12 of 1993, then 13 = January 1994.
const std::vector<Tx> kTxs = {
    {1, 5, "801", "101.01", 100},  {1, 20, "401", "801", 40.5}, {2, 3, "801", "101", 12.25},
    {3, 9, "999", "801", 10},      {4, 1, "802", "101", 5},     {6, 30, "402", "801", 2},
    {7, 4, "401", "901", 70},      {9, 1, "801", "101.01", 33.33}, {12, 31, "401", "801", 1.5},
    {13, 2, "801", "101.01", 8},   {13, 15, "401", "801", 3}, {13, 31, "", "801", 1.25},
};
// These figures repeat the last argument of the add calls in closed_year and must be changed
// together with them. The carry-forward test reads them with at(), which throws for an account
// that is not listed here.
const std::map<std::string, double> kOpening = {{"801.00", 1000}, {"802.00", 0}, {"803.00", 0.004}, {"901.00", 400}};

// Brings a short key to the form the maps are keyed by, so "801" becomes "801.00". An empty key is
// passed through as empty and is never handed to the normalizer.
std::string k(const char* s) { return *s ? normalize_account_key(s) : std::string(); }

// Returns void because the ASSERT macros need that. A failed ASSERT leaves only this function, so
// the calling test carries on with the next transaction.
void enter(LedgerFiles& F, OpenLedger& L, const Tx& t) {
    TransactionRecord r;
    // The date text has no year: 2 January 1993 and 2 January 1994 both read "01-02". Only the day
    // number passed to record_transaction tells them apart.
    r.date = format_month_day(t.m == 13 ? 1 : t.m, t.d);
    r.firstKey = k(t.first);
    r.secondKey = k(t.second);
    r.amount = t.amount;
    r.description = "T " + r.date;
    // For {13, 2} the date "01-02" is day 2, and adding the 365 days of 1993 gives day 367, past
    // the year end.
    const int day = fiscal_day_of_date(L, r.date) + (t.m == 13 ? L.daysInYear : 0);
    ASSERT_GT(record_transaction(F, L, r, day, false), 0);
}

// Signed effect of the transactions of months from..to per account and its main account, in cents.
std::map<std::string, int64_t> sums(const OpenLedger& L, int from, int to) {
    // Whole cents are added instead of doubles, so the expected sums are exact and can be compared
    // with EXPECT_EQ.
    std::map<std::string, int64_t> s;
    for (const Tx& t : kTxs) {
        if (t.m < from || t.m > to) continue;
        // Side 1 is the first key and side 2 the second. The sign depends on both the side and the
        // account's category, so one amount can raise both accounts, as 801 with 101.01 does.
        for (int side = 1; side <= 2; ++side) {
            const std::string key = k(side == 1 ? t.first : t.second);
            if (key.empty()) continue;
            const int n = account_number_of_key(key);
            const int64_t a = sign_of(side, category_of_number(L, n)) * to_cents(t.amount);
            s[key] += a;
            // A sub-account's amount also counts in its main account. For 101.01 the number is
            // 10101, dividing by 100 gives 101, and multiplying back gives 10100, the key
            // "101.00". A main account skips this step, or its amount would be counted twice.
            if (!is_main_account(n)) s[key_of_account_number(n / 100 * 100)] += a;
        }
    }
    return s;
}

// The closed year: income 101 with sub-account 101.01, expenses 401 and an
// inactive 402, banks 801, inactive 802 at 5.00 and inactive 803 at 0.004,
// the loan 901; every month closed as its transactions were entered, and
// January 1994 entered before and after the year close.
void closed_year(const fs::path& dir, LedgerFiles& F, OpenLedger& L) {
    make_ledger(dir, "OLD", F, L);
    add(F, L, "101", 1200, "SALES");
    add(F, L, "101.01", 600, "SHOP");
    add(F, L, "401", 240, "RENT");
    add(F, L, "402", 120, "OLD EXPENSE");
    add(F, L, "801", 1000, "BANK");
    add(F, L, "802", 0, "SAVINGS");
    add(F, L, "803", 0.004, "TILL");
    add(F, L, "901", 400, "LOAN");
    // The entries of a month must come before its close, since close_month moves the ledger on to
    // the following month. Two of the January 1994 transactions are held back until after the
    // loop, so that entry past the year end is exercised on both sides of the year close.
    for (int m = 1; m <= 12; ++m) {
        for (const Tx& t : kTxs)
            if (t.m == m || (m == 12 && t.m == 13 && t.d < 10)) enter(F, L, t);
        // Both accounts are retired during July, after the last transaction that names 402.
        // Account 803 has no transactions at all, so it keeps its opening 0.004.
        if (m == 7) {
            ASSERT_EQ(deactivate_account(F, L, lookup_account_key(L, "402.00")), 0);
            ASSERT_EQ(deactivate_account(F, L, lookup_account_key(L, "803.00")), 0);
        }
        close_month(F, L);
    }
    ASSERT_NE(L.yearClosed, 0);
    for (const Tx& t : kTxs)
        if (t.m == 13 && t.d >= 10) enter(F, L, t);
    // Retired only after the year is closed and with 5.00 still on it, which makes it the inactive
    // account that has to be carried over.
    ASSERT_EQ(deactivate_account(F, L, lookup_account_key(L, "802.00")), 0);
    ASSERT_EQ(join(check_ledger(F, L)), "");
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// Maps file names to contents, so comparing two snapshots shows a file that was added, removed or
// changed. Subdirectories are not entered.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (auto& e : fs::directory_iterator(dir)) m[e.path().filename().string()] = slurp(e.path());
    return m;
}

}  // namespace

TEST(NextYear, CarriesBalancesNetIncomeBudgetsAndTransactions) {
    TempDir d, nd;
    LedgerFiles F;
    OpenLedger L;
    closed_year(d.path, F, L);
    const auto before = snapshot(d.path);

    std::vector<std::pair<std::string, bool>> shown;
    int carriedShown = -1;
    NextYearHooks hooks;
    hooks.transactions = [&](int n) { carriedShown = n; };
    hooks.account = [&](const AccountRecord& a, bool dropped) { shown.push_back({a.key, dropped}); };
    NextYearOptions opt;
    opt.sync = false;
    opt.createdDate = "01-20-1994";
    opt.createdTime = "09:00:00";
    const NextYearResult r = open_next_year(F, L, nd.path, "NEW", opt, hooks);
    ASSERT_EQ(r.status, NextYearResult::Status::Done);
    EXPECT_EQ(carriedShown, 3);
    EXPECT_EQ(r.carriedTransactions, 3);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, bool>>{{"101.00", false}, {"101.01", false},
                                                                 {"401.00", false}, {"402.00", true},
                                                                 {"801.00", false}, {"802.00", false},
                                                                 {"803.00", true}, {"901.00", false},
                                                                 {"999.00", false}}));
    EXPECT_EQ(snapshot(d.path), before) << "the closed ledger is not changed";

    // the independent figures: year-end balances and the year's net income
    const auto year = sums(L, 1, 12), jan = sums(L, 13, 13);
    auto get = [](const std::map<std::string, int64_t>& m, const std::string& key) {
        return m.count(key) ? m.at(key) : 0;
    };
    const int64_t net = get(year, "101.00") - get(year, "401.00") - get(year, "402.00");
    EXPECT_EQ(to_cents(r.netIncome), net);
    EXPECT_TRUE(r.netIncomeAccountFound);

    // the new ledger opens (verified by the ledger check) ...
    LedgerFiles G;
    OpenLedger N;
    ASSERT_NO_THROW(open_ledger_files(nd.path, "NEW", G, N));
    EXPECT_EQ(join(check_ledger(G, N)), "");
    EXPECT_EQ(kestest::run_program(KES_LEDGERCHECK, {nd.path.string(), "NEW"}).status, 0);
    // ... as the next fiscal year, month 1 open
    const LedgerHeader h = G.read_header();
    EXPECT_EQ(h.yearEnd, "12-31-94");
    EXPECT_EQ(h.openingDate, "01-01-94");
    EXPECT_EQ(h.yearLabel, "1994");
    EXPECT_EQ(h.title, "TEST LEDGER");
    EXPECT_EQ(h.closedMonths, 0);
    EXPECT_EQ(N.currentMonth, 1);
    EXPECT_EQ(N.yearClosed, 0);
    EXPECT_EQ(h.createdDate, "01-20-1994");
    EXPECT_EQ(h.budgetCount, 2 + 3);  // 101, 101.01, 401
    EXPECT_EQ(h.accountEntries, 7);
    EXPECT_EQ(N.categoryFirst, (std::array<int16_t, 5>{0, 1, 3, 4, 6}));
    EXPECT_EQ(N.categoryLast, (std::array<int16_t, 5>{0, 2, 3, 5, 7}));

    // opening balances: asset and liability year-end balances; 999.00 plus the net income
    for (const char* key : {"801.00", "802.00", "901.00"}) {
        const AccountRecord a = acct(G, N, key);
        const int64_t want = to_cents(kOpening.at(key)) + get(year, key);
        EXPECT_EQ(to_cents(a.broughtForward), want) << key;
        EXPECT_EQ(to_cents(a.budgetOrOpening), want) << key;
        EXPECT_EQ(a.inactiveMonth, 0) << key;
    }
    EXPECT_EQ(to_cents(acct(G, N, "802").broughtForward), 500);
    EXPECT_EQ(to_cents(acct(G, N, "999").broughtForward), get(year, "999.00") + net);
    EXPECT_EQ(lookup_account_key(N, "402.00"), 0);
    EXPECT_EQ(lookup_account_key(N, "803.00"), 0);
    // income and expense: budgets kept, no balance; the carried month's activity
    for (const char* key : {"101.00", "101.01", "401.00", "801.00", "901.00"}) {
        const AccountRecord a = acct(G, N, key);
        const AccountRecord o = acct(F, L, key);
        EXPECT_EQ(to_cents(a.current), get(jan, key)) << key;
        EXPECT_EQ(a.closedCount, 0) << key;
        EXPECT_EQ(a.activeFrom, 1) << key;
        if (is_income_or_expense(category_of_number(N, account_number_of_key(key)))) {
            EXPECT_EQ(a.broughtForward, 0) << key;
            EXPECT_EQ(a.budgetOrOpening, o.budgetOrOpening) << key;
            EXPECT_EQ(G.read_budget(a.budgetRecord).budget, F.read_budget(o.budgetRecord).budget) << key;
            EXPECT_EQ(G.read_budget(a.budgetRecord).key, key);
        }
    }
    EXPECT_EQ(acct(G, N, "801").openCount, 3);
    EXPECT_EQ(acct(G, N, "101.01").openCount, 1);
    // category records: budget totals (income, expense) and opening totals
    EXPECT_EQ(G.read_account(kIncome).budgetOrOpening, 1800);  // 101.00 carries its sub-account's
    EXPECT_EQ(G.read_account(kExpense).budgetOrOpening, 240);
    EXPECT_EQ(to_cents(G.read_account(kAsset).budgetOrOpening),
              to_cents(acct(G, N, "801").broughtForward) + to_cents(acct(G, N, "802").broughtForward));
    EXPECT_EQ(G.read_budget(1).budget, F.read_budget(acct(F, L, "101").budgetRecord).budget);

    // transactions renumbered 1..3 oldest first, records unchanged
    EXPECT_EQ(N.transactionSlots, 3);
    EXPECT_EQ(N.oldestTransaction, 1);
    EXPECT_EQ(N.newestTransaction, 3);
    EXPECT_EQ(N.newestTransactionDay, 31);
    EXPECT_EQ(G.read_transaction(1).date, "01-02");
    EXPECT_EQ(G.read_transaction(3).date, "01-31");
    EXPECT_EQ(G.read_transaction(3).firstKey, "");
    // the index file holds the seven numbers of a slot on one line
    EXPECT_EQ(slurp(G.path_of(LedgerFile::TransactionIndex)), format_transaction_index(N, TriForm::OneLine));
    EXPECT_EQ(slurp(G.path_of(LedgerFile::TransactionIndex)).substr(0, 16), "2,0,2,0,-2,0,0\r\n");
}

TEST(NextYear, RefusesItsOwnNameAndAnExistingLedger) {
    TempDir d, nd;
    LedgerFiles F;
    OpenLedger L;
    closed_year(d.path, F, L);
    NextYearOptions opt;
    opt.sync = false;
    EXPECT_EQ(open_next_year(F, L, d.path, "old", opt).status, NextYearResult::Status::SameLedger);
    {
        LedgerFiles X;
        OpenLedger XL;
        make_ledger(nd.path, "THERE", X, XL);
        add(X, XL, "801", 5);
    }
    const auto before = snapshot(nd.path);
    EXPECT_EQ(open_next_year(F, L, nd.path, "there", opt).status, NextYearResult::Status::Exists);
    EXPECT_EQ(snapshot(nd.path), before);
    // so is a damaged one: files of the name whose header is missing
    fs::remove(nd.path / "THERE.GL");
    const auto damaged = snapshot(nd.path);
    EXPECT_EQ(open_next_year(F, L, nd.path, "there", opt).status, NextYearResult::Status::Exists);
    EXPECT_EQ(snapshot(nd.path), damaged);
    // and a set put in place is never laid over files of its name
    {
        NewLedgerSet s(nd.path, "THERE", false);
        LedgerHeader h;
        h.title = "T";
        s.files().write_header(h, true);
        EXPECT_THROW(s.install(), DosError);
    }
    EXPECT_EQ(snapshot(nd.path), damaged);
    // another name in the ledger's own directory is fine
    EXPECT_EQ(open_next_year(F, L, d.path, "NEXT", opt).status, NextYearResult::Status::Done);
    EXPECT_TRUE(ledger_exists(d.path, "NEXT"));
}

TEST(NextYear, WithoutAccount999TheNetIncomeStaysUnposted) {
    TempDir d, nd;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "NO999", F, L);
    add(F, L, "101");
    add(F, L, "801");
    tx(F, L, 1, 2, "801", "101", 25);
    // a chart whose last account is 998.00 instead of 999.00
    {
        // The account number is held in the account record, in the table in memory and in the
        // saved index. They are changed together inside one batch, because the ledger check that
        // follows must still pass.
        const int pos = lookup_account_key(L, "999.00");
        AccountRecord a = F.read_account(L.accountRecords[pos]);
        a.key = "998.00";
        LedgerBatch b(F);
        F.write_account(L.accountRecords[pos], a);
        L.accountNumbers[pos] = 99800;
        save_account_index(F, L);
        b.commit();
    }
    ASSERT_EQ(join(check_ledger(F, L)), "");
    for (int m = 1; m <= 12; ++m) close_month(F, L);
    NextYearOptions opt;
    opt.sync = false;
    const NextYearResult r = open_next_year(F, L, nd.path, "N", opt);
    // Without the account the result is reported but posted nowhere: the bank opens at 25 while
    // 998.00 stays at 0, and the new ledger still opens.
    EXPECT_FALSE(r.netIncomeAccountFound);
    EXPECT_EQ(r.netIncome, 25);
    LedgerFiles G;
    OpenLedger N;
    ASSERT_NO_THROW(open_ledger_files(nd.path, "N", G, N));
    EXPECT_EQ(acct(G, N, "801").broughtForward, 25);
    EXPECT_EQ(N.accountCount, 3);
    EXPECT_EQ(acct(G, N, "998").broughtForward, 0);
}

// Year ends one year on; the last day of February moves to the last day of
// next year's February.
TEST(NextYear, YearEndOneYearOn) {
    struct Case { int m, d, y; const char* want; };
    // The table covers the two-digit year going from 99 to 00, and a 29 February moving to the
    // 28th when the following year has no such day.
    for (const Case& c : {Case{12, 31, 93, "12-31-94"}, Case{6, 30, 94, "06-30-95"}, Case{12, 31, 99, "12-31-00"},
                          Case{2, 28, 95, "02-28-96"}, Case{2, 29, 92, "02-28-93"}, Case{2, 28, 91, "02-28-92"}}) {
        const FiscalYear fy = fiscal_year_from_year_end(c.m, c.d, c.y);
        EXPECT_EQ(next_year_end(fy.yearEndText, fy.febDays, fy.febDiff), c.want) << fy.yearEndText;
    }
}

// The set is built where no listing looks: nothing of it in the directory
// until install; an abandoned set leaves nothing; a set stopped after its
// completion mark is finished by the recovery, one stopped before is removed.
TEST(NewLedgerSetTest, AppearsOnlyWhole) {
    TempDir d;
    {
        // Leaving this scope without install() abandons the set, and the directory must then be
        // empty again, staging directory included.
        NewLedgerSet s(d.path, "abc", false);
        s.files().write_header(LedgerHeader{}, true);
        EXPECT_TRUE(fs::is_directory(s.staging_dir()));
        for (auto& e : fs::directory_iterator(d.path)) EXPECT_TRUE(fs::is_directory(e.path())) << e.path();
    }
    EXPECT_TRUE(fs::is_empty(d.path));
    {
        NewLedgerSet s(d.path, "abc", false);
        LedgerHeader h;
        h.title = "T";
        s.files().write_header(h, true);
        s.install();
    }
    EXPECT_TRUE(ledger_exists(d.path, "ABC"));
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(d.path)) names.insert(e.path().filename().string());
    // Installing yields all six files with upper-case names, although the name was given in lower
    // case and only the header was written.
    EXPECT_EQ(names, (std::set<std::string>{"ABC.GL", "ABC.ACD", "ABC.BUG", "ABC.TRD", "ABC.ACI", "ABC.TRI"}));
    // leftovers: an unmarked set is removed, a marked one put in place
    fs::create_directory(d.path / ".KESNEW.X");
    // The unnamed stream is closed at the end of the statement, so the file is on disk before
    // recovery runs.
    std::ofstream(d.path / ".KESNEW.X" / "X.GL") << "x";
    fs::create_directory(d.path / ".KESNEW.Y");
    std::ofstream(d.path / ".KESNEW.Y" / "Y.GL") << "y";
    // The mark is an empty file; its presence alone decides between finishing set Y and removing
    // set X.
    std::ofstream(d.path / ".KESNEW.Y" / "COMPLETE");
    std::ofstream(d.path / "Y.JNL") << "stale";
    // The result counts the set put in place, not the one removed. The old journal beside Y.GL has
    // to go as well, since it does not belong to the new file.
    EXPECT_EQ(recover_new_ledger_sets(d.path), 1);
    EXPECT_FALSE(fs::exists(d.path / ".KESNEW.X"));
    EXPECT_FALSE(fs::exists(d.path / "X.GL"));
    EXPECT_FALSE(fs::exists(d.path / ".KESNEW.Y"));
    EXPECT_EQ(slurp(d.path / "Y.GL"), "y");
    EXPECT_FALSE(fs::exists(d.path / "Y.JNL"));
}

// A fiscal year of July to June: the carried July transaction opens the new
// year's first month, and the new year runs July 1994 to June 1995.
TEST(NextYear, FiscalYearNotStartingInJanuary) {
    TempDir d, nd;
    LedgerFiles F;
    OpenLedger L;
    NewLedgerSpec spec = new_ledger_spec("JULY BOOKS", 6, 30, 94);
    create_ledger(d.path, "JUL", spec, F, L);
    F.set_sync(false);
    add(F, L, "101");
    add(F, L, "801", 50);
    // Months are given by calendar number, so 7 is the first month of this fiscal year.
    tx(F, L, 7, 3, "801", "101", 20);
    for (int m = 1; m <= 12; ++m) close_month(F, L);
    TransactionRecord r;
    r.date = "07-04";
    r.firstKey = "801.00";
    r.secondKey = "101.00";
    r.amount = 7;
    r.description = "NEXT JULY";
    // 4 July is day 4 of this fiscal year, and 365 more makes it day 369. In the new ledger it is
    // day 4 again, as transactionDays[1] shows.
    ASSERT_GT(record_transaction(F, L, r, fiscal_day_of_date(L, r.date) + L.daysInYear, false), 0);
    NextYearOptions opt;
    opt.sync = false;
    ASSERT_EQ(open_next_year(F, L, nd.path, "JUL2", opt).status, NextYearResult::Status::Done);
    LedgerFiles G;
    OpenLedger N;
    ASSERT_NO_THROW(open_ledger_files(nd.path, "JUL2", G, N));
    const LedgerHeader h = G.read_header();
    EXPECT_EQ(h.yearEnd, "06-30-95");
    EXPECT_EQ(h.openingDate, "07-01-94");
    EXPECT_EQ(h.yearLabel, "1994-1995");
    EXPECT_EQ(N.transactionDays[1], 4);
    // The opening 50 and the 20 received in the old year make 70. The carried 7 stays in current,
    // and the 20 of income goes to 999.00.
    EXPECT_EQ(acct(G, N, "801").broughtForward, 70);
    EXPECT_EQ(acct(G, N, "801").current, 7);
    EXPECT_EQ(acct(G, N, "999").broughtForward, 20);
}

// The month close over the records: balances, counts and the width table
// against sums worked out here from the transactions themselves.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "ledger/chart.h"
#include "ledger/check.h"
#include "ledger/close.h"
#include "ledger/money.h"
#include "ledger/store.h"
#include "tests/support/test_ledger.h"

using namespace kes;
using namespace kes::test;

namespace {

struct Tx { int m, d; const char* first; const char* second; double amount; };

// A calendar-year ledger (1993) with an income account and its sub-account,
// an expense, a bank account and a loan; transactions in months 1..4,
// among them the last day of January and the first of February.
const std::vector<Tx> kTxs = {
    {1, 5, "801", "101.01", 100}, {1, 20, "401", "801", 40.5}, {1, 31, "801", "101", 12.25},
    {2, 1, "801", "101.01", 7},   {2, 28, "401", "801", 3.1},  {3, 15, "901", "801", 50},
    {4, 2, "801", "", 1.11},
};

void build(const fs::path& dir, LedgerFiles& F, OpenLedger& L) {
    make_ledger(dir, "CL", F, L);
    add(F, L, "101", 1200, "SALES");
    add(F, L, "101.01", 600, "SHOP");
    add(F, L, "401", 0, "RENT");
    add(F, L, "801", 1000, "BANK");
    add(F, L, "901", 400, "LOAN");
    // entered while the month is open: only months 1 and 2 at first
    for (const Tx& t : kTxs)
        if (t.m <= 2) tx(F, L, t.m, t.d, t.first, t.second, t.amount);
}

// Signed effect of the transactions of months from..to on each named account
// and its main account, by the sign table, in cents.
std::map<std::string, int64_t> sums(const OpenLedger& L, int from, int to) {
    std::map<std::string, int64_t> s;
    for (const Tx& t : kTxs) {
        if (t.m < from || t.m > to) continue;
        for (int side = 1; side <= 2; ++side) {
            const char* k = side == 1 ? t.first : t.second;
            if (!*k) continue;
            const std::string key = normalize_account_key(k);
            const int n = account_number_of_key(key);
            const int64_t a = sign_of(side, category_of_number(L, n)) * to_cents(t.amount);
            s[key] += a;
            if (!is_main_account(n)) s[key_of_account_number(n / 100 * 100)] += a;
        }
    }
    return s;
}

int count_named(const std::string& key, int from, int to) {
    int n = 0;
    for (const Tx& t : kTxs)
        if (t.m >= from && t.m <= to)
            for (const char* k : {t.first, t.second})
                if (*k && normalize_account_key(k) == key) ++n;
    return n;
}

}  // namespace

TEST(MonthClose, BalancesCountsAndRollForward) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    build(d.path, F, L);
    const std::map<std::string, int64_t> opening = {{"801.00", 100000}, {"901.00", 40000}};
    std::vector<std::string> seen;
    MonthCloseResult r = close_month(F, L, [&](const AccountRecord& a) { seen.push_back(a.key); });
    EXPECT_EQ(r.month, 1);
    EXPECT_EQ(r.digits, 0);
    EXPECT_FALSE(r.widthWarning);
    EXPECT_FALSE(r.yearClosed);
    EXPECT_EQ(seen, (std::vector<std::string>{"101.00", "101.01", "401.00", "801.00", "901.00", "999.00"}));
    EXPECT_EQ(L.currentMonth, 2);
    EXPECT_EQ(L.currentMonthStart, 32);
    EXPECT_EQ(L.currentMonthEnd, 59);
    EXPECT_EQ(L.nextMonthEnd, 90);
    EXPECT_EQ(F.read_header().closedMonths, 1);
    ASSERT_EQ(join(check_ledger(F, L)), "");

    // months 3 and 4 can be entered now, step by step
    for (const Tx& t : kTxs)
        if (t.m == 3) tx(F, L, t.m, t.d, t.first, t.second, t.amount);
    close_month(F, L);
    for (const Tx& t : kTxs)
        if (t.m == 4) tx(F, L, t.m, t.d, t.first, t.second, t.amount);
    close_month(F, L);
    ASSERT_EQ(join(check_ledger(F, L)), "");
    EXPECT_EQ(L.currentMonth, 4);

    for (const char* k : {"101.00", "101.01", "401.00", "801.00", "901.00", "999.00"}) {
        const AccountRecord a = acct(F, L, k);
        const int64_t open = opening.count(k) ? opening.at(k) : 0;
        for (int m = 1; m <= 3; ++m) {
            const auto s = sums(L, 1, m);
            EXPECT_EQ(to_cents(a.monthEnd[m]), open + (s.count(k) ? s.at(k) : 0)) << k << " month " << m;
        }
        const auto upTo3 = sums(L, 1, 3), in4 = sums(L, 4, 4);
        EXPECT_EQ(to_cents(a.broughtForward), open + (upTo3.count(k) ? upTo3.at(k) : 0)) << k;
        EXPECT_EQ(to_cents(a.current), in4.count(k) ? in4.at(k) : 0) << k;
        EXPECT_EQ(a.later, 0) << k;
        EXPECT_EQ(a.closedCount, count_named(k, 1, 3)) << k;
        EXPECT_EQ(a.openCount, count_named(k, 4, 4)) << k;
        EXPECT_EQ(a.monthEnd[4], 0) << k;
    }
}

TEST(MonthClose, LastDayOfTheMonthClosedNextDayOpen) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    build(d.path, F, L);
    close_month(F, L);
    // 01-31 counts as closed, 02-01 stays open: BANK is named by 3 January and
    // 2 February transactions; SHOP by one of each
    EXPECT_EQ(acct(F, L, "801").closedCount, 3);
    EXPECT_EQ(acct(F, L, "801").openCount, 2);
    EXPECT_EQ(acct(F, L, "101.01").closedCount, 1);
    EXPECT_EQ(acct(F, L, "101.01").openCount, 1);
    // the main account counts only its own transactions
    EXPECT_EQ(acct(F, L, "101").closedCount, 1);
    EXPECT_EQ(acct(F, L, "101").openCount, 0);
    // 01-31's amount is in January's month-end balance, 02-01's is not
    EXPECT_EQ(acct(F, L, "101").monthEnd[1], 112.25);
    EXPECT_EQ(acct(F, L, "101").current, 7);
}

// The width entry of a month: digits beyond five of its largest category
// total; above 2 the reports' 7 integer digits are exceeded.
TEST(MonthClose, WidthTableAndWarning) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_ledger(d.path, "W", F, L);
    add(F, L, "101");
    add(F, L, "801");
    // January: 12,345,678.90 of income; February: 1,234,567.89
    for (int i = 0; i < 12; ++i) tx(F, L, 1, 1 + i, "801", "101", 999999.99);
    tx(F, L, 1, 20, "801", "101", 345679.02);
    tx(F, L, 2, 1, "801", "101", 999999.99);
    tx(F, L, 2, 2, "801", "101", 234567.90);
    ASSERT_EQ(F.read_account(kIncome).monthEnd[1], 12345678.90);
    ASSERT_EQ(F.read_account(kIncome).monthEnd[2], 1234567.89);
    MonthCloseResult jan = close_month(F, L);
    EXPECT_EQ(jan.digits, 3);
    EXPECT_TRUE(jan.widthWarning);
    MonthCloseResult feb = close_month(F, L);
    EXPECT_EQ(feb.digits, 2);
    EXPECT_FALSE(feb.widthWarning);
    const LedgerHeader h = F.read_header();
    EXPECT_EQ(h.digitOverflow[1], 3);
    EXPECT_EQ(h.digitOverflow[2], 2);
    EXPECT_EQ(h.digitOverflow[3], 0);
    EXPECT_EQ(join(check_ledger(F, L)), "");
}

// Closing month 12 closes the year: the days after the year end stay open
// for entry, and a further close is refused.
TEST(MonthClose, TwelfthMonthClosesTheYear) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    build(d.path, F, L);
    MonthCloseResult r;
    for (int m = 1; m <= 12; ++m) r = close_month(F, L);
    EXPECT_EQ(r.month, 12);
    EXPECT_TRUE(r.yearClosed);
    EXPECT_NE(L.yearClosed, 0);
    EXPECT_EQ(L.currentMonth, 12);
    EXPECT_EQ(L.currentMonthStart, 366);
    EXPECT_EQ(L.currentMonthEnd, 365 + 31);
    EXPECT_EQ(F.read_header().closedMonths, 12);
    // January of the next year can be entered
    TransactionRecord t;
    t.date = "01-10";
    t.firstKey = "801.00";
    t.secondKey = "101.00";
    t.amount = 5;
    t.description = "NEXT YEAR";
    EXPECT_GT(record_transaction(F, L, t, 365 + 10, false), 0);
    EXPECT_EQ(acct(F, L, "801").current, 5);
    EXPECT_EQ(join(check_ledger(F, L)), "");
    EXPECT_THROW(close_month(F, L), std::invalid_argument);
    // reopened, the ledger is still closed
    F.close();
    OpenLedger M;
    open_ledger_files(d.path, "CL", F, M);
    EXPECT_NE(M.yearClosed, 0);
    EXPECT_EQ(M.currentMonth, 12);
}

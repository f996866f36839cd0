// A month of a user's work on the demo books through the real programs, one
// launcher run per step (so every step starts afresh from the files): typing
// transactions with and without the tax split, correcting and deleting from
// the lists, deactivating an account, adding a sub-account, reconciling the
// bank account, going to the reports and back. After each step the ledger is
// sound and every balance moved by the sums worked out here from what was
// typed, and by nothing else.
#include <cmath>
#include <map>

#include "books.h"

using namespace kes;
using test_books::Books;
using test_books::kOpen;

namespace {

struct Figures {
    std::map<std::string, double> balance;  // by account key
    std::map<std::string, int> inactive;
    std::map<std::string, double> budget;
    double ledgerBalance = 0;
};

Figures figures(const Books& b) {
    LedgerFiles F;
    OpenLedger L;
    OpenOptions o;
    o.readOnly = true;
    open_ledger_files(b.data(), "DEMO", F, L, o);
    Figures f;
    for (int pos = 1; pos <= L.accountCount; ++pos) {
        const AccountRecord a = F.read_account(record_of_position(L, pos));
        f.balance[a.key] = a.broughtForward + a.current + a.later;
        f.inactive[a.key] = a.inactiveMonth;
        f.budget[a.key] = a.budgetOrOpening;
    }
    f.ledgerBalance = L.ledgerBalance;
    return f;
}

// Every account moved by exactly `moves` (keys not named stayed).
void expect_moves(const Figures& before, const Figures& after, const std::map<std::string, double>& moves) {
    for (const auto& [key, bal] : after.balance) {
        const auto m = moves.find(key);
        const double want = (before.balance.count(key) ? before.balance.at(key) : 0) + (m == moves.end() ? 0 : m->second);
        EXPECT_NEAR(bal, want, 0.005) << key;
    }
}

bool has(const kestest::Snapshot& s, const std::string& text) { return s.screen().find(text) != std::string::npos; }

std::string message(const kestest::Snapshot& s) {
    std::string m = s.text(25, 1, 80);
    while (!m.empty() && m.back() == ' ') m.pop_back();
    return m;
}

}  // namespace

TEST(UserSession, AMonthOfWorkKeepsEveryBalanceRight) {
    Books b;
    const Figures f0 = figures(b);

    // 1. a run of additions: a sale with its tax split, a rent cheque without,
    // a stock purchase next month with the split, two one-sided entries, a
    // copy of the last one by the ditto key in every field, a deposit and a
    // cheque on the newest day; then EXIT
    auto r = b.run(kOpen + "TA"
                   "{Enter}PAINT SALE{Enter}110{Enter}800.01{Enter}100.01{Enter}Y"
                   "RENT OCT{Up}10-16{Enter}{Enter}2000{Enter}410{Enter}800.01{Down}1234{Enter}{Enter}"
                   "{Up}11-02{Enter}STOCK{Enter}550{Enter}400.01{Enter}930{Enter}y"
                   "{Up}10-20{Enter}CASH FLOAT{Enter}300{Enter}800.03{Enter}{Enter}"
                   "{Up}10-21{Enter}CAPITAL IN{Enter}300{Enter}{Enter}950{Enter}"
                   "\"{Enter}\"{Enter}\"{Enter}\"{Enter}"
                   "{Up}11-30{Enter}DEPOSIT{Enter}100{Enter}800.01{Enter}810{Enter}"
                   "CHEQUE{Enter}40{Enter}930{Enter}800.01{Down}555{Enter}{Enter}{snap}"
                   "{Esc}QE");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // the year panel: income +110 -10, expense +2000 +550 -50
    EXPECT_TRUE(has(r.snaps.at(0), "   177713.31    162592.32     15120.99")) << r.snaps.at(0).screen();
    EXPECT_EQ(b.faults(), "");
    const Figures f1 = figures(b);
    expect_moves(f0, f1,
                 {{"100.00", 100}, {"100.01", 100}, {"400.00", 500}, {"400.01", 500}, {"410.00", 2000},
                  {"800.00", 110 - 2000 + 300 + 100 - 40}, {"800.01", 110 - 2000 + 100 - 40}, {"800.03", 300},
                  {"810.00", -100}, {"910.00", 10 - 50}, {"930.00", 550 - 40}, {"950.00", 600}});
    EXPECT_NEAR(f1.ledgerBalance, f0.ledgerBalance - 300 + 300 + 300, 0.005);

    // 2. corrections from OWNER'S CAPITAL's transactions: the newest one's
    // amount to 250, the other one deleted, the 250 copied (to the newest day)
    r = b.run(kOpen + "ARL{Down}{Down}{Down}{Down}{F2}"
                      "{F4}{Down}{Down}250{Enter}"
                      "{Up}{F5}Y"
                      "{F6}{Enter}{snap}"
                      "{Esc}{Esc}QQE");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_TRUE(has(r.snaps.at(0), "11-30 CAPITAL IN")) << r.snaps.at(0).screen();
    EXPECT_EQ(b.faults(), "");
    const Figures f2 = figures(b);
    expect_moves(f1, f2, {{"950.00", -100}});
    EXPECT_NEAR(f2.ledgerBalance, f1.ledgerBalance - 100, 0.005);

    // 3. REPAIRS & MAINTENANCE deactivated (transactions in closed months
    // only) and refused in a transaction; a sub-account of TRAVEL added with
    // a budget and posted to instead
    r = b.run(kOpen + "ARE{End}{Up}{Up}{F5}Y{Esc}{Esc}"
                      "A520.01{Enter}TRAVEL AIRFARE{Enter}300{Enter}{Esc}Q"
                      "TA{Enter}PLUMBER{Enter}80{Enter}500{Enter}{snap}"
                      "{BS}{BS}{BS}{BS}{BS}{BS}520.01{Enter}800.01{Enter}{Enter}{snap}{Esc}QE");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(message(r.snaps.at(0)), "ACCOUNT IS INACTIVE");
    EXPECT_TRUE(has(r.snaps.at(1), "10-15 PLUMBER                             80.00\xe2\x94\x82  520.01 800.01"))
        << r.snaps.at(1).screen();
    EXPECT_EQ(b.faults(), "");
    const Figures f3 = figures(b);
    EXPECT_EQ(f3.inactive.at("500.00"), 10);
    expect_moves(f2, f3, {{"520.00", 80}, {"520.01", 80}, {"800.00", -80}, {"800.01", -80}});
    EXPECT_NEAR(f3.budget.at("520.01"), 300, 0.005);
    EXPECT_NEAR(f3.budget.at("520.00"), f2.budget.at("520.00") + 300, 0.005);

    // 4. reconcile the cheque account: the deposit and the cheque of the
    // newest day are not on the statement yet
    r = b.run(kOpen + "ARA{Down}{F6}{snap}{Enter}{Up}{Enter}{snap}{Enter}{snap}{Esc}{Esc}QQE");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const double current = f3.balance.at("800.01");
    auto figures_row = [](double c, double d, double k, double s) {
        char line[80];
        std::snprintf(line, sizeof line, "%10.2f  %10.2f  %10.2f  %10.2f", c, d, k, s);
        return std::string(line);
    };
    EXPECT_EQ(r.snaps.at(0).text(24, 1, 46), figures_row(current, 0, 0, current));
    EXPECT_EQ(r.snaps.at(1).text(24, 1, 46), figures_row(current, 100, 40, current - 100 + 40)) << r.snaps.at(1).screen();
    EXPECT_EQ(r.snaps.at(2).text(24, 1, 46), figures_row(current, 0, 40, current + 40));
    EXPECT_EQ(b.faults(), "");
    expect_moves(f3, figures(b), {});

    // 5. to the reports and back to the transactions, where the adding starts
    // with the numbers all still there
    r = b.run(kOpen + "TQR{snap}QT{snap}A{snap}{Esc}QE");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_TRUE(has(r.snaps.at(0), "REPORTS MENU"));
    EXPECT_TRUE(has(r.snaps.at(1), "TRANSACTIONS MENU"));
    EXPECT_EQ(r.snaps.at(2).text(1, 1, 17), "TRANSACTIONS>ADD ");
    EXPECT_EQ(b.faults(), "");
    expect_moves(f3, figures(b), {});
}

// With day-first dates and closed-month editing on, a bill typed for 5 March
// (a closed month) with its tax split moves the closed months' figures from
// March on, and deleting it from the list puts every figure back.
TEST(UserSession, DayFirstBillInAClosedMonthAndItsDeletion) {
    Books b(test_books::settings("53,3,3,-1,-1,1,-1,0,0,-1,-1,0,0"));
    auto month_ends = [&](const std::string& key) {
        LedgerFiles F;
        OpenLedger L;
        OpenOptions o;
        o.readOnly = true;
        open_ledger_files(b.data(), "DEMO", F, L, o);
        return F.read_account(record_of_position(L, lookup_account_key(L, key))).monthEnd;
    };
    const Figures f0 = figures(b);
    const auto e0 = month_ends("470.00");
    auto r = b.run(kOpen + "TA05-03{Enter}OLD BILL{Enter}55{Enter}470{Enter}800.01{Enter}Y{snap}{Esc}QE");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(r.snaps.at(0).text(1, 1, 35), "TRANSACTIONS>ADD (1 JAN to 30 NOV) ");
    EXPECT_TRUE(has(r.snaps.at(0), "05-03 OLD BILL                   GST       5.00\xe2\x94\x82  910.00 470.00"))
        << r.snaps.at(0).screen();
    EXPECT_EQ(b.faults(), "");
    expect_moves(f0, figures(b), {{"470.00", 50}, {"800.00", -55}, {"800.01", -55}, {"910.00", -5}});
    const auto e1 = month_ends("470.00");
    for (int m = 1; m <= 9; ++m) EXPECT_NEAR(e1[m], e0[m] + (m >= 3 ? 50 : 0), 0.005) << "month " << m;

    // both entries deleted from the expense account's transactions: the
    // cursor (on the newest) goes up to the bill, and after its deletion
    // stands on its tax entry
    r = b.run(kOpen + "ARE{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{F2}{snap}{Esc}{Esc}{Esc}QE");
    ASSERT_EQ(r.status, 0);
    const kestest::Snapshot& list = r.snaps.at(0);
    int cursor = 0, bill = 0;
    for (int row = 5; row <= 22; ++row) {
        if (list.text(row, 1, 2) == "->") cursor = row;
        if (list.text(row, 4, 14) == "05-03 OLD BILL" && bill == 0) bill = row;
    }
    ASSERT_TRUE(cursor > 0 && bill > 0 && bill < cursor) << list.screen();
    const int up = cursor - bill;
    std::string keys = kOpen + "ARE{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{F2}";
    for (int i = 0; i < up; ++i) keys += "{Up}";
    keys += "{F5}Y{snap}{F5}Y{Esc}{Esc}{Esc}QE";
    r = b.run(keys);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.snaps.at(0).text(bill, 1, 17) + r.snaps.at(0).text(bill, 36, 4), "-> 05-03 OLD BILL GST")
        << r.snaps.at(0).screen();
    EXPECT_EQ(b.faults(), "");
    expect_moves(f0, figures(b), {});
    const auto e2 = month_ends("470.00");
    for (int m = 1; m <= 9; ++m) EXPECT_NEAR(e2[m], e0[m], 0.005) << "month " << m;
}

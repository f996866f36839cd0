// Whole user sessions through the real programs in build/bin: the launcher,
// the main module's ledger dialogue, the accounts module and the reports
// module, with every hand-over between them. The figures are checked
// against sums this test works out itself from what it typed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "console/settings.h"
#include "console/state.h"
#include "ledger/chart.h"
#include "ledger/store.h"
#include "tests/support/script_run.h"

using namespace kestest;

namespace {

// ---- what the user types, and what it must come to ------------------------------

enum Category { kInc = 1, kExp = 2, kAst = 3, kLia = 4 };

struct TypedAccount {
    const char* typed;  // as typed in the number field
    const char* key;    // as stored
    const char* description;
    Category category;
    long cents;  // annual budget (income, expense) or opening balance (asset, liability)
};
const TypedAccount kChart[] = {
    {"100", "100.00", "SALARY", kInc, 0},
    {"100.01", "100.01", "BASE PAY", kInc, 2400000},
    {"100.02", "100.02", "BONUS", kInc, 120000},
    {"400", "400.00", "FOOD", kExp, 240000},
    {"800", "800.00", "BANK", kAst, 150000},
    {"900", "900.00", "CARD", kLia, 20000},
};

struct TypedTransaction {
    const char* date;  // MM-DD, fiscal month 1 (current) or 2 (the one after)
    const char* description;
    long cents;
    const char* to;    // first side ("" none)
    const char* from;  // second side ("" none)
    int check;         // 0: none typed
};
const TypedTransaction kTransactions[] = {
    {"01-05", "PAYCHECK", 200000, "800.00", "100.01", 0},
    {"01-10", "GROCERIES", 8540, "400.00", "800.00", 1001},
    {"01-12", "BONUS", 15000, "800.00", "100.02", 0},
    {"01-15", "DINNER", 4225, "400.00", "900.00", 0},
    {"01-18", "CASH FOUND", 1000, "800.00", "", 0},  // one-sided
    {"02-02", "MARKET", 3000, "400.00", "800.00", 0},
};

std::string money(long cents) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%ld.%02ld", cents < 0 ? "-" : "", std::labs(cents) / 100, std::labs(cents) % 100);
    return buf;
}
// As typed into an amount field: no decimals when there are no cents.
std::string typed_amount(long cents) { return cents % 100 ? money(cents) : std::to_string(cents / 100); }
long cents_of(double v) { return std::lround(v * 100); }
std::string rjust(const std::string& s, size_t n) { return s.size() >= n ? s : std::string(n - s.size(), ' ') + s; }
std::string ljust(const std::string& s, size_t n) { return s.size() >= n ? s : s + std::string(n - s.size(), ' '); }

const TypedAccount& account_of(const std::string& key) {
    for (const TypedAccount& a : kChart)
        if (key == a.key) return a;
    throw std::logic_error("no account " + key);
}
std::string main_key_of(const std::string& key) { return key.substr(0, 3) + ".00"; }

// The natural sign of an amount on a side: debits (TO) raise expenses and
// assets, credits (FROM) raise income and liabilities.
int natural_sign(int side, Category c) {
    const int debitSign = (c == kExp || c == kAst) ? 1 : -1;
    return side == 1 ? debitSign : -debitSign;
}

// The expected figures of one account (sub-accounts' figures also reach
// their main account) and of one category.
struct Figures {
    long opening = 0, budget = 0, january = 0, february = 0;
};
struct Expected {
    std::map<std::string, Figures> account;
    std::array<Figures, 5> category{};
    long ledgerBalance = 0;
};

Expected expected_after(const std::vector<TypedTransaction>& txs) {
    Expected e;
    auto both = [&](const std::string& key, auto&& change) {
        change(e.account[key]);
        if (key != main_key_of(key)) change(e.account[main_key_of(key)]);
    };
    for (const TypedAccount& a : kChart) {
        const bool budgeted = a.category == kInc || a.category == kExp;
        both(a.key, [&](Figures& f) { (budgeted ? f.budget : f.opening) += a.cents; });
        (budgeted ? e.category[a.category].budget : e.category[a.category].opening) += a.cents;
    }
    e.account["999.00"];
    for (const TypedTransaction& t : txs) {
        const bool january = std::string(t.date).substr(0, 2) == "01";
        const char* sides[2] = {t.to, t.from};
        for (int side = 1; side <= 2; ++side) {
            if (!*sides[side - 1]) continue;
            const Category c = account_of(sides[side - 1]).category;
            const long v = natural_sign(side, c) * t.cents;
            both(sides[side - 1], [&](Figures& f) { (january ? f.january : f.february) += v; });
            (january ? e.category[c].january : e.category[c].february) += v;
        }
        // one-sided entries leave the books out of balance by the amount
        if (!*t.from) e.ledgerBalance -= t.cents;
        if (!*t.to) e.ledgerBalance += t.cents;
    }
    return e;
}

// ---- running the programs --------------------------------------------------------

// Keys with named snapshots.
struct Script {
    std::string keys;
    std::map<std::string, size_t> snaps;
    Script& operator<<(const std::string& k) { keys += k; return *this; }
    Script& snap(const std::string& name) {
        const size_t n = snaps.size();
        snaps[name] = n;
        keys += "{snap}";
        return *this;
    }
};

struct Session {
    RunResult run;
    std::map<std::string, size_t> names;
    const Snapshot& operator[](const std::string& name) const {
        const size_t i = names.at(name);
        if (i >= run.snaps.size()) throw std::out_of_range("no snapshot " + name + "\n" + run.stderrText);
        return run.snaps[i];
    }
};

Session run_kestrel(const fs::path& home, const Script& s) {
    const std::map<std::string, std::string> env{{"KESTREL_DRIVES", "C=" + home.string()},
                                                 {"KESTREL_CLOCK", "2026-01-20 10:00:00"},
                                                 {"KESTREL_PRINTER", (home / "printer.out").string()}};
    return {run_script(bin_dir() / "KESTRL", home, s.keys, env), s.snaps};
}

int ledgercheck(const fs::path& dir) {
    return run_program(bin_dir() / "ledgercheck", {dir.string(), "BOOKS"}).status;
}

// The numbers of a screen row or report line, box characters left out.
std::vector<std::string> numbers_in(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        if (std::isdigit(static_cast<unsigned char>(w[w[0] == '-' && w.size() > 1 ? 1 : 0]))) out.push_back(w);
    return out;
}

// The row-24 line of a recorded transaction in the TO/FROM strip.
std::string strip_line(const TypedTransaction& t) {
    return kes::trim_right(std::string(t.date) + " " + ljust(t.description, 32) + rjust(money(t.cents), 9) + "\u2502  " +
           ljust(t.to, 6) + " " + ljust(t.from, 6) + (t.check ? rjust(std::to_string(t.check), 8) : ""));
}

// The first user's whole first session: a new ledger, its chart, six
// transactions, a trial balance to disk, exit. Run once; tests that go on
// from it work on copies of its home directory.
struct FirstSession {
    TempDir home;
    Session s;
    FirstSession() {
        Script k;
        k << "{Enter}BOOKS{Enter}Household accounts{Enter}{Enter}12-31-26{Enter} ";  // ledger screen
        k << " A";                                                                   // main menu: ACCOUNTS
        k.snap("accounts menu") << "A";
        for (const TypedAccount& a : kChart)
            k << std::string(a.typed) + "{Enter}" + a.description + "{Enter}" + (a.cents ? typed_amount(a.cents) : "") +
                     "{Enter}";
        k.snap("chart") << "{Esc}Q";
        k.snap("module main menu") << "TA";
        bool first = true;
        for (const TypedTransaction& t : kTransactions) {
            // the first entry starts at the date (today's); later ones at the description
            k << std::string(first ? "" : "{Up}") + t.date + "{Enter}" + t.description + "{Enter}" +
                     typed_amount(t.cents) + "{Enter}" + t.to + "{Enter}" + t.from;
            // a check number is not asked for by default: Down reaches it
            k << (t.check ? "{Down}" + std::to_string(t.check) + "{Enter}" : std::string("{Enter}"));
            first = false;
        }
        k.snap("entered") << "{Esc}QR";  // TRANSACTIONS menu, MAIN, REPORTS (the reports module)
        k << "{F10}{F10}";               // screen -> printer -> disk file
        k.snap("reports menu") << "T";
        k.snap("months") << "J";
        k << "{Enter}TB{Enter}{Enter}";  // the current directory, file TB, the title as offered
        k.snap("after report") << "QQX";
        s = run_kestrel(home.path, k);
    }
};
const FirstSession& first_session() {
    static const std::unique_ptr<FirstSession> f = std::make_unique<FirstSession>();
    return *f;
}

// The ledger as the next run finds it, read without writing.
struct Opened {
    kes::LedgerFiles F;
    kes::OpenLedger L;
    explicit Opened(const fs::path& dir) {
        kes::OpenOptions o;
        o.readOnly = true;
        kes::open_ledger_files(dir, "BOOKS", F, L, o);
    }
    kes::AccountRecord account(const std::string& key) const {
        const int pos = kes::lookup_account_key(L, key);
        if (pos <= 0) throw std::out_of_range("no account " + key);
        return F.read_account(kes::record_of_position(L, pos));
    }
};

void expect_ledger_matches(const fs::path& dir, const std::vector<TypedTransaction>& txs) {
    ASSERT_EQ(ledgercheck(dir), 0);
    const Expected e = expected_after(txs);
    Opened o(dir);
    EXPECT_EQ(o.L.accountCount, 7);
    for (const auto& [key, f] : e.account) {
        SCOPED_TRACE(key);
        const kes::AccountRecord r = o.account(key);
        EXPECT_EQ(cents_of(r.broughtForward), f.opening);
        EXPECT_EQ(cents_of(r.current), f.january);
        EXPECT_EQ(cents_of(r.later), f.february);
        EXPECT_EQ(cents_of(r.budgetOrOpening), f.budget + f.opening);
        if (f.budget) {
            const kes::BudgetRecord b = o.F.read_budget(r.budgetRecord);
            for (int m = 1; m <= 12; ++m) EXPECT_EQ(cents_of(b.budget[static_cast<size_t>(m)]), f.budget / 12) << m;
        }
    }
    for (int c = kInc; c <= kLia; ++c) {
        SCOPED_TRACE(c);
        const kes::AccountRecord r = o.F.read_account(c);
        const Figures& f = e.category[static_cast<size_t>(c)];
        EXPECT_EQ(cents_of(r.monthEnd[1]), f.january);
        EXPECT_EQ(cents_of(r.monthEnd[2]), f.february);
        EXPECT_EQ(cents_of(r.budgetOrOpening), f.budget + f.opening);
        if (c <= kExp) {
            EXPECT_EQ(cents_of(o.F.read_budget(c).budget[7]), f.budget / 12);
        }
    }
    EXPECT_EQ(cents_of(o.L.ledgerBalance), e.ledgerBalance);
    // the transactions as typed, in entry order
    int live = 0;
    for (int slot = 1; slot <= o.L.transactionSlots; ++slot) live += o.L.transactionDays[static_cast<size_t>(slot)] > 0;
    ASSERT_EQ(live, static_cast<int>(txs.size()));
    for (size_t i = 0; i < txs.size(); ++i) {
        SCOPED_TRACE(txs[i].description);
        const kes::TransactionRecord t = o.F.read_transaction(static_cast<int>(i) + 1);
        EXPECT_EQ(t.date, txs[i].date);
        EXPECT_EQ(kes::trim_right(t.description), txs[i].description);
        EXPECT_EQ(cents_of(t.amount), txs[i].cents);
        EXPECT_EQ(t.firstKey, txs[i].to);
        EXPECT_EQ(t.secondKey, txs[i].from);
        EXPECT_EQ(t.checkNumber, txs[i].check);
    }
}

std::vector<TypedTransaction> first_transactions() { return {std::begin(kTransactions), std::end(kTransactions)}; }

// A copy of the first session's home, for a later run.
struct LaterHome {
    TempDir home;
    LaterHome() {
        const FirstSession& f = first_session();
        fs::copy(f.home.path, home.path, fs::copy_options::recursive);
    }
};

}  // namespace

TEST(SystemNewUser, FirstSessionScreens) {
    const Session& s = first_session().s;
    ASSERT_EQ(s.run.status, 0) << s.run.stderrText;
    ASSERT_EQ(s.run.snaps.size(), s.names.size()) << "X ends the run with the last key";
    EXPECT_NE(s["accounts menu"].screen().find("ACCOUNTS MENU"), std::string::npos);

    // the chart as added: budget totals and the chart window
    const Snapshot& chart = s["chart"];
    EXPECT_EQ(chart.text(12, 41, 11), rjust(money(2400000 + 120000), 11));
    EXPECT_EQ(chart.text(12, 61, 11), rjust(money(240000), 11));
    int row = 15;
    for (const TypedAccount& a : kChart) EXPECT_EQ(chart.text(row++, 1, 37), ljust(std::string(a.key) + " " + a.description, 37));
    EXPECT_EQ(chart.text(row, 1, 37), ljust("999.00 ACCUMULATED NET INCOME", 37));

    // quitting the ACCOUNTS menu shows the module's own MAIN menu
    EXPECT_NE(s["module main menu"].screen().find("MAIN MENU"), std::string::npos);
    EXPECT_NE(s["module main menu"].screen().find("<F9>:SUB-ACCTS"), std::string::npos);

    // after the sixth transaction: every summary line in the strip, the
    // newest on row 24, the year-to-date panel and the ledger balance
    const Snapshot& entered = s["entered"];
    for (size_t i = 0; i < std::size(kTransactions); ++i) {
        const int r = 24 - static_cast<int>(std::size(kTransactions) - 1 - i);
        EXPECT_EQ(kes::trim_right(entered.text(r, 7, 73)), strip_line(kTransactions[i])) << r;
    }
    const Expected e = expected_after(first_transactions());
    auto year = [&](int c) {
        const Figures& f = e.category[static_cast<size_t>(c)];
        return f.opening + f.january + f.february;
    };
    EXPECT_EQ(numbers_in(entered.text(13, 1, 80)),
              (std::vector<std::string>{money(year(kInc)), money(year(kExp)), money(year(kInc) - year(kExp)),
                                        money(year(kAst)), money(year(kLia)), money(year(kAst) - year(kLia))}));
    EXPECT_EQ(entered.text(9, 24, 25), "LEDGER BALANCE: " + money(-e.ledgerBalance) + " TO ");

    // the reports module: disk file chosen, the month menu offers the
    // current month and the next
    EXPECT_EQ(s["reports menu"].text(24, 69, 9), "DISK FILE");
    const std::string months = s["months"].screen();
    EXPECT_NE(months.find("JANUARY"), std::string::npos);
    EXPECT_NE(months.find("FEBRUARY"), std::string::npos);
    EXPECT_EQ(months.find("MARCH"), std::string::npos);
    EXPECT_NE(s["after report"].screen().find("FEBRUARY"), std::string::npos) << "back at the month menu";
}

TEST(SystemNewUser, FirstSessionFilesHoldWhatWasTyped) {
    const FirstSession& f = first_session();
    ASSERT_EQ(f.s.run.status, 0) << f.s.run.stderrText;
    expect_ledger_matches(f.home.path, first_transactions());
}

TEST(SystemNewUser, TrialBalanceOnDiskAgreesWithTheTypedFigures) {
    const FirstSession& f = first_session();
    const std::string report = read_file(f.home.path / "TB.TXT");
    ASSERT_FALSE(report.empty());
    std::vector<std::string> lines;
    std::istringstream in(report);
    for (std::string l; std::getline(in, l);) lines.push_back(l.empty() || l.back() != '\r' ? l : l.substr(0, l.size() - 1));
    EXPECT_EQ(lines.size() % 66, 0u) << "whole pages of 66 lines";
    ASSERT_GT(lines.size(), 4u);
    EXPECT_NE(lines[3].find("JANUARY Trial Balance for Household accounts/2026"), std::string::npos);

    // January is the current month: beginning = brought forward, current =
    // January's activity; expenses and assets on the TO side
    const Expected e = expected_after(first_transactions());
    std::array<long, 6> totals{};
    for (const auto& [key, fig] : e.account) {
        bool hasSubs = false;
        for (const TypedAccount& a : kChart) hasSubs |= key != a.key && main_key_of(a.key) == key;
        if (hasSubs) continue;  // its sub-accounts carry its figures (it has none of its own)
        const Category c = key == "999.00" ? kLia : account_of(key).category;
        const size_t side = (c == kExp || c == kAst) ? 0 : 1;
        totals[side] += fig.opening;
        totals[2 + side] += fig.january;
        totals[4 + side] += fig.opening + fig.january;
    }
    std::vector<std::string> want;
    for (long t : totals) want.push_back(money(t));
    size_t at = 0;
    while (at < lines.size() && lines[at].find("===========  ===========") == std::string::npos) ++at;
    ASSERT_LT(at + 1, lines.size());
    EXPECT_EQ(numbers_in(lines[at + 1]), want);
    // one account line, read the same way
    const Figures& bank = e.account.at("800.00");
    bool found = false;
    for (const std::string& l : lines)
        if (l.rfind("    800 BANK", 0) == 0) {
            found = true;
            EXPECT_EQ(numbers_in(l.substr(40)), (std::vector<std::string>{money(bank.opening), money(bank.january),
                                                                          money(bank.opening + bank.january)}));
        }
    EXPECT_TRUE(found) << report;
}

// The next day's run: the ledger is listed and opened, its summary and
// account lists show the figures entered before; with check numbers now
// required, Enter leads to the check number field.
TEST(SystemRestart, LedgerReopensWithItsFiguresAndTakesMore) {
    LaterHome h;
    {
        auto st = std::make_unique<kes::StateBlock>();
        const kes::SettingsExtras x = kes::read_settings_main(*st, h.home.path);
        st->requireCheckNumber = -1;
        kes::write_settings(*st, x, h.home.path);
    }
    Script k;
    k << "{Enter}";
    k.snap("list") << "BOOKS{Enter}";
    k.snap("summary") << " AR";
    const char* lists[] = {"I", "E", "A", "L"};
    for (const char* c : lists) {
        k << c;
        k.snap(c) << "{Esc}";
    }
    k << "{Esc}QTA";
    const TypedTransaction gas{"01-25", "GAS", 2000, "400.00", "800.00", 555};
    k << std::string(gas.date) + "{Enter}" + gas.description + "{Enter}" + typed_amount(gas.cents) + "{Enter}" + gas.to +
             "{Enter}" + gas.from + "{Enter}";
    k.snap("check asked") << std::to_string(gas.check) + "{Enter}";
    k.snap("recorded") << "{Esc}QX";
    const Session s = run_kestrel(h.home.path, k);
    ASSERT_EQ(s.run.status, 0) << s.run.stderrText;
    ASSERT_EQ(s.run.snaps.size(), s.names.size());

    EXPECT_EQ(s["list"].text(3, 1, 22), "LEDGERS ON FILE IN C:\\");
    EXPECT_EQ(s["list"].text(5, 1, 7), " BOOKS ");

    const Expected e = expected_after(first_transactions());
    const Snapshot& sum = s["summary"];
    EXPECT_EQ(sum.text(1, 1, 26), "LEDGER: Household accounts");
    auto year = [&](int c) {
        const Figures& f = e.category[static_cast<size_t>(c)];
        return f.opening + f.january + f.february;
    };
    const std::vector<std::string> box = numbers_in(sum.text(12, 1, 80));
    ASSERT_EQ(box.size(), 6u) << sum.screen();
    EXPECT_EQ(box[3], money(year(kAst)));
    EXPECT_EQ(box[4], money(year(kLia)));
    EXPECT_EQ(box[5], money(year(kAst) - year(kLia)));
    EXPECT_EQ(sum.text(16, 1, 31), "BOOKS SHOW NET INCOME OF $" + money(-e.ledgerBalance));
    EXPECT_EQ(sum.text(17, 1, 38), " 7 ACCOUNTS IN USE, ROOM FOR 293 MORE.");
    EXPECT_EQ(sum.text(18, 1, 43), " 6 TRANSACTIONS ENTERED, ROOM FOR 1194 MORE");

    // REVIEW & EDIT of each category: the accounts in number order with
    // January, February and the year
    const Category cats[] = {kInc, kExp, kAst, kLia};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(lists[i]);
        const Snapshot& list = s[lists[i]];
        int row = 4;
        for (const auto& [key, f] : e.account) {
            const Category c = key == "999.00" ? kLia : account_of(key).category;
            if (c != cats[i]) continue;
            const std::string description = key == "999.00" ? "ACCUMULATED NET INCOME" : account_of(key).description;
            EXPECT_EQ(list.text(row, 5, 7 + description.size()), key + " " + description);
            EXPECT_EQ(list.text(row, 41, 35), rjust(money(f.january), 12) + rjust(money(f.february), 12) +
                                                  rjust(money(f.opening + f.january + f.february), 11));
            ++row;
        }
        EXPECT_EQ(list.text(row, 1, 80), std::string(80, ' '));
    }

    // Enter on the second account went on to the check number, not to recording
    EXPECT_EQ(s["check asked"].text(8, 25, 1), "[");
    EXPECT_EQ(s["check asked"].text(24, 1, 80), std::string(80, ' '));
    EXPECT_EQ(kes::trim_right(s["recorded"].text(24, 7, 73)), strip_line(gas));

    std::vector<TypedTransaction> all = first_transactions();
    all.push_back(gas);
    expect_ledger_matches(h.home.path, all);
}

// The summary box's INCOME and EXPENSE: the year's activity, as in the
// transaction entry panel beside the same headings.
TEST(SystemRestart, SummaryIncomeAndExpenseAreTheYearsActivity) {
    LaterHome h;
    Script k;
    k << "{Enter}BOOKS{Enter}";
    k.snap("summary");
    const Session s = run_kestrel(h.home.path, k);
    ASSERT_EQ(s.run.status, 0) << s.run.stderrText;
    const Expected e = expected_after(first_transactions());
    const long income = e.category[kInc].january + e.category[kInc].february;
    const long expense = e.category[kExp].january + e.category[kExp].february;
    const std::vector<std::string> box = numbers_in(s["summary"].text(12, 1, 80));
    ASSERT_EQ(box.size(), 6u);
    EXPECT_EQ(box[0], money(income));
    EXPECT_EQ(box[1], money(expense));
    EXPECT_EQ(box[2], money(income - expense));
}

// The bank account's ledger from the account list, then the list of all
// transactions from the TRANSACTIONS menu, where the newest is deleted.
TEST(SystemRestart, LedgerViewAndACorrectionFromTheTransactionList) {
    LaterHome h;
    Script k;
    k << "{Enter}BOOKS{Enter} ARA{F1}";
    k.snap("bank ledger") << "{Esc}{Esc}{Esc}QTR";
    k.snap("all transactions") << "{F5}Y";
    k.snap("deleted") << "{Esc}QX";
    const Session s = run_kestrel(h.home.path, k);
    ASSERT_EQ(s.run.status, 0) << s.run.stderrText;
    ASSERT_EQ(s.run.snaps.size(), s.names.size());

    // oldest first, each with the balance after it; the newest shows the account's balance
    const Snapshot& bank = s["bank ledger"];
    EXPECT_EQ(kes::trim_right(bank.text(2, 1, 80)), "800.00 BANK (ASSET)");
    long balance = account_of("800.00").cents;
    int row = 5;
    for (const TypedTransaction& t : kTransactions) {
        const int side = std::string(t.to) == "800.00" ? 1 : std::string(t.from) == "800.00" ? 2 : 0;
        if (!side) continue;
        SCOPED_TRACE(t.description);
        balance += natural_sign(side, kAst) * t.cents;
        EXPECT_EQ(bank.text(row, 4, 6 + std::string(t.description).size()), std::string(t.date) + " " + t.description);
        EXPECT_EQ(bank.text(row, side == 1 ? 40 : 53, 10), rjust(money(t.cents), 10));
        EXPECT_EQ(bank.text(row, 65, 10), rjust(money(balance), 10));
        ++row;
    }
    EXPECT_EQ(bank.text(row - 1, 1, 2), "->");
    const Expected e = expected_after(first_transactions());
    const auto& f = e.account.at("800.00");
    EXPECT_EQ(balance, f.opening + f.january + f.february);

    const Snapshot& all = s["all transactions"];
    EXPECT_EQ(kes::trim_right(all.text(1, 1, 80)), "TRANSACTIONS>REVIEW & EDIT");
    for (size_t i = 0; i < std::size(kTransactions); ++i)
        EXPECT_EQ(all.text(4 + static_cast<int>(i), 4, 5), kTransactions[i].date);
    EXPECT_EQ(all.text(9, 1, 8), "-> 02-02");
    EXPECT_EQ(kes::trim_right(s["deleted"].text(9, 1, 80)), "");

    std::vector<TypedTransaction> left = first_transactions();
    left.pop_back();
    expect_ledger_matches(h.home.path, left);
}

// The journal for hledger and ledger: its text for a small ledger written
// out by hand, and every account's balance as both tools read it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "ledger/chart.h"
#include "ledger/close.h"
#include "ledger/money.h"
#include "ledger/purge.h"
#include "ledger/store.h"
#include "tests/support/test_ledger.h"
#include "tests/support/readers.h"
#include "tests/support/script_run.h"
#include "tools/journal.h"

using namespace kes;
using namespace kes::test;
namespace fs = std::filesystem;

namespace {

std::string q(const fs::path& p) { return kestest::shell_quote(p); }

// A ledger with sub-accounts under an income and an asset account, opening
// balances on a main account and its sub-account, a one-sided entry, a check
// number, a closed month and a posting dated in the month after the current.
void make_books(const fs::path& dir, LedgerFiles& F, OpenLedger& L) {
    make_ledger(dir, "BOOKS", F, L);
    add(F, L, "101", 1200, "SALES");
    add(F, L, "101.01", 0, "SHOP;  COUNTER");
    add(F, L, "401", 0, "RENT: OFFICE");
    add(F, L, "801", 1000, "BANK");
    add(F, L, "801.01", 250, "SAVINGS");
    add(F, L, "901", 400, "LOAN");
    tx(F, L, 1, 3, "801", "101.01", 500, "TAKINGS");
    const int rent = tx(F, L, 1, 10, "401", "801", 300, "JAN RENT");
    TransactionRecord t = F.read_transaction(rent);
    t.checkNumber = 1017;
    change_transaction(F, L, rent, t, L.transactionDays[rent], false);
    close_month(F, L);
    tx(F, L, 2, 5, "801.01", "", 12.5, "INTEREST");
    tx(F, L, 3, 1, "901", "801", 50, "LOAN REPAYMENT");
    save_indexes(F, L);
}

// account -> balance as the journal's sign gives it, from the records
std::map<std::string, int64_t> kestrel_balances(const LedgerFiles& F, const OpenLedger& L) {
    std::map<std::string, int64_t> b;
    for (int p = 1; p <= live_account_count(L); ++p) {
        const AccountRecord a = F.read_account(record_of_position(L, p));
        const int c = category_of_number(L, index_number_at(L, p));
        const int sign = c == kAsset || c == kExpense ? 1 : -1;
        b[journal_account_name(F, L, p)] = sign * to_cents(a.broughtForward + a.current + a.later);
    }
    return b;
}

// "$-12.5", "1,234.50", "0": the amount in cents
int64_t cents_of(const std::string& s) {
    bool neg = false, point = false;
    int64_t whole = 0, frac = 0;
    int fracDigits = 0;
    for (char c : s) {
        if (c == '-') neg = true;
        else if (c == '.') point = true;
        else if (c >= '0' && c <= '9') {
            if (!point) whole = whole * 10 + (c - '0');
            else if (fracDigits < 2) { frac = frac * 10 + (c - '0'); ++fracDigits; }
        }
    }
    while (fracDigits < 2) { frac *= 10; ++fracDigits; }
    return (neg ? -1 : 1) * (whole * 100 + frac);
}

// Every account's balance as hledger and as ledger read the journal j
// (inclusive of sub-accounts), for the accounts named in want.
void expect_tools_agree(const fs::path& j, const std::map<std::string, int64_t>& want) {
    const kestest::CommandResult h = kestest::run_command("hledger -f " + q(j) + " bal -t --no-elide -O csv");
    ASSERT_EQ(h.status, 0) << h.output;
    std::map<std::string, int64_t> hl;
    {
        std::istringstream in(h.output);
        std::string line;
        while (std::getline(in, line)) {
            const size_t mid = line.find("\",\"");
            if (line.size() < 2 || mid == std::string::npos) continue;
            hl[line.substr(1, mid - 1)] = cents_of(line.substr(mid + 3));
        }
    }
    for (const auto& [account, cents] : want) {
        std::string re = "^";
        for (char c : account) {
            if (std::string(".^$|()[]{}*+?\\").find(c) != std::string::npos) re += '\\';
            re += c;
        }
        const kestest::CommandResult l = kestest::run_command("ledger -f " + q(j) + " bal '" + re + "$' or '" + re +
                                                              ":' -n --no-total --balance-format '%(display_total)\\n'");
        ASSERT_EQ(l.status, 0) << l.output;
        EXPECT_EQ(hl[account], cents) << "hledger, " << account << "\n" << h.output;
        EXPECT_EQ(cents_of(l.output), cents) << "ledger, " << account;
    }
}

}  // namespace

TEST(Journal, SmallLedgerWrittenOutByHand) {
    TempDir d;
    LedgerFiles F;
    OpenLedger L;
    make_books(d.path, F, L);
    JournalOptions o;
    o.commodity = "$";
    EXPECT_EQ(ledger_journal(F, L, o),
              "; KESTREL ledger BOOKS: TEST LEDGER, fiscal year 1993\n"
              "; the first side of a transaction (TO / DEBIT) is the debit posting; a transaction naming\n"
              "; one account only is one unbalanced (virtual) posting\n"
              "\n"
              "commodity $\n"
              "    format $1000.00\n"
              "account Income:101.00 SALES\n"
              "    ; KESTREL account 101.00 SALES\n"
              "account Income:101.00 SALES:101.01 SHOP, COUNTER\n"
              "    ; KESTREL account 101.01 SHOP;  COUNTER\n"
              "account Expenses:401.00 RENT- OFFICE\n"
              "    ; KESTREL account 401.00 RENT: OFFICE\n"
              "account Assets:801.00 BANK\n"
              "    ; KESTREL account 801.00 BANK\n"
              "account Assets:801.00 BANK:801.01 SAVINGS\n"
              "    ; KESTREL account 801.01 SAVINGS\n"
              "account Liabilities:901.00 LOAN\n"
              "    ; KESTREL account 901.00 LOAN\n"
              "account Liabilities:999.00 ACCUMULATED NET INCOME\n"
              "    ; KESTREL account 999.00 ACCUMULATED NET INCOME\n"
              "account Equity:Opening balances\n"
              "\n"
              "1993-01-01 * Opening balances\n"
              "    Assets:801.00 BANK  $1000.00\n"
              "    Assets:801.00 BANK:801.01 SAVINGS  $250.00\n"
              "    Liabilities:901.00 LOAN  $-400.00\n"
              "    Equity:Opening balances\n"
              "\n"
              "1993-01-03 * TAKINGS\n"
              "    Assets:801.00 BANK  $500.00\n"
              "    Income:101.00 SALES:101.01 SHOP, COUNTER  $-500.00\n"
              "\n"
              "1993-01-10 * (1017) JAN RENT\n"
              "    Expenses:401.00 RENT- OFFICE  $300.00\n"
              "    Assets:801.00 BANK  $-300.00\n"
              "\n"
              "1993-02-05 * INTEREST\n"
              "    (Assets:801.00 BANK:801.01 SAVINGS)  $12.50\n"
              "\n"
              "1993-03-01 * LOAN REPAYMENT\n"
              "    Liabilities:901.00 LOAN  $50.00\n"
              "    Assets:801.00 BANK  $-50.00\n"
              "\n");
}

TEST(Journal, AmountForms) {
    struct Case { int64_t cents; const char* commodity; const char* text; };
    const Case cases[] = {
        {123456, "", "1234.56"},   {-5, "", "-0.05"},        {0, "$", "$0.00"},
        {-1250, "$", "$-12.50"},   {100, "£", "£1.00"},      {100, "R 1", "\"R 1\"1.00"},
        {100, "EUR", "EUR1.00"},   {100, "1", "\"1\"1.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(journal_amount(c.cents, c.commodity), c.text) << c.text;
}

// hledger and ledger read the journal without options, and give every
// account the balance it has here (a main account with its sub-accounts).
TEST(Journal, BothToolsAgreeWithEveryBalance) {
    TempDir d;
    {
        LedgerFiles F;
        OpenLedger L;
        make_books(d.path, F, L);
    }
    const fs::path j = d.path / "books.journal";
    kestest::CommandResult w = kestest::run_command(q(KES_LEDGERJOURNAL) + " " + q(d.path) + " BOOKS -o " + q(j) + " --home " + q(d.path));
    ASSERT_EQ(w.status, 0) << w.output;
    KESTEST_NEED_PROGRAMS("hledger", "ledger");
    LedgerFiles F;
    OpenLedger L;
    OpenOptions oo;
    oo.readOnly = true;
    open_ledger_files(d.path, "BOOKS", F, L, oo);
    const auto want = kestrel_balances(F, L);

    // hledger: the tree report in CSV gives inclusive balances by full name
    const kestest::CommandResult h = kestest::run_command("hledger -f " + q(j) + " bal -t --no-elide -O csv");
    ASSERT_EQ(h.status, 0) << h.output;
    std::map<std::string, int64_t> hl;
    {
        std::istringstream in(h.output);
        std::string line;
        while (std::getline(in, line)) {
            const size_t mid = line.find("\",\"");
            if (line.size() < 2 || mid == std::string::npos) continue;
            hl[line.substr(1, mid - 1)] = cents_of(line.substr(mid + 3));
        }
    }
    // ledger: each account's postings and its sub-accounts' (a regular
    // expression of the name), collapsed to one total
    std::map<std::string, int64_t> lg;
    for (const auto& [account, cents] : want) {
        std::string re = "^";
        for (char c : account) {
            if (std::string(".^$|()[]{}*+?\\").find(c) != std::string::npos) re += '\\';
            re += c;
        }
        const kestest::CommandResult l = kestest::run_command("ledger -f " + q(j) + " bal '" + re + "$' or '" + re + ":' -n --no-total" +
                              " --balance-format '%(display_total)\\n'");
        ASSERT_EQ(l.status, 0) << l.output;
        lg[account] = cents_of(l.output);
        EXPECT_EQ(l.output.find('\n'), l.output.empty() ? std::string::npos : l.output.size() - 1) << l.output;
    }
    for (const auto& [account, cents] : want) {
        EXPECT_EQ(hl[account], cents) << "hledger, " << account;
        EXPECT_EQ(lg[account], cents) << "ledger, " << account;
    }
    EXPECT_EQ(want.at("Assets:801.00 BANK"), 100000 + 25000 + 50000 - 30000 + 1250 - 5000);
    // the one-sided entry is the whole imbalance: the tools' total is the
    // negated ledger balance
    EXPECT_EQ(to_cents(L.ledgerBalance), -1250);
    EXPECT_NE(h.output.find("\"total\",\"12.50\""), std::string::npos) << h.output;
}

// Errors: a missing ledger is named on standard error with status 1, and no
// output file is made.
TEST(Journal, MissingLedgerWritesNothing) {
    TempDir d;
    const kestest::CommandResult r = kestest::run_command(q(KES_LEDGERJOURNAL) + " " + q(d.path) + " NONE -o " + q(d.path / "x.journal"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("NONE"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(d.path / "x.journal"));
}

// Months whose transactions were purged come in as one brought-forward
// entry, so every balance still agrees in both tools.
TEST(Journal, PurgedMonthsAreBroughtForward) {
    TempDir d;
    {
        LedgerFiles F;
        OpenLedger L;
        make_books(d.path, F, L);  // January closed
        close_month(F, L);         // February too
        purge_transactions(F, L, purge_limit_of_month(L, 1));
        save_indexes(F, L);
    }
    ASSERT_EQ(kestest::run_command(q(KES_LEDGERCHECK) + " " + q(d.path) + " BOOKS").status, 0);
    const fs::path j = d.path / "books.journal";
    ASSERT_EQ(kestest::run_command(q(KES_LEDGERJOURNAL) + " " + q(d.path) + " BOOKS -o " + q(j)).status, 0);
    std::ifstream in(j);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("1993-01-31 * Brought forward: purged transactions through fiscal month 1\n"
                              "    (Income:101.00 SALES:101.01 SHOP, COUNTER)  -500.00\n"
                              "    (Expenses:401.00 RENT- OFFICE)  300.00\n"
                              "    (Assets:801.00 BANK)  200.00\n"),
              std::string::npos)
        << text.str();
    EXPECT_EQ(text.str().find("JAN RENT"), std::string::npos);
    KESTEST_NEED_PROGRAM("hledger");
    LedgerFiles F;
    OpenLedger L;
    OpenOptions oo;
    oo.readOnly = true;
    open_ledger_files(d.path, "BOOKS", F, L, oo);
    const kestest::CommandResult h = kestest::run_command("hledger -f " + q(j) + " bal -t --no-elide -O csv");
    ASSERT_EQ(h.status, 0) << h.output;
    for (const auto& [account, cents] : kestrel_balances(F, L)) {
        const std::string head = "\"" + account + "\",\"";
        const size_t at = h.output.find(head);
        const size_t from = at + head.size();
        const int64_t got = at == std::string::npos ? 0 : cents_of(h.output.substr(from, h.output.find('"', from) - from));
        EXPECT_EQ(got, cents) << account << "\n" << h.output;
    }
}

// The strict checks of both tools accept the journal, with a currency and
// without one, and a description that opens with "(" stays the description.
TEST(Journal, StrictChecksAndParenthesisedDescriptions) {
    KESTEST_NEED_PROGRAMS("hledger", "ledger");
    TempDir d;
    {
        LedgerFiles F;
        OpenLedger L;
        make_books(d.path, F, L);
        tx(F, L, 2, 7, "801", "101", 25, "(REFUND) ACME");
        const int c = tx(F, L, 2, 8, "401", "801", 10, "(CHQ) RENT PART");
        TransactionRecord t = F.read_transaction(c);
        t.checkNumber = 77;
        change_transaction(F, L, c, t, L.transactionDays[c], false);
        save_indexes(F, L);
    }
    for (const std::string commodity : {"$", ""}) {
        SCOPED_TRACE("commodity '" + commodity + "'");
        LedgerFiles F;
        OpenLedger L;
        OpenOptions oo;
        oo.readOnly = true;
        open_ledger_files(d.path, "BOOKS", F, L, oo);
        JournalOptions o;
        o.commodity = commodity;
        const fs::path j = d.path / "strict.journal";
        std::ofstream(j) << ledger_journal(F, L, o);
        const kestest::CommandResult h = kestest::run_command("hledger -f " + q(j) + " check --strict");
        EXPECT_EQ(h.status, 0) << h.output;
        const kestest::CommandResult l = kestest::run_command("ledger -f " + q(j) + " --pedantic bal");
        EXPECT_EQ(l.status, 0) << l.output;
        // each tool's register: code and description of the two entries
        const kestest::CommandResult hr = kestest::run_command("hledger -f " + q(j) + " reg -O csv desc:ACME desc:RENT.PART");
        ASSERT_EQ(hr.status, 0) << hr.output;
        EXPECT_NE(hr.output.find("\"1993-02-07\",\"\",\"(REFUND) ACME\""), std::string::npos) << hr.output;
        EXPECT_NE(hr.output.find("\"1993-02-08\",\"77\",\"(CHQ) RENT PART\""), std::string::npos) << hr.output;
        const kestest::CommandResult lr = kestest::run_command("ledger -f " + q(j) + " csv payee ACME or payee PART");
        ASSERT_EQ(lr.status, 0) << lr.output;
        EXPECT_NE(lr.output.find("\"1993/02/07\",\"\",\"(REFUND) ACME\""), std::string::npos) << lr.output;
        EXPECT_NE(lr.output.find("\"1993/02/08\",\"77\",\"(CHQ) RENT PART\""), std::string::npos) << lr.output;
    }
}

// The currency of the settings in the home directory is the journal's
// commodity, declared so that both tools' strict checks accept the journal
// the tool writes; a symbol the tools would misread is quoted.
TEST(Journal, CurrencyOfTheSettingsPassesTheStrictChecks) {
    KESTEST_NEED_PROGRAMS("hledger", "ledger");
    TempDir d;
    {
        LedgerFiles F;
        OpenLedger L;
        make_books(d.path, F, L);
    }
    const struct { const char* stored; const char* declared; const char* amount; } cases[] = {
        {"$$", "commodity $\n", "$300.00"},
        {"\x9c\x9c", "commodity \xc2\xa3\n", "\xc2\xa3" "300.00"},  // the pound sign of code page 437
        {"##", "commodity \"#\"\n", "\"#\"300.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::ofstream(d.path / "KEST.DAT", std::ios::binary)
            << "7\r\n0\r\n66\r\n60\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n53,3,3,0,-1,1,-1,0,-1,-1,0,0,-1\r\n"
            << "0,-1,\"10\",\"901.00\",\"" << c.stored << "\",\"\"\r\n";
        const fs::path j = d.path / "currency.journal";
        const kestest::CommandResult w =
            kestest::run_command(q(KES_LEDGERJOURNAL) + " " + q(d.path) + " BOOKS -o " + q(j) + " --home " + q(d.path));
        ASSERT_EQ(w.status, 0) << w.output;
        std::ifstream in(j);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find(c.declared), std::string::npos) << text.str();
        EXPECT_NE(text.str().find("  " + std::string(c.amount) + "\n"), std::string::npos) << text.str();
        const kestest::CommandResult h = kestest::run_command("hledger -f " + q(j) + " check --strict");
        EXPECT_EQ(h.status, 0) << h.output;
        const kestest::CommandResult l = kestest::run_command("ledger -f " + q(j) + " --pedantic bal");
        EXPECT_EQ(l.status, 0) << l.output;
    }
}

namespace {

// hledger's inclusive balance of every account, by full name, for a query
std::map<std::string, int64_t> hledger_balances(const fs::path& j, const std::string& query) {
    const kestest::CommandResult h = kestest::run_command("hledger -f " + q(j) + " bal -t --no-elide -O csv " + query);
    EXPECT_EQ(h.status, 0) << h.output;
    std::map<std::string, int64_t> out;
    std::istringstream in(h.output);
    std::string line;
    while (std::getline(in, line)) {
        const size_t mid = line.find("\",\"");
        if (line.size() < 2 || mid == std::string::npos || line.rfind("\"account\"", 0) == 0) continue;
        out[line.substr(1, mid - 1)] = cents_of(line.substr(mid + 3));
    }
    return out;
}

}  // namespace

// Last year's ledger and this year's, opened from it, as one journal: up to
// the new year's first day hledger gives last year's balances, and through
// the new year this year's; a transaction carried into the new ledger is
// there once. An opening balance changed after the carry-over is named.
TEST(Journal, TwoYearsAgreeWithBothTrialBalances) {
    KESTEST_NEED_PROGRAMS("hledger", "ledger");
    TempDir d, nd;
    {
        LedgerFiles F;
        OpenLedger L;
        make_books(d.path, F, L);  // January closed
        for (int m = 2; m <= 12; ++m) {
            tx(F, L, m, 15, "801", "101", 100, "SALES " + std::to_string(m));
            tx(F, L, m, 16, "401", "801", 30, "RENT " + std::to_string(m));
            if (m == 12) {  // dated in January of the next year: carried over
                TransactionRecord r;
                r.date = "01-05";
                r.firstKey = "801.00";
                r.secondKey = "101.01";
                r.amount = 40;
                r.description = "JAN TAKINGS";
                ASSERT_GT(record_transaction(F, L, r, 5 + L.daysInYear, false), 0);
            }
            close_month(F, L);
        }
        ASSERT_NE(L.yearClosed, 0);
        save_indexes(F, L);
        NextYearOptions opt;
        opt.sync = false;
        opt.createdDate = "01-06-1994";
        opt.createdTime = "09:00:00";
        ASSERT_EQ(open_next_year(F, L, nd.path, "NEXT", opt).status, NextYearResult::Status::Done);
    }
    {
        LedgerFiles F;
        OpenLedger L;
        open_ledger_files(nd.path, "NEXT", F, L);
        tx(F, L, 1, 20, "401", "801", 70, "RENT 1994");
        save_indexes(F, L);
    }
    auto balances_of = [](const fs::path& dir, const std::string& name) {
        LedgerFiles F;
        OpenLedger L;
        OpenOptions oo;
        oo.readOnly = true;
        open_ledger_files(dir, name, F, L, oo);
        return kestrel_balances(F, L);
    };
    const fs::path j = d.path / "years.journal";
    const std::string cmd = q(KES_LEDGERJOURNAL) + " " + q(d.path) + " BOOKS " + q(nd.path) + " NEXT -o " + q(j);
    kestest::CommandResult w = kestest::run_command(cmd);
    ASSERT_EQ(w.status, 0) << w.output;
    EXPECT_EQ(w.output, "");
    EXPECT_EQ(kestest::run_command("hledger -f " + q(j) + " check --strict").status, 0);
    EXPECT_EQ(kestest::run_command("ledger -f " + q(j) + " --pedantic bal").status, 0);
    std::ifstream in(j);
    std::stringstream text;
    text << in.rdbuf();
    const std::string t = text.str();
    EXPECT_EQ(t.find("JAN TAKINGS"), t.rfind("JAN TAKINGS")) << t;  // written once
    EXPECT_NE(t.find("1994-01-01 * Carried into fiscal year 1994: the closing balances of 1993 become its opening balances\n"),
              std::string::npos)
        << t;

    // last year: its balances less the January transaction carried over
    std::map<std::string, int64_t> want1 = balances_of(d.path, "BOOKS");
    want1["Assets:801.00 BANK"] -= 4000;
    want1["Income:101.00 SALES"] += 4000;
    want1["Income:101.00 SALES:101.01 SHOP, COUNTER"] += 4000;
    const auto got1 = hledger_balances(j, "-e 1994-01-01");
    for (const auto& [account, cents] : want1) EXPECT_EQ(got1.count(account) ? got1.at(account) : 0, cents) << "1993 " << account;
    // this year: every balance of the new ledger
    const auto want2 = balances_of(nd.path, "NEXT");
    const auto got2 = hledger_balances(j, "");
    for (const auto& [account, cents] : want2) EXPECT_EQ(got2.count(account) ? got2.at(account) : 0, cents) << "1994 " << account;
    EXPECT_EQ(want2.at("Assets:801.00 BANK"), 100000 + 25000 + 50000 - 30000 + 1250 - 5000 + 11 * 7000 + 4000 - 7000);
    // last year's income and expense are closed: this year's income alone
    EXPECT_EQ(got2.at("Income:101.00 SALES:101.01 SHOP, COUNTER"), -4000);
    // the year-end balances of every year side by side
    {
        const kestest::CommandResult h = kestest::run_command("hledger -f " + q(j) + " bal -Y -H -t --no-elide -O csv");
        ASSERT_EQ(h.status, 0) << h.output;
        std::map<std::string, std::pair<int64_t, int64_t>> years;
        std::istringstream lines(h.output);
        std::string line;
        while (std::getline(lines, line)) {
            // "account","1993","1994"
            std::vector<std::string> f;
            for (size_t at = 0; at < line.size();) {
                const size_t open = line.find('"', at), close = line.find('"', open + 1);
                if (open == std::string::npos || close == std::string::npos) break;
                f.push_back(line.substr(open + 1, close - open - 1));
                at = close + 1;
            }
            if (f.size() == 3 && f[0] != "account") years[f[0]] = {cents_of(f[1]), cents_of(f[2])};
        }
        for (const auto& [account, cents] : want1) EXPECT_EQ(years[account].first, cents) << "-Y 1993 " << account;
        for (const auto& [account, cents] : want2) EXPECT_EQ(years[account].second, cents) << "-Y 1994 " << account;
    }

    // the bank's opening changed in the new ledger after the carry-over
    {
        LedgerFiles F;
        OpenLedger L;
        open_ledger_files(nd.path, "NEXT", F, L);
        const int p = lookup_account_key(L, "801.00");
        apply_opening_amount(F, L, p, 12.5, {});  // a change of 12.50
        save_indexes(F, L);
    }
    w = kestest::run_command(cmd);
    ASSERT_EQ(w.status, 0) << w.output;
    EXPECT_NE(w.output.find("ledgerjournal: fiscal year 1994 opens 801.00 BANK with "), std::string::npos) << w.output;
    EXPECT_NE(w.output.find("(difference 12.50)"), std::string::npos) << w.output;
    const auto moved = hledger_balances(j, "");
    EXPECT_EQ(moved.at("Assets:801.00 BANK"), got2.at("Assets:801.00 BANK") + 1250);
    // given newest first, the ledgers are refused
    const kestest::CommandResult back =
        kestest::run_command(q(KES_LEDGERJOURNAL) + " " + q(nd.path) + " NEXT " + q(d.path) + " BOOKS");
    EXPECT_EQ(back.status, 1);
    EXPECT_NE(back.output.find("name the ledgers oldest first"), std::string::npos) << back.output;
}

// A transaction entered into a month already purged (closed-month editing
// on) keeps the brought-forward entry: the purged amount is what the
// month-end balances hold beyond the transactions on file, the new entry
// included, and both tools give the balances of the trial balance.
TEST(Journal, EntryIntoAPurgedMonthKeepsTheBroughtForwardEntry) {
    KESTEST_NEED_PROGRAMS("hledger", "ledger");
    TempDir d;
    {
        LedgerFiles F;
        OpenLedger L;
        make_books(d.path, F, L);  // January closed
        close_month(F, L);         // February too
        purge_transactions(F, L, purge_limit_of_month(L, 1));
        tx(F, L, 1, 20, "101", "801", 33, "JAN REFUND", true);
        save_indexes(F, L);
    }
    ASSERT_EQ(kestest::ledgercheck_report(d.path, "BOOKS"), "");
    const fs::path j = d.path / "books.journal";
    ASSERT_EQ(kestest::run_command(q(KES_LEDGERJOURNAL) + " " + q(d.path) + " BOOKS -o " + q(j)).status, 0);
    std::ifstream in(j);
    std::stringstream text;
    text << in.rdbuf();
    // January's purged TAKINGS and JAN RENT, without the refund that is on file
    EXPECT_NE(text.str().find("1993-01-31 * Brought forward: purged transactions through fiscal month 1\n"
                              "    (Income:101.00 SALES:101.01 SHOP, COUNTER)  -500.00\n"
                              "    (Expenses:401.00 RENT- OFFICE)  300.00\n"
                              "    (Assets:801.00 BANK)  200.00\n\n"),
              std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("1993-01-20 * JAN REFUND\n"), std::string::npos) << text.str();
    LedgerFiles F;
    OpenLedger L;
    OpenOptions oo;
    oo.readOnly = true;
    open_ledger_files(d.path, "BOOKS", F, L, oo);
    const auto want = kestrel_balances(F, L);
    EXPECT_EQ(want.at("Assets:801.00 BANK"), 100000 + 25000 + 50000 - 30000 - 3300 + 1250 - 5000);
    expect_tools_agree(j, want);
}

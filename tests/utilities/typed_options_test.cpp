// The tax rate, the settings file's first line and the budget reset
// question, through the real programs on the demo books.
#include <sstream>

#include "tests/accounts/books.h"

using namespace kes;
using test_books::Books;
using test_books::kOpen;

namespace {

std::string message_row(const kestest::Snapshot& s, int row) {
    std::string m = s.text(row, 1, 80);
    while (!m.empty() && m.back() == ' ') m.pop_back();
    return m;
}

// KEST.DAT with the tax item line (12) given.
std::string settings_with(const std::string& line12) {
    const std::string all = test_books::settings();
    const std::size_t cut = all.rfind("\r\n", all.size() - 3);
    return all.substr(0, cut + 2) + line12 + "\r\n";
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

const std::string kClearRate = "{Home}{Del}{Del}{Del}{Del}{Del}";

}  // namespace

// The tax switched on in a fresh home (rate 0, no account): the digits typed
// are the rate, and the account is asked for before anything is recorded.
TEST(TypedTaxRate, FreshRateTypedAsTenIsTenAndTheAccountIsAskedFor) {
    Books b(settings_with("0,0,\"0\",\"\",\"$$\",\"\""));
    auto r = b.run(kOpen + "UOC{A-F2}{Enter}G{snap}10{Enter}{snap}910{Enter}QQX");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(r.snaps.at(0).text(4, 25, 7), "[     ]") << r.snaps.at(0).screen();
    EXPECT_EQ(r.snaps.at(1).text(4, 26, 7), "10.00 %");
    EXPECT_EQ(message_row(r.snaps.at(1), 24), "Account NOT FOUND.");
    EXPECT_EQ(r.snaps.at(1).text(5, 25, 8), "[000.00]") << r.snaps.at(1).screen();
    const auto lines = lines_of(kestest::read_file(b.home.path / "KEST.DAT"));
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[11], "0,-1,\"10.00\",\"910.00\",\"$$\",\"\"");
}

// The tax in use with no rate or no account of the ledger splits nothing off:
// the OPTIONS menu says so under its items, taking no key, until both are set.
TEST(TypedTaxRate, TaxInUseWithoutRateOrAccountIsNotedOnTheOptionsMenu) {
    const std::string notice = "GST IS ON WITHOUT A RATE OR AN ACCOUNT: NO TAX WILL BE RECORDED";
    const struct { const char* line12; bool noted; } cases[] = {
        {"0,-1,\"0\",\"\",\"$$\",\"\"", true},          // switched on by CHOICES in a fresh home
        {"0,-1,\"  .00\",\"910.00\",\"$$\",\"\"", true},  // a zero rate recorded on purpose
        {"0,-1,\"10.00\",\"\",\"$$\",\"\"", true},       // no account
        {"0,-1,\"10.00\",\"999.99\",\"$$\",\"\"", true}, // no account of this ledger
        {"0,-1,\"10.00\",\"910.00\",\"$$\",\"\"", false},
        {"0,0,\"0\",\"\",\"$$\",\"\"", false},           // the tax not in use
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line12);
        Books b(settings_with(c.line12));
        auto r = b.run(kOpen + "UO{snap}QQX");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        EXPECT_EQ(r.snaps.at(0).screen().find(notice) != std::string::npos, c.noted) << r.snaps.at(0).screen();
        EXPECT_EQ(r.snaps.at(0).beeps, 0);
    }
    // turned on in CHOICES, then given a rate and an account: the note goes
    Books b(settings_with("0,0,\"0\",\"\",\"$$\",\"\""));
    auto r = b.run(kOpen + "UOC{A-F2}{Enter}{snap}G{C-Y}10{Enter}910{Enter}{snap}QQX");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_NE(r.snaps.at(0).text(20, 1, 80).find(notice), std::string::npos) << r.snaps.at(0).screen();
    EXPECT_EQ(r.snaps.at(1).screen().find(notice), std::string::npos) << r.snaps.at(1).screen();
    EXPECT_EQ(lines_of(kestest::read_file(b.home.path / "KEST.DAT")).at(11), "0,-1,\"10.00\",\"910.00\",\"$$\",\"\"");
}

// A rate that would be cut to another one is refused where it was typed, the
// field keeps it for correcting, and the corrected rate is recorded.
TEST(TypedTaxRate, RateOutsideTheFormIsRefusedAndTheCursorStays) {
    for (const std::string typed : {"100", "1.234", "1 2", "12..5"}) {
        SCOPED_TRACE(typed);
        Books b;
        const std::string before = kestest::read_file(b.home.path / "KEST.DAT");
        auto r = b.run(kOpen + "UOG" + kClearRate + typed + "{Enter}{snap}{Esc}QQX");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        const kestest::Snapshot& s = r.snaps.at(0);
        EXPECT_EQ(message_row(s, 24), "Tax rate must be from 0.00 to 99.99 (for example 10 or 7.5).") << s.screen();
        EXPECT_EQ(s.text(4, 25, 7), "[" + typed + std::string(5 - typed.size(), ' ') + "]");
        EXPECT_GE(s.beeps, 1);
        EXPECT_EQ(kestest::read_file(b.home.path / "KEST.DAT"), before);
    }
    Books b;
    auto r = b.run(kOpen + "UOG" + kClearRate + "100{Enter}{Home}{Del}{Del}{Del}12.5{Enter}QQX");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(lines_of(kestest::read_file(b.home.path / "KEST.DAT")).at(11),
              "0,-1,\"12.50\",\"910.00\",\"$$\",\"\"");
}

// Recording the tax in use at a rate of zero asks first; anything but Y
// leaves the rate to edit and the file as it was.
TEST(TypedTaxRate, ZeroRateWithTheTaxInUseAsksBeforeRecording) {
    Books b;
    const std::string before = kestest::read_file(b.home.path / "KEST.DAT");
    auto r = b.run(kOpen + "UOG" + kClearRate + "{Enter}{snap}N{snap}{Down}{Enter}{snap}{Esc}{Esc}QQX");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const std::string q = "Tax is in use at a rate of 0.00 %: no tax will be recorded. Record (Y,N)?";
    EXPECT_EQ(message_row(r.snaps.at(0), 24), q) << r.snaps.at(0).screen();
    EXPECT_EQ(message_row(r.snaps.at(1), 24), "");
    EXPECT_EQ(r.snaps.at(1).text(4, 25, 1), "[") << r.snaps.at(1).screen();  // the rate is edited again
    // Enter on the account field with the zero rate asks too
    EXPECT_EQ(message_row(r.snaps.at(2), 24), q) << r.snaps.at(2).screen();
    EXPECT_EQ(kestest::read_file(b.home.path / "KEST.DAT"), before);

    Books y;
    r = y.run(kOpen + "UOG" + kClearRate + "{Enter}YQQX");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(lines_of(kestest::read_file(y.home.path / "KEST.DAT")).at(11),
              "0,-1,\"  .00\",\"910.00\",\"$$\",\"\"");
}

// Line 1 of KEST.DAT holds the currency screen code whichever option screen
// records (36 for the dollar sign), not only SETTINGS.
TEST(TypedSettingsFile, EveryRecordingWritesTheCurrencyCodeOnLineOne) {
    for (const std::string keys : {"UOC{Enter}", "UOG{Enter}", "UOS{Enter}"}) {
        SCOPED_TRACE(keys);
        Books b;  // line 1 holds 7, as a first run writes it
        ASSERT_EQ(lines_of(kestest::read_file(b.home.path / "KEST.DAT")).at(0), "7");
        auto r = b.run(kOpen + keys + "QQX");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        const auto lines = lines_of(kestest::read_file(b.home.path / "KEST.DAT"));
        ASSERT_EQ(lines.size(), 12u);
        EXPECT_EQ(lines[0], "36");
        EXPECT_EQ(lines[1], "0");  // the colour flag after it is untouched
    }
}

namespace {

// Every budget of the demo ledger: the annual figures of the accounts and
// the twelve months of every budget record.
std::vector<double> budgets(const Books& b) {
    LedgerFiles F;
    OpenLedger L;
    OpenOptions o;
    o.readOnly = true;
    open_ledger_files(b.data(), "DEMO", F, L, o);
    std::vector<double> out;
    for (int pos = 1; pos <= L.accountCount; ++pos) {
        const AccountRecord a = F.read_account(record_of_position(L, pos));
        if (!is_income_or_expense(category_of(L, main_number(account_number_of_key(a.key))))) continue;
        out.push_back(a.budgetOrOpening);
        if (a.budgetRecord > 0) {
            const BudgetRecord r = F.read_budget(a.budgetRecord);
            out.insert(out.end(), r.budget.begin() + 1, r.budget.end());
        }
    }
    return out;
}

}  // namespace

TEST(TypedBudgetReset, AskedFirstAndOnlyYResets) {
    for (const std::string answer : {"N", "R", "{Enter}", "{Esc}"}) {
        SCOPED_TRACE(answer);
        Books b;
        const std::vector<double> before = budgets(b);
        ASSERT_GT(std::count_if(before.begin(), before.end(), [](double v) { return v != 0; }), 10);
        auto r = b.run(kOpen + "UR{snap}" + answer + "{snap}QX");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        EXPECT_EQ(message_row(r.snaps.at(0), 25), "RESET EVERY BUDGET OF THIS LEDGER TO ZERO (Y,N)?")
            << r.snaps.at(0).screen();
        EXPECT_EQ(message_row(r.snaps.at(1), 25), "");
        EXPECT_EQ(budgets(b), before);
        EXPECT_EQ(b.faults(), "");
    }
    Books b;
    auto r = b.run(kOpen + "URYQX");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const std::vector<double> after = budgets(b);
    EXPECT_FALSE(after.empty());
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](double v) { return v != 0; }), 0);
    EXPECT_EQ(b.faults(), "");
}

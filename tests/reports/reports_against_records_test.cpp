// Quality checks of the reports and bar graphs as a user meets them: the
// real programs on realistic ledgers, every report to the printer, each
// printed page checked for its length and the report totals checked against
// sums made here from the ledger's own records (accounts' opening balances
// and the transactions themselves, not the balances the store keeps).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "ledger/files.h"
#include "ledger/records.h"
#include "tests/reports/report_books.h"
#include "tests/support/script_run.h"

using namespace kestest;
using kes::test_books::Books;

namespace {

// Settings: page length 66, text length 60, port PARALLEL, browse on,
// currency "$" on screen and printer.
const char* const kSettings =
    "7\r\n0\r\n66\r\n60\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n"
    "53,3,3,0,-1,1,-1,0,-1,-1,0,0,-1\r\n"
    "0,0,\"0\",\"\",\"$$\",\"\"\r\n";

struct Home {
    TempDir home;
    std::string name;
    explicit Home(Books kind) {
        fs::create_directory(data());
        name = kes::test_books::make_books(data(), kind);
        write_file(home.path / "KEST.DAT", kSettings);
    }
    fs::path data() const { return home.path / "DATA"; }
    fs::path printer() const { return home.path / "printer.out"; }
    // Opens the ledger up to the main menu, then the keys.
    RunResult run(const std::string& keys) const {
        return run_script(bin_dir() / "KESTRL", home.path, "C:\\DATA{Enter}" + name + "{Enter}{Space}" + keys,
                          {{"KESTREL_DRIVES", "C=" + home.path.string()},
                           {"KESTREL_CLOCK", "2026-11-20 09:05:00"},
                           {"KESTREL_PRINTER", printer().string()}});
    }
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t a = 0;
    for (size_t b; (b = text.find("\r\n", a)) != std::string::npos; a = b + 2) out.push_back(text.substr(a, b - a));
    EXPECT_EQ(a, text.size()) << "text after the last line end";
    return out;
}

bool is_footer(const std::string& l) {
    return (l.size() == 79 || l.size() == 131) && l.compare(0, 10, "11-20-2026") == 0 && l.find("page") != std::string::npos;
}

// Every printed page is 66 lines: 3 margin lines after each footer line, and
// the footer is the 63rd line of its page. No form feed, no bare line feed.
void expect_pages_of_66(const std::string& text) {
    EXPECT_EQ(text.find('\f'), std::string::npos);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at " << i;
    }
    const auto L = lines_of(text);
    ASSERT_FALSE(L.empty());
    EXPECT_EQ(L.size() % 66, 0u) << L.size() << " lines";
    int pages = 0;
    for (size_t i = 0; i < L.size(); ++i)
        if (is_footer(L[i])) {
            EXPECT_EQ(i % 66, 62u) << "footer at line " << i;
            ++pages;
        }
    EXPECT_EQ(static_cast<size_t>(pages), L.size() / 66);
}

// The numbers of a report line: "1234.56" and "1234.56-" (and whole units).
std::vector<double> numbers(const std::string& line, size_t from = 0) {
    std::vector<double> out;
    std::istringstream in(line.substr(from));
    for (std::string w; in >> w;) {
        bool neg = false;
        if (!w.empty() && w.back() == '-') { neg = true; w.pop_back(); }
        char* end = nullptr;
        const double v = std::strtod(w.c_str(), &end);
        if (!w.empty() && *end == 0 && (std::isdigit(static_cast<unsigned char>(w[0])) != 0))
            out.push_back(neg ? -v : v);
    }
    return out;
}

// The printed pages, each from its first line to its footer line.
std::vector<std::vector<std::string>> pages_of(const std::string& text) {
    std::vector<std::vector<std::string>> out(1);
    for (const std::string& l : lines_of(text)) {
        out.back().push_back(l);
        if (is_footer(l)) out.emplace_back();
    }
    out.pop_back();
    return out;
}

// The first line of a page that starts with text after its leading spaces.
const std::string& line_with(const std::vector<std::string>& r, const std::string& text) {
    static const std::string none;
    for (const auto& l : r) {
        const size_t a = l.find_first_not_of(' ');
        if (a != std::string::npos && l.compare(a, text.size(), text) == 0) return l;
    }
    ADD_FAILURE() << "no line with " << text;
    return none;
}

// The figures of the ledger, summed from its records: per category (1..4)
// and fiscal month (1..12) the activity with the category's sign, and the
// opening balances of the main accounts.
struct Sums {
    double activity[5][13] = {};
    std::map<std::string, std::array<double, 13>> account;  // by key, with its category's sign
    double opening[5] = {};
    double monthSides[13][2] = {};  // per month: first-side and second-side amounts
};

Sums sums_of(const fs::path& dir, const std::string& name) {
    kes::LedgerFiles F;
    F.open(dir, name, kes::LedgerFiles::Mode::ReadOnly);
    std::map<std::string, int> category;
    Sums s;
    for (int n = 5; n <= F.record_count(kes::LedgerFile::Accounts); ++n) {
        const kes::AccountRecord a = F.read_account(n);
        if (a.key == "DELETE" || a.key.size() != 6) continue;
        const int c = a.categoryDigit - '0';
        category[a.key] = c;
        if (c >= 3 && a.key.substr(4) == "00") s.opening[c] += a.budgetOrOpening;
    }
    for (int n = 1; n <= F.record_count(kes::LedgerFile::Transactions); ++n) {
        const kes::TransactionRecord t = F.read_transaction(n);
        if (t.date.size() != 5 || t.date == kes::kFreeDate || t.date == "     ") continue;
        const int m = std::atoi(t.date.substr(0, 2).c_str());  // the demo's year starts on January 1
        if (m < 1 || m > 12) continue;
        // debit side: expense and asset grow, income and liability shrink
        if (auto it = category.find(t.firstKey); it != category.end()) {
            s.activity[it->second][m] += (it->second == 2 || it->second == 3) ? t.amount : -t.amount;
            s.account[t.firstKey][static_cast<size_t>(m)] += (it->second == 2 || it->second == 3) ? t.amount : -t.amount;
            s.monthSides[m][0] += t.amount;
        }
        if (auto it = category.find(t.secondKey); it != category.end()) {
            s.activity[it->second][m] += (it->second == 2 || it->second == 3) ? -t.amount : t.amount;
            s.account[t.secondKey][static_cast<size_t>(m)] += (it->second == 2 || it->second == 3) ? -t.amount : t.amount;
            s.monthSides[m][1] += t.amount;
        }
    }
    F.close();
    return s;
}

double through(const Sums& s, int c, int last) {
    double v = 0;
    for (int m = 1; m <= last; ++m) v += s.activity[c][m];
    return v;
}

void expect_amounts(const std::string& line, size_t from, const std::vector<double>& want, double tolerance = 0.005) {
    const auto got = numbers(line, from);
    ASSERT_EQ(got.size(), want.size()) << line;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "figure " << i << " of: " << line;
}

}  // namespace

// The demo books (October current, November entered ahead): every report of
// the REPORTS menu to the printer in one run.
TEST(ReportsAgainstRecords, EveryReportToThePrinterAgreesWithTheRecords) {
    Home h(Books::Demo);
    const RunResult r = h.run(
        "R{F10}LC{Enter}QF{Enter}JOC{Enter}QQTO{Enter}QBO{Enter}QIO{Enter}QMO{Enter}QN{Enter}"
        "CO{Enter}R{Enter}QP{Enter}Y{Enter}A{Enter}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    for (const auto& sn : r.snaps) EXPECT_EQ(sn.screen().find("Unexpected error"), std::string::npos);
    const std::string text = read_file(h.printer());
    expect_pages_of_66(text);
    const Sums s = sums_of(h.data(), h.name);
    const auto R = pages_of(text);
    // chart 2 pages, cash flow, journal 3 pages, then one page each
    ASSERT_EQ(R.size(), 16u);

    // FLOW OF CASH: the months January to November and the year
    {
        const auto& rep = R[2];
        const char* mon[] = {"", "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV"};
        double yi = 0, ye = 0, ya = 0;
        for (int m = 1; m <= 11; ++m) {
            const double i = s.activity[1][m], e = s.activity[2][m], a = s.activity[3][m];
            yi += i; ye += e; ya += a;
            expect_amounts(line_with(rep, std::string(mon[m]) + " ("), 26, {i, e, i - e, a});
        }
        expect_amounts(line_with(rep, "YEAR TO DATE"), 26, {yi, ye, yi - ye, ya});
    }
    // JOURNAL, October, complete list: both column totals
    {
        const auto& rep = R[5];
        std::string totals;
        for (size_t i = 1; i < rep.size(); ++i)
            if (rep[i - 1].find("----------- -----------") != std::string::npos) totals = rep[i];
        expect_amounts(totals, 50, {s.monthSides[10][0], s.monthSides[10][1]});
    }
    // TRIAL BALANCE, October: the six totals
    {
        const auto& rep = R[6];
        std::string totals;
        for (size_t i = 1; i < rep.size(); ++i)
            if (rep[i - 1].find("===========  ===========") != std::string::npos) totals = rep[i];
        const double begD = through(s, 2, 9) + s.opening[3] + through(s, 3, 9);
        const double begC = through(s, 1, 9) + s.opening[4] + through(s, 4, 9);
        const double curD = s.activity[2][10] + s.activity[3][10], curC = s.activity[1][10] + s.activity[4][10];
        expect_amounts(totals, 41, {begD, begC, curD, curC, begD + curD, begC + curC});
    }
    // BALANCE SHEET, October
    {
        const auto& rep = R[7];
        const double assets = s.opening[3] + through(s, 3, 10), liab = s.opening[4] + through(s, 4, 10);
        const double net = through(s, 1, 10) - through(s, 2, 10);
        expect_amounts(line_with(rep, "SUM ASSETS"), 40, {assets});
        expect_amounts(line_with(rep, "SUM LIABILITY"), 40, {liab});
        expect_amounts(line_with(rep, "NET INCOME"), 40, {net});
        expect_amounts(line_with(rep, "SUM LIABILITIES PLUS NET INCOME"), 40, {liab + net});
    }
    // INCOME & EXPENSE/MONTHLY and MONTHLY ASSET & LIABILITY, October
    for (int k : {0, 1}) {
        const auto& rep = R[8 + static_cast<size_t>(k)];
        const int c1 = k == 0 ? 1 : 3, c2 = k == 0 ? 2 : 4;
        auto open = [&](int c) { return (c >= 3 ? s.opening[c] : 0) + through(s, c, 9); };
        const double o1 = open(c1), o2 = open(c2), m1 = s.activity[c1][10], m2 = s.activity[c2][10];
        expect_amounts(line_with(rep, k == 0 ? "SUM INCOME" : "SUM ASSETS"), 40, {o1, m1, o1 + m1});
        expect_amounts(line_with(rep, k == 0 ? "SUM EXPENSE" : "SUM LIABILITY"), 42, {o2, m2, o2 + m2});
        expect_amounts(line_with(rep, k == 0 ? "NET INCOME" : "NET ASSETS"), 40,
                       {o1 - o2, m1 - m2, o1 + m1 - o2 - m2});
    }
    // NET ASSET VALUE CHANGES: opening, everything to date, change
    {
        const auto& rep = R[10];
        const double a = s.opening[3] + through(s, 3, 12), l = s.opening[4] + through(s, 4, 12);
        expect_amounts(line_with(rep, "SUM ASSETS"), 40, {s.opening[3], a, a - s.opening[3]});
        expect_amounts(line_with(rep, "SUM LIABILITY"), 42, {s.opening[4], l, l - s.opening[4]});
        expect_amounts(line_with(rep, "NET ASSETS"), 40,
                       {s.opening[3] - s.opening[4], a - l, a - l - s.opening[3] + s.opening[4]});
    }
    // COMPARE BUDGETS, October and the year to date: the actual column
    {
        EXPECT_NEAR(numbers(line_with(R[11], "SUM INCOME"), 40)[1], s.activity[1][10], 0.005);
        EXPECT_NEAR(numbers(line_with(R[11], "SUM EXPENSE"), 40)[1], s.activity[2][10], 0.005);
        EXPECT_NEAR(numbers(line_with(R[12], "SUM INCOME"), 40)[1], through(s, 1, 12), 0.005);
        EXPECT_NEAR(numbers(line_with(R[12], "SUM EXPENSE"), 40)[1], through(s, 2, 12), 0.005);
    }
    // PROJECT BUDGETS: the actual to date is the year through October
    {
        const auto& rep = R[13];
        EXPECT_NEAR(numbers(line_with(rep, "SUM INCOME"), 40)[0], std::round(through(s, 1, 10)), 1);
        EXPECT_NEAR(numbers(line_with(rep, "SUM EXPENSE"), 40)[0], std::round(through(s, 2, 10)), 1);
    }
    // YTD INCOME & EXPENSE and ANNUAL ASSET & LIABILITY: whole units per month
    for (int k : {0, 1}) {
        const auto& rep = R[14 + static_cast<size_t>(k)];
        const int c1 = k == 0 ? 1 : 3, c2 = k == 0 ? 2 : 4;
        for (int c : {c1, c2}) {
            const std::string label = k == 0 ? (c == 1 ? "SUM INCOME" : "SUM EXPENSE") : (c == 3 ? "SUM ASSETS" : "SUM LIABILITY");
            std::vector<double> want;
            for (int m = 1; m <= 11; ++m) want.push_back(std::round(s.activity[c][m]));
            want.push_back(std::round(through(s, c, 11)));
            expect_amounts(line_with(rep, label), 38, want, 1.0);
        }
    }
    // LIST OF ACCOUNTS: asset and liability totals are the opening balances
    EXPECT_NEAR(numbers(line_with(R[0], "TOTAL FOR ASSET"), 30)[0], s.opening[3], 0.005);
    std::string liab;
    for (const auto& rep : {R[0], R[1]})
        for (const auto& l : rep)
            if (l.find("TOTAL FOR LIABILITY") != std::string::npos) liab = l;
    EXPECT_NEAR(numbers(liab, 30).at(0), s.opening[4], 0.005);
}

// The year closed: December's trial balance and balance sheet, the flow of
// cash and the year-to-date table over all twelve months.
TEST(ReportsAgainstRecords, ClosedYearReportsAgreeWithTheRecords) {
    Home h(Books::DemoYearClosed);
    const RunResult r = h.run("R{F10}F{Enter}TD{Enter}QBD{Enter}QY{Enter}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const std::string text = read_file(h.printer());
    expect_pages_of_66(text);
    const Sums s = sums_of(h.data(), h.name);
    const auto R = pages_of(text);
    ASSERT_EQ(R.size(), 4u);
    double yi = 0, ye = 0, ya = 0;
    for (int m = 1; m <= 12; ++m) {
        yi += s.activity[1][m];
        ye += s.activity[2][m];
        ya += s.activity[3][m];
    }
    expect_amounts(line_with(R[0], "DEC ("), 26, {s.activity[1][12], s.activity[2][12], s.activity[1][12] - s.activity[2][12], s.activity[3][12]});
    expect_amounts(line_with(R[0], "YEAR TO DATE"), 26, {yi, ye, yi - ye, ya});
    // December of a closed year: everything is in the beginning column
    std::string totals;
    for (size_t i = 1; i < R[1].size(); ++i)
        if (R[1][i - 1].find("===========  ===========") != std::string::npos) totals = R[1][i];
    const double debit = ye + s.opening[3] + ya, credit = yi + s.opening[4] + through(s, 4, 12);
    expect_amounts(totals, 41, {debit, credit, 0, 0, debit, credit});
    expect_amounts(line_with(R[2], "SUM ASSETS"), 40, {s.opening[3] + ya});
    expect_amounts(line_with(R[2], "NET INCOME"), 40, {yi - ye});
    std::vector<double> want;
    for (int m = 1; m <= 12; ++m) want.push_back(std::round(s.activity[1][m]));
    want.push_back(std::round(yi));
    expect_amounts(line_with(R[3], "SUM INCOME"), 38, want, 1.0);
}

// Sub-accounts excluded give the same totals; a partial selection (a main
// account unselected with its sub-accounts kept, another account
// unselected) leaves out exactly the unselected account's figures.
TEST(ReportsAgainstRecords, SubAccountsAndPartialSelectionKeepTheTotalsRight) {
    Home h(Books::Demo);
    // 100.00 SALES is the first account, 110.00 REPAIR SERVICES the fifth
    const RunResult r = h.run("R{F10}IO{Enter}Q{F9}IO{Enter}Q{F9}S{F2}{Down}{Down}{Down}{Down}{F2}{Esc}IO{Enter}Q"
                              "{F9}IO{Enter}Q");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const std::string text = read_file(h.printer());
    expect_pages_of_66(text);
    const Sums s = sums_of(h.data(), h.name);
    const auto R = pages_of(text);
    ASSERT_EQ(R.size(), 4u);
    const double all = through(s, 1, 10), oct = s.activity[1][10];
    double repair = 0;
    for (int m = 1; m <= 10; ++m) repair += s.account.at("110.00")[static_cast<size_t>(m)];
    const double repairOct = s.account.at("110.00")[10];
    for (size_t k : {0u, 1u}) expect_amounts(line_with(R[k], "SUM INCOME"), 40, {all - oct, oct, all});
    // selection with sub-accounts included: the sub-accounts of SALES count
    // on their own; excluded: a sub-account is never listed, so SALES is out
    expect_amounts(line_with(R[2], "SUM INCOME"), 40, {all - oct - (repair - repairOct), oct - repairOct, all - repair});
    double sales = 0, salesOct = 0;
    for (const char* k : {"100.01", "100.02", "100.03"}) {
        for (int m = 1; m <= 10; ++m) sales += s.account.at(k)[static_cast<size_t>(m)];
        salesOct += s.account.at(k)[10];
    }
    expect_amounts(line_with(R[3], "SUM INCOME"), 40,
                   {all - oct - (repair - repairOct) - (sales - salesOct), oct - repairOct - salesOct,
                    all - repair - sales});
}

// The month charts printed: each month's actual figure in whole units is
// the category activity of that month; no page heading or footer.
TEST(ReportsAgainstRecords, PrintedMonthChartsShowTheRecordsFigures) {
    Home h(Books::Demo);
    const RunResult r = h.run("B{F10}{F8}I{F8}{F8}{F8}E{F8}{F8}{F8}N{F8}{F8}{F8}FW");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto L = lines_of(read_file(h.printer()));
    const Sums s = sums_of(h.data(), h.name);
    for (const auto& l : L) EXPECT_FALSE(is_footer(l)) << l;
    const char* mon[] = {"", "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV"};
    // the charts in order: income, expense, net income, cash flow, net worth
    int chart = -1;
    int months = 0;
    for (const auto& l : L) {
        if (l.find("ACTUAL") != std::string::npos && l.find("+/-") == std::string::npos) {
            ++chart;
            continue;
        }
        if (l.size() < 62 || chart < 0) continue;
        for (int m = 1; m <= 11; ++m) {
            if (l.compare(58, 3, mon[m]) != 0) continue;
            const double want[5] = {s.activity[1][m], s.activity[2][m], s.activity[1][m] - s.activity[2][m],
                                    s.activity[3][m], s.activity[3][m] - s.activity[4][m]};
            const auto got = numbers(l, 61);
            ASSERT_EQ(got.size(), 1u) << l;
            EXPECT_NEAR(got[0], std::round(want[chart]), 1.0) << "chart " << chart << ": " << l;
            ++months;
        }
    }
    EXPECT_EQ(chart, 4);
    EXPECT_EQ(months, 5 * 11);
}

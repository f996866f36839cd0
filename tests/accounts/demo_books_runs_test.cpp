// Runs of the real programs on the demo books: the chart copy onto the
// open ledger through a linked directory, an account active from month
// zero, the budget bar in monochrome, the damaged-ledger screen and the
// dBase export onto a file of other fields.
#include "tests/accounts/books.h"
#include "tests/support/readers.h"

using test_books::Books;
using test_books::kOpen;
namespace fs = std::filesystem;

namespace {

bool has(const kestest::Snapshot& s, const std::string& text) { return s.screen().find(text) != std::string::npos; }

std::string message(const kestest::Snapshot& s) {
    std::string m = s.text(25, 1, 80);
    while (!m.empty() && m.back() == ' ') m.pop_back();
    return m;
}

std::map<std::string, std::string> ledger_bytes(const Books& b) {
    std::map<std::string, std::string> out;
    for (const char* ext : {".GL", ".ACD", ".BUG", ".TRD", ".ACI", ".TRI"})
        out[ext] = kestest::read_file(b.data() / (std::string("DEMO") + ext));
    return out;
}

}  // namespace

TEST(DemoBooksRuns, CopyChartOntoTheOpenLedgerThroughALinkedDirectory) {
    Books b;
    fs::create_directory_symlink(b.data(), b.home.path / "LINK");
    const auto before = ledger_bytes(b);
    // the path field holds C:\DATA: typed over as C:\LINK
    auto r = b.run(kOpen + "UCC:\\LINK{Enter}DEMO{Enter}{snap} {snap}{Esc}QX");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_TRUE(has(r.snaps.at(0), "LEDGER COPY FILE NAME?  DEMO")) << r.snaps.at(0).screen();
    EXPECT_TRUE(has(r.snaps.at(0), "FILES CANNOT BE COPIED ONTO THEMSELVES!")) << r.snaps.at(0).screen();
    EXPECT_FALSE(has(r.snaps.at(0), "ALREADY EXISTS"));
    EXPECT_EQ(r.snaps.at(1).text(2, 1, 21), "DRIVE:\\PATH FOR COPY ");
    EXPECT_EQ(ledger_bytes(b), before);
    EXPECT_EQ(b.faults(), "");
}

namespace {

// The record number and record of the demo ledger's account key.
std::pair<int, kes::AccountRecord> account_of(const Books& b, const std::string& key) {
    kes::LedgerFiles F;
    kes::OpenLedger L;
    kes::OpenOptions o;
    o.readOnly = true;
    kes::open_ledger_files(b.data(), "DEMO", F, L, o);
    const int n = kes::record_of_position(L, kes::lookup_account_key(L, key));
    return {n, F.read_account(n)};
}

}  // namespace

// An account stored as active from month 0 (as older files hold it) opens;
// the year-to-date report writes the month back as 1.
TEST(DemoBooksRuns, AccountActiveFromMonthZeroOpensAndTheReportWritesOne) {
    Books b;
    auto [n, a] = account_of(b, "100.01");
    ASSERT_GE(a.activeFrom, 1);
    {
        kes::LedgerFiles F;
        kes::OpenLedger L;
        kes::OpenOptions o;
        o.verify = false;
        kes::open_ledger_files(b.data(), "DEMO", F, L, o);
        a.activeFrom = 0;
        F.write_account(n, a);
    }
    ASSERT_EQ(account_of(b, "100.01").second.activeFrom, 0);
    EXPECT_EQ(b.faults(), "");
    auto r = b.run(kOpen + "{snap}RY{snap}{Esc}{Esc}QX");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_TRUE(has(r.snaps.at(0), "MAIN MENU")) << r.snaps.at(0).screen();
    // the account's figures from the first month on
    EXPECT_EQ(r.snaps.at(1).text(7, 1, 46), "      .01 SHOP SALES                      8710") << r.snaps.at(1).screen();
    EXPECT_EQ(account_of(b, "100.01").second.activeFrom, 1);
    EXPECT_EQ(b.faults(), "");
}

// On a monochrome display (the demo settings' colour flag 0) the text of an
// account in the account-category bar graph shows what lies under it: plain
// text, the actual bar and the budget bar each look different.
TEST(DemoBooksRuns, MonochromeBudgetBarUnderTheTextIsVisible) {
    Books b;
    {
        // OFFICE SUPPLIES: a budget far above its few purchases, so that the
        // budget bar runs on under the whole text
        kes::LedgerFiles F;
        kes::OpenLedger L;
        kes::open_ledger_files(b.data(), "DEMO", F, L);
        kes::AccountChange c;
        c.description = "OFFICE SUPPLIES";
        c.amountChange = 120000;
        for (int m = 1; m <= 12; ++m) c.monthlyChanges[static_cast<size_t>(m)] = 10000;
        ASSERT_TRUE(kes::change_account(F, L, kes::lookup_account_key(L, "470.00"), c));
        kes::save_indexes(F, L);
    }
    ASSERT_EQ(b.faults(), "");
    auto r = b.run(kOpen + "BCE{snap}{attr}{Esc}{Esc}QX");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const kestest::Snapshot& text = r.snaps.at(0);
    const kestest::Snapshot& attr = r.snaps.at(1);
    int office = 0, stock = 0;
    for (int row = 4; row <= 22; ++row) {
        if (text.text(row, 2, 22) == "470.00 OFFICE SUPPLIES") office = row;
        if (text.text(row, 2, 22) == "400.01 STOCK PURCHASES") stock = row;
    }
    ASSERT_GT(office, 0) << text.screen();
    ASSERT_GT(stock, 0) << text.screen();
    // the budget bar goes on right after the text (the shaded code 177)
    EXPECT_EQ(text.text(office, 24, 1), "\u2592") << text.screen();
    const int plain = attr.attr(office, 78);           // the share figure
    const int overActual = attr.attr(stock, 2);        // the actual bar runs past that text
    const int overBudget = attr.attr(office, 23);      // the last letter, over the budget bar
    EXPECT_EQ(text.text(stock, 24, 1), "\u2591");
    EXPECT_NE(overBudget, plain);
    EXPECT_NE(overBudget, overActual);
    EXPECT_NE(overActual, plain);
}

// The damaged-ledger screen names each fault once: the first one is the
// reason, the others follow it.
TEST(DemoBooksRuns, DamagedLedgerScreenPrintsItsReasonOnce) {
    for (int damaged : {1, 2}) {
        SCOPED_TRACE(damaged);
        Books b;
        {
            kes::LedgerFiles F;
            kes::OpenLedger L;
            kes::OpenOptions o;
            o.verify = false;
            kes::open_ledger_files(b.data(), "DEMO", F, L, o);
            const char* keys[] = {"100.01", "400.01"};
            for (int i = 0; i < damaged; ++i) {
                const int n = kes::record_of_position(L, kes::lookup_account_key(L, keys[i]));
                kes::AccountRecord a = F.read_account(n);
                a.activeFrom = -1;
                F.write_account(n, a);
            }
        }
        auto r = b.run("C:\\DATA{Enter}DEMO{Enter}{snap}{Esc}");
        const std::string screen = r.snaps.at(0).screen();
        ASSERT_TRUE(has(r.snaps.at(0), "LEDGER DEMO IS DAMAGED AND CANNOT BE OPENED.")) << screen;
        for (int i = 0; i < damaged; ++i) {
            const std::string account = std::string("account ") + (i ? "400.01" : "100.01");
            size_t count = 0;
            for (size_t at = screen.find(account); at != std::string::npos; at = screen.find(account, at + 1)) ++count;
            EXPECT_EQ(count, 1u) << account << "\n" << screen;
        }
    }
}

namespace {

// read_export.py (python3-dbfread) on a dBASE III file: its report, or
// "reader failed: ..." when dbfread cannot read the file.
std::string dbfread_report(const fs::path& file) {
    const kestest::ProgramResult r =
        kestest::run_program(kestest::find_python_with("dbfread"), {KES_READ_EXPORT, "dbf", file.string()});
    return r.status == 0 ? r.out : "reader failed: " + r.out + r.err;
}

std::string line_of(const std::string& report, const std::string& head) {
    const size_t at = report.find(head);
    if (at == std::string::npos) return "";
    return report.substr(at, report.find('\n', at) - at);
}

}  // namespace

// A transactions export onto an existing dBASE III file of another layout
// (the accounts export) is refused and leaves the file as it was; onto its
// own layout it adds the records after the ones there.
TEST(DemoBooksRuns, DbaseTransactionsExportRefusesAFileOfOtherFields) {
    KESTEST_NEED_DBFREAD();
    Books b;
    auto r = b.run(kOpen + "UA3{Enter}BOOKS{Enter}{Esc}QX");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const fs::path books = b.data() / "BOOKS.DBF";
    const std::string bytes = kestest::read_file(books);
    ASSERT_EQ(bytes.size(), 577u + 39 * 209);  // the accounts' header and records
    r = b.run(kOpen + "UT3{Enter}BOOKS{Enter}{Enter}{Enter}{snap} {Esc}{Esc}QX");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(message(r.snaps.at(0)), "DBF file exists but not a transactions export  Press any key.")
        << r.snaps.at(0).screen();
    EXPECT_TRUE(kestest::read_file(books) == bytes) << "the accounts file changed";
    const std::string report = dbfread_report(books);
    EXPECT_EQ(line_of(report, "records"), "records 39 39") << report;
    EXPECT_EQ(line_of(report, "lengths"), "lengths 577 209");

    // twice into one transactions file: both runs' records, readable
    r = b.run(kOpen + "UT3{Enter}TX{Enter}{Enter}{Enter}{Esc}T3{Enter}TX{Enter}{Enter}{Enter}{Esc}QX");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const std::string tx = dbfread_report(b.data() / "TX.DBF");
    const std::string count = line_of(tx, "records");
    ASSERT_FALSE(count.empty()) << tx;
    const int n = std::stoi(count.substr(8));
    EXPECT_GT(n, 400);
    EXPECT_EQ(n % 2, 0);
    EXPECT_EQ(count, "records " + std::to_string(n) + " " + std::to_string(n));
    EXPECT_EQ(line_of(tx, "lengths"), "lengths 225 77");
    EXPECT_TRUE(kestest::read_file(books) == bytes) << "the accounts file changed";
}

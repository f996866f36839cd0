// The exports from the keyboard, through KESTRL and KESTRLC1: every kind in
// every format, a typed date range, two runs into one file, the dBASE
// version refusal.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "export_fixture.h"
#include "main/export.h"
#include "tests/support/script_run.h"
#include "tests/utilities/utilities_support.h"

using namespace kestest;

namespace {

// Reads in binary so that line ends and dBASE bytes are compared exactly as they lie on disk. A
// file that can't be opened gives an empty string, not an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The menu key of each format, placed so that the index equals the ExportFormat value: 1 is '2'
// for dBASE II, 2 is '3' for dBASE III. Entry 0 only fills the place, as the loops run from 1 to
// 7.
const char kHot[8] = {0, '2', '3', 'S', 'C', 'M', 'D', 'P'};

// The files as the export functions build them from the ledger on disk.
struct Expected {
    kes::LedgerFiles F;
    kes::OpenLedger L;
    // Opened read-only, and only after the scripted run has ended, so the expected rows come from
    // the ledger as the programs left it.
    explicit Expected(const fs::path& dir) {
        kes::OpenOptions o;
        o.readOnly = true;
        kes::open_ledger_files(dir, "EX", F, L, o);
    }
};

}  // namespace

TEST(ExportEndToEnd, EveryKindInEveryFormatFromTheKeyboard) {
    Home home;
    {
        // The block ends before the run, so these objects are gone when the programs open the same
        // ledger.
        kes::LedgerFiles F;
        kes::OpenLedger L;
        exporttest::make_books(home.dir.path, F, L);
    }
    std::string keys = open_keys("EX") + "U";
    const char kinds[3] = {'A', 'B', 'T'};
    for (int k = 0; k < 3; ++k) {
        keys += kinds[k];
        for (int f = 1; f <= 7; ++f) {
            // The first Enter keeps the offered directory, and the name is typed without an
            // extension: accounts in format 2 go to "A2" and are looked for below as A2.DBF.
            keys += std::string(1, kHot[f]) + "{Enter}" + kinds[k] + std::to_string(f) + "{Enter}";
            // Only transactions ask for dates. The end date is left blank, which stands for the
            // end of the year in the rows expected below. The screen is caught once, between the
            // two dates.
            if (kinds[k] == 'T') keys += std::string("01-20{Enter}") + (f == 1 ? "{snap}" : "") + "{Enter}";
        }
        // Each kind's menu must be back after its seven exports; Esc then returns to the utilities
        // menu, where the next kind's key is typed.
        keys += "{snap}{Esc}";
    }
    keys += "{snap}{Esc}x";
    const RunResult r = home.run(keys);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // One for accounts, one for budgets, two for transactions (date range and menu) and one for
    // the utilities menu. The assertion stops the test before a missing snapshot is indexed.
    ASSERT_EQ(r.snaps.size(), 5u);
    EXPECT_TRUE(screen_has(r.snaps[0], "ACCOUNTS EXPORT FORMAT"));
    EXPECT_TRUE(screen_has(r.snaps[1], "BUDGETS EXPORT FORMAT"));
    // the date range screen, the end date still to come
    EXPECT_EQ(r.snaps[2].text(2, 1, 40), "Transactions on file for 01-05 to 02-03 ");
    EXPECT_EQ(r.snaps[2].text(4, 1, 41), "Starting date, inclusive (MM-DD):  01-20 ");
    EXPECT_EQ(r.snaps[2].text(5, 1, 33), "  Ending date, inclusive (MM-DD):");
    EXPECT_TRUE(screen_has(r.snaps[3], "TRANSACTIONS EXPORT FORMAT"));
    EXPECT_TRUE(screen_has(r.snaps[4], "UTILITIES & OPTIONS"));

    Expected e(home.dir.path);
    const kes::DbaseDate today{26, 3, 15};  // the scripted runs' clock
    for (int f = 1; f <= 7; ++f) {
        const auto format = static_cast<kes::ExportFormat>(f);
        SCOPED_TRACE(kes::export_menu_text(format));
        const std::string ext = std::string(".") + kes::export_extension(format);
        for (auto kind : {kes::ExportKind::Accounts, kes::ExportKind::Budgets}) {
            const std::string name = (kind == kes::ExportKind::Accounts ? "A" : "B") + std::to_string(f) + ext;
            ASSERT_TRUE(fs::exists(home.dir.path / name)) << name;
            EXPECT_EQ(slurp(home.dir.path / name),
                      kes::build_account_export(kind, format, false, kes::account_export_rows(e.F, e.L, kind), today).bytes);
        }
        const std::string name = "T" + std::to_string(f) + ext;
        ASSERT_TRUE(fs::exists(home.dir.path / name)) << name;
        // The same range as typed: from January 20 to the last day of the year.
        const auto rows = kes::transaction_export_rows(e.F, e.L, kes::fiscal_day(1, 20, 1, 28), e.L.daysInYear);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(slurp(home.dir.path / name), kes::build_transaction_export(std::nullopt, format, false, rows, today).bytes);
    }
    // the ledger is as it was
    EXPECT_EQ(ledgercheck_report(home.dir.path, "EX"), "");
    // the accounts' dBASE III file in the independent reader
    KESTEST_NEED_DBFREAD();
    // The expected bytes come from the same export functions the program uses, so an error common
    // to both would pass the comparison above; a separate reader would show it.
    const std::string read = exporttest::read_with("dbf", home.dir.path / "A2.DBF");
    EXPECT_NE(read.find("records 5 5\n"), std::string::npos) << read;
    EXPECT_NE(read.find("record * NUMBER=402.0 CATEGORY=2 NAME='OLD' TYPE=1 OPEN=0.0"), std::string::npos) << read;
}

TEST(ExportEndToEnd, TwoRunsIntoOneFileAndTheVersionRefusal) {
    Home home;
    {
        kes::LedgerFiles F;
        kes::OpenLedger L;
        exporttest::make_books(home.dir.path, F, L);
    }
    // The two SDF ranges meet without overlap, blank to 01-31 and 02-01 to blank, so together they
    // hold each transaction once. The space after the third snapshot dismisses the refusal
    // message.
    const std::string keys = open_keys("EX") + "UT" +
                             "S{Enter}TRN{Enter}{Enter}01-31{Enter}" +    // January
                             "S{snap}{Enter}{snap}TRN{Enter}02-01{Enter}{Enter}" +  // February onto it
                             "3{Enter}TD{Enter}{Enter}{Enter}" +          // dBASE III, everything
                             "3{Enter}TD{Enter}01-06{Enter}01-19{Enter}" +  // an empty range onto it
                             "2{Enter}TD{Enter}{Enter}{Enter}{snap} {snap}" +  // dBASE II onto dBASE III
                             "{Esc}{Esc}x";
    const RunResult r = home.run(keys);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 4u);
    // the file-name screen: the ledger's directory, then the files of the extension
    EXPECT_EQ(r.snaps[0].text(2, 1, 26), "DRIVE:\\PATH FOR EXPORT [C:");
    EXPECT_EQ(r.snaps[1].text(3, 1, 22), "EXISTING FILES IN C:\\ ");
    // TRN is listed because the first run has already written it.
    EXPECT_EQ(r.snaps[1].text(5, 1, 5), " TRN ");
    EXPECT_EQ(r.snaps[1].text(7, 1, 18), "EXPORT FILE NAME? ");
    EXPECT_EQ(r.snaps[2].text(25, 1, 55), "DBF file exists but not dBASE II format  Press any key.");
    EXPECT_TRUE(screen_has(r.snaps[3], "TRANSACTIONS EXPORT FORMAT"));
    // The key press must also clear the message line.
    EXPECT_EQ(r.snaps[3].text(25, 1, 40), std::string(40, ' '));

    Expected e(home.dir.path);
    const kes::DbaseDate today{26, 3, 15};
    const auto all = kes::transaction_export_rows(e.F, e.L, 1, e.L.daysInYear);
    // Expected in a single build over the whole year, so equality shows that the second run added
    // its rows after the first without loss or repetition.
    EXPECT_EQ(slurp(home.dir.path / "TRN.SDF"),
              kes::build_transaction_export(std::nullopt, kes::ExportFormat::Sdf, false, all, today).bytes);
    const std::string td = slurp(home.dir.path / "TD.DBF");
    // Neither the empty range nor the refused dBASE II run may change the file: it must equal one
    // full dBASE III export.
    EXPECT_EQ(td, kes::build_transaction_export(std::nullopt, kes::ExportFormat::Dbase3, false, all, today).bytes);
    EXPECT_EQ(ledgercheck_report(home.dir.path, "EX"), "");
    KESTEST_NEED_DBFREAD();
    const std::string read = exporttest::read_with("dbf", home.dir.path / "TD.DBF");
    EXPECT_NE(read.find("records 5 5\n"), std::string::npos) << read;
}

TEST(ExportEndToEnd, AFailedWriteIsReportedAndTheMenuComesBack) {
    Home home;
    {
        kes::LedgerFiles F;
        kes::OpenLedger L;
        exporttest::make_books(home.dir.path, F, L);
    }
    // a directory stands where the file would go: it cannot be replaced
    fs::create_directory(home.dir.path / "ACC.SDF");
    // Accounts have no date range, so the write is tried right after the file name. The space
    // dismisses the message, and the second snapshot shows where the program goes next.
    const RunResult r = home.run(open_keys("EX") + "UAS{Enter}ACC{Enter}{snap} {snap}{Esc}{Esc}x");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(r.snaps[0].text(25, 1, 19), "EXPORT NOT WRITTEN:");
    EXPECT_TRUE(screen_has(r.snaps[1], "ACCOUNTS EXPORT FORMAT"));
    EXPECT_TRUE(fs::is_directory(home.dir.path / "ACC.SDF"));
    // The failed export must not leave its temporary file behind.
    EXPECT_FALSE(fs::exists(home.dir.path / "ACC.SDF.$$$"));
}

// Bank statements in: both layouts, the dry run that writes nothing, the
// second import that adds nothing, refusals that post nothing, and the
// imported lines seen in the ledger view of the real programs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "ledger/chart.h"
#include "ledger/money.h"
#include "ledger/store.h"
#include "ledger_test_util.h"
#include "tests/support/script_run.h"

using namespace kes;
using namespace kes::test;
namespace fs = std::filesystem;

namespace {

std::string q(const fs::path& p) { return kestest::shell_quote(p); }
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
void spit(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
// the ledger's own files (the statement and the rules are the test's)
std::map<std::string, std::string> files_of(const fs::path& dir) {
    std::map<std::string, std::string> f;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && ext != ".LCK" && ext != ".csv" && ext != ".txt")
            f[e.path().filename().string()] = slurp(e.path());
    }
    return f;
}

const char* const kRules =
    "# account, then a text the description holds\n"
    "401.00 rent\n"
    "402.00 grocer\n"
    "101.00 salary\n"
    "402.00 market\n";

// Books of a calendar year 1993 with the bank as the first asset account.
struct Books {
    TempDir d;
    fs::path dir() const { return d.path; }
    Books() {
        LedgerFiles F;
        OpenLedger L;
        make_ledger(d.path, "BOOKS", F, L);
        add(F, L, "101", 0, "SALARY");
        add(F, L, "401", 0, "RENT");
        add(F, L, "402", 0, "FOOD");
        add(F, L, "499", 0, "SUNDRY");
        add(F, L, "801", 1000, "BANK");
        add(F, L, "802", 0, "CASH");
        save_indexes(F, L);
        spit(d.path / "rules.txt", kRules);
    }
    kestest::CommandResult import(const std::string& statement, const std::string& options) const {
        spit(d.path / "statement.csv", statement);
        return kestest::run_command(q(KES_LEDGERIMPORT) + " " + q(d.path) + " BOOKS " + q(d.path / "statement.csv") +
                   " --bank 801 --rules " + q(d.path / "rules.txt") + " --home " + q(d.path) + " " + options);
    }
    kestest::CommandResult check() const { return kestest::run_command(q(KES_LEDGERCHECK) + " " + q(d.path) + " BOOKS"); }
    double balance(const std::string& key) const {
        LedgerFiles F;
        OpenLedger L;
        OpenOptions o;
        o.readOnly = true;
        open_ledger_files(d.path, "BOOKS", F, L, o);
        const AccountRecord a = acct(F, L, key);
        return a.broughtForward + a.current + a.later;
    }
    int live() const {
        LedgerFiles F;
        OpenLedger L;
        OpenOptions o;
        o.readOnly = true;
        open_ledger_files(d.path, "BOOKS", F, L, o);
        int n = 0;
        for (int s = 1; s <= L.transactionSlots; ++s) n += L.transactionDays[s] > 0;
        return n;
    }
};

const char* const kIsoStatement =
    "Date,Description,Amount\n"
    "1993-01-04,Salary January,2500.00\n"
    "1993-01-05,\"Rent, office\",-800.00\n"
    "1993-01-09,Corner Grocer,-45.10\n"
    "1993-02-02,ATM withdrawal,-100.00\n";

}  // namespace

TEST(Import, AmountColumnDryRunThenApplyThenNothingNew) {
    Books b;
    const auto before = files_of(b.dir());
    kestest::CommandResult r = b.import(kIsoStatement, "--other 499");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output,
              "  ROW  DATE        DESCRIPTION                           AMOUNT  TO      FROM    \n"
              "    2  1993-01-04  Salary January                       2500.00  801.00  101.00\n"
              "    3  1993-01-05  Rent, office                         -800.00  401.00  801.00\n"
              "    4  1993-01-09  Corner Grocer                         -45.10  402.00  801.00\n"
              "    5  1993-02-02  ATM withdrawal                       -100.00  499.00  801.00\n"
              "4 transaction(s) would be posted, 0 line(s) already on file; run with --apply to post\n");
    EXPECT_EQ(files_of(b.dir()), before);  // the dry run writes nothing

    r = b.import(kIsoStatement, "--other 499 --apply");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("4 transaction(s) posted, 0 line(s) already on file skipped"), std::string::npos) << r.output;
    EXPECT_EQ(b.check().status, 0) << b.check().output;
    EXPECT_NEAR(b.balance("801"), 1000 + 2500 - 800 - 45.10 - 100, 0.001);
    EXPECT_NEAR(b.balance("101"), 2500, 0.001);
    EXPECT_NEAR(b.balance("499"), 100, 0.001);

    // the same statement again: every line is on file
    r = b.import(kIsoStatement, "--other 499 --apply");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("0 transaction(s) posted, 4 line(s) already on file skipped"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("already on file: skipped"), std::string::npos) << r.output;
    EXPECT_EQ(b.live(), 4);
    EXPECT_EQ(b.check().status, 0);
    // unless duplicates are asked for
    r = b.import(kIsoStatement, "--other 499 --apply --allow-duplicates");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(b.live(), 8);
}

// Debit and credit columns, day-first dates, decimal commas, a separator of
// its own and lines before the header.
TEST(Import, DebitCreditDayFirstDecimalComma) {
    Books b;
    const std::string statement =
        "Account statement 801\n"
        "Period: January 1993\n"
        "Booking date;Text;Debit;Credit\n"
        "04/01/1993;SALARY JAN;;1.234,56\n"
        "07/01/1993;WEEKLY MARKET;12,30;\n"
        "08/01/1993;Café au lait;3,20;\n";
    const std::string opts = "--separator ';' --decimal-comma --skip 2 --date-format %d/%m/%Y --date-col 'booking date' "
                             "--description-col Text --debit-col Debit --credit-col Credit --other 499 --apply";
    const kestest::CommandResult r = b.import(statement, opts);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("    4  04/01/1993  SALARY JAN                           1234.56  801.00  101.00"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("    6  08/01/1993  Café au lait                           -3.20  499.00  801.00"), std::string::npos)
        << r.output;
    EXPECT_EQ(b.check().status, 0) << b.check().output;
    EXPECT_NEAR(b.balance("801"), 1000 + 1234.56 - 12.30 - 3.20, 0.001);
    EXPECT_NEAR(b.balance("402"), 12.30, 0.001);
    // stored in code page 437: é is byte 130
    LedgerFiles F;
    F.open(b.dir(), "BOOKS", LedgerFiles::Mode::ReadOnly);
    EXPECT_EQ(F.read_transaction(3).description, "Caf\x82 au lait");
}

// Anything wrong in the statement posts nothing, and the message names the
// row and the field.
TEST(Import, RefusalsPostNothing) {
    Books b;
    spit(b.dir() / "bad-rules.txt", "# one bad rule\n1500 anything\n");
    const auto before = files_of(b.dir());
    struct Case { const char* name; std::string statement; std::string options; const char* message; };
    const Case cases[] = {
        {"amount not a number", "Date,Description,Amount\n1993-01-04,A,1.00\n1993-01-05,B,12.3x\n", "--other 499",
         "row 3, Amount: '12.3x' is not a number"},
        {"no date", "Date,Description,Amount\n1993-01-04,A,1.00\n1993-02-30,B,1.00\n", "--other 499",
         "row 3, date: '1993-02-30' is no date"},
        {"date outside the open months", "Date,Description,Amount\n1993-03-01,A,1.00\n", "--other 499",
         "row 2, date: 1993-03-01 is outside the open months of the ledger"},
        {"another year", "Date,Description,Amount\n1994-01-04,A,1.00\n", "--other 499", "outside the open months"},
        {"unknown other account", "Date,Description,Amount\n1993-01-04,A,1.00\n", "--other 777",
         "--other: account 777: NOT IN CHART OF ACCOUNTS"},
        {"account of a rule out of range", "Date,Description,Amount\n1993-01-04,A,1.00\n",
         "--other 499 --rules " + q(b.dir() / "bad-rules.txt"), "rules line 2: account 1500: ACCOUNT NUMBER OUT OF RANGE"},
        {"a short row", "Date,Description,Amount\n1993-01-04,A\n", "--other 499", "row 2: 2 fields"},
        {"no rule and no other account", kIsoStatement, "", "1 line(s) match no rule"},
        {"missing column", "Day,Description,Amount\n1993-01-04,A,1.00\n", "--other 499", "no date column 'Date'"},
        {"zero amount", "Date,Description,Amount\n1993-01-04,A,0.00\n", "--other 499", "row 2, amount"},
        {"thousands not grouped in threes", "Date,Description,Amount\n1993-01-04,A,\"1,25.00\"\n", "--other 499",
         "row 2, Amount: '1,25.00' is not a number"},
        {"two points", "Date,Description,Amount\n1993-01-04,A,12..50\n", "--other 499",
         "row 2, Amount: '12..50' is not a number"},
        {"decimal comma, groups not in threes", "Date,Description,Amount\n1993-01-04,A,\"1.25,00\"\n",
         "--other 499 --decimal-comma", "row 2, Amount: '1.25,00' is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kestest::CommandResult r = b.import(c.statement, c.options + " --apply");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(files_of(b.dir()), before);
    }
}

// A statement that would pass the 1200 transactions is refused whole.
TEST(Import, TransactionLimitRefusesTheWholeStatement) {
    Books b;
    {
        LedgerFiles F;
        OpenLedger L;
        open_ledger_files(b.dir(), "BOOKS", F, L);
        F.set_sync(false);
        for (int i = 0; i < kMaxTransactions - 2; ++i) tx(F, L, 1, 1 + i % 28, "802", "801", 1, "FILL");
        save_indexes(F, L);
    }
    const kestest::CommandResult r = b.import(kIsoStatement, "--other 499 --apply");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("the statement's 4 new transactions do not fit: the ledger has room for 2 more"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(b.live(), kMaxTransactions - 2);
    EXPECT_EQ(b.check().status, 0);
}

// While a run of KESTREL holds the ledger, the import is refused.
TEST(Import, RefusedWhileTheLedgerIsInUse) {
    Books b;
    spit(b.dir() / "statement.csv", kIsoStatement);
    const std::string cmd = q(KES_LEDGERIMPORT) + " " + q(b.dir()) + " BOOKS " + q(b.dir() / "statement.csv") +
                            " --bank 801 --other 499 --apply";
    // a run holding the ledger: a lock on its header file
    const kestest::CommandResult r = kestest::run_command(
        "python3 -c 'import fcntl,subprocess,sys\nf=open(sys.argv[1],\"r+b\"); fcntl.lockf(f, fcntl.LOCK_EX)\n"
        "sys.exit(subprocess.call(sys.argv[2:]))' " + q(b.dir() / "BOOKS.GL") + " " + cmd);
    EXPECT_EQ(r.status, 4) << r.output;
    EXPECT_EQ(b.live(), 0);
}

// The imported lines in the bank account's ledger view of the real programs.
TEST(Import, ImportedLinesInTheLedgerView) {
    Books b;
    ASSERT_EQ(b.import(kIsoStatement, "--other 499 --apply").status, 0);
    const kestest::RunResult r = kestest::run_script(kestest::bin_dir() / "KESTRL", b.dir(), "{Enter}BOOKS{Enter} ARA{F1}{snap}",
                                                     {{"KESTREL_DRIVES", "C=" + b.dir().string()}});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_GE(r.snaps.size(), 1u);
    const kestest::Snapshot& v = r.snaps[0];
    EXPECT_EQ(kes::trim_right(v.text(2, 1, 80)), "801.00 BANK (ASSET)") << v.screen();
    EXPECT_EQ(v.text(5, 4, 20), "01-04 Salary January");
    EXPECT_EQ(v.text(6, 4, 18), "01-05 Rent, office");
    EXPECT_EQ(v.text(7, 4, 19), "01-09 Corner Grocer");
    EXPECT_EQ(v.text(8, 4, 20), "02-02 ATM withdrawal");
}

// Bank statements in: both layouts, the dry run that writes nothing, the
// second import that adds nothing, refusals that post nothing, and the
// imported lines seen in the ledger view of the real programs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <regex>

#include "tests/support/readers.h"
#include "ledger/chart.h"
#include "ledger/close.h"
#include "ledger/money.h"
#include "ledger/purge.h"
#include "ledger/store.h"
#include "tests/support/test_ledger.h"
#include "tests/support/script_run.h"
#include "console/settings.h"
#include "tools/statement_import.h"

using namespace kes;
using namespace kes::test;
namespace fs = std::filesystem;

namespace {

// Commands are handed over as one shell line, so a path with a space or another special character
// must be quoted.
std::string q(const fs::path& p) { return kestest::shell_quote(p); }
// Binary mode keeps every byte, line ends included, so two results are equal only if the files
// are. A file that cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
// Replaces the whole file. The stream is a temporary, closed at the end of the statement, so the
// content is complete before a command reads it.
void spit(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
// the ledger's own files (the statement and the rules are the test's)
std::map<std::string, std::string> files_of(const fs::path& dir) {
    // Maps file name to content, so comparing two maps finds a changed file as well as one added
    // or removed. The lock file is left out along with the test's own inputs.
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

// The header is row 1, so the four lines are rows 2 to 5. The comma in "Rent, office" is inside
// quotes and does not split the field. "ATM withdrawal" matches none of the rules and needs the
// --other account.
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
    // Money in goes to the bank from the rule's account, money out the other way: 2500.00 is 801
    // from 101, -800.00 is 401 from 801. The listing keeps the sign of the statement. "Salary"
    // matches the rule "salary", so case does not count.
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
    // 1000 + 2500 - 800 - 45.10 - 100 is 2554.90. The small tolerance allows for the rounding of
    // binary fractions.
    EXPECT_NEAR(b.balance("801"), 1000 + 2500 - 800 - 45.10 - 100, 0.001);
    EXPECT_NEAR(b.balance("101"), 2500, 0.001);
    // The ATM line, which no rule matched, landed on the --other account.
    EXPECT_NEAR(b.balance("499"), 100, 0.001);

    // the same statement again: every line is on file
    r = b.import(kIsoStatement, "--other 499 --apply");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("0 transaction(s) posted, 4 line(s) already on file skipped"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("already on file: skipped"), std::string::npos) << r.output;
    // Still four after two applied imports.
    EXPECT_EQ(b.live(), 4);
    EXPECT_EQ(b.check().status, 0);
    // unless duplicates are asked for
    r = b.import(kIsoStatement, "--other 499 --apply --allow-duplicates");
    EXPECT_EQ(r.status, 0) << r.output;
    // The same four lines posted once more on top of the first four.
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
    // The semicolon is quoted, or the shell would end the command there. "--skip 2" passes over
    // the two lines above the header, and 'booking date' finds the column "Booking date" in spite
    // of the capital.
    const std::string opts = "--separator ';' --decimal-comma --skip 2 --date-format %d/%m/%Y --date-col 'booking date' "
                             "--description-col Text --debit-col Debit --credit-col Credit --other 499 --apply";
    const kestest::CommandResult r = b.import(statement, opts);
    EXPECT_EQ(r.status, 0) << r.output;
    // Row numbers count from the top of the file, skipped lines included, so the first booking is
    // row 4. With a decimal comma the dot groups thousands: 1.234,56 is 1234.56.
    EXPECT_NE(r.output.find("    4  04/01/1993  SALARY JAN                           1234.56  801.00  101.00"), std::string::npos)
        << r.output;
    // An amount in the debit column becomes negative, so it leaves the bank. No rule fits this
    // text, hence 499.
    EXPECT_NE(r.output.find("    6  08/01/1993  Café au lait                           -3.20  499.00  801.00"), std::string::npos)
        << r.output;
    EXPECT_EQ(b.check().status, 0) << b.check().output;
    EXPECT_NEAR(b.balance("801"), 1000 + 1234.56 - 12.30 - 3.20, 0.001);
    // "WEEKLY MARKET" went to 402 through the rule "market".
    EXPECT_NEAR(b.balance("402"), 12.30, 0.001);
    // stored in code page 437: é is byte 130
    LedgerFiles F;
    F.open(b.dir(), "BOOKS", LedgerFiles::Mode::ReadOnly);
    // The third line of the statement is transaction 3. In the literal, the space after \x82 ends
    // the escape, since a hex escape takes in all the hex digits that follow it.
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
        // The inner block closes these objects before the import starts on the same files.
        LedgerFiles F;
        OpenLedger L;
        open_ledger_files(b.dir(), "BOOKS", F, L);
        F.set_sync(false);
        // Fills all but two of the slots. 1 + i % 28 runs from 1 to 28 and starts over, so the day
        // exists in any month.
        for (int i = 0; i < kMaxTransactions - 2; ++i) tx(F, L, 1, 1 + i % 28, "802", "801", 1, "FILL");
        save_indexes(F, L);
    }
    const kestest::CommandResult r = b.import(kIsoStatement, "--other 499 --apply");
    EXPECT_EQ(r.status, 1) << r.output;
    // Four lines against room for two.
    EXPECT_NE(r.output.find("the statement's 4 new transactions do not fit: the ledger has room for 2 more"),
              std::string::npos)
        << r.output;
    // The two free slots are still free: the lines that would have fitted were not posted either.
    EXPECT_EQ(b.live(), kMaxTransactions - 2);
    EXPECT_EQ(b.check().status, 0);
}

// While a run of KESTREL holds the ledger, the import is refused.
TEST(Import, RefusedWhileTheLedgerIsInUse) {
    KESTEST_NEED_PROGRAM("python3");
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
    // KESTREL_DRIVES maps drive C to the test's directory, so the program finds the ledger the
    // tool has just written.
    const kestest::RunResult r = kestest::run_script(kestest::bin_dir() / "KESTRL", b.dir(), "{Enter}BOOKS{Enter} ARA{F1}{snap}",
                                                     {{"KESTREL_DRIVES", "C=" + b.dir().string()}});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // An ASSERT, since snaps[0] is read next.
    ASSERT_GE(r.snaps.size(), 1u);
    const kestest::Snapshot& v = r.snaps[0];
    EXPECT_EQ(kes::trim_right(v.text(2, 1, 80)), "801.00 BANK (ASSET)") << v.screen();
    // The third argument is the length of the expected text: five characters of date, a space and
    // the 14 of "Salary January" make 20. The lines follow each other in date order from row 5.
    EXPECT_EQ(v.text(5, 4, 20), "01-04 Salary January");
    EXPECT_EQ(v.text(6, 4, 18), "01-05 Rent, office");
    EXPECT_EQ(v.text(7, 4, 19), "01-09 Corner Grocer");
    EXPECT_EQ(v.text(8, 4, 20), "02-02 ATM withdrawal");
}

namespace {

// One row of the dry run's table.
struct Shown {
    std::string date, description, amount, to, from, note;
};
std::map<int, Shown> shown_rows(const std::string& output) {
    static const std::regex row(R"(^ *(\d+)  (\S+)  (.*?) +(-?\d+\.\d\d)  (\S+) +(\S+)(?: +(.*))?$)");
    std::map<int, Shown> out;
    std::istringstream in(output);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, row)) out[std::stoi(m[1])] = {m[2], m[3], m[4], m[5], m[6], m[7]};
    return out;
}

const char* const kOfx1 =
    "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
    "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"   // lines 1-10
    "<OFX>\r\n<BANKMSGSRSV1>\r\n<STMTTRNRS>\r\n<STMTRS>\r\n<CURDEF>USD\r\n"  // 11-15
    "<BANKTRANLIST>\r\n<DTSTART>19930101\r\n<DTEND>19930131\r\n"  // 16-18
    "<STMTTRN>\r\n<TRNTYPE>CREDIT\r\n<DTPOSTED>19930104120000[-5:EST]\r\n<TRNAMT>2500.00\r\n<FITID>A1\r\n"
    "<NAME>SALARY JANUARY\r\n</STMTTRN>\r\n"  // 19-25
    "<STMTTRN>\r\n<TRNTYPE>CHECK\r\n<DTPOSTED>19930111\r\n<TRNAMT>-800.00\r\n<FITID>A2\r\n<CHECKNUM>1017\r\n"
    "<NAME>RENT &amp; RATES\r\n<MEMO>office\r\n</STMTTRN>\r\n"  // 26-34
    "<STMTTRN>\r\n<TRNTYPE>POS\r\n<DTPOSTED>19930112\r\n<TRNAMT>-3.20\r\n<FITID>A3\r\n<NAME>Caf\xE9 AU LAIT\r\n"
    "</STMTTRN>\r\n"  // 35-41
    "</BANKTRANLIST>\r\n<LEDGERBAL>\r\n<BALAMT>2696.80\r\n<DTASOF>19930131\r\n</LEDGERBAL>\r\n"
    "</STMTRS>\r\n</STMTTRNRS>\r\n</BANKMSGSRSV1>\r\n</OFX>\r\n";

const char* const kOfx2 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" NEWFILEUID=\"NONE\"?>\n"
    "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD</CURDEF><BANKTRANLIST>\n"
    "<DTSTART>19930101</DTSTART><DTEND>19930131</DTEND>\n"
    "<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>19930109</DTPOSTED><TRNAMT>-45.10</TRNAMT><FITID>X9</FITID>"
    "<MEMO>card 1234</MEMO><NAME>Corner Grocer</NAME></STMTTRN>\n"
    "<STMTTRN><TRNTYPE>CREDIT</TRNTYPE><DTPOSTED>19930110</DTPOSTED><TRNAMT>12.00</TRNAMT><FITID>X10</FITID>"
    "<NAME>Caf&#233; refund</NAME></STMTTRN>\n"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>966.90</BALAMT><DTASOF>19930131</DTASOF></LEDGERBAL>\n"
    "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";

const char* const kQif =
    "!Type:Bank\n"
    "D01/04/1993\nT2,500.00\nPSalary January\n^\n"
    "D1/11'93\nT-800.00\nN1017\nPRent office\nMJanuary rent\n^\n"
    "D01/12/93\nU-3.20\nMcoffee only\n^\n";

}  // namespace

// Every shape of statement met in practice, with the line it gives or the
// refusal it meets (dry runs: nothing is written by any of them).
TEST(Import, StatementShapes) {
    Books b;
    const auto before = files_of(b.dir());
    const std::string H = "Date,Description,Amount\n";
    const std::string DC = "Date,Description,Debit,Credit\n";
    const std::string dc = "--debit-col Debit --credit-col Credit";
    struct Case {
        const char* name;
        std::string statement, options;
        int row;                       // 0: a refusal (status 1) or a status-0 message
        Shown want;                    // date, description, amount, to, from, note (of row)
        const char* message = nullptr; // what the output holds
        int status = 0;
    };
    const Case cases[] = {
        {"dollar sign", H + "1993-01-04,Dollar sign,$12.34\n", "", 2, {"1993-01-04", "Dollar sign", "12.34", "801.00", "499.00", ""}},
        {"parentheses", H + "1993-01-04,Brackets,(12.34)\n", "", 2, {"1993-01-04", "Brackets", "-12.34", "499.00", "801.00", ""}},
        {"trailing minus", H + "1993-01-04,Trailing,12.34-\n", "", 2, {"1993-01-04", "Trailing", "-12.34", "499.00", "801.00", ""}},
        {"sign before the symbol, thousands", H + "1993-01-04,Big,\"-$1,234.50\"\n", "", 2,
         {"1993-01-04", "Big", "-1234.50", "499.00", "801.00", ""}},
        {"spaces between thousands", "Date;Description;Amount\n1993-01-04;Spaced;1 234,56\n",
         "--separator ';' --decimal-comma", 2, {"1993-01-04", "Spaced", "1234.56", "801.00", "499.00", ""}},
        {"no-break space between thousands", "Date;Description;Amount\n1993-01-04;Spaced;-1\u00a0234,56\n",
         "--separator ';' --decimal-comma", 2, {"1993-01-04", "Spaced", "-1234.56", "499.00", "801.00", ""}},
        {"a trailing row of empty fields", H + "1993-01-04,A,1.00\n,,\n", "", 2, {"1993-01-04", "A", "1.00", "801.00", "499.00", ""},
         "1 transaction(s) would be posted"},
        {"a check number column", "Date,Description,Amount,Check\n1993-01-04,Cheque,-50.00,1017\n", "--check-col Check", 2,
         {"1993-01-04", "Cheque", "-50.00", "499.00", "801.00", "check 1017"}},
        {"debit column zero, credit filled", DC + "1993-01-04,Mixed,0.00,6.00\n", dc, 2,
         {"1993-01-04", "Mixed", "6.00", "801.00", "499.00", ""}},
        {"latin-1 named", H + "1993-01-04,A,1.00\n1993-01-05,Caf\xE9 TAKINGS,2.00\n", "--encoding latin1", 3,
         {"1993-01-05", "Café TAKINGS", "2.00", "801.00", "499.00", ""}},
        {"windows-1252 named", H + "1993-01-05,Caf\xE9 \x80 5 \x93OK\x94,2.00\n", "--encoding cp1252", 2,
         {"1993-01-05", "Café ? 5 ?OK?", "2.00", "801.00", "499.00", ""}},
        {"OFX 1 (SGML): check number, entity, its character set", kOfx1, "", 26,
         {"1993-01-11", "RENT & RATES", "-800.00", "401.00", "801.00", "check 1017"}},
        {"OFX 1: a date with a time and zone", kOfx1, "", 19, {"1993-01-04", "SALARY JANUARY", "2500.00", "801.00", "101.00", ""}},
        {"OFX 1: cp1252 from its header", kOfx1, "", 35, {"1993-01-12", "Café AU LAIT", "-3.20", "499.00", "801.00", ""}},
        {"OFX 2 (XML): NAME before MEMO", kOfx2, "", 5, {"1993-01-09", "Corner Grocer", "-45.10", "402.00", "801.00", ""}},
        {"OFX 2: a character reference", kOfx2, "", 6, {"1993-01-10", "Café refund", "12.00", "801.00", "499.00", ""}},
        {"OFX 2: latin-1 from its declaration",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<OFX><BANKTRANLIST>\n<STMTTRN><DTPOSTED>19930110</DTPOSTED>"
         "<TRNAMT>-1.50</TRNAMT><NAME>Caf\xE9</NAME></STMTTRN>\n</BANKTRANLIST></OFX>\n",
         "", 3, {"1993-01-10", "Café", "-1.50", "499.00", "801.00", ""}},
        {"QIF: thousands and the payee", kQif, "", 2, {"1993-01-04", "Salary January", "2500.00", "801.00", "101.00", ""}},
        {"QIF: year after an apostrophe, check number", kQif, "", 6,
         {"1993-01-11", "Rent office", "-800.00", "401.00", "801.00", "check 1017"}},
        {"QIF: U amount, memo for a missing payee", kQif, "", 12, {"1993-01-12", "coffee only", "-3.20", "499.00", "801.00", ""}},
        {"QIF: a word where a check number goes", "!Type:Bank\nD01/09/93\nT-45.10\nNATM\nPCash\n^\n", "", 2,
         {"1993-01-09", "Cash", "-45.10", "499.00", "801.00", ""}},
        {"OFX: a check number with leading zeros", "<OFX><STMTTRN><DTPOSTED>19930109<TRNAMT>-5<CHECKNUM>0001019<NAME>X</STMTTRN></OFX>",
         "", 1, {"1993-01-09", "X", "-5.00", "499.00", "801.00", "check 1019"}},
        {"CSV: a check number column with a word", "Date,Description,Amount,Check\n1993-01-04,Cheque,-50.00,abc\n",
         "--check-col Check", 0, {}, "row 2, check number: 'abc' is not a check number", 1},
        {"QIF: a card statement", "!Type:CCard\nD01/09/93\nT-45.10\nPCorner Grocer\n^\n", "", 2,
         {"1993-01-09", "Corner Grocer", "-45.10", "402.00", "801.00", ""}},
        {"a header-only statement", H, "", 0, {}, "the statement holds no lines: nothing to import"},
        {"an OFX statement without transactions", "<OFX><BANKTRANLIST></BANKTRANLIST></OFX>\n", "", 0, {},
         "nothing to import"},
        // refusals
        {"both debit and credit", DC + "1993-01-04,A,5.00,6.00\n", dc, 0, {}, "row 2: both Debit and Credit are filled", 1},
        {"an unquoted thousands separator", H + "1993-01-04,A,1,250.00\n", "", 0, {},
         "row 2: 4 fields, more than the header's 3", 1},
        {"latin-1 unnamed", H + "1993-01-04,A,1.00\n1993-01-05,Caf\xE9 TAKINGS,2.00\n", "", 0, {},
         "row 3: the statement is not UTF-8 text; name its encoding with --encoding", 1},
        {"an unknown encoding", H, "--encoding ebcdic", 0, {}, "--encoding: 'ebcdic' is not one of", 1},
        {"two decimal points", H + "1993-01-04,A,12..50\n", "", 0, {}, "row 2, Amount: '12..50' is not a number", 1},
        {"a decimal comma not asked for", H + "1993-01-04,A,\"1,25\"\n", "", 0, {}, "row 2, Amount: '1,25' is not a number", 1},
        {"a group of two digits", H + "1993-01-04,A,\"12,34.00\"\n", "", 0, {}, "'12,34.00' is not a number", 1},
        {"cents beyond the second decimal", H + "1993-01-04,A,1.005\n", "", 0, {}, "'1.005' is not a number", 1},
        {"OFX: an amount that is no number", "<OFX><STMTTRN><DTPOSTED>19930104<TRNAMT>1x<NAME>A</STMTTRN></OFX>\n", "", 0, {},
         "row 1, TRNAMT: '1x' is not a number", 1},
        {"OFX: a date that is no date", "<OFX>\n<STMTTRN><DTPOSTED>1993-01<TRNAMT>1.00<NAME>A</STMTTRN></OFX>\n", "", 0, {},
         "row 2, DTPOSTED: '1993-01' is no date of the form YYYYMMDD", 1},
        {"QIF: an investment account", "!Type:Invst\nD01/04/93\nT1.00\n^\n", "", 0, {}, "row 1: '!Type:Invst' is no bank or card", 1},
        {"QIF: a transaction without an amount", "!Type:Bank\nD01/04/93\nPA\n^\n", "", 0, {},
         "row 2: a transaction without T (amount)", 1},
        {"--format qif on a CSV statement", H + "1993-01-04,A,1.00\n", "--format qif", 0, {},
         "row 1: the statement has no !Type:Bank or !Type:CCard line", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kestest::CommandResult r = b.import(c.statement, "--other 499 " + c.options);
        EXPECT_EQ(r.status, c.status) << r.output;
        if (c.message) {
            EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        }
        if (c.row > 0) {
            const auto rows = shown_rows(r.output);
            ASSERT_EQ(rows.count(c.row), 1u) << r.output;
            const Shown& s = rows.at(c.row);
            EXPECT_EQ(s.date, c.want.date);
            EXPECT_EQ(s.description, c.want.description);
            EXPECT_EQ(s.amount, c.want.amount);
            EXPECT_EQ(s.to, c.want.to);
            EXPECT_EQ(s.from, c.want.from);
            EXPECT_EQ(s.note, c.want.note);
        }
        EXPECT_EQ(files_of(b.dir()), before);
    }
}

namespace {

// The bank account's transactions on file: "MM-DD amount check description".
std::vector<std::string> bank_lines(const fs::path& dir) {
    LedgerFiles F;
    OpenLedger L;
    OpenOptions o;
    o.readOnly = true;
    open_ledger_files(dir, "BOOKS", F, L, o);
    std::vector<std::string> out;
    for (int s = 1; s <= L.transactionSlots; ++s) {
        if (L.transactionDays[s] <= 0) continue;
        const TransactionRecord t = F.read_transaction(s);
        char b[120];
        std::snprintf(b, sizeof b, "%s %s %s %.2f #%.0f %s", t.date.c_str(), t.firstKey.c_str(), t.secondKey.c_str(), t.amount,
                      t.checkNumber, trim_right(t.description).c_str());
        out.push_back(b);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void close_and_purge_january(const fs::path& dir) {
    LedgerFiles F;
    OpenLedger L;
    open_ledger_files(dir, "BOOKS", F, L);
    close_month(F, L);
    purge_transactions(F, L, purge_limit_of_month(L, 1));
    save_indexes(F, L);
}

}  // namespace

// OFX and QIF: the dry run, the apply with check numbers, a repeat that adds
// nothing, and a repeat after January was closed and purged that adds
// nothing either (the remembered lines); without the remembered lines the
// purged lines would be new lines in a closed month, and are refused.
TEST(Import, OfxAndQifApplyRepeatAndAfterAPurge) {
    struct Case { const char* name; const char* statement; std::vector<std::string> posted; };
    const Case cases[] = {
        {"OFX", kOfx1,
         {"01-04 801.00 101.00 2500.00 #0 SALARY JANUARY", "01-11 401.00 801.00 800.00 #1017 RENT & RATES",
          "01-12 499.00 801.00 3.20 #0 Caf\x82 AU LAIT"}},
        {"QIF", kQif,
         {"01-04 801.00 101.00 2500.00 #0 Salary January", "01-11 401.00 801.00 800.00 #1017 Rent office",
          "01-12 499.00 801.00 3.20 #0 coffee only"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Books b;
        kestest::CommandResult r = b.import(c.statement, "--other 499");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("3 transaction(s) would be posted, 0 line(s) already on file"), std::string::npos) << r.output;
        EXPECT_TRUE(bank_lines(b.dir()).empty());
        EXPECT_FALSE(fs::exists(b.dir() / "BOOKS.IMPORTED"));

        r = b.import(c.statement, "--other 499 --apply");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(bank_lines(b.dir()), c.posted);
        EXPECT_EQ(b.check().status, 0) << b.check().output;
        const auto afterApply = files_of(b.dir());

        r = b.import(c.statement, "--other 499 --apply");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("0 transaction(s) posted, 3 line(s) already on file skipped"), std::string::npos) << r.output;
        EXPECT_EQ(bank_lines(b.dir()), c.posted);

        close_and_purge_january(b.dir());
        ASSERT_TRUE(bank_lines(b.dir()).empty());
        const double bank = b.balance("801");
        r = b.import(c.statement, "--other 499 --apply");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("0 transaction(s) posted, 3 line(s) already on file skipped"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("imported before: skipped"), std::string::npos) << r.output;
        EXPECT_TRUE(bank_lines(b.dir()).empty());
        EXPECT_NEAR(b.balance("801"), bank, 0.001);

        fs::remove(b.dir() / "BOOKS.IMPORTED");
        r = b.import(c.statement, "--other 499 --apply");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("is in a closed month and not on file; the open months are 1993-02-01 to 1993-03-31"),
                  std::string::npos)
            << r.output;
        EXPECT_TRUE(bank_lines(b.dir()).empty());
    }
}

// The remembered-lines file: one line for each statement line, written by
// hand here; a line it names is skipped even when nothing is on file.
TEST(Import, RememberedLinesWrittenByHand) {
    Books b;
    ASSERT_EQ(b.import(kOfx2, "--other 499 --apply").status, 0);
    EXPECT_EQ(slurp(b.dir() / "BOOKS.IMPORTED"),
              "# KESTREL: statement lines imported into this ledger, so that importing them again adds nothing\n"
              "# bank account, then the bank's id of the line, or its date, amount and description\n"
              "801.00\tid\tX9\n"
              "801.00\tid\tX10\n");
    ASSERT_EQ(b.import(kIsoStatement, "--other 499 --apply").status, 0);
    EXPECT_NE(slurp(b.dir() / "BOOKS.IMPORTED").find("801.00\tid\tX10\n"
                                                   "801.00\tline\t1993-01-04\t2500.00\tSalary January\n"
                                                   "801.00\tline\t1993-01-05\t-800.00\tRent, office\n"),
              std::string::npos);
    // by hand: a line of another statement remembered, never on file
    Books c;
    spit(c.dir() / "BOOKS.IMPORTED", "# by hand\n801.00\tline\t1993-01-09\t-45.10\tCorner Grocer\n802.00\tid\tX10\n");
    const kestest::CommandResult r = c.import(kOfx2, "--other 499");
    EXPECT_EQ(r.status, 0) << r.output;
    const auto rows = shown_rows(r.output);
    ASSERT_EQ(rows.size(), 2u) << r.output;
    EXPECT_EQ(rows.at(5).note, "");  // the id, not the content, stands for an OFX line
    EXPECT_EQ(rows.at(6).note, "");  // the id remembered for another bank account
    spit(c.dir() / "BOOKS.IMPORTED", "801.00\tid\tX9\n");
    EXPECT_EQ(shown_rows(c.import(kOfx2, "--other 499").output).at(5).note, "imported before: skipped");
    spit(c.dir() / "BOOKS.IMPORTED", "801.00\tline\t1993-01-04\t2500.00\tSalary January\n");
    EXPECT_EQ(shown_rows(c.import(kIsoStatement, "--other 499").output).at(2).note, "imported before: skipped");
}

// A statement imported again after its first month was closed: its lines
// on file are duplicates wherever they lie, new lines in the open months
// are posted, and a new line in the closed month refuses the statement.
TEST(Import, ReimportAfterAMonthWasClosed) {
    Books b;
    ASSERT_EQ(b.import("Date,Description,Amount\n1993-01-04,Salary January,2500.00\n1993-01-09,Corner Grocer,-45.10\n",
                       "--other 499 --apply")
                  .status,
              0);
    {
        LedgerFiles F;
        OpenLedger L;
        open_ledger_files(b.dir(), "BOOKS", F, L);
        close_month(F, L);
        save_indexes(F, L);
    }
    fs::remove(b.dir() / "BOOKS.IMPORTED");  // matched by content alone
    kestest::CommandResult r = b.import(kIsoStatement, "--other 499 --apply");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("row 3, date: 1993-01-05 is in a closed month and not on file; the open months are "
                            "1993-02-01 to 1993-03-31"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("row 2"), std::string::npos) << r.output;
    EXPECT_EQ(bank_lines(b.dir()).size(), 2u);
    r = b.import("Date,Description,Amount\n1993-01-04,Salary January,2500.00\n1993-01-09,Corner Grocer,-45.10\n"
                 "1993-02-02,ATM withdrawal,-100.00\n",
                 "--other 499 --apply");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("1 transaction(s) posted, 2 line(s) already on file skipped"), std::string::npos) << r.output;
    EXPECT_EQ(bank_lines(b.dir()).size(), 3u);
    EXPECT_EQ(b.check().status, 0) << b.check().output;
}

// An OFX apply stopped at each write step in turn (the ledger's batch, then
// the remembered lines) leaves the old ledger or the new one, and a repeat
// then posts exactly what is missing.
TEST(Import, OfxApplyStoppedAtEveryWriteStep) {
    Books b;
    const fs::path start = b.dir() / "start";
    fs::create_directory(start);
    for (const auto& e : fs::directory_iterator(b.dir()))
        if (e.is_regular_file()) fs::copy_file(e.path(), start / e.path().filename());
    ImportOptions o;
    o.bankKey = "801";
    o.otherKey = "499";
    static int stopAt, steps;
    bool completed = false;
    int oldSeen = 0, newSeen = 0;
    const std::vector<std::string> none;
    std::vector<std::string> all;
    for (stopAt = 1; stopAt < 300 && !completed; ++stopAt) {
        for (const auto& e : fs::directory_iterator(b.dir()))
            if (e.is_regular_file()) fs::remove(e.path());
        for (const auto& e : fs::directory_iterator(start)) fs::copy_file(e.path(), b.dir() / e.path().filename());
        const pid_t pid = fork();
        if (pid == 0) {
            steps = 0;
            fault_injection::set_write_hook([](const char*) {
                if (++steps == stopAt) _exit(7);
            });
            LedgerFiles F;
            OpenLedger L;
            open_ledger_files(b.dir(), "BOOKS", F, L);
            F.set_sync(false);
            const ImportPlan p = plan_import(F, L, kOfx1, "", o);
            apply_import(F, L, p);
            save_remembered(b.dir() / remembered_file_name("BOOKS"), remembered_after("", p));
            _exit(0);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFEXITED(st));
        completed = WEXITSTATUS(st) == 0;
        // the next open completes or undoes the batch
        const std::vector<std::string> now = bank_lines(b.dir());
        if (all.empty() && now.size() == 3) all = now;
        if (now.empty()) ++oldSeen;
        else {
            ASSERT_EQ(now.size(), 3u) << "stopped at write step " << stopAt;
            ++newSeen;
        }
        EXPECT_EQ(b.check().status, 0) << "stopped at write step " << stopAt << "\n" << b.check().output;
        // a repeat posts what is missing: everything or nothing
        const kestest::CommandResult r = b.import(kOfx1, "--other 499 --apply");
        EXPECT_EQ(r.status, 0) << "stopped at write step " << stopAt << "\n" << r.output;
        EXPECT_EQ(bank_lines(b.dir()).size(), 3u) << "stopped at write step " << stopAt;
        for (const auto& e : fs::directory_iterator(b.dir()))
            EXPECT_EQ(e.path().string().find("$$$"), std::string::npos) << e.path() << ", stopped at write step " << stopAt;
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 1);
}

namespace {

// The bank with two lines of the statement on file, an outstanding deposit
// and an outstanding check; the statement also has a fee not on file.
struct ReconcileBooks : Books {
    ReconcileBooks() {
        LedgerFiles F;
        OpenLedger L;
        open_ledger_files(dir(), "BOOKS", F, L);
        tx(F, L, 1, 4, "801", "101", 2500, "Salary January");
        const int rent = tx(F, L, 1, 5, "401", "801", 800, "Rent office");
        TransactionRecord t = F.read_transaction(rent);
        t.checkNumber = 1017;
        change_transaction(F, L, rent, t, L.transactionDays[rent], false);
        tx(F, L, 1, 20, "801", "802", 300, "Cash paid in");
        const int grocer = tx(F, L, 1, 25, "402", "801", 45, "Corner Grocer");
        t = F.read_transaction(grocer);
        t.checkNumber = 1018;
        change_transaction(F, L, grocer, t, L.transactionDays[grocer], false);
        tx(F, L, 1, 26, "801", "802", 7, "Cash between own accounts");  // a deposit the bank would not show either
        save_indexes(F, L);
    }
};

const char* const kReconcileOfx =
    "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\n"
    "<DTSTART>19930101</DTSTART><DTEND>19930131</DTEND>\n"
    "<STMTTRN><DTPOSTED>19930106</DTPOSTED><TRNAMT>2500.00</TRNAMT><FITID>R1</FITID><NAME>SALARY</NAME></STMTTRN>\n"
    "<STMTTRN><DTPOSTED>19930108</DTPOSTED><TRNAMT>-800.00</TRNAMT><FITID>R2</FITID><CHECKNUM>1017</CHECKNUM><NAME>CHEQUE</NAME></STMTTRN>\n"
    "<STMTTRN><DTPOSTED>19930128</DTPOSTED><TRNAMT>-5.00</TRNAMT><FITID>R3</FITID><NAME>ACCOUNT FEE</NAME></STMTTRN>\n"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>2695.00</BALAMT><DTASOF>19930131</DTASOF></LEDGERBAL></STMTRS></STMTTRNRS>"
    "</BANKMSGSRSV1></OFX>\n";

// The RECONCILE screen of the real programs on 801 with the newest entries
// marked (count of them from the newest): its row 24.
std::string screen_figures(const fs::path& dir, int marks) {
    std::string keys = "{Enter}BOOKS{Enter} ARA{F6}";
    for (int i = 0; i < marks; ++i) keys += "{Enter}{Up}";
    keys += "{snap}";
    const kestest::RunResult r = kestest::run_script(kestest::bin_dir() / "KESTRL", dir, keys, {{"KESTREL_DRIVES", "C=" + dir.string()}});
    EXPECT_EQ(r.status, 0) << r.stderrText;
    if (r.snaps.empty()) return "";
    EXPECT_EQ(kes::trim_right(r.snaps[0].text(2, 1, 80)), "801.00 BANK (ASSET)") << r.snaps[0].screen();
    return r.snaps[0].text(24, 1, 80);
}

// The four figures of a row 24 ("  2955.00    307.00     45.00   2693.00") in cents.
std::vector<int64_t> figures_of(const std::string& row) {
    std::vector<int64_t> out;
    std::istringstream in(row);
    std::string w;
    while (in >> w) {
        int64_t c = 0;
        if (parse_statement_amount(w, false, &c)) out.push_back(c);
    }
    return out;
}

}  // namespace

// The reconciliation: the lines on file, the line not on file, the
// outstanding entries, and the figures the RECONCILE screen shows when those
// entries are marked there; status 3 while they differ from the statement's
// closing balance, 0 once the missing line is imported.
TEST(Import, ReconcileAgreesWithTheReconcileScreen) {
    KESTEST_NEED_PROGRAM("python3");
    ReconcileBooks b;
    const auto before = files_of(b.dir());
    kestest::CommandResult r = b.import(kReconcileOfx, "--reconcile");
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_EQ(files_of(b.dir()), before);
    EXPECT_EQ(r.output,
              "RECONCILE 801.00 BANK with the statement\n"
              "\n"
              "Statement lines on file: 2\n"
              "    3  1993-01-06  SALARY                                        2500.00\n"
              "    4  1993-01-08  CHEQUE                             1017       -800.00\n"
              "\n"
              "Statement lines not on file (--apply adds them): 1\n"
              "    5  1993-01-28  ACCOUNT FEE                                     -5.00\n"
              "\n"
              "Entries on file not on the statement (outstanding): 3\n"
              "       1993-01-20  Cash paid in                                   300.00\n"
              "       1993-01-25  Corner Grocer                      1018        -45.00\n"
              "       1993-01-26  Cash between own accounts                        7.00\n"
              "\n"
              "CURRENT                        2962.00\n"
              "OUTSTANDING DEPOSITS            307.00\n"
              "OUTSTANDING CHECKS               45.00\n"
              "STATEMENT                      2700.00\n"
              "CLOSING BALANCE                2695.00\n"
              "DIFFERENCE                       -5.00\n");
    // the screen with the same three entries marked
    const std::vector<int64_t> screen = figures_of(screen_figures(b.dir(), 3));
    EXPECT_EQ(screen, (std::vector<int64_t>{296200, 30700, 4500, 270000}));

    // a closing balance of one's own; the CSV for a spreadsheet
    r = b.import(kReconcileOfx, "--reconcile --closing-balance 2700.00 --csv");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("not on file,5,1993-01-28,ACCOUNT FEE,,-5.00\r\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("figure,,,DIFFERENCE,,0.00\r\n"), std::string::npos) << r.output;
    // read back by Python's csv reader
    spit(b.dir() / "reconcile.txt", r.output);
    const kestest::CommandResult py = kestest::run_command(
        "python3 -c 'import csv,sys; rows=list(csv.reader(open(sys.argv[1], newline=\"\"))); "
        "print(len(rows)); print([r[5] for r in rows if r[3]==\"STATEMENT\"][0]); print(rows[2][3])' " +
        q(b.dir() / "reconcile.txt"));
    EXPECT_EQ(py.output, "13\n2700.00\nCHEQUE\n");

    // a statement without its closing balance reconciles nothing
    std::string noBalance = kReconcileOfx;
    noBalance.erase(noBalance.find("<LEDGERBAL>"), noBalance.find("</LEDGERBAL>") + 12 - noBalance.find("<LEDGERBAL>"));
    r = b.import(noBalance, "--reconcile");
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("no closing balance: give it with --closing-balance AMOUNT (not reconciled)\n"),
              std::string::npos)
        << r.output;

    // the fee imported: the books agree with the statement
    ASSERT_EQ(b.import(kReconcileOfx, "--other 499 --apply").status, 0);
    r = b.import(kReconcileOfx, "--reconcile");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Statement lines on file: 3\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("STATEMENT                      2695.00\nCLOSING BALANCE                2695.00\n"
                            "DIFFERENCE                        0.00\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(figures_of(screen_figures(b.dir(), 0)), (std::vector<int64_t>{295700, 0, 0, 295700}));
}

// The rules beyond a description's words: a regular expression on the
// description or on a named column, the sign or a range of the amount, the
// check number, the first matching rule winning; a GST rule's lines split
// as the transaction form splits them; unmatched lines listed with rule
// lines that, pasted in, match them.
TEST(Import, RulesAndTheirSuggestions) {
    Books b;
    {
        LedgerFiles F;
        OpenLedger L;
        open_ledger_files(b.dir(), "BOOKS", F, L);
        add(F, L, "910", 0, "GST PAYABLE");
        save_indexes(F, L);
        std::ofstream(b.dir() / "KEST.DAT").flush();
        auto s = std::make_unique<StateBlock>();
        const SettingsExtras x = read_settings_main(*s, b.dir());
        s->gstEnabled = -1;
        s->gstRate = "10";
        s->gstLiabilityAccount = "910.00";
        write_settings(*s, x, b.dir());
    }
    spit(b.dir() / "more-rules.txt",
         "# regular expressions, signs, ranges and check numbers\n"
         "401.00 check:1000..1999\n"
         "802.00 memo:/^atm [0-9]+$/\n"
         "101.00 in /^(salary|wages) /\n"
         "499.00 out amount:-9.99..-0.01\n"
         "402.00 gst out grocer\n"
         "499.00 in refund\n");
    const std::string statement =
        "Date,Description,Amount,Memo,Check\n"
        "1993-01-04,Salary January,2500.00,,\n"       // 2: in, regular expression
        "1993-01-05,Cheque,-800.00,,1017\n"           // 3: check number in range
        "1993-01-06,Cheque,-80.00,,2017\n"            // 4: check number out of range: no rule
        "1993-01-07,Cash,-100.00,ATM 0042,\n"         // 5: the memo column
        "1993-01-08,Corner Grocer,-110.00,,\n"        // 6: GST
        "1993-01-09,Corner Grocer,-3.30,,\n"          // 7: the small amount's rule comes first
        "1993-01-10,Grocer refund,5.00,,\n"           // 8: out grocer does not hold: in refund
        "1993-01-11,Back pay wages,2.00,,\n"          // 9: the regular expression is anchored
        "1993-01-12,Coffee 1234 Main St,-4.00x,,\n";  // 10 amended below
    const std::string outOfHours = "1993-01-13,Out of hours fee,7.00,,\n";  // 11: a first word rules read otherwise
    const std::string ok = statement.substr(0, statement.rfind("1993-01-12"));
    const std::string rules = " --check-col Check --rules " + q(b.dir() / "more-rules.txt");
    kestest::CommandResult r = b.import(ok + "1993-01-12,Coffee 1234 Main St,-14.00,,\n" + outOfHours, rules);
    EXPECT_EQ(r.status, 1) << r.output;
    const auto rows = shown_rows(r.output);
    struct Want { int row; const char* to; const char* from; const char* note; };
    const Want wants[] = {
        {2, "801.00", "101.00", ""},      {3, "401.00", "801.00", "check 1017"}, {4, "?", "801.00", "check 2017; no rule matches"},
        {5, "802.00", "801.00", ""},      {6, "402.00", "801.00", "with GST"},   {7, "499.00", "801.00", ""},
        {8, "801.00", "499.00", ""},      {9, "801.00", "?", "no rule matches"}, {10, "?", "801.00", "no rule matches"},
        {11, "801.00", "?", "no rule matches"},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE("row " + std::to_string(w.row));
        ASSERT_EQ(rows.count(w.row), 1u) << r.output;
        EXPECT_EQ(rows.at(w.row).to, w.to);
        EXPECT_EQ(rows.at(w.row).from, w.from);
        EXPECT_EQ(rows.at(w.row).note, w.note);
    }
    EXPECT_NE(r.output.find("4 line(s) match no rule and there is no --other account; nothing was posted\n"
                            "rules that would match them (ACCOUNT to be replaced by an account key):\n"
                            "ACCOUNT cheque\n"
                            "ACCOUNT back pay wages\n"
                            "ACCOUNT coffee\n"
                            "ACCOUNT /out of hours fee/\n"),
              std::string::npos)
        << r.output;
    // the suggestions pasted in with an account: every line matches, and the
    // GST line is split
    std::string more = slurp(b.dir() / "more-rules.txt");
    for (const char* s : {"ACCOUNT cheque\n", "ACCOUNT back pay wages\n", "ACCOUNT coffee\n", "ACCOUNT /out of hours fee/\n"}) more += "499.00" + std::string(s).substr(7);
    spit(b.dir() / "more-rules.txt", more);
    r = b.import(ok + "1993-01-12,Coffee 1234 Main St,-14.00,,\n" + outOfHours, rules + " --apply");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("11 transaction(s) posted"), std::string::npos) << r.output;
    EXPECT_EQ(b.check().status, 0) << b.check().output;
    EXPECT_NEAR(b.balance("402"), 100.00, 0.001);   // 110.00 less the tax in it
    EXPECT_NEAR(b.balance("910"), -10.00, 0.001);   // the tax paid, against the tax payable
    EXPECT_NEAR(b.balance("499"), 3.30 - 5.00 + 80.00 + 14.00 - 2.00 - 7.00, 0.001);
    const std::vector<std::string> lines = bank_lines(b.dir());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "01-08 910.00 402.00 10.00 #0 Corner Grocer              GST"), lines.end());
    // refusals of the rules themselves
    struct Bad { const char* rule; const char* message; };
    const Bad bad[] = {
        {"401.00 /([a-z/\n", "rules line 1: '([a-z' is no regular expression"},
        {"401.00 amount:x..y\n", "rules line 1: 'amount:x..y' is no amount or range of amounts"},
        {"401.00 check:abc\n", "rules line 1: 'check:abc' is no check number or range"},
        {"401.00 gst\n", "rules line 1: no text or condition after the account"},
        {"801.00 in salary\n", "rules line 1: the account is the bank account itself"},
        {"802.00 gst in salary\n", "row 2: its rule says GST, but its account 802.00 is no income or expense account"},
    };
    for (const Bad& x : bad) {
        SCOPED_TRACE(x.rule);
        spit(b.dir() / "bad-rules.txt", x.rule);
        r = b.import("Date,Description,Amount\n1993-02-03,Salary February,10.00\n", "--other 499 --rules " + q(b.dir() / "bad-rules.txt"));
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(x.message), std::string::npos) << r.output;
    }
}

// A credit card: charges and payments, the statement's LEDGERBAL the amount
// owed in the bank's sign, an outstanding charge.
TEST(Import, ReconcileACreditCard) {
    Books b;
    {
        LedgerFiles F;
        OpenLedger L;
        open_ledger_files(b.dir(), "BOOKS", F, L);
        add(F, L, "903", 200, "CARD");
        tx(F, L, 1, 5, "402", "903", 60, "Corner Grocer");
        tx(F, L, 1, 20, "903", "801", 100, "Card payment");
        tx(F, L, 1, 27, "401", "903", 30, "Rent by card");
        save_indexes(F, L);
    }
    const std::string ofx =
        "<OFX><CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><BANKTRANLIST>\n"
        "<DTSTART>19930101</DTSTART>\n"
        "<STMTTRN><DTPOSTED>19930106</DTPOSTED><TRNAMT>-60.00</TRNAMT><FITID>C1</FITID><NAME>CORNER GROCER</NAME></STMTTRN>\n"
        "<STMTTRN><DTPOSTED>19930121</DTPOSTED><TRNAMT>100.00</TRNAMT><FITID>C2</FITID><NAME>PAYMENT THANK YOU</NAME></STMTTRN>\n"
        "<STMTTRN><DTPOSTED>19930125</DTPOSTED><TRNAMT>-15.00</TRNAMT><FITID>C3</FITID><NAME>BOOKSHOP</NAME></STMTTRN>\n"
        "</BANKTRANLIST><LEDGERBAL><BALAMT>-175.00</BALAMT></LEDGERBAL></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>\n";
    spit(b.dir() / "card.ofx", ofx);
    const kestest::CommandResult r = kestest::run_command(q(KES_LEDGERIMPORT) + " " + q(b.dir()) + " BOOKS " +
                                                          q(b.dir() / "card.ofx") + " --bank 903 --reconcile");
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("Statement lines on file: 2\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Statement lines not on file (--apply adds them): 1\n"
                            "    5  1993-01-25  BOOKSHOP                                        15.00\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Entries on file not on the statement (outstanding): 1\n"
                            "       1993-01-27  Rent by card                                    30.00\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("CURRENT                         190.00\n"
                            "OUTSTANDING CHARGES              30.00\n"
                            "OUTSTANDING PAYMENTS              0.00\n"
                            "STATEMENT                       160.00\n"
                            "CLOSING BALANCE                 175.00\n"
                            "DIFFERENCE                       15.00\n"),
              std::string::npos)
        << r.output;
}

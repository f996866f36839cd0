// Exports of a small ledger: every kind in every format against files
// written out here from the file descriptions, the DBF files read back by
// dbfread (and dBASE II by a plain reader of its own), the CDF files by
// Python's csv module; appending, the version refusal, empty ranges.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "export_fixture.h"
#include "main/export.h"
#include "platform/errors.h"

using namespace kes;
using namespace exporttest;

namespace {

std::string sp(int n) { return std::string(static_cast<size_t>(n), ' '); }
// Left-aligned text in n characters. s must not be longer than n, or sp gets a negative count and
// throws.
std::string pad(const std::string& s, int n) { return s + sp(n - static_cast<int>(s.size())); }
// Right-aligned in the 13 characters of an amount; the same limit on the length holds.
std::string n13(const std::string& s) { return sp(13 - static_cast<int>(s.size())) + s; }
const std::string Z = n13("0.00");

// An account record's fields as texts: flag, key, category, name, sign, 13 amounts.
struct AccountTexts {
    // key has 6 characters, name is padded to 30 and sign has 2, as in " 1" or "-1", so joining
    // them gives the fixed columns directly.
    std::string flag, key, cat, name, sign;
    // The opening balance or annual budget first, then the months 1 to 12.
    std::vector<std::string> amounts;
};
// leading holds the first amounts of the account; the remaining ones up to 13 are filled with
// 0.00, so quiet months need not be spelled out.
AccountTexts acc(const char* flag, const char* key, const char* cat, const char* name, const char* sign,
                 std::vector<std::string> leading) {
    AccountTexts a{flag, key, cat, pad(name, 30), sign, {}};
    for (auto& s : leading) a.amounts.push_back(n13(s));
    while (a.amounts.size() < 13) a.amounts.push_back(Z);
    return a;
}
// The records of the ledger of export_fixture.h, by hand.
std::vector<AccountTexts> expected_accounts() {
    // Each row starts with the opening balance. SALES shows 100.00 without a minus and leaves the
    // direction to its sign field. BANK has 1000.00 and then January's change, 100.00 - 40.50 =
    // 59.50, not a running balance. February's 7.00 appears although that month is still open.
    return {acc(" ", "101.00", "1", "SALES", "-1", {"0.00", "100.00"}),
            acc(" ", "401.00", "2", "RENT", " 1", {"0.00", "40.50", "7.00"}),
            acc("*", "402.00", "2", "OLD", " 1", {}),
            acc(" ", "801.00", "3", "BANK", " 1", {"1000.00", "59.50"}),
            acc(" ", "999.00", "4", "ACCUMULATED NET INCOME", "-1", {})};
}
// Months come from an even split: 1200 / 12 = 100.00 and 600 / 12 = 50.00.
std::vector<AccountTexts> expected_budgets() {
    std::vector<std::string> sales = {"1200.00"}, rent = {"600.00"};
    for (int m = 1; m <= 12; ++m) {
        sales.push_back("100.00");
        rent.push_back("50.00");
    }
    // Income and expense accounts have a row, the inactive one included. BANK and 999.00 have
    // none, so a budget export holds three records where an accounts export holds five.
    return {acc(" ", "101.00", "1", "SALES", "-1", sales), acc(" ", "401.00", "2", "RENT", " 1", rent),
            acc("*", "402.00", "2", "OLD", " 1", {})};
}
struct TxTexts { std::string date, desc, check, key, first, second; };
std::vector<TxTexts> expected_transactions() {
    const std::string b13 = sp(13);
    // A transaction gives one row for each account it names: the first key with its amount in the
    // first column, the second key with it in the second. Two full transactions and one with a
    // single account make five rows.
    return {{"93.0105", pad("JAN SALES", 30), "   1234", "801.00", n13("100.00"), b13},
            {"93.0105", pad("JAN SALES", 30), "   1234", "101.00", b13, n13("100.00")},
            {"93.0120", pad("JAN RENT", 30), sp(7), "401.00", n13("40.50"), b13},
            {"93.0120", pad("JAN RENT", 30), sp(7), "801.00", b13, n13("40.50")},
            {"93.0203", pad("FEB CASH RENT", 30), sp(7), "401.00", n13("7.00"), b13}};
}

// Quotes inside s are not doubled; the texts of this ledger contain none.
std::string q(const std::string& s) { return "\"" + s + "\""; }

// The record forms as described, for the texts above.
std::string account_line(const AccountTexts& a, ExportFormat f) {
    std::string s;
    switch (f) {
        case ExportFormat::Dbase2: case ExportFormat::Dbase3: case ExportFormat::Con: case ExportFormat::Sdf:
            // The four fixed forms share the same columns and differ in what surrounds them. SDF
            // adds the line end.
            s = a.flag + a.key + a.cat + a.name + a.sign;
            for (auto& x : a.amounts) s += x;
            return f == ExportFormat::Sdf ? s + "\r\n" : s;
        case ExportFormat::Cdf:
            s = a.flag + "," + a.key + "," + a.cat + "," + a.name + "," + a.sign;
            for (auto& x : a.amounts) s += "," + x;
            return s + "\r\n";
        case ExportFormat::Prn:
            // Flag and key touch, as do the amounts; the other fields have one blank between them.
            s = q(a.flag) + q(a.key) + " " + a.cat + " " + q(a.name) + " " + a.sign + " ";
            for (auto& x : a.amounts) s += x;
            return s + "\r\n";
        case ExportFormat::Mmf:
            // The fixed forms write the positive sign as a blank and a 1, MMF as +1, so the text
            // has to be translated here.
            s = q(a.flag) + "," + q(a.key) + "," + q(a.cat) + "," + q(a.name) + "," + q(a.sign == "-1" ? "-1" : "+1");
            for (auto& x : a.amounts) s += "," + q(x);
            return s + "\r\n";
    }
    return s;
}
std::string tx_line(const TxTexts& t, ExportFormat f) {
    // 76 characters. The dBASE forms put one blank in front, the flag of a record that is not
    // deleted.
    const std::string body = t.date + t.desc + t.check + t.key + t.first + t.second;
    switch (f) {
        case ExportFormat::Dbase2: case ExportFormat::Dbase3: return " " + body;
        case ExportFormat::Con: return body;
        case ExportFormat::Sdf: return body + "\r\n";
        case ExportFormat::Cdf:
            return t.date + "," + t.desc + "," + t.check + "," + t.key + "," + t.first + "," + t.second + "\r\n";
        case ExportFormat::Prn: {
            const std::string empty = "\"" + sp(11) + "\"";
            // PRN quotes blank fields: five blanks or eleven, plus two quotes, keep the widths of
            // 7 and 13.
            const std::string check = t.check == sp(7) ? q(sp(5)) : t.check;
            return t.date + " " + q(t.desc) + " " + check + " " + q(t.key) + (t.first == sp(13) ? empty : t.first) +
                   (t.second == sp(13) ? empty : t.second) + "\r\n";
        }
        case ExportFormat::Mmf:
            return q(t.date) + "," + q(t.desc) + "," + q(t.check) + "," + q(t.key) + "," + q(t.first) + "," +
                   q(t.second) + "\r\n";
    }
    return body;
}

// Year, month, day. A fixed date keeps the header bytes the same on whatever day the tests run.
const DbaseDate kToday{26, 3, 15};

std::string slurp(const fs::path& p) {
    // Binary, since text mode on Windows would turn CR LF into LF and stop at an end-of-file mark,
    // hiding the very bytes compared here.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    // With an empty or missing file nothing is inserted and the result is an empty string, so a
    // failed comparison also covers a file that was never written.
    s << in.rdbuf();
    return s.str();
}

struct Books {
    // Declared first, so the directory exists before the ledger is made in it and is destroyed
    // after F and L.
    kes::test::TempDir dir;
    LedgerFiles F;
    OpenLedger L;
    Books() { make_books(dir.path, F, L); }
    // Both ends of the range count, so this is the whole fiscal year.
    std::vector<TransactionExportRow> all() { return transaction_export_rows(F, L, 1, L.daysInYear); }
};

// dBASE II reserves room for 32 fields whatever the number used. dBASE III grows with them: 577
// bytes for the 17 account fields, 225 for the 6 transaction fields.
int header_length(ExportFormat f, int fields) { return f == ExportFormat::Dbase2 ? 521 : 32 * fields + 33; }

}  // namespace

// The expected body is put together by account_line and tx_line from texts, never through the
// export's own record functions, so a mistake there cannot cancel itself out.
TEST(ExportLedger, EveryKindInEveryFormatByteForByte) {
    Books b;
    const std::vector<TxTexts> txs = expected_transactions();
    for (int i = 1; i <= 7; ++i) {
        const ExportFormat f = static_cast<ExportFormat>(i);
        SCOPED_TRACE(export_menu_text(f));
        for (ExportKind kind : {ExportKind::Accounts, ExportKind::Budgets}) {
            const std::vector<AccountTexts> want = kind == ExportKind::Accounts ? expected_accounts() : expected_budgets();
            std::string body;
            for (const AccountTexts& a : want) body += account_line(a, f);
            // The account rows go through the same call for both kinds; the kind decides the rows
            // and the name of the fifth field.
            const ExportFile out = build_account_export(kind, f, true, account_export_rows(b.F, b.L, kind), kToday);
            EXPECT_EQ(out.written, static_cast<int>(want.size()));
            if (is_dbase(f)) {
                const int h = header_length(f, 17);
                // The exact size also shows that nothing follows the last record. It is asserted
                // before substr, which throws when the start lies beyond the end.
                ASSERT_EQ(out.bytes.size(), static_cast<size_t>(h) + 209 * want.size());
                EXPECT_EQ(out.bytes.substr(static_cast<size_t>(h)), body);
                EXPECT_EQ(out.bytes[0], i == 1 ? 2 : 3);
                // The count starts at byte 1 in dBASE II and at byte 4 in dBASE III. Its low byte
                // is enough for five records or fewer.
                EXPECT_EQ(static_cast<unsigned char>(out.bytes[i == 1 ? 1 : 4]), want.size());  // the record count
            } else {
                EXPECT_EQ(out.bytes, body);
            }
        }
        std::string body;
        for (const TxTexts& t : txs) body += tx_line(t, f);
        // nullopt means there is no file to append to, so a new header is made for the dBASE
        // formats.
        const ExportFile out = build_transaction_export(std::nullopt, f, false, b.all(), kToday);
        EXPECT_EQ(out.written, 5);
        if (is_dbase(f)) {
            const int h = header_length(f, 6);
            ASSERT_EQ(out.bytes.size(), static_cast<size_t>(h) + 77 * 5);
            EXPECT_EQ(out.bytes.substr(static_cast<size_t>(h)), body);
            EXPECT_EQ(out.bytes[i == 1 ? 1 : 4], 5);
        } else {
            EXPECT_EQ(out.bytes, body);
        }
    }
}

TEST(ExportLedger, DbfFilesReadByIndependentReaders) {
    KESTEST_NEED_DBFREAD();
    Books b;
    // Writes amounts the way the reader prints numbers: 40.5 stays as it is, while 100 becomes
    // 100.0. The stream's default of six significant digits is enough for the values used here.
    auto amounts = [](const std::vector<double>& v) {
        std::string s;
        const char* names[13] = {"", "PERIOD_01", "PERIOD_02", "PERIOD_03", "PERIOD_04", "PERIOD_05", "PERIOD_06",
                                 "PERIOD_07", "PERIOD_08", "PERIOD_09", "PERIOD_10", "PERIOD_11", "PERIOD_12"};
        for (int m = 0; m < 13; ++m) {
            std::ostringstream x;
            // Months beyond the given list are zero, so an empty list stands for an account
            // without any movement.
            x << (m < static_cast<int>(v.size()) ? v[static_cast<size_t>(m)] : 0.0);
            std::string t = x.str();
            if (t.find('.') == std::string::npos) t += ".0";
            s += std::string(" ") + (m == 0 ? "OPEN" : names[m]) + "=" + t;
        }
        return s;
    };
    std::string fields = "field NUMBER N 6 2\nfield CATEGORY N 1 0\nfield NAME C 30 0\nfield TYPE N 2 0\nfield OPEN N 13 2\n";
    for (int m = 1; m <= 12; ++m) fields += "field PERIOD_" + std::string(m < 10 ? "0" : "") + std::to_string(m) + " N 13 2\n";
    // The asterisk after "record" is the deletion flag, here on the inactive account. The reader
    // must still return that record, or the comparison would be one line short.
    const std::string accountRecords =
        "record - NUMBER=101.0 CATEGORY=1 NAME='SALES' TYPE=-1" + amounts({0, 100}) + "\n" +
        "record - NUMBER=401.0 CATEGORY=2 NAME='RENT' TYPE=1" + amounts({0, 40.5, 7}) + "\n" +
        "record * NUMBER=402.0 CATEGORY=2 NAME='OLD' TYPE=1" + amounts({}) + "\n" +
        "record - NUMBER=801.0 CATEGORY=3 NAME='BANK' TYPE=1" + amounts({1000, 59.5}) + "\n" +
        "record - NUMBER=999.0 CATEGORY=4 NAME='ACCUMULATED NET INCOME' TYPE=-1" + amounts({}) + "\n";
    const std::string txFields =
        "field DATE N 7 4\nfield DESCRIPT C 30 0\nfield CHECK_NO N 7 0\nfield ACCOUNT N 6 2\n"
        "field DEBIT N 13 2\nfield CREDIT N 13 2\n";
    // A blank column has to be read as None, not as zero, which is why the unused side and a
    // missing check number are exported as blanks. The date 93.0120 comes back as the number
    // 93.012.
    const std::string txRecords =
        "record - DATE=93.0105 DESCRIPT='JAN SALES' CHECK_NO=1234 ACCOUNT=801.0 DEBIT=100.0 CREDIT=None\n"
        "record - DATE=93.0105 DESCRIPT='JAN SALES' CHECK_NO=1234 ACCOUNT=101.0 DEBIT=None CREDIT=100.0\n"
        "record - DATE=93.012 DESCRIPT='JAN RENT' CHECK_NO=None ACCOUNT=401.0 DEBIT=40.5 CREDIT=None\n"
        "record - DATE=93.012 DESCRIPT='JAN RENT' CHECK_NO=None ACCOUNT=801.0 DEBIT=None CREDIT=40.5\n"
        "record - DATE=93.0203 DESCRIPT='FEB CASH RENT' CHECK_NO=None ACCOUNT=401.0 DEBIT=7.0 CREDIT=None\n";
    for (ExportFormat f : {ExportFormat::Dbase3, ExportFormat::Dbase2}) {
        const bool three = f == ExportFormat::Dbase3;
        SCOPED_TRACE(three ? "dBASE III" : "dBASE II");
        // The same two names serve both rounds, so the second round also shows that writing
        // replaces an existing file.
        const fs::path a = b.dir.path / "ACC.DBF", t = b.dir.path / "TRN.DBF";
        write_export_file(a, build_account_export(ExportKind::Accounts, f, true,
                                                  account_export_rows(b.F, b.L, ExportKind::Accounts), kToday).bytes);
        write_export_file(t, build_transaction_export(std::nullopt, f, true, b.all(), kToday).bytes);
        const std::string head = std::string("version ") + (three ? "3" : "2") + "\n";
        // 577 is 32 * 17 + 33. The field and record lines are the same for both versions; the
        // differences lie in the version and the header length.
        EXPECT_EQ(read_with(three ? "dbf" : "dbf2", a),
                  head + "records 5 5\nlengths " + (three ? "577" : "521") + " 209\n" + fields + accountRecords);
        EXPECT_EQ(read_with(three ? "dbf" : "dbf2", t),
                  head + "records 5 5\nlengths " + (three ? "225" : "521") + " 77\n" + txFields + txRecords);
    }
}

TEST(ExportLedger, CdfReadByPythonsCsv) {
    KESTEST_NEED_PROGRAM("python3");
    Books b;
    const fs::path a = b.dir.path / "ACC.CDF", t = b.dir.path / "TRN.CDF";
    write_export_file(a, build_account_export(ExportKind::Budgets, ExportFormat::Cdf, true,
                                              account_export_rows(b.F, b.L, ExportKind::Budgets), kToday).bytes);
    write_export_file(t, build_transaction_export(std::nullopt, ExportFormat::Cdf, true, b.all(), kToday).bytes);
    // Builds the line for a row of text cells in the form of a Python list with single quotes.
    // This works as long as no cell contains a quote or a backslash.
    auto row = [](const std::vector<std::string>& cells) {
        std::string s = "row " + std::to_string(cells.size()) + " [";
        for (size_t i = 0; i < cells.size(); ++i) s += (i ? ", '" : "'") + cells[i] + "'";
        return s + "]\n";
    };
    std::string want;
    for (const AccountTexts& x : expected_budgets()) {
        std::vector<std::string> cells = {x.flag, x.key, x.cat, x.name, x.sign};
        // Five leading texts and 13 amounts give 18 cells. They keep their padding, because the
        // csv module does not strip blanks.
        cells.insert(cells.end(), x.amounts.begin(), x.amounts.end());
        want += row(cells);
    }
    EXPECT_EQ(read_with("cdf", a), want);
    want.clear();
    // Six cells a row; a blank check number or amount is a cell of blanks, not an empty one.
    for (const TxTexts& x : expected_transactions()) want += row({x.date, x.desc, x.check, x.key, x.first, x.second});
    EXPECT_EQ(read_with("cdf", t), want);
}

TEST(ExportLedger, TransactionsAppendedToOneFile) {
    Books b;
    // Splits the year at the last day of January. The second range starts at jan + 1, since both
    // ends of a range are included and a shared day would be exported twice.
    const int jan = b.L.monthEnds[1];
    const auto january = transaction_export_rows(b.F, b.L, 1, jan);
    const auto february = transaction_export_rows(b.F, b.L, jan + 1, b.L.daysInYear);
    // Two January transactions with two accounts each give four rows, the February one with a
    // single account gives one.
    ASSERT_EQ(january.size(), 4u);
    ASSERT_EQ(february.size(), 1u);
    const std::vector<TxTexts> all = expected_transactions();
    // SDF: one file with both runs' lines
    const fs::path sdf = b.dir.path / "T.SDF";
    // The file does not exist yet, so this first run also covers appending to nothing.
    write_export_file(sdf, build_transaction_export(read_existing_export(sdf), ExportFormat::Sdf, true, january, kToday).bytes);
    // The existing bytes are read, extended in memory and written back whole; the writing step
    // itself does not append.
    write_export_file(sdf, build_transaction_export(read_existing_export(sdf), ExportFormat::Sdf, true, february, kToday).bytes);
    std::string want;
    for (const TxTexts& t : all) want += tx_line(t, ExportFormat::Sdf);
    EXPECT_EQ(slurp(sdf), want);
    // dBASE: one header whose count is the sum, read back as five records
    for (ExportFormat f : {ExportFormat::Dbase3, ExportFormat::Dbase2}) {
        const fs::path dbf = b.dir.path / (f == ExportFormat::Dbase3 ? "T3.DBF" : "T2.DBF");
        write_export_file(dbf, build_transaction_export(read_existing_export(dbf), f, true, january, kToday).bytes);
        // The second run gets a later date, so the check below can tell which run's date stands in
        // the header.
        write_export_file(dbf, build_transaction_export(read_existing_export(dbf), f, true, february, {27, 4, 1}).bytes);
        const std::string bytes = slurp(dbf);
        // 4 + 1: the new rows are added to the count already in the header.
        EXPECT_EQ(dbase_record_count(bytes, f), 5u);
        std::string records;
        for (const TxTexts& t : all) records += tx_line(t, f);
        const size_t h = static_cast<size_t>(header_length(f, 6));
        // The four old records and the new one follow each other directly, with no second header
        // between them.
        EXPECT_EQ(bytes.substr(h), records);
        // the date is the last run's
        if (f == ExportFormat::Dbase3) EXPECT_EQ(bytes.substr(1, 3), "\x1b\x04\x01");
        else EXPECT_EQ(bytes.substr(3, 3), "\x04\x01\x1b");
    }
    // a file of another program ending in an end-of-file mark: the records
    // follow the last record, not the mark
    std::string eof = slurp(sdf) + "\x1a";
    const ExportFile more = build_transaction_export(eof, ExportFormat::Sdf, true, february, kToday);
    // The old mark is gone and no new one is put at the end.
    EXPECT_EQ(more.bytes, want + tx_line(all[4], ExportFormat::Sdf));
    // both dBASE files in the independent readers: five records each
    KESTEST_NEED_DBFREAD();
    for (const char* how : {"dbf", "dbf2"}) {
        // how is a char pointer, so one side is made a std::string; comparing two pointers would
        // test addresses.
        const std::string read = read_with(how, b.dir.path / (how == std::string("dbf") ? "T3.DBF" : "T2.DBF"));
        EXPECT_NE(read.find("records 5 5\n"), std::string::npos) << how << ": " << read;
    }
}

// build_transaction_export works on bytes and returns a status, and writing is a separate call. A
// caller must look at the status before passing the bytes to write_export_file.
TEST(ExportLedger, DbaseVersionMismatchIsRefusedAndLeavesTheFileAlone) {
    Books b;
    const auto rows = b.all();
    const std::string two = build_transaction_export(std::nullopt, ExportFormat::Dbase2, true, rows, kToday).bytes;
    const std::string three = build_transaction_export(std::nullopt, ExportFormat::Dbase3, true, rows, kToday).bytes;
    // The first byte of the existing content, 2 or 3, tells its version; a mismatch is reported in
    // either direction.
    EXPECT_EQ(build_transaction_export(two, ExportFormat::Dbase3, true, rows, kToday).status,
              ExportStatus::WrongDbaseVersion);
    EXPECT_EQ(build_transaction_export(three, ExportFormat::Dbase2, true, rows, kToday).status,
              ExportStatus::WrongDbaseVersion);
    // any other first byte, or an empty file, is taken
    EXPECT_EQ(build_transaction_export(std::string(), ExportFormat::Dbase3, true, rows, kToday).status, ExportStatus::Ready);
    // Appending to an empty file gives the same bytes as making a new one, header included.
    EXPECT_EQ(build_transaction_export(std::string(), ExportFormat::Dbase3, true, rows, kToday).bytes, three);
    // written counts the rows of this run, not the ten records the file holds afterwards.
    EXPECT_EQ(build_transaction_export(three, ExportFormat::Dbase3, true, rows, kToday).written, 5);
    // a dBASE II count cannot pass 65535
    std::string full = two;
    // Changes just the header, so the limit is judged by the stored count and not by the length of
    // the file: 65534 + 5 = 65539 is above 65535.
    dbase_set_count(full, ExportFormat::Dbase2, 65534, kToday);
    EXPECT_EQ(build_transaction_export(full, ExportFormat::Dbase2, true, rows, kToday).status, ExportStatus::DbaseFull);
}

TEST(ExportLedger, DateRangesAndYears) {
    Books b;
    // a range without transactions, though later ones exist: no records
    const int jan5 = fiscal_day(1, 5, 1, 28), jan20 = fiscal_day(1, 20, 1, 28);
    // The range lies between two days with transactions and leaves out both, so it must not reach
    // forward to the next one.
    EXPECT_TRUE(transaction_export_rows(b.F, b.L, jan5 + 1, jan20 - 1).empty());
    // No rows still make a complete dBASE file: a header of 225 bytes with a count of zero.
    const ExportFile none = build_transaction_export(std::nullopt, ExportFormat::Dbase3, true, {}, kToday);
    EXPECT_EQ(none.written, 0);
    EXPECT_EQ(none.bytes.size(), 225u);
    EXPECT_EQ(none.bytes[4], 0);
    // inclusive ends
    EXPECT_EQ(transaction_export_rows(b.F, b.L, jan5, jan20).size(), 4u);
    // A range of one day is valid and gives both sides of the rent payment.
    EXPECT_EQ(transaction_export_rows(b.F, b.L, jan20, jan20).size(), 2u);
    const TransactionSpan span = transaction_span(b.F, b.L);
    EXPECT_TRUE(span.any);
    EXPECT_EQ(span.oldestDate, "01-05");
    EXPECT_EQ(span.newestDate, "02-03");

    // a July-to-June year: January lies in the second calendar year
    kes::test::TempDir d;
    LedgerFiles F;
    OpenLedger L;
    // The year ends on 30 June 1994, so July to December belong to 1993 and January to June to
    // 1994.
    create_ledger(d.path, "JY", new_ledger_spec("JULY YEAR", 6, 30, 94), F, L);
    F.set_sync(false);
    kes::test::add(F, L, "801", 10, "BANK");
    kes::test::tx(F, L, 7, 15, "801", "", 1);
    kes::test::tx(F, L, 8, 15, "801", "", 2);
    // Closes July to December before the January transaction is recorded.
    for (int m = 1; m <= 6; ++m) close_month(F, L);
    kes::test::tx(F, L, 1, 10, "801", "", 3);
    const auto rows = transaction_export_rows(F, L, 1, L.daysInYear);
    ASSERT_EQ(rows.size(), 3u);
    // The two-digit year is worked out for each row from its place in the fiscal year: the July
    // row gets 93 and the January row, in the same ledger, 94.
    EXPECT_EQ(export_date_text(rows[0].year2, rows[0].month, rows[0].day), "93.0715");
    EXPECT_EQ(export_date_text(rows[2].year2, rows[2].month, rows[2].day), "94.0110");
    // the newest beyond the year end: the year-end date and its day
    kes::test::TempDir e;
    LedgerFiles G;
    OpenLedger M;
    kes::test::make_ledger(e.path, "NY", G, M);
    kes::test::add(G, M, "801", 10, "BANK");
    // Eleven months are closed first so that the December transaction can be recorded before the
    // twelfth close ends the year.
    for (int m = 1; m <= 11; ++m) close_month(G, M);
    kes::test::tx(G, M, 12, 30, "801", "", 1);
    close_month(G, M);  // the year closed: the next January open for entry
    TransactionRecord next4;
    next4.date = "01-04";
    next4.firstKey = "801.00";
    next4.amount = 2;
    next4.description = "NEXT YEAR";
    // Day 4 of the next year is written as 4 plus the days of this year, so it lies beyond the
    // year end. The assertion makes sure it was recorded, as the checks below would prove nothing
    // without it.
    ASSERT_GT(record_transaction(G, M, next4, 4 + M.daysInYear, false), 0);
    const TransactionSpan next = transaction_span(G, M);
    // The newest date is held back to the year end although a later transaction exists. Date and
    // day have to agree, because the day is then used as the end of the range.
    EXPECT_EQ(next.newestDate, "12-31");
    EXPECT_EQ(next.lastDay, M.daysInYear);
    // The row of 30 December; the January one lies after lastDay and is left out.
    EXPECT_EQ(transaction_export_rows(G, M, next.firstDay, next.lastDay).size(), 1u);
}

TEST(ExportLedger, BudgetsWithoutABudgetRecordAreSplitEvenly) {
    Books b;
    const int rec = b.L.accountRecords[lookup_account_key(b.L, "402.00")];
    AccountRecord r = b.F.read_account(rec);
    r.budgetOrOpening = 100;
    // Zero stands for no monthly budget record, so the months must be derived from the annual
    // figure set above.
    r.budgetRecord = 0;
    b.F.write_account(rec, r);
    const auto rows = account_export_rows(b.F, b.L, ExportKind::Budgets);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].first, 100);
    // 100 / 12 is 8.333, rounded to 8.33 for the first eleven months.
    for (int m = 1; m <= 11; ++m) EXPECT_EQ(export_number(rows[2].periods[static_cast<size_t>(m)], 13), n13("8.33"));
    // The last month takes what is left, 100 - 11 * 8.33 = 8.37, so the twelve months add up to
    // the annual budget.
    EXPECT_EQ(export_number(rows[2].periods[12], 13), n13("8.37"));
}

TEST(ExportLedger, AFailedWriteLeavesNoFile) {
    Books b;
    const fs::path blocker = b.dir.path / "NOTADIR";
    // The stream is a temporary, closed at the end of this statement. What remains is an ordinary
    // file, so no path below it can be created.
    std::ofstream(blocker) << "x";
    const fs::path target = blocker / "ACC.SDF";
    try {
        write_export_file(target, "data");
        // Without this the test would pass when no error is thrown at all.
        FAIL() << "no error";
    } catch (const DosError& e) {
        // The failure must arrive as a DosError with this code; an exception of another type would
        // leave the test as an unexpected one.
        EXPECT_EQ(e.code, kErrFileNotFound);
    }
    // a temporary left by a stopped run goes with the next export
    const fs::path file = b.dir.path / "ACC.SDF";
    // The temporary has the full name of the target with .$$$ added, so it lies in the same
    // directory.
    std::ofstream(b.dir.path / "ACC.SDF.$$$") << "half";
    write_export_file(file, "whole");
    // Exactly the new text: the half-written content must neither stay in front of it nor block
    // the export.
    EXPECT_EQ(slurp(file), "whole");
    EXPECT_FALSE(fs::exists(b.dir.path / "ACC.SDF.$$$"));
}

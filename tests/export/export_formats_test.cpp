// The export formats as plain functions: the number rule, the field texts,
// the field lists, the records of each format and the dBASE headers, each
// against text and bytes written out here from the file descriptions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/export_formats.h"

using namespace kes;

namespace {

// n must not be negative: the cast to size_t would turn -1 into a huge length and the string
// constructor would throw.
std::string sp(int n) { return std::string(static_cast<size_t>(n), ' '); }

// Little-endian bytes and zero runs for the hand-written headers.
struct Bytes {
    // The bytes built so far. Each method appends here and returns the object, so a header reads
    // as one chain in file order.
    std::string b;
    // Keeps the low eight bits of v, so values above 127, such as the 185 and 170 of an address,
    // go in as single bytes even where char is signed.
    Bytes& u8(int v) { b.push_back(static_cast<char>(v)); return *this; }
    // Low byte first: 43705 is 0xAAB9, which appends 185 and then 170.
    Bytes& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes& zeros(int n) { b.append(static_cast<size_t>(n), '\0'); return *this; }
    // Fills a name out to n bytes with zeros, so PERIOD_01 in 11 bytes gets two of them. A name
    // longer than n would give zeros a negative count and throw.
    Bytes& name(const std::string& s, int n) { b += s; return zeros(n - static_cast<int>(s.size())); }
};

}  // namespace

// Pins the rules that meet in one number: rounding to two decimals, no leading zero below 1, no
// minus sign on a value that rounds to zero, and nines across the whole width when the text does
// not fit.
TEST(ExportNumbers, TheNumberRule) {
    // The same rule is tried at width 13 for amounts and at width 7, where 12345.50 needs eight
    // characters and so turns into seven nines.
    struct Case { double v; int width; const char* text; };
    const Case cases[] = {
        {0.004, 13, "         0.00"},  // below half a cent
        {0, 13, "         0.00"},
        {-0.004, 13, "         0.00"},
        {0.005, 13, "          .01"},  // half a cent and up: the point first
        {0.5, 13, "          .50"},
        {-0.5, 13, "         -.50"},
        {-12.345, 13, "       -12.35"},
        {12.344, 13, "        12.34"},
        {100, 13, "       100.00"},
        {1234567.891, 13, "   1234567.89"},
        {9999999999.994, 13, "9999999999.99"},  // 13 characters exactly
        {9999999999.995, 13, "9999999999999"},  // rounds up to 14
        {10000000000.0, 13, "9999999999999"},
        {-1000000000.0, 13, "9999999999999"},   // the sign makes it 14
        {1e20, 13, "9999999999999"},
        {1234.5, 7, "1234.50"},
        {12345.5, 7, "9999999"},
    };
    // The value is streamed into the message because a failure in a loop would not otherwise tell
    // which case it was.
    for (const Case& c : cases) EXPECT_EQ(export_number(c.v, c.width), c.text) << c.v;
}

TEST(ExportNumbers, DateAndCheckNumberTexts) {
    // The date is a number with the year before the point and month and day as four decimals: 93,
    // 12, 21 gives 93.1221. Month and day keep their leading zeros, and a one-digit year is padded
    // on the left to hold the width of 7.
    EXPECT_EQ(export_date_text(93, 12, 21), "93.1221");
    EXPECT_EQ(export_date_text(93, 1, 5), "93.0105");
    EXPECT_EQ(export_date_text(5, 1, 5), " 5.0105");
    EXPECT_EQ(export_date_text(0, 1, 5), "  .0105");  // the year 2000: below 1 starts with the point
    // A transaction without a check number has 0 here and gives blanks, not a zero. Anything below
    // 1 counts as none, as the 0.5 on the next line shows.
    EXPECT_EQ(export_check_text(0), sp(7));
    EXPECT_EQ(export_check_text(0.5), sp(7));
    EXPECT_EQ(export_check_text(1), "      1");
    EXPECT_EQ(export_check_text(1234), "   1234");
    // The largest number that fits: as 1234567.00 it takes exactly ten characters. One digit more
    // makes eleven and gives nines.
    EXPECT_EQ(export_check_text(1234567), "1234567");
    EXPECT_EQ(export_check_text(12345678), "9999999");  // wider than 10 with its decimals
}

TEST(ExportFields, NamesWidthsAndRecordLengths) {
    const std::vector<ExportField> a = export_fields(ExportKind::Accounts, true);
    // An assertion that stops the test, since the lines below index up to a[16] and would read
    // past the end of a shorter list.
    ASSERT_EQ(a.size(), 17u);
    EXPECT_EQ(a[0].name, "NUMBER");
    EXPECT_EQ(a[4].name, "OPEN");
    // The accounts and budgets layouts share their field list except for this fifth name, which
    // labels the amount in front of the twelve periods.
    EXPECT_EQ(export_fields(ExportKind::Budgets, true)[4].name, "ANNUAL");
    EXPECT_EQ(a[5].name, "PERIOD_01");
    // Periods 9 and 10 are both checked because the zero in front of the month number ends between
    // them.
    EXPECT_EQ(a[13].name, "PERIOD_09");
    EXPECT_EQ(a[14].name, "PERIOD_10");
    EXPECT_EQ(a[16].name, "PERIOD_12");
    EXPECT_EQ(a[2].type, 'C');
    EXPECT_EQ(a[3].width, 2);
    // One byte for the deletion flag, then 6 + 1 + 30 + 2 for number, category, name and type,
    // then 13 amounts of 13: 1 + 39 + 169 = 209. The flag is part of the record length but not one
    // of the 17 fields.
    EXPECT_EQ(export_record_length(ExportKind::Accounts), 209);
    // The flag byte again, then 7 + 30 + 7 + 6 + 13 + 13 = 76.
    EXPECT_EQ(export_record_length(ExportKind::Transactions), 77);
    // The second argument chooses the names of the two amount columns, DEBIT and CREDIT or TO and
    // FROM. Order and widths stay the same, which is what lets files of either notation be
    // appended to.
    const std::vector<ExportField> dc = export_fields(ExportKind::Transactions, true);
    const std::vector<ExportField> tf = export_fields(ExportKind::Transactions, false);
    EXPECT_EQ(dc[4].name + "," + dc[5].name, "DEBIT,CREDIT");
    EXPECT_EQ(tf[4].name + "," + tf[5].name, "TO,FROM");
    EXPECT_EQ(tf[0].name + tf[1].name + tf[2].name + tf[3].name, "DATEDESCRIPTCHECK_NOACCOUNT");
    // Four decimals, unlike the two of the amounts, because they hold month and day.
    EXPECT_EQ(tf[0].decimals, 4);
}

TEST(ExportFormats, MenuTextsAndExtensions) {
    // The order follows the values of ExportFormat, which the loop casts from 1 to 7, so entry i -
    // 1 belongs to format i. Reordering the enum breaks this test.
    const char* menus[] = {"2DBASE 2 (DBF)", "3DBASE 3 (DBF)", "SSTANDARD (SDF)", "CCONTINUOUS (CON)",
                           "MMAIL MERGE (MMF)", "DCOMMA DELIMITED (CDF)", "PSPREADSHEET (PRN)"};
    const char* exts[] = {"DBF", "DBF", "SDF", "CON", "MMF", "CDF", "PRN"};
    for (int i = 1; i <= 7; ++i) {
        // STREQ compares the characters; EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ(export_menu_text(static_cast<ExportFormat>(i)), menus[i - 1]);
        EXPECT_STREQ(export_extension(static_cast<ExportFormat>(i)), exts[i - 1]);
    }
}

// One inactive liability account and one side of a transaction in every
// record form, written out by hand.
TEST(ExportFormats, RecordsInEveryForm) {
    // Months are counted from 1 in periods, and the months left unset here are expected to come
    // out as 0.00.
    AccountExportRow a;
    a.inactive = true;
    a.key = "901.00";
    a.category = 4;
    a.description = "LOAN";
    a.first = 400;
    a.periods[1] = -12.345;
    a.periods[2] = 0.5;
    const std::string name = "LOAN" + sp(26);
    const std::string zero = sp(9) + "0.00";
    // Three different paddings give the same width of 13: seven blanks before the six characters
    // of 400.00 and of -12.35, ten before the three of .50.
    std::string amounts = sp(7) + "400.00" + sp(7) + "-12.35" + sp(10) + ".50";
    for (int m = 3; m <= 12; ++m) amounts += zero;
    // The fields without separators: flag, key, category, name, sign, amounts. The asterisk for an
    // inactive account stands in the dBASE deletion flag, so a dBASE program sees the record as
    // deleted.
    const std::string fixed = "*901.004" + name + "-1" + amounts;
    ASSERT_EQ(fixed.size(), 209u);
    EXPECT_EQ(account_record(a, ExportFormat::Dbase2), fixed);
    EXPECT_EQ(account_record(a, ExportFormat::Dbase3), fixed);
    // SDF is the fixed record with a line end. CON below has none, so its records can be told
    // apart by length alone.
    EXPECT_EQ(account_record(a, ExportFormat::Sdf), fixed + "\r\n");
    EXPECT_EQ(account_record(a, ExportFormat::Con), fixed);
    // CDF puts commas between the fields but keeps the padding and uses no quotes.
    std::string cdf = "*,901.00,4," + name + ",-1," + sp(7) + "400.00," + sp(7) + "-12.35," + sp(10) + ".50";
    for (int m = 3; m <= 12; ++m) cdf += "," + zero;
    EXPECT_EQ(account_record(a, ExportFormat::Cdf), cdf + "\r\n");
    // PRN quotes the texts and leaves numbers bare. Flag and key stand against each other with no
    // blank between, and the amounts run together, parted by their own padding.
    EXPECT_EQ(account_record(a, ExportFormat::Prn), "\"*\"\"901.00\" 4 \"" + name + "\" -1 " + amounts + "\r\n");
    // MMF quotes each field, numbers included, and separates them with commas.
    std::string mmf = "\"*\",\"901.00\",\"4\",\"" + name + "\",\"-1\",\"" + sp(7) + "400.00\",\"" + sp(7) + "-12.35\",\"" +
                      sp(10) + ".50\"";
    for (int m = 3; m <= 12; ++m) mmf += ",\"" + zero + "\"";
    EXPECT_EQ(account_record(a, ExportFormat::Mmf), mmf + "\r\n");
    a.inactive = false;
    a.category = 3;
    // An active account has a blank in the flag, still quoted, so the columns after it do not
    // move.
    EXPECT_EQ(account_record(a, ExportFormat::Mmf).substr(0, 32), "\" \",\"901.00\",\"3\",\"LOAN          ");
    // The name starts at offset 18 and its 30 characters end at 48; a quote and a comma follow, so
    // the sign field begins at 50. MMF writes the plus sign out for an asset account.
    EXPECT_EQ(account_record(a, ExportFormat::Mmf).substr(50, 5), "\"+1\",");
    EXPECT_EQ(account_record(a, ExportFormat::Prn).substr(0, 14), "\" \"\"901.00\" 3 ");

    TransactionExportRow t;
    t.year2 = 93;
    t.month = 12;
    t.day = 21;
    t.description = "OFFICE CHAIR";
    t.checkNumber = 1234;
    t.key = "401.00";
    // Side 2 puts the amount in the second amount column and leaves the first blank; side 1,
    // further down, does the opposite.
    t.side = 2;
    t.amount = 250.5;
    const std::string desc = "OFFICE CHAIR" + sp(18);
    const std::string amt = sp(7) + "250.50";
    const std::string body = "93.1221" + desc + "   1234" + "401.00" + sp(13) + amt;
    // 76 is the 77 of the dBASE record less its flag byte, which the two dBASE forms add as a
    // leading blank.
    ASSERT_EQ(body.size(), 76u);
    EXPECT_EQ(transaction_record(t, ExportFormat::Dbase2), " " + body);
    EXPECT_EQ(transaction_record(t, ExportFormat::Dbase3), " " + body);
    EXPECT_EQ(transaction_record(t, ExportFormat::Sdf), body + "\r\n");
    EXPECT_EQ(transaction_record(t, ExportFormat::Con), body);
    EXPECT_EQ(transaction_record(t, ExportFormat::Cdf), "93.1221," + desc + ",   1234,401.00," + sp(13) + "," + amt + "\r\n");
    // In PRN a blank amount becomes a quoted text of 11 blanks. With its quotes it still takes 13
    // characters, so the columns stay aligned.
    EXPECT_EQ(transaction_record(t, ExportFormat::Prn),
              "93.1221 \"" + desc + "\"    1234 \"401.00\"\"" + sp(11) + "\"" + amt + "\r\n");
    EXPECT_EQ(transaction_record(t, ExportFormat::Mmf),
              "\"93.1221\",\"" + desc + "\",\"   1234\",\"401.00\",\"" + sp(13) + "\",\"" + amt + "\"\r\n");
    t.side = 1;
    t.checkNumber = 0;
    // A missing check number follows the same idea: five blanks in quotes make up the seven
    // characters of the number.
    EXPECT_EQ(transaction_record(t, ExportFormat::Prn),
              "93.1221 \"" + desc + "\" \"     \" \"401.00\"" + amt + "\"" + sp(11) + "\"\r\n");
    EXPECT_EQ(transaction_record(t, ExportFormat::Sdf), "93.1221" + desc + sp(7) + "401.00" + amt + sp(13) + "\r\n");
}

TEST(ExportHeaders, DbaseTwoAndThreeByHand) {
    const DbaseDate today{26, 3, 15};
    // dBASE II, the accounts' 17 fields, 5 records
    Bytes two;
    // The eight bytes before the fields: version, a two-byte record count, the date as month, day,
    // year, and the record length. dBASE III below stores the date as year, month, day.
    two.u8(2).u16(5).u8(3).u8(15).u8(26).u16(209);
    const char* names[17] = {"NUMBER",    "CATEGORY",  "NAME",      "TYPE",      "OPEN",      "PERIOD_01",
                             "PERIOD_02", "PERIOD_03", "PERIOD_04", "PERIOD_05", "PERIOD_06", "PERIOD_07",
                             "PERIOD_08", "PERIOD_09", "PERIOD_10", "PERIOD_11", "PERIOD_12"};
    const char types[17] = {'N', 'N', 'C', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N'};
    const int widths[17] = {6, 1, 30, 2, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13};
    const int decimals[17] = {2, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    // data addresses: 43705 (185, 170), then each previous address + width
    const int addresses[17] = {43705, 43711, 43712, 43742, 43744, 43757, 43770, 43783, 43796,
                               43809, 43822, 43835, 43848, 43861, 43874, 43887, 43900};
    // Each field takes 16 bytes: 11 of name, then type, width, a two-byte address and decimals.
    for (int i = 0; i < 17; ++i) two.name(names[i], 11).u8(types[i]).u8(widths[i]).u16(addresses[i]).u8(decimals[i]);
    // After the end mark the room of the unused fields, up to 32, is filled with zeros. The header
    // is therefore 8 + 32 * 16 + 1 = 521 bytes for any field list.
    two.u8(13).zeros(16 * (32 - 17));
    ASSERT_EQ(two.b.size(), 521u);
    // Offsets 13 and 14 within the first field are its address, checked on their own so that a
    // swapped byte order shows plainly.
    EXPECT_EQ(static_cast<unsigned char>(two.b[8 + 13]), 185);
    EXPECT_EQ(static_cast<unsigned char>(two.b[8 + 14]), 170);
    EXPECT_EQ(dbase_header(ExportFormat::Dbase2, export_fields(ExportKind::Accounts, true), 5, today), two.b);

    // dBASE III, the transactions' 6 fields, TO and FROM, no records yet
    Bytes three;
    // The record count takes four bytes here, written as two halves. The header length 32 * 6 + 33
    // is 225, and the 20 zeros bring this first block to 32 bytes.
    three.u8(3).u8(26).u8(3).u8(15).u16(0).u16(0).u16(32 * 6 + 33).u16(77).zeros(20);
    struct F { const char* name; char type; int address, width, decimals; };
    const F fields[6] = {{"DATE", 'N', 43705, 7, 4},    {"DESCRIPT", 'C', 43712, 30, 0}, {"CHECK_NO", 'N', 43742, 7, 0},
                         {"ACCOUNT", 'N', 43749, 6, 2}, {"TO", 'N', 43755, 13, 2},       {"FROM", 'N', 43768, 13, 2}};
    // Each field takes 32 bytes. The address has four bytes of which the upper two are zero, and
    // it comes before the width, not after it as in dBASE II.
    for (const F& f : fields) three.name(f.name, 11).u8(f.type).u16(f.address).u16(0).u8(f.width).u8(f.decimals).zeros(14);
    three.u8(13);
    ASSERT_EQ(three.b.size(), 225u);
    EXPECT_EQ(dbase_header(ExportFormat::Dbase3, export_fields(ExportKind::Transactions, false), 0, today), three.b);

    // the count and date rewritten at the end of a transaction export
    std::string file = three.b + "x";
    // 300 is 0x012C, so the count becomes 2C 01 00 00; a count above 255 shows that the upper byte
    // is written too.
    dbase_set_count(file, ExportFormat::Dbase3, 300, {27, 1, 2});
    // The length 8 has to be given: built from the bare literal, the string would end at the first
    // zero byte.
    EXPECT_EQ(file.substr(0, 8), std::string("\x03\x1b\x01\x02\x2c\x01\x00\x00", 8));
    // The byte added after the header stands for records, which the rewrite must leave untouched.
    EXPECT_EQ(file.substr(8), three.b.substr(8) + "x");
    EXPECT_EQ(dbase_record_count(file, ExportFormat::Dbase3), 300u);
    std::string file2 = two.b;
    // 258 is 0x0102, giving 02 01, and the date follows as month, day, year.
    dbase_set_count(file2, ExportFormat::Dbase2, 258, {27, 1, 2});
    EXPECT_EQ(file2.substr(0, 6), std::string("\x02\x02\x01\x01\x02\x1b", 6));
    EXPECT_EQ(dbase_record_count(file2, ExportFormat::Dbase2), 258u);
}

// Appending transactions is allowed only to a file of their record layout:
// the header written here, whatever its count and date, and field names of
// the other notation; not the accounts layout, a changed width or type, or
// a file cut inside its header.
TEST(DbaseHeaders, LayoutOfAnExistingFileAgainstTheTransactionFields) {
    for (ExportFormat f : {ExportFormat::Dbase2, ExportFormat::Dbase3}) {
        SCOPED_TRACE(f == ExportFormat::Dbase2 ? "dBASE II" : "dBASE III");
        const auto fields = export_fields(ExportKind::Transactions, false);
        const std::string own = dbase_header(f, fields, 7, {93, 12, 21});
        EXPECT_TRUE(dbase_layout_matches(own, f, fields));
        // Bytes after the header are not part of the comparison, so a file that already holds
        // records matches as well.
        EXPECT_TRUE(dbase_layout_matches(own + std::string(77, ' '), f, fields));
        EXPECT_TRUE(dbase_layout_matches(dbase_header(f, export_fields(ExportKind::Transactions, true), 0, {}), f, fields));
        EXPECT_FALSE(dbase_layout_matches(dbase_header(f, export_fields(ExportKind::Accounts, false), 39, {}), f, fields));
        auto wider = fields;
        // Field 1 is DESCRIPT; one character more would shift each column after it.
        wider[1].width = 31;
        EXPECT_FALSE(dbase_layout_matches(dbase_header(f, wider, 0, {}), f, fields));
        auto text = fields;
        text[2].type = 'C';
        EXPECT_FALSE(dbase_layout_matches(dbase_header(f, text, 0, {}), f, fields));
        auto fewer = fields;
        fewer.pop_back();
        EXPECT_FALSE(dbase_layout_matches(dbase_header(f, fewer, 0, {}), f, fields));
        // Forty bytes less leaves 185 of 225 in dBASE III, inside the last field. In dBASE II it
        // leaves 481 of 521, which still holds the six fields but not the whole fixed header.
        EXPECT_FALSE(dbase_layout_matches(own.substr(0, own.size() - 40), f, fields));
    }
    // a dBASE III header written out by hand: DATE N 7.4, DESCRIPT C 30,
    // CHECK_NO N 7, ACCOUNT N 6.2, TO N 13.2, FROM N 13.2 (header 225, record 77)
    std::string hand(225, '\0');
    // Date, count and field addresses stay zero in this header and it must still match, so the
    // comparison cannot depend on them.
    hand[0] = 3;
    // The low byte of the header length; the high byte at offset 9 stays zero because 225 is below
    // 256.
    hand[8] = static_cast<char>(225);
    hand[10] = 77;
    const struct { const char* name; char type; int width, decimals; } cols[] = {
        {"DATE", 'N', 7, 4}, {"DESCRIPT", 'C', 30, 0}, {"CHECK_NO", 'N', 7, 0},
        {"ACCOUNT", 'N', 6, 2}, {"TO", 'N', 13, 2}, {"FROM", 'N', 13, 2}};
    for (int i = 0; i < 6; ++i) {
        const size_t at = 32 + 32 * static_cast<size_t>(i);
        // Replaces as many bytes as the name has, so the string keeps its 225 bytes and the rest
        // of the name stays zero.
        hand.replace(at, std::string(cols[i].name).size(), cols[i].name);
        hand[at + 11] = cols[i].type;
        hand[at + 16] = static_cast<char>(cols[i].width);
        hand[at + 17] = static_cast<char>(cols[i].decimals);
    }
    hand[224] = 13;
    EXPECT_TRUE(dbase_layout_matches(hand, ExportFormat::Dbase3, export_fields(ExportKind::Transactions, false)));
    // Offset 80 is the width in the second field, 32 for the first block, 32 for DATE and 16
    // within DESCRIPT. The record length still says 77, so the field widths themselves have to be
    // compared.
    hand[32 + 32 + 16] = 29;  // DESCRIPT one narrower
    EXPECT_FALSE(dbase_layout_matches(hand, ExportFormat::Dbase3, export_fields(ExportKind::Transactions, false)));
}

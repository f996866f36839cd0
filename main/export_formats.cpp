/*
 * Turns plain rows into export records and dBASE header bytes, with no file access and no state
 * beyond constant tables. Each value is first brought to its fixed width, then the record
 * functions join the pieces with the separators and quotes of the format. export_fields drives the
 * dBASE headers, while the record functions repeat its widths and order by hand, so the two must
 * change together. The last three functions work on the image of an existing file and first deal
 * with one too short for the bytes they touch.
 */
#include "main/export_formats.h"

#include <cmath>
#include <cstdio>

#include "ledger/money.h"
#include "ledger/records.h"
#include "platform/dbase_layout.h"

namespace kes {

namespace {

struct FormatRow { const char* menu; const char* ext; };
// Indexed by the ExportFormat value, which starts at 1, so row 0 only holds the place. Rows must
// stay in enum order; the lookups do no range check.
constexpr FormatRow kFormats[kExportFormats + 1] = {
    {"", ""},
    {"2DBASE 2 (DBF)", "DBF"},
    {"3DBASE 3 (DBF)", "DBF"},
    {"SSTANDARD (SDF)", "SDF"},
    {"CCONTINUOUS (CON)", "CON"},
    {"MMAIL MERGE (MMF)", "MMF"},
    {"DCOMMA DELIMITED (CDF)", "CDF"},
    {"PSPREADSHEET (PRN)", "PRN"},
};

std::string right(const std::string& s, int width) {
    if (static_cast<int>(s.size()) >= width) return s;
    return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

const char* const kCrLf = "\r\n";

}  // namespace

const char* export_menu_text(ExportFormat f) { return kFormats[static_cast<int>(f)].menu; }
const char* export_extension(ExportFormat f) { return kFormats[static_cast<int>(f)].ext; }

std::string export_number(double v, int width) {
    std::string text;
    const double a = std::fabs(v);
    // The negated comparison also catches NaN, which comes out as nines. A small negative such as
    // -0.004 becomes 0.00 with no sign.
    if (!(a >= 0.005)) {
        text = std::isnan(v) ? std::string(static_cast<size_t>(width), '9') : "0.00";
    } else if (a >= 1e13) {
        // One nine too many, so the length check below turns it into a full field of nines;
        // infinities come this way too. The bound also keeps the cents well within int64_t.
        text = std::string(static_cast<size_t>(width) + 1, '9');  // wider than any field
    } else {
        // |v| + 0.005 cut to cents is |v| rounded to cents, halves up, on its
        // decimal form (round_cents), without the binary error of the sum
        const int64_t cents = to_cents(a);
        const int64_t whole = cents / 100;
        char buf[40];
        // A value below 1 gets no integer digit: 0.5 gives .50 and -0.5 gives -.50, while 1234.5
        // gives 1234.50.
        if (whole > 0) std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(whole), static_cast<long long>(cents % 100));
        else std::snprintf(buf, sizeof buf, ".%02lld", static_cast<long long>(cents % 100));
        text = std::string(v < 0 ? "-" : "") + buf;
    }
    // The minus sign counts towards the width: at width 13, -999999999.99 just fits and
    // -1000000000 becomes thirteen nines.
    if (static_cast<int>(text.size()) > width) return std::string(static_cast<size_t>(width), '9');
    return right(text, width);
}

std::vector<ExportField> export_fields(ExportKind k, bool debitCredit) {
    if (k == ExportKind::Transactions)
        return {{"DATE", 'N', 7, 4},    {"DESCRIPT", 'C', 30, 0},
                {"CHECK_NO", 'N', 7, 0}, {"ACCOUNT", 'N', 6, 2},
                {debitCredit ? "DEBIT" : "TO", 'N', 13, 2}, {debitCredit ? "CREDIT" : "FROM", 'N', 13, 2}};
    std::vector<ExportField> f = {{"NUMBER", 'N', 6, 2}, {"CATEGORY", 'N', 1, 0}, {"NAME", 'C', 30, 0},
                                  {"TYPE", 'N', 2, 0}, {k == ExportKind::Budgets ? "ANNUAL" : "OPEN", 'N', 13, 2}};
    for (int m = 1; m <= 12; ++m) {
        char name[16];
        std::snprintf(name, sizeof name, "PERIOD_%02d", m);
        f.push_back({name, 'N', 13, 2});
    }
    return f;
}

// Either value of debitCredit gives the same sum, as it changes names and not widths. Accounts: 1
// + 6 + 1 + 30 + 2 + 13 * 13 = 209; transactions: 1 + 7 + 30 + 7 + 6 + 13 + 13 = 77.
int export_record_length(ExportKind k) {
    int n = 1;
    for (const ExportField& f : export_fields(k, true)) n += f.width;
    return n;
}

std::string export_date_text(int year2, int month, int day) {
    // YY.MMDD: the year's digits without leading zeros, the point, four digits
    char buf[24];
    // Year 0 loses its digits altogether: January 5 is "  .0105" in year 0 and " 5.0105" in year
    // 5, both seven characters.
    if (year2 > 0) std::snprintf(buf, sizeof buf, "%d.%02d%02d", year2 % 100, month, day);
    else std::snprintf(buf, sizeof buf, ".%02d%02d", month, day);
    return right(buf, 7);
}

// Formatting at width 10 and keeping 7 characters drops the point and cents: 1234 gives "
// 1234.00", then "   1234". More than seven digits overflow to nines; zero, negatives and NaN give
// blanks.
std::string export_check_text(double checkNumber) {
    if (!(checkNumber > 0.5)) return std::string(7, ' ');
    return export_number(checkNumber, 10).substr(0, 7);
}

std::string account_record(const AccountExportRow& r, ExportFormat f) {
    const std::string flag = r.inactive ? "*" : " ";
    const std::string key = fit_width(r.key, 6);
    const std::string cat = std::to_string(r.category);
    const std::string name = fit_width(r.description, 30);
    const bool negative = r.category == 1 || r.category == 4;  // the sign table's first row
    std::vector<std::string> amounts;
    amounts.push_back(export_number(r.first, 13));
    for (int m = 1; m <= 12; ++m) amounts.push_back(export_number(r.periods[static_cast<size_t>(m)], 13));
    std::string out;
    switch (f) {
        case ExportFormat::Dbase2:
        case ExportFormat::Dbase3:
        case ExportFormat::Sdf:
        case ExportFormat::Con:
            // With no separators, the pieces must add up to the 209 bytes the dBASE header
            // announces, in the order of export_fields, or later records in a DBF are read out of
            // place. Of these four formats only SDF adds a line end.
            out = flag + key + cat + name + (negative ? "-1" : " 1");
            for (const std::string& a : amounts) out += a;
            if (f == ExportFormat::Sdf) out += kCrLf;
            break;
        case ExportFormat::Cdf:
            out = flag + "," + key + "," + cat + "," + name + "," + (negative ? "-1" : " 1");
            for (const std::string& a : amounts) out += "," + a;
            out += kCrLf;
            break;
        case ExportFormat::Prn:
            out = quoted(flag) + quoted(key) + " " + cat + " " + quoted(name) + " " + (negative ? "-1" : " 1") + " ";
            for (const std::string& a : amounts) out += a;
            out += kCrLf;
            break;
        case ExportFormat::Mmf:
            out = quoted(flag) + "," + quoted(key) + "," + quoted(cat) + "," + quoted(name) + "," +
                  quoted(negative ? "-1" : "+1");
            for (const std::string& a : amounts) out += "," + quoted(a);
            out += kCrLf;
            break;
    }
    return out;
}

std::string transaction_record(const TransactionExportRow& r, ExportFormat f) {
    const std::string date = export_date_text(r.year2, r.month, r.day);
    const std::string desc = fit_width(r.description, 30);
    const std::string check = export_check_text(r.checkNumber);
    const std::string key = fit_width(r.key, 6);
    const std::string amount = export_number(r.amount, 13);
    const std::string blank(13, ' ');
    // Each row fills one amount column and leaves 13 blanks in the other: side 1 goes to DEBIT or
    // TO, any other value to CREDIT or FROM.
    const std::string first = r.side == 1 ? amount : blank;
    const std::string second = r.side == 1 ? blank : amount;
    switch (f) {
        case ExportFormat::Dbase2:
        case ExportFormat::Dbase3:
            // The leading blank is the delete flag, making 1 + 76 = 77 bytes. SDF and CON leave it
            // out here, though account_record writes a flag in every format.
            return " " + date + desc + check + key + first + second;
        case ExportFormat::Sdf:
            return date + desc + check + key + first + second + kCrLf;
        case ExportFormat::Con:
            return date + desc + check + key + first + second;
        case ExportFormat::Cdf:
            return date + "," + desc + "," + check + "," + key + "," + first + "," + second + kCrLf;
        case ExportFormat::Prn: {
            // The quotes count as part of the width: 11 blanks and two quotes make the 13 of an
            // amount, 5 and two quotes the 7 of a check number, so the columns stay aligned.
            const std::string emptyAmount = "\"" + std::string(11, ' ') + "\"";
            const std::string checkField = r.checkNumber > 0.5 ? check : quoted(std::string(5, ' '));
            return date + " " + quoted(desc) + " " + checkField + " " + quoted(key) +
                   (r.side == 1 ? amount : emptyAmount) + (r.side == 1 ? emptyAmount : amount) + kCrLf;
        }
        case ExportFormat::Mmf:
            return quoted(date) + "," + quoted(desc) + "," + quoted(check) + "," + quoted(key) + "," + quoted(first) +
                   "," + quoted(second) + kCrLf;
    }
    return {};
}

std::string dbase_header(ExportFormat f, const std::vector<ExportField>& fields, uint32_t records, DbaseDate today) {
    const size_t n = fields.size();
    int recordLength = 1;
    for (const ExportField& x : fields) recordLength += x.width;
    std::string b;
    uint32_t address = 43705;  // the data address of the first field
    // Asks for b.data() at each call because assign may move the buffer; use it only once b has
    // its size.
    auto at = [&](size_t offset) { return reinterpret_cast<uint8_t*>(b.data()) + offset; };
    auto name = [&](uint8_t* d, const Field& field, const std::string& text) {
        for (size_t c = 0; c < text.size() && c < static_cast<size_t>(field.size); ++c)
            d[field.offset + static_cast<int>(c)] = static_cast<uint8_t>(text[c]);
    };
    if (f == ExportFormat::Dbase2) {
        namespace H = dbase2_field;
        namespace D = dbase2_descriptor;
        // The size is fixed at 8 + 32 * 16 + 1 = 521 bytes, unused descriptors staying zero, so
        // there may be at most 32 fields. The record count below has 16 bits, so callers must keep
        // it to 65535.
        b.assign(kDbase2HeaderLength + kDbase2MaxFields * kDbase2DescriptorLength + 1, '\0');
        put_byte(at(0), H::version, 2);
        put_u16(at(0), H::records, static_cast<uint16_t>(records));
        put_byte(at(0), H::month, static_cast<uint8_t>(today.month));
        put_byte(at(0), H::day, static_cast<uint8_t>(today.day));
        put_byte(at(0), H::year, static_cast<uint8_t>(today.year2));
        put_u16(at(0), H::recordLength, static_cast<uint16_t>(recordLength));
        for (size_t i = 0; i < n; ++i) {
            uint8_t* d = at(kDbase2HeaderLength + kDbase2DescriptorLength * i);
            const ExportField& x = fields[i];
            name(d, D::name, x.name);
            put_byte(d, D::type, static_cast<uint8_t>(x.type));
            put_byte(d, D::width, static_cast<uint8_t>(x.width));
            put_u16(d, D::address, static_cast<uint16_t>(address));
            put_byte(d, D::decimals, static_cast<uint8_t>(x.decimals));
            // Each address is the one before plus that field's width, kept to 16 bits: after a
            // 7-wide DATE the second field gets 43712.
            address = (address + static_cast<uint32_t>(x.width)) & 0xFFFF;
        }
        // The end mark follows the last descriptor in use, not the end of the header: with 6
        // fields it is at 8 + 16 * 6 = 104. dbase_layout_matches uses it to check the number of
        // fields.
        b[kDbase2HeaderLength + kDbase2DescriptorLength * n] = kDbaseHeaderEnd;
    } else {
        namespace H = dbase3_field;
        namespace D = dbase3_descriptor;
        // This header grows with the fields: 6 give 32 * 6 + 33 = 225 bytes and 17 give 577, the
        // end mark being the last byte.
        const size_t headerLength = kDbase3DescriptorLength * n + kDbase3HeaderLength + 1;
        b.assign(headerLength, '\0');
        put_byte(at(0), H::version, 3);
        put_byte(at(0), H::year, static_cast<uint8_t>(today.year2));
        put_byte(at(0), H::month, static_cast<uint8_t>(today.month));
        put_byte(at(0), H::day, static_cast<uint8_t>(today.day));
        put_u32(at(0), H::records, records);
        put_u16(at(0), H::headerLength, static_cast<uint16_t>(headerLength));
        put_u16(at(0), H::recordLength, static_cast<uint16_t>(recordLength));
        for (size_t i = 0; i < n; ++i) {
            uint8_t* d = at(kDbase3HeaderLength + kDbase3DescriptorLength * i);
            const ExportField& x = fields[i];
            name(d, D::name, x.name);
            put_byte(d, D::type, static_cast<uint8_t>(x.type));
            put_u16(d, D::address, static_cast<uint16_t>(address));
            put_byte(d, D::width, static_cast<uint8_t>(x.width));
            put_byte(d, D::decimals, static_cast<uint8_t>(x.decimals));
            address = (address + static_cast<uint32_t>(x.width)) & 0xFFFF;
        }
        b[kDbase3HeaderLength + kDbase3DescriptorLength * n] = kDbaseHeaderEnd;
    }
    return b;
}

bool dbase_layout_matches(const std::string& file, ExportFormat f, const std::vector<ExportField>& fields) {
    // The zero count and default date do not matter, as those bytes are not compared. Neither is
    // the version byte, so a caller must tell the two versions apart itself.
    const std::string h = dbase_header(f, fields, 0, {});
    if (file.size() < h.size()) return false;  // cut inside its header
    const size_t n = fields.size();
    std::vector<size_t> at;  // the bytes of h that give the layout
    if (f == ExportFormat::Dbase2) {
        // Bytes 6 and 7 are the record length and 8 + 16 * n is the end mark; 11, 12 and 15 in
        // each descriptor are type, width and decimals.
        at = {6, 7, 8 + 16 * n};
        for (size_t i = 0; i < n; ++i)
            for (size_t k : {11, 12, 15}) at.push_back(8 + 16 * i + k);
    } else {
        at = {8, 9, 10, 11, 32 + 32 * n};
        for (size_t i = 0; i < n; ++i)
            for (size_t k : {11, 16, 17}) at.push_back(32 + 32 * i + k);
    }
    for (size_t k : at)
        if (file[k] != h[k]) return false;
    return true;
}

uint32_t dbase_record_count(const std::string& file, ExportFormat f) {
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    if (f == ExportFormat::Dbase2)
        return file.size() >= static_cast<size_t>(dbase2_field::records.end()) ? get_u16(p, dbase2_field::records) : 0;
    return file.size() >= static_cast<size_t>(dbase3_field::records.end()) ? get_u32(p, dbase3_field::records) : 0;
}

void dbase_set_count(std::string& file, ExportFormat f, uint32_t records, DbaseDate today) {
    // Must come before the pointer is taken, since resize may move the bytes. Eight bytes cover
    // the writes of both versions; the rest of the file is untouched.
    if (file.size() < 8) file.resize(8, '\0');
    auto* p = reinterpret_cast<uint8_t*>(file.data());
    if (f == ExportFormat::Dbase2) {
        namespace H = dbase2_field;
        put_byte(p, H::version, 2);
        put_u16(p, H::records, static_cast<uint16_t>(records));
        put_byte(p, H::month, static_cast<uint8_t>(today.month));
        put_byte(p, H::day, static_cast<uint8_t>(today.day));
        put_byte(p, H::year, static_cast<uint8_t>(today.year2));
    } else {
        namespace H = dbase3_field;
        put_byte(p, H::version, 3);
        put_byte(p, H::year, static_cast<uint8_t>(today.year2));
        put_byte(p, H::month, static_cast<uint8_t>(today.month));
        put_byte(p, H::day, static_cast<uint8_t>(today.day));
        put_u32(p, H::records, records);
    }
}

}  // namespace kes

/*
 * Turns a bank or card statement in CSV, OFX or QIF into a plan of ledger transactions, posts that
 * plan, and compares the statement with the account on file. plan_import decodes the bytes to
 * UTF-8, has one reader per format fill the same RawStatement, then dates the lines, gives them
 * accounts by rule and marks those already entered. It gathers faults in the plan's errors, and
 * apply_import throws on a refused plan before it posts. The table, the suggested rules, the
 * remembered lines and the reconciliation are all made from a finished plan. Slots and fiscal days
 * in a plan come from the ledger as it stood, so a plan belongs to that state.
 */
#include "tools/statement_import.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <stdexcept>

#include "ledger/ledger_list.h"
#include "ledger/money_text.h"
#include "ledger/transaction_rules.h"
#include "console/messages.h"
#include "ledger/calendar.h"
#include "ledger/chains.h"
#include "ledger/chart.h"
#include "ledger/money.h"
#include "ledger/records.h"
#include "ledger/store.h"
#include "platform/cp437.h"
#include "platform/hostfs.h"
#include "platform/text.h"

namespace kes {

namespace {

// A field of the statement without the blanks around it.
std::string trim(const std::string& s) { return trim_spaces(s, " \t\r\n"); }
std::string row_of(int line) { return "row " + std::to_string(line); }

// --- the statement's bytes as UTF-8 -------------------------------------------

// The length of the valid UTF-8 sequence at s[i], 0 when it is not one.
size_t utf8_length(const std::string& s, size_t i) {
    // The caller must pass i below s.size(). Lead bytes C0 and C1 could only start overlong forms
    // and F5 upward would pass U+10FFFF, so both ranges fall through to 0.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    size_t n;
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
    else return 0;
    // A sequence cut off by the end of the text is refused here, before the loop would read past
    // it.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms and surrogates have well-formed bytes but are not valid: E0 80 80 comes out
    // as 0, below 0x800, and is refused. Two-byte forms need no such test, since their smallest
    // lead, C2, already gives 0x80.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// Windows-1252's characters at 0x80..0x9F (0: none there).
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                  0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                  0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The statement as UTF-8: converted from the encoding named, or checked to
// be UTF-8 already. A fault names the row of the first byte that is not.
std::string decode_statement(const std::string& bytes, const std::string& encoding, std::string* fault) {
    // The result is empty both for a fault and for an empty statement, so the caller has to look
    // at fault, which is left untouched on success.
    const std::string e = lower_ascii(encoding);
    if (e.empty() || e == "utf-8" || e == "utf8") {
        int line = 1;
        for (size_t i = 0; i < bytes.size();) {
            const size_t n = utf8_length(bytes, i);
            if (n == 0) {
                *fault = row_of(line) + ": the statement is not UTF-8 text" +
                         (e.empty() ? "; name its encoding with --encoding (latin1, cp1252 or cp437)" : "");
                return "";
            }
            // Rows are counted by line feeds alone, so a CRLF file gives the same row numbers as
            // an LF one.
            if (bytes[i] == '\n') ++line;
            i += n;
        }
        return bytes;
    }
    int kind;
    if (e == "latin1" || e == "latin-1" || e == "iso-8859-1" || e == "iso8859-1") kind = 1;
    else if (e == "cp1252" || e == "windows-1252" || e == "win1252") kind = 2;
    else if (e == "cp437" || e == "ibm437") kind = 3;
    else {
        *fault = "--encoding: '" + encoding + "' is not one of utf-8, latin1, cp1252, cp437";
        return "";
    }
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (unsigned char c : bytes) {
        if (c < 0x80) { out += static_cast<char>(c); continue; }
        // Latin-1 bytes equal their code points, so kind 1 needs no table: 0xE9 is U+00E9. The
        // other two kinds replace cp below where their characters differ.
        char32_t cp = c;
        if (kind == 2 && c < 0xA0) cp = kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : U'?';
        if (kind == 3) cp = cp437_to_unicode(c);
        append_utf8(out, cp);
    }
    return out;
}

// Valid UTF-8 text in code page 437 ('?' for what it has no glyph for).
std::string to_cp437(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const size_t n = utf8_length(utf8, i);
        // A bad byte costs one '?' and one step forward, so the loop goes on to the end whatever
        // the text holds.
        if (n == 0) { out += '?'; ++i; continue; }
        // The masks take the payload bits out of the lead byte, 5, 4 or 3 of them by length.
        // utf8_length has already checked the bytes that follow, so they are joined without
        // another test.
        char32_t cp = n == 1 ? c : (n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07);
        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        // Control characters, such as a line end inside a quoted CSV field, become blanks here, so
        // a description stays on one line.
        if (cp < 0x20) { out += ' '; continue; }
        const int b = unicode_to_cp437(cp);
        out += b >= 0 ? static_cast<char>(b) : '?';
    }
    return out;
}

// --- CSV ----------------------------------------------------------------------

// One record of the statement: its fields and the line it starts on.
struct Record {
    // Counted from 1 in lines of the text, not in records: after a quoted field that spans two
    // lines, the next record's number is two higher.
    int line;
    std::vector<std::string> fields;
};

// Fields split by sep, "..." quotes a field (with "" for a quote, and line
// ends inside); blank lines and rows of empty fields are skipped.
std::vector<Record> parse_csv(const std::string& text, char sep, std::string* fault) {
    std::vector<Record> out;
    Record cur{1, {}};
    std::string field;
    // quoted: inside "...". fieldStarted: something other than a blank has come, so a later quote
    // is plain text. any: the record holds something, which is how a last line without a line end
    // is still noticed.
    bool quoted = false, fieldStarted = false, any = false;
    int line = 1;
    auto end_field = [&] {
        cur.fields.push_back(field);
        field.clear();
        fieldStarted = false;
    };
    auto end_record = [&] {
        end_field();
        const bool blank = std::all_of(cur.fields.begin(), cur.fields.end(), [](const std::string& f) { return trim(f).empty(); });
        if (!blank) out.push_back(cur);
        // The newline branch calls this before it raises line, so line + 1 is the row on which the
        // next record starts.
        cur = Record{line + 1, {}};
        any = false;
    };
    size_t i = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;  // a byte-order mark
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                // Inside quotes a doubled quote stands for one: "a""b" reads as a"b. A single
                // quote ends the quoted part, and text after it up to the separator is still added
                // to the field.
                if (i + 1 < text.size() && text[i + 1] == '"') { field += '"'; ++i; }
                else quoted = false;
            } else {
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only when nothing but blanks came before it, and those
        // blanks are dropped. In 5" PIPE the quote comes after a digit, so it stays in the text.
        if (c == '"' && !fieldStarted && trim(field).empty()) { quoted = true; fieldStarted = true; field.clear(); any = true; continue; }
        if (c == sep) { end_field(); any = true; continue; }
        if (c == '\n') { end_record(); ++line; continue; }
        // Drops the carriage return of a CRLF line end. Inside quotes the branch above keeps it.
        if (c == '\r') continue;
        field += c;
        if (c != ' ') fieldStarted = true;
        any = true;
    }
    // An open quote swallows the rest of the text into one field, so no record can be relied on
    // and none is returned. The row named is the one where the record began, nearest to the stray
    // quote.
    if (quoted) {
        *fault = row_of(cur.line) + ": a quoted field is not closed";
        return {};
    }
    if (any || !field.empty()) end_record();
    return out;
}

// A column given by header name (any case) or 1-based number: its index,
// -1 when absent.
int column_of(const std::string& spec, const std::vector<std::string>* header) {
    if (spec.empty()) return -1;
    // Digits are taken as a position even when a header cell has the same digits for its name. The
    // number has no upper limit here; read_csv compares it with the fields of each row.
    const bool digits = std::all_of(spec.begin(), spec.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        const int n = std::atoi(spec.c_str());
        return n >= 1 ? n - 1 : -1;
    }
    if (!header) return -1;
    for (size_t i = 0; i < header->size(); ++i)
        if (lower_ascii(trim((*header)[i])) == lower_ascii(trim(spec))) return static_cast<int>(i);
    return -1;
}

// --- the lines of a statement, whatever its format ------------------------------

struct RawLine {
    // The row where the line starts in the statement, used in messages. The OFX and QIF readers
    // set it to -1 to mark a line whose amount could not be read, and remove such lines at their
    // end.
    int row = 0;
    std::string dateText, amountText, description, fitid, checkText;
    std::map<std::string, std::string> columns;
    // Signed as the bank sees the account: above zero is money in, below zero money out.
    int64_t cents = 0;
    bool amountRead = false;  // cents already read (debit and credit columns)
    int y = 0, m = 0, d = 0;  // the date, once read
};
struct RawStatement {
    std::vector<RawLine> lines;
    // Set from the ledger balance of an OFX statement; the CSV and QIF readers leave it empty.
    std::optional<int64_t> closing;
    std::string periodStart;  // OFX DTSTART as YYYYMMDD
    bool ccard = false;
};

using Errors = std::vector<std::string>;

void read_csv(const std::string& text, const ImportOptions& o, RawStatement& S, Errors& errors) {
    std::string fault;
    const std::vector<Record> recs = parse_csv(text, o.separator, &fault);
    if (!fault.empty()) { errors.push_back(fault); return; }
    size_t first = 0;
    while (first < recs.size() && recs[first].line <= o.skip) ++first;  // lines skipped at the top
    const std::vector<std::string>* header = nullptr;
    if (o.header) {
        if (first >= recs.size()) { errors.push_back("the statement has no header row"); return; }
        // This points into recs, which is const and lives to the end of the function, so the
        // pointer stays valid.
        header = &recs[first].fields;
        ++first;
    }
    // Reports a missing column but goes on, so that one run names them all; the test after the
    // last call then stops before any row is read with an index of -1.
    auto col = [&](const std::string& spec, const char* what, bool needed) {
        const int c = column_of(spec, header);
        if (c < 0 && needed) errors.push_back(std::string("no ") + what + " column '" + spec + "' in the statement");
        return c;
    };
    const int dc = col(o.dateCol, "date", true);
    const int sc = col(o.descriptionCol, "description", true);
    // Naming either the debit or the credit column switches to two columns, and the amount column
    // is then ignored. The one not named is looked for under "Debit" or "Credit", which needs a
    // header row.
    const bool split = !o.debitCol.empty() || !o.creditCol.empty();
    const int ac = split ? -1 : col(o.amountCol, "amount", true);
    const int dbc = split ? col(o.debitCol.empty() ? "Debit" : o.debitCol, "debit", true) : -1;
    const int crc = split ? col(o.creditCol.empty() ? "Credit" : o.creditCol, "credit", true) : -1;
    const int kc = o.checkCol.empty() ? -1 : col(o.checkCol, "check number", true);
    if (!errors.empty()) return;
    auto name_of = [&](int c, const char* fallback) {
        return header && c < static_cast<int>(header->size()) && !trim((*header)[c]).empty() ? trim((*header)[c])
                                                                                             : std::string(fallback);
    };
    // The highest index in use; absent columns are -1 and do not count. With columns 0, 2 and 4
    // need is 4, so a row must have at least 5 fields, and the indexing below is within bounds.
    const int need = std::max({dc, sc, ac, dbc, crc, kc});
    for (size_t r = first; r < recs.size(); ++r) {
        const Record& rec = recs[r];
        const std::string at = row_of(rec.line);
        const int n = static_cast<int>(rec.fields.size());
        if (n <= need) {
            errors.push_back(at + ": " + std::to_string(n) + " fields, fewer than the columns named");
            continue;
        }
        // a field beyond the header's is an unquoted separator inside a field
        // (1,250.00): reading on would take the wrong amount
        if (header && n > static_cast<int>(header->size())) {
            bool extra = false;
            // Extra fields that are empty are let through, since they come from separators at the
            // end of a row. One with text in it means that the fields may have shifted.
            for (int c = static_cast<int>(header->size()); c < n; ++c) extra = extra || !trim(rec.fields[c]).empty();
            if (extra) {
                errors.push_back(at + ": " + std::to_string(n) + " fields, more than the header's " +
                                 std::to_string(header->size()) + " (is a field with the separator in it not quoted?)");
                continue;
            }
        }
        RawLine l;
        l.row = rec.line;
        l.dateText = trim(rec.fields[dc]);
        l.description = trim(rec.fields[sc]);
        if (kc >= 0) l.checkText = trim(rec.fields[kc]);
        for (int c = 0; c < n; ++c) {
            // Each field is stored under its 1-based number and, below, under its header in lower
            // case, so a rule can say 3:/.../ or memo:/.../. Where two headers are alike, the
            // later column wins.
            l.columns[std::to_string(c + 1)] = trim(rec.fields[c]);
            if (header && c < static_cast<int>(header->size())) l.columns[lower_ascii(trim((*header)[c]))] = trim(rec.fields[c]);
        }
        if (!split) {
            l.amountText = trim(rec.fields[ac]);
            if (!parse_statement_amount(l.amountText, o.decimalComma, &l.cents)) {
                errors.push_back(at + ", " + name_of(ac, "amount") + ": '" + l.amountText + "' is not a number");
                continue;
            }
        } else {
            int64_t debit = 0, credit = 0;
            const std::string dt = trim(rec.fields[dbc]), ct = trim(rec.fields[crc]);
            // An empty cell counts as zero. If both are empty the line is kept with 0 cents, and
            // plan_import then refuses it as no valid amount.
            if (!dt.empty() && !parse_statement_amount(dt, o.decimalComma, &debit)) {
                errors.push_back(at + ", " + name_of(dbc, "debit") + ": '" + dt + "' is not a number");
                continue;
            }
            if (!ct.empty() && !parse_statement_amount(ct, o.decimalComma, &credit)) {
                errors.push_back(at + ", " + name_of(crc, "credit") + ": '" + ct + "' is not a number");
                continue;
            }
            if (debit != 0 && credit != 0) {
                errors.push_back(at + ": both " + name_of(dbc, "debit") + " and " + name_of(crc, "credit") +
                                 " are filled; a line is money out or money in");
                continue;
            }
            // The column gives the direction, not the sign in the cell: a debit written 25.00 or
            // -25.00 gives -2500 either way.
            l.cents = std::llabs(credit) - std::llabs(debit);
            l.amountText = debit != 0 ? dt : ct;
        }
        l.amountRead = true;
        S.lines.push_back(std::move(l));
    }
}

// --- OFX: 1.x SGML (end tags optional) and 2.x XML ----------------------------

std::string xml_text(const std::string& s) {
    // Replaces entities in one pass. An '&' that starts no known entity stays as it is, so AT&T
    // comes through whole, while AT&amp;T becomes AT&T and &#233; the character U+00E9.
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') { out += s[i]; continue; }
        const size_t e = s.find(';', i);
        // A semicolon more than ten characters on is taken to belong to the text and not to an
        // entity.
        if (e == std::string::npos || e - i > 10) { out += s[i]; continue; }
        const std::string name = s.substr(i + 1, e - i - 1);
        char32_t cp = 0;
        if (name == "amp") cp = '&';
        else if (name == "lt") cp = '<';
        else if (name == "gt") cp = '>';
        else if (name == "quot") cp = '"';
        else if (name == "apos") cp = '\'';
        else if (name.size() > 1 && name[0] == '#')
            cp = static_cast<char32_t>(name[1] == 'x' || name[1] == 'X' ? std::strtol(name.c_str() + 2, nullptr, 16)
                                                                        : std::strtol(name.c_str() + 1, nullptr, 10));
        // Zero covers unknown names and numbers that do not parse. Surrogates and values past
        // U+10FFFF are left as typed as well, so append_utf8 is not given a code point that UTF-8
        // cannot hold.
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { out += s[i]; continue; }
        append_utf8(out, cp);
        i = e;
    }
    return out;
}

// Goes from tag to tag without building a tree: an element's value is the text up to the next '<',
// which reads SGML without end tags and XML alike. Two flags tell whether the position is inside a
// transaction or the ledger balance. Amounts are read after the loop, once the lines are complete.
void read_ofx(const std::string& text, RawStatement& S, Errors& errors) {
    std::vector<std::string> open;  // the elements open around the position
    RawLine cur;
    bool inTrn = false, inLedgerBal = false;
    int line = 1;
    size_t i = 0;
    auto lines_to = [&](size_t to) {
        // Moves i forward and counts line feeds on the way. Each jump in the loop goes through
        // here, so line stays in step with i.
        for (; i < to && i < text.size(); ++i) line += text[i] == '\n';
    };
    while (true) {
        const size_t lt = text.find('<', i);
        if (lt == std::string::npos) break;
        lines_to(lt);
        const size_t gt = text.find('>', lt);
        if (gt == std::string::npos) { errors.push_back(row_of(line) + ": a tag is not closed"); return; }
        std::string tag = text.substr(lt + 1, gt - lt - 1);
        const int tagLine = line;
        lines_to(gt + 1);
        if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;  // declarations and comments
        const bool closing = tag[0] == '/';
        // The steps from here bring a tag to its bare name in capitals: the end slash, attributes
        // and the slash of an empty element go, so "/stmttrn " becomes STMTTRN with closing set.
        if (closing) tag = tag.substr(1);
        tag = trim(tag);
        const size_t sp = tag.find_first_of(" \t\r\n");
        if (sp != std::string::npos) tag = tag.substr(0, sp);
        if (!tag.empty() && tag.back() == '/') tag.pop_back();
        for (char& c : tag)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (closing) {
            if (tag == "STMTTRN" && inTrn) {
                // A transaction needs its date and amount; one without them becomes an error and
                // is not passed on half filled.
                if (cur.dateText.empty() || cur.amountText.empty())
                    errors.push_back(row_of(cur.row) + ": a transaction without " + (cur.dateText.empty() ? "DTPOSTED" : "TRNAMT"));
                else S.lines.push_back(cur);
                inTrn = false;
            }
            if (tag == "LEDGERBAL") inLedgerBal = false;
            continue;
        }
        // the element's text: up to the next tag
        const size_t next = text.find('<', gt + 1);
        // For an element that holds others this is empty, since the next tag follows at once or
        // after white space.
        const std::string value = xml_text(trim(text.substr(gt + 1, (next == std::string::npos ? text.size() : next) - gt - 1)));
        if (tag == "STMTTRN") {
            if (inTrn) {  // SGML without end tags: the previous one ends here
                if (!cur.dateText.empty() && !cur.amountText.empty()) S.lines.push_back(cur);
                else errors.push_back(row_of(cur.row) + ": a transaction without DTPOSTED or TRNAMT");
            }
            cur = RawLine{};
            cur.row = tagLine;
            inTrn = true;
            continue;
        }
        if (tag == "LEDGERBAL") { inLedgerBal = true; continue; }
        if (tag == "CCSTMTRS" || tag == "CCSTMTTRNRS") S.ccard = true;
        if (tag == "BANKTRANLIST" || tag == "AVAILBAL") { inTrn = inTrn && tag != "BANKTRANLIST"; inLedgerBal = false; }
        // The first eight characters are the day; a time or zone after them is cut off. The first
        // start date wins when the file holds several statements.
        if (tag == "DTSTART" && !inTrn && S.periodStart.empty()) S.periodStart = value.substr(0, 8);
        if (inLedgerBal && tag == "BALAMT") {
            int64_t c = 0;
            // A decimal point is tried before a decimal comma. 12,50 fails the first reading,
            // because a group needs three digits, and is read as 12.50 by the second; 1,250 passes
            // the first as 1250.00.
            if (!parse_statement_amount(value, false, &c) && !parse_statement_amount(value, true, &c))
                errors.push_back(row_of(tagLine) + ", BALAMT: '" + value + "' is not a number");
            else S.closing = c;
        }
        if (!inTrn || value.empty()) continue;
        // Each filled element is kept under its tag in lower case, so rules can test elements that
        // have no field of their own here, such as trntype:/.../.
        cur.columns[lower_ascii(tag)] = value;
        if (tag == "DTPOSTED") cur.dateText = value;
        else if (tag == "TRNAMT") cur.amountText = value;
        else if (tag == "FITID") cur.fitid = value;
        else if (tag == "CHECKNUM") cur.checkText = value;
        else if (tag == "NAME") cur.description = value;
        else if (tag == "MEMO" && cur.description.empty()) cur.description = value;
    }
    if (inTrn) {
        if (!cur.dateText.empty() && !cur.amountText.empty()) S.lines.push_back(cur);
        else errors.push_back(row_of(cur.row) + ": a transaction without DTPOSTED or TRNAMT");
    }
    // NAME wins over MEMO wherever it came in the transaction
    for (RawLine& l : S.lines)
        if (l.columns.count("name")) l.description = l.columns["name"];
    for (RawLine& l : S.lines) {
        // A comma with no point in the amount is taken for the decimal mark, so 12,50 is 12.50,
        // while 1,250.00 has both and is read with a decimal point.
        const std::string& v = l.amountText;
        // OFX amounts are plain numbers; some banks write a decimal comma
        const bool comma = v.find(',') != std::string::npos && v.find('.') == std::string::npos;
        if (!parse_statement_amount(v, comma, &l.cents)) {
            errors.push_back(row_of(l.row) + ", TRNAMT: '" + v + "' is not a number");
            // Marks the line for the erase below; removing it here would upset the loop that is
            // walking over the vector.
            l.row = -1;
            continue;
        }
        l.amountRead = true;
    }
    S.lines.erase(std::remove_if(S.lines.begin(), S.lines.end(), [](const RawLine& l) { return l.row < 0; }), S.lines.end());
}

// --- QIF -----------------------------------------------------------------------

void read_qif(const std::string& text, const ImportOptions& o, RawStatement& S, Errors& errors) {
    RawLine cur;
    // started: cur has the row of its first line. any: it holds at least one field, so a '^' on
    // its own adds nothing and is no error. typed: a !Type line of a bank or card account has been
    // seen.
    bool started = false, any = false, typed = false;
    int line = 0;
    size_t at = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
    while (at < text.size()) {
        size_t e = text.find('\n', at);
        if (e == std::string::npos) e = text.size();
        const std::string l = trim(text.substr(at, e - at));
        // When the last line has no line end, e is the size of the text, so this step goes past it
        // and ends the loop.
        at = e + 1;
        ++line;
        if (l.empty()) continue;
        if (l[0] == '!') {
            const std::string t = lower_ascii(l);
            if (t.rfind("!type:", 0) == 0) {
                const std::string kind = trim(t.substr(6));
                // Kinds other than these four, investments for one, use the same letters for other
                // things, so reading stops with an error. Other '!' lines are passed over.
                if (kind == "bank" || kind == "cash") typed = true;
                else if (kind == "ccard" || kind == "oth l") { typed = true; S.ccard = true; }
                else { errors.push_back(row_of(line) + ": '" + l + "' is no bank or card statement"); return; }
            }
            continue;
        }
        // Fields before a !Type line could belong to any kind of list, so they end the read.
        if (!typed) { errors.push_back(row_of(line) + ": the statement has no !Type:Bank or !Type:CCard line"); return; }
        if (!started) { cur = RawLine{}; cur.row = line; started = true; }
        const char code = l[0];
        const std::string v = trim(l.substr(1));
        switch (code) {
            case '^':
                if (any) {
                    if (cur.dateText.empty() || cur.amountText.empty())
                        errors.push_back(row_of(cur.row) + ": a transaction without " + (cur.dateText.empty() ? "D (date)" : "T (amount)"));
                    else S.lines.push_back(cur);
                }
                started = any = false;
                continue;
            case 'D': cur.dateText = v; break;
            // T is the amount and U a second copy of it. U fills an empty field only and T
            // overwrites, so T wins in either order.
            case 'T': case 'U': if (cur.amountText.empty() || code == 'T') cur.amountText = v; break;
            case 'P': cur.description = v; cur.columns["payee"] = v; break;
            case 'M': cur.columns["memo"] = v; break;
            case 'N': cur.checkText = v; cur.columns["number"] = v; break;
            case 'L': cur.columns["category"] = v; break;
            default: break;
        }
        cur.columns[std::string(1, static_cast<char>(code))] = v;
        any = true;
    }
    // The last transaction may lack its closing '^', so it gets the same checks here that '^'
    // would have given it.
    if (started && any) {
        if (cur.dateText.empty() || cur.amountText.empty())
            errors.push_back(row_of(cur.row) + ": a transaction without " + (cur.dateText.empty() ? "D (date)" : "T (amount)"));
        else S.lines.push_back(cur);
    }
    for (RawLine& l : S.lines) {
        // The memo stands in for a missing payee. This waits until the record is whole, because M
        // may come before or after P.
        if (l.description.empty() && l.columns.count("memo")) l.description = l.columns["memo"];
        if (!parse_statement_amount(l.amountText, o.decimalComma, &l.cents)) {
            errors.push_back(row_of(l.row) + ", T: '" + l.amountText + "' is not a number");
            l.row = -1;
            continue;
        }
        l.amountRead = true;
    }
    S.lines.erase(std::remove_if(S.lines.begin(), S.lines.end(), [](const RawLine& l) { return l.row < 0; }), S.lines.end());
}

// Looks past a byte-order mark and white space at the first 512 bytes. Text it does not know is
// called CSV, so a wrong guess shows up later as missing columns and not here.
StatementFormat detect_format(const std::string& text) {
    size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    const std::string head = lower_ascii(text.substr(i, 512));
    if (head.rfind("ofxheader", 0) == 0 || head.rfind("<ofx", 0) == 0) return StatementFormat::Ofx;
    // An XML declaration alone proves nothing, so "ofx" must also appear near the start.
    if (head.rfind("<?xml", 0) == 0 && head.find("ofx") != std::string::npos) return StatementFormat::Ofx;
    if (head.rfind("!type:", 0) == 0 || head.rfind("!account", 0) == 0 || head.rfind("!option", 0) == 0) return StatementFormat::Qif;
    return StatementFormat::Csv;
}

// --- dates ---------------------------------------------------------------------

// The date of a line; false when it is no date of the form.
bool read_date(RawLine& l, StatementFormat fmt, const std::string& dateFormat, int ledgerYear, std::string* form) {
    const std::string& t = l.dateText;
    if (fmt == StatementFormat::Ofx) {
        *form = "YYYYMMDD";
        // Eight digits are enough; a time and zone after them are ignored, so
        // 19930415120000[-5:EST] is April 15, 1993. Month and day ranges are not tested here:
        // plan_import's day_of does that.
        if (t.size() < 8 || !std::all_of(t.begin(), t.begin() + 8, [](char c) { return c >= '0' && c <= '9'; })) return false;
        l.y = std::atoi(t.substr(0, 4).c_str());
        l.m = std::atoi(t.substr(4, 2).c_str());
        l.d = std::atoi(t.substr(6, 2).c_str());
        return true;
    }
    if (fmt == StatementFormat::Qif && dateFormat.empty()) {
        // M/D/Y, with ' before a year of two digits ("1/4'93") or a year of four
        *form = "MM/DD/YYYY";
        // The three numbers, the digits seen in each, and the part being read. For 1/4'93 they end
        // as 1, 4, 93 and 1, 1, 2; the counts are needed to tell a year 93 from 0093.
        int part[3] = {0, 0, 0}, digits[3] = {0, 0, 0}, k = 0;
        for (char c : t) {
            if (c >= '0' && c <= '9') {
                if (digits[k] >= 4) return false;
                part[k] = part[k] * 10 + (c - '0');
                ++digits[k];
            } else if ((c == '/' || c == '-' || c == '.' || c == '\'') && k < 2 && digits[k] > 0) {
                ++k;
            } else if (c != ' ') {
                return false;
            }
        }
        // All three parts must be there, and a year has one, two or four digits; three would be
        // neither short nor whole.
        if (k != 2 || digits[2] == 0 || digits[2] == 3 || digits[0] > 2 || digits[1] > 2) return false;
        l.m = part[0];
        l.d = part[1];
        l.y = part[2];
        if (digits[2] <= 2) {  // the century nearest the ledger's year
            // With a ledger of 1993, 93 becomes 1993, and 05 first becomes 1905, which is more
            // than 50 years back and so moves to 2005.
            l.y += ledgerYear / 100 * 100;
            if (l.y > ledgerYear + 50) l.y -= 100;
            else if (l.y < ledgerYear - 50) l.y += 100;
        }
        return true;
    }
    *form = dateFormat.empty() ? "%Y-%m-%d" : dateFormat;
    struct tm tmv{};
    // A form without a day leaves this 0, which day_of refuses, so such a date cannot slip in as
    // the first of the month.
    tmv.tm_mday = 0;
    const char* endp = strptime(t.c_str(), form->c_str(), &tmv);
    // strptime returns the first character it did not use, so the text must be used up:
    // 1993-04-15x is refused.
    if (!endp || *endp != '\0' || t.empty()) return false;
    l.y = tmv.tm_year + 1900;
    l.m = tmv.tm_mon + 1;
    l.d = tmv.tm_mday;
    return true;
}

std::string iso_date(int y, int m, int d) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, d);
    return b;
}

std::string account_fault(int message) {
    // Message numbers count from 1; one outside the table gives a plain word and no read past its
    // end.
    return message > 0 && message <= kMessageCount ? trim(kMessages[message]) : "refused";
}

// --- rules ---------------------------------------------------------------------

// One rule: its account and every condition it sets; the first rule whose
// conditions all hold gives a line its other account.
struct Rule {
    // Left empty when the account check failed; the plan then carries an error for that rule.
    std::string key;
    std::string text;                  // the description holds it (any case)
    struct Pattern { std::string column; std::regex re; };
    std::vector<Pattern> patterns;     // column "" : the description
    // Both ends are included, and money out is negative: amount:-50..-10 gives -5000 and -1000 and
    // takes payments from 10.00 to 50.00.
    std::optional<int64_t> amountMin, amountMax;  // signed, in cents
    int sign = 0;                      // +1 money in, -1 money out
    bool anyCheck = false;             // the line has a check number
    std::optional<double> checkMin, checkMax;
    bool gst = false;
};

// Conditions are joined by "and", and those not set are passed over. A rule that set none would
// take every line, which is why plan_import refuses such rules when it reads them.
bool rule_matches(const Rule& r, const ImportLine& l) {
    if (!r.text.empty() && lower_ascii(l.shown).find(r.text) == std::string::npos) return false;
    for (const Rule::Pattern& p : r.patterns) {
        std::string v;
        if (p.column.empty()) v = l.shown;
        else {
            const auto it = l.columns.find(p.column);
            // A column the line does not have fails the rule, so a pattern that would match empty
            // text does not match a missing column.
            if (it == l.columns.end()) return false;
            v = it->second;
        }
        if (!std::regex_search(v, p.re)) return false;
    }
    // plan_import has refused zero amounts before it gets here, so above zero or not is the whole
    // choice.
    if (r.sign != 0 && (l.cents > 0 ? 1 : -1) != r.sign) return false;
    if (r.amountMin && l.cents < *r.amountMin) return false;
    if (r.amountMax && l.cents > *r.amountMax) return false;
    if (r.anyCheck && l.checkNumber == 0) return false;
    // Zero stands for no check number. It must be tested by itself, or a range with only an upper
    // end, check:..199, would take lines without a check.
    if (r.checkMin && (l.checkNumber == 0 || l.checkNumber < *r.checkMin)) return false;
    if (r.checkMax && (l.checkNumber == 0 || l.checkNumber > *r.checkMax)) return false;
    return true;
}

// A condition word of a rule line; false when the word is no condition (the
// description's text starts there). A malformed condition sets fault.
bool read_condition(const std::string& w, Rule& r, std::string* fault) {
    // Returning true means that the word was meant as a condition, even a bad one. The caller
    // therefore has to test fault as well, or a mistyped range would pass for a good one.
    const std::string lw = lower_ascii(w);
    if (lw == "gst") { r.gst = true; return true; }
    if (lw == "in") { r.sign = 1; return true; }
    if (lw == "out") { r.sign = -1; return true; }
    auto range = [&](const std::string& v, auto read, auto& lo, auto& hi) {
        // 100..199 sets both ends, 100.. only the lower and ..199 only the upper. Without dots
        // both parts are the same, so check:100 is the range 100 to 100. Dots with nothing on
        // either side are refused.
        const size_t dots = v.find("..");
        const std::string a = dots == std::string::npos ? v : v.substr(0, dots);
        const std::string b = dots == std::string::npos ? v : v.substr(dots + 2);
        if (!a.empty()) { if (!read(a, lo)) return false; }
        if (!b.empty()) { if (!read(b, hi)) return false; }
        return !(a.empty() && b.empty());
    };
    if (lw.rfind("amount:", 0) == 0) {
        const std::string v = w.substr(7);
        auto cents = [](const std::string& s, std::optional<int64_t>& out) {
            int64_t c = 0;
            // Amounts in rules are read with a decimal point whatever mark the statement uses, so
            // a rules file means the same for every bank.
            if (!parse_statement_amount(s, false, &c)) return false;
            out = c;
            return true;
        };
        if (!range(v, cents, r.amountMin, r.amountMax)) *fault = "'" + w + "' is no amount or range of amounts (amount:-50..-10)";
        return true;
    }
    if (lw.rfind("check:", 0) == 0) {
        const std::string v = w.substr(6);
        if (v == "*") { r.anyCheck = true; return true; }
        auto number = [](const std::string& s, std::optional<double>& out) {
            if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
            out = std::strtod(s.c_str(), nullptr);
            return true;
        };
        if (!range(v, number, r.checkMin, r.checkMax)) *fault = "'" + w + "' is no check number or range (check:100..199, check:*)";
        return true;
    }
    // /regex/ on the description, or COLUMN:/regex/ on a named column
    const size_t slash = w.find('/');
    if (slash == std::string::npos || w.size() < slash + 2 || w.back() != '/') return false;
    // The first slash must open the word or follow a colon, so AND/OR/ is plain text, while
    // payee:/shell/ gives column payee and pattern shell.
    if (slash > 0 && w[slash - 1] != ':') return false;
    const std::string column = slash == 0 ? "" : lower_ascii(w.substr(0, slash - 1));
    const std::string re = w.substr(slash + 1, w.size() - slash - 2);
    try {
        // The column was put in lower case because the CSV headers and OFX tags are stored that
        // way. The pattern ignores case, like the plain text of a rule.
        r.patterns.push_back({column, std::regex(re, std::regex::ECMAScript | std::regex::icase)});
    } catch (const std::regex_error&) {
        *fault = "'" + re + "' is no regular expression";
    }
    return true;
}

// Words of a rule line: spaces separate them, except inside /.../.
std::vector<std::string> rule_words(const std::string& s) {
    // A slash opens a pattern at the start of a word or after a colon, and closes it only before a
    // blank or the end. So 401.00 payee:/SHELL OIL/ gas gives three words, and /a/b c/ is one. A
    // slash followed by a blank cannot stand inside a pattern.
    std::vector<std::string> out;
    std::string w;
    bool inRe = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (!inRe && (c == ' ' || c == '\t')) {
            if (!w.empty()) out.push_back(w);
            w.clear();
            continue;
        }
        if (c == '/' && (w.empty() || w.back() == ':') && !inRe) inRe = true;
        else if (c == '/' && inRe && (i + 1 == s.size() || s[i + 1] == ' ' || s[i + 1] == '\t')) inRe = false;
        w += c;
    }
    if (!w.empty()) out.push_back(w);
    return out;
}

// The line of the remembered-lines file that stands for a statement line:
// the bank's id of the line where it has one, else its content.
std::string remember_key(const std::string& bank, const ImportLine& l) {
    // Tabs part the fields of a key and line ends part the keys in the file, so neither may stay
    // inside a field.
    auto flat = [](const std::string& t) {
        std::string o;
        for (char c : t) o += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
        return o;
    };
    if (!l.fitid.empty()) return bank + "\tid\t" + flat(l.fitid);
    // This text is compared whole with lines saved by earlier imports. A change to its form, or to
    // how the description is shortened, would make old lines look new. Two like lines on one day
    // share a key, which plan_import allows for by counting.
    return bank + "\tline\t" + l.isoDate + "\t" + cents_text(l.cents) + "\t" + flat(cp437_to_utf8(l.description));
}

}  // namespace

// Peels the text in stages: wide blanks, brackets, sign, currency mark, sign again, then the
// digits. cents is written only when the whole text was understood, so on false the caller's value
// is unchanged.
bool parse_statement_amount(const std::string& text, bool decimalComma, int64_t* cents) {
    // spaces of every width ("1 234,56" with a no-break space) are only group separators
    std::string s;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\xC2\xA0") == 0 || text.compare(i, 3, "\xE2\x80\xAF") == 0 ||
            text.compare(i, 3, "\xE2\x80\x89") == 0) {
            s += ' ';
            // The no-break space has two bytes and the two narrow ones three; the loop's own step
            // adds the last one.
            i += text[i] == '\xC2' ? 1 : 2;
        } else {
            s += text[i];
        }
    }
    s = trim(s);
    bool neg = false, signSeen = false;
    auto strip = [&](const char* what) {
        const size_t n = std::char_traits<char>::length(what);
        if (s.size() >= n && s.compare(0, n, what) == 0) { s = trim(s.substr(n)); return true; }
        if (s.size() >= n && s.compare(s.size() - n, n, what) == 0) { s = trim(s.substr(0, s.size() - n)); return true; }
        return false;
    };
    // Brackets mean a negative amount: (12.50) is -12.50. They count as the sign, so (-5) is not
    // stripped again and fails at the '-' among the digits.
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') { neg = signSeen = true; s = trim(s.substr(1, s.size() - 2)); }
    auto sign = [&]() {
        if (signSeen || s.empty()) return;
        if (s.front() == '-' || s.front() == '+') { neg = s.front() == '-'; signSeen = true; s = trim(s.substr(1)); }
        else if (s.back() == '-' || s.back() == '+') { neg = s.back() == '-'; signSeen = true; s = trim(s.substr(0, s.size() - 1)); }
    };
    sign();
    // At most one currency mark is taken, from the front or the end. The sign is looked for on
    // both sides of this step, so -$5, $-5 and 5$- all read as -5.
    for (const char* sym : {"$", "\xC2\xA3", "\xE2\x82\xAC", "\xC2\xA5"})
        if (strip(sym)) break;
    sign();
    const char dec = decimalComma ? ',' : '.';
    const char group = decimalComma ? '.' : ',';
    // digits in groups of three after the first when separated; one decimal mark
    std::string whole, frac;
    bool point = false;
    // For 1,234,567 it goes 0 to 3 after each comma, and the tests for 3 pass; 1,25.00 has 2 at
    // the point and is refused.
    int groupLen = -1;  // digits since the last group separator, -1 before any
    char groupChar = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            if (point) frac += c;
            else {
                whole += c;
                if (groupLen >= 0) ++groupLen;
            }
        } else if (c == dec && !point) {
            if (groupLen >= 0 && groupLen != 3) return false;
            point = true;
        } else if ((c == group || c == ' ') && !point && !whole.empty()) {
            // One number keeps to one separator: after 1 234 a comma cannot start the next group.
            if (groupChar != 0 && c != groupChar) return false;
            // Up to three digits may come before the first separator, exactly three between later
            // ones, so 1234,567 is refused.
            if (groupLen >= 0 ? groupLen != 3 : whole.size() > 3) return false;
            groupChar = c;
            groupLen = 0;
        } else {
            return false;
        }
    }
    // Without this test 12,50 in a statement with decimal points would be read as 1250.
    if (groupLen >= 0 && !point && groupLen != 3) return false;
    if (whole.empty() && frac.empty()) return false;
    // Twelve digits and two of cents stay far inside what 64 bits hold.
    if (whole.size() > 12) return false;
    // a statement gives cents: further digits must be zeros
    if (frac.size() > 2 && frac.find_first_not_of('0', 2) != std::string::npos) return false;
    // An amount may begin with its mark: .5 is made into 0.5, which is 50 cents. Digits past the
    // second are known to be zeros by now.
    const std::string number = (whole.empty() ? "0" : whole) + "." + frac.substr(0, std::min<size_t>(2, frac.size()));
    *cents = (neg ? -1 : 1) * to_cents(number_value(number));
    return true;
}

ImportPlan plan_import(LedgerFiles& F, const OpenLedger& L, const std::string& statement, const std::string& rulesText,
                       const ImportOptions& o, const std::string& remembered) {
    // Reads the ledger and changes nothing. Most faults are added to the errors and the work goes
    // on, so that one run shows as many as it can; a closed year and text that cannot be decoded
    // end it early.
    ImportPlan P;
    auto err = [&](const std::string& s) { P.errors.push_back(s); };
    // as on the transaction form: nothing is entered once the year is closed
    // (next year's ledger takes the new year's lines)
    if (L.yearClosed != 0) {
        err(trim(kMessages[kMsgLedgerYearClosed]) + ": post to next year's ledger");
        return P;
    }
    EntryOptions eo;
    eo.editClosedMonths = false;
    eo.mainAccountPosting = o.mainAccountPosting;
    // Gives back the key as check_account returns it, or an empty string once the fault has been
    // noted, so later steps test for empty and do not report it twice.
    auto account = [&](const std::string& typed, const std::string& where) -> std::string {
        const AccountCheck a = check_account(F, L, typed, eo);
        if (a.message != 0 || a.key.empty()) {
            err(where + ": account " + typed + ": " + (a.key.empty() && a.message == 0 ? "no account" : account_fault(a.message)));
            return "";
        }
        return a.key;
    };
    const std::string bank = account(o.bankKey, "--bank");
    P.bank = bank;
    const std::string other = o.otherKey.empty() ? "" : account(o.otherKey, "--other");
    if (!bank.empty() && bank == other) err("--other: the other account is the bank account itself");

    // rules: "KEY [conditions] [text]", the first whose conditions all hold wins
    std::vector<Rule> rules;
    {
        size_t at = 0;
        int n = 0;
        while (at < rulesText.size()) {
            size_t e = rulesText.find('\n', at);
            if (e == std::string::npos) e = rulesText.size();
            const std::string line = trim(rulesText.substr(at, e - at));
            // Blank and comment lines are counted too, so the number is the one an editor shows.
            ++n;
            at = e + 1;
            if (line.empty() || line[0] == '#') continue;
            const std::string where = "rules line " + std::to_string(n);
            const std::vector<std::string> words = rule_words(line);
            Rule r;
            size_t w = 1;
            std::string fault;
            while (w < words.size() && read_condition(words[w], r, &fault) && fault.empty()) ++w;
            if (!fault.empty()) { err(where + ": " + fault); continue; }
            // The first word that is no condition starts the text, and the rest belong to it even
            // if they look like conditions: 401.00 shell in looks for "shell in". Lower case and
            // single blanks are what rule_matches compares.
            for (; w < words.size(); ++w) r.text += (r.text.empty() ? "" : " ") + lower_ascii(words[w]);
            // gst is left out on purpose: it says how to post a line, not which line, so 401.00
            // gst by itself is refused.
            const bool conditions = !r.patterns.empty() || r.sign || r.amountMin || r.amountMax || r.anyCheck || r.checkMin ||
                                    r.checkMax;
            if (r.text.empty() && !conditions) { err(where + ": no text or condition after the account"); continue; }
            r.key = account(words[0], where);
            if (!r.key.empty() && r.key == bank) err(where + ": the account is the bank account itself");
            rules.push_back(std::move(r));
        }
    }

    // the statement, in its format
    std::string fault;
    // an OFX 1.x header names its character set, an XML declaration its encoding
    std::string encoding = o.encoding;
    // The header is looked at only when no encoding was asked for, so the option wins. A character
    // set not known here leaves encoding empty, and decode_statement then insists on UTF-8.
    if (encoding.empty() && statement.compare(0, 9, "OFXHEADER") == 0) {
        const std::string head = statement.substr(0, std::min(statement.find('<'), statement.size()));
        const size_t c = head.find("CHARSET:");
        const std::string cs = c == std::string::npos ? "" : trim(head.substr(c + 8, head.find('\n', c) - c - 8));
        if (cs == "1252") encoding = "cp1252";
        else if (cs == "ISO-8859-1" || cs == "8859-1") encoding = "latin1";
    }
    if (encoding.empty() && statement.compare(0, 5, "<?xml") == 0) {
        const std::string decl = lower_ascii(statement.substr(0, std::min(statement.find("?>"), statement.size())));
        if (decl.find("encoding=\"windows-1252\"") != std::string::npos) encoding = "cp1252";
        else if (decl.find("encoding=\"iso-8859-1\"") != std::string::npos) encoding = "latin1";
    }
    const std::string text = decode_statement(statement, encoding, &fault);
    if (!fault.empty()) { err(fault); return P; }
    const StatementFormat fmt = o.format == StatementFormat::Detect ? detect_format(text) : o.format;
    P.format = fmt == StatementFormat::Ofx ? "OFX" : fmt == StatementFormat::Qif ? "QIF" : "CSV";
    RawStatement S;
    Errors readErrors;
    if (fmt == StatementFormat::Ofx) read_ofx(text, S, readErrors);
    else if (fmt == StatementFormat::Qif) read_qif(text, o, S, readErrors);
    else read_csv(text, o, S, readErrors);
    for (const auto& e : readErrors) err(e);
    P.closingBalance = S.closing;

    // the fiscal year's calendar: the year label's first year opens on the opening date
    const int y0 = std::atoi(L.yearLabel.substr(0, 4).c_str());
    // The two limits are used apart. A date after latest is refused at once, but one before
    // earliest may be a line already on file, so it is only noted until duplicates are known.
    const int earliest = earliest_enterable_day(L, false);
    const int latest = latest_enterable_day(L);
    const MonthTable days = days_in_months(L.februaryDays);
    // the fiscal day of a date, 0 when it is not in the ledger's year (or the month after it)
    auto day_of = [&](int y, int m, int d) {
        // -1 means that there is no such day, 0 that the day is real but outside the ledger, so
        // the two get different messages. February has the length of the ledger's own year.
        if (m < 1 || m > 12 || d < 1 || d > days[static_cast<size_t>(m)]) return -1;
        const int fd = fiscal_day(m, d, L.fiscalStartDay, L.februaryDays);
        const int yearOfDate = y0 + (in_second_calendar_year(L, m, d) ? 1 : 0);
        if (y == yearOfDate) return fd;
        // The month after the year end is counted on past the last day: in a ledger for the
        // calendar year 1993, a day in January 1994 gets the number of the same day in January
        // 1993 plus 365.
        if (y == yearOfDate + 1) return fd + L.daysInYear;
        return 0;
    };
    // Runs in step with P.lines: both grow together at the end of the loop, after the last test
    // that can drop a line.
    std::vector<char> outOfRange;  // by line: a date outside the open months, refused unless already on file
    for (RawLine& r : S.lines) {
        const std::string at = row_of(r.row);
        std::string form;
        if (!read_date(r, fmt, o.dateFormat, y0, &form)) {
            err(at + ", " + (fmt == StatementFormat::Ofx ? "DTPOSTED" : fmt == StatementFormat::Qif ? "D" : "date") + ": '" +
                r.dateText + "' is no date of the form " + form);
            continue;
        }
        const int t = day_of(r.y, r.m, r.d);
        if (t < 0) { err(at + ", date: '" + r.dateText + "' is no date"); continue; }
        if (t == 0 || t > latest) {
            err(at + ", date: " + r.dateText + " is outside the open months of the ledger");
            continue;
        }
        ImportLine l;
        l.row = r.row;
        l.dateText = r.dateText;
        l.isoDate = iso_date(r.y, r.m, r.d);
        l.fiscalDay = t;
        l.date = format_month_day(r.m, r.d);
        const int64_t cents = r.cents;
        if (cents == 0 || std::llabs(cents) > to_cents(kMaxTransactionAmount)) {
            err(at + ", amount: " + cents_text(cents) + " is not an amount from 0.01 to 999999.99");
            continue;
        }
        l.cents = cents;
        l.fitid = r.fitid;
        if (!r.checkText.empty()) {
            // up to seven digits, as the form takes them; QIF and OFX also
            // write words there (ATM, DEP), which are no check number
            const size_t lead = std::min(r.checkText.find_first_not_of('0'), r.checkText.size());
            const bool number = r.checkText.find_first_not_of("0123456789") == std::string::npos && r.checkText.size() - lead <= 7;
            if (number) l.checkNumber = check_number_value(r.checkText.substr(lead));
            else if (fmt == StatementFormat::Csv) {
                err(at + ", check number: '" + r.checkText + "' is not a check number");
                continue;
            }
        }
        // Must come before the rules are tried, since their column patterns read l.columns;
        // r.columns is not used again.
        l.columns = std::move(r.columns);
        // description and the other account
        l.shown = trim(r.description);
        std::string d437 = to_cp437(l.shown);
        // Cut after the change to code page 437, where each character is one byte, so no character
        // is split. Rules look at l.shown, which keeps the full text.
        if (d437.size() > 30) d437.resize(30);
        l.description = trim(d437);
        for (const Rule& ru : rules)
            if (rule_matches(ru, l)) { l.otherKey = ru.key; l.gst = ru.gst; break; }
        if (l.otherKey.empty()) l.otherKey = other;
        // The line is not in the list yet, so the present size is the index it will get.
        if (l.otherKey.empty()) P.unmatched.push_back(static_cast<int>(P.lines.size()));
        // The first key is the account the money goes to, the second where it comes from: a
        // deposit goes to the bank account, a payment comes from it.
        l.firstKey = cents > 0 ? bank : l.otherKey;
        l.secondKey = cents > 0 ? l.otherKey : bank;
        outOfRange.push_back(t < earliest);
        P.lines.push_back(std::move(l));
    }
    if (!S.periodStart.empty()) {
        RawLine p;
        p.dateText = S.periodStart;
        std::string form;
        // A start date that is no date or lies outside the ledger becomes 0, which
        // reconcile_statement takes as not known.
        if (read_date(p, StatementFormat::Ofx, "", y0, &form)) P.periodStart = std::max(0, day_of(p.y, p.m, p.d));
    }

    if (!o.allowDuplicates && !bank.empty()) {
        // the remembered lines: each stands for one line imported before
        std::multiset<std::string> mem;
        {
            size_t at = 0;
            while (at < remembered.size()) {
                size_t e = remembered.find('\n', at);
                if (e == std::string::npos) e = remembered.size();
                const std::string line = remembered.substr(at, e - at);
                at = e + 1;
                if (!line.empty() && line[0] != '#') mem.insert(line);
            }
        }
        // lines already on file: each matches one transaction of the bank
        // account on file at most; first those of the same day, amount and
        // description, then the nearest of the same amount within a few days
        // (the bank's date is often not the day of entry) whose check number
        // agrees where both have one
        struct OnFile { int slot, day; int64_t cents; double check; std::string description; bool used; };
        std::vector<OnFile> onFile;
        const LedgerImages images(F);  // one read per file, not per transaction
        for (int s = 1; s <= L.transactionSlots; ++s) {
            if (L.transactionDays[s] <= 0) continue;
            const TransactionRecord t = F.read_transaction(s);
            // Gives the amount on file the statement's sign: +1 when the bank account received the
            // money, -1 when it paid. Transactions that do not touch the bank account are left
            // out.
            const int side = t.firstKey == bank ? 1 : (t.secondKey == bank ? -1 : 0);
            if (side == 0) continue;
            onFile.push_back({s, L.transactionDays[s], side * to_cents(t.amount), t.checkNumber, trim(t.description), false});
        }
        auto same = [&](const ImportLine& l) -> OnFile* {
            // The pointer returned stays good because onFile no longer grows once these searches
            // begin.
            for (OnFile& e : onFile)
                if (!e.used && e.day == l.fiscalDay && e.cents == l.cents && e.description == l.description) return &e;
            return nullptr;
        };
        auto near = [&](const ImportLine& l) -> OnFile* {
            OnFile* best = nullptr;
            for (OnFile& e : onFile) {
                if (e.used || e.cents != l.cents || std::abs(e.day - l.fiscalDay) > kReconcileDays) continue;
                if (l.checkNumber != 0 && e.check != 0 && l.checkNumber != e.check) continue;
                // Strictly less, so on a tie the lower slot stays. For a line on day 102 and
                // entries on days 100 and 103, the distances are 2 and 1 and day 103 is taken.
                if (!best || std::abs(e.day - l.fiscalDay) < std::abs(best->day - l.fiscalDay)) best = &e;
            }
            return best;
        };
        auto take = [](ImportLine& l, OnFile* e) {
            if (!e) return false;
            e->used = true;
            l.duplicate = l.onFile = true;
            l.onFileSlot = e->slot;
            return true;
        };
        // The order of the passes matters. Exact matches are claimed before near ones, or a near
        // match could use up the entry that belongs exactly to another line. Remembered lines look
        // for a near entry last, since they are skipped whether or not they find one.
        for (ImportLine& l : P.lines) {
            const auto it = mem.find(remember_key(bank, l));
            if (it == mem.end()) continue;
            // Erasing by iterator removes one copy; erasing by value would drop all equal ones and
            // let the next like line through as new.
            mem.erase(it);
            l.duplicate = l.remembered = true;
            take(l, same(l));
        }
        for (ImportLine& l : P.lines)
            if (!l.duplicate) take(l, same(l));
        for (ImportLine& l : P.lines)
            if (!l.duplicate) take(l, near(l));
        for (ImportLine& l : P.lines)
            if (l.remembered && !l.onFile) take(l, near(l));
    }
    // a new line in a closed month is refused; lines on file are not new
    {
        std::string open;
        for (size_t i = 0; i < P.lines.size(); ++i) {
            const ImportLine& l = P.lines[i];
            if (!outOfRange[i] || l.duplicate) continue;
            // The span of open months is worked out once, at the first refusal, and used again for
            // the rest.
            if (open.empty()) {
                const MonthDayOf a = date_of_fiscal_day(L, earliest), b = date_of_fiscal_day(L, latest);
                const int ya = y0 + (in_second_calendar_year(L, a.month, a.day) ? 1 : 0) + (earliest > L.daysInYear ? 1 : 0);
                const int yb = y0 + (in_second_calendar_year(L, b.month, b.day) ? 1 : 0) + (latest > L.daysInYear ? 1 : 0);
                open = iso_date(ya, a.month, a.day) + " to " + iso_date(yb, b.month, b.day);
            }
            err(row_of(l.row) + ", date: " + l.dateText + " is in a closed month and not on file; the open months are " + open);
            ++P.closedMonthRefusals;
        }
    }
    // GST: the split of the transaction form, with its tax account
    P.gstSplit = o.gstOn && o.gstRate > 0;
    P.gstRate = o.gstRate;
    P.gstKey = normalize_account_key(trim_spaces(o.gstKey));
    // The GST account is checked only when a new line will use it, so a wrong setting does not
    // stop a statement without GST.
    if (P.gstSplit && std::any_of(P.lines.begin(), P.lines.end(), [](const ImportLine& l) { return l.gst && !l.duplicate; })) {
        const std::string& k = P.gstKey;
        const int pos = k.empty() ? 0 : lookup_account_key(L, k);
        if (pos == 0) err("the GST account '" + o.gstKey + "' of the settings is not in the chart of accounts");
        else if (F.read_account(record_of_position(L, pos)).inactiveMonth != 0)
            err("the GST account " + k + " of the settings is inactive");
        for (const ImportLine& l : P.lines) {
            // Lines without another account are already listed as unmatched, so they are not
            // reported again here.
            if (!l.gst || l.duplicate || l.otherKey.empty()) continue;
            auto cat = [&](const std::string& key) {
                const int num = account_number_of_key(key);
                return num > 0 ? category_of_number(L, num) : 0;
            };
            if (!gst_applies(cat(l.firstKey), cat(l.secondKey)))
                err(row_of(l.row) + ": its rule says GST, but its account " + l.otherKey + " is no income or expense account");
        }
    }
    // room for them all
    {
        int freeSlots = 0;
        for (int s = 1; s <= L.transactionSlots; ++s)
            if (L.transactionDays[s] <= 0) ++freeSlots;
        // Room is the free slots inside the file plus the slots it can still grow by: with 1000
        // slots, 20 of them free, and a limit of 5000 it would be 20 + 4000.
        const int room = freeSlots + kMaxTransactions - L.transactionSlots;
        if (P.to_post() > room)
            err("the statement's " + std::to_string(P.to_post()) + " new transactions do not fit: the ledger has room for " +
                std::to_string(room) + " more");
    }
    return P;
}

std::string import_table(const ImportPlan& P) {
    std::string out;
    char buf[320];
    std::snprintf(buf, sizeof buf, "%5s  %-10s  %-30s  %12s  %-6s  %-6s  %s\n", "ROW", "DATE", "DESCRIPTION", "AMOUNT", "TO",
                  "FROM", "");
    out += buf;
    for (size_t i = 0; i < P.lines.size(); ++i) {
        const ImportLine& l = P.lines[i];
        const std::string desc = cp437_to_utf8(l.description);
        std::string note;
        if (l.duplicate) note = l.onFile ? "already on file: skipped" : "imported before: skipped";
        else if (l.otherKey.empty()) note = "no rule matches";
        else if (l.gst && P.gstSplit) note = "with GST";
        // The number's text may be padded on the left, so it is cut to its first character that is
        // no blank before the note is joined on.
        if (l.checkNumber != 0) note = "check " + check_number_text(l.checkNumber).substr(check_number_text(l.checkNumber).find_first_not_of(' ')) + (note.empty() ? "" : "; " + note);
        // the statement's own date text where it is short; OFX and QIF dates as ISO dates
        const std::string& date = P.format == "CSV" ? l.dateText : l.isoDate;
        // The description is padded by hand, because printf counts bytes and UTF-8 letters can
        // take several. l.description has one byte per character and at most 30, so CAFÉ gets 26
        // blanks and the width is not negative.
        std::snprintf(buf, sizeof buf, "%5d  %-10s  %s%*s  %12s  %-6s  %-6s  %s", l.row, date.c_str(), desc.c_str(),
                      static_cast<int>(30 - l.description.size()), "", cents_text(l.cents).c_str(),
                      l.firstKey.empty() ? "?" : l.firstKey.c_str(), l.secondKey.empty() ? "?" : l.secondKey.c_str(),
                      note.c_str());
        std::string line = buf;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

std::string suggested_rules(const ImportPlan& P) {
    // Makes lines for the rules file from lines that no rule took. The word ACCOUNT stands where
    // the user puts an account key.
    std::string out;
    std::vector<std::string> seen;
    for (int i : P.unmatched) {
        const ImportLine& l = P.lines[static_cast<size_t>(i)];
        // the description's words up to the first that holds a digit (a
        // date, a card or reference number changes from line to line)
        std::string text;
        // Splits with rule_words so that the words fall as they will when the rule is read back.
        // SHELL OIL 0423 gives "shell oil", which also fits next month's line.
        for (const std::string& w : rule_words(lower_ascii(l.shown))) {
            if (w.find_first_of("0123456789") != std::string::npos) break;
            if (w.find('/') != std::string::npos || w.find(':') != std::string::npos) break;
            text += (text.empty() ? "" : " ") + w;
        }
        // words a rule would read as a condition are written as a regular expression
        const std::string firstWord = text.substr(0, text.find(' '));
        // Only the first word can be misread, since reading conditions stops at the first word
        // that is none. "in store" would otherwise become money in with the text "store"; it is
        // written as /in store/.
        if (firstWord == "in" || firstWord == "out" || firstWord == "gst") {
            std::string re;
            for (char c : text) {
                if (std::string("\\^$.|?*+()[]{}/").find(c) != std::string::npos) re += '\\';
                re += c;
            }
            text = "/" + re + "/";
        }
        // When no word is left, the rule falls back on the direction and the exact amount of the
        // line.
        std::string rule = "ACCOUNT " + (text.empty() ? std::string(l.cents > 0 ? "in" : "out") + " amount:" + cents_text(l.cents) : text);
        // A search through the list keeps the rules in statement order, which a sorted set would
        // not.
        if (std::find(seen.begin(), seen.end(), rule) != seen.end()) continue;
        seen.push_back(rule);
        out += rule + "\n";
    }
    return out;
}

int apply_import(LedgerFiles& F, OpenLedger& L, const ImportPlan& P) {
    // Both tests come before anything is written, so a plan with errors or too many lines leaves
    // the ledger as it was.
    if (P.refused()) throw std::runtime_error("the import is refused; nothing was posted");
    if (!transaction_room_for(L, P.to_post())) throw std::runtime_error("the transaction file is full; nothing was posted");
    int posted = 0;
    // Declared before the batch, so it is destroyed after it. A throw in the loop leaves both
    // without reaching commit.
    LedgerImages images(F);  // each line reads and writes its accounts' records
    LedgerBatch batch(F);
    for (const ImportLine& l : P.lines) {
        if (l.duplicate) continue;
        TransactionRecord t;
        t.date = l.date;
        t.firstKey = l.firstKey;
        t.secondKey = l.secondKey;
        // Amounts on file have no sign; the direction is already in the order of the two keys.
        t.amount = from_cents(std::llabs(l.cents));
        t.description = l.description;
        t.checkNumber = l.checkNumber;
        // The planned fiscal day is passed along, because MM-DD alone cannot tell a January of
        // this year from the January after it.
        if (record_transaction(F, L, t, l.fiscalDay, false) == 0)
            throw std::runtime_error("the transaction file is full; nothing was posted");
        ++posted;
        if (!(l.gst && P.gstSplit)) continue;
        // the tax split of the transaction form: the tax moved to the GST account
        auto cat = [&](const std::string& key) {
            const int num = account_number_of_key(key);
            return num > 0 ? category_of_number(L, num) : 0;
        };
        const int c1 = cat(t.firstKey), c2 = cat(t.secondKey);
        // The tax is part of the amount, not added to it: the line is posted in full, and a second
        // transaction then moves the tax. Both count in posted.
        const double tax = gst_included(t.amount, P.gstRate);
        if (tax <= 0) continue;  // a cent or less of tax rounds to nothing
        const TransactionRecord g = gst_transaction(t, c1, c2, tax, P.gstKey);
        if (record_transaction(F, L, g, l.fiscalDay, false) == 0)
            throw std::runtime_error("the transaction file is full; nothing was posted");
        ++posted;
    }
    // the operations leave the header and the indexes to the outermost batch
    rewrite_header(F, L);
    save_transaction_index(F, L, TriForm::FourLines);
    save_account_index(F, L);
    // Commit comes last, so the header and both indexes belong to the same batch as the records
    // they describe.
    batch.commit();
    return posted;
}

std::string remembered_file_name(const std::string& ledgerName) { return ledgerName + ".IMPORTED"; }

void save_remembered(const std::filesystem::path& file, const std::string& text) {
    fault_injection::write_step("remembered lines");
    replace_file_atomically(file, text, 0, true);
}

std::string remembered_after(const std::string& remembered, const ImportPlan& P) {
    // Builds the new text and writes nothing; the caller saves it. The heading lines start with
    // '#', which plan_import skips.
    std::string out = remembered;
    if (out.empty())
        out = "# KESTREL: statement lines imported into this ledger, so that importing them again adds nothing\n"
              "# bank account, then the bank's id of the line, or its date, amount and description\n";
    // A last line without a line end would run together with the first one added and match
    // neither.
    if (out.back() != '\n') out += '\n';
    // Lines found on file but not yet remembered are added as well, so they are known again later
    // even if the entry on file is changed.
    for (const ImportLine& l : P.lines)
        if (!l.remembered) out += remember_key(P.bank, l) + "\n";
    return out;
}

// --- reconciling ----------------------------------------------------------------

Reconciliation reconcile_statement(LedgerFiles& F, const OpenLedger& L, const ImportPlan& P, std::optional<int64_t> closing) {
    // Pairs each statement line with at most one entry of the account, then takes the entries left
    // over as outstanding and works out the figures from them. Nothing is posted or marked in the
    // ledger.
    Reconciliation R;
    const int pos = P.bank.empty() ? 0 : lookup_account_key(L, P.bank);
    if (pos == 0) throw std::runtime_error("the bank account is not in the chart of accounts");
    const int category = category_of_number(L, index_number_at(L, pos));
    if (category != kAsset && category != kLiability)
        throw std::runtime_error("account " + P.bank + " is no asset or liability account: only those are reconciled");
    {
        const AccountRecord a = F.read_account(record_of_position(L, pos));
        R.account = cp437_to_utf8(trim_right(a.key + " " + trim_right(a.description)));
    }
    // the list and the figures of the RECONCILE screen: a main account with its sub-accounts
    const ListKind kind = is_main_account(index_number_at(L, pos)) ? ListKind::Merged : ListKind::OwnChain;
    LedgerList list(F, L, kind, pos);
    R.liability = category == kLiability;
    const std::vector<int> listed = listed_numbers(L, list_accounts(L, kind, pos));
    ReconcileFigures fig;
    fig.current = list.balance();
    // Starts out equal to the current balance; each outstanding entry is then taken through
    // toggle_figures below, which gives the balance the statement should show.
    fig.statement = fig.current;

    // i is the entry's place in the list, s its signed amount in cents as the list shows it, and
    // used keeps it from answering for two statement lines.
    struct Entry { int i; int day; double check; int64_t s; bool used; };
    std::vector<Entry> entries;
    for (int i = 0; i < list.size(); ++i)
        if (markable(list.record(i), listed))
            entries.push_back({i, list.entry(i).day, list.record(i).checkNumber, to_cents(list.signed_amount(i)), false});
    auto item_of_entry = [&](const Entry& e) {
        const TransactionRecord& t = list.record(e.i);
        ReconcileItem it;
        const MonthDayOf md = date_of_fiscal_day(L, e.day);
        const int y0 = std::atoi(L.yearLabel.substr(0, 4).c_str());
        // A fiscal day past the end of the year lies in the month after it, so its date is one
        // calendar year further on.
        it.date = iso_date(y0 + (in_second_calendar_year(L, md.month, md.day) ? 1 : 0) + (e.day > L.daysInYear ? 1 : 0), md.month,
                           md.day);
        it.description = cp437_to_utf8(trim_right(t.description));
        it.checkNumber = t.checkNumber;
        it.cents = e.s;
        return it;
    };
    // each statement line with the nearest entry of the same amount (and check number)
    int start = P.periodStart;
    for (const ImportLine& l : P.lines) {
        if (start == 0 || l.fiscalDay < start) start = l.fiscalDay;
    }
    // A start date from the statement wins over the earliest line, so entries between the two
    // still count as outstanding. With neither, start is 0 and no entry is left out for its age.
    if (P.periodStart > 0) start = P.periodStart;
    for (const ImportLine& l : P.lines) {
        // A liability has the opposite sign in the list: a card charge of -45.00 on the statement
        // is compared as 45.00, which adds to what is owed.
        const int64_t s = R.liability ? -l.cents : l.cents;
        Entry* best = nullptr;
        for (Entry& e : entries)  // the entry the import found for the line
            if (!e.used && l.onFileSlot > 0 && list.entry(e.i).slot == l.onFileSlot) best = &e;
        // Used when the first search found nothing, for instance when the plan was made with
        // duplicates allowed and has no slots. The rule is that of the import: same amount, a few
        // days apart at most, and check numbers that agree where both have one.
        for (Entry& e : entries) {
            if (best) break;
            if (e.used || e.s != s || std::abs(e.day - l.fiscalDay) > kReconcileDays) continue;
            if (l.checkNumber != 0 && e.check != 0 && l.checkNumber != e.check) continue;
            if (!best || std::abs(e.day - l.fiscalDay) < std::abs(best->day - l.fiscalDay)) best = &e;
        }
        ReconcileItem it;
        it.row = l.row;
        it.date = l.isoDate;
        it.description = l.shown;
        it.checkNumber = l.checkNumber;
        it.cents = s;
        if (best) {
            best->used = true;
            R.matched.push_back(it);
        } else {
            R.notOnFile.push_back(it);
        }
    }
    // the entries not on the statement, from its first day on, are the ones
    // the screen would mark (older ones were on earlier statements)
    for (const Entry& e : entries) {
        if (e.used || e.day < start) continue;
        R.outstanding.push_back(item_of_entry(e));
        // The list's own amount goes in, not the cents, since the figures are kept in the same
        // units until they are rounded below.
        toggle_figures(fig, list.signed_amount(e.i), true);
    }
    R.current = to_cents(fig.current);
    R.deposits = to_cents(fig.deposits);
    R.checks = to_cents(fig.checks);
    R.statement = to_cents(fig.statement);
    if (closing) R.closing = closing;
    else if (P.closingBalance) R.closing = R.liability ? -*P.closingBalance : *P.closingBalance;
    return R;
}

namespace {

const char* figure_name(const Reconciliation& r, int k) {
    // The order must be that of the fig arrays in reconcile_text and reconcile_csv, which pass the
    // same index k from 0 to 3 here.
    static const char* const asset[4] = {"CURRENT", "OUTSTANDING DEPOSITS", "OUTSTANDING CHECKS", "STATEMENT"};
    static const char* const liability[4] = {"CURRENT", "OUTSTANDING CHARGES", "OUTSTANDING PAYMENTS", "STATEMENT"};
    return (r.liability ? liability : asset)[k];
}

std::string check_shown(double n) {
    const std::string t = check_number_text(n);
    const size_t a = t.find_first_not_of(' ');
    // Text that is blank throughout gives an empty field.
    return a == std::string::npos ? "" : t.substr(a);
}

std::string csv_field(const std::string& s) {
    // Quotes are added only where a comma, quote or line end needs them, and quotes inside are
    // doubled: A "B", C becomes "A ""B"", C".
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string o = "\"";
    for (char c : s) o += c == '"' ? std::string("\"\"") : std::string(1, c);
    return o + "\"";
}

}  // namespace

std::string reconcile_text(const Reconciliation& r) {
    std::string out = "RECONCILE " + r.account + " with the statement\n";
    char buf[320];
    // One layout serves the three lists. Outstanding entries come from the ledger and have no
    // statement row, so rows is false for them and the column stays blank.
    auto section = [&](const char* title, const std::vector<ReconcileItem>& items, bool rows) {
        out += "\n" + std::string(title) + ": " + std::to_string(items.size()) + "\n";
        for (const ReconcileItem& it : items) {
            std::snprintf(buf, sizeof buf, "%5s  %-10s  %-30.30s  %7s  %12s", rows ? std::to_string(it.row).c_str() : "",
                          it.date.c_str(), it.description.c_str(), check_shown(it.checkNumber).c_str(), cents_text(it.cents).c_str());
            std::string line = buf;
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out += line + "\n";
        }
    };
    section("Statement lines on file", r.matched, true);
    section("Statement lines not on file (--apply adds them)", r.notOnFile, true);
    section("Entries on file not on the statement (outstanding)", r.outstanding, false);
    out += "\n";
    const int64_t fig[4] = {r.current, r.deposits, r.checks, r.statement};
    for (int k = 0; k < 4; ++k) {
        std::snprintf(buf, sizeof buf, "%-24s%14s\n", figure_name(r, k), cents_text(fig[k]).c_str());
        out += buf;
    }
    // The difference is shown only against a closing balance; without one the text says so and
    // gives no figure that could be taken for a match.
    if (r.closing) {
        std::snprintf(buf, sizeof buf, "%-24s%14s\n%-24s%14s\n", "CLOSING BALANCE", cents_text(*r.closing).c_str(), "DIFFERENCE",
                      cents_text(r.difference()).c_str());
        out += buf;
    } else {
        out += "no closing balance: give it with --closing-balance AMOUNT (not reconciled)\n";
    }
    return out;
}

std::string reconcile_csv(const Reconciliation& r) {
    std::string out = "Section,Row,Date,Description,Check,Amount\r\n";
    auto items = [&](const char* name, const std::vector<ReconcileItem>& v, bool rows) {
        for (const ReconcileItem& it : v)
            out += std::string(name) + "," + (rows ? std::to_string(it.row) : "") + "," + it.date + "," + csv_field(it.description) +
                   "," + check_shown(it.checkNumber) + "," + cents_text(it.cents) + "\r\n";
    };
    items("on file", r.matched, true);
    items("not on file", r.notOnFile, true);
    items("outstanding", r.outstanding, false);
    const int64_t fig[4] = {r.current, r.deposits, r.checks, r.statement};
    // Figures use the same six columns as the items: the name stands under Description, and Row,
    // Date and Check are empty.
    for (int k = 0; k < 4; ++k) out += std::string("figure,,,") + figure_name(r, k) + ",," + cents_text(fig[k]) + "\r\n";
    if (r.closing) {
        out += "figure,,,CLOSING BALANCE,," + cents_text(*r.closing) + "\r\n";
        out += "figure,,,DIFFERENCE,," + cents_text(r.difference()) + "\r\n";
    }
    return out;
}

}  // namespace kes

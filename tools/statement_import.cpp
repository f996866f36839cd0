#include "tools/statement_import.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "ledger/transaction_rules.h"
#include "console/messages.h"
#include "ledger/calendar.h"
#include "ledger/chart.h"
#include "ledger/money.h"
#include "ledger/records.h"
#include "ledger/store.h"
#include "platform/cp437.h"
#include "platform/text.h"

namespace kes {

namespace {

// A field of the statement without the blanks around it.
std::string trim(const std::string& s) { return trim_spaces(s, " \t\r"); }

// One record of the statement: its fields and the line it starts on.
struct Record {
    int line;
    std::vector<std::string> fields;
};

// CSV: fields split by sep, "..." quotes a field (with "" for a quote, and
// line ends inside), blank lines skipped.
std::vector<Record> parse_csv(const std::string& text, char sep, std::string* fault) {
    std::vector<Record> out;
    Record cur{1, {}};
    std::string field;
    bool quoted = false, fieldStarted = false, any = false;
    int line = 1;
    auto end_field = [&] {
        cur.fields.push_back(field);
        field.clear();
        fieldStarted = false;
    };
    auto end_record = [&] {
        end_field();
        bool blank = cur.fields.size() == 1 && trim(cur.fields[0]).empty();
        if (!blank) out.push_back(cur);
        cur = Record{line + 1, {}};
        any = false;
    };
    size_t i = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;  // a byte-order mark
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') { field += '"'; ++i; }
                else quoted = false;
            } else {
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        if (c == '"' && !fieldStarted && trim(field).empty()) { quoted = true; fieldStarted = true; field.clear(); any = true; continue; }
        if (c == sep) { end_field(); any = true; continue; }
        if (c == '\n') { end_record(); ++line; continue; }
        if (c == '\r') continue;
        field += c;
        if (c != ' ') fieldStarted = true;
        any = true;
    }
    if (quoted) {
        *fault = "row " + std::to_string(cur.line) + ": a quoted field is not closed";
        return {};
    }
    if (any || !field.empty()) end_record();
    return out;
}

// A column given by header name (any case) or 1-based number: its index,
// -1 when absent.
int column_of(const std::string& spec, const std::vector<std::string>* header) {
    if (spec.empty()) return -1;
    bool digits = std::all_of(spec.begin(), spec.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        const int n = std::atoi(spec.c_str());
        return n >= 1 ? n - 1 : -1;
    }
    if (!header) return -1;
    for (size_t i = 0; i < header->size(); ++i)
        if (lower_ascii(trim((*header)[i])) == lower_ascii(trim(spec))) return static_cast<int>(i);
    return -1;
}

// "-1,234.56" (or "-1.234,56" with a decimal comma) in cents; false when it
// is not a number.
bool parse_amount(const std::string& raw, bool decimalComma, int64_t* cents) {
    std::string s = trim(raw);
    const char dec = decimalComma ? ',' : '.';
    const char group = decimalComma ? '.' : ',';
    // the amount rule of the screens: groups of three, one decimal mark
    std::string pointForm = s;
    if (decimalComma)
        for (char& c : pointForm) c = c == ',' ? '.' : c == '.' ? ',' : c;
    double ignored = 0;
    if (!read_amount(pointForm, &ignored)) return false;
    bool neg = false;
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) { neg = s[i] == '-'; ++i; }
    int64_t whole = 0;
    int digits = 0, frac = 0, fracDigits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            if (point) {
                if (++fracDigits > 2) { if (c != '0') return false; continue; }
                frac = frac * 10 + (c - '0');
            } else {
                if (++digits > 12) return false;
                whole = whole * 10 + (c - '0');
            }
        } else if (c == dec && !point) {
            point = true;
        } else if (c == group && !point && digits > 0) {
            continue;
        } else {
            return false;
        }
    }
    if (digits == 0 && fracDigits == 0) return false;
    while (fracDigits < 2) { frac *= 10; ++fracDigits; }
    *cents = (neg ? -1 : 1) * (whole * 100 + frac);
    return true;
}

// UTF-8 text in code page 437 ('?' for what it has no glyph for).
std::string to_cp437(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        int n;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
        else { out += '?'; ++i; continue; }
        if (i + static_cast<size_t>(n) > utf8.size()) { out += '?'; break; }
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += static_cast<size_t>(n);
        if (cp < 0x20) { out += ' '; continue; }
        const int b = unicode_to_cp437(cp);
        out += b >= 0 ? static_cast<char>(b) : '?';
    }
    return out;
}

std::string account_fault(int message) {
    return message > 0 && message <= kMessageCount ? trim(kMessages[message]) : "refused";
}

}  // namespace

ImportPlan plan_import(LedgerFiles& F, const OpenLedger& L, const std::string& statement, const std::string& rulesText,
                       const ImportOptions& o) {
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
    auto account = [&](const std::string& typed, const std::string& where) -> std::string {
        const AccountCheck a = check_account(F, L, typed, eo);
        if (a.message != 0 || a.key.empty()) {
            err(where + ": account " + typed + ": " + (a.key.empty() && a.message == 0 ? "no account" : account_fault(a.message)));
            return "";
        }
        return a.key;
    };
    const std::string bank = account(o.bankKey, "--bank");
    const std::string other = o.otherKey.empty() ? "" : account(o.otherKey, "--other");
    if (!bank.empty() && bank == other) err("--other: the other account is the bank account itself");

    // rules: "KEY text", the first whose text the description holds wins
    struct Rule { std::string key, text; };
    std::vector<Rule> rules;
    {
        size_t at = 0;
        int n = 0;
        while (at <= rulesText.size() && !rulesText.empty()) {
            size_t e = rulesText.find('\n', at);
            if (e == std::string::npos) e = rulesText.size();
            std::string line = trim(rulesText.substr(at, e - at));
            ++n;
            at = e + 1;
            if (line.empty() || line[0] == '#') { if (e == rulesText.size()) break; continue; }
            const size_t sp = line.find_first_of(" \t");
            const std::string key = line.substr(0, sp);
            const std::string text = sp == std::string::npos ? "" : trim(line.substr(sp));
            if (text.empty()) err("rules line " + std::to_string(n) + ": no text after the account");
            else {
                const std::string k = account(key, "rules line " + std::to_string(n));
                if (!k.empty() && k == bank) err("rules line " + std::to_string(n) + ": the account is the bank account itself");
                rules.push_back({k, lower_ascii(text)});
            }
            if (e == rulesText.size()) break;
        }
    }

    // the statement
    std::string fault;
    std::vector<Record> recs = parse_csv(statement, o.separator, &fault);
    if (!fault.empty()) { err(fault); return P; }
    size_t first = 0;
    while (first < recs.size() && recs[first].line <= o.skip) ++first;  // lines skipped at the top
    const std::vector<std::string>* header = nullptr;
    if (o.header) {
        if (first >= recs.size()) { err("the statement has no header row"); return P; }
        header = &recs[first].fields;
        ++first;
    }
    auto col = [&](const std::string& spec, const char* what, bool needed) {
        const int c = column_of(spec, header);
        if (c < 0 && needed) err(std::string("no ") + what + " column '" + spec + "' in the statement");
        return c;
    };
    const int dc = col(o.dateCol, "date", true);
    const int sc = col(o.descriptionCol, "description", true);
    const bool split = !o.debitCol.empty() || !o.creditCol.empty();
    const int ac = split ? -1 : col(o.amountCol, "amount", true);
    const int dbc = split ? col(o.debitCol.empty() ? "Debit" : o.debitCol, "debit", true) : -1;
    const int crc = split ? col(o.creditCol.empty() ? "Credit" : o.creditCol, "credit", true) : -1;
    if (!P.errors.empty()) return P;
    auto name_of = [&](int c, const char* fallback) {
        return header && c < static_cast<int>(header->size()) && !trim((*header)[c]).empty() ? trim((*header)[c])
                                                                                             : std::string(fallback);
    };

    // the fiscal year's calendar: the year label's first year opens on the opening date
    const int y0 = std::atoi(L.yearLabel.substr(0, 4).c_str());
    const int earliest = earliest_enterable_day(L, false);
    const int latest = latest_enterable_day(L);

    for (size_t r = first; r < recs.size(); ++r) {
        const Record& rec = recs[r];
        const std::string at = "row " + std::to_string(rec.line);
        auto field = [&](int c) { return c >= 0 && c < static_cast<int>(rec.fields.size()) ? rec.fields[c] : std::string(); };
        const int need = std::max({dc, sc, ac, dbc, crc});
        if (static_cast<int>(rec.fields.size()) <= need) {
            err(at + ": " + std::to_string(rec.fields.size()) + " fields, fewer than the columns named");
            continue;
        }
        ImportLine l;
        l.row = rec.line;
        // date
        l.dateText = trim(field(dc));
        struct tm tmv{};
        tmv.tm_mday = 0;
        const char* endp = strptime(l.dateText.c_str(), o.dateFormat.c_str(), &tmv);
        if (!endp || *endp != '\0' || l.dateText.empty()) {
            err(at + ", " + name_of(dc, "date") + ": '" + l.dateText + "' is no date of the form " + o.dateFormat);
            continue;
        }
        const int y = tmv.tm_year + 1900, m = tmv.tm_mon + 1, d = tmv.tm_mday;
        const MonthTable days = days_in_months(L.februaryDays);
        if (m < 1 || m > 12 || d < 1 || d > days[static_cast<size_t>(m)]) {
            err(at + ", date: '" + l.dateText + "' is no date");
            continue;
        }
        const int fd = fiscal_day(m, d, L.fiscalStartDay, L.februaryDays);
        const int yearOfDate = y0 + (in_second_calendar_year(L, m, d) ? 1 : 0);
        int t = 0;
        if (y == yearOfDate) t = fd;
        else if (y == yearOfDate + 1) t = fd + L.daysInYear;
        if (t == 0 || t < earliest || t > latest) {
            err(at + ", date: " + l.dateText + " is outside the open months of the ledger");
            continue;
        }
        l.fiscalDay = t;
        l.date = format_month_day(m, d);
        // amount
        int64_t cents = 0;
        if (!split) {
            if (!parse_amount(field(ac), o.decimalComma, &cents)) {
                err(at + ", " + name_of(ac, "amount") + ": '" + trim(field(ac)) + "' is not a number");
                continue;
            }
        } else {
            int64_t debit = 0, credit = 0;
            const std::string dt = trim(field(dbc)), ct = trim(field(crc));
            if (!dt.empty() && !parse_amount(dt, o.decimalComma, &debit)) {
                err(at + ", " + name_of(dbc, "debit") + ": '" + dt + "' is not a number");
                continue;
            }
            if (!ct.empty() && !parse_amount(ct, o.decimalComma, &credit)) {
                err(at + ", " + name_of(crc, "credit") + ": '" + ct + "' is not a number");
                continue;
            }
            cents = std::llabs(credit) - std::llabs(debit);
        }
        if (cents == 0 || std::llabs(cents) > to_cents(kMaxTransactionAmount)) {
            err(at + ", amount: " + std::to_string(cents / 100) + "." + std::to_string(std::llabs(cents) % 100 / 10) +
                std::to_string(std::llabs(cents) % 10) + " is not an amount from 0.01 to 999999.99");
            continue;
        }
        l.cents = cents;
        // description and the other account
        l.shown = trim(field(sc));
        std::string d437 = to_cp437(l.shown);
        if (d437.size() > 30) d437.resize(30);
        l.description = trim(d437);
        const std::string ld = lower_ascii(l.shown);
        for (const Rule& ru : rules)
            if (ld.find(ru.text) != std::string::npos) { l.otherKey = ru.key; break; }
        if (l.otherKey.empty()) l.otherKey = other;
        if (l.otherKey.empty()) P.unmatched.push_back(static_cast<int>(P.lines.size()));
        l.firstKey = cents > 0 ? bank : l.otherKey;
        l.secondKey = cents > 0 ? l.otherKey : bank;
        P.lines.push_back(l);
    }
    if (P.lines.empty() && P.errors.empty()) err("the statement holds no lines");

    // lines already on file: each matches one transaction on file at most
    if (!o.allowDuplicates && !bank.empty()) {
        std::multimap<std::string, int> onFile;
        for (int s = 1; s <= L.transactionSlots; ++s) {
            if (L.transactionDays[s] <= 0) continue;
            const TransactionRecord t = F.read_transaction(s);
            const std::string side = t.firstKey == bank ? "+" : (t.secondKey == bank ? "-" : "");
            if (side.empty()) continue;
            onFile.insert({std::to_string(L.transactionDays[s]) + side + std::to_string(to_cents(t.amount)) + "|" +
                               trim(t.description), s});
        }
        for (ImportLine& l : P.lines) {
            const std::string k = std::to_string(l.fiscalDay) + (l.cents > 0 ? "+" : "-") +
                                  std::to_string(std::llabs(l.cents)) + "|" + l.description;
            auto it = onFile.find(k);
            if (it != onFile.end()) {
                l.duplicate = true;
                onFile.erase(it);
            }
        }
    }
    // room for them all
    {
        int freeSlots = 0;
        for (int s = 1; s <= L.transactionSlots; ++s)
            if (L.transactionDays[s] <= 0) ++freeSlots;
        const int room = freeSlots + kMaxTransactions - L.transactionSlots;
        if (P.to_post() > room)
            err("the statement's " + std::to_string(P.to_post()) + " new transactions do not fit: the ledger has room for " +
                std::to_string(room) + " more");
    }
    return P;
}

std::string import_table(const ImportPlan& P) {
    std::string out;
    char buf[256];
    std::snprintf(buf, sizeof buf, "%5s  %-10s  %-30s  %12s  %-6s  %-6s  %s\n", "ROW", "DATE", "DESCRIPTION", "AMOUNT", "TO",
                  "FROM", "");
    out += buf;
    for (size_t i = 0; i < P.lines.size(); ++i) {
        const ImportLine& l = P.lines[i];
        const std::string desc = cp437_to_utf8(l.description);
        const std::string amount = cents_text(l.cents);
        std::string note;
        if (l.duplicate) note = "already on file: skipped";
        else if (l.otherKey.empty()) note = "no rule matches";
        std::snprintf(buf, sizeof buf, "%5d  %-10s  %s%*s  %12s  %-6s  %-6s  %s", l.row, l.dateText.c_str(), desc.c_str(),
                      static_cast<int>(30 - l.description.size()), "", amount.c_str(), l.firstKey.empty() ? "?" : l.firstKey.c_str(),
                      l.secondKey.empty() ? "?" : l.secondKey.c_str(), note.c_str());
        std::string line = buf;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

int apply_import(LedgerFiles& F, OpenLedger& L, const ImportPlan& P) {
    if (P.refused()) throw std::runtime_error("the import is refused; nothing was posted");
    int posted = 0;
    LedgerBatch batch(F);
    for (const ImportLine& l : P.lines) {
        if (l.duplicate) continue;
        TransactionRecord t;
        t.date = l.date;
        t.firstKey = l.firstKey;
        t.secondKey = l.secondKey;
        t.amount = from_cents(std::llabs(l.cents));
        t.description = l.description;
        t.checkNumber = 0;
        if (record_transaction(F, L, t, l.fiscalDay, false) == 0)
            throw std::runtime_error("the transaction file is full; nothing was posted");
        ++posted;
    }
    // the operations leave the header and the indexes to the outermost batch
    rewrite_header(F, L);
    save_transaction_index(F, L, TriForm::FourLines);
    save_account_index(F, L);
    batch.commit();
    return posted;
}

}  // namespace kes

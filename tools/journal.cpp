#include "tools/journal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "ledger/transaction_rules.h"
#include "ledger/calendar.h"
#include "ledger/chart.h"
#include "ledger/money.h"
#include "ledger/purged.h"
#include "ledger/records.h"
#include "platform/cp437.h"

namespace kes {

namespace {

const char* const kTop[5] = {"", "Income", "Expenses", "Assets", "Liabilities"};

// Text from the records (code page 437) made safe for the journal: UTF-8,
// runs of spaces folded (two spaces end an account name), and the
// characters the tools read as structure replaced.
std::string clean(const std::string& cp437, bool accountName) {
    std::string t;
    for (char c : cp437) {
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
        if (c == ';') c = ',';                   // a comment would start
        if (accountName && c == ':') c = '-';    // a level of the account tree
        if (c == ' ' && (t.empty() || t.back() == ' ')) continue;
        t += c;
    }
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return cp437_to_utf8(t);
}

// Journal sign: the first (TO / DEBIT) side of a posting is a debit, so an
// asset or expense account's balance reads positive and an income or
// liability account's negative, as the tools expect.
int journal_sign(int category) { return category == kAsset || category == kExpense ? 1 : -1; }

std::string two_digits(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

// The account as KESTREL names it, for the comment under its declaration.
std::string kestrel_name(const AccountRecord& a) {
    std::string d;
    for (char c : a.description) d += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
    while (!d.empty() && d.back() == ' ') d.pop_back();
    return cp437_to_utf8(a.key + (d.empty() ? "" : " " + d));
}

}  // namespace

std::string commodity_directive(const std::string& commodity) {
    // the plain-number commodity is declared by an amount without a symbol
    if (commodity.empty()) return "commodity 1000.00\n";
    const std::string a = journal_amount(100000, commodity);
    return "commodity " + a.substr(0, a.size() - 7) + "\n    format " + a + "\n";
}

std::string journal_amount(int64_t cents, const std::string& commodity) {
    const std::string num = cents_text(cents);
    if (commodity.empty()) return num;
    bool plain = true;  // a symbol the tools take as it stands
    for (unsigned char c : commodity)
        if (!(c == '$' || c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) plain = false;
    return (plain ? commodity : "\"" + commodity + "\"") + num;
}

std::string journal_account_name(const LedgerFiles& F, const OpenLedger& L, int pos) {
    const int num = index_number_at(L, pos);
    const int c = category_of_number(L, num);
    auto part = [&](int p) {
        const AccountRecord a = F.read_account(record_of_position(L, p));
        const std::string d = clean(a.description, true);
        return a.key + (d.empty() ? "" : " " + d);
    };
    std::string name = std::string(kTop[c]) + ":";
    const int main = is_main_account(num) ? 0 : main_account_position(L, pos);
    if (main > 0) name += part(main) + ":";
    return name + part(pos);
}

std::string ledger_journal(const LedgerFiles& F, const OpenLedger& L, const JournalOptions& o) {
    const int live = live_account_count(L);
    std::vector<std::string> name(static_cast<size_t>(live) + 1);
    std::vector<int> cat(static_cast<size_t>(live) + 1);
    std::vector<AccountRecord> acc(static_cast<size_t>(live) + 1);
    for (int p = 1; p <= live; ++p) {
        name[p] = journal_account_name(F, L, p);
        cat[p] = category_of_number(L, index_number_at(L, p));
        acc[p] = F.read_account(record_of_position(L, p));
    }
    // calendar: the fiscal year opens on the opening date of the year label's first year
    const int y0 = std::atoi(L.yearLabel.substr(0, 4).c_str());
    const MonthDay open = fiscal_year_opening(L);
    auto iso = [&](int month, int day, int fiscalDay) {
        const int y = y0 + (in_second_calendar_year(L, month, day) ? 1 : 0) + (fiscalDay > L.daysInYear ? 1 : 0);
        return std::to_string(y) + "-" + two_digits(month) + "-" + two_digits(day);
    };
    auto iso_of_day = [&](int t) {
        const MonthDayOf md = date_of_fiscal_day(L, t);
        return iso(md.month, md.day, t);
    };
    auto posting = [&](const std::string& account, int64_t cents, bool isVirtual) {
        const std::string a = isVirtual ? "(" + account + ")" : account;
        return "    " + a + "  " + journal_amount(cents, o.commodity) + "\n";
    };

    std::string out;
    out += "; KESTREL ledger " + clean(L.ledgerName.empty() ? F.name() : L.ledgerName, false) + ": " +
           clean(L.ledgerTitle, false) + ", fiscal year " + L.yearLabel + "\n";
    out += "; the first side of a transaction (TO / DEBIT) is the debit posting; a transaction naming\n"
           "; one account only is one unbalanced (virtual) posting\n\n";
    out += commodity_directive(o.commodity);
    for (int p = 1; p <= live; ++p) out += "account " + name[p] + "\n    ; KESTREL account " + kestrel_name(acc[p]) + "\n";
    out += "account Equity:Opening balances\n\n";

    // opening amounts: each asset and liability account its own (a main
    // account's record carries its sub-accounts' too)
    {
        std::map<int, int64_t> own;
        for (int p = 1; p <= live; ++p) {
            if (is_income_or_expense(cat[p])) continue;
            own[p] += to_cents(acc[p].budgetOrOpening);
            const int m = main_account_position(L, p);
            if (m > 0) own[m] -= to_cents(acc[p].budgetOrOpening);
        }
        std::string lines;
        for (auto [p, cents] : own)
            if (cents != 0) lines += posting(name[p], journal_sign(cat[p]) * cents, false);
        if (!lines.empty())
            out += iso(open.month, open.day, 1) + " * Opening balances\n" + lines + "    Equity:Opening balances\n\n";
    }

    // the transactions on file, oldest first along the date chain
    std::vector<int> order;
    {
        std::vector<char> seen(static_cast<size_t>(L.transactionSlots) + 1, 0);
        for (int r = L.newestTransaction; r > 0 && r <= L.transactionSlots && !seen[r]; r = L.transactionLinks[1][r]) {
            seen[r] = 1;
            order.insert(order.begin(), r);
        }
    }
    std::vector<TransactionRecord> tr(static_cast<size_t>(L.transactionSlots) + 1);
    for (int r : order) tr[r] = F.read_transaction(r);

    // months whose transactions were purged: what the carried accounts'
    // balances at the end of the last purged month hold beyond the
    // transactions on file up to then, brought forward on that month's last day
    {
        const std::vector<AccountHistory> hist = account_histories(F, L);
        const PurgedMonths purged = find_purged_months(hist, closed_months(L));
        const int through = purged.through;
        if (through > 0) {
            std::vector<int64_t> diff(static_cast<size_t>(live) + 1, 0);
            for (int p = 1; p <= live; ++p) {
                int64_t onFile = 0;
                for (int m = 1; m <= through; ++m) onFile += hist[p].posted[m];
                diff[p] = hist[p].monthEnd[through] - hist[p].opening - onFile;
            }
            // a main account's figures carry its sub-accounts'
            std::vector<int64_t> own = diff;
            for (int p = 1; p <= live; ++p) {
                const int m = main_account_position(L, p);
                if (m > 0) own[m] -= diff[p];
            }
            std::string lines;
            for (int p = 1; p <= live; ++p)
                if (own[p] != 0) lines += posting(name[p], journal_sign(cat[p]) * own[p], true);
            if (!lines.empty())
                out += iso_of_day(L.monthEnds[through]) + " * Brought forward: purged transactions through fiscal month " +
                       std::to_string(through) + "\n" + lines + "\n";
        }
    }

    for (int r : order) {
        const TransactionRecord& t = tr[r];
        const auto md = parse_month_day(t.date, 29);
        if (!md) continue;
        out += iso(md->month, md->day, L.transactionDays[r]) + " *";
        if (t.checkNumber != 0) {
            char code[40];
            std::snprintf(code, sizeof code, " (%.0f)", t.checkNumber);
            out += code;
        }
        const std::string d = clean(t.description, false);
        // a description opening with "(" would be read as the code: an empty code first
        if (t.checkNumber == 0 && !d.empty() && d[0] == '(') out += " ()";
        out += " " + (d.empty() ? std::string("-") : d) + "\n";
        const int64_t A = to_cents(t.amount);
        const int p1 = t.firstKey.empty() ? 0 : lookup_account_key(L, t.firstKey);
        const int p2 = t.secondKey.empty() ? 0 : lookup_account_key(L, t.secondKey);
        const bool one = p1 == 0 || p2 == 0;
        if (p1) out += posting(name[p1], A, one);
        if (p2) out += posting(name[p2], -A, one);
        out += "\n";
    }
    return out;
}

}  // namespace kes

namespace kes {

namespace {

// One entry of a journal this file wrote: its first line and its postings.
struct Posting {
    std::string account;  // without the parentheses of a virtual posting
    bool virtualPosting = false;
    bool hasAmount = false;
    int64_t cents = 0;
};
struct Entry {
    std::string text;  // the block as written
    std::string date;  // ISO
    std::string title; // after the date
    std::vector<Posting> postings;
};

int64_t cents_of_amount(const std::string& a) {
    size_t b = a.size();
    while (b > 0 && (std::isdigit(static_cast<unsigned char>(a[b - 1])) || a[b - 1] == '.' || a[b - 1] == '-')) --b;
    const std::string n = a.substr(b);
    const bool neg = !n.empty() && n[0] == '-';
    const size_t dot = n.find('.');
    const int64_t whole = std::atoll(n.substr(neg ? 1 : 0, dot - (neg ? 1 : 0)).c_str());
    const int64_t frac = dot == std::string::npos ? 0 : std::atoll(n.substr(dot + 1, 2).c_str());
    return (neg ? -1 : 1) * (whole * 100 + frac);
}

// The blocks of a journal: the heading comments, the declarations, then one
// block for each entry.
std::vector<std::string> blocks_of(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t e = text.find("\n\n", at);
        if (e == std::string::npos) e = text.size();
        if (e > at) out.push_back(text.substr(at, e - at + 1));
        at = e + 2;
    }
    return out;
}

Entry entry_of(const std::string& block) {
    Entry en;
    en.text = block;
    size_t at = 0;
    bool first = true;
    while (at < block.size()) {
        size_t e = block.find('\n', at);
        if (e == std::string::npos) e = block.size();
        const std::string line = block.substr(at, e - at);
        at = e + 1;
        if (first) {
            en.date = line.substr(0, 10);
            en.title = line.size() > 11 ? line.substr(11) : "";
            first = false;
            continue;
        }
        if (line.size() < 5) continue;
        Posting p;
        std::string rest = line.substr(4);
        const size_t gap = rest.find("  ");
        p.account = gap == std::string::npos ? rest : rest.substr(0, gap);
        if (gap != std::string::npos) {
            p.hasAmount = true;
            p.cents = cents_of_amount(rest.substr(gap + 2));
        }
        if (!p.account.empty() && p.account.front() == '(' && p.account.back() == ')') {
            p.virtualPosting = true;
            p.account = p.account.substr(1, p.account.size() - 2);
        }
        en.postings.push_back(p);
    }
    return en;
}

// Each account's amounts summed over entries (an amountless posting takes
// what balances its entry).
void add_entry(std::map<std::string, int64_t>& sums, const Entry& e) {
    int64_t rest = 0;
    for (const Posting& p : e.postings)
        if (p.hasAmount) { sums[p.account] += p.cents; rest -= p.cents; }
    for (const Posting& p : e.postings)
        if (!p.hasAmount) sums[p.account] += rest;
}

}  // namespace

YearsJournal years_journal(const std::vector<JournalLedger>& ledgers, const JournalOptions& o) {
    YearsJournal out;
    const std::string equity = "Equity:Opening balances";
    struct Year {
        std::string label, openDate;
        std::vector<std::string> heading, declarations;
        std::vector<Entry> entries;
        std::map<std::string, std::string> keyOf;   // account name -> key
        std::map<std::string, int> categoryOf;
    };
    std::vector<Year> years;
    for (const JournalLedger& jl : ledgers) {
        const LedgerFiles& F = *jl.files;
        const OpenLedger& L = *jl.ledger;
        Year y;
        y.label = L.yearLabel;
        const MonthDay open = fiscal_year_opening(L);
        y.openDate = L.yearLabel.substr(0, 4) + "-" + two_digits(open.month) + "-" + two_digits(open.day);
        const std::vector<std::string> b = blocks_of(ledger_journal(F, L, o));
        if (b.size() < 2) continue;
        y.heading.push_back(b[0]);
        // declarations: one or two lines each (an account and its comment)
        {
            size_t at = 0;
            const std::string& d = b[1];
            while (at < d.size()) {
                size_t e = d.find('\n', at);
                if (e == std::string::npos) e = d.size();
                const std::string line = d.substr(at, e - at + 1);
                at = e + 1;
                if (line.rfind("    ", 0) == 0 && !y.declarations.empty()) y.declarations.back() += line;
                else y.declarations.push_back(line);
            }
        }
        for (size_t i = 2; i < b.size(); ++i) y.entries.push_back(entry_of(b[i]));
        for (int p = 1; p <= live_account_count(L); ++p) {
            const std::string n = journal_account_name(F, L, p);
            y.keyOf[n] = F.read_account(record_of_position(L, p)).key;
            y.categoryOf[n] = category_of_number(L, index_number_at(L, p));
        }
        years.push_back(std::move(y));
    }
    if (years.empty()) return out;

    std::string labels;
    for (const Year& y : years) labels += (labels.empty() ? "" : ", ") + y.label;
    out.text = "; KESTREL ledgers of the fiscal years " + labels + ", oldest first; each later year opens with the\n"
               "; balances the earlier one closed with, carried over in one entry\n";
    for (const Year& y : years) out.text += y.heading[0];
    out.text += "\n";
    {
        std::vector<std::string> seen;
        for (const Year& y : years)
            for (const std::string& d : y.declarations) {
                // an account declared once, under the name of its first year
                const std::string first = d.substr(0, d.find('\n'));
                if (std::find(seen.begin(), seen.end(), first) != seen.end()) continue;
                seen.push_back(first);
                if (first == "account " + equity) continue;
                out.text += d;
            }
        out.text += "account " + equity + "\n\n";
    }

    std::map<std::string, int64_t> closing;  // each account's balance as the journal so far gives it
    for (size_t yi = 0; yi < years.size(); ++yi) {
        const Year& y = years[yi];
        const std::string nextOpen = yi + 1 < years.size() ? years[yi + 1].openDate : "";
        size_t first = 0;
        if (yi > 0) {
            // the carry-over in place of this year's opening entry
            std::map<std::string, int64_t> target;
            if (!y.entries.empty() && y.entries[0].title == "* Opening balances") {
                add_entry(target, y.entries[0]);
                first = 1;
            }
            const Year& prev = years[yi - 1];
            // what the earlier year's closing balances make of each opening
            // (its net income goes to the accumulated net income account)
            std::map<std::string, int64_t> expected;  // by key
            int64_t netIncome = 0;  // in the journal's sign
            for (const auto& [name, c] : closing) {
                const auto k = prev.keyOf.find(name);
                if (k == prev.keyOf.end()) continue;
                if (is_income_or_expense(prev.categoryOf.at(name))) netIncome += c;
                else expected[k->second] += c;
            }
            expected["999.00"] += netIncome;
            for (const auto& [name, key] : y.keyOf) {
                const int c = y.categoryOf.at(name);
                if (is_income_or_expense(c)) continue;
                const int64_t want = expected.count(key) ? expected[key] : 0;
                const int64_t got = target.count(name) ? target[name] : 0;
                if (want == got) continue;
                const int sign = c == kAsset ? 1 : -1;  // balances as KESTREL shows them
                out.differences.push_back("fiscal year " + y.label + " opens " + name.substr(name.rfind(':') + 1) + " with " +
                                          cents_text(sign * got) + ", fiscal year " + prev.label + " closed it with " +
                                          cents_text(sign * want) + " (difference " + cents_text(sign * (got - want)) + ")");
            }
            std::string lines;
            std::vector<std::string> names;
            for (const auto& [n, c] : closing) names.push_back(n);
            for (const auto& [n, c] : target)
                if (!closing.count(n)) names.push_back(n);
            std::map<std::string, int64_t> move;
            for (const std::string& n : names) {
                const int64_t m = (target.count(n) ? target[n] : 0) - (closing.count(n) ? closing[n] : 0);
                if (m != 0) lines += "    (" + n + ")  " + journal_amount(m, o.commodity) + "\n";
                move[n] = m;
            }
            if (!lines.empty())
                out.text += y.openDate + " * Carried into fiscal year " + y.label + ": the closing balances of " + prev.label +
                            " become its opening balances\n" + lines + "\n";
            for (const auto& [n, m] : move) closing[n] += m;
        }
        for (size_t i = first; i < y.entries.size(); ++i) {
            const Entry& e = y.entries[i];
            if (!nextOpen.empty() && e.date >= nextOpen) continue;  // carried into the next ledger: written there
            out.text += e.text + "\n";
            add_entry(closing, e);
        }
    }
    return out;
}

}  // namespace kes

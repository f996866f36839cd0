#include "tools/journal.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "accounts/transaction_rules.h"
#include "ledger/calendar.h"
#include "ledger/chart.h"
#include "ledger/money.h"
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
    char num[40];
    std::snprintf(num, sizeof num, "%s%lld.%02lld", cents < 0 ? "-" : "", static_cast<long long>(std::llabs(cents) / 100),
                  static_cast<long long>(std::llabs(cents) % 100));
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

    // months whose transactions were purged: what the closed months'
    // balances hold beyond the transactions on file, brought forward on the
    // last day of the last month that has none left
    const int closed = closed_months(L);
    int lastEmpty = 0;
    const int oldestDay = order.empty() ? 1 << 30 : L.transactionDays[order.front()];
    for (int m = 1; m <= closed; ++m)
        if (L.monthEnds[m] < oldestDay) lastEmpty = m;
    if (lastEmpty > 0) {
        std::vector<int64_t> diff(static_cast<size_t>(live) + 1, 0);
        for (int p = 1; p <= live; ++p) {
            const int64_t opening = is_income_or_expense(cat[p]) ? 0 : to_cents(acc[p].budgetOrOpening);
            diff[p] = to_cents(acc[p].monthEnd[lastEmpty]) - opening;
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
            out += iso_of_day(L.monthEnds[lastEmpty]) + " * Brought forward: purged transactions through fiscal month " +
                   std::to_string(lastEmpty) + "\n" + lines + "\n";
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

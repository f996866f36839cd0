// Month close over the records (see close.h).
#include "ledger/close.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "ledger/chart.h"
#include "ledger/money.h"
#include "ledger/store.h"

namespace kes {

namespace {

// Transactions of the account in record rec dated after fiscal day end: its
// chain runs newest first, so the walk stops at the first one on or before it.
int count_after(const OpenLedger& L, int rec, int end) {
    int n = 0;
    int v = account_head(L, rec);
    // A transaction can sit in an account's chain twice, once for each of its two keys, so the
    // bound is twice the slot limit. It ends the walk when damaged links form a loop.
    int guard = 2 * kMaxTransactions + 2;
    while (v != 0 && guard-- > 0) {
        const int p = std::abs(v);
        // The range test must come first, because it keeps a link beyond the slots from indexing
        // transactionDays.
        if (p > L.transactionSlots || L.transactionDays[p] <= end) break;
        ++n;
        // The sign of a link tells which of the transaction's two account chains to follow:
        // positive continues in chain 2, negative in chain 3. The number itself is the absolute
        // value.
        v = L.transactionLinks[v > 0 ? 2 : 3][p];
    }
    return n;
}

}  // namespace

MonthCloseResult close_month(LedgerFiles& F, OpenLedger& L, const AccountProgress& progress) {
    if (L.yearClosed != 0 || closed_months(L) >= 12) throw std::invalid_argument("the year is already closed");
    const int month = L.currentMonth;
    const int end = L.currentMonthEnd;
    MonthCloseResult res;
    res.month = month;
    LedgerImages images(F);  // every account record is read

    return as_one_batch(F, L, [&] {
        // the largest category total of the month, for the width entry
        double largest = 0;
        for (int c = 1; c <= 4; ++c)
            largest = std::fmax(largest, std::fabs(F.read_account(c).monthEnd[static_cast<size_t>(month)]));

        const int live = live_account_count(L);
        for (int pos = 1; pos <= live; ++pos) {
            const int rec = record_of_position(L, pos);
            AccountRecord r = F.read_account(rec);
            if (progress) progress(r);
            const int after = count_after(L, rec, end);
            r.closedCount = static_cast<int16_t>(r.closedCount + r.openCount - after);
            r.openCount = static_cast<int16_t>(after);
            r.monthEnd[static_cast<size_t>(month)] = add_cents(r.broughtForward, r.current);
            r.broughtForward = r.monthEnd[static_cast<size_t>(month)];
            r.current = r.later;
            r.later = 0;
            F.write_account(rec, r);
        }

        L.closedMonths = static_cast<int16_t>(month);
        derive_calendar(L);  // the next month, or the days after the year end
        res.digits = digit_overflow_of(largest);
        res.widthWarning = res.digits > 2;
        res.yearClosed = L.yearClosed != 0;
        L.digitOverflow[static_cast<size_t>(month)] = static_cast<int16_t>(res.digits);
        rewrite_header(F, L);
        return res;
    });
}

}  // namespace kes

// --- next year's ledger -----------------------------------------------------------

#include <vector>

#include "ledger/calendar.h"
#include "ledger/index.h"
#include "ledger/newset.h"
#include "platform/hostfs.h"

namespace kes {

std::string next_year_end(const std::string& yearEnd, int febDays, int febDiff) {
    int m = 0, d = 0, y = 0;
    // The length test also rejects short forms such as 6-30-24, which sscanf alone would accept.
    if (yearEnd.size() < 8 || std::sscanf(yearEnd.c_str(), "%d-%d-%d", &m, &d, &y) != 3 || m < 1 || m > 12)
        throw std::invalid_argument("the year-end date '" + yearEnd + "' is not MM-DD-YY");
    // With 28 February days and a difference of 1, 02-28-23 becomes 02-29-24. With 29 days and a
    // difference of -1, 02-29-24 becomes 02-28-25. A year end on the 28th of a 29-day February
    // keeps its day.
    if (m == 2 && d == febDays) d = febDays + febDiff;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", m, d, (y + 1) % 100);
    return buf;
}

namespace {

// Working data for one account of the old chart, held at its index position. It is filled in a
// first pass, because whether an account stays can depend on its sub-accounts, which are other
// positions.
struct Carry {
    AccountRecord old;
    int category = 0;
    int number = 0;
    int carried = 0;      // carried transactions naming it
    int16_t head = 0;     // newest carried, old numbering (signed)
    int16_t oldest = 0;   // oldest carried, old numbering (signed)
    bool keep = true;
};

// A budget record of the new ledger; less: old budget records of left-out
// sub-accounts, whose months the main account's record carried.
struct NewBudget { std::string key; int owner; int oldRecord; std::vector<int> less; };

// What next year's ledger is built from, step by step.
struct NextYearWork {
    const LedgerFiles& F;
    const OpenLedger& L;
    int diy = 0, slots = 0;
    std::vector<int> carried;  // old slots carried, oldest first
    std::vector<int> newNo;    // old slot -> new slot (0: not carried)
    std::vector<Carry> acc;    // by old position
    OpenLedger N;              // the new indexes
    std::vector<std::vector<uint8_t>> trd;
    std::vector<AccountRecord> records;  // from record 5 on
    std::vector<NewBudget> budgets;      // from budget record 3 on
    int64_t openSum[5] = {}, carriedSum[5] = {};
    std::array<int16_t, 5> first{}, last{};
    std::vector<BudgetRecord> bug;       // budget records 3..
    std::array<BudgetRecord, 3> totals;  // budget records 1 and 2

    NextYearWork(const LedgerFiles& f, const OpenLedger& l)
        : F(f), L(l), diy(l.daysInYear), slots(l.transactionSlots) {}
    int carried_count() const { return static_cast<int>(carried.size()); }
    // an old transaction link in the new numbering (0 when not carried)
    int16_t relink(int v) const {
        const int p = std::abs(v);
        if (v == 0 || p > slots || newNo[static_cast<size_t>(p)] == 0) return 0;
        return static_cast<int16_t>(v > 0 ? newNo[static_cast<size_t>(p)] : -newNo[static_cast<size_t>(p)]);
    }
};

// The transactions dated in the new year, oldest first along the date chain.
void find_carried_transactions(NextYearWork& w) {
    const OpenLedger& L = w.L;
    w.newNo.assign(static_cast<size_t>(w.slots) + 1, 0);
    for (int p = L.oldestTransaction, guard = w.slots + 1; p > 0 && p <= w.slots && guard-- > 0;
         p = L.transactionBackLinks[1][p])
        if (L.transactionDays[p] > w.diy) {
            w.carried.push_back(p);
            w.newNo[static_cast<size_t>(p)] = static_cast<int>(w.carried.size());
        }
}

// The old chart: each account's carried transactions, and whether it goes
// on (an inactive one carrying nothing is left out; a main account of a
// kept sub-account is kept).
void choose_carried_accounts(NextYearWork& w) {
    const OpenLedger& L = w.L;
    const int live = live_account_count(L);
    w.acc.assign(static_cast<size_t>(live) + 1, Carry{});
    for (int pos = 1; pos <= live; ++pos) {
        Carry& a = w.acc[static_cast<size_t>(pos)];
        const int rec = record_of_position(L, pos);
        a.old = w.F.read_account(rec);
        a.number = index_number_at(L, pos);
        a.category = category_of_number(L, a.number);
        int v = account_head(L, rec);
        if (v != 0 && std::abs(v) <= w.slots && L.transactionDays[std::abs(v)] > w.diy) a.head = static_cast<int16_t>(v);
        for (int guard = 2 * w.slots + 2; v != 0 && std::abs(v) <= w.slots && guard-- > 0;) {
            const int p = std::abs(v);
            if (L.transactionDays[p] <= w.diy) break;
            ++a.carried;
            a.oldest = static_cast<int16_t>(v);
            v = L.transactionLinks[v > 0 ? 2 : 3][p];
        }
        const bool inactive = a.old.inactiveMonth != 0;
        a.keep = !(inactive && a.number != kNetIncomeAccount &&
                   (is_income_or_expense(a.category) || std::fabs(a.old.broughtForward) < 0.01)) ||
                 a.carried > 0;
    }
    for (int pos = 1; pos <= live; ++pos)
        if (w.acc[static_cast<size_t>(pos)].keep) {
            const int mp = main_account_position(L, pos);
            if (mp > 0) w.acc[static_cast<size_t>(mp)].keep = true;
        }
}

// The year's net income: every income and expense main account, carried or not.
double year_net_income(const NextYearWork& w) {
    int64_t netIncome = 0;
    for (size_t pos = 1; pos < w.acc.size(); ++pos) {
        const Carry& a = w.acc[pos];
        if (!is_main_account(a.number)) continue;
        if (a.category == kIncome) netIncome += to_cents(a.old.monthEnd[12]);
        if (a.category == kExpense) netIncome -= to_cents(a.old.monthEnd[12]);
    }
    return from_cents(netIncome);
}

// The carried transactions: records unchanged, index renumbered.
void renumber_carried_transactions(NextYearWork& w, const NextYearHooks& hooks) {
    const OpenLedger& L = w.L;
    const int n = w.carried_count();
    w.N.transactionSlots = static_cast<int16_t>(n);
    if (n > 0 && hooks.transactions) hooks.transactions(n);
    for (int i = 1; i <= n; ++i) {
        const int p = w.carried[static_cast<size_t>(i - 1)];
        std::vector<uint8_t> b(kTransactionLength);
        w.F.read_record(LedgerFile::Transactions, p, b.data());
        TransactionBytes tb;
        std::copy(b.begin(), b.end(), tb.begin());
        const TransactionRecord t = decode_transaction(tb);
        w.N.transactionDays[i] = static_cast<int16_t>(L.transactionDays[p] - w.diy);
        w.N.transactionLinks[1][i] = static_cast<int16_t>(i - 1);
        w.N.transactionBackLinks[1][i] = static_cast<int16_t>(i < n ? i + 1 : 0);
        const bool named[4] = {false, false, !t.firstKey.empty(), !t.secondKey.empty()};
        for (int k = 2; k <= 3; ++k) {
            w.N.transactionLinks[k][i] = named[k] ? w.relink(L.transactionLinks[k][p]) : 0;
            w.N.transactionBackLinks[k][i] = named[k] ? w.relink(L.transactionBackLinks[k][p]) : 0;
        }
        w.trd.push_back(std::move(b));
    }
}

// The new chart: the kept accounts with their opening balances (the net
// income added to 999.00), budgets and carried transactions, the category
// sums and positions, the ledger balance.
void build_new_chart(NextYearWork& w, const NextYearHooks& hooks, NextYearResult& res) {
    if (hooks.chart) hooks.chart();
    int mainAt = -1, mainBudgetAt = -1, mainNumber = -1;  // the last main account written
    for (size_t pos = 1; pos < w.acc.size(); ++pos) {
        const Carry& a = w.acc[pos];
        if (hooks.account) hooks.account(a.old, !a.keep);
        if (!a.keep) {
            ++res.droppedAccounts;
            // its main account carries its budget: the share leaves with it
            if (is_income_or_expense(a.category) && mainAt >= 0 && mainBudgetAt >= 0 && !is_main_account(a.number) &&
                a.number / 100 == mainNumber / 100) {
                AccountRecord& m = w.records[static_cast<size_t>(mainAt)];
                m.budgetOrOpening = add_cents(m.budgetOrOpening, -a.old.budgetOrOpening);
                w.openSum[a.category] -= to_cents(a.old.budgetOrOpening);
                w.budgets[static_cast<size_t>(mainBudgetAt)].less.push_back(a.old.budgetRecord);
            }
            continue;
        }
        const int newPos = static_cast<int>(w.records.size()) + 1;
        const int rec = kFirstAccountRecord + newPos - 1;
        const bool ie = is_income_or_expense(a.category);
        double opening = ie ? 0 : a.old.broughtForward;
        if (a.number == kNetIncomeAccount) {
            opening = add_cents(opening, res.netIncome);
            res.netIncomeAccountFound = true;
        }
        AccountRecord r;
        r.key = a.old.key;
        r.description = a.old.description;
        r.unused36 = 0;
        r.inactiveMonth = 0;
        r.openCount = static_cast<int16_t>(a.carried);
        r.broughtForward = opening;
        r.current = a.old.current;
        r.later = a.old.later;
        r.oldestLink = w.relink(a.oldest);
        r.closedCount = 0;
        r.activeFrom = 1;
        r.budgetOrOpening = ie ? a.old.budgetOrOpening : opening;
        r.budgetRecord = 0;
        if (ie) {
            w.budgets.push_back({r.key, rec, a.old.budgetRecord, {}});
            r.budgetRecord = static_cast<int16_t>(2 + w.budgets.size());
        }
        r.monthEnd.fill(0);
        r.categoryDigit = static_cast<char>('0' + a.category);
        w.records.push_back(r);
        w.N.accountNumbers[newPos] = static_cast<float>(a.number);
        w.N.accountRecords[newPos] = static_cast<int16_t>(rec);
        account_head(w.N, rec) = w.relink(a.head);
        if (w.first[a.category] == 0) w.first[a.category] = static_cast<int16_t>(newPos);
        w.last[a.category] = static_cast<int16_t>(newPos);
        if (is_main_account(a.number)) {
            mainAt = static_cast<int>(w.records.size()) - 1;
            mainBudgetAt = ie ? static_cast<int>(w.budgets.size()) - 1 : -1;
            mainNumber = a.number;
            w.openSum[a.category] += to_cents(r.budgetOrOpening);
            w.carriedSum[a.category] += to_cents(r.current);
        }
    }
    res.accounts = static_cast<int>(w.records.size());
    w.N.accountCount = static_cast<int16_t>(w.records.size());
    const int64_t balance =
        w.carriedSum[kIncome] - w.carriedSum[kExpense] - w.carriedSum[kAsset] + w.carriedSum[kLiability];
    res.ledgerBalance = from_cents(balance);
}

// The new header: the fiscal year one year on, the new chart's positions.
LedgerHeader next_year_header(const NextYearWork& w, NextYearResult& res, const NextYearOptions& opt) {
    const OpenLedger& L = w.L;
    const int n = w.carried_count();
    const LedgerHeader old = w.F.read_header();
    res.yearEnd = next_year_end(old.yearEnd, L.februaryDays, L.februaryDifference);
    const int ym = std::atoi(res.yearEnd.substr(0, 2).c_str()), yd = std::atoi(res.yearEnd.substr(3, 2).c_str()),
              yy = std::atoi(res.yearEnd.substr(6, 2).c_str());
    const FiscalYear fy = fiscal_year_from_year_end(ym, yd, yy);
    LedgerHeader h;
    h.title = L.ledgerTitle;
    h.yearEnd = fy.yearEndText;
    h.openingDate = fy.openingText;
    h.yearLabel = fy.yearLabel;
    h.closedMonths = 0;
    for (int c = 1; c <= 4; ++c) {
        h.categoryLow[c] = L.categoryStart[c];
        h.categoryHigh[c] = L.categoryEnd[c];
        h.categoryFirst[c] = w.first[c];
        h.categoryLast[c] = w.last[c];
    }
    h.categoryHigh[4] = 999;
    h.fiscalStartDay = static_cast<int16_t>(fy.fiscalStartDay);
    h.februaryDays = static_cast<int16_t>(fy.febDays);
    h.februaryDifference = static_cast<int16_t>(fy.febDiff);
    h.digitOverflow.fill(0);
    h.monthEnds = fy.monthEnds;
    h.newestTransaction = static_cast<int16_t>(n);
    h.newestTransactionDay = n > 0 ? w.N.transactionDays[n] : 0;
    h.oldestTransaction = static_cast<int16_t>(n > 0 ? 1 : 0);
    h.ledgerBalance = res.ledgerBalance;
    // the carried descriptions keep their length: the reports' column width
    h.longestDescription = L.longestDescription;
    h.accountEntries = w.N.accountCount;
    h.transactionFreeHead = 0;
    h.budgetCount = static_cast<int16_t>(2 + w.budgets.size());
    h.formatVersion = L.formatVersion;
    h.budgetFreeHead = 0;
    h.createdDate = opt.createdDate;
    h.createdTime = opt.createdTime;
    return h;
}

// Budgets: each carried budget record's months; records 1 and 2 the totals
// of the income and of the expense main accounts.
void carry_budgets(NextYearWork& w) {
    const int oldBudgets = w.F.record_count(LedgerFile::Budgets);
    for (const NewBudget& b : w.budgets) {
        BudgetRecord br;
        br.key = b.key;
        br.owner = static_cast<int16_t>(b.owner);
        br.budget.fill(0);
        if (b.oldRecord >= 3 && b.oldRecord <= oldBudgets) br.budget = w.F.read_budget(b.oldRecord).budget;
        for (const int o : b.less)
            if (o >= 3 && o <= oldBudgets) {
                const BudgetRecord sub = w.F.read_budget(o);
                for (int m = 1; m <= 12; ++m) br.budget[m] = add_cents(br.budget[m], -sub.budget[m]);
            }
        w.bug.push_back(br);
    }
    for (int c = 1; c <= 2; ++c) {
        BudgetRecord& t = w.totals[static_cast<size_t>(c)];
        const BudgetRecord o = c <= oldBudgets ? w.F.read_budget(c) : BudgetRecord{};
        t.key = o.key;
        t.owner = static_cast<int16_t>(c);
        int64_t sum[13] = {};
        for (const AccountRecord& r : w.records) {
            if (r.categoryDigit != '0' + c || !is_main_account(account_number_of_key(r.key)) || r.budgetRecord < 3) continue;
            for (int m = 1; m <= 12; ++m) sum[m] += to_cents(w.bug[static_cast<size_t>(r.budgetRecord - 3)].budget[m]);
        }
        t.budget.fill(0);
        for (int m = 1; m <= 12; ++m) t.budget[m] = from_cents(sum[m]);
    }
}

// The images of records one after another, for one write of them all.
struct RecordRun {
    std::vector<uint8_t> bytes;
    template <class Bytes>
    void add(const Bytes& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    int count(LedgerFile f) const { return static_cast<int>(bytes.size()) / record_length(f); }
};

// Writes the set: header, categories, accounts, budgets, transactions,
// indexes; the records of each file with one write.
void write_next_year_files(const NextYearWork& w, LedgerFiles& W, const LedgerHeader& h) {
    W.write_header(h, true);
    RecordRun accounts, budgets, transactions;
    for (int c = 1; c <= 4; ++c) {
        const CategoryRecord o = w.F.read_account(c);
        CategoryRecord cr;
        cr.key = o.key;
        cr.description = o.description;
        cr.activeFrom = o.activeFrom;
        cr.budgetRecord = o.budgetRecord;
        cr.categoryDigit = o.categoryDigit;
        cr.budgetOrOpening = from_cents(w.openSum[c]);
        cr.monthEnd.fill(0);
        cr.monthEnd[1] = from_cents(w.carriedSum[c]);
        cr.current = 0;
        cr.later = 0;
        accounts.add(encode_account(cr));
    }
    for (const AccountRecord& r : w.records) accounts.add(encode_account(r));
    budgets.add(encode_budget(w.totals[1]));
    budgets.add(encode_budget(w.totals[2]));
    for (const BudgetRecord& b : w.bug) budgets.add(encode_budget(b));
    for (const std::vector<uint8_t>& t : w.trd) transactions.add(t);
    for (auto [f, run] : {std::pair{LedgerFile::Accounts, &accounts}, std::pair{LedgerFile::Budgets, &budgets},
                          std::pair{LedgerFile::Transactions, &transactions}})
        W.write_records(f, 1, run->count(f), run->bytes.data());
    W.write_text(LedgerFile::AccountIndex, format_account_index(w.N));
    W.write_text(LedgerFile::TransactionIndex, format_transaction_index(w.N, TriForm::OneLine));
}

}  // namespace

NextYearResult open_next_year(const LedgerFiles& F, const OpenLedger& L, const fs::path& dir,
                              const std::string& name, const NextYearOptions& opt, const NextYearHooks& hooks) {
    if (L.yearClosed == 0) throw std::invalid_argument("next year's ledger needs a closed year");
    NextYearResult res;
    const std::string base = upper_ascii(name);
    std::error_code ec;
    if (base == upper_ascii(F.name()) && fs::equivalent(dir, F.dir(), ec)) {
        res.status = NextYearResult::Status::SameLedger;
        return res;
    }
    recover_new_ledger_sets(dir);
    if (ledger_name_taken(dir, base)) {
        res.status = NextYearResult::Status::Exists;
        return res;
    }
    // every record of the closed year is read, some more than once
    LedgerImages images(F);
    NextYearWork w(F, L);
    find_carried_transactions(w);
    res.carriedTransactions = w.carried_count();
    choose_carried_accounts(w);
    res.netIncome = year_net_income(w);

    NewLedgerSet set(dir, base, opt.sync);
    renumber_carried_transactions(w, hooks);
    build_new_chart(w, hooks, res);
    const LedgerHeader h = next_year_header(w, res, opt);
    carry_budgets(w);
    write_next_year_files(w, set.files(), h);
    set.install();
    return res;
}

}  // namespace kes

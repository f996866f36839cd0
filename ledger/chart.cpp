/*
 * Turns typed account numbers into fixed-width keys and integers, keeps the live accounts sorted
 * by number in one run per category, and posts amounts to their records. A lookup gives a position
 * in the index, the position gives a record number, and that record is read, changed and written
 * back. Amounts go to the account, then to its main account, then to its category. The index
 * changes only in memory, so the caller must rewrite the header afterwards. Posting depends on the
 * period fields that derive_calendar sets, so these must be current first.
 */
#include "ledger/chart.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "ledger/calendar.h"
#include "ledger/chains.h"
#include "ledger/files.h"
#include "ledger/money.h"
#include "ledger/store.h"

namespace kes {

std::string normalize_account_key(const std::string& typed) {
    size_t b = 0, e = typed.size();
    while (b < e && typed[b] == ' ') ++b;
    while (e > b && typed[e - 1] == ' ') --e;
    std::string s = typed.substr(b, e - b);
    if (s.empty()) return "";
    std::string mainPart, subPart;
    bool point = false;
    for (char c : s) {
        if (c == '.') {
            if (point) return "";
            point = true;
        } else if (c >= '0' && c <= '9') {
            (point ? subPart : mainPart) += c;
        } else {
            return "";
        }
    }
    // One part is enough: ".5" becomes "000.50" and "5." becomes "005.00", but a lone point is
    // refused.
    if (mainPart.empty() && subPart.empty()) return "";
    // Digits beyond a part's width are refused, not cut: 1000 is no account,
    // never 100.00. Leading zeros of the main number and trailing zeros of
    // the sub-account part do not change the number and are dropped.
    while (mainPart.size() > 3 && mainPart.front() == '0') mainPart.erase(mainPart.begin());
    while (subPart.size() > 2 && subPart.back() == '0') subPart.pop_back();
    if (mainPart.size() > 3 || subPart.size() > 2) return "";
    while (mainPart.size() < 3) mainPart.insert(mainPart.begin(), '0');
    while (subPart.size() < 2) subPart.push_back('0');
    return mainPart + "." + subPart;
}

int account_number_of_key(const std::string& key) {
    if (key.size() != 6 || key[3] != '.') return -1;
    int v = 0;
    // Index 3 is the point and is passed over; "005.10" builds up 0, 0, 5, 51, 510.
    for (int i : {0, 1, 2, 4, 5}) {
        if (key[i] < '0' || key[i] > '9') return -1;
        v = v * 10 + (key[i] - '0');
    }
    return v;
}

std::string key_of_account_number(int number) {
    if (number < 0 || number > 99999) return "";
    // "NNN.CC", the main number in three digits: written digit by digit, as
    // the open asks for every account's key
    const int main = number / 100, sub = number % 100;
    const char key[6] = {static_cast<char>('0' + main / 100), static_cast<char>('0' + main / 10 % 10),
                         static_cast<char>('0' + main % 10), '.', static_cast<char>('0' + sub / 10),
                         static_cast<char>('0' + sub % 10)};
    // The array has no terminating zero, so the length must be passed.
    return std::string(key, sizeof key);
}

// Both ends of a range belong to it; should ranges overlap, the lowest category wins.
int category_of(const OpenLedger& L, int mainNumber) {
    for (int c = 1; c <= 4; ++c)
        if (L.categoryStart[c] <= mainNumber && mainNumber <= L.categoryEnd[c]) return c;
    return 0;
}

// The runs follow one another in category order from position 1, so the last position of the
// highest category in use is also the count.
int live_account_count(const OpenLedger& L) {
    for (int c = 4; c >= 1; --c)
        if (L.categoryLast[c] > 0) return L.categoryLast[c];
    return 0;
}

FindResult find_account(const OpenLedger& L, int c, int x) {
    if (c < 1 || c > 4 || live_account_count(L) == 0) return {false, 0};
    int first = L.categoryFirst[c], last = L.categoryLast[c];
    // An empty category has no run to search. A new account belongs after the nearest lower
    // category that has accounts, or at the very front (0).
    if (first == 0 || last == 0) {
        for (int lower = c - 1; lower >= 1; --lower)
            if (L.categoryLast[lower] > 0) return {false, L.categoryLast[lower]};
        return {false, 0};
    }
    if (x > index_number_at(L, last)) return {false, last};
    if (x == index_number_at(L, first)) return {true, first};
    if (x == index_number_at(L, last)) return {true, last};
    if (x < index_number_at(L, first)) return {false, first - 1};
    int lo = first, hi = last;  // entry(lo) < x < entry(hi)
    // Both ends were compared above, so x lies strictly between them. With 10000, 10050 and 10200
    // at positions 4 to 6, x = 10100 moves lo to 5 and stops there: not found, to be inserted at
    // 6.
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        int v = index_number_at(L, mid);
        if (v == x) return {true, mid};
        if (v < x) lo = mid; else hi = mid;
    }
    return {false, lo};
}

// Numbers of 0 and below count as absent, which covers both the key "000.00" and the -1 of a
// malformed key.
int lookup_account(const OpenLedger& L, int number) {
    if (number <= 0) return 0;
    int c = category_of(L, number / 100);
    if (c == 0) return 0;
    FindResult r = find_account(L, c, number);
    return r.found ? r.position : 0;
}

int lookup_account_key(const OpenLedger& L, const std::string& key) {
    return lookup_account(L, account_number_of_key(key));
}

static int category_of_position(const OpenLedger& L, int pos) {
    for (int c = 1; c <= 4; ++c)
        if (L.categoryFirst[c] > 0 && L.categoryFirst[c] <= pos && pos <= L.categoryLast[c]) return c;
    return 0;
}

// A main account ends in 00 and so sorts directly before its sub-accounts; looking at the next
// entry is enough. The last entry of a run has no neighbour in its category.
bool has_sub_accounts(const OpenLedger& L, int pos) {
    int c = category_of_position(L, pos);
    if (c == 0 || pos >= L.categoryLast[c]) return false;
    int n = index_number_at(L, pos);
    return is_main_account(n) && index_number_at(L, pos + 1) / 100 == n / 100;
}

int main_account_position(const OpenLedger& L, int pos) {
    int n = index_number_at(L, pos);
    if (is_main_account(n)) return 0;
    return lookup_account(L, (n / 100) * 100);
}

// Entries move up from the end so that none is overwritten before it is copied. Position live + 1
// is written in either case; with reuse it held the recyclable entry. The number must lie in a
// category range, because its category selects the run to extend.
void insert_index_entry(OpenLedger& L, int number, int record, int q, bool reuse) {
    int live = live_account_count(L);
    for (int i = live; i >= q + 1; --i) {
        L.accountNumbers[i + 1] = L.accountNumbers[i];
        L.accountRecords[i + 1] = L.accountRecords[i];
    }
    L.accountNumbers[q + 1] = static_cast<float>(number);
    L.accountRecords[q + 1] = static_cast<int16_t>(record);
    int c = category_of(L, number / 100);
    // Runs at or after the new entry grow or move by one. With c at 3..5, the next run at 6..8 and
    // q = 5, they become 3..6 and 7..9.
    for (int k = c; k <= 4; ++k) {
        if (L.categoryLast[k] > 0) ++L.categoryLast[k];
        if (L.categoryFirst[k] > q) ++L.categoryFirst[k];
    }
    // Covers a category that was empty, and an entry placed before the first of its run, whose
    // start was just moved up by the loop.
    if (L.categoryFirst[c] == 0 || L.categoryFirst[c] > q + 1) L.categoryFirst[c] = static_cast<int16_t>(q + 1);
    if (L.categoryLast[c] == 0 || L.categoryLast[c] < q + 1) L.categoryLast[c] = static_cast<int16_t>(q + 1);
    // Removed entries stay counted, so only a wholly new entry raises accountCount.
    if (!reuse) ++L.accountCount;
    L.accountsChanged = -1;
}

// With 8 live accounts, removing position 3 moves 4..8 down to 3..7 and parks the entry at 8. Live
// is then 7, so the parked entry sits at live + 1, where an insertion with reuse takes it over.
void remove_index_entry(OpenLedger& L, int pos) {
    int live = live_account_count(L);
    if (pos < 1 || pos > live) return;
    float num = L.accountNumbers[pos];
    int16_t rec = L.accountRecords[pos];
    int c = category_of_position(L, pos);
    for (int i = pos; i < live; ++i) {
        L.accountNumbers[i] = L.accountNumbers[i + 1];
        L.accountRecords[i] = L.accountRecords[i + 1];
    }
    L.accountNumbers[live] = num;
    // A negative record number marks the entry as recyclable; the record's chain head is cleared
    // for its next user.
    L.accountRecords[live] = static_cast<int16_t>(-std::abs(rec));
    if (rec != 0) account_head(L, std::abs(rec)) = 0;
    if (c > 0) {
        --L.categoryLast[c];
        // A run left empty is stored as 0, 0, the form the searches test for.
        if (L.categoryLast[c] < L.categoryFirst[c]) L.categoryFirst[c] = L.categoryLast[c] = 0;
        for (int k = c + 1; k <= 4; ++k) {
            if (L.categoryFirst[k] > 0) --L.categoryFirst[k];
            if (L.categoryLast[k] > 0) --L.categoryLast[k];
        }
    }
    L.accountsChanged = -1;
}

void derive_calendar(OpenLedger& L) {
    int closed = L.closedMonths;
    if (closed < 0) closed = 0;
    if (closed > 12) closed = 12;
    L.daysInYear = static_cast<int16_t>(days_in_year(L.februaryDays));
    // currentMonth is 12 both here and with eleven months closed; yearClosed tells the two apart
    // for closed_months. For a 365-day year opening on January 1 the open period is then days 366
    // to 396.
    if (closed == 12) {
        L.currentMonth = 12;
        L.yearClosed = -1;
        L.currentMonthStart = static_cast<float>(L.monthEnds[12] + 1);
        L.currentMonthEnd = L.monthEnds[13];
        L.nextMonthEnd = static_cast<float>(L.monthEnds[13]);
    } else {
        L.currentMonth = static_cast<int16_t>(closed + 1);
        L.yearClosed = 0;
        L.currentMonthStart = static_cast<float>(month_first_day(L.monthEnds, closed + 1));
        L.currentMonthEnd = L.monthEnds[closed + 1];
        L.nextMonthEnd = static_cast<float>(L.monthEnds[closed + 2]);
    }
}

// Days outside the table are clamped to month 1 or 13. In a 365-day year opening on January 1 with
// three months closed, day 45 is Closed in month 2, day 100 Current in month 4, and day 130 Later
// in month 5.
PostingPeriod posting_period(const OpenLedger& L, int t) {
    int m = fiscal_month_of_day(L.monthEnds, t);
    if (m == 0) m = t < 1 ? 1 : 13;
    if (t >= static_cast<int>(L.currentMonthStart)) {
        if (t <= L.currentMonthEnd) return {PostingPeriod::Current, m};
        return {PostingPeriod::Later, m};
    }
    return {PostingPeriod::Closed, m};
}

int digit_overflow_of(double amount) {
    // Adding 0.5 and taking the floor rounds to whole units: 99999.49 gives 0, 99999.50 gives 1
    // and 1234567 gives 2. The cap of 30 ends the loop for an infinite amount.
    double x = std::fabs(amount) + 0.5;
    int count = 0;
    double limit = 100000;
    while (count < 30 && std::floor(x) >= limit) {
        ++count;
        limit *= 10;
    }
    return count;
}

// Applies a to the balance fields of r for period pp; raises the digit
// overflow table for closed months. Returns true when the table changed.
static bool apply_to_balances(OpenLedger& L, AccountRecord& r, double a, const PostingPeriod& pp) {
    bool overflowChanged = false;
    switch (pp.kind) {
        case PostingPeriod::Current: r.current = add_cents(r.current, a); break;
        case PostingPeriod::Later: r.later = add_cents(r.later, a); break;
        case PostingPeriod::Closed: {
            int lastClosed = closed_months(L);
            // Month ends are running balances, so a posting in month 2 with three months closed
            // changes months 2 and 3 as well as the balance brought forward.
            for (int m = pp.month; m <= lastClosed; ++m) {
                r.monthEnd[m] = add_cents(r.monthEnd[m], a);
                int n = digit_overflow_of(r.monthEnd[m]);
                // The table is only raised here; unposting a large amount does not lower it.
                if (n > L.digitOverflow[m]) {
                    L.digitOverflow[m] = static_cast<int16_t>(n);
                    overflowChanged = true;
                }
            }
            r.broughtForward = add_cents(r.broughtForward, a);
            break;
        }
    }
    return overflowChanged;
}

// The amount must already carry its sign and direction; d itself only moves the transaction
// counts. Those counts change in the account posted to, not in its main account.
void post_amount(LedgerFiles& F, OpenLedger& L, int p, double a, int t, int d, bool editClosedMonths) {
    const int recNo = L.accountRecords[p];
    AccountRecord r = F.read_account(recNo);
    PostingPeriod pp = posting_period(L, t);
    if (pp.kind == PostingPeriod::Closed) r.closedCount = static_cast<int16_t>(r.closedCount + d);
    else r.openCount = static_cast<int16_t>(r.openCount + d);
    int postingMonth = pp.month;
    // Posting into an earlier month pulls the account's first active month back to it, only when
    // closed months may be edited and never for month 13.
    if (r.activeFrom > postingMonth && editClosedMonths && postingMonth <= 12)
        r.activeFrom = static_cast<int16_t>(postingMonth);
    bool hdr = apply_to_balances(L, r, a, pp);
    F.write_account(recNo, r);
    int mp = main_account_position(L, p);
    if (mp > 0) {
        const int mrec = L.accountRecords[mp];
        AccountRecord m = F.read_account(mrec);
        hdr |= apply_to_balances(L, m, a, pp);
        F.write_account(mrec, m);
    }
    int c = category_of_number(L, index_number_at(L, p));
    if (c > 0) {
        CategoryRecord cr = F.read_account(c);
        // Unlike an account, a category takes the amount in the posting's own month alone, with no
        // carry into later months; month 13 goes to current.
        if (postingMonth >= 1 && postingMonth <= 12) cr.monthEnd[postingMonth] = add_cents(cr.monthEnd[postingMonth], a);
        else cr.current = add_cents(cr.current, a);
        F.write_account(c, cr);
    }
    if (hdr) rewrite_header(F, L);
}

void post_transaction(LedgerFiles& F, OpenLedger& L, double A, int t, int p1, int p2, int d,
                      bool editClosedMonths) {
    // With A = 100, an expense on side 1 gets +100 and an asset on side 2 gets -100, and the
    // ledger balance changes by -100 + 100 = 0. A transaction with one side leaves a difference.
    // Passing d = -1 reverses each of these.
    double amount = d * A;
    if (p1 > 0) {
        int c = category_of_number(L, index_number_at(L, p1));
        post_amount(F, L, p1, sign_of(1, c) * amount, t, d, editClosedMonths);
        L.ledgerBalance = add_cents(L.ledgerBalance, -amount);
    }
    if (p2 > 0) {
        int c = category_of_number(L, index_number_at(L, p2));
        post_amount(F, L, p2, sign_of(2, c) * amount, t, d, editClosedMonths);
        L.ledgerBalance = add_cents(L.ledgerBalance, amount);
    }
}

// For income and expense v is an annual budget and touches no balance. For assets and liabilities
// it is an opening balance, so it also shifts every closed month end and the balance brought
// forward.
static void apply_opening_to_record(OpenLedger& L, AccountRecord& r, double v, int c) {
    r.budgetOrOpening = add_cents(r.budgetOrOpening, v);
    if (!is_income_or_expense(c)) {
        r.broughtForward = add_cents(r.broughtForward, v);
        int lastClosed = closed_months(L);
        for (int m = 1; m <= lastClosed; ++m) r.monthEnd[m] = add_cents(r.monthEnd[m], v);
    }
}

static void add_monthly(LedgerFiles& F, int budgetRecord, const std::array<double, 13>& monthly) {
    BudgetRecord b = F.read_budget(budgetRecord);
    for (int m = 1; m <= 12; ++m) b.budget[m] = add_cents(b.budget[m], round_cents(monthly[m]));
    F.write_budget(budgetRecord, b);
}

void apply_opening_amount(LedgerFiles& F, OpenLedger& L, int p, double v,
                          const std::array<double, 13>& monthly) {
    v = round_cents(v);
    const int recNo = L.accountRecords[p];
    const int number = index_number_at(L, p);
    const int c = category_of_number(L, number);
    // Thrown before any record is read or written.
    if (c == 0) throw std::invalid_argument("account outside every category");
    const bool ie = is_income_or_expense(c);
    AccountRecord r = F.read_account(recNo);
    if (ie && r.budgetRecord == 0) {
        allocate_budget_record(F, L, recNo);
        // The allocation stores the budget record's number in the account record on disk. Without
        // reading it again, the write below would put back the old 0 and lose the link.
        r = F.read_account(recNo);
    }
    apply_opening_to_record(L, r, v, c);
    F.write_account(recNo, r);
    if (ie) add_monthly(F, r.budgetRecord, monthly);
    int mp = main_account_position(L, p);
    if (mp > 0) {
        const int mrec = L.accountRecords[mp];
        AccountRecord m = F.read_account(mrec);
        if (ie && m.budgetRecord == 0) {
            allocate_budget_record(F, L, mrec);
            m = F.read_account(mrec);
        }
        apply_opening_to_record(L, m, v, c);
        F.write_account(mrec, m);
        if (ie) add_monthly(F, m.budgetRecord, monthly);
    }
    CategoryRecord cr = F.read_account(c);
    cr.budgetOrOpening = add_cents(cr.budgetOrOpening, v);
    F.write_account(c, cr);
    // Budget records 1 and 2 hold the income and expense category totals.
    if (ie) add_monthly(F, c == kIncome ? 1 : 2, monthly);
}

}  // namespace kes

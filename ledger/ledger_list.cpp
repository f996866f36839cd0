/*
 * Selects the transactions a ledger view shows by walking linked chains in memory, then works out
 * running balances backward from the stored account totals. list_accounts picks positions in the
 * account index, build_list turns them into entries, and LedgerList holds those entries with two
 * caches, the records read and the balances computed so far. Both caches run in step with the
 * entries, so they are rebuilt together. The reconciliation helpers at the end keep no state of
 * their own.
 */
#include "ledger/ledger_list.h"

#include <algorithm>
#include <cstdlib>

#include "ledger/chart.h"
#include "ledger/files.h"
#include "ledger/money.h"

namespace kes {

namespace {

// One account chain being walked toward older entries.
struct Cursor {
    int link = 0;  // signed link to the current entry, 0 at the end
    int steps = 0;
};

// The magnitude of a link is a transaction slot and its sign picks the chain to follow there: link
// 7 leads to slot 7, chain slot 2; link -7 to slot 7, chain slot 3.
int slot_of(int link) { return std::abs(link); }
int chain_slot_of(int link) { return link > 0 ? 2 : 3; }

double record_total(const AccountRecord& r) { return add_cents(add_cents(r.broughtForward, r.current), r.later); }

// The own part of a figure of the account at pos: a main account's record
// carries its sub-accounts, so theirs is taken out.
template <class Figure>
double own_part(LedgerFiles& F, const OpenLedger& L, int pos, Figure figure) {
    double v = figure(F.read_account(record_of_position(L, pos)));
    // For a sub-account this list holds pos alone, so nothing is taken out. A main record of
    // 500.00 with sub-accounts of 120.00 and 80.00 yields 300.00.
    for (int p : list_accounts(L, ListKind::Merged, pos))
        if (p != pos) v = add_cents(v, -figure(F.read_account(record_of_position(L, p))));
    return v;
}

// Of two transactions of the same fiscal day, whether b is nearer the newest
// end of the date chain than a (entered later): a's newer links are followed
// while they stay on that day.
bool newer_in_date_chain(const OpenLedger& L, int a, int b) {
    const int day = L.transactionDays[static_cast<size_t>(a)];
    int r = a;
    // The bound ends the walk on a circular chain, which then counts as not newer.
    for (int n = 0; n < L.transactionSlots; ++n) {
        r = L.transactionBackLinks[1][static_cast<size_t>(r)];
        if (r <= 0 || r > L.transactionSlots || L.transactionDays[static_cast<size_t>(r)] != day) return false;
        if (r == b) return true;
    }
    return false;
}

}  // namespace

std::vector<int> list_accounts(const OpenLedger& L, ListKind kind, int position) {
    std::vector<int> out;
    if (kind == ListKind::AllTransactions || position <= 0) return out;
    out.push_back(position);
    const int number = index_number_at(L, position);
    if (kind != ListKind::Merged || !is_main_account(number)) return out;
    const int live = live_account_count(L);
    // Sub-accounts are expected right behind their main account in the index; the first different
    // main number ends the run.
    for (int p = position + 1; p <= live && main_number(index_number_at(L, p)) == main_number(number); ++p)
        out.push_back(p);
    return out;
}

std::vector<ListEntry> build_list(const OpenLedger& L, ListKind kind, const std::vector<int>& accounts) {
    std::vector<ListEntry> out;
    const int limit = L.transactionSlots;
    auto day_of = [&](int slot) { return static_cast<int>(L.transactionDays[static_cast<size_t>(slot)]); };
    if (kind == ListKind::AllTransactions) {
        for (int r = L.newestTransaction; r > 0 && r <= limit && static_cast<int>(out.size()) < limit;
             r = L.transactionLinks[1][static_cast<size_t>(r)])
            out.push_back({r, day_of(r), 0});
        std::reverse(out.begin(), out.end());
        return out;
    }
    std::vector<Cursor> cursors;
    for (int pos : accounts) cursors.push_back({account_head(L, record_of_position(L, pos)), 0});
    // A transfer between two listed accounts is reached by two cursors; this map lets the second
    // visit find the entry made by the first.
    std::vector<int> listed(static_cast<size_t>(limit) + 1, -1);  // slot -> index in out
    for (;;) {
        int best = -1;
        for (size_t c = 0; c < cursors.size(); ++c) {
            const int s = slot_of(cursors[c].link);
            // A finished chain has link 0 and drops out here; the step limit does the same for a
            // circular one.
            if (s <= 0 || s > limit || cursors[c].steps >= limit) continue;
            if (best < 0) { best = static_cast<int>(c); continue; }
            const int b = slot_of(cursors[static_cast<size_t>(best)].link);
            // the newest first; on one day the one entered later, as in the date chain
            if (day_of(s) > day_of(b) || (day_of(s) == day_of(b) && s != b && newer_in_date_chain(L, b, s)))
                best = static_cast<int>(c);
        }
        if (best < 0) break;
        Cursor& cur = cursors[static_cast<size_t>(best)];
        const int slot = slot_of(cur.link);
        const int k = chain_slot_of(cur.link);
        const int side = k == 2 ? 1 : 2;
        int& at = listed[static_cast<size_t>(slot)];
        if (at < 0) {
            at = static_cast<int>(out.size());
            out.push_back({slot, day_of(slot), side});
        } else {
            // The second visit turns sides 1 or 2 into 3, so entry_amount applies both signs.
            out[static_cast<size_t>(at)].sides |= side;
        }
        // The next link must come from chain slot k, since the other slot continues the other
        // account's chain.
        cur.link = L.transactionLinks[k][static_cast<size_t>(slot)];
        ++cur.steps;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

double list_balance(LedgerFiles& F, const OpenLedger& L, ListKind kind, int position) {
    if (kind == ListKind::AllTransactions || position <= 0) return 0;
    if (kind == ListKind::Merged) return record_total(F.read_account(record_of_position(L, position)));
    return own_part(F, L, position, record_total);
}

double list_budget(LedgerFiles& F, const OpenLedger& L, ListKind kind, int position) {
    if (kind == ListKind::AllTransactions || position <= 0) return 0;
    auto budget = [](const AccountRecord& r) { return r.budgetOrOpening; };
    if (kind == ListKind::Merged) return budget(F.read_account(record_of_position(L, position)));
    return own_part(F, L, position, budget);
}

double entry_amount(const TransactionRecord& rec, int sides, int category) {
    // LedgerList uses category 0 when no account is given, and its entries then amount to 0.
    if (category < 1 || category > 4) return 0;
    double s = 0;
    if (sides & 1) s = add_cents(s, sign_of(1, category) * rec.amount);
    if (sides & 2) s = add_cents(s, sign_of(2, category) * rec.amount);
    return s;
}

LedgerList::LedgerList(LedgerFiles& F, const OpenLedger& L, ListKind kind, int position)
    : F_(F), L_(L), kind_(kind), position_(position) {
    reload();
}

// Entries come first because both caches are sized from them. Only the balance after the newest
// entry is known at this point, so lowest_ starts at the end of after_. References returned
// earlier by record() no longer hold after this call.
void LedgerList::reload() {
    entries_ = build_list(L_, kind_, list_accounts(L_, kind_, position_));
    records_.assign(entries_.size(), std::nullopt);
    category_ = position_ > 0 ? category_of_number(L_, index_number_at(L_, position_)) : 0;
    balance_ = list_balance(F_, L_, kind_, position_);
    after_.assign(entries_.size() + 1, 0);  // after_[i + 1] = balance after entry i
    lowest_ = static_cast<int>(entries_.size());
    after_[static_cast<size_t>(lowest_)] = balance_;
}

const TransactionRecord& LedgerList::record(int i) {
    auto& r = records_[static_cast<size_t>(i)];
    if (!r) r = F_.read_transaction(entries_[static_cast<size_t>(i)].slot);
    return *r;
}

double LedgerList::signed_amount(int i) {
    return entry_amount(record(i), entries_[static_cast<size_t>(i)].sides, category_);
}

double LedgerList::balance_after(int i) {
    // For an empty list both bounds are -1 and the result is the list balance itself.
    i = std::clamp(i, -1, size() - 1);
    // walk down from the lowest one known
    while (lowest_ > i + 1) {
        // With amounts +30, -20, +50 and a balance of 100, the steps give 50 after the second
        // entry, 70 after the first and 40 before it. Only records newer than entry i are needed.
        const int e = lowest_ - 1;  // entry whose "after" is known at after_[e + 1]
        after_[static_cast<size_t>(e)] = add_cents(after_[static_cast<size_t>(e) + 1], -signed_amount(e));
        lowest_ = e;
    }
    return after_[static_cast<size_t>(i) + 1];
}

int LedgerList::index_of_slot(int slot) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].slot == slot) return static_cast<int>(i);
    return -1;
}

bool markable(const TransactionRecord& rec, const std::vector<int>& listed) {
    // Keys yield account numbers, so listed must hold index numbers from listed_numbers, not
    // positions.
    const int a = account_number_of_key(rec.firstKey);
    const int b = account_number_of_key(rec.secondKey);
    if (a < 0 || b < 0) return true;  // a one-sided entry
    auto in_list = [&](int n) { return std::find(listed.begin(), listed.end(), n) != listed.end(); };
    return !(in_list(a) && in_list(b));
}

std::vector<int> listed_numbers(const OpenLedger& L, const std::vector<int>& positions) {
    std::vector<int> out;
    for (int p : positions) out.push_back(index_number_at(L, p));
    return out;
}

// Unmarking must pass the same s as marking, since its sign picks the total to adjust. With
// current at 100, marking +30 gives deposits 30 and statement 70; marking -20 next gives checks 20
// and statement 90.
void toggle_figures(ReconcileFigures& f, double s, bool on) {
    const double m = on ? 1 : -1;
    if (s > 0) f.deposits = add_cents(f.deposits, s * m);
    else f.checks = add_cents(f.checks, -s * m);
    f.statement = add_cents(add_cents(f.current, -f.deposits), f.checks);
}

}  // namespace kes

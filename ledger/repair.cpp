/*
 * Rebuilds what a ledger derives from its records: the two index files, the chains, the counts,
 * the balances and the header fields that point into them. plan_repair only reads; it settles the
 * calendar first, then the chart, the transactions, the chains, the postings, the budgets, and
 * last the account, category and header records, each stage resting on the ones before. What it
 * cannot read it leaves out and lists, and what differs from the files goes into the plan both as
 * a line of text and as a record to write. apply_repair then writes the plan in one batch and
 * shortens the files afterwards.
 */
#include "ledger/repair.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "ledger/calendar.h"
#include "ledger/chart.h"
#include "ledger/index.h"
#include "ledger/money.h"
#include "ledger/store.h"
#include "platform/errors.h"

namespace kes {

namespace {

// The sign is written apart from the digits because whole units alone would lose it: -5 cents
// divides to 0 units, and comes out as "-0.05".
std::string cents_text(int64_t c) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", c < 0 ? "-" : "", static_cast<long long>(std::llabs(c) / 100),
                  static_cast<long long>(std::llabs(c) % 100));
    return buf;
}
// The negated test also catches NaN and infinity. These and huge values are printed with %g, since
// they cannot be relied on to fit a count of cents.
std::string money_text(double v) {
    if (!(std::fabs(v) < 1e13)) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }
    return cents_text(to_cents(v));
}
// An amount the records can hold as money: finite, well inside the range
// the formats print.
bool plausible_money(double v) { return std::fabs(v) < 1e11; }

// A default SlotInfo stands for a slot without a usable transaction. Assigning one to a slot drops
// its day and both of its account sides together.
struct SlotInfo {
    bool live = false;
    int day = 0;
    int side[3] = {0, 0, 0};  // [1], [2]: live position of the account on that side
};

// Links of one slot in three chains, with index 0 unused. Chain 1 is the date chain, or the free
// list for a free slot; chain 2 follows the account on the first side and chain 3 the one on the
// second. Links in chains 2 and 3 are signed: a positive one goes on in chain 2 of the slot it
// names, a negative one in chain 3.
struct Links {
    int older[4] = {0, 0, 0, 0};
    int newer[4] = {0, 0, 0, 0};
};

// Gives the day and the three older,newer pairs. plan_repair also compares these texts to decide
// whether a slot changed, so every number of the slot has to appear here.
std::string tri_slot_text(int day, const Links& l) {
    std::string s = std::to_string(day);
    for (int k = 1; k <= 3; ++k) s += " " + std::to_string(l.older[k]) + "," + std::to_string(l.newer[k]);
    return s;
}

}  // namespace

// Works out the repair without writing anything. RepairImpossible is thrown where the base for
// rebuilding is lacking, such as a bad calendar field in the header; a single bad account or
// transaction is instead left out and reported in P.unreadable.
RepairPlan plan_repair(const LedgerFiles& F) {
    RepairPlan P;
    auto change = [&](const std::string& s) { P.changes.push_back(s); };

    // --- the header: what the calendar and the chart rest on ----------------------
    if (F.record_count(LedgerFile::Header) < 1)
        throw RepairImpossible("the ledger header (" + F.path_of(LedgerFile::Header).filename().string() +
                               ") is missing or shorter than one record; nothing can be rebuilt without it");
    // old stays untouched to the end: its heads are the starting points for walking the old
    // chains, and its values are the left side of the reported changes. Corrections go into h.
    const LedgerHeader old = F.read_header();
    LedgerHeader h = old;
    // The February length, the February difference and the closed-month count are inputs that
    // cannot be derived from the records, so a bad value stops the repair rather than being
    // replaced.
    if (h.februaryDays != 28 && h.februaryDays != 29)
        throw RepairImpossible("the header's February length " + std::to_string(h.februaryDays) + " is not 28 or 29");
    if (h.februaryDifference < -1 || h.februaryDifference > 1)
        throw RepairImpossible("the header's February difference " + std::to_string(h.februaryDifference) +
                               " is not -1, 0 or 1");
    if (h.closedMonths < 0 || h.closedMonths > 12)
        throw RepairImpossible("the header's count of closed months " + std::to_string(h.closedMonths) +
                               " is not 0..12");
    // The four ranges must lie within 1..999, rise from category to category and not overlap.
    // Otherwise an account number could belong to two categories, and the positions of a category
    // would not be one unbroken run.
    for (int c = 1; c <= 4; ++c) {
        if (h.categoryLow[c] < 1 || h.categoryHigh[c] > 999 || h.categoryLow[c] > h.categoryHigh[c] ||
            (c > 1 && h.categoryLow[c] <= h.categoryHigh[c - 1]))
            throw RepairImpossible(std::string("the header's account number range of ") + kCategoryNames[c] +
                                   " is not one a ledger can have");
    }
    if (trim_right(h.title) == "<copy>")
        throw RepairImpossible("the ledger is a copied chart that has not been set up yet; open it in KESTREL first");
    // The month and day are the first five characters. The February length is passed along because
    // it decides whether 02-29 exists. The size test below makes sure that the year part is there
    // too.
    auto od = parse_month_day(h.openingDate.substr(0, 5), h.februaryDays);
    if (!od || h.openingDate.size() != 8)
        throw RepairImpossible("the header's opening date '" + h.openingDate + "' cannot be read");
    {
        // The start day and the month-end table both follow from the opening date, so they are
        // recomputed and corrected instead of being checked for plausibility.
        const int fsd = day_of_year(od->month, od->day, h.februaryDays);
        if (fsd != h.fiscalStartDay) {
            change("header: fiscal start day " + std::to_string(h.fiscalStartDay) + " -> " + std::to_string(fsd));
            h.fiscalStartDay = static_cast<int16_t>(fsd);
        }
        const MonthEndTable ends = compute_month_ends(od->month, od->day, h.februaryDays, h.februaryDifference);
        if (ends != h.monthEnds) {
            change("header: month-end table rebuilt from the opening date " + h.openingDate);
            h.monthEnds = ends;
        }
    }

    // N is the state being rebuilt. It starts from the corrected header, so the fiscal days,
    // categories and posting periods worked out below use the corrected calendar and not the
    // stored one.
    OpenLedger N;
    state_from_header(h, N);
    N.monthEnds = h.monthEnds;
    derive_calendar(N);
    const int closed = closed_months(N);

    // --- sizes and stray bytes ---------------------------------------------------------
    auto whole = [&](LedgerFile f, int maxRecords, const char* what) {
        // Returns how many records of the file are to be used and plans the cuts. For 64-byte
        // transaction records a file of 650 bytes has 10 whole records and 10 stray bytes, so it
        // is to be cut at 640.
        const int len = record_length(f);
        const int64_t size = F.file_size(f);
        int n = F.record_count(f);
        const std::string file = F.path_of(f).filename().string();
        if (size % len != 0) {
            P.unreadable.push_back(file + ": the last " + std::to_string(size % len) + " bytes are part of a " +
                                   what + " record cut short");
            P.cuts.push_back({f, static_cast<int64_t>(n) * len});
        }
        // A limit of 0 means none. When a file has both a broken tail and too many records, two
        // cuts are planned; the second is the shorter one and is applied last, so it decides the
        // final size.
        if (maxRecords > 0 && n > maxRecords) {
            P.unreadable.push_back(file + ": records " + std::to_string(maxRecords + 1) + ".." + std::to_string(n) +
                                   " lie beyond the most a ledger can hold");
            n = maxRecords;
            P.cuts.push_back({f, static_cast<int64_t>(n) * len});
        }
        return n;
    };
    {
        const int64_t gl = F.file_size(LedgerFile::Header);
        if (gl > kHeaderLength) {
            change(F.path_of(LedgerFile::Header).filename().string() + ": " + std::to_string(gl - kHeaderLength) +
                   " bytes after the header removed");
            P.cuts.push_back({LedgerFile::Header, kHeaderLength});
        }
    }
    const int acdCount = whole(LedgerFile::Accounts, kLastAccountRecord, "account");
    const int bugCount = whole(LedgerFile::Budgets, 0, "budget");
    const int trdCount = whole(LedgerFile::Transactions, kMaxTransactions, "transaction");
    // Records 1 to 4 of the account file and 1 and 2 of the budget file are category records,
    // which the code below reads and rewrites by fixed number.
    if (acdCount < 4) throw RepairImpossible("the account file holds fewer than the four category records");
    if (bugCount < 2) throw RepairImpossible("the budget file holds fewer than the two category budget records");

    // --- the old indexes, for the order of equal days and the old values ----------------
    std::vector<AciEntry> oldAci;
    bool oldAciRead = false;
    std::string aciFault;
    {
        // An unreadable old index does not stop the repair, as its contents are rebuilt from the
        // records. The fault text is kept for the report, and oldAci stays empty.
        auto t = F.read_text(LedgerFile::AccountIndex);
        if (!t) aciFault = "missing";
        else if (auto a = parse_account_index(*t, &aciFault)) { oldAci = *a; oldAciRead = true; }
    }
    std::vector<TriSlot> oldTri;
    bool oldTriRead = false;
    std::string triFault;
    {
        // The old transaction index matters more than the old account index: where it can be read,
        // it settles the year of ambiguous dates, the order within a day and the order of the free
        // list.
        auto t = F.read_text(LedgerFile::TransactionIndex);
        if (!t) triFault = "missing";
        else if (auto a = parse_transaction_index(*t, &triFault)) { oldTri = *a; oldTriRead = true; }
    }

    // --- the chart: live accounts from the account records -----------------------------
    std::vector<AccountRecord> acd(static_cast<size_t>(acdCount) + 1);
    // Records are held at their own numbers, with element 0 unused, so record numbers can be used
    // as subscripts throughout.
    for (int r = 1; r <= acdCount; ++r) acd[r] = F.read_account(r);
    struct Live { int number; int record; };
    std::vector<Live> live;
    std::vector<int> recyclable;
    // Kept apart from the records already marked DELETE, because these still have to be marked so
    // on disk.
    std::set<int> droppedAccounts;  // records of unreadable accounts left out
    std::map<std::string, int> recordOfKey;
    for (int r = kFirstAccountRecord; r <= acdCount; ++r) {
        const AccountRecord& a = acd[r];
        if (a.key == "DELETE") { recyclable.push_back(r); continue; }
        // The checks form one chain and the first reason found is the one reported. Of two records
        // with the same key, the one with the lower record number keeps it, since records are
        // taken in rising order.
        const int num = account_number_of_key(a.key);
        std::string why;
        if (num <= 0) why = "its account number '" + a.key + "' cannot be read";
        else if (category_of_number(N, num) == 0) why = "account " + a.key + " lies in no category";
        else if (recordOfKey.count(a.key)) why = "account " + a.key + " is also in record " + std::to_string(recordOfKey[a.key]);
        else if (!plausible_money(a.budgetOrOpening)) why = "account " + a.key + "'s opening amount or budget is not a number";
        if (!why.empty()) {
            P.unreadable.push_back("account record " + std::to_string(r) + ": " + why);
            droppedAccounts.insert(r);
            continue;
        }
        recordOfKey[a.key] = r;
        live.push_back({num, r});
    }
    // Positions in the account index follow the account number. Together with the rising category
    // ranges, this puts the accounts of a category side by side.
    std::sort(live.begin(), live.end(), [](const Live& a, const Live& b) { return a.number < b.number; });
    // a sub-account needs its main account
    for (size_t i = 0; i < live.size();) {
        // The main account is looked up under its main number times 100, so a sub-account numbered
        // 10005 needs the account numbered 10000. Removing a sub-account cannot orphan another
        // account, because only main accounts are looked up; one pass is therefore enough.
        const int num = live[i].number;
        if (!is_main_account(num) && !recordOfKey.count(key_of_account_number(main_number(num) * 100))) {
            P.unreadable.push_back("account record " + std::to_string(live[i].record) + ": sub-account " +
                                   key_of_account_number(num) + " has no main account");
            droppedAccounts.insert(live[i].record);
            recordOfKey.erase(key_of_account_number(num));
            // The next account moves into place i, so i must not be advanced here.
            live.erase(live.begin() + static_cast<long>(i));
            continue;
        }
        ++i;
    }
    if (live.size() > static_cast<size_t>(kMaxAccounts))
        throw RepairImpossible("more than 300 accounts");
    // Records left out now join the reusable ones, in record order, and get an entry at the end of
    // the index like records that were deleted earlier.
    for (int r : droppedAccounts) recyclable.push_back(r);
    std::sort(recyclable.begin(), recyclable.end());

    // the new account index
    N.accountNumbers.fill(0);
    N.accountRecords.fill(0);
    N.accountNewest.fill(0);
    N.categoryFirst.fill(0);
    N.categoryLast.fill(0);
    int pos = 0;
    for (const Live& a : live) {
        ++pos;
        N.accountNumbers[pos] = static_cast<float>(a.number);
        N.accountRecords[pos] = static_cast<int16_t>(a.record);
        const int c = category_of_number(N, a.number);
        // The first account met sets the start of its category and each later one moves the end.
        // With three income and two expense accounts, income gets positions 1..3 and expense 4..5.
        // A category without accounts keeps 0 and 0.
        if (N.categoryFirst[c] == 0) N.categoryFirst[c] = static_cast<int16_t>(pos);
        N.categoryLast[c] = static_cast<int16_t>(pos);
    }
    const int liveCount = pos;
    // Reusable records come after the live accounts, with account number 0 and the record number
    // negated: record 17 is entered as -17. The sign is what tells the two kinds of entry apart.
    for (int r : recyclable) {
        ++pos;
        N.accountNumbers[pos] = 0;
        N.accountRecords[pos] = static_cast<int16_t>(-r);
    }
    N.accountCount = static_cast<int16_t>(pos);
    // The category of each live position is looked up once here, as the postings, budgets and
    // records below all need it.
    std::vector<int> catOf(static_cast<size_t>(liveCount) + 1, 0);
    for (int i = 1; i <= liveCount; ++i) catOf[i] = category_of_number(N, index_number_at(N, i));

    // --- transactions ------------------------------------------------------------------
    std::vector<TransactionRecord> trd(static_cast<size_t>(trdCount) + 1);
    std::vector<SlotInfo> slot(static_cast<size_t>(trdCount) + 1);
    std::vector<int> droppedSlots;
    for (int r = 1; r <= trdCount; ++r) {
        trd[r] = F.read_transaction(r);
        const TransactionRecord& t = trd[r];
        if (t.date == kFreeDate) continue;
        const std::string at = "transaction slot " + std::to_string(r) + ": ";
        std::string why;
        auto md = parse_month_day(t.date, N.februaryDays);
        // md is used further down only when no reason was found, which guarantees that it holds a
        // date. The amount test is written as a negation so that a value failing both comparisons
        // is refused, and it demands whole cents: 12.50 passes, 12.345 does not.
        if (!md || t.date.size() != 5) why = "its date '" + t.date + "' is no date";
        else if (!(t.amount >= 0.01 && t.amount <= kMaxTransactionAmount) || round_cents(t.amount) != t.amount)
            why = "its amount " + money_text(t.amount) + " is not a number of cents from 0.01 to 999999.99";
        else if (t.firstKey.empty() && t.secondKey.empty()) why = "it names no account";
        else if (!(std::fabs(t.checkNumber) < 1e15)) why = "its check number is not a number";
        // One empty side is allowed, since both being empty was refused above. What is stored is
        // the account's live position, not its record number.
        for (int side = 1; side <= 2 && why.empty(); ++side) {
            const std::string& k = side == 1 ? t.firstKey : t.secondKey;
            if (k.empty()) continue;
            const int num = account_number_of_key(k);
            if (num <= 0 || category_of_number(N, num) == 0) why = "account '" + k + "' lies in no category";
            else {
                // Accounts left out of the chart are not found here, so the transactions that name
                // them are left out as well.
                const int p = lookup_account_key(N, k);
                if (p == 0) why = "account " + k + " is not in the chart";
                else slot[r].side[side] = p;
            }
        }
        if (!why.empty()) {
            P.unreadable.push_back(at + why);
            droppedSlots.push_back(r);
            // Side 1 may already have been filled in when side 2 failed, so the whole slot is
            // reset; a remaining side must not outlive the transaction.
            slot[r] = SlotInfo{};
            continue;
        }
        // the fiscal day: the date's own, or a year on for a date after the
        // year end (what the old index says when it says one of the two)
        const int fd = fiscal_day(md->month, md->day, N.fiscalStartDay, N.februaryDays);
        // With a fiscal day of 5 and 365 days in the year, the same date a year on is day 370.
        // That reading is allowed only if the thirteenth month reaches that far.
        const int nextYear = fd + N.daysInYear;
        int day = fd;
        const bool nextPossible = nextYear <= N.monthEnds[13];
        // -1 matches neither reading and stands for no help from the old index. The date then
        // counts as next year's only when the current month is 12 and the day lies before that
        // month; otherwise it stays in this year.
        const int oldDay = oldTriRead && r <= static_cast<int>(oldTri.size()) ? oldTri[r - 1].day : -1;
        if (oldDay == fd) day = fd;
        else if (oldDay == nextYear && nextPossible) day = nextYear;
        else if (nextPossible && N.currentMonth == 12 && fd < static_cast<int>(N.currentMonthStart)) day = nextYear;
        // Only the date's own day can fail here, since the reading a year on was accepted solely
        // when it fits.
        if (day > N.monthEnds[13]) {
            P.unreadable.push_back(at + "its date " + t.date + " lies after the ledger's months");
            droppedSlots.push_back(r);
            slot[r] = SlotInfo{};
            continue;
        }
        slot[r].live = true;
        slot[r].day = day;
    }

    // dropped transactions become free slots
    for (int r : droppedSlots) {
        // Only the date changes; the keys, amount and description stay in the freed record.
        TransactionRecord t = trd[r];
        t.date = kFreeDate;
        P.transactions.push_back({r, t});
        change("transaction slot " + std::to_string(r) + ": left out (dated 00-00, slot freed)");
    }

    // --- chains ------------------------------------------------------------------------
    // order of equal days: as the old date chain had them where it can be walked
    std::vector<int> rank(static_cast<size_t>(trdCount) + 1, -1);
    if (oldTriRead && static_cast<int>(oldTri.size()) == trdCount) {
        int p = old.newestTransaction, k = 0;
        std::vector<char> seen(static_cast<size_t>(trdCount) + 1, 0);
        while (p > 0 && p <= trdCount && !seen[p]) {
            seen[p] = 1;
            rank[p] = k++;
            p = oldTri[p - 1].older[0];
        }
    }
    std::vector<int> order;  // live slots, oldest first
    for (int r = 1; r <= trdCount; ++r)
        if (slot[r].live) order.push_back(r);
    // The day decides first, so a wrong old chain cannot put transactions out of date order.
    // Within one day, slots 7 and 9 with ranks 3 and 1 come out as 7, then 9. Slots without a rank
    // follow in slot order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (slot[a].day != slot[b].day) return slot[a].day < slot[b].day;
        const bool ra = rank[a] >= 0, rb = rank[b] >= 0;
        if (ra != rb) return ra;               // those the old chain reached are the older
        if (ra) return rank[a] > rank[b];      // farther from the newest end = older
        return a < b;
    });
    std::vector<Links> links(static_cast<size_t>(trdCount) + 1);
    // Neighbours in the sorted order become the date chain. For the order 4, 9, 2, slot 9 gets 4
    // as its older link and 2 as its newer one; the two ends get 0.
    for (size_t i = 0; i < order.size(); ++i) {
        const int r = order[i];
        links[r].older[1] = i > 0 ? order[i - 1] : 0;
        links[r].newer[1] = i + 1 < order.size() ? order[i + 1] : 0;
    }
    N.oldestTransaction = static_cast<int16_t>(order.empty() ? 0 : order.front());
    N.newestTransaction = static_cast<int16_t>(order.empty() ? 0 : order.back());
    N.newestTransactionDay = static_cast<int16_t>(order.empty() ? 0 : slot[order.back()].day);
    // account chains: each account's sides in the date chain's order
    std::vector<int> oldestLinkOf(static_cast<size_t>(liveCount) + 1, 0);
    {
        // Taking the slots oldest first, each new link is joined to the account's newest so far.
        // An account on the first side of slot 4 and the second side of slot 9 has links 4 and -9:
        // slot 9 points back to 4 in chain 3, and slot 4 forward to -9 in chain 2. The oldest link
        // is 4 and the newest -9. A transaction with the same account on both sides is passed
        // twice, once in each chain.
        std::vector<int> lastLink(static_cast<size_t>(liveCount) + 1, 0);  // the account's newest so far
        for (int r : order) {
            for (int side = 1; side <= 2; ++side) {
                const int p = slot[r].side[side];
                if (!p) continue;
                const int k = side + 1;
                const int v = side == 1 ? r : -r;
                const int prev = lastLink[p];
                links[r].older[k] = prev;
                links[r].newer[k] = 0;
                if (prev != 0) links[std::abs(prev)].newer[prev > 0 ? 2 : 3] = v;
                else oldestLinkOf[p] = v;
                lastLink[p] = v;
            }
        }
        // Newest links are stored by account record and not by position; the first account record,
        // 5, has entry 1.
        for (int p = 1; p <= liveCount; ++p) N.accountNewest[N.accountRecords[p] - 4] = static_cast<int16_t>(lastLink[p]);
    }
    // free list: the old order where it holds exactly the free slots
    {
        // Free slots include the transactions just left out. Their old links belong to the date
        // chain, so the old free list cannot cover them and the list is then rebuilt in slot
        // order.
        std::vector<int> freeSlots;
        for (int r = 1; r <= trdCount; ++r)
            if (!slot[r].live) freeSlots.push_back(r);
        std::vector<int> walk;
        if (oldTriRead && static_cast<int>(oldTri.size()) == trdCount) {
            std::vector<char> seen(static_cast<size_t>(trdCount) + 1, 0);
            int p = old.transactionFreeHead;
            while (p > 0 && p <= trdCount && !seen[p] && !slot[p].live) {
                seen[p] = 1;
                walk.push_back(p);
                p = oldTri[p - 1].older[0];
            }
            // A walk that did not end at 0 ran into a loop, a live slot or a number out of range,
            // so its order is dropped altogether.
            if (p != 0) walk.clear();
        }
        std::vector<int> sortedWalk = walk;
        std::sort(sortedWalk.begin(), sortedWalk.end());
        const std::vector<int>& list = sortedWalk == freeSlots ? walk : freeSlots;
        // The free list uses chain 1 in both directions: for the list 3, 8, slot 3 has 8 as its
        // older link and slot 8 has 3 as its newer one. Chain 1 can serve both lists because no
        // slot is in both.
        for (size_t i = 0; i < list.size(); ++i) {
            const int r = list[i];
            links[r].older[1] = i + 1 < list.size() ? list[i + 1] : 0;
            links[r].newer[1] = i > 0 ? list[i - 1] : 0;
        }
        N.transactionFreeHead = static_cast<int16_t>(list.empty() ? 0 : list.front());
        // free records are dated 00-00
        for (int r : list) {
            if (trd[r].date != kFreeDate && std::find(droppedSlots.begin(), droppedSlots.end(), r) == droppedSlots.end()) {
                TransactionRecord t = trd[r];
                t.date = kFreeDate;
                P.transactions.push_back({r, t});
                change("transaction slot " + std::to_string(r) + ": free slot dated 00-00");
            }
        }
    }
    N.transactionSlots = static_cast<int16_t>(trdCount);
    // Clearing first leaves zeros in the entries beyond the file's slots. Day 0 is the mark of a
    // free slot.
    N.transactionDays.fill(0);
    for (auto& a : N.transactionLinks) a.fill(0);
    for (auto& a : N.transactionBackLinks) a.fill(0);
    for (int r = 1; r <= trdCount; ++r) {
        N.transactionDays[r] = static_cast<int16_t>(slot[r].live ? slot[r].day : 0);
        for (int k = 1; k <= 3; ++k) {
            N.transactionLinks[k][r] = static_cast<int16_t>(links[r].older[k]);
            N.transactionBackLinks[k][r] = static_cast<int16_t>(links[r].newer[k]);
        }
    }

    // --- postings ----------------------------------------------------------------------
    // Months before the oldest transaction on file may have been purged: their
    // month-end balances, category totals and transaction counts cannot be
    // recomputed and are kept from the records. Without any free slot nothing
    // was ever purged, and everything is recomputed.
    bool anyFree = N.transactionFreeHead != 0;
    // With five closed months and the oldest transaction in month 3, months 1 and 2 are kept and 3
    // to 5 recomputed. If nothing is on file, or the oldest transaction lies in an open month, the
    // horizon is 6 and all five are kept. Without a free slot it stays at 1.
    int horizon = 1;  // first closed month recomputed from the transactions on file
    if (anyFree && closed > 0) {
        horizon = closed + 1;
        if (!order.empty()) horizon = std::min(horizon, std::max(1, fiscal_month_of_day(N.monthEnds, slot[order.front()].day)));
    }
    // What the transactions on file add up to for one account, in whole cents so that sums are
    // exact. The 99 in earliest stands for no transaction and lies above any month, so it does not
    // lower the active-from month later.
    struct Expect {
        int64_t closedPost[14] = {};
        int64_t cur = 0, later = 0;
        int openCount = 0, closedCount = 0;
        int earliest = 99;
    };
    std::vector<Expect> ex(static_cast<size_t>(liveCount) + 1);
    int64_t catMonth[5][14] = {};
    int64_t ledger = 0;
    for (int r : order) {
        const int t = slot[r].day;
        // The first side lowers the ledger balance and the second raises it, so 12.50 with both
        // sides named adds -1250 and +1250 and leaves it unchanged. With one side named, the
        // amount stays in the balance.
        const int64_t A = to_cents(trd[r].amount);
        const PostingPeriod pp = posting_period(N, t);
        for (int side = 1; side <= 2; ++side) {
            const int p = slot[r].side[side];
            if (!p) continue;
            const int c = catOf[p];
            const int64_t a = sign_of(side, c) * A;
            ledger += side == 1 ? -A : A;
            catMonth[c][pp.month] += a;
            if (pp.kind == PostingPeriod::Closed) ++ex[p].closedCount; else ++ex[p].openCount;
            ex[p].earliest = std::min(ex[p].earliest, pp.month);
            // The amount goes to the account and to its main account, so a main account's figures
            // include its sub-accounts. The counts, the earliest month and the category total are
            // taken once per side, above this loop, and are not passed up.
            for (int q : {p, main_account_position(N, p)}) {
                if (q <= 0) continue;
                if (pp.kind == PostingPeriod::Current) ex[q].cur += a;
                else if (pp.kind == PostingPeriod::Later) ex[q].later += a;
                else ex[q].closedPost[pp.month] += a;
            }
        }
    }

    // --- budgets -------------------------------------------------------------------------
    const int budgetCount = std::max<int>(2, std::min<int>(h.budgetCount >= 2 ? h.budgetCount : bugCount, bugCount));
    std::vector<BudgetRecord> bug(static_cast<size_t>(bugCount) + 1);
    for (int b = 1; b <= bugCount; ++b) bug[b] = F.read_budget(b);
    std::vector<BudgetRecord> newBug = bug;
    std::vector<int> budgetOf(static_cast<size_t>(liveCount) + 1, 0);
    std::map<int, int> ownerOfBudget;  // budget record -> position
    // An account keeps its budget record only if the number is in range, not yet claimed and its
    // twelve amounts are plausible. The first position to claim a record gets it; a refused
    // account ends up with budget record 0, and an unclaimed record goes to the free list.
    for (int i = 1; i <= liveCount; ++i) {
        const AccountRecord& a = acd[N.accountRecords[i]];
        const int b = a.budgetRecord;
        if (!is_income_or_expense(catOf[i]) || b == 0) continue;
        if (b < 3 || b > budgetCount || ownerOfBudget.count(b)) continue;
        bool sane = true;
        for (int m = 1; m <= 12; ++m) sane = sane && plausible_money(bug[b].budget[m]);
        if (!sane) continue;
        ownerOfBudget[b] = i;
        budgetOf[i] = b;
    }
    // The account is taken as the authority: the budget record's key and owner are set from it,
    // whatever they held before.
    for (auto [b, i] : ownerOfBudget) {
        BudgetRecord& br = newBug[b];
        const int rec = N.accountRecords[i];
        br.key = acd[rec].key;
        br.owner = static_cast<int16_t>(rec);
        for (int m = 1; m <= 12; ++m) br.budget[m] = round_cents(br.budget[m]);
    }
    // category budget totals: the main accounts' budgets (each carries its subs')
    for (int c = kIncome; c <= kExpense; ++c) {
        // Summed after the rounding above, so the category totals agree with the amounts that will
        // be written. Sub-account budgets are left out to avoid counting them twice.
        int64_t want[13] = {};
        for (int i = 1; i <= liveCount; ++i)
            if (catOf[i] == c && is_main_account(index_number_at(N, i)) && budgetOf[i])
                for (int m = 1; m <= 12; ++m) want[m] += to_cents(newBug[budgetOf[i]].budget[m]);
        for (int m = 1; m <= 12; ++m) newBug[c].budget[m] = from_cents(want[m]);
        newBug[c].owner = static_cast<int16_t>(c);
    }
    // free budget records: the old order where it holds exactly the unused ones
    {
        // Free budget records are linked one way, through owner. The old order is kept only if the
        // walk ended at 0 and met exactly the unused records; otherwise they are linked in rising
        // order.
        std::vector<int> unused;
        for (int b = 3; b <= budgetCount; ++b)
            if (!ownerOfBudget.count(b)) unused.push_back(b);
        std::vector<int> walk;
        std::set<int> seen;
        int b = old.budgetFreeHead;
        while (b >= 3 && b <= budgetCount && !ownerOfBudget.count(b) && seen.insert(b).second) {
            walk.push_back(b);
            b = bug[b].owner;
        }
        std::vector<int> sortedWalk = walk;
        std::sort(sortedWalk.begin(), sortedWalk.end());
        const std::vector<int>& list = (b == 0 && sortedWalk == unused) ? walk : unused;
        for (size_t i = 0; i < list.size(); ++i)
            newBug[list[i]].owner = static_cast<int16_t>(i + 1 < list.size() ? list[i + 1] : 0);
        N.budgetFreeHead = static_cast<int16_t>(list.empty() ? 0 : list.front());
    }
    N.budgetCount = static_cast<int16_t>(budgetCount);
    // Compares the finished records with what was read and plans only those that differ. Each
    // difference ends in a semicolon, and the last one is removed before the line is reported.
    for (int b = 1; b <= bugCount; ++b) {
        const BudgetRecord& o = bug[b];
        const BudgetRecord& n = newBug[b];
        std::string what;
        if (o.key != n.key) what += " key '" + o.key + "' -> '" + n.key + "';";
        if (o.owner != n.owner) what += " owner " + std::to_string(o.owner) + " -> " + std::to_string(n.owner) + ";";
        for (int m = 1; m <= 12; ++m)
            if (!(o.budget[m] == n.budget[m]))
                what += " month " + std::to_string(m) + " " + money_text(o.budget[m]) + " -> " + money_text(n.budget[m]) + ";";
        if (!what.empty()) {
            what.pop_back();
            change("budget record " + std::to_string(b) + ":" + what);
            P.budgets.push_back({b, n});
        }
    }

    // --- account records -------------------------------------------------------------------
    // raised as descriptions are saved, never lowered (a new ledger's 999.00
    // does not count): kept, unless it is no length at all
    const bool longestKnown = h.longestDescription >= 0 && h.longestDescription <= 30;
    int longest = longestKnown ? h.longestDescription : 0;
    for (int i = 1; i <= liveCount; ++i) {
        const int rec = N.accountRecords[i];
        const AccountRecord& o = acd[rec];
        AccountRecord a = o;
        const int c = catOf[i];
        const std::string key = o.key;
        if (!longestKnown) longest = std::max<int>(longest, static_cast<int>(o.description.size()));
        a.budgetOrOpening = round_cents(o.budgetOrOpening);
        a.categoryDigit = static_cast<char>('0' + c);
        a.budgetRecord = static_cast<int16_t>(is_income_or_expense(c) ? budgetOf[i] : 0);
        a.oldestLink = static_cast<int16_t>(oldestLinkOf[i]);
        a.openCount = static_cast<int16_t>(ex[i].openCount);
        int closedCount = ex[i].closedCount;
        // Purged transactions are still part of the stored count, so where a purge is possible the
        // larger figure stands: 40 stored with 12 on file gives 40. A stored count of 10000 or
        // more is not believed.
        if (horizon > 1 && o.closedCount > closedCount && o.closedCount < 10000) closedCount = o.closedCount;
        a.closedCount = static_cast<int16_t>(closedCount);
        // In income and expense accounts this field holds the annual budget, which is no balance,
        // so their running balance starts at 0.
        const int64_t opening = is_income_or_expense(c) ? 0 : to_cents(a.budgetOrOpening);
        int64_t run = opening;
        // With purged months, the balance starts from the stored month end just before the
        // horizon. With horizon 3 that is month 2, and the postings of month 3 onward are added to
        // it.
        if (horizon > 1) run = plausible_money(o.monthEnd[horizon - 1]) ? to_cents(o.monthEnd[horizon - 1]) : opening;
        for (int m = 1; m <= 12; ++m) {
            if (m > closed) continue;  // months not closed keep whatever they hold
            if (m < horizon) {
                a.monthEnd[m] = plausible_money(o.monthEnd[m]) ? round_cents(o.monthEnd[m]) : from_cents(run);
                continue;
            }
            // Starting at 100.00 with postings of 25.00 in month 1 and -10.00 in month 2, the
            // month ends become 125.00 and 115.00. The last one is also the balance brought
            // forward below.
            run += ex[i].closedPost[m];
            a.monthEnd[m] = from_cents(run);
        }
        a.broughtForward = from_cents(closed >= 1 ? run : opening);
        a.current = from_cents(ex[i].cur);
        a.later = from_cents(ex[i].later);
        // Brought into the range from 1 to the current month, then lowered to the account's
        // earliest transaction: 5 with a transaction in month 3 becomes 3. An account must not
        // become active after its own postings.
        int af = o.activeFrom;
        if (af < 1) af = 1;
        if (af > N.currentMonth) af = N.currentMonth;
        if (af > ex[i].earliest) af = ex[i].earliest;
        a.activeFrom = static_cast<int16_t>(af);

        std::string what;
        auto num = [&](const char* field, long ov, long nv) {
            if (ov != nv) what += std::string(" ") + field + " " + std::to_string(ov) + " -> " + std::to_string(nv) + ";";
        };
        // Differences smaller than a cent are not reported, but an old value that is not plausible
        // is reported even if it cannot be turned into cents.
        auto amt = [&](const std::string& field, double ov, double nv) {
            if (!(ov == nv) && !(plausible_money(ov) && to_cents(ov) == to_cents(nv)))
                what += " " + field + " " + money_text(ov) + " -> " + money_text(nv) + ";";
        };
        amt("balance brought forward", o.broughtForward, a.broughtForward);
        amt("current-month activity", o.current, a.current);
        amt("later activity", o.later, a.later);
        for (int m = 1; m <= closed; ++m) amt("month-end balance of month " + std::to_string(m), o.monthEnd[m], a.monthEnd[m]);
        amt(is_income_or_expense(c) ? "annual budget" : "opening balance", o.budgetOrOpening, a.budgetOrOpening);
        num("transactions in open months", o.openCount, a.openCount);
        num("transactions in closed months", o.closedCount, a.closedCount);
        num("oldest-transaction link", o.oldestLink, a.oldestLink);
        num("active from month", o.activeFrom, a.activeFrom);
        num("budget record", o.budgetRecord, a.budgetRecord);
        if (o.categoryDigit != a.categoryDigit)
            what += std::string(" category digit '") + o.categoryDigit + "' -> '" + a.categoryDigit + "';";
        // The encoded bytes decide whether the record is written, and the text only describes it.
        // A record may therefore differ without a reported field, which the general wording below
        // covers.
        if (encode_account(a) != encode_account(o)) {
            if (what.empty()) what = " amounts rewritten to whole cents;";
            what.pop_back();
            change("account " + key + ":" + what);
            P.accounts.push_back({rec, a});
        }
    }
    // These records are still in use on disk. Marking them DELETE makes them agree with their
    // negative entries in the rebuilt index.
    for (int r : droppedAccounts) {
        AccountRecord a = acd[r];
        a.key = "DELETE";
        a.inactiveMonth = 1;
        P.accounts.push_back({r, a});
        change("account record " + std::to_string(r) + ": left out of the chart (marked DELETE)");
    }

    // --- category records ------------------------------------------------------------------
    for (int c = 1; c <= 4; ++c) {
        const CategoryRecord& o = acd[c];
        CategoryRecord cr = o;
        for (int m = 1; m <= 12; ++m) {
            // Totals of purged months cannot be recomputed and are kept. Their transactions are
            // gone from the file, so their effect on the ledger balance is added here, with plus
            // for income and liability and minus for the other two. No month is counted twice,
            // since the transactions on file start at the horizon or later.
            if (m < horizon && m <= closed) {
                cr.monthEnd[m] = plausible_money(o.monthEnd[m]) ? round_cents(o.monthEnd[m]) : 0;
                ledger += (c == kIncome || c == kLiability ? 1 : -1) * to_cents(cr.monthEnd[m]);
            } else {
                cr.monthEnd[m] = from_cents(catMonth[c][m]);
            }
        }
        // Activity after fiscal month 12 is collected under month 13, which a category record
        // keeps in current.
        cr.current = from_cents(catMonth[c][13]);
        int64_t sum = 0;
        for (int i = 1; i <= liveCount; ++i)
            if (catOf[i] == c && is_main_account(index_number_at(N, i)))
                sum += to_cents(round_cents(acd[N.accountRecords[i]].budgetOrOpening));
        cr.budgetOrOpening = from_cents(sum);
        cr.budgetRecord = static_cast<int16_t>(is_income_or_expense(c) ? c : 0);
        std::string what;
        for (int m = 1; m <= 12; ++m)
            if (!(o.monthEnd[m] == cr.monthEnd[m]))
                what += " total of month " + std::to_string(m) + " " + money_text(o.monthEnd[m]) + " -> " +
                        money_text(cr.monthEnd[m]) + ";";
        if (!(o.current == cr.current))
            what += " total of month 13 " + money_text(o.current) + " -> " + money_text(cr.current) + ";";
        if (!(o.budgetOrOpening == cr.budgetOrOpening))
            what += std::string(is_income_or_expense(c) ? " total of annual budgets " : " total of opening balances ") +
                    money_text(o.budgetOrOpening) + " -> " + money_text(cr.budgetOrOpening) + ";";
        if (o.budgetRecord != cr.budgetRecord)
            what += " budget record " + std::to_string(o.budgetRecord) + " -> " + std::to_string(cr.budgetRecord) + ";";
        if (encode_account(cr) != encode_account(o)) {
            if (what.empty()) what = " rewritten;";
            what.pop_back();
            change(std::string("category ") + kCategoryNames[c] + ":" + what);
            P.accounts.push_back({c, cr});
        }
    }

    // --- the header ----------------------------------------------------------------------------
    N.ledgerBalance = from_cents(ledger);
    N.longestDescription = static_cast<int16_t>(longest);
    for (int m = 1; m <= 13; ++m) {
        // Months that are not closed have no entry. A stored value from 0 to 30 is kept for a
        // closed month; anything else is recomputed from the largest category total of that month.
        int d = N.digitOverflow[m];
        if (m > closed) d = 0;
        else if (d < 0 || d > 30) {
            int64_t big = 0;
            for (int c = 1; c <= 4; ++c) {
                const AccountRecord* cr = nullptr;
                // The planned category record is used where there is one, because the record as
                // read may hold the very total being replaced.
                for (auto& [n, rec] : P.accounts) if (n == c) cr = &rec;
                const double v = cr ? cr->monthEnd[m] : acd[c].monthEnd[m];
                big = std::max<int64_t>(big, std::llabs(to_cents(v)));
            }
            d = digit_overflow_of(from_cents(big));
        }
        N.digitOverflow[m] = static_cast<int16_t>(d);
    }
    // Has to come after the last change to N: the comparisons below and the planned header both
    // read h.
    header_from_state(N, h);
    {
        auto num = [&](const char* field, long ov, long nv) {
            if (ov != nv) change(std::string("header: ") + field + " " + std::to_string(ov) + " -> " + std::to_string(nv));
        };
        num("newest transaction", old.newestTransaction, h.newestTransaction);
        num("newest transaction's day", old.newestTransactionDay, h.newestTransactionDay);
        num("oldest transaction", old.oldestTransaction, h.oldestTransaction);
        num("head of the free transaction slots", old.transactionFreeHead, h.transactionFreeHead);
        num("account index entries", old.accountEntries, h.accountEntries);
        num("budget records", old.budgetCount, h.budgetCount);
        num("head of the free budget records", old.budgetFreeHead, h.budgetFreeHead);
        num("longest description", old.longestDescription, h.longestDescription);
        for (int c = 1; c <= 4; ++c) {
            num((std::string(kCategoryNames[c]) + " first position").c_str(), old.categoryFirst[c], h.categoryFirst[c]);
            num((std::string(kCategoryNames[c]) + " last position").c_str(), old.categoryLast[c], h.categoryLast[c]);
        }
        for (int m = 1; m <= 13; ++m)
            num(("digit-overflow entry of month " + std::to_string(m)).c_str(), old.digitOverflow[m], h.digitOverflow[m]);
        if (!(old.ledgerBalance == h.ledgerBalance))
            change("header: ledger balance " + money_text(old.ledgerBalance) + " -> " + money_text(h.ledgerBalance));
    }
    P.header = h;
    // Comparing the encoded images catches a change in any stored field, including the start day
    // and month ends corrected at the beginning.
    P.headerChanged = encode_header(h, true) != encode_header(old, true);

    // --- index files ---------------------------------------------------------------------------
    P.aci = format_account_index(N);
    {
        // Compared as text, so a file with the right numbers in another layout counts as changed
        // too, as does one that does not exist.
        auto cur = F.read_text(LedgerFile::AccountIndex);
        P.aciChanged = !cur || *cur != P.aci;
        if (!oldAciRead) {
            change(F.path_of(LedgerFile::AccountIndex).filename().string() + ": " + aciFault + "; rebuilt with " +
                   std::to_string(N.accountCount) + " entries");
        } else if (P.aciChanged) {
            // Runs to the longer of the two lists, and an entry present on one side only is shown
            // against "none".
            const size_t n = std::max(oldAci.size(), static_cast<size_t>(N.accountCount));
            for (size_t i = 0; i < n; ++i) {
                auto text = [](double num, int rec, int head) {
                    return std::to_string(static_cast<long>(num)) + "," + std::to_string(rec) + "," + std::to_string(head);
                };
                const std::string o = i < oldAci.size() ? text(oldAci[i].number, oldAci[i].record, oldAci[i].head) : "none";
                std::string nw = "none";
                if (i < static_cast<size_t>(N.accountCount)) {
                    const int p = static_cast<int>(i) + 1;
                    const int rec = N.accountRecords[p];
                    // Reusable records have a negative number and no transactions, so their head
                    // is 0; using the number as a subscript would reach outside the array.
                    nw = text(N.accountNumbers[p], rec, rec > 0 ? N.accountNewest[rec - 4] : 0);
                }
                if (o != nw) change("account index entry " + std::to_string(i + 1) + ": " + o + " -> " + nw);
            }
            if (oldAci.size() == static_cast<size_t>(N.accountCount) && P.aciChanged) {
                // If the entries agree number by number, only the layout differs. The report then
                // gets one line saying so, as the loop above had nothing to list.
                bool any = false;
                for (size_t i = 0; i < oldAci.size(); ++i) {
                    const int p = static_cast<int>(i) + 1;
                    const int rec = N.accountRecords[p];
                    if (oldAci[i].number != N.accountNumbers[p] || oldAci[i].record != rec ||
                        oldAci[i].head != (rec > 0 ? N.accountNewest[rec - 4] : 0))
                        any = true;
                }
                if (!any) change(F.path_of(LedgerFile::AccountIndex).filename().string() + ": rewritten in its standard form");
            }
        }
    }
    P.tri = format_transaction_index(N, TriForm::FourLines);
    {
        auto cur = F.read_text(LedgerFile::TransactionIndex);
        P.triChanged = !cur || *cur != P.tri;
        if (!oldTriRead) {
            change(F.path_of(LedgerFile::TransactionIndex).filename().string() + ": " + triFault + "; rebuilt for " +
                   std::to_string(trdCount) + " slots");
        } else if (P.triChanged) {
            bool any = false;
            const size_t n = std::max(oldTri.size(), static_cast<size_t>(trdCount));
            for (size_t i = 0; i < n; ++i) {
                std::string o = "none", nw = "none";
                if (i < oldTri.size()) {
                    Links l;
                    // The parsed index counts slots and chains from 0, the state from 1, hence the
                    // shift by one on both.
                    for (int k = 1; k <= 3; ++k) { l.older[k] = oldTri[i].older[k - 1]; l.newer[k] = oldTri[i].newer[k - 1]; }
                    o = tri_slot_text(oldTri[i].day, l);
                }
                if (i < static_cast<size_t>(trdCount)) {
                    const int r = static_cast<int>(i) + 1;
                    Links l;
                    for (int k = 1; k <= 3; ++k) { l.older[k] = N.transactionLinks[k][r]; l.newer[k] = N.transactionBackLinks[k][r]; }
                    nw = tri_slot_text(N.transactionDays[r], l);
                }
                if (o != nw) {
                    any = true;
                    change("transaction index slot " + std::to_string(i + 1) + ": " + o + " -> " + nw);
                }
            }
            // the same numbers in the other form readers take (one line per
            // slot, as next year's ledger writes it): nothing to change
            if (!any) P.triChanged = false;
        }
    }
    // The rebuilt state goes along with the plan, so it matches the files once the plan has been
    // applied.
    P.state = N;
    return P;
}

// Writes the planned changes, records and indexes together in one batch, and leaves out the parts
// found unchanged. Throws DosError when a file cannot be shortened; by then the batch has been
// committed.
void apply_repair(LedgerFiles& F, const RepairPlan& P) {
    {
        LedgerBatch batch(F);
        if (P.headerChanged) F.write_header(P.header, true);
        for (const auto& [n, a] : P.accounts) F.write_account(n, a);
        for (const auto& [n, b] : P.budgets) F.write_budget(n, b);
        for (const auto& [n, t] : P.transactions) F.write_transaction(n, t);
        if (P.aciChanged) F.write_text(LedgerFile::AccountIndex, P.aci);
        if (P.triChanged) F.write_text(LedgerFile::TransactionIndex, P.tri);
        batch.commit();
    }
    // Shortening waits until the batch has been committed and closed. If it does not get done, the
    // extra bytes remain and the next plan finds them again from the file size. The order of the
    // list matters, because a file may have two cuts and the later one is the shorter.
    for (const auto& c : P.cuts) {
        std::error_code ec;
        fs::resize_file(F.path_of(c.file), static_cast<uintmax_t>(c.size), ec);
        if (ec) throw DosError(kErrBadFile, kLocWrite, F.path_of(c.file).string(),
                               F.path_of(c.file).filename().string() + ": the stray bytes at its end cannot be removed: " +
                                   ec.message());
    }
}

}  // namespace kes

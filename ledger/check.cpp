/*
 * Compares an open ledger in memory with its files and returns one sentence for each fault, or an
 * empty list when none is found. A Checker runs the steps in a fixed order because later ones use
 * what earlier ones recorded: the index step gives keys, positions and categories, the transaction
 * step gives cents and account sides, and the posting pass turns these into expected figures. A
 * step returns false to stop the run when its findings can't carry the next one or the list is
 * full. Amounts are compared in whole cents, and the ledger is only read.
 */
#include "ledger/check.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ledger/calendar.h"
#include "ledger/chart.h"
#include "ledger/mbf.h"
#include "ledger/money.h"
#include "ledger/purged.h"
#include "ledger/records.h"
#include "platform/errors.h"

namespace kes {

namespace {

// An account key (at most six characters) as one number: its bytes and
// its length. Longer texts, which no key is, get a number no key has.
uint64_t packed_key(std::string_view k) {
    // Seven bytes fit below the length byte. The number returned for longer text would have length
    // 255, which no packed key can have.
    if (k.size() > 7) return ~uint64_t{0};
    uint64_t bytes = 0;  // the bytes in the low seven bytes, in memory order
    std::memcpy(&bytes, k.data(), k.size());
    // On a big-endian machine the copied bytes fill the high end of the number. Shifting by one
    // byte clears the top for the length and gives the low seven bytes to the text.
    if constexpr (std::endian::native == std::endian::big) bytes >>= 8;
    // The length in the top byte separates texts that differ only in trailing zero bytes. A
    // five-character key has 5 there, and the empty key packs to 0, which KeyTable uses to mark a
    // free place.
    return bytes | static_cast<uint64_t>(k.size()) << 56;
}

// Positions by packed key: open addressing in a table of twice the most
// accounts, so a lookup is one or two probes. A key put twice keeps the
// later position.
class KeyTable {
public:
    void put(uint64_t key, int pos) {
        if (key == 0) return;  // the empty key: never looked up
        // Starts at the hashed place and steps on, wrapping at the end, until it meets the same
        // key or a free place. The table is never full, so the search ends.
        size_t i = slot(key);
        while (keys_[i] != 0 && keys_[i] != key) i = (i + 1) & (kSize - 1);
        keys_[i] = key;
        pos_[i] = pos;
    }
    // Follows the same path as put and gives up at the first free place, which works because keys
    // are never removed. Chart positions start at 1, so 0 means not found.
    int get(uint64_t key) const {
        for (size_t i = slot(key); keys_[i] != 0; i = (i + 1) & (kSize - 1))
            if (keys_[i] == key) return pos_[i];
        return 0;
    }

private:
    static constexpr size_t kSize = 1024;  // a power of two above 2 * kMaxAccounts
    // The shift by 54 keeps the top ten bits of the product, giving 0 to 1023. It has to change
    // together with kSize.
    static size_t slot(uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 54); }
    std::vector<uint64_t> keys_ = std::vector<uint64_t>(kSize, 0);
    std::vector<int> pos_ = std::vector<int>(kSize, 0);
};
// Keeps the table less than half full, on which both the short searches and their ending depend.
static_assert(2 * kMaxAccounts < 1024);

// The fields of an account record the check reads, taken from its image
// (the description and the image itself are never needed).
struct AccountFields {
    std::string key;
    int16_t openCount = 0, oldestLink = 0, closedCount = 0, activeFrom = 1, budgetRecord = 0;
    double broughtForward = 0, current = 0, later = 0, budgetOrOpening = 0;
    // Element 0 is unused so that the month number is the index.
    std::array<double, 13> monthEnd{};  // [1..12]
};
void read_account_fields(const uint8_t* p, AccountFields& r) {
    namespace A = account_field;
    r.key.assign(get_text_view(p, A::key));
    r.openCount = get_i16(p, A::openCount);
    r.broughtForward = get_mbf(p, A::broughtForward);
    r.current = get_mbf(p, A::current);
    r.later = get_mbf(p, A::later);
    r.oldestLink = get_i16(p, A::oldestLink);
    r.closedCount = get_i16(p, A::closedCount);
    r.activeFrom = get_i16(p, A::activeFrom);
    r.budgetOrOpening = get_mbf(p, A::budgetOrOpening);
    r.budgetRecord = get_i16(p, A::budgetRecord);
    // The record image counts the months from 0, the array from 1.
    for (int m = 1; m <= 12; ++m) r.monthEnd[m] = get_mbf(p, A::monthEnd, m - 1);
}

// The check, one step per part of the ledger. Each step returns false when
// what it found leaves the later steps nothing sound to stand on (or the
// list of faults is full).
class Checker {
public:
    Checker(const LedgerFiles& files, const OpenLedger& ledger, const CheckOptions& options)
        : F(files), L(ledger), opt(options) {}

    // The order matters: each step relies on bounds and tables set up by those before it. The
    // three steps called without a test add faults but never stop the run.
    std::vector<std::string> run() {
        if (!header_matches_the_open_ledger()) return out;
        if (!file_sizes_and_counts_fit()) return out;
        digit_overflow_counts_only_closed_months();
        if (!account_index_matches_the_records()) return out;
        if (!transaction_records_are_readable()) return out;
        if (!date_chain_holds_every_transaction()) return out;
        if (!free_list_holds_every_free_slot()) return out;
        if (!account_chains_hold_their_transactions()) return out;
        if (!account_figures_follow_from_the_transactions()) return out;
        category_records_follow_from_the_accounts();
        budget_free_list_is_sound();
        return out;
    }

private:
    // These are references, so the files, the ledger and the options must outlive the Checker.
    const LedgerFiles& F;
    const OpenLedger& L;
    const CheckOptions& opt;
    std::vector<std::string> out;

    // found along the way
    int slots = 0, trdRecords = 0, acdRecords = 0, bugRecords = 0;
    // The number of index entries in use by accounts; entries after it up to accountCount are
    // recyclable.
    int live = 0;
    KeyTable posOfKey;  // looked up for every transaction side
    std::vector<AccountFields> acc = std::vector<AccountFields>(kMaxAccounts + 2);
    // Category of each chart position. It stays 0 when the index entry could not be used or its
    // number is in no category, and later steps skip such a position.
    std::vector<int> catOf = std::vector<int>(kMaxAccounts + 2, 0);
    // only the date and the amount of each record are needed after its own
    // checks; keeping just those keeps the check's memory small
    struct SlotSeen {
        char date[transaction_field::date.size] = {};  // without its trailing spaces
        uint8_t dateLength = 0;
        int64_t cents = 0;  // the amount of a live slot
        std::string date_text() const { return std::string(date, dateLength); }
        bool free_dated() const { return std::string_view(date, dateLength) == kFreeDate; }
    };
    std::vector<SlotSeen> tr;
    // By side (1 or 2) and slot: the chart position of the account the transaction names there, or
    // 0 when that side is empty or unknown. Element 0 is unused.
    std::vector<int> sidePos[3];
    // Same layout as sidePos: set when an account's chain reaches the slot on that side, so that
    // afterwards the sides no chain reached can be found.
    std::vector<char> onChain[3];
    int liveCount = 0;
    // Filled while the account figures are checked and read by the free list step, which therefore
    // has to run later.
    std::vector<char> budgetUsed;

    bool full() const { return out.size() >= opt.maxViolations; }
    // With a limit of 2, the first two faults are kept, the third adds the closing line, and the
    // list, now of size 3, takes no more.
    void fault(const std::string& s) {
        if (out.size() < opt.maxViolations) out.push_back(s);
        else if (out.size() == opt.maxViolations) out.push_back("... more faults not listed");
    }

    // Differences are only reported; the run stops here just when the header can't be read. The
    // later steps work from the open ledger's values, not from this header.
    bool header_matches_the_open_ledger() {
        LedgerHeader h;
        try {
            h = F.read_header();
        } catch (const DosError& e) {
            fault(std::string("the ledger header cannot be read: ") + e.what());
            return false;
        }
        auto same = [&](const char* what, long a, long b) {
            if (a != b) fault(std::string("header ") + what + " is " + std::to_string(a) +
                              " but the open ledger has " + std::to_string(b));
        };
        same("newest transaction (offset 119)", h.newestTransaction, L.newestTransaction);
        same("newest transaction day (offset 121)", h.newestTransactionDay, L.newestTransactionDay);
        same("oldest transaction (offset 159)", h.oldestTransaction, L.oldestTransaction);
        same("transaction free list head (offset 165)", h.transactionFreeHead, L.transactionFreeHead);
        same("account entry count (offset 163)", h.accountEntries, L.accountCount);
        same("budget record count (offset 167)", h.budgetCount, L.budgetCount);
        same("budget free list head (offset 171)", h.budgetFreeHead, L.budgetFreeHead);
        same("closed months (offset 55)", h.closedMonths, closed_months(L));
        for (int c = 1; c <= 4; ++c) {
            same("category first position (offset 73)", h.categoryFirst[c], L.categoryFirst[c]);
            same("category last position (offset 81)", h.categoryLast[c], L.categoryLast[c]);
            same("category low number (offset 57)", h.categoryLow[c], L.categoryStart[c]);
            same("category high number (offset 65)", h.categoryHigh[c], L.categoryEnd[c]);
        }
        for (int m = 1; m <= 13; ++m)
            same("digit-overflow entry (offset 93)", h.digitOverflow[m], L.digitOverflow[m]);
        // Compared in cents, so differences below the rounding to a cent don't count as faults.
        if (to_cents(h.ledgerBalance) != to_cents(L.ledgerBalance))
            fault("header ledger balance " + cents_text(to_cents(h.ledgerBalance)) + " differs from the open ledger's " +
                  cents_text(to_cents(L.ledgerBalance)));
        return true;
    }

    bool file_sizes_and_counts_fit() {
        slots = L.transactionSlots;
        trdRecords = F.record_count(LedgerFile::Transactions);
        acdRecords = F.record_count(LedgerFile::Accounts);
        bugRecords = F.record_count(LedgerFile::Budgets);
        // The slot count sizes the tables of later steps and bounds their indexes into the
        // ledger's arrays, so a count out of range ends the check.
        if (slots < 0 || slots > kMaxTransactions) {
            fault("transaction slot count " + std::to_string(slots) + " is outside 0..1200");
            return false;
        }
        // A mismatch is reported but doesn't stop the run, as the transaction step reads no
        // further than the smaller of the two counts.
        if (slots != trdRecords)
            fault("the transaction index has " + std::to_string(slots) + " slots but the transaction file holds " +
                  std::to_string(trdRecords) + " records");
        // The index step uses this count to walk the account arrays, so it has to be within range
        // first.
        if (L.accountCount < 0 || L.accountCount > kMaxAccounts) {
            fault("account entry count " + std::to_string(L.accountCount) + " is outside 0..300");
            return false;
        }
        // The categories are account records 1 to 4 and are read by number later on.
        if (acdRecords < 4) {
            fault("the account file holds fewer than the four category records");
            return false;
        }
        // Budget records 1 and 2 hold the income and expense totals, so even a chart without
        // accounts needs two.
        if (L.budgetCount < 2 || L.budgetCount > bugRecords)
            fault("budget record count " + std::to_string(L.budgetCount) + " does not fit the budget file of " +
                  std::to_string(bugRecords) + " records");
        for (int c = 1; c <= 4; ++c) {
            if (L.categoryStart[c] > L.categoryEnd[c]) fault(std::string("the ") + kCategoryNames[c] + " range does not rise");
            // Touching ends are a fault too: if one category ends at 499, the next may start at
            // 500 at the lowest.
            if (c > 1 && L.categoryStart[c] <= L.categoryEnd[c - 1]) fault("the category ranges do not rise in category order");
        }
        return true;
    }

    // counts, raised only for closed months
    void digit_overflow_counts_only_closed_months() {
        const int closedNow = closed_months(L);
        for (int m = 1; m <= 13; ++m) {
            // A closed month may have any count from 0 up, while a month still open must have
            // exactly 0.
            if (L.digitOverflow[m] < 0)
                fault("digit-overflow entry of month " + std::to_string(m) + " is negative");
            else if (m > closedNow && L.digitOverflow[m] != 0)
                fault("digit-overflow entry of month " + std::to_string(m) + " is " +
                      std::to_string(L.digitOverflow[m]) + " but that month is not closed");
        }
    }

    bool account_index_matches_the_records() {
        // The runs must join without gaps. If the first category holds positions 1 to 10, the next
        // one with accounts must start at 11; an empty category leaves the expectation as it is.
        int expectFirst = 1;
        for (int c = 1; c <= 4; ++c) {
            int f = L.categoryFirst[c], l = L.categoryLast[c];
            if ((f == 0) != (l == 0)) {
                fault(std::string("category ") + kCategoryNames[c] + " has only one of its first and last positions");
                continue;
            }
            if (f == 0) continue;
            if (f != expectFirst || l < f || l > L.accountCount)
                fault(std::string("category ") + kCategoryNames[c] + " positions " + std::to_string(f) + ".." +
                      std::to_string(l) + " do not follow on from the previous category");
            // A run with impossible ends does not move the expectation, so the next category is
            // still measured against the last plausible one.
            if (l >= f && l <= L.accountCount) expectFirst = l + 1;
        }
        live = live_account_count(L);
        // The loops below and in later steps run up to live, so it must not pass the entries that
        // were counted.
        if (live > L.accountCount || live < 0) {
            fault("the category positions run past the account entry count");
            return false;
        }
        std::vector<char> usedRecords(static_cast<size_t>(kLastAccountRecord) + 1, 0);
        for (int i = 1; i <= L.accountCount; ++i) {
            int rec = L.accountRecords[i];
            // The sign only tells live entries from recyclable ones; the record number is the
            // absolute value. It is tested against the limits before it is used as an index or
            // read from the file.
            int arec = std::abs(rec);
            if (arec < kFirstAccountRecord || arec > kLastAccountRecord || arec > acdRecords) {
                fault("index entry " + std::to_string(i) + " names account record " + std::to_string(rec) +
                      ", outside the account file");
                continue;
            }
            // The old value is tested before the increment, so the first use passes and a second
            // one is reported.
            if (usedRecords[static_cast<size_t>(arec)]++)
                fault("account record " + std::to_string(arec) + " is named by two index entries");
            AccountBytes b;
            // An unreadable record costs only its own entry: the fault is listed, catOf stays 0
            // and the walk goes on.
            try { F.read_record(LedgerFile::Accounts, arec, b.data()); } catch (const DosError& e) { fault(e.what()); continue; }
            if (i <= live) {
                if (rec < 0) {
                    fault("index entry " + std::to_string(i) + " among the live accounts is a recyclable entry");
                    continue;
                }
                float fnum = L.accountNumbers[i];
                // The range test is negated so that a value that is not a number fails it as well.
                // The upper limit is main number 999 with sub-number 99.
                if (!(fnum >= 1 && fnum <= 99999) || std::floor(fnum) != fnum) {
                    fault("index entry " + std::to_string(i) + " has an account number that is not main*100+sub");
                    continue;
                }
                int num = static_cast<int>(fnum);
                // The order is strict, so the same number twice is reported here too.
                if (i > 1 && !(L.accountNumbers[i - 1] < fnum))
                    fault("index entries " + std::to_string(i - 1) + " and " + std::to_string(i) + " are not in rising order");
                std::string key = key_of_account_number(num);
                AccountFields& r = acc[i];
                read_account_fields(b.data(), r);
                if (r.key != key)
                    fault("index entry " + std::to_string(i) + " (" + key + ") points to record " + std::to_string(arec) +
                          " holding account '" + r.key + "'");
                // The category is worked out twice, from the main number (12305 gives 123) and
                // from the run that holds this position. The two must agree and must not be 0.
                int c = category_of(L, num / 100);
                int cpos = 0;
                for (int k = 1; k <= 4; ++k)
                    if (L.categoryFirst[k] > 0 && L.categoryFirst[k] <= i && i <= L.categoryLast[k]) cpos = k;
                if (c == 0 || c != cpos)
                    fault("account " + key + " at position " + std::to_string(i) + " lies outside its category's run");
                const char digit = static_cast<char>(get_byte(b.data(), account_field::categoryDigit));
                if (digit != static_cast<char>('0' + c))
                    fault("account " + key + " has category digit '" + std::string(1, digit) + "'");
                // Sub-account 12305 needs main account 12300 in the index.
                if (!is_main_account(num) && lookup_account(L, (num / 100) * 100) == 0)
                    fault("sub-account " + key + " has no main account");
                // The key stored is the one derived from the index number, not the text in the
                // record, so transactions are matched against the index even if the record holds
                // another key.
                posOfKey.put(packed_key(key), i);
                catOf[i] = c;
            } else {
                if (rec > 0) fault("index entry " + std::to_string(i) + " after the live accounts is not a recyclable entry");
                // From here on the entry lies after the live accounts: its record must be marked
                // DELETE and must not lead to a transaction.
                const std::string_view held = get_text_view(b.data(), account_field::key);
                if (held != "DELETE")
                    fault("recyclable index entry " + std::to_string(i) + " holds record " + std::to_string(arec) +
                          " whose key is '" + std::string(held) + "', not DELETE");
                // Newest links are numbered from the first account record, so record 5 has entry
                // 1.
                if (L.accountNewest[arec - 4] != 0)
                    fault("removed account record " + std::to_string(arec) + " still has a newest-transaction link");
            }
        }
        return !full();
    }

    // Reads each transaction record once and keeps what the chain and posting steps need: the date
    // text, the amount in cents and the chart positions of its accounts. A failed read ends the
    // check, because the totals would then be short.
    bool transaction_records_are_readable() {
        tr.assign(static_cast<size_t>(slots) + 1, SlotSeen{});
        sidePos[1].assign(static_cast<size_t>(slots) + 1, 0);
        sidePos[2].assign(static_cast<size_t>(slots) + 1, 0);
        const int lastDay = L.monthEnds[13];
        namespace T = transaction_field;
        const std::string_view freeDate = kFreeDate;
        for (int r = 1; r <= slots && r <= trdRecords; ++r) {
            // the fields are read in place in the record's image
            TransactionBytes b;
            try { F.read_record(LedgerFile::Transactions, r, b.data()); } catch (const DosError& e) { fault(e.what()); return false; }
            const std::string_view date = get_text_view(b.data(), T::date);
            SlotSeen& seen = tr[r];
            // Copied before the test for a free slot, since the free list step looks at the dates
            // of free slots.
            std::memcpy(seen.date, date.data(), date.size());
            seen.dateLength = static_cast<uint8_t>(date.size());
            int day = L.transactionDays[r];
            if (day < 0) { fault("slot " + std::to_string(r) + " has a negative fiscal day"); continue; }
            // Fiscal day 0 marks a free slot, whose other fields are not examined here.
            if (day == 0) continue;
            // Counted before the record's own checks, so a transaction with bad contents still
            // belongs in the totals compared with the date chain and the free list.
            ++liveCount;
            const double amount = get_mbf(b.data(), T::amount);
            seen.cents = to_cents(amount);
            auto at = [r] { return "transaction " + std::to_string(r); };
            if (date == freeDate) { fault(at() + " has a fiscal day but is dated 00-00 (free)"); continue; }
            auto md = parse_month_day(date, L.februaryDays);
            if (!md) fault(at() + " has an unreadable date '" + std::string(date) + "'");
            else {
                int fd = fiscal_day(md->month, md->day, L.fiscalStartDay, L.februaryDays);
                // The day may lie in the following year. In a year of 365 days, a date that is
                // fiscal day 10 may be stored as 10 or as 375.
                if (day != fd && day != fd + L.daysInYear)
                    fault(at() + " dated " + std::string(date) + " has fiscal day " + std::to_string(day) + " instead of " +
                          std::to_string(fd));
            }
            if (day > lastDay) fault(at() + " has fiscal day " + std::to_string(day) + ", after the end of fiscal month 13");
            // a whole number of cents: the amount is the value of its cents
            if (!(amount > 0) || amount > 1e12 || from_cents(seen.cents) != amount)
                fault(at() + " has an amount that is not a positive number of cents");
            // The empty first element lets side numbers 1 and 2 serve as indexes.
            const std::string_view keys[3] = {{}, get_text_view(b.data(), T::firstKey), get_text_view(b.data(), T::secondKey)};
            if (keys[1].empty() && keys[2].empty()) fault(at() + " names no account");
            // Ledgers of a lower format version skip this test. The negated comparison also
            // catches a value that is not a number.
            if (L.formatVersion >= kFormatVersionCheck8 && !(std::fabs(get_mbf(b.data(), T::checkNumber)) < 1e15))
                fault(at() + " has a check number that is not a number");
            for (int side = 1; side <= 2; ++side) {
                const std::string_view k = keys[side];
                // One side may be empty, and its position then stays 0, which the later steps read
                // as nothing to post there.
                if (k.empty()) continue;
                const int pos = posOfKey.get(packed_key(k));
                if (pos == 0) fault(at() + " names account '" + std::string(k) + "', which is not in the chart");
                else sidePos[side][r] = pos;
            }
            if (full()) return false;
        }
        return true;
    }

    // Walks from the newest transaction to the oldest over link set 1, checking that days never
    // rise on the way and that each slot points back to the one just left.
    bool date_chain_holds_every_transaction() {
        std::vector<char> seen(static_cast<size_t>(slots) + 1, 0);
        // The starting day is above any fiscal day, so the first slot passes the order test.
        int p = L.newestTransaction, prev = 0, visited = 0, prevDay = 1 << 30, last = 0;
        if (p != 0 && (p < 0 || p > slots)) fault("the newest transaction " + std::to_string(p) + " is outside the slots");
        else {
            // These reads use p as an index, which is why its range is tested first.
            if (p != 0 && L.transactionBackLinks[1][p] != 0) fault("the newest transaction has a newer link in the date chain");
            if (p != 0 && L.transactionDays[p] != L.newestTransactionDay)
                fault("the newest transaction's day is not the header's newest day");
            if (p == 0 && L.newestTransactionDay != 0) fault("an empty date chain with a newest day");
            while (p != 0) {
                if (p < 0 || p > slots) { fault("the date chain leads to slot " + std::to_string(p) + ", outside the slots"); break; }
                // Marking slots ends the walk at the first repeat; a damaged chain could otherwise
                // run for ever.
                if (seen[p]) { fault("the date chain loops at slot " + std::to_string(p)); break; }
                seen[p] = 1;
                ++visited;
                if (L.transactionDays[p] <= 0) fault("the date chain passes free slot " + std::to_string(p));
                // Equal days are accepted; only a later day after an earlier one breaks the order.
                if (L.transactionDays[p] > prevDay)
                    fault("the date chain is out of order at slot " + std::to_string(p));
                if (L.transactionBackLinks[1][p] != prev)
                    fault("slot " + std::to_string(p) + " has newer link " + std::to_string(L.transactionBackLinks[1][p]) +
                          " in the date chain instead of " + std::to_string(prev));
                prevDay = L.transactionDays[p];
                prev = p;
                last = p;
                p = L.transactionLinks[1][p];
                if (full()) return false;
            }
        }
        // An empty chain leaves last at 0, which then has to match an oldest transaction of 0.
        if (last != L.oldestTransaction)
            fault("the date chain ends at slot " + std::to_string(last) + " but the oldest transaction is " +
                  std::to_string(L.oldestTransaction));
        // No slot is counted twice, so a count below liveCount means transactions that the chain
        // does not reach.
        if (visited != liveCount)
            fault("the date chain holds " + std::to_string(visited) + " transactions but " + std::to_string(liveCount) +
                  " slots are in use");
        return true;
    }

    // Free slots are chained through the same link set as the date chain. This walk therefore
    // tests that each slot on it really is free.
    bool free_list_holds_every_free_slot() {
        std::vector<char> seen(static_cast<size_t>(slots) + 1, 0);
        int p = L.transactionFreeHead, prev = 0, count = 0;
        while (p != 0) {
            if (p < 0 || p > slots) { fault("the free list leads to slot " + std::to_string(p) + ", outside the slots"); break; }
            if (seen[p]) { fault("the free list loops at slot " + std::to_string(p)); break; }
            seen[p] = 1;
            ++count;
            if (L.transactionDays[p] != 0) fault("slot " + std::to_string(p) + " is on the free list but holds a transaction");
            else if (!tr[p].free_dated() && !opt.allowUndatedFreeRecords)
                fault("free slot " + std::to_string(p) + " is dated '" + tr[p].date_text() + "', not 00-00");
            // The first slot's back link is not compared, because prev is still 0 there.
            if (prev != 0 && L.transactionBackLinks[1][p] != prev)
                fault("free slot " + std::to_string(p) + " does not link back to " + std::to_string(prev));
            prev = p;
            p = L.transactionLinks[1][p];
            if (full()) return false;
        }
        // With 100 slots and 90 transactions the list must hold 10. A lower count means free slots
        // that can no longer be reached.
        if (count + liveCount != slots)
            fault(std::to_string(liveCount) + " transactions and " + std::to_string(count) +
                  " free slots do not add up to the " + std::to_string(slots) + " slots in use");
        return true;
    }

    // Follows each account's chain from its newest transaction, then looks from the other
    // direction for transaction sides that no chain reached. Both are needed: the walk finds wrong
    // links, the second pass finds lost ones.
    bool account_chains_hold_their_transactions() {
        onChain[1].assign(static_cast<size_t>(slots) + 1, 0);
        onChain[2].assign(static_cast<size_t>(slots) + 1, 0);
        for (int i = 1; i <= live; ++i) {
            if (catOf[i] == 0) continue;
            int rec = L.accountRecords[i];
            const std::string& key = acc[i].key;
            int v = L.accountNewest[rec - 4];
            int prevLink = 0, prevDay = 1 << 30, lastLink = 0, steps = 0;
            while (v != 0) {
                int p = std::abs(v);
                // The sign of a link tells which side of the transaction names the account. A link
                // of -17 means slot 17, link set 3 and side 2; 17 would mean link set 2 and side
                // 1.
                int s = v > 0 ? 2 : 3;
                if (p > slots) { fault("account " + key + "'s chain leads to slot " + std::to_string(p) + ", outside the slots"); break; }
                // A slot can be passed twice, once for each side, so the limit is based on twice
                // the slot count.
                if (++steps > 2 * slots + 2) { fault("account " + key + "'s chain loops"); break; }
                auto at = [&key, p] { return "account " + key + "'s chain at slot " + std::to_string(p); };
                if (L.transactionDays[p] <= 0) { fault(at() + " reaches a free slot"); break; }
                // The side tables count from 1 and the link sets from 2, hence s - 1.
                if (sidePos[s - 1][p] != i) { fault(at() + " reaches a transaction that does not name it on that side"); break; }
                if (onChain[s - 1][p]) { fault("account " + key + "'s chain loops"); break; }
                onChain[s - 1][p] = 1;
                if (L.transactionDays[p] > prevDay) fault(at() + " is out of date order");
                // Back links carry the sign as well, so they are compared with the signed link
                // just followed and not with the bare slot number.
                if (L.transactionBackLinks[s][p] != prevLink)
                    fault(at() + " has newer link " + std::to_string(L.transactionBackLinks[s][p]) + " instead of " +
                          std::to_string(prevLink));
                prevDay = L.transactionDays[p];
                prevLink = v;
                lastLink = v;
                v = L.transactionLinks[s][p];
                if (full()) return false;
            }
            // The oldest link is signed too, and it is 0 for an account without transactions.
            if (acc[i].oldestLink != lastLink)
                fault("account " + key + "'s oldest link (offset 66) is " + std::to_string(acc[i].oldestLink) +
                      " but its chain ends at " + std::to_string(lastLink));
        }
        for (int r = 1; r <= slots; ++r)
            for (int side = 1; side <= 2; ++side)
                if (sidePos[side][r] && !onChain[side][r])
                    fault("transaction " + std::to_string(r) + " is missing from the chain of account " +
                          acc[sidePos[side][r]].key);
        return !full();
    }

    // what the transactions on file post, worked out once for the two steps below
    struct Expect {
        // Expected amounts in cents for closed months, the current month and later ones. A main
        // account's amounts include its sub-accounts' postings, but the counts and the earliest
        // month below are its own only.
        int64_t bf = 0, cur = 0, later = 0;
        int openCount = 0, closedCount = 0;
        // Lies above month 13, so an account without transactions passes the test of its first
        // active month.
        int earliestMonth = 99;  // earliest posting month of its own transactions
    };
    std::vector<Expect> ex;
    std::vector<AccountHistory> history;
    PurgedMonths purged;
    // Changes by category and posting month. Index 0 is unused in both dimensions.
    int64_t catMonth[5][14] = {};
    int64_t ledgerMonth[14] = {};  // the ledger balance's change by posting month
    int64_t mainBudgets[5][13] = {};  // by category and month: its main accounts' budgets
    int closed = 0;

    // Goes over the transactions once and adds each side to its account, its main account, its
    // category and the ledger balance. The purged months are worked out last, because that needs
    // the finished histories.
    void post_the_transactions_on_file() {
        closed = closed_months(L);
        ex.assign(static_cast<size_t>(live) + 1, Expect{});
        history.assign(static_cast<size_t>(live) + 1, AccountHistory{});
        for (int i = 1; i <= live; ++i) {
            AccountHistory& h = history[i];
            const int mp = main_account_position(L, i);
            // Set only for a sub-account. A main account gets 0, which keeps its own postings from
            // being added to it twice.
            h.mainIndex = mp > 0 && mp != i ? mp : 0;
            if (catOf[i] == 0) continue;
            // The same field holds an annual budget for income and expense accounts, so only
            // assets and liabilities start from it.
            h.opening = is_income_or_expense(catOf[i]) ? 0 : to_cents(acc[i].budgetOrOpening);
            // the balances of the closed months, all that the steps compare
            for (int m = 1; m <= 12; ++m) {
                // The absolute value must be below the limit, which a value that is not a number
                // fails as well.
                h.monthEndReadable[m] = std::fabs(acc[i].monthEnd[m]) < 1e11;
                if (m <= closed) h.monthEnd[m] = to_cents(acc[i].monthEnd[m]);
            }
            h.storedClosedCount = acc[i].closedCount;
        }
        for (int r = 1; r <= slots; ++r) {
            if (L.transactionDays[r] <= 0) continue;
            int t = L.transactionDays[r];
            int64_t A = tr[r].cents;
            PostingPeriod pp = posting_period(L, t);
            for (int side = 1; side <= 2; ++side) {
                int p = sidePos[side][r];
                if (!p || catOf[p] == 0) continue;  // an account in no category is named above
                int c = catOf[p];
                int64_t a = sign_of(side, c) * A;
                // Side 1 lowers the ledger balance and side 2 raises it, so a transaction with
                // accounts on both sides leaves it unchanged.
                ledgerMonth[pp.month] += side == 1 ? -A : A;
                catMonth[c][pp.month] += a;
                // Counts go to the named account alone, unlike the amounts below.
                if (pp.kind == PostingPeriod::Closed) ++ex[p].closedCount; else ++ex[p].openCount;
                if (pp.month < ex[p].earliestMonth) ex[p].earliestMonth = pp.month;
                // An amount posted to sub-account 12305 goes to 12305 and to main account 12300.
                // For a main account the second index is 0 and is skipped.
                for (int q : {p, history[p].mainIndex}) {
                    if (q <= 0) continue;
                    history[q].posted[pp.month] += a;
                    if (pp.kind == PostingPeriod::Current) ex[q].cur += a;
                    else if (pp.kind == PostingPeriod::Later) ex[q].later += a;
                    else ex[q].bf += a;
                }
            }
        }
        // Each history now has both the stored count of closed-month transactions and the count
        // found on file, ready for the search for purged months.
        for (int i = 1; i <= live; ++i) history[i].onFileClosedCount = ex[i].closedCount;
        purged = find_purged_months(history, closed);
    }

    // Compares each account's stored balances, counts, first active month and budget link with
    // what the posting pass worked out. It also collects budget use and main account budgets for
    // the last two steps, so they depend on it.
    bool account_figures_follow_from_the_transactions() {
        post_the_transactions_on_file();
        // The ledger balance: what the category totals of the purged months
        // hold, and every posting on file after them.
        int64_t ledger = 0;
        for (int m = 1; m <= 13; ++m) {
            // Purged months have no complete postings left, so the four category totals stand in
            // for them: income and liabilities add, expenses and assets subtract.
            if (m <= purged.through) {
                for (int c = 1; c <= 4; ++c) {
                    double v = 0;
                    // A failed read counts as 0 here; the category step reads the same record
                    // again and lists the failure.
                    try { v = F.read_account(c).monthEnd[m]; } catch (const DosError&) {}
                    ledger += (c == kIncome || c == kLiability ? 1 : -1) * to_cents(v);
                }
            } else {
                ledger += ledgerMonth[m];
            }
        }
        if (ledger != to_cents(L.ledgerBalance))
            fault("the ledger balance is " + cents_text(to_cents(L.ledgerBalance)) + " but the transactions give " + cents_text(ledger));
        budgetUsed.assign(static_cast<size_t>(std::max(bugRecords, 0)) + 1, 0);
        for (int i = 1; i <= live; ++i) {
            if (catOf[i] == 0) continue;
            const AccountFields& r = acc[i];
            int c = catOf[i];
            const std::string& key = r.key;
            const bool carried = purged.carries(static_cast<size_t>(i));
            auto cmp = [&](const char* what, double have, int64_t want) {
                if (to_cents(have) != want)
                    fault("account " + key + " " + what + " is " + cents_text(to_cents(have)) + " but should be " + cents_text(want));
            };
            // the closed months: carried through the purged months, then
            // each the one before plus its postings
            int64_t run = history[i].opening;
            for (int m = 1; m <= closed; ++m) {
                if (!history[i].monthEndReadable[m])
                    fault("account " + key + " month-end balance of month " + std::to_string(m) + " is not a number");
                // In a purged month the stored balance is taken as it stands and becomes the new
                // base. If month 2 is the last purged one and ends at 150.00, then 20.00 posted in
                // month 3 must give 170.00.
                if (carried && m <= purged.through) { run = history[i].monthEnd[m]; continue; }
                run += history[i].posted[m];
                // The expected balance runs on from run, not from the stored figure, so one wrong
                // month does not shift what is expected of the next.
                if (history[i].monthEnd[m] != run)
                    fault("account " + key + " month-end balance of month " + std::to_string(m) + " is " +
                          cents_text(history[i].monthEnd[m]) + " but should be " + cents_text(run));
            }
            // After the loop, run is the balance at the end of the last closed month, or the
            // opening amount when no month is closed.
            cmp("balance brought forward", r.broughtForward, run);
            cmp("current-month activity", r.current, ex[i].cur);
            cmp("later activity", r.later, ex[i].later);
            if (r.openCount != ex[i].openCount)
                fault("account " + key + " counts " + std::to_string(r.openCount) + " transactions in open months, not " +
                      std::to_string(ex[i].openCount));
            // With purged months carried, the stored count may be higher than the one on file,
            // because the purged transactions are still in it. A lower count is a fault in either
            // case.
            if (r.closedCount != ex[i].closedCount && !(carried && r.closedCount > ex[i].closedCount))
                fault("account " + key + " counts " + std::to_string(r.closedCount) + " transactions in closed months, not " +
                      std::to_string(ex[i].closedCount));
            // active from the month it was added, lowered only to the month of
            // a transaction posted into an earlier closed month; a stored 0
            // reads as 1 (the year-to-date report writes it back so)
            if (r.activeFrom < 0 || r.activeFrom > L.currentMonth)
                fault("account " + key + " is active from month " + std::to_string(r.activeFrom) +
                      ", outside 1.." + std::to_string(L.currentMonth));
            else if (std::max<int>(r.activeFrom, 1) > ex[i].earliestMonth)
                fault("account " + key + " is active from month " + std::to_string(r.activeFrom) +
                      " but has a transaction in month " + std::to_string(ex[i].earliestMonth));
            if (is_income_or_expense(c)) {
                int b = r.budgetRecord;
                // Budget record 0 means that the account has no budget, which is accepted.
                if (b != 0) {
                    if (b < 3 || b > L.budgetCount || b > bugRecords) fault("account " + key + " names budget record " + std::to_string(b) + ", outside the budget file");
                    else {
                        // Marks the record as used and reports a second account that names it. The
                        // budget free list step relies on the same marks.
                        if (budgetUsed[static_cast<size_t>(b)]++) fault("budget record " + std::to_string(b) + " belongs to two accounts");
                        // the owner, the key and the budgets, read in place
                        BudgetBytes bb;
                        F.read_record(LedgerFile::Budgets, b, bb.data());
                        namespace B = budget_field;
                        // The link has to hold both ways: the owner is the account's record
                        // number, not its chart position, and the key must match as well.
                        if (get_i16(bb.data(), B::owner) != L.accountRecords[i] || get_text_view(bb.data(), B::key) != key)
                            fault("budget record " + std::to_string(b) + " does not belong to account " + key);
                        double budget[13] = {};
                        for (int m = 1; m <= 12; ++m) budget[m] = get_mbf(bb.data(), B::budget, m - 1);
                        for (int m = 1; m <= 12; ++m)
                            if (!(std::fabs(budget[m]) < 1e11)) {
                                fault("account " + key + "'s budget of month " + std::to_string(m) + " is not a number");
                                // One unreadable month is enough to report; the others would only
                                // fill the list.
                                break;
                            }
                        // the category's budget totals, checked in the next step
                        if (is_main_account(static_cast<int>(L.accountNumbers[i])))
                            for (int m = 1; m <= 12; ++m) mainBudgets[c][m] += to_cents(budget[m]);
                    }
                }
            } else if (r.budgetRecord != 0) {
                fault("account " + key + " of an asset or liability category has a budget record");
            }
            if (full()) return false;
        }
        return true;
    }

    // Checks records 1 to 4 against sums over the accounts and postings. It needs the category
    // months, the budget sums and the purged months from the step before.
    void category_records_follow_from_the_accounts() {
        for (int c = 1; c <= 4; ++c) {
            CategoryRecord cr;
            try { cr = F.read_account(c); } catch (const DosError& e) { fault(e.what()); continue; }
            const int wantBudget = is_income_or_expense(c) ? c : 0;
            if (cr.budgetRecord != wantBudget)
                fault(std::string("category ") + kCategoryNames[c] + " names budget record " +
                      std::to_string(cr.budgetRecord) + " instead of " + std::to_string(wantBudget));
            // BudgetRecords 1 and 2: the monthly budgets of the main accounts
            // (each already carries its sub-accounts' budgets), summed as
            // the step before read them
            if (is_income_or_expense(c) && bugRecords >= c) {
                // Budget record c is the total of category c, for income and expense only, and is
                // read only if the file is long enough to hold it.
                const int64_t* want = mainBudgets[c];
                const BudgetRecord total = F.read_budget(c);
                for (int m = 1; m <= 12; ++m)
                    if (to_cents(total.budget[m]) != want[m])
                        fault(std::string("category ") + kCategoryNames[c] + " budget total of month " + std::to_string(m) +
                              " (budget record " + std::to_string(c) + ") is " + cents_text(to_cents(total.budget[m])) +
                              " but its main accounts give " + cents_text(want[m]));
            }
            // the purged months' totals carry the purged transactions
            for (int m = purged.through + 1; m <= 12; ++m)
                if (to_cents(cr.monthEnd[m]) != catMonth[c][m])
                    fault(std::string("category ") + kCategoryNames[c] + " total of month " + std::to_string(m) + " is " +
                          cents_text(to_cents(cr.monthEnd[m])) + " but the postings give " + cents_text(catMonth[c][m]));
            // Month 13 has its total in the current field, as the loop above compares monthEnd
            // only up to month 12.
            if (to_cents(cr.current) != catMonth[c][13])
                fault(std::string("category ") + kCategoryNames[c] + " month-13 total is " + cents_text(to_cents(cr.current)) +
                      " but the postings give " + cents_text(catMonth[c][13]));
            // the annual budgets or opening balances: main accounts only, since
            // each carries its sub-accounts' amounts
            int64_t sum = 0;
            // If main account 12300 holds 500.00, of which 200.00 belongs to 12305, the category
            // total is 500.00 and not 700.00.
            for (int i = 1; i <= live; ++i)
                if (catOf[i] == c && is_main_account(static_cast<int>(L.accountNumbers[i]))) sum += to_cents(acc[i].budgetOrOpening);
            if (to_cents(cr.budgetOrOpening) != sum)
                fault(std::string("category ") + kCategoryNames[c] + " total of opening amounts is " +
                      cents_text(to_cents(cr.budgetOrOpening)) + " but its accounts give " + cents_text(sum));
        }
    }

    // Free budget records are chained through their owner field, which holds the next free
    // record's number, with 0 at the end. Following the list shows whether it stays in range,
    // ends, and keeps clear of records in use.
    void budget_free_list_is_sound() {
        std::vector<char> seen(static_cast<size_t>(std::max(bugRecords, 0)) + 1, 0);
        int b = L.budgetFreeHead;
        // Cleared when the list breaks off. The records behind the break would otherwise each be
        // reported as lost, though the broken link is the one cause.
        bool walked = true;
        while (b != 0) {
            // Records 1 and 2 are category totals and can't be free, so a link below 3 is as wrong
            // as one past the end.
            if (b < 3 || b > L.budgetCount || b > bugRecords) { fault("the budget free list leads to record " + std::to_string(b) + ", outside the budget file"); walked = false; break; }
            if (seen[static_cast<size_t>(b)]++) { fault("the budget free list loops"); walked = false; break; }
            if (budgetUsed[static_cast<size_t>(b)]) fault("budget record " + std::to_string(b) + " is both free and in use");
            b = F.read_budget(b).owner;
        }
        // every budget record is an account's or free
        if (walked)
            for (int r = 3; r <= L.budgetCount && r <= bugRecords; ++r)
                if (!budgetUsed[static_cast<size_t>(r)] && !seen[static_cast<size_t>(r)]) {
                    fault("budget record " + std::to_string(r) + " is neither an account's nor on the free list");
                    if (full()) return;
                }
    }
};

}  // namespace

// Each call builds a new Checker, so nothing is carried over from one check to the next.
std::vector<std::string> check_ledger(const LedgerFiles& F, const OpenLedger& L, const CheckOptions& opt) {
    return Checker(F, L, opt).run();
}

}  // namespace kes

/*
 * Checks the counts, links and calendar values of a ledger state against fixed limits and against
 * each other. One Ranges object carries the outcome through the whole pass: the first failure
 * clears ok, and later tests then leave both result and message alone. The two main counts are
 * tested first because they bound the loops and limits that follow.
 */
#include "ledger/ledger_state.h"

#include <cmath>
#include <cstdlib>

#include "ledger/records.h"

namespace kes {

namespace {

struct Ranges {
    std::string* why;
    bool ok = true;
    // the test inline, the message apart: thousands of figures are checked
    // at every start of a module
    bool in(const char* what, long v, long lo, long hi) {
        if (ok && (v < lo || v > hi)) [[unlikely]]
            fail(what, v, lo, hi);
        return ok;
    }
    [[gnu::noinline, gnu::cold]] void fail(const char* what, long v, long lo, long hi) {
        ok = false;
        if (why) *why = std::string(what) + " is " + std::to_string(v) + ", outside " + std::to_string(lo) + ".." +
                        std::to_string(hi);
    }
};

}  // namespace

bool open_ledger_in_range(const OpenLedger& l, std::string* why) {
    Ranges r{why};
    r.in("accountCount", l.accountCount, 0, kMaxAccounts);
    r.in("transactionSlots", l.transactionSlots, 0, kMaxTransactions);
    // The loop below indexes the account arrays up to accountCount, so a bad count must stop here;
    // 5000 would run far past their 301 elements.
    if (!r.ok) return false;
    const int slots = l.transactionSlots;
    for (int i = 1; i <= l.accountCount && r.ok; ++i) {
        const int rec = std::abs(l.accountRecords[static_cast<std::size_t>(i)]);
        r.in("an account index record", rec, kFirstAccountRecord, kLastAccountRecord);
        // in() takes whole numbers, so a NaN or infinite account number is reported through a
        // value chosen to fail.
        if (r.ok && !std::isfinite(l.accountNumbers[static_cast<std::size_t>(i)])) r.in("an account number", -1, 0, 0);
        // rec - 4 is a valid element only once rec has passed its range test, hence the check of
        // ok; record 5 maps to element 1.
        if (r.ok) r.in("an account's newest transaction", l.accountNewest[static_cast<std::size_t>(rec - 4)], -slots, slots);
    }
    for (std::size_t k = 1; k < l.accountNewest.size() && r.ok; ++k)
        r.in("an account's newest transaction", l.accountNewest[k], -kMaxTransactions, kMaxTransactions);
    for (int s = 1; s <= kMaxTransactions && r.ok; ++s) {
        const auto at = static_cast<std::size_t>(s);
        // Slots in use may link only to slots in use, the rest anywhere in the arrays: with 50
        // slots, slot 10 may reach 50 and slot 51 may reach 1200.
        const int bound = s <= slots ? slots : kMaxTransactions;
        r.in("a transaction's fiscal day", l.transactionDays[at], 0, 800);
        // Chain 1, the date chain, holds plain slot numbers; chains 2 and 3 hold signed links, so
        // negative values pass there.
        for (std::size_t k = 1; k <= 3 && r.ok; ++k) {
            r.in("a transaction chain link", l.transactionLinks[k][at], k == 1 ? 0 : -bound, bound);
            r.in("a transaction chain link", l.transactionBackLinks[k][at], k == 1 ? 0 : -bound, bound);
        }
    }
    for (std::size_t c = 1; c <= 4 && r.ok; ++c) {
        r.in("a category's first index position", l.categoryFirst[c], 0, l.accountCount);
        r.in("a category's last index position", l.categoryLast[c], 0, l.accountCount);
        r.in("a category's lowest number", l.categoryStart[c], 0, 999);
        r.in("a category's highest number", l.categoryEnd[c], 0, 999);
    }
    r.in("currentMonth", l.currentMonth, 1, 13);
    r.in("closedMonths", l.closedMonths, 0, 12);
    r.in("newestTransaction", l.newestTransaction, 0, slots);
    r.in("oldestTransaction", l.oldestTransaction, 0, slots);
    r.in("transactionFreeHead", l.transactionFreeHead, 0, slots);
    r.in("budgetCount", l.budgetCount, 0, 1000);
    // The limit is the count tested just above, so with no budget records the head can only be 0.
    r.in("budgetFreeHead", l.budgetFreeHead, 0, l.budgetCount);
    r.in("longestDescription", l.longestDescription, 0, 30);
    r.in("fiscalStartDay", l.fiscalStartDay, 1, 366);
    r.in("daysInYear", l.daysInYear, 0, 800);
    r.in("februaryDays", l.februaryDays, 28, 29);
    r.in("februaryDifference", l.februaryDifference, -1, 1);
    r.in("currentDrive", l.currentDrive, 0, 26);
    for (std::size_t k = 1; k <= 13 && r.ok; ++k) {
        r.in("a month end", l.monthEnds[k], 0, 800);
        r.in("a digit-overflow entry", l.digitOverflow[k], 0, 30);
    }
    return r.ok;
}

}  // namespace kes

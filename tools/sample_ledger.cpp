/*
 * Fills a new ledger with made-up accounts and transactions through the store's own calls. One
 * generator, seeded once, is drawn from in a fixed order, so adding, dropping or moving a single
 * draw changes what is made after it. Accounts come first because transactions pick their two
 * sides from the list of keys built along the way. Months are then filled in turn and the early
 * ones closed, which moves the window of open months forward. Transactions that find no open month
 * in that pass are put into the last open one at the end.
 */
#include "tools/sample_ledger.h"

#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

#include "ledger/chart.h"
#include "ledger/close.h"
#include "ledger/money.h"
#include "ledger/store.h"

namespace kes {

int add_sample_account(LedgerFiles& F, OpenLedger& L, const std::string& key, const std::string& desc, double amount) {
    NewAccount a;
    a.key = key;
    a.description = desc;
    a.amount = amount;
    const int n = account_number_of_key(key);
    // Slots 1 to 12 are the months; slot 0 keeps its default. Each month is rounded by itself, so
    // 1200 gives 100.00 a month, while 100 gives 8.33 and the twelve add up to 99.96.
    if (is_income_or_expense(category_of_number(L, n)))
        for (int m = 1; m <= 12; ++m) a.monthly[static_cast<size_t>(m)] = round_cents(amount / 12);
    const AccountResult r = add_account(F, L, a);
    if (r.message != 0) throw std::runtime_error("add_account " + key + " refused: " + std::to_string(r.message));
    return r.position;
}

void post_sample_transaction(LedgerFiles& F, OpenLedger& L, const std::string& date, const std::string& first,
                             const std::string& second, double amount) {
    TransactionRecord t;
    t.date = date;
    t.firstKey = first;
    t.secondKey = second;
    t.amount = amount;
    t.description = "T " + date;
    if (record_transaction(F, L, t, fiscal_day_of_date(L, date), false) == 0)
        throw std::runtime_error("transaction table full");
}

void make_sample_ledger(const std::filesystem::path& dir, LedgerFiles& F, OpenLedger& L, unsigned seed,
                        int accounts, int transactions, int closed) {
    NewLedgerSpec spec = new_ledger_spec("BIG BOOKS", 12, 31, 93);
    create_ledger(dir, "BIG", spec, F, L);
    F.set_sync(false);
    std::mt19937 rng(seed);
    // accounts - 1 (999.00 exists): mains with up to three sub-accounts,
    // spread over the four categories
    const int base[5] = {0, 100, 400, 800, 900};
    // The loop below stops one short of base + room, so the mains run 100-398, 400-798, 800-898
    // and 900-997 and never reach the existing 999. Index 0 is unused because cat goes 1, 2, 3, 4,
    // 1.
    const int room[5] = {0, 299, 399, 99, 98};
    std::vector<std::string> keys;
    int made = 1, cat = 1;
    int next[5] = {0, 0, 0, 0, 0};
    while (made < accounts) {
        if (next[cat] >= room[cat]) { cat = cat % 4 + 1; continue; }
        const int main = base[cat] + next[cat]++;
        char key[24];
        std::snprintf(key, sizeof key, "%03d.00", main);
        const double opening = cat >= 3 ? std::uniform_int_distribution<int>(0, 500000)(rng) / 100.0 : 0;
        add_sample_account(F, L, key, "ACCOUNT " + std::string(key), opening);
        keys.push_back(key);
        ++made;
        const int subs = std::uniform_int_distribution<int>(0, 3)(rng);
        for (int s = 1; s <= subs && made < accounts; ++s) {
            std::snprintf(key, sizeof key, "%03d.%02d", main, s);
            const double o = cat >= 3 ? std::uniform_int_distribution<int>(0, 100000)(rng) / 100.0 : 0;
            add_sample_account(F, L, key, "SUB " + std::string(key), o);
            keys.push_back(key);
            ++made;
        }
        cat = cat % 4 + 1;
    }
    // transactions in date order month by month, closing months as they end
    const int per = transactions / 12;
    int done = 0;
    std::uniform_int_distribution<size_t> pick(0, keys.size() - 1);
    // With 4 months to close and 1200 transactions, months 1 to 6 take 100 each and the loop stops
    // at month 7; the other 600 are dated the 15th of month 6 below.
    for (int m = 1; m <= 12; ++m) {
        const int count = m == 12 ? transactions - done : per;
        // only the current month and the one after it are open
        if (m > L.closedMonths + 2) break;
        for (int i = 0; i < count; ++i) {
            char date[24];
            // Days stop at 28 so that the date exists in February too.
            std::snprintf(date, sizeof date, "%02d-%02d", m, std::uniform_int_distribution<int>(1, 28)(rng));
            const std::string a = keys[pick(rng)];
            std::string b = keys[pick(rng)];
            if (b == a) b.clear();
            post_sample_transaction(F, L, date, a, b, std::uniform_int_distribution<int>(1, 99999999)(rng) / 100.0);
            ++done;
        }
        if (m <= closed && L.closedMonths < closed) close_month(F, L);
    }
    // whatever is left goes into the month after the current one
    while (done < transactions) {
        char date[24];
        std::snprintf(date, sizeof date, "%02d-%02d", L.closedMonths + 2, 15);
        post_sample_transaction(F, L, date, keys[pick(rng)], "", 12.34);
        ++done;
    }
}

}  // namespace kes

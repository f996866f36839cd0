/*
 * Builds small ledgers for the tests through the ledger store and wraps its calls. A test first
 * makes a ledger, which fills F and L, then passes that same pair to add, tx and acct. Those three
 * normalize the keys they are given before using them.
 */
#include "tests/support/test_ledger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "ledger/chart.h"
#include "ledger/money.h"

namespace kes::test {

TempDir::TempDir() {
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/kes-ledger-XXXXXX";
    char* p = mkdtemp(tmpl);
    path = p ? p : "/tmp";
}
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void make_ledger(const std::filesystem::path& dir, const std::string& name, LedgerFiles& F, OpenLedger& L,
                 const LedgerMaking& how) {
    NewLedgerSpec spec = new_ledger_spec(how.title, 12, 31, 93);
    spec.createdDate = how.createdDate;
    spec.createdTime = how.createdTime;
    create_ledger(dir, name, spec, F, L);
    // Comes after create_ledger, so how.sync does not govern the creation itself.
    F.set_sync(how.sync);
}

void make_ledger(const std::filesystem::path& dir, const std::string& name, const LedgerMaking& how) {
    LedgerFiles F;
    OpenLedger L;
    make_ledger(dir, name, F, L, how);
}

int add(LedgerFiles& F, OpenLedger& L, const std::string& key, double amount, const std::string& desc) {
    NewAccount a;
    a.key = key;
    a.description = desc;
    a.amount = amount;
    int c = category_of(L, account_number_of_key(normalize_account_key(key)) / 100);
    // Rounding each month to cents can shift the total: 100.00 gives twelve times 8.33, or 99.96.
    // The months are indexed 1 to 12.
    if (is_income_or_expense(c) && amount != 0)
        for (int m = 1; m <= 12; ++m) a.monthly[m] = round_cents(amount / 12);
    AccountResult r = add_account(F, L, a);
    EXPECT_EQ(r.message, 0) << key;
    return r.position;
}

int tx(LedgerFiles& F, OpenLedger& L, int m, int d, const std::string& first, const std::string& second,
       double amount, const std::string& desc, bool editClosed) {
    TransactionRecord r;
    r.date = format_month_day(m, d);
    // An empty key stays empty instead of being normalized, so a test can leave out either side.
    r.firstKey = first.empty() ? "" : normalize_account_key(first);
    r.secondKey = second.empty() ? "" : normalize_account_key(second);
    r.amount = amount;
    r.description = desc;
    int t = fiscal_day_of_date(L, r.date);
    return record_transaction(F, L, r, t, editClosed);
}

AccountRecord acct(LedgerFiles& F, OpenLedger& L, const std::string& key) {
    int p = lookup_account_key(L, normalize_account_key(key));
    EXPECT_GT(p, 0) << key;
    // The key gives a position p, and accountRecords turns that into the record to read from the
    // file.
    return F.read_account(L.accountRecords[p]);
}

std::string join(const std::vector<std::string>& v) {
    std::string s;
    for (auto& x : v) s += x + "\n";
    return s;
}

}  // namespace kes::test

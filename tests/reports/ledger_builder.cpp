#include "tests/reports/ledger_builder.h"

#include "ledger/store.h"
#include "tools/sample_ledger.h"

namespace kes::testing_reports {

int add(LedgerFiles& F, OpenLedger& L, const std::string& key, const std::string& desc, double amount) {
    return add_sample_account(F, L, key, desc, amount);
}

void post(LedgerFiles& F, OpenLedger& L, const std::string& date, const std::string& first,
          const std::string& second, double amount) {
    post_sample_transaction(F, L, date, first, second, amount);
}

void make_small_ledger(const std::filesystem::path& dir, LedgerFiles& F, OpenLedger& L) {
    NewLedgerSpec spec = new_ledger_spec("SMALL BOOKS", 12, 31, 93);
    create_ledger(dir, "SMALL", spec, F, L);
    F.set_sync(false);
    add(F, L, "101.00", "SALES");
    add(F, L, "101.01", "SHOP");
    add(F, L, "101.02", "WEB");
    add(F, L, "401.00", "RENT");
    add(F, L, "801.00", "BANK", 1000);
    add(F, L, "901.00", "LOAN", 400);
    post(F, L, "01-05", "801.00", "101.01", 100);
    post(F, L, "01-07", "801.00", "101.00", 20);
    post(F, L, "01-10", "401.00", "801.00", 50);
    post(F, L, "02-03", "801.00", "101.02", 30);
}

void make_big_ledger(const std::filesystem::path& dir, LedgerFiles& F, OpenLedger& L, unsigned seed,
                     int accounts, int transactions, int closed) {
    make_sample_ledger(dir, F, L, seed, accounts, transactions, closed);
}

}  // namespace kes::testing_reports

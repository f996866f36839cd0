/*
 * Builds the ledgers the report tests read and leaves F and L open, so the caller can post more
 * and must close F itself.
 */
#include "tests/reports/ledger_builder.h"

#include "ledger/store.h"
#include "tools/sample_ledger.h"

namespace kes::testing_reports {

void post(LedgerFiles& F, OpenLedger& L, const std::string& date, const std::string& first,
          const std::string& second, double amount) {
    post_sample_transaction(F, L, date, first, second, amount);
}

void make_small_ledger(const std::filesystem::path& dir, LedgerFiles& F, OpenLedger& L) {
    kes::test::make_ledger(dir, "SMALL", F, L, {"SMALL BOOKS", "", "", false});
    add(F, L, "101.00", 0, "SALES");
    add(F, L, "101.01", 0, "SHOP");
    add(F, L, "101.02", 0, "WEB");
    add(F, L, "401.00", 0, "RENT");
    add(F, L, "801.00", 1000, "BANK");
    add(F, L, "901.00", 400, "LOAN");
    // January moves BANK by 100 + 20 - 50 = 70 and February by 30, taking it from 1000 to 1100.
    // The 20 goes straight to main account 101.00, beside the amounts on its sub-accounts.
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

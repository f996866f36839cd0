/*
 * Builds one small ledger on disk for the chart tests: accounts first, then postings with a month
 * close after January and February. A second function widens its chart with extra expense
 * accounts.
 */
#include "tests/bar_graphs/bar_ledger.h"

#include <cstdio>
#include <string>

#include "ledger/close.h"
#include "ledger/store.h"
#include "tests/reports/ledger_builder.h"

namespace kes::testing_bars {

using testing_reports::add;
using testing_reports::post;

void make_bar_ledger(const std::filesystem::path& dir, LedgerFiles& F, OpenLedger& L) {
    create_ledger(dir, "BARS", new_ledger_spec("BAR BOOKS", 12, 31, 93), F, L);
    F.set_sync(false);
    add(F, L, "101.00", 1200, "SALES");
    add(F, L, "101.01", 0, "SHOP");
    add(F, L, "401.00", 2400, "RENT");
    add(F, L, "801.00", 1000, "BANK");
    add(F, L, "901.00", 400, "LOAN");
    post(F, L, "01-10", "801.00", "101.00", 1000);
    post(F, L, "01-20", "401.00", "801.00", 400);
    // Closes January with BANK at 1000 + 1000 - 400 = 1600, before anything of February is posted.
    close_month(F, L);
    post(F, L, "02-10", "801.00", "101.01", 500);
    post(F, L, "02-20", "401.00", "801.00", 400);
    close_month(F, L);
    post(F, L, "03-10", "801.00", "101.00", 300);
    post(F, L, "04-10", "801.00", "101.00", 200);
}

// Needs the ledger of make_bar_ledger, whose 801.00 pays the amounts: k = 24 gives 425.00 and 240.
void add_expense_accounts(LedgerFiles& F, OpenLedger& L, int count) {
    for (int k = 1; k <= count; ++k) {
        char key[16];
        std::snprintf(key, sizeof key, "%03d.00", 401 + k);
        add(F, L, key, 0, "COST " + std::to_string(k));
        post(F, L, "03-15", key, "801.00", 10.0 * k);
    }
}

}  // namespace kes::testing_bars

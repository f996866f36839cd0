/*
 * Builds a small year of bookkeeping and puts the reports module over it, so that tests can
 * compare printed amounts with figures worked out by hand. The constructor prepares the global
 * state first, since the ledger is opened into that state, and loads the module last. A caller
 * that asks for no ledger must create one in the scratch directory and then call reload() itself.
 */
#include "tests/reports_monthly/monthly_fixture.h"

#include <gtest/gtest.h>

#include "ledger/close.h"
#include "ledger/store.h"

namespace kes::testing_monthly {

void make_monthly_ledger(const std::filesystem::path& dir, LedgerFiles& F, OpenLedger& L) {
    create_ledger(dir, "MONTHS", new_ledger_spec("MONTH BOOKS", 12, 31, 93), F, L);
    F.set_sync(false);
    add(F, L, "101.00", 1200, "SALES");
    add(F, L, "101.01", 600, "SHOP");
    add(F, L, "401.00", 2400, "RENT");
    add(F, L, "801.00", 1000, "BANK");
    add(F, L, "901.00", 400, "LOAN");
    post(F, L, "01-05", "801.00", "101.01", 100);
    post(F, L, "01-07", "801.00", "101.00", 20);
    post(F, L, "01-10", "401.00", "801.00", 50);
    post(F, L, "02-03", "801.00", "101.01", 30);
    post(F, L, "02-15", "401.00", "801.00", 50);
    close_month(F, L);
    post(F, L, "03-04", "801.00", "101.00", 40);
    post(F, L, "03-20", "401.00", "801.00", 50);
    close_month(F, L);
    post(F, L, "04-02", "801.00", "101.01", 60);
    post(F, L, "04-12", "901.00", "801.00", 100);
    close_month(F, L);
    close_month(F, L);
    // Both accounts come after the fourth close, so their first active month is May and the
    // year-to-date tables leave January to April blank.
    add(F, L, "450.00", 120, "POSTAGE");
    add(F, L, "850.00", 300, "SAFE");
    post(F, L, "05-03", "450.00", "801.00", 10);
    post(F, L, "05-06", "801.00", "101.01", 70);
    post(F, L, "06-01", "401.00", "801.00", 50);
    post(F, L, "06-02", "801.00", "101.00", 5);
}


Books::Books(bool make) {
    setup_state(dir.path.string());
    if (make) make_monthly_ledger(dir.path, F, state());
    state().ledgerDir = "C:\\";
    q = &use_queue_console();
    browse() = BrowseBuffer{};
    if (make) reload();
}

void Books::reload() {
    reports_module_load(F);
    select_all_accounts();
}

std::vector<std::string> Books::read_report(const std::string& name) const {
    return report_file_lines(dir.path / (name + ".TXT"));
}


}  // namespace kes::testing_monthly

// The ledger of the journal, list, cash flow and projection tests, and a
// report run to a disk file read back as lines.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/report_engine.h"
#include "console/state.h"
#include "ledger/chart.h"
#include "ledger/files.h"
#include "ledger/store.h"
#include "reports/module.h"
#include "tests/reports/ledger_builder.h"
#include "tests/reports/report_pages.h"
#include "tests/reports/reports_test_support.h"
#include "tests/support/script_run.h"

namespace kes::testing_listings {

using namespace kes::testing_reports;

// Records a transaction with its description and check number (on fiscal
// day `day` when given, else the date's day in this fiscal year).
inline int record(LedgerFiles& F, OpenLedger& L, const std::string& date, const std::string& first,
                  const std::string& second, double amount, const std::string& desc, double check = 0, int day = 0) {
    TransactionRecord t;
    t.date = date;
    t.firstKey = first;
    t.secondKey = second;
    t.amount = amount;
    t.description = desc;
    t.checkNumber = check;
    const int slot = record_transaction(F, L, t, day ? day : fiscal_day_of_date(L, date), false);
    if (slot == 0) throw std::runtime_error("transaction table full");
    return slot;
}

// JOURNAL BOOKS, January to December 1993:
//   101.00 SALES (budget 1200 through its sub-account 101.01 SHOP),
//   401.00 RENT (budget 600), 801.00 BANK (opening 1000), 901.00 LOAN
//   (opening 400), 999.00.
//   01-05 SHOP TAKINGS   BANK <- SHOP      100.00
//   01-07 STAMPS         RENT (one-sided)   25.25  check 1234
//   01-10 JANUARY RENT   RENT <- BANK       50.00
//   01-12 REFUND         BANK <- 450.00      7.50  (posted to RENT; the
//                                                  record then names an
//                                                  account not in the chart,
//                                                  unless missingAccount is
//                                                  false)
//   02-03 LOAN PAID IN   BANK <- LOAN       30.00
inline void make_journal_books(const std::filesystem::path& dir, LedgerFiles& F, OpenLedger& L,
                               bool missingAccount = true) {
    create_ledger(dir, "JBOOKS", new_ledger_spec("JOURNAL BOOKS", 12, 31, 93), F, L);
    F.set_sync(false);
    add(F, L, "101.00", 0, "SALES");
    add(F, L, "101.01", 1200, "SHOP");
    add(F, L, "401.00", 600, "RENT");
    add(F, L, "801.00", 1000, "BANK");
    add(F, L, "901.00", 400, "LOAN");
    record(F, L, "01-05", "801.00", "101.01", 100, "SHOP TAKINGS");
    record(F, L, "01-07", "401.00", "", 25.25, "STAMPS", 1234);
    record(F, L, "01-10", "401.00", "801.00", 50, "JANUARY RENT");
    const int refund = record(F, L, "01-12", "801.00", "401.00", 7.5, "REFUND");
    if (missingAccount) {
        TransactionRecord t = F.read_transaction(refund);
        t.secondKey = "450.00";
        F.write_transaction(refund, t);
    }
    record(F, L, "02-03", "801.00", "901.00", 30, "LOAN PAID IN");
}



// Every page as expect_pages has it, and in these reports also the title
// on the fourth line and the rule under the column heading on the seventh.
inline void expect_listing_pages(const std::vector<std::string>& lines, int width = 80) {
    expect_pages(lines, width);
    const std::string rule(static_cast<size_t>(width - 1), '=');
    for (size_t page = 0; page < lines.size() / 66; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        EXPECT_NE(lines[page * 66 + 3], "");
        EXPECT_EQ(lines[page * 66 + 6], rule);
    }
}

inline std::string sp(size_t n) { return std::string(n, ' '); }
inline std::string pad(const std::string& s, size_t n) { return s + sp(n > s.size() ? n - s.size() : 0); }

// The journal books as the state block's open ledger, the module loaded.
struct JournalBooks : ::testing::Test {
    kestest::TempDir dir;
    LedgerFiles F;
    QueueBackend* q = nullptr;
    void SetUp() override {
        setup_state(dir.path.string());
        make_journal_books(dir.path, F, state());
        state().ledgerDir = "C:\\";
        q = &use_queue_console();
        browse() = BrowseBuffer{};
        reports_module_load(F);
        select_all_accounts();
    }
    std::vector<std::string> disk(const std::string& name, const std::function<void()>& run) {
        return disk_lines(*q, dir.path, name, run);
    }
};

}  // namespace kes::testing_listings

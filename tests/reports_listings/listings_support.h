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
    add(F, L, "101.00", "SALES");
    add(F, L, "101.01", "SHOP", 1200);
    add(F, L, "401.00", "RENT", 600);
    add(F, L, "801.00", "BANK", 1000);
    add(F, L, "901.00", "LOAN", 400);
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

inline std::vector<std::string> split_crlf(const std::string& text) {
    std::vector<std::string> out;
    size_t a = 0;
    for (size_t b; (b = text.find("\r\n", a)) != std::string::npos; a = b + 2) out.push_back(text.substr(a, b - a));
    EXPECT_EQ(a, text.size()) << "text after the last line end";
    return out;
}

// Runs a report to the disk file NAME.TXT in dir (the output dialogue and
// the title prompt answered with Enter) and returns its lines without the
// type codes in front.
inline std::vector<std::string> disk_lines(QueueBackend& q, const std::filesystem::path& dir, const std::string& name,
                                           const std::function<void()>& run) {
    state().outputDevice = kDeviceDisk;
    q.keys.push_back(kKeyEnter);
    type(q, name);
    q.keys.push_back(kKeyEnter);
    q.keys.push_back(kKeyEnter);
    std::filesystem::remove(dir / (name + ".TXT"));
    report() = ReportContext{};
    run();
    EXPECT_TRUE(q.keys.empty());
    const std::string text = kestest::read_file(dir / (name + ".TXT"));
    const size_t first = text.find_first_not_of(std::string("\x0f\x12", 2));
    return split_crlf(text.substr(first == std::string::npos ? text.size() : first));
}

// Every page 66 lines: top margin, title and rule, the footer rule and the
// page line at the foot, bottom margin.
inline void expect_pages(const std::vector<std::string>& lines, int width = 80) {
    ASSERT_GT(lines.size(), 0u);
    ASSERT_EQ(lines.size() % 66, 0u) << lines.size() << " lines";
    const std::string rule(static_cast<size_t>(width - 1), '=');
    for (size_t page = 0; page < lines.size() / 66; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        const size_t o = page * 66;
        for (size_t i : {0, 1, 2, 63, 64, 65}) EXPECT_EQ(lines[o + i], "") << i;
        EXPECT_NE(lines[o + 3], "");
        EXPECT_EQ(lines[o + 4], rule);
        EXPECT_EQ(lines[o + 6], rule);
        EXPECT_EQ(lines[o + 61], rule);
        const std::string pageText = "page " + std::to_string(page + 1);
        EXPECT_EQ(lines[o + 62].size(), static_cast<size_t>(width - 1));
        EXPECT_EQ(lines[o + 62].substr(lines[o + 62].size() - pageText.size()), pageText);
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

// The heavy operations (purge, month close, next year's ledger, a statement
// import) on the full sample ledger (300 accounts, 1200 transactions) and on
// the demo books write the same bytes however they read and write their
// records: the digests of every resulting file are kept in
// tests/fixtures/heavy_operations.sha256, taken from a build that wrote each
// record on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>

#include "ledger/calendar.h"
#include "ledger/close.h"
#include "ledger/purge.h"
#include "ledger/store.h"
#include "tests/support/hex_fixture.h"
#include "tests/support/script_run.h"
#include "tools/demo.h"
#include "tools/sample_ledger.h"
#include "tools/statement_import.h"

using namespace kestest;

namespace {

// 500 statement lines of one month, money in and out, from a fixed seed.
std::string statement(int year, int month) {
    std::mt19937 rng(3);
    std::string csv = "Date,Description,Amount\n";
    for (int i = 0; i < 500; ++i) {
        const unsigned whole = 1 + static_cast<unsigned>(rng() % 5000), cents = static_cast<unsigned>(rng() % 100);
        char line[96];
        std::snprintf(line, sizeof line, "%04d-%02d-%02d,ROW %d,%s%u.%02u\n", year, month, 1 + i % 28, i,
                      i % 3 ? "" : "-", whole, cents);
        csv += line;
    }
    return csv;
}

void import_rows(kes::LedgerFiles& F, kes::OpenLedger& L, int year, int month, const std::string& bank,
                 const std::string& other) {
    kes::ImportOptions o;
    o.bankKey = bank;
    o.otherKey = other;
    const kes::ImportPlan p = kes::plan_import(F, L, statement(year, month), "", o);
    ASSERT_FALSE(p.refused());
    EXPECT_EQ(kes::apply_import(F, L, p), 500);
}

// Twenty entries dated in the days after the year end (carried into next
// year), then next year's ledger NEXT.
void next_year(kes::LedgerFiles& F, kes::OpenLedger& L, const fs::path& dir, const std::string& first,
               const std::string& second) {
    for (int i = 1; i <= 20; ++i) {
        kes::TransactionRecord t;
        t.date = kes::format_month_day(1, i);
        t.firstKey = first;
        t.secondKey = i % 4 ? second : "";
        t.amount = 10.0 * i + 0.25;
        t.description = "NEXT YEAR " + std::to_string(i);
        ASSERT_GT(kes::record_transaction(F, L, t, L.daysInYear + i, false), 0);
    }
    kes::NextYearOptions o;
    o.createdDate = "01-02-1994";
    o.createdTime = "10:11:12";
    o.sync = false;
    ASSERT_EQ(kes::open_next_year(F, L, dir, "NEXT", o).status, kes::NextYearResult::Status::Done);
}

// "digest  CASE/NAME" of every file of dir, by name.
std::string digests(const std::string& label, const fs::path& dir) {
    std::vector<std::string> args;
    for (const auto& e : fs::directory_iterator(dir)) args.push_back(e.path().string());
    std::sort(args.begin(), args.end());
    const ProgramResult r = run_program(find_program("sha256sum"), args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string out, line;
    while (std::getline(lines, line)) {
        const size_t gap = line.find("  ");
        out += line.substr(0, gap + 2) + label + "/" + fs::path(line.substr(gap + 2)).filename().string() + "\n";
    }
    return out;
}

}  // namespace

TEST(HeavyOperations, ResultingFilesKeepTheirBytes) {
    if (find_program("sha256sum").empty()) GTEST_SKIP() << "sha256sum not found";
    using Operation = std::function<void(kes::LedgerFiles&, kes::OpenLedger&, const fs::path&)>;
    struct Case {
        std::string name;
        bool demo;         // the demo books, else the sample ledger BIG
        int transactions;  // the sample ledger's
        int closed;        // months the sample ledger has closed
        Operation op;
    };
    const Case cases[] = {
        {"full-purge", false, 1200, 11,
         [](auto& F, auto& L, auto&) { kes::purge_transactions(F, L, kes::purge_limit_of_month(L, 10)); }},
        {"full-close", false, 1200, 4, [](auto& F, auto& L, auto&) { kes::close_month(F, L); }},
        {"full-next-year", false, 1180, 12, [](auto& F, auto& L, auto& d) { next_year(F, L, d, "800.00", "100.00"); }},
        {"full-import", false, 700, 4,
         [](auto& F, auto& L, auto&) { import_rows(F, L, 1993, 5, "800.00", "100.00"); }},
        {"demo-purge", true, 0, 0,
         [](auto& F, auto& L, auto&) { kes::purge_transactions(F, L, kes::purge_limit_of_month(L, 9)); }},
        {"demo-close", true, 0, 0, [](auto& F, auto& L, auto&) { kes::close_month(F, L); }},
        {"demo-next-year", true, 0, 0,
         [](auto& F, auto& L, auto& d) {
             while (!L.yearClosed) kes::close_month(F, L);
             next_year(F, L, d, "800.01", "100.01");
         }},
        {"demo-import", true, 0, 0,
         [](auto& F, auto& L, auto&) { import_rows(F, L, 2026, 10, "800.01", "190.00"); }},
    };
    std::string got;
    for (const Case& c : cases) {
        TempDir dir;
        std::string name = "BIG";
        if (c.demo) {
            kes::make_demo_ledger(dir.path, false);
            name = "DEMO";
        } else {
            kes::LedgerFiles F;
            kes::OpenLedger L;
            kes::make_sample_ledger(dir.path, F, L, 7, 300, c.transactions, c.closed);
        }
        {
            kes::LedgerFiles F;
            kes::OpenLedger L;
            kes::OpenOptions o;
            o.sync = false;
            kes::open_ledger_files(dir.path, name, F, L, o);
            c.op(F, L, dir.path);
        }
        EXPECT_EQ(ledgercheck_report(dir.path, name), "") << c.name;
        got += digests(c.name, dir.path);
    }
    std::istringstream manifest(read_file(fixtures_dir() / "heavy_operations.sha256"));
    std::string want, line;
    while (std::getline(manifest, line))
        if (!line.empty() && line[0] != '#') want += line + "\n";
    EXPECT_EQ(got, want);
}

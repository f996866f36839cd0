// The small ledger every export test works on, and the independent readers.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>

#include "ledger/chart.h"
#include "ledger/close.h"
#include "ledger/store.h"
#include "tests/support/test_ledger.h"
#include "tests/support/readers.h"
#include "tests/support/script_run.h"

namespace exporttest {

namespace fs = std::filesystem;

// A calendar-year ledger (1993) named EX: SALES (income, budget 1200),
// RENT (expense, budget 600), OLD (expense, inactive), BANK (asset, opening
// 1000) and 999.00; January closed.
//   01-05 BANK from SALES 100.00, check 1234   "JAN SALES"
//   01-20 RENT from BANK 40.50                 "JAN RENT"
//   02-03 RENT alone 7.00                      "FEB CASH RENT"
inline void make_books(const fs::path& dir, kes::LedgerFiles& F, kes::OpenLedger& L) {
    using namespace kes;
    using namespace kes::test;
    make_ledger(dir, "EX", F, L);
    add(F, L, "101", 1200, "SALES");
    add(F, L, "401", 600, "RENT");
    add(F, L, "402", 0, "OLD");
    add(F, L, "801", 1000, "BANK");
    auto post = [&](const char* date, const char* first, const char* second, double amount, const char* desc,
                    double check) {
        TransactionRecord t;
        t.date = date;
        t.firstKey = first;
        t.secondKey = second;
        t.amount = amount;
        t.description = desc;
        t.checkNumber = check;
        record_transaction(F, L, t, fiscal_day_of_date(L, date), false);
    };
    post("01-05", "801.00", "101.00", 100, "JAN SALES", 1234);
    post("01-20", "401.00", "801.00", 40.5, "JAN RENT", 0);
    post("02-03", "401.00", "", 7, "FEB CASH RENT", 0);
    deactivate_account(F, L, lookup_account_key(L, "402.00"));
    close_month(F, L);
}

// Output of read_export.py (dbf, dbf2 or cdf) on a file, through the
// python3 on PATH. A test first asks for its reader (tests/support/readers.h):
// KESTEST_NEED_DBFREAD() for dbf, KESTEST_NEED_PROGRAM("python3") for the others.
inline std::string read_with(const std::string& how, const fs::path& file) {
    const fs::path python = how == "dbf" ? kestest::find_python_with("dbfread") : kestest::find_program("python3");
    if (python.empty()) return "reader failed: no python3";
    const kestest::ProgramResult r = kestest::run_program(python, {KES_READ_EXPORT, how, file.string()});
    return r.status == 0 ? r.out : "reader failed: " + r.out + r.err;
}

}  // namespace exporttest

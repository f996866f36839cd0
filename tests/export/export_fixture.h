// The small ledger every export test works on, and the independent readers.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>

#include "ledger/chart.h"
#include "ledger/close.h"
#include "ledger/store.h"
#include "ledger_test_util.h"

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

// Output of read_export.py (dbf, dbf2 or cdf) on a file.
inline std::string read_with(const std::string& how, const fs::path& file) {
    const std::string cmd = std::string("/usr/bin/python3 '") + KES_READ_EXPORT + "' " + how + " '" + file.string() + "' 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return "reader could not be started";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = ::pclose(p);
    return status == 0 ? out : "reader failed: " + out;
}

}  // namespace exporttest

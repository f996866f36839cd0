// What the utilities and options tests share: a user's home directory as
// drive C, and ledgers made through the store for the programs to open.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "ledger/calendar.h"
#include "ledger/check.h"
#include "ledger/close.h"
#include "ledger/store.h"
#include "tests/support/script_run.h"
#include "tests/support/test_ledger.h"

namespace kestest {

struct Home {
    TempDir dir;
    std::map<std::string, std::string> env() const { return {{"KESTREL_DRIVES", "C=" + dir.path.string()}}; }
    RunResult run(const std::string& keys, std::map<std::string, std::string> extra = {}) const {
        auto e = env();
        for (auto& [k, v] : extra) e[k] = v;
        return run_script(bin_dir() / "KESTRL", dir.path, keys, e);
    }
};

inline bool screen_has(const Snapshot& s, const std::string& text) { return s.screen().find(text) != std::string::npos; }

inline int add_account(kes::LedgerFiles& F, kes::OpenLedger& L, const std::string& key, double amount,
                       const std::string& desc, double monthly = 0) {
    kes::NewAccount a;
    a.key = key;
    a.description = desc;
    a.amount = amount;
    for (int m = 1; m <= 12; ++m) a.monthly[m] = monthly;
    const kes::AccountResult r = kes::add_account(F, L, a);
    return r.message == 0 ? r.position : -r.message;
}

inline int add_transaction(kes::LedgerFiles& F, kes::OpenLedger& L, const std::string& date, const std::string& first,
                           const std::string& second, double amount, const std::string& desc) {
    kes::TransactionRecord t;
    t.date = date;
    t.firstKey = first;
    t.secondKey = second;
    t.amount = amount;
    t.description = desc;
    return kes::record_transaction(F, L, t, kes::fiscal_day_of_date(L, date), false);
}

// Ledger OLD of calendar year 1993: SALES 100.00 with SHOP 100.01, RENT
// 400.00, BANK 800.00 and LOAN 900.00, a sale and the rent in each of
// months 1..months, months 1..closed closed through the store.
inline void sales_and_rent_books(const std::filesystem::path& dir, kes::LedgerFiles& F, kes::OpenLedger& L,
                                 int months, int closed) {
    kes::test::make_ledger(dir, "OLD", F, L, kes::test::household_ledger());
    ASSERT_GT(add_account(F, L, "100", 1200, "SALES", 100), 0);
    ASSERT_GT(add_account(F, L, "100.01", 600, "SHOP", 50), 0);
    ASSERT_GT(add_account(F, L, "400", 240, "RENT", 20), 0);
    ASSERT_GT(add_account(F, L, "800", 1000, "BANK"), 0);
    ASSERT_GT(add_account(F, L, "900", 400, "LOAN"), 0);
    for (int m = 1; m <= months; ++m) {
        ASSERT_GT(add_transaction(F, L, kes::format_month_day(m, 10), "800.00", "100.01", 10 + m, "SALE"), 0);
        ASSERT_GT(add_transaction(F, L, kes::format_month_day(m, 20), "400.00", "800.00", 5, "RENT"), 0);
        if (m <= closed) kes::close_month(F, L);
    }
}

// Keys that open ledger name in the home directory and pass its summary.
inline std::string open_keys(const std::string& name) { return "{Enter}" + name + "{Enter} "; }


}  // namespace kestest

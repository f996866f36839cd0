// The scratch home and ledger of the accounts module's scripted runs.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "ledger/chart.h"
#include "ledger/check.h"
#include "ledger/store.h"
#include "tests/support/script_run.h"

namespace accounts_test {

using namespace kes;
using namespace kestest;

// One scratch home per object: successive run() calls work on the same ledger, and open() then
// reads what they left on disk. A run with an empty setup goes on with the ledger already there.
struct Session {
    TempDir home;
    fs::path books() const { return home.path / "BOOKS"; }

    RunResult run(const std::string& keys, const std::string& setup = "", const std::string& choice = "8",
                  std::map<std::string, std::string> env = {}) {
        // Set over the caller's entries, so these three win; others, such as ACC_OPTIONS, pass
        // through.
        env["KESTREL_DRIVES"] = "C=" + home.path.string();
        env["ACC_SETUP"] = setup;
        env["ACC_CHOICE"] = choice;
        RunResult r = run_script(ACCOUNTS_DRIVER, home.path, keys, env);
        EXPECT_EQ(r.status, 0) << r.stderrText;
        return r;
    }

    // The ledger as the next program finds it: opened (and checked) afresh.
    struct Opened {
        LedgerFiles F;
        OpenLedger L;
        AccountRecord account(const std::string& typed) const {
            // Normalizing lets a test use a short form: "100.5" finds 100.50. A missing account
            // fails the test and yields a blank record instead of a read.
            const int pos = lookup_account(L, account_number_of_key(normalize_account_key(typed)));
            EXPECT_GT(pos, 0) << typed;
            return pos > 0 ? F.read_account(record_of_position(L, pos)) : AccountRecord{};
        }
        bool has(const std::string& typed) const {
            return lookup_account(L, account_number_of_key(normalize_account_key(typed))) > 0;
        }
        // Index 1 is January, 12 December. An account whose budgetRecord is 0, such as a bank
        // account, fails the test and gives zeros.
        std::array<double, 13> budgets(const std::string& typed) const {
            const AccountRecord r = account(typed);
            EXPECT_GT(r.budgetRecord, 0) << typed;
            return r.budgetRecord > 0 ? F.read_budget(r.budgetRecord).budget : std::array<double, 13>{};
        }
    };
    std::unique_ptr<Opened> open() const {
        auto o = std::make_unique<Opened>();
        open_ledger_files(books(), "HOME", o->F, o->L);
        // Any fault fails the test, quoting the first, but the ledger is still returned.
        const auto faults = check_ledger(o->F, o->L);
        EXPECT_TRUE(faults.empty()) << (faults.empty() ? "" : faults.front());
        return o;
    }
};

// Screen text containing needle anywhere.
inline bool shows(const Snapshot& s, const std::string& needle) { return s.screen().find(needle) != std::string::npos; }

}  // namespace accounts_test

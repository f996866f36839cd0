// The save on the way out of the module, run in this process on a scratch
// ledger: message 18 and which files are rewritten for each change flag.
#include <gtest/gtest.h>

#include <memory>

#include "accounts/frame.h"
#include "accounts/module.h"
#include "console/state.h"
#include "launcher/start.h"
#include "ledger/chart.h"
#include "ledger/store.h"
#include "platform/console.h"
#include "tests/support/script_run.h"

using namespace kes;
using namespace kestest;

namespace {

// A console that only counts beeps; the screen is read from the cells.
struct CountingConsole : ConsoleBackend {
    // The counter belongs to the test, because set_backend takes ownership of this object and the
    // test keeps no pointer to it.
    int* beeps;
    explicit CountingConsole(int* b) : beeps(b) {}
    void present(const ScreenCells&) override {}
    int read_key(int, const ScreenCells&) override { return kNoKey; }
    void beep() override { ++*beeps; }
    std::string save_state() override { return ""; }
    void restore_state(const std::string&) override {}
    void shutdown() override {}
};

// Rows count from 1 here and from 0 in the cells, so row_text(25) reads cell row 24. Each cell is
// narrowed to one char, which is enough to find a plain ASCII message.
std::string row_text(int row) {
    std::string t;
    for (int c = 0; c < kCols; ++c) t += static_cast<char>(Console::get().at(row - 1, c).ch);
    return t;
}

}  // namespace

TEST(AccountsFrame, LeaveSaveWritesWhatTheChangeFlagsSay) {
    enum class Change { None, Account, Transaction };
    struct Case {
        const char* name;
        Change change;
        bool message;  // message 18 shown
        bool aci, tri;  // rewritten
    };
    const Case cases[] = {
        {"browsing only: the header alone", Change::None, false, false, false},
        {"an account added: .ACI, not .TRI", Change::Account, true, true, false},
        {"a transaction recorded: both", Change::Transaction, true, true, true},
    };
    for (const Case& c : cases) {
        TempDir home;
        int beeps = 0;
        Console::get().set_backend(std::make_unique<CountingConsole>(&beeps));
        StateBlock& s = state();
        // The state block is shared by the whole process; without this reset a flag or setting
        // from the case before would carry over into this one.
        s = StateBlock{};
        fill_start_values(s);
        LedgerFiles& F = ledger_files();
        create_ledger(home.path, "HOME", new_ledger_spec("HOUSEHOLD ACCOUNTS", 12, 31, 93), F, s);
        ASSERT_EQ(s.accountsChanged, 0) << c.name;
        ASSERT_EQ(s.transactionsChanged, 0) << c.name;
        // The transaction case needs the account too, since its entry names 400.00.
        if (c.change != Change::None) {
            NewAccount a;
            a.key = "400.00";
            a.description = "FOOD";
            ASSERT_EQ(add_account(F, s, a).message, 0) << c.name;
        }
        if (c.change == Change::Transaction) {
            // Drops the mark left by add_account, so that transactionsChanged is the only reason
            // for .ACI to be rewritten in this case.
            s.accountsChanged = 0;  // the transaction alone
            TransactionRecord t;
            t.date = "01-10";
            t.firstKey = "400.00";
            t.amount = 12.5;
            t.description = "LUNCH";
            ASSERT_GT(record_transaction(F, s, t, fiscal_day_of_date(s, t.date), false), 0) << c.name;
            ASSERT_EQ(s.accountsChanged, 0) << c.name;
        }
        // every file dated long ago: a rewrite gives it a new time
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 10);
        const fs::path gl = home.path / "HOME.GL", aci = home.path / "HOME.ACI", tri = home.path / "HOME.TRI";
        // Must follow all the set-up writes, which would stamp new times themselves; the save is
        // then the one step left that can change them.
        for (const fs::path& p : {gl, aci, tri}) fs::last_write_time(p, old);
        save_ledger_on_leaving();
        EXPECT_NE(fs::last_write_time(gl), old) << c.name;
        // Compared as a bool, so a file rewritten without need fails just as one left out does.
        EXPECT_EQ(fs::last_write_time(aci) != old, c.aci) << c.name;
        EXPECT_EQ(fs::last_write_time(tri) != old, c.tri) << c.name;
        EXPECT_EQ(row_text(25).find("UPDATING LEDGER, PLEASE WAIT.") != std::string::npos, c.message)
            << c.name << ": " << row_text(25);
        EXPECT_EQ(beeps, c.message ? 1 : 0) << c.name;
        EXPECT_EQ(s.accountsChanged, 0) << c.name;
        EXPECT_EQ(s.transactionsChanged, 0) << c.name;
        // F is the shared object and outlives this case's TempDir, so it is closed before the next
        // create_ledger uses it again.
        F.close();
    }
}

// Crash safety: a child process changing a ledger is stopped (at every write
// step in turn, and by SIGKILL at random moments); the ledger it leaves must
// open sound, and every transaction reported as recorded must be in it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "ledger/budget_reset.h"
#include "ledger/chart.h"
#include "ledger/chart_copy.h"
#include "ledger/newset.h"
#include "ledger/check.h"
#include "ledger/newset.h"
#include "platform/hostfs.h"
#include "ledger/close.h"
#include "ledger/purge.h"
#include "ledger/store.h"
#include "console/settings.h"
#include "console/state.h"
#include "crash_harness.h"
#include "tests/support/test_ledger.h"
#include "main/export.h"

using namespace kes;
using namespace kes::test;
namespace fs = std::filesystem;

namespace {

void copy_ledger(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::create_directories(to);
    for (auto& e : fs::directory_iterator(from)) fs::copy_file(e.path(), to / e.path().filename());
}

void make_template(const fs::path& dir) {
    LedgerFiles F;
    OpenLedger L;
    make_ledger(dir, "CR", F, L);
    add(F, L, "800", 100);
    add(F, L, "800.01");
    add(F, L, "500", 1200);
    add(F, L, "400");
    for (int i = 1; i <= 6; ++i) tx(F, L, 1, i, "500", "800.01", i);
}

// The template with January closed and one transaction in February, for
// the purge.
void make_closed_template(const fs::path& from, const fs::path& dir) {
    copy_ledger(from, dir);
    LedgerFiles F;
    OpenLedger L;
    OpenOptions o;
    o.sync = false;
    open_ledger_files(dir, "CR", F, L, o);
    close_month(F, L);
    tx(F, L, 2, 10, "500", "800.01", 3, "KEPT");
}

// live transactions' descriptions
std::multiset<std::string> descriptions(LedgerFiles& F, OpenLedger& L) {
    std::multiset<std::string> s;
    for (int r = 1; r <= L.transactionSlots; ++r)
        if (L.transactionDays[r] > 0) s.insert(F.read_transaction(r).description);
    return s;
}

// The operation on CR opened as a program opens it.
template <class Fn>
void on_cr(const fs::path& dir, Fn fn) {
    LedgerFiles F;
    OpenLedger L;
    OpenOptions o;
    o.sync = false;
    open_ledger_files(dir, "CR", F, L, o);
    fn(F, L);
}

void copy_in(const fs::path& from, const fs::path& to) {
    for (auto& e : fs::directory_iterator(from)) fs::copy_file(e.path(), to / e.path().filename());
}

// LEDGER DATA's three writes, each accepted value as one header write.
void ledger_data_step(LedgerFiles& F, int step) {
    LedgerHeader h = F.read_header();
    if (step == 1) h.title = "RENAMED";
    if (step == 2) h.categoryLow[1] = 50;
    if (step == 3) {
        h.yearEnd = "12-31-94";
        h.openingDate = "01-01-94";
        h.yearLabel = "1994";
    }
    F.write_header(h, true);
}

// The transaction export's file: the old one or the new one, whole.
const char* const kOldExport = "OLD EXPORT\r\n";

// Settings written as the options module records them.
void old_options(const fs::path& dir) {
    std::ofstream(dir / "KEST.DAT", std::ios::binary) << "";
    StateBlock s;
    const SettingsExtras x = read_settings_options(s, dir);
    write_settings(s, x, dir);
    write_startup_path(StartupPath{"C:\\OLD", "BOOKS"}, dir);
}
void record_options(const fs::path& dir, bool withPath) {
    StateBlock s;
    const SettingsExtras x = read_settings_options(s, dir);
    s.gstEnabled = -1;
    s.gstRate = "10";
    const StartupPath p{"C:\\NEW BOOKS", "NEXT"};
    write_settings_and_startup_path(s, x, withPath ? &p : nullptr, dir);
}
std::string options_view(const fs::path& dir) {
    return "KEST.DAT:" + bytes_of(dir / "KEST.DAT") + "\nKESTPATH.DAT:" + bytes_of(dir / "KESTPATH.DAT");
}

}  // namespace

// Every operation that changes files, stopped before each of its write
// steps: the next run finds the state before it or the state after it
// (LEDGER DATA may also stop between two accepted values, and the options
// between their two files: new settings with the old startup path).
TEST(LedgerCrash, EveryOperationStoppedAtEveryWriteStep) {
    TempDir tpl, closedTpl, yearTpl;
    make_template(tpl.path);
    make_closed_template(tpl.path, closedTpl.path);
    {
        LedgerFiles F;
        OpenLedger L;
        copy_ledger(tpl.path, yearTpl.path);
        OpenOptions o;
        o.sync = false;
        open_ledger_files(yearTpl.path, "CR", F, L, o);
        ASSERT_EQ(deactivate_account(F, L, lookup_account_key(L, "400.00")), 0);
        for (int m = 1; m <= 12; ++m) close_month(F, L);
        for (int i = 1; i <= 3; ++i) {
            TransactionRecord r;
            r.date = format_month_day(1, 10 + i);
            r.firstKey = "500.00";
            r.secondKey = "800.01";
            r.amount = i;
            r.description = "NEXT";
            record_transaction(F, L, r, L.daysInYear + 10 + i, false);
        }
    }
    auto from = [](const fs::path& t) { return [t](const fs::path& d) { copy_in(t, d); }; };
    auto cr = [](const fs::path& d) { return ledger_view(d, "CR"); };
    const std::vector<CrashCase> cases = {
        {"transaction", from(tpl.path),
         [](const fs::path& d) {
             on_cr(d, [](LedgerFiles& F, OpenLedger& L) { tx(F, L, 1, 3, "400", "800", 2.5, "NEW"); });
         },
         cr, {}},
        {"transaction with its GST line", from(tpl.path),
         [](const fs::path& d) {
             on_cr(d, [](LedgerFiles& F, OpenLedger& L) {
                 // the gross entry and its tax line, one update as the entry screen makes it
                 as_one_batch(F, L, [&] {
                     tx(F, L, 1, 3, "500", "800.01", 110, "SUPPLIES");
                     tx(F, L, 1, 3, "999", "500", 10, "SUPPLIES GST");
                     stage_header_and_indexes(F, L);
                 });
             });
         },
         cr, {}},
        {"transaction deleted", from(tpl.path),
         [](const fs::path& d) { on_cr(d, [](LedgerFiles& F, OpenLedger& L) { delete_transaction(F, L, 2, false); }); },
         cr, {}},
        {"transaction changed", from(tpl.path),
         [](const fs::path& d) {
             on_cr(d, [](LedgerFiles& F, OpenLedger& L) {
                 TransactionRecord r;
                 r.date = "02-01";
                 r.firstKey = "400.00";
                 r.secondKey = "800.01";
                 r.amount = 9;
                 r.description = "CHANGED";
                 change_transaction(F, L, 4, r, fiscal_day_of_date(L, r.date), false);
             });
         },
         cr, {}},
        {"transaction's texts changed", from(tpl.path),
         [](const fs::path& d) {
             on_cr(d, [](LedgerFiles& F, OpenLedger& L) { change_transaction_text(F, L, 4, "RENAMED", 77); });
         },
         cr, {}},
        {"account added", from(tpl.path),
         [](const fs::path& d) { on_cr(d, [](LedgerFiles& F, OpenLedger& L) { add(F, L, "460", 600); }); }, cr, {}},
        {"account deleted", from(tpl.path),
         [](const fs::path& d) {
             on_cr(d, [](LedgerFiles& F, OpenLedger& L) { delete_account(F, L, lookup_account_key(L, "400.00")); });
         },
         cr, {}},
        {"account changed", from(tpl.path),
         [](const fs::path& d) {
             on_cr(d, [](LedgerFiles& F, OpenLedger& L) {
                 AccountChange c;
                 c.description = "CHANGED";
                 c.amountChange = 120;
                 for (int m = 1; m <= 12; ++m) c.monthlyChanges[m] = 10;
                 change_account(F, L, lookup_account_key(L, "500.00"), c);
             });
         },
         cr, {}},
        {"month close", from(tpl.path),
         [](const fs::path& d) { on_cr(d, [](LedgerFiles& F, OpenLedger& L) { close_month(F, L); }); }, cr, {}},
        {"purge", from(closedTpl.path),
         [](const fs::path& d) {
             on_cr(d, [](LedgerFiles& F, OpenLedger& L) { purge_transactions(F, L, purge_limit_of_month(L, 1)); });
         },
         cr, {}},
        {"budgets reset", from(tpl.path),
         [](const fs::path& d) { on_cr(d, [](LedgerFiles& F, OpenLedger& L) { reset_budgets(F, L); }); }, cr, {}},
        {"chart copied", from(tpl.path),
         [](const fs::path& d) {
             on_cr(d, [&](LedgerFiles& F, OpenLedger& L) {
                 ChartCopyOptions co;
                 co.copyBudgets = true;
                 co.sync = false;
                 write_chart_copy(F, L, d, "CP", co);
             });
         },
         [](const fs::path& d) { return ledger_view(d, "CR") + new_set_view(d, "CP"); }, {}},
        {"next year's ledger", from(yearTpl.path),
         [](const fs::path& d) {
             on_cr(d, [&](LedgerFiles& F, OpenLedger& L) {
                 NextYearOptions ny;
                 ny.sync = false;
                 open_next_year(F, L, d, "NY", ny);
             });
         },
         [](const fs::path& d) { return ledger_view(d, "CR") + new_set_view(d, "NY"); }, {}},
        {"new ledger", [](const fs::path&) {},
         [](const fs::path& d) { build_new_ledger(d, "NEW", new_ledger_spec("Household accounts", 12, 31, 93), false); },
         [](const fs::path& d) { return new_set_view(d, "NEW"); }, {}},
        {"ledger data",
         [](const fs::path& d) {
             LedgerFiles F;
             OpenLedger L;
             make_ledger(d, "CR", F, L);
         },
         [](const fs::path& d) {
             on_cr(d, [](LedgerFiles& F, OpenLedger&) {
                 for (int step = 1; step <= 3; ++step) ledger_data_step(F, step);
             });
         },
         cr,
         [](const fs::path& scratch) {
             // the title alone, then the title and the ranges, recorded
             std::vector<std::string> v;
             for (int upto = 1; upto <= 2; ++upto) {
                 fs::remove_all(scratch);
                 fs::create_directories(scratch);
                 {
                     LedgerFiles F;
                     OpenLedger L;
                     make_ledger(scratch, "CR", F, L);
                     for (int step = 1; step <= upto; ++step) ledger_data_step(F, step);
                 }
                 v.push_back(ledger_view(scratch, "CR"));
             }
             return v;
         }},
        {"transactions export",
         [](const fs::path& d) { std::ofstream(d / "TX1.SDF", std::ios::binary) << kOldExport; },
         [](const fs::path& d) { write_export_file(d / "TX1.SDF", std::string(kOldExport) + "NEW ROWS\r\n"); },
         [](const fs::path& d) { return bytes_of(d / "TX1.SDF"); }, {},
         // a leftover temporary goes with the next export of the name
         false},
        {"options recorded", old_options, [](const fs::path& d) { record_options(d, true); }, options_view,
         [](const fs::path& scratch) {
             // the new settings with the old startup path
             old_options(scratch);
             record_options(scratch, false);
             return std::vector<std::string>{options_view(scratch)};
         },
         // a leftover temporary goes with the next recording of the options
         false},
    };
    for (const CrashCase& c : cases) run_crash_case(c);
}

TEST(LedgerCrash, KilledAtRandomMoments) {
    TempDir tpl, run;
    make_template(tpl.path);
    std::mt19937 rng(99);
    int runs = 250, reportedTotal = 0, minimumTotal = 0;
    for (int i = 0; i < runs; ++i) {
        copy_ledger(tpl.path, run.path);
        const bool sync = i % 10 == 0;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            LedgerFiles F;
            OpenLedger L;
            OpenOptions o;
            o.sync = sync;
            open_ledger_files(run.path, "CR", F, L, o);
            if (write(fds[1], "R", 1) != 1) _exit(4);  // ready: the kill timer starts now
            for (int k = 0;; ++k) {
                std::string desc = "K" + std::to_string(k);
                if (k % 4 == 3) {
                    // also delete one of the template's transactions now and then
                    int victim = 1 + k / 4;
                    if (victim <= 6 && L.transactionDays[victim] > 0) delete_transaction(F, L, victim, false);
                }
                tx(F, L, 1 + k % 2, 1 + k % 28, k % 3 ? "500" : "400", "800.01", 1 + k % 7, desc);
                std::string line = desc + "\n";
                if (write(fds[1], line.data(), line.size()) < 0) _exit(4);
                if (k > 5000) _exit(5);
            }
        }
        close(fds[1]);
        char ready = 0;
        ASSERT_EQ(read(fds[0], &ready, 1), 1);
        // let the child report a few transactions first, whatever the
        // machine's speed, then kill it at a random moment of its work
        const int atLeast = static_cast<int>(rng() % 4);
        minimumTotal += atLeast;
        std::string reported;
        char buf[4096];
        ssize_t n;
        while (std::count(reported.begin(), reported.end(), '\n') < atLeast &&
               (n = read(fds[0], buf, sizeof buf)) > 0)
            reported.append(buf, static_cast<size_t>(n));
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % (sync ? 20000 : 4000)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        while ((n = read(fds[0], buf, sizeof buf)) > 0) reported.append(buf, static_cast<size_t>(n));
        close(fds[0]);
        LedgerFiles F;
        OpenLedger L;
        OpenOptions o;
        o.sync = false;
        try {
            open_ledger_files(run.path, "CR", F, L, o);
        } catch (const DosError& e) {
            FAIL() << "run " << i << ": ledger refused: " << e.what();
        }
        ASSERT_EQ(join(check_ledger(F, L)), "") << "run " << i;
        std::multiset<std::string> d = descriptions(F, L);
        size_t pos = 0;
        int count = 0;
        while ((pos = reported.find('\n')) != std::string::npos) {
            std::string id = reported.substr(0, pos);
            reported.erase(0, pos + 1);
            EXPECT_EQ(d.count(id), 1u) << "run " << i << ": recorded " << id << " is missing";
            ++count;
        }
        // at most the one in flight beyond the reported ones
        int inLedger = 0;
        for (auto& s : d) inLedger += s[0] == 'K';
        EXPECT_TRUE(inLedger == count || inLedger == count + 1) << "run " << i;
        reportedTotal += count;
    }
    EXPECT_GE(reportedTotal, minimumTotal);  // the children did get work done
}

// An update stopped after its commit point leaves a journal. Every program
// that opens the file set for writing (a module opening it after the
// hand-over, not only the ledger selection) completes it first: otherwise it
// would read the records from before the update, and a later replay would
// write those older images over its own changes.
TEST(LedgerCrash, EveryWritingOpenCompletesAPendingJournal) {
    TempDir d;
    int slot = 0;
    {
        LedgerFiles F;
        OpenLedger L;
        make_template(d.path);
        OpenOptions o;
        o.sync = false;
        open_ledger_files(d.path, "CR", F, L, o);
        fault_injection::set_write_hook([](const char* step) {
            if (std::string(step) == "record") throw std::runtime_error("stop");
        });
        try {
            tx(F, L, 1, 20, "400", "800", 5, "AFTER");
        } catch (const std::runtime_error&) {
        }
        fault_injection::set_write_hook(nullptr);
        slot = L.transactionSlots;
    }
    ASSERT_TRUE(fs::exists(d.path / "CR.JNL"));
    {
        LedgerFiles F;  // as a module opens it
        F.open(d.path, "CR");
        EXPECT_TRUE(F.journal_found_at_open());
        EXPECT_FALSE(fs::exists(d.path / "CR.JNL"));
        ASSERT_EQ(F.record_count(LedgerFile::Transactions), slot);
        EXPECT_EQ(F.read_transaction(slot).description, "AFTER");
        EXPECT_EQ(F.read_header().newestTransaction, slot);
        // a later single-record change of the module
        AccountRecord r = F.read_account(5);
        r.description = "NET INCOME TO DATE";
        F.write_account(5, r);
    }
    LedgerFiles F;
    OpenLedger L;
    OpenSummary s = open_ledger_files(d.path, "CR", F, L);
    EXPECT_FALSE(s.journalReplayed);
    EXPECT_EQ(F.read_account(5).description, "NET INCOME TO DATE");
    EXPECT_EQ(F.read_transaction(slot).description, "AFTER");
    EXPECT_EQ(join(check_ledger(F, L)), "");
}

// A commit that fails after its commit point stands (its journal is
// replayed later); one that fails before it -- here because the earlier
// journal still cannot be replayed -- is undone in memory too, so the next
// operation does not save index entries for records that were never written.
TEST(LedgerCrash, FailedCommitBeforeItsJournalIsUndone) {
    TempDir d;
    make_template(d.path);
    LedgerFiles F;
    OpenLedger L;
    OpenOptions o;
    o.sync = false;
    open_ledger_files(d.path, "CR", F, L, o);
    static int failures;
    failures = 0;
    fault_injection::set_write_hook([](const char* step) {
        if (std::string(step) == "record") {
            ++failures;
            throw std::runtime_error("disk trouble");
        }
    });
    EXPECT_THROW(tx(F, L, 1, 20, "400", "800", 5, "STANDS"), std::runtime_error);
    const int afterFirst = L.transactionSlots;  // the first one stands in memory
    OpenLedger before = L;
    EXPECT_THROW(tx(F, L, 1, 21, "400", "800", 6, "UNDONE"), std::runtime_error);
    EXPECT_EQ(failures, 2);  // the second stopped while replaying the first's journal
    EXPECT_EQ(L.transactionSlots, afterFirst);
    EXPECT_EQ(L.newestTransaction, before.newestTransaction);
    EXPECT_EQ(L.transactionDays, before.transactionDays);
    fault_injection::set_write_hook(nullptr);
    tx(F, L, 1, 22, "400", "800", 7, "LATER");
    EXPECT_EQ(join(check_ledger(F, L)), "");
    F.close();
    OpenLedger M;
    open_ledger_files(d.path, "CR", F, M, o);
    std::multiset<std::string> got = descriptions(F, M);
    EXPECT_EQ(got.count("STANDS"), 1u);
    EXPECT_EQ(got.count("UNDONE"), 0u);
    EXPECT_EQ(got.count("LATER"), 1u);
    EXPECT_EQ(join(check_ledger(F, M)), "");
}

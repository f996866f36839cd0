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
#include "ledger_test_util.h"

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

int g_stopAt = 0;
int g_steps = 0;
void stop_hook(const char*) {
    if (++g_steps == g_stopAt) _exit(0);
}

// The operation the exhaustive test stops part way; returns after it.
void operation(int kind, LedgerFiles& F, OpenLedger& L) {
    switch (kind) {
        case 0: tx(F, L, 1, 3, "400", "800", 2.5, "NEW"); break;
        case 1: delete_transaction(F, L, 2, false); break;
        case 2: {
            TransactionRecord r;
            r.date = "02-01";
            r.firstKey = "400.00";
            r.secondKey = "800.01";
            r.amount = 9;
            r.description = "CHANGED";
            change_transaction(F, L, 4, r, fiscal_day_of_date(L, r.date), false);
            break;
        }
        case 3: add(F, L, "450", 600); break;
        case 4: delete_account(F, L, lookup_account_key(L, "400.00")); break;
        case 5: {
            AccountChange c;
            c.description = "CHANGED";
            c.amountChange = 120;
            for (int m = 1; m <= 12; ++m) c.monthlyChanges[m] = 10;
            change_account(F, L, lookup_account_key(L, "500.00"), c);
            break;
        }
        case 6: close_month(F, L); break;
        case 7: purge_transactions(F, L, purge_limit_of_month(L, 1)); break;
        case 8: change_transaction_text(F, L, 4, "RENAMED", 77); break;
    }
}

}  // namespace

TEST(LedgerCrash, StopAtEveryWriteStep) {
    TempDir tpl, closedTpl, run;
    make_template(tpl.path);
    make_closed_template(tpl.path, closedTpl.path);
    for (int kind = 0; kind <= 8; ++kind) {
        bool completed = false;
        int sawOld = 0, sawNew = 0;
        for (int stop = 1; !completed && stop < 200; ++stop) {
            copy_ledger(kind == 7 ? closedTpl.path : tpl.path, run.path);
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                LedgerFiles F;
                OpenLedger L;
                OpenOptions o;
                o.sync = false;
                open_ledger_files(run.path, "CR", F, L, o);
                g_stopAt = stop;
                g_steps = 0;
                fault_injection::set_write_hook(stop_hook);
                operation(kind, F, L);
                _exit(3);  // ran to the end without being stopped
            }
            int status = 0;
            waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status)) << "kind " << kind << " stop " << stop;
            completed = WEXITSTATUS(status) == 3;
            LedgerFiles F;
            OpenLedger L;
            OpenOptions o;
            o.sync = false;
            ASSERT_NO_THROW(open_ledger_files(run.path, "CR", F, L, o)) << "kind " << kind << " stop " << stop;
            ASSERT_EQ(join(check_ledger(F, L)), "") << "kind " << kind << " stop " << stop;
            // old or new state, nothing between
            std::multiset<std::string> d = descriptions(F, L);
            bool isNew = false;
            switch (kind) {
                case 0: isNew = d.count("NEW") == 1; break;
                case 1: isNew = d.size() == 5; break;
                case 2: isNew = d.count("CHANGED") == 1; break;
                case 3: isNew = lookup_account_key(L, "450.00") != 0; break;
                case 4: isNew = lookup_account_key(L, "400.00") == 0; break;
                case 5: isNew = acct(F, L, "500").description == "CHANGED"; break;
                case 6: isNew = closed_months(L) == 1; break;
                case 7: isNew = d.size() == 1 && d.count("KEPT") == 1; break;
                case 8: isNew = d.count("RENAMED") == 1; break;
            }
            (isNew ? sawNew : sawOld)++;
            if (completed) {
                EXPECT_TRUE(isNew) << "kind " << kind;
            }
        }
        EXPECT_TRUE(completed) << "kind " << kind;
        EXPECT_GT(sawOld, 0) << kind;
        EXPECT_GT(sawNew, 0) << kind;
    }
}

// Next year's ledger stopped at every write step: the closed ledger stays
// as it was, and the new one is either absent (no file of its name) or whole
// and sound once the leftovers are cleared.
TEST(LedgerCrash, NextYearStoppedAtEveryWriteStep) {
    TempDir tpl, run;
    {
        LedgerFiles F;
        OpenLedger L;
        make_template(tpl.path);
        OpenOptions o;
        o.sync = false;
        open_ledger_files(tpl.path, "CR", F, L, o);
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
    auto files_of = [](const fs::path& dir) {
        std::map<std::string, std::string> m;
        for (auto& e : fs::directory_iterator(dir)) {
            if (e.is_directory()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            m[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return m;
    };
    bool completed = false;
    int sawAbsent = 0, sawWhole = 0;
    for (int stop = 1; !completed && stop < 400; ++stop) {
        copy_ledger(tpl.path, run.path);
        {
            // the old ledger as the open ledger leaves it (month ends rewritten)
            LedgerFiles F;
            OpenLedger L;
            OpenOptions o;
            o.sync = false;
            open_ledger_files(run.path, "CR", F, L, o);
        }
        const auto oldFiles = files_of(run.path);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            LedgerFiles F;
            OpenLedger L;
            OpenOptions o;
            o.sync = false;
            open_ledger_files(run.path, "CR", F, L, o);
            g_stopAt = stop;
            g_steps = 0;
            fault_injection::set_write_hook(stop_hook);
            NextYearOptions ny;
            ny.sync = false;
            open_next_year(F, L, run.path, "NY", ny);
            _exit(3);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "stop " << stop;
        completed = WEXITSTATUS(status) == 3;
        // nothing of it is listed before the leftovers are cleared, unless whole
        const bool listed = ledger_exists(run.path, "NY");
        recover_new_ledger_sets(run.path);
        auto now = files_of(run.path);
        for (auto& [n, data] : oldFiles) EXPECT_EQ(now[n], data) << n << " stop " << stop;
        LedgerFiles F;
        OpenLedger L;
        OpenOptions o;
        o.sync = false;
        ASSERT_NO_THROW(open_ledger_files(run.path, "CR", F, L, o)) << "stop " << stop;
        ASSERT_EQ(join(check_ledger(F, L)), "") << "stop " << stop;
        if (ledger_exists(run.path, "NY")) {
            ++sawWhole;
            LedgerFiles G;
            OpenLedger N;
            ASSERT_NO_THROW(open_ledger_files(run.path, "NY", G, N, o)) << "stop " << stop;
            EXPECT_EQ(N.transactionSlots, 3) << "stop " << stop;
            EXPECT_EQ(lookup_account_key(N, "400.00"), 0) << "stop " << stop;
        } else {
            EXPECT_FALSE(listed) << "stop " << stop;
            ++sawAbsent;
            for (auto& e : fs::directory_iterator(run.path))
                EXPECT_EQ(upper_ascii(e.path().filename().string()).rfind("NY.", 0), std::string::npos)
                    << e.path() << " stop " << stop;
        }
        if (completed) {
            EXPECT_GT(sawWhole, 0);
        }
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(sawAbsent, 0);
    EXPECT_GT(sawWhole, 0);
}

// The ledger-wide services stopped at every write step: resetting the
// budgets leaves them as before or wholly reset; a chart copy leaves, once
// the next run has cleared what it left, no ledger of the new name or a
// whole one, the source untouched.
TEST(LedgerCrash, ResetBudgetsAndChartCopyStoppedAtEveryStep) {
    TempDir tpl, run;
    make_template(tpl.path);
    for (int kind = 0; kind <= 1; ++kind) {
        bool completed = false;
        int sawOld = 0, sawNew = 0;
        for (int stop = 1; !completed && stop < 200; ++stop) {
            copy_ledger(tpl.path, run.path);
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                LedgerFiles F;
                OpenLedger L;
                OpenOptions o;
                o.sync = false;
                open_ledger_files(run.path, "CR", F, L, o);
                g_stopAt = stop;
                g_steps = 0;
                fault_injection::set_write_hook(stop_hook);
                if (kind == 0) {
                    reset_budgets(F, L);
                } else {
                    ChartCopyOptions co;
                    co.copyBudgets = true;
                    co.sync = false;
                    write_chart_copy(F, L, run.path, "CP", co);
                }
                _exit(3);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status)) << "kind " << kind << " stop " << stop;
            completed = WEXITSTATUS(status) == 3;
            LedgerFiles F;
            OpenLedger L;
            OpenOptions o;
            o.sync = false;
            ASSERT_NO_THROW(open_ledger_files(run.path, "CR", F, L, o)) << "kind " << kind << " stop " << stop;
            ASSERT_EQ(join(check_ledger(F, L)), "") << "kind " << kind << " stop " << stop;
            bool isNew = false;
            if (kind == 0) {
                isNew = acct(F, L, "500").budgetOrOpening == 0;
                EXPECT_EQ(F.read_budget(acct(F, L, "500").budgetRecord).budget[6], isNew ? 0 : 100)
                    << "stop " << stop;
            } else {
                EXPECT_EQ(acct(F, L, "500").budgetOrOpening, 1200);
                // the next run finishes a set the stop left complete and
                // removes one it did not
                recover_new_ledger_sets(run.path);
                isNew = fs::exists(run.path / "CP.GL");
                if (!isNew) {
                    // then the copy can be made again
                    ChartCopyOptions co;
                    co.sync = false;
                    ASSERT_NO_THROW(write_chart_copy(F, L, run.path, "CP", co)) << "stop " << stop;
                }
                LedgerFiles C;
                OpenLedger M;
                ASSERT_TRUE(open_ledger_files(run.path, "CP", C, M, o).copyMode) << "stop " << stop;
                C.close();
                NewLedgerSpec spec = new_ledger_spec("NEXT", 12, 31, 94);
                set_up_copied_ledger(run.path, "CP", spec);
                ASSERT_NO_THROW(open_ledger_files(run.path, "CP", C, M, o)) << "stop " << stop;
                EXPECT_EQ(join(check_ledger(C, M)), "") << "stop " << stop;
                EXPECT_EQ(M.accountCount, L.accountCount) << "stop " << stop;
            }
            (isNew ? sawNew : sawOld)++;
            if (completed) {
                EXPECT_TRUE(isNew) << "kind " << kind;
            }
        }
        EXPECT_TRUE(completed) << "kind " << kind;
        EXPECT_GT(sawOld, 0) << kind;
        EXPECT_GT(sawNew, 0) << kind;
    }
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

// A new ledger stopped at every write step of its creation: the name has no
// file at all, or a whole ledger that opens sound (never a half-made one
// that is listed and then refused).
TEST(LedgerCrash, NewLedgerStoppedAtEveryWriteStep) {
    TempDir run;
    bool completed = false;
    int sawAbsent = 0, sawWhole = 0;
    for (int stop = 1; !completed && stop < 200; ++stop) {
        fs::remove_all(run.path);
        fs::create_directories(run.path);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            g_stopAt = stop;
            g_steps = 0;
            fault_injection::set_write_hook(stop_hook);
            NewLedgerSpec spec = new_ledger_spec("Household accounts", 12, 31, 93);
            build_new_ledger(run.path, "NEW", spec, false);
            _exit(3);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "stop " << stop;
        completed = WEXITSTATUS(status) == 3;
        const bool listed = ledger_exists(run.path, "NEW");
        recover_new_ledger_sets(run.path);
        if (ledger_exists(run.path, "NEW")) {
            ++sawWhole;
            LedgerFiles F;
            OpenLedger L;
            OpenOptions o;
            o.sync = false;
            ASSERT_NO_THROW(open_ledger_files(run.path, "NEW", F, L, o)) << "stop " << stop;
            ASSERT_EQ(join(check_ledger(F, L)), "") << "stop " << stop;
            EXPECT_EQ(L.accountCount, 1) << "stop " << stop;
        } else {
            EXPECT_FALSE(listed) << "stop " << stop;
            ++sawAbsent;
            EXPECT_TRUE(fs::is_empty(run.path)) << "stop " << stop;
        }
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(sawAbsent, 0);
    EXPECT_GT(sawWhole, 0);
}

// Repairing damaged ledgers: each planted fault is turned back into the
// sound ledger it came from, the originals are kept in a backup folder, an
// unreadable record stops the repair unless it may be left out, and a repair
// stopped at any write step leaves the damaged ledger or the repaired one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "ledger/chart.h"
#include "ledger/check.h"
#include "ledger/index.h"
#include "ledger/repair.h"
#include "ledger/store.h"
#include "ledger_test_util.h"
#include "ledger/close.h"
#include "tests/support/script_run.h"

using namespace kes;
using namespace kes::test;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;  // file name -> bytes

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
void spit(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }

// the ledger's files in dir (regular files only; backup folders are not files)
Files files_of(const fs::path& dir) {
    Files f;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() != ".LCK") f[e.path().filename().string()] = slurp(e.path());
    return f;
}
// "" when equal, else the files that differ and the first differing byte
std::string differences(const Files& a, const Files& b) {
    std::string out;
    for (const auto& [name, bytes] : a) {
        auto it = b.find(name);
        if (it == b.end()) { out += name + " only on the left; "; continue; }
        if (it->second == bytes) continue;
        size_t i = 0;
        while (i < bytes.size() && i < it->second.size() && bytes[i] == it->second[i]) ++i;
        out += name + " differs at byte " + std::to_string(i) + " (sizes " + std::to_string(bytes.size()) + ", " +
               std::to_string(it->second.size()) + "); ";
    }
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) out += name + " only on the right; ";
    return out;
}
void copy_dir(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from))
        if (e.is_regular_file()) fs::copy_file(e.path(), to / e.path().filename());
}

kestest::CommandResult ledgercheck(const fs::path& dir) { return kestest::run_command(kestest::shell_quote(KES_LEDGERCHECK) + " " + kestest::shell_quote(dir) + " REP"); }
kestest::CommandResult ledgerrepair(const fs::path& dir, const std::string& extra = "") {
    return kestest::run_command(kestest::shell_quote(KES_LEDGERREPAIR) + " " + kestest::shell_quote(dir) + " rep " + extra);
}

// A sound ledger: sub-accounts, budgets, opening balances, a one-sided
// entry, a freed slot, two closed months, a posting in the month after the
// current one; every transaction on its own day.
void make_sound(const fs::path& dir) {
    LedgerFiles F;
    OpenLedger L;
    make_ledger(dir, "REP", F, L);
    add(F, L, "101", 1200, "SALES");
    add(F, L, "101.01", 600, "SHOP");
    add(F, L, "401", 2400, "RENT");
    add(F, L, "401.02", 120, "POWER");
    add(F, L, "801", 1000, "BANK");
    add(F, L, "801.01", 250, "SAVINGS");
    add(F, L, "901", 400, "LOAN");
    tx(F, L, 1, 3, "801", "101", 500, "TAKINGS");
    tx(F, L, 1, 10, "401", "801", 300, "JAN RENT");
    tx(F, L, 1, 20, "401.02", "801.01", 45.5, "POWER BILL");
    tx(F, L, 2, 5, "801.01", "101.01", 120, "SHOP TAKINGS");
    tx(F, L, 2, 12, "401", "", 10, "CASH PAID");
    const int gone = tx(F, L, 2, 14, "401", "801", 7, "MISTAKE");
    delete_transaction(F, L, gone, false);
    kes::close_month(F, L);
    kes::close_month(F, L);
    tx(F, L, 3, 2, "901", "801", 50, "LOAN REPAYMENT");
    tx(F, L, 3, 8, "801", "101.01", 80, "SHOP TAKINGS");
    tx(F, L, 4, 1, "401", "801", 300, "APR RENT");
    save_indexes(F, L);
}

class Repair : public ::testing::Test {
protected:
    TempDir tmp;
    fs::path golden, work;
    Files sound;
    void SetUp() override {
        golden = tmp.path / "golden";
        work = tmp.path / "my books";  // a host path with a space
        fs::create_directories(golden);
        make_sound(golden);
        ASSERT_EQ(ledgercheck(golden).status, 0) << ledgercheck(golden).output;
        sound = files_of(golden);
        copy_dir(golden, work);
    }
    // record-level edits of the work copy
    template <class Edit>
    void edit_account(int rec, Edit e) {
        LedgerFiles F;
        F.open(work, "REP");
        AccountRecord r = F.read_account(rec);
        e(r);
        F.write_account(rec, r);
    }
    template <class Edit>
    void edit_header(Edit e) {
        LedgerFiles F;
        F.open(work, "REP");
        LedgerHeader h = F.read_header();
        e(h);
        F.write_header(h, true);
    }
    template <class Edit>
    void edit_tri(Edit e) {
        auto slots = parse_transaction_index(slurp(work / "REP.TRI"), nullptr);
        ASSERT_TRUE(slots);
        e(*slots);
        spit(work / "REP.TRI", format_tri_slots(*slots, TriForm::FourLines));
    }
    int record_of(const std::string& key) {
        LedgerFiles F;
        OpenLedger L;
        OpenOptions o;
        o.readOnly = true;
        open_ledger_files(golden, "REP", F, L, o);
        return L.accountRecords[lookup_account_key(L, key)];
    }
    fs::path backup_dir() {
        for (const auto& e : fs::directory_iterator(work))
            if (e.is_directory() && e.path().filename().string().rfind("REP-BACKUP-", 0) == 0) return e.path();
        return {};
    }
};

}  // namespace

// Every planted fault is repaired back to the sound ledger byte for byte,
// and the backup holds the damaged files as they were.
TEST_F(Repair, PlantedFaultsGiveBackTheSoundLedger) {
    const int bank = record_of("801.00"), rent = record_of("401.00"), savings = record_of("801.01");
    struct Case {
        const char* name;
        std::function<void()> plant;
    };
    const std::vector<Case> cases = {
        {"wrong current-month activity", [&] { edit_account(rent, [](AccountRecord& r) { r.current += 1; }); }},
        {"wrong month-end balance and brought forward",
         [&] { edit_account(bank, [](AccountRecord& r) { r.monthEnd[1] += 5; r.broughtForward -= 2; }); }},
        {"wrong counts and oldest link",
         [&] { edit_account(savings, [](AccountRecord& r) { r.openCount += 2; r.closedCount = 0; r.oldestLink = 9; }); }},
        {"category totals, budget total and ledger balance",
         [&] {
             edit_account(kExpense, [](AccountRecord& r) { r.monthEnd[2] += 3; r.budgetOrOpening = 1; });
             LedgerFiles F;
             F.open(work, "REP");
             BudgetRecord b = F.read_budget(1);
             b.budget[3] += 1;
             F.write_budget(1, b);
             edit_header([](LedgerHeader& h) { h.ledgerBalance += 2; });
         }},
        {"broken date chain", [&] { edit_tri([](std::vector<TriSlot>& s) { s[2].older[0] = 1; s[0].newer[0] = 3; }); }},
        {"account chain sign flipped",
         [&] {
             edit_tri([](std::vector<TriSlot>& s) {
                 for (auto& t : s)
                     if (t.older[1] != 0) { t.older[1] = -t.older[1]; break; }
             });
         }},
        {"free list through a live slot", [&] { edit_header([](LedgerHeader& h) { h.transactionFreeHead = 1; }); }},
        {"header pointers", [&] {
             edit_header([](LedgerHeader& h) {
                 h.newestTransaction = 2;
                 h.oldestTransaction = 5;
                 h.newestTransactionDay = 99;
                 h.categoryLast[kAsset] = 1;
             });
         }},
        {"transaction index cut short",
         [&] { std::string t = slurp(work / "REP.TRI"); spit(work / "REP.TRI", t.substr(0, t.size() / 2)); }},
        {"account index missing", [&] { fs::remove(work / "REP.ACI"); }},
        {"index files swapped",
         [&] {
             fs::rename(work / "REP.ACI", work / "X");
             fs::rename(work / "REP.TRI", work / "REP.ACI");
             fs::rename(work / "X", work / "REP.TRI");
         }},
        {"account index out of order",
         [&] {
             auto a = parse_account_index(slurp(work / "REP.ACI"), nullptr);
             std::swap((*a)[1], (*a)[2]);
             std::string t;
             for (auto& e : *a)
                 t += std::to_string(static_cast<long>(e.number)) + "," + std::to_string(e.record) + "," +
                      std::to_string(e.head) + "\r\n";
             spit(work / "REP.ACI", t);
         }},
        {"damaged journal", [&] { spit(work / "REP.JNL", "KESJNL01 not a journal at all"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copy_dir(golden, work);
        c.plant();
        const Files damaged = files_of(work);
        ASSERT_NE(differences(damaged, sound), "");
        EXPECT_NE(ledgercheck(work).status, 0);
        const kestest::CommandResult r = ledgerrepair(work);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("LEDGER OK"), std::string::npos) << r.output;
        EXPECT_EQ(ledgercheck(work).status, 0) << ledgercheck(work).output;
        EXPECT_EQ(differences(files_of(work), sound), "") << r.output;
        const fs::path b = backup_dir();
        ASSERT_FALSE(b.empty()) << r.output;
        EXPECT_EQ(differences(files_of(b), damaged), "");
        // the repaired ledger opens as the main module opens it
        LedgerFiles F;
        OpenLedger L;
        EXPECT_NO_THROW(open_ledger_files(work, "REP", F, L));
        fs::remove_all(b);
    }
}

// What it prints names each change; a sound ledger needs nothing and gets
// no backup folder.
TEST_F(Repair, ReportsEachChangeAndLeavesASoundLedgerAlone) {
    kestest::CommandResult r = ledgerrepair(work);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("nothing to repair"), std::string::npos) << r.output;
    EXPECT_TRUE(backup_dir().empty());
    EXPECT_EQ(differences(files_of(work), sound), "");

    edit_account(record_of("401.00"), [](AccountRecord& a) { a.current += 1; });
    r = ledgerrepair(work);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("account 401.00: current-month activity 1.00 -> 0.00"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("backup of the original files: "), std::string::npos) << r.output;
}

// The repaired balances are the sums of the transactions on file, worked
// out here with the sign table written out by hand.
TEST_F(Repair, BalancesAreIndependentSumsOfTheRecords) {
    edit_account(record_of("801.00"), [](AccountRecord& r) { r.current = 0; r.later = 0; r.broughtForward = 0; });
    edit_account(record_of("101.00"), [](AccountRecord& r) { r.broughtForward = 77; });
    ASSERT_EQ(ledgerrepair(work).status, 0);
    LedgerFiles F;
    OpenLedger L;
    open_ledger_files(work, "REP", F, L);
    const std::map<char, std::array<int, 2>> sign = {{'1', {-1, 1}}, {'2', {1, -1}}, {'3', {1, -1}}, {'4', {-1, 1}}};
    std::map<std::string, double> total;  // account -> balance, main accounts carrying their subs
    for (int p = 1; p <= live_account_count(L); ++p) {
        const AccountRecord a = F.read_account(L.accountRecords[p]);
        if (a.categoryDigit == '3' || a.categoryDigit == '4') {
            if (a.key.substr(4) == "00") total[a.key] += a.budgetOrOpening;  // a main's opening holds its subs'
            else total[a.key] += a.budgetOrOpening;
        }
    }
    for (int s = 1; s <= L.transactionSlots; ++s) {
        const TransactionRecord t = F.read_transaction(s);
        if (t.date == "00-00") continue;
        for (int side = 0; side < 2; ++side) {
            const std::string k = side == 0 ? t.firstKey : t.secondKey;
            if (k.empty()) continue;
            const char cat = F.read_account(L.accountRecords[lookup_account_key(L, k)]).categoryDigit;
            total[k] += sign.at(cat)[side] * t.amount;
            if (k.substr(4) != "00") total[k.substr(0, 4) + "00"] += sign.at(cat)[side] * t.amount;
        }
    }
    for (int p = 1; p <= live_account_count(L); ++p) {
        const AccountRecord a = F.read_account(L.accountRecords[p]);
        EXPECT_NEAR(a.broughtForward + a.current + a.later, total[a.key], 0.001) << a.key;
    }
    EXPECT_NEAR(total["801.00"], 1000 + 250 + 500 - 300 - 45.5 + 120 - 50 + 80 - 300, 0.001);
}

// A record that cannot be read stops the repair with nothing changed; with
// --drop-unreadable it is left out and the rest is repaired.
TEST_F(Repair, UnreadableRecordsNeedConsent) {
    {
        LedgerFiles F;
        F.open(work, "REP");
        TransactionRecord t = F.read_transaction(2);
        t.date = "13-45";
        F.write_transaction(2, t);
    }
    edit_account(record_of("401.00"), [](AccountRecord& r) { r.current += 1; });
    const Files damaged = files_of(work);
    kestest::CommandResult r = ledgerrepair(work);
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("transaction slot 2: its date '13-45' is no date"), std::string::npos) << r.output;
    EXPECT_EQ(differences(files_of(work), damaged), "");
    EXPECT_TRUE(backup_dir().empty());

    r = ledgerrepair(work, "--drop-unreadable");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ledgercheck(work).status, 0) << ledgercheck(work).output;
    LedgerFiles F;
    OpenLedger L;
    open_ledger_files(work, "REP", F, L);
    EXPECT_EQ(F.read_transaction(2).date, "00-00");
    EXPECT_EQ(L.transactionDays[2], 0);
    // JAN RENT (300.00) is gone from both its accounts
    EXPECT_NEAR(acct(F, L, "401").broughtForward, 45.5 + 10, 0.001);
    EXPECT_EQ(files_of(backup_dir()), damaged);
}

// A transaction record cut short at the end of its file is unreadable; left
// out, the file ends at its last whole record.
TEST_F(Repair, RecordCutShortAtTheEnd) {
    const auto trd = work / "REP.TRD";
    const auto size = fs::file_size(trd);
    fs::resize_file(trd, size - 20);
    EXPECT_EQ(ledgerrepair(work).status, 3);
    const kestest::CommandResult r = ledgerrepair(work, "--drop-unreadable");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(fs::file_size(trd), size - 64);
    EXPECT_EQ(ledgercheck(work).status, 0) << ledgercheck(work).output;
}

// A repair stopped at each write step in turn leaves either the damaged
// ledger, byte for byte, or the repaired one (once its journal is completed
// by the next open).
TEST_F(Repair, StoppedAtEveryWriteStep) {
    const int rent = record_of("401.00");
    edit_account(rent, [](AccountRecord& r) { r.current += 1; r.openCount = 7; });
    edit_tri([](std::vector<TriSlot>& s) { s[2].older[0] = 1; });
    fs::remove(work / "REP.ACI");
    const fs::path damagedDir = tmp.path / "damaged";
    copy_dir(work, damagedDir);
    const Files damaged = files_of(damagedDir);
    static int stopAt, steps;
    bool completed = false;
    int repairedSeen = 0, oldSeen = 0;
    for (stopAt = 1; stopAt < 200 && !completed; ++stopAt) {
        copy_dir(damagedDir, work);
        const pid_t pid = fork();
        if (pid == 0) {
            steps = 0;
            fault_injection::set_write_hook([](const char*) {
                if (++steps == stopAt) _exit(7);
            });
            LedgerFiles F;
            F.open(work, "REP");
            F.set_sync(false);
            apply_repair(F, plan_repair(F));
            _exit(0);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFEXITED(st));
        completed = WEXITSTATUS(st) == 0;
        Files now = files_of(work);
        now.erase("REP.JNL.$$$");
        if (differences(now, damaged).empty()) {
            ++oldSeen;
            continue;
        }
        LedgerFiles F;
        OpenLedger L;
        EXPECT_NO_THROW(open_ledger_files(work, "REP", F, L)) << "stopped at write step " << stopAt;
        F.close();
        EXPECT_EQ(differences(files_of(work), sound), "") << "stopped at write step " << stopAt;
        ++repairedSeen;
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(repairedSeen, 1);
}

// The repair refuses while a run of KESTREL holds the ledger.
TEST_F(Repair, RefusedWhileTheLedgerIsInUse) {
    edit_account(record_of("401.00"), [](AccountRecord& r) { r.current += 1; });
    const Files damaged = files_of(work);
    const std::string lock = (work / "REP.LCK").string();
    const kestest::CommandResult r = kestest::run_command("flock -n " + kestest::shell_quote(lock) + " " + kestest::shell_quote(KES_LEDGERREPAIR) + " " + kestest::shell_quote(work) + " REP");
    EXPECT_EQ(r.status, 4) << r.output;
    EXPECT_NE(r.output.find("in use"), std::string::npos) << r.output;
    EXPECT_EQ(differences(files_of(work), damaged), "");
}

// The main module's damaged-ledger screen names the command and the backup;
// following it, the ledger opens in KESTREL.
TEST_F(Repair, DamagedLedgerScreenNamesTheRepairAndTheRepairedLedgerOpens) {
    edit_account(record_of("801.00"), [](AccountRecord& r) { r.later += 10; });
    const std::map<std::string, std::string> env = {{"KESTREL_DRIVES", "C=" + work.string()}};
    kestest::RunResult r = kestest::run_script(kestest::bin_dir() / "KESTRL", work, "{Enter}REP{Enter}{snap}", env);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_GE(r.snaps.size(), 1u);
    const std::string screen = r.snaps[0].screen();
    EXPECT_NE(screen.find(" LEDGER REP IS DAMAGED AND CANNOT BE OPENED."), std::string::npos) << screen;
    EXPECT_NE(screen.find("TO REPAIR IT, END KESTREL AND RUN:"), std::string::npos) << screen;
    // a long command wraps at column 79: the rows joined give it whole, and
    // it runs as it stands (the directory has a blank; so may the tool's)
    std::string joined;
    for (int row = 1; row <= 25; ++row) joined += r.snaps[0].text(row, 1, 79);
    const std::string run = "TO REPAIR IT, END KESTREL AND RUN:";
    const size_t from = joined.find(run), to = joined.find("IT FIRST COPIES");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos && to > from) << screen;
    std::string command = joined.substr(from + 79, to - from - 79);
    command.erase(command.find_last_not_of(' ') + 1);
    EXPECT_NE(command.find("ledgerrepair"), std::string::npos) << command;
    EXPECT_NE(command.find(kestest::shell_quote(work)), std::string::npos) << command;
    EXPECT_EQ(command.substr(command.size() - 4), " REP") << command;
    EXPECT_NE(screen.find("REP-BACKUP-YYYYMMDD-HHMMSS"), std::string::npos) << screen;

    const kestest::CommandResult repaired = kestest::run_command(command);
    ASSERT_EQ(repaired.status, 0) << command << "\n" << repaired.output;
    r = kestest::run_script(kestest::bin_dir() / "KESTRL", work, "{Enter}REP{Enter}{snap}", env);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(r.snaps[0].text(1, 1, 19), "LEDGER: TEST LEDGER") << r.snaps[0].screen();
}

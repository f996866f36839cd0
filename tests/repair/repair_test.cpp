// Repairing damaged ledgers: each planted fault is turned back into the
// sound ledger it came from, the originals are kept in a backup folder, an
// unreadable record stops the repair unless it may be left out, and a repair
// stopped at any write step leaves the damaged ledger or the repaired one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "tests/support/readers.h"
#include "ledger/chart.h"
#include "ledger/check.h"
#include "ledger/index.h"
#include "ledger/repair.h"
#include "ledger/store.h"
#include "tests/support/test_ledger.h"
#include "ledger/close.h"
#include "ledger/purge.h"
#include "ledger/purged.h"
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
    EXPECT_NE(r.output.find("transaction slot 2, amount 300.00, 'JAN RENT': its date '13-45' is no date"), std::string::npos) << r.output;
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
    KESTEST_NEED_PROGRAM("python3");
    edit_account(record_of("401.00"), [](AccountRecord& r) { r.current += 1; });
    const Files damaged = files_of(work);
    // a run holding the ledger: a lock on its header file
    const std::string header = (work / "REP.GL").string();
    const kestest::CommandResult r = kestest::run_command(
        "python3 -c 'import fcntl,subprocess,sys\nf=open(sys.argv[1],\"r+b\"); fcntl.lockf(f, fcntl.LOCK_EX)\n"
        "sys.exit(subprocess.call(sys.argv[2:]))' " + kestest::shell_quote(header) + " " +
        kestest::shell_quote(KES_LEDGERREPAIR) + " " + kestest::shell_quote(work) + " REP");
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

namespace {

// transactions on file in an opened ledger
int live_transactions(const fs::path& dir) {
    LedgerFiles F;
    OpenLedger L;
    OpenOptions o;
    o.readOnly = true;
    open_ledger_files(dir, "REP", F, L, o);
    int n = 0;
    for (int s = 1; s <= L.transactionSlots; ++s) n += L.transactionDays[s] > 0;
    return n;
}

void poke(const fs::path& file, size_t at, const std::string& bytes) {
    std::string d = slurp(file);
    ASSERT_LE(at + bytes.size(), d.size()) << file;
    d.replace(at, bytes.size(), bytes);
    spit(file, d);
}
void put16(const fs::path& file, size_t at, int v) {
    poke(file, at, std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)});
}
void flip(const fs::path& file, size_t at) {
    std::string d = slurp(file);
    ASSERT_LT(at, d.size()) << file;
    d[at] = static_cast<char>(d[at] ^ 0x5a);
    spit(file, d);
}
void cut(const fs::path& file, size_t bytes) { fs::resize_file(file, fs::file_size(file) - bytes); }

// A pending journal in work: an update stopped at its first record write,
// after its journal was made.
void leave_pending_journal(const fs::path& work) {
    const pid_t pid = fork();
    if (pid == 0) {
        LedgerFiles F;
        OpenLedger L;
        open_ledger_files(work, "REP", F, L);
        F.set_sync(false);
        fault_injection::set_write_hook([](const char* step) {
            if (std::string(step) == "record") _exit(7);
        });
        tx(F, L, 3, 9, "401", "801", 25, "STOPPED");
        _exit(0);
    }
    int st = 0;
    waitpid(pid, &st, 0);
}

}  // namespace

// A table of damages, one at a time on the sound ledger: each header field
// wrong, each file empty, missing, cut mid-record and with one byte
// flipped, a damaged journal in each state. Every one is repaired into a
// ledger that checks and opens, keeping every transaction that reads; a
// second repair finds nothing to do.
TEST_F(Repair, EveryDamageRepairedKeepingEverySoundTransaction) {
    const int all = live_transactions(golden);
    ASSERT_EQ(all, 8);
    const fs::path gl = work / "REP.GL", acd = work / "REP.ACD", bug = work / "REP.BUG", trd = work / "REP.TRD",
                   aci = work / "REP.ACI", tri = work / "REP.TRI";
    const int rent = record_of("401.00");
    struct Case {
        const char* name;
        std::function<void()> plant;
        int kept;  // transactions left on file
    };
    const std::vector<Case> cases = {
        // header fields
        {"title blank", [&] { poke(gl, 0, std::string(30, '\0')); }, all},
        {"format version 0", [&] { put16(gl, 169, 0); }, all},
        {"February length 99", [&] { put16(gl, 91, 99); }, all},
        {"February difference 7", [&] { put16(gl, 123, 7); }, all},
        {"closed months 40", [&] { put16(gl, 55, 40); }, all},
        {"closed months 0 instead of 2", [&] { put16(gl, 55, 0); }, all},
        {"closed months 7 instead of 2", [&] { put16(gl, 55, 7); }, all},
        {"EXPENSE starts at 414", [&] { put16(gl, 59, 414); }, all},
        {"LIABILITY ends at 998", [&] { put16(gl, 71, 998); }, all},
        {"INCOME range backwards", [&] { put16(gl, 57, 500); }, all},
        {"opening date unreadable", [&] { poke(gl, 38, "xx-yy-zz"); }, all},
        {"fiscal start day", [&] { put16(gl, 89, 77); }, all},
        {"month-end table", [&] { put16(gl, 133 + 2 * 3, 999); }, all},
        {"account entry count", [&] { put16(gl, 163, 0); }, all},
        {"budget record count", [&] { put16(gl, 167, 99); }, all},
        {"longest description", [&] { put16(gl, 161, -5); }, all},
        {"digit-overflow entry", [&] { put16(gl, 93, 99); }, all},
        {"free list head", [&] { put16(gl, 165, 300); }, all},
        // each file empty, missing, cut mid-record, one byte flipped
        {"header empty", [&] { spit(gl, ""); }, all},
        {"header missing", [&] { fs::remove(gl); }, all},
        {"header cut mid-record", [&] { cut(gl, 100); }, all},
        {"header byte flipped", [&] { flip(gl, 60); }, all},
        {"account file empty", [&] { spit(acd, ""); }, all},
        {"account file missing", [&] { fs::remove(acd); }, all},
        {"account file cut mid-record", [&] { cut(acd, 50); }, all},
        {"account key flipped", [&] { flip(acd, static_cast<size_t>(rent - 1) * 200); }, all},
        {"account key destroyed, account index missing",
         [&] { poke(acd, static_cast<size_t>(rent - 1) * 200, "??????"); fs::remove(aci); }, all},
        {"account category digit flipped", [&] { flip(acd, static_cast<size_t>(rent - 1) * 200 + 178); }, all},
        {"budget file empty", [&] { spit(bug, ""); }, all},
        {"budget file missing", [&] { fs::remove(bug); }, all},
        {"budget file cut mid-record", [&] { cut(bug, 64); }, all},
        {"budget byte flipped", [&] { flip(bug, 2 * 128 + 10); }, all},
        {"transaction file empty", [&] { spit(trd, ""); }, 0},
        {"transaction file missing", [&] { fs::remove(trd); }, 0},
        {"transaction file cut mid-record", [&] { cut(trd, 30); }, all - 1},
        {"transaction date flipped", [&] { flip(trd, 0); }, all - 1},
        {"transaction amount flipped", [&] { flip(trd, 64 + 17 + 7); }, all - 1},
        {"transaction description flipped", [&] { flip(trd, 2 * 64 + 30); }, all},
        {"transaction check number not a number", [&] { poke(trd, 3 * 64 + 55, std::string(7, '\xff') + "\xff"); }, all},
        {"account index empty", [&] { spit(aci, ""); }, all},
        {"account index missing", [&] { fs::remove(aci); }, all},
        {"account index cut mid-line", [&] { cut(aci, 7); }, all},
        {"account index byte flipped", [&] { flip(aci, 3); }, all},
        {"transaction index empty", [&] { spit(tri, ""); }, all},
        {"transaction index missing", [&] { fs::remove(tri); }, all},
        {"transaction index cut mid-slot", [&] { cut(tri, 9); }, all},
        {"transaction index byte flipped", [&] { flip(tri, 1); }, all},
        // the journal: pending and sound, cut short, flipped, not one at all
        {"journal pending", [&] { leave_pending_journal(work); }, all + 1},
        {"journal cut short", [&] { leave_pending_journal(work); cut(work / "REP.JNL", 20); }, all},
        {"journal byte flipped", [&] { leave_pending_journal(work); flip(work / "REP.JNL", 30); }, all},
        {"journal garbage", [&] { spit(work / "REP.JNL", "KESJNL01 not a journal at all"); }, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copy_dir(golden, work);
        c.plant();
        ASSERT_NE(differences(files_of(work), sound), "");
        // the check judges the damaged ledger (sound, damaged or refused) without failing itself
        const kestest::CommandResult judged = ledgercheck(work);
        EXPECT_TRUE(judged.output.find("LEDGER OK") != std::string::npos ||
                    judged.output.find("LEDGER DAMAGED") != std::string::npos ||
                    judged.output.find("LEDGER REFUSED") != std::string::npos)
            << judged.output;
        const kestest::CommandResult r = ledgerrepair(work, "--drop-unreadable");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(ledgercheck(work).status, 0) << ledgercheck(work).output << r.output;
        LedgerFiles F;
        OpenLedger L;
        ASSERT_NO_THROW(open_ledger_files(work, "REP", F, L)) << r.output;
        F.close();
        EXPECT_EQ(live_transactions(work), c.kept) << r.output;
        const kestest::CommandResult again = ledgerrepair(work);
        EXPECT_EQ(again.status, 0) << again.output;
        EXPECT_NE(again.output.find("nothing to repair"), std::string::npos) << again.output;
        for (const auto& e : fs::directory_iterator(work))
            if (e.is_directory()) fs::remove_all(e.path());
    }
}

// A purged month with a later entry in it (closed-month editing on) is no
// damage: the ledger checks, and the repair leaves it byte for byte. Damaged
// elsewhere, the repair keeps the purged amounts in the closed months.
TEST_F(Repair, PurgedMonthWithALaterEntryIsLeftAsItIs) {
    {
        LedgerFiles F;
        OpenLedger L;
        open_ledger_files(work, "REP", F, L);
        F.set_sync(false);
        purge_transactions(F, L, purge_limit_of_month(L, 1));
        tx(F, L, 1, 25, "401", "801", 17, "LATE JAN BILL", true);
        save_indexes(F, L);
    }
    ASSERT_EQ(ledgercheck(work).status, 0) << ledgercheck(work).output;
    const Files purged = files_of(work);
    kestest::CommandResult r = ledgerrepair(work);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("nothing to repair"), std::string::npos) << r.output;
    EXPECT_EQ(differences(files_of(work), purged), "");
    EXPECT_TRUE(backup_dir().empty());

    // damage that has nothing to do with the purge: the purged figures stay
    const int bank = record_of("801.00");
    edit_account(bank, [](AccountRecord& a) { a.current += 9; });
    edit_header([](LedgerHeader& h) { h.ledgerBalance += 4; });
    r = ledgerrepair(work);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(differences(files_of(work), purged), "") << r.output;
}

// --dry-run shows what the repair would change and changes nothing.
TEST_F(Repair, DryRunChangesNothing) {
    edit_account(record_of("401.00"), [](AccountRecord& r) { r.current += 1; });
    put16(work / "REP.GL", 59, 414);
    fs::remove(work / "REP.BUG");
    const Files damaged = files_of(work);
    const kestest::CommandResult r = ledgerrepair(work, "--dry-run");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("account 401.00: current-month activity 1.00 -> 0.00"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("header: account number range of EXPENSE 414..799 -> 400..799"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("REP.BUG: empty; rebuilt with zero budgets"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("nothing was changed (dry run)"), std::string::npos) << r.output;
    EXPECT_EQ(differences(files_of(work), damaged), "");
    for (const auto& e : fs::directory_iterator(work)) EXPECT_FALSE(e.is_directory()) << e.path();
}

// The repaired files keep the modes the owner gave them.
TEST_F(Repair, RepairedFilesKeepTheirModes) {
    edit_tri([](std::vector<TriSlot>& s) { s[2].older[0] = 1; });
    edit_account(record_of("401.00"), [](AccountRecord& r) { r.current += 1; });
    for (const auto& e : fs::directory_iterator(work)) fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write);
    const kestest::CommandResult r = ledgerrepair(work);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_NE(r.output.find("transaction index slot"), std::string::npos) << r.output;
    for (const char* f : {"REP.GL", "REP.ACD", "REP.BUG", "REP.TRD", "REP.ACI", "REP.TRI"}) {
        struct stat st {};
        ASSERT_EQ(::stat((work / f).c_str(), &st), 0) << f;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
    }
}

// The whole repair, the backup included, stopped at each write step in
// turn: the ledger is the damaged one or the repaired one, a backup folder
// under the backup name is always complete, and the next repair removes
// the hidden one a stop left and ends with the sound ledger.
TEST_F(Repair, WholeRepairStoppedAtEveryStepLeavesNoHalfBackup) {
    edit_account(record_of("401.00"), [](AccountRecord& r) { r.current += 1; });
    edit_tri([](std::vector<TriSlot>& s) { s[2].older[0] = 1; });
    fs::remove(work / "REP.BUG");
    const fs::path damagedDir = tmp.path / "damaged";
    copy_dir(work, damagedDir);
    const Files damaged = files_of(damagedDir);
    static int stopAt, steps;
    bool completed = false;
    int stoppedWithBackup = 0, stoppedInBackup = 0;
    for (stopAt = 1; stopAt < 300 && !completed; ++stopAt) {
        fs::remove_all(work);
        copy_dir(damagedDir, work);
        const pid_t pid = fork();
        if (pid == 0) {
            steps = 0;
            fault_injection::set_write_hook([](const char*) {
                if (++steps == stopAt) _exit(7);
            });
            repair_ledger(work, "REP", RepairOptions{}, [](const std::string&) {});
            _exit(0);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFEXITED(st));
        completed = WEXITSTATUS(st) == 0;
        // a folder under the backup name holds the damaged files whole
        bool hidden = false;
        for (const auto& e : fs::directory_iterator(work)) {
            if (!e.is_directory()) continue;
            const std::string f = e.path().filename().string();
            if (f.rfind("REP-BACKUP-", 0) == 0) {
                EXPECT_EQ(differences(files_of(e.path()), damaged), "") << "stopped at step " << stopAt;
                ++stoppedWithBackup;
            } else {
                EXPECT_TRUE(is_partial_backup_name(f, "REP")) << f;
                hidden = true;
            }
        }
        stoppedInBackup += hidden;
        Files now = files_of(work);
        // temporaries, and a missing file made empty for the batch, hold nothing
        for (auto it = now.begin(); it != now.end();)
            it = it->first.find("$$$") != std::string::npos || (it->second.empty() && !damaged.count(it->first))
                     ? now.erase(it)
                     : std::next(it);
        const bool old = differences(now, damaged).empty();
        if (!old) {
            // the repaired ledger, once a pending journal is completed
            LedgerFiles F;
            OpenLedger L;
            EXPECT_NO_THROW(open_ledger_files(work, "REP", F, L)) << "stopped at step " << stopAt;
        }
        // the next repair cleans up and ends sound
        const kestest::CommandResult r = ledgerrepair(work);
        EXPECT_EQ(r.status, 0) << "stopped at step " << stopAt << "\n" << r.output;
        if (hidden) {
            EXPECT_NE(r.output.find("an incomplete backup folder"), std::string::npos) << r.output;
        }
        for (const auto& e : fs::directory_iterator(work)) {
            if (e.is_directory()) {
                EXPECT_FALSE(is_partial_backup_name(e.path().filename().string(), "REP")) << e.path();
            }
            EXPECT_EQ(e.path().filename().string().find("$$$"), std::string::npos)
                << e.path().filename() << " left after the next repair, stopped at step " << stopAt;
        }
        EXPECT_EQ(ledgercheck(work).status, 0) << "stopped at step " << stopAt;
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(stoppedInBackup, 0);
    EXPECT_GT(stoppedWithBackup, 1);
}

// An account whose key is destroyed comes back whole: from the account
// index, or without it as the account of its category that transactions
// name and the chart lacks; its opening balance and description stay.
// Without its record it comes back as a recovered account of its category.
TEST_F(Repair, LostAccountKeysAndRecordsComeBack) {
    const int bank = record_of("801.00");
    for (bool withIndex : {true, false}) {
        SCOPED_TRACE(withIndex ? "with the account index" : "without the account index");
        copy_dir(golden, work);
        poke(work / "REP.ACD", static_cast<size_t>(bank - 1) * 200, "##@###");
        if (!withIndex) fs::remove(work / "REP.ACI");
        const kestest::CommandResult r = ledgerrepair(work);
        ASSERT_EQ(r.status, 0) << r.output;
        LedgerFiles F;
        OpenLedger L;
        open_ledger_files(work, "REP", F, L);
        const AccountRecord a = acct(F, L, "801");
        EXPECT_EQ(a.description, "BANK");
        EXPECT_NEAR(a.budgetOrOpening, 1250, 0.001);  // its own 1000.00 and its sub-account's 250.00
        EXPECT_EQ(live_transactions(work), 8);
        F.close();
        for (const auto& e : fs::directory_iterator(work))
            if (e.is_directory()) fs::remove_all(e.path());
    }
    // the record itself lost (the file cut before it): a recovered account
    // of the category, with what the category's total of opening balances
    // says it held
    copy_dir(golden, work);
    const int loan = record_of("901.00");
    fs::resize_file(work / "REP.ACD", static_cast<uintmax_t>(loan - 1) * 200);
    const kestest::CommandResult r = ledgerrepair(work);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("kept: 8 transaction(s)"), std::string::npos) << r.output;
    LedgerFiles F;
    OpenLedger L;
    open_ledger_files(work, "REP", F, L);
    const AccountRecord a = acct(F, L, "901");
    EXPECT_EQ(a.description, "RECOVERED 901.00");
    EXPECT_NEAR(a.budgetOrOpening, 400, 0.001);
}

// A ledger whose header was emptied opens from the keys once repaired.
TEST_F(Repair, LedgerWithoutItsHeaderOpensFromTheKeysOnceRepaired) {
    spit(work / "REP.GL", "");
    const kestest::CommandResult rep = ledgerrepair(work);
    ASSERT_EQ(rep.status, 0) << rep.output;
    EXPECT_NE(rep.output.find("header: rebuilt (title \"RECOVERED LEDGER\", year end 12-31-"), std::string::npos) << rep.output;
    EXPECT_NE(rep.output.find("2 closed month(s)"), std::string::npos) << rep.output;
    EXPECT_EQ(live_transactions(work), 8);
    const std::map<std::string, std::string> env = {{"KESTREL_DRIVES", "C=" + work.string()}};
    const kestest::RunResult r = kestest::run_script(kestest::bin_dir() / "KESTRL", work, "{Enter}REP{Enter}{snap}", env);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_GE(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].text(1, 1, 24), "LEDGER: RECOVERED LEDGER") << r.snaps[0].screen();
}

// The purged-month rule on figures written out by hand: accounts 1 (a main
// account) and 2 (its sub-account), three closed months.
TEST(PurgedMonths, TellsPurgedMonthsFromDamage) {
    auto account = [](int mainIndex, int64_t opening, std::array<int64_t, 4> ends, std::array<int64_t, 4> posted,
                      int stored, int onFile) {
        AccountHistory a;
        a.mainIndex = mainIndex;
        a.opening = opening;
        for (int m = 1; m <= 3; ++m) { a.monthEnd[m] = ends[m]; a.posted[m] = posted[m]; }
        a.storedClosedCount = stored;
        a.onFileClosedCount = onFile;
        return a;
    };
    struct Case {
        const char* name;
        AccountHistory main, sub;
        int through;
        bool any, mainCarried, subCarried;
    };
    const std::vector<Case> cases = {
        {"nothing purged: every month explained", account(0, 100, {0, 150, 150, 170}, {0, 50, 0, 20}, 2, 2),
         account(1, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0), 0, false, false, false},
        {"damage without a purge is no purge", account(0, 100, {0, 150, 999, 170}, {0, 50, 0, 20}, 2, 2),
         account(1, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0), 0, false, false, false},
        {"months 1 and 2 purged, the sub-account's count shows it",
         account(0, 100, {0, 150, 180, 200}, {0, 0, 0, 20}, 0, 0), account(1, 0, {0, 50, 80, 100}, {0, 0, 0, 20}, 3, 1),
         2, true, true, true},
        {"a later entry into a purged month", account(0, 100, {0, 150, 180, 200}, {0, 5, 0, 20}, 3, 2),
         account(1, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0), 2, true, true, false},
        {"purged, but nothing they posted remains unexplained",
         account(0, 100, {0, 100, 100, 100}, {0, 0, 0, 0}, 2, 0), account(1, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0), 0,
         true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<AccountHistory> a = {AccountHistory{}, c.main, c.sub};
        const PurgedMonths p = find_purged_months(a, 3);
        EXPECT_EQ(p.through, c.through);
        EXPECT_EQ(p.any, c.any);
        EXPECT_EQ(p.carries(1), c.mainCarried);
        EXPECT_EQ(p.carries(2), c.subCarried);
    }
    // a balance that is no number tells nothing: the purge ends at month 1
    std::vector<AccountHistory> a = {AccountHistory{}, account(0, 100, {0, 150, 0, 170}, {0, 0, 0, 20}, 3, 1)};
    a[1].monthEndReadable[2] = false;
    EXPECT_EQ(find_purged_months(a, 3).through, 1);
    // nothing closed, nothing purged
    EXPECT_EQ(find_purged_months(a, 0).through, 0);
    EXPECT_FALSE(find_purged_months(a, 0).any);
}

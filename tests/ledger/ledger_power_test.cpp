// Power loss: every file operation of an update is recorded (writes,
// flushes, renames, removals), and the files are rebuilt as a power cut at
// each point of it could leave them: what was flushed to disk, plus any
// prefix of what was not. Every such ledger must open sound, as before the
// update or as after it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "ledger/chart.h"
#include "ledger/check.h"
#include "ledger/close.h"
#include "ledger/purge.h"
#include "ledger/store.h"
#include "tests/support/test_ledger.h"

using namespace kes;
using namespace kes::test;
namespace fs = std::filesystem;
using fault_injection::IoEvent;
using fault_injection::IoKind;

namespace {

std::vector<IoEvent> g_events;
void record_io(const IoEvent& e) { g_events.push_back(e); }

using Files = std::map<std::string, std::string>;  // file name -> bytes

Files read_dir(const fs::path& dir) {
    Files m;
    for (auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        m[e.path().filename().string()] = s.str();
    }
    return m;
}

void write_dir(const fs::path& dir, const Files& files) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (auto& [name, data] : files) std::ofstream(dir / name, std::ios::binary) << data;
}

std::string name_of(const std::string& path) { return fs::path(path).filename().string(); }

// Whether event i is on disk at a cut after event `cut`: a file's contents
// once that name is flushed, a rename or removal once its directory is.
bool durable(const std::vector<IoEvent>& ev, size_t i, size_t cut) {
    const IoEvent& e = ev[i];
    for (size_t j = i + 1; j < cut; ++j) {
        const IoEvent& f = ev[j];
        if ((e.kind == IoKind::Create || e.kind == IoKind::Write) && f.kind == IoKind::Sync && f.path == e.path)
            return true;
        if ((e.kind == IoKind::Rename || e.kind == IoKind::Unlink) && f.kind == IoKind::SyncDir &&
            fs::path(f.path).lexically_normal() == fs::path(e.path).parent_path().lexically_normal())
            return true;
    }
    return false;
}

void apply(Files& files, const IoEvent& e) {
    switch (e.kind) {
        case IoKind::Create: files[name_of(e.path)] = e.data; break;
        case IoKind::Write: {
            std::string& f = files[name_of(e.path)];
            const size_t end = static_cast<size_t>(e.offset) + e.data.size();
            if (f.size() < end) f.resize(end, '\0');
            f.replace(static_cast<size_t>(e.offset), e.data.size(), e.data);
            break;
        }
        case IoKind::Rename: {
            auto it = files.find(name_of(e.path));
            // a name whose contents never reached the disk arrives empty
            const std::string data = it == files.end() ? std::string() : it->second;
            if (it != files.end()) files.erase(it);
            files[name_of(e.to)] = data;
            break;
        }
        case IoKind::Unlink: files.erase(name_of(e.path)); break;
        case IoKind::Sync:
        case IoKind::SyncDir: break;
    }
}

// The files a power cut after event `cut` leaves when the first `prefix`
// of the operations not yet on disk did get there.
Files after_power_cut(const Files& before, const std::vector<IoEvent>& ev, size_t cut, size_t prefix) {
    Files files = before;
    size_t unsynced = 0;
    for (size_t i = 0; i < cut; ++i) {
        if (ev[i].kind == IoKind::Sync || ev[i].kind == IoKind::SyncDir) continue;
        if (durable(ev, i, cut) || unsynced++ < prefix) apply(files, ev[i]);
    }
    return files;
}

size_t unsynced_count(const std::vector<IoEvent>& ev, size_t cut) {
    size_t n = 0;
    for (size_t i = 0; i < cut; ++i)
        if (ev[i].kind != IoKind::Sync && ev[i].kind != IoKind::SyncDir && !durable(ev, i, cut)) ++n;
    return n;
}

std::multiset<std::string> descriptions(LedgerFiles& F, OpenLedger& L) {
    std::multiset<std::string> s;
    for (int r = 1; r <= L.transactionSlots; ++r)
        if (L.transactionDays[r] > 0) s.insert(F.read_transaction(r).description);
    return s;
}

struct Operation {
    const char* name;
    bool closedJanuary;  // runs on the ledger with January closed
    void (*run)(LedgerFiles&, OpenLedger&);
    bool (*isNew)(LedgerFiles&, OpenLedger&);
};

}  // namespace

TEST(LedgerPowerLoss, EveryCutOfEntryCloseAndPurgeOpensAsBeforeOrAfter) {
    TempDir tpl, closedTpl, run, cut;
    {
        LedgerFiles F;
        OpenLedger L;
        make_ledger(tpl.path, "PW", F, L);
        add(F, L, "800", 100);
        add(F, L, "500", 1200);
        add(F, L, "400");
        for (int i = 1; i <= 4; ++i) tx(F, L, 1, i, "500", "800", i);
    }
    write_dir(closedTpl.path, read_dir(tpl.path));
    {
        LedgerFiles F;
        OpenLedger L;
        OpenOptions o;
        o.sync = false;
        open_ledger_files(closedTpl.path, "PW", F, L, o);
        close_month(F, L);
        tx(F, L, 2, 10, "500", "800", 3, "KEPT");
    }
    const Operation ops[] = {
        {"transaction", false, [](LedgerFiles& F, OpenLedger& L) { tx(F, L, 1, 20, "400", "800", 2.5, "NEW"); },
         [](LedgerFiles& F, OpenLedger& L) { return descriptions(F, L).count("NEW") == 1; }},
        {"month close", false, [](LedgerFiles& F, OpenLedger& L) { close_month(F, L); },
         [](LedgerFiles&, OpenLedger& L) { return closed_months(L) == 1; }},
        {"purge", true,
         [](LedgerFiles& F, OpenLedger& L) { purge_transactions(F, L, purge_limit_of_month(L, 1)); },
         [](LedgerFiles& F, OpenLedger& L) { return descriptions(F, L) == std::multiset<std::string>{"KEPT"}; }},
    };
    for (const Operation& op : ops) {
        SCOPED_TRACE(op.name);
        write_dir(run.path, read_dir(op.closedJanuary ? closedTpl.path : tpl.path));
        Files before;
        {
            LedgerFiles F;
            OpenLedger L;
            open_ledger_files(run.path, "PW", F, L);  // with its flushes, as the programs run
            before = read_dir(run.path);              // as the open left them
            g_events.clear();
            fault_injection::set_io_hook(record_io);
            op.run(F, L);
            fault_injection::set_io_hook(nullptr);
        }
        const std::vector<IoEvent> ev = g_events;
        ASSERT_GT(ev.size(), 5u);
        int sawOld = 0, sawNew = 0;
        for (size_t c = 0; c <= ev.size(); ++c) {
            for (size_t p = 0, n = unsynced_count(ev, c); p <= n; ++p) {
                write_dir(cut.path, after_power_cut(before, ev, c, p));
                LedgerFiles F;
                OpenLedger L;
                OpenOptions o;
                o.sync = false;
                ASSERT_NO_THROW(open_ledger_files(cut.path, "PW", F, L, o)) << "cut " << c << " prefix " << p;
                ASSERT_EQ(join(check_ledger(F, L)), "") << "cut " << c << " prefix " << p;
                (op.isNew(F, L) ? sawNew : sawOld)++;
                if (c == ev.size() && p == n) {
                    EXPECT_TRUE(op.isNew(F, L)) << "everything on disk";
                }
            }
        }
        EXPECT_GT(sawOld, 0);
        EXPECT_GT(sawNew, 0);
    }
}

// A commit writes each run of adjacent records of a file with one write,
// and flushes every file it wrote, and only those, before the journal goes.
TEST(LedgerPowerLoss, ACommitWritesEachRunOnceAndFlushesTheFilesItWrote) {
    TempDir d;
    {
        LedgerFiles F;
        OpenLedger L;
        make_ledger(d.path, "RW", F, L);
        add(F, L, "800", 100);
        add(F, L, "500", 1200);
        for (int i = 1; i <= 6; ++i) tx(F, L, 1, i, "500", "800", i);
        tx(F, L, 2, 10, "500", "800", 3, "KEPT");
        close_month(F, L);
    }
    LedgerFiles F;
    OpenLedger L;
    open_ledger_files(d.path, "RW", F, L);
    g_events.clear();
    fault_injection::set_io_hook(record_io);
    // slots 1..6 freed: one run of the transaction file
    EXPECT_EQ(purge_transactions(F, L, purge_limit_of_month(L, 1)), 6);
    fault_injection::set_io_hook(nullptr);
    std::map<std::string, std::vector<std::pair<long long, long long>>> writes;  // file -> [from, to)
    std::set<std::string> synced;
    bool journalGone = false;
    for (const IoEvent& e : g_events) {
        const std::string n = name_of(e.path);
        if (e.kind == IoKind::Write && n.find(".JNL") == std::string::npos) {
            EXPECT_FALSE(journalGone) << n;
            writes[n].push_back({e.offset, e.offset + static_cast<long long>(e.data.size())});
        }
        if (e.kind == IoKind::Sync && !journalGone) synced.insert(n);
        if (e.kind == IoKind::Unlink && n == "RW.JNL") journalGone = true;
    }
    EXPECT_TRUE(journalGone);
    ASSERT_EQ(writes["RW.TRD"].size(), 1u);
    EXPECT_EQ(writes["RW.TRD"][0], (std::pair<long long, long long>{0, 6 * kTransactionLength}));
    for (const auto& [file, runs] : writes) {
        for (const auto& a : runs)
            for (const auto& b : runs) EXPECT_NE(a.second, b.first) << file << ": two writes of one run";
        EXPECT_EQ(synced.count(file), 1u) << file << " written but not flushed before the journal went";
    }
    for (const char* random : {"RW.GL", "RW.ACD", "RW.BUG", "RW.TRD"}) {
        if (!writes.count(random)) {
            EXPECT_EQ(synced.count(random), 0u) << random << " flushed with nothing written";
        }
    }
    EXPECT_EQ(writes.count("RW.BUG"), 0u);
}

// The demo books: sound, balanced, the same bytes every time, put in place
// whole, and written by kestrel-demo where it is told.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "ledger/chart.h"
#include "ledger/check.h"
#include "ledger/files.h"
#include "ledger/newset.h"
#include "ledger/store.h"
#include "crash_harness.h"
#include "tests/support/test_ledger.h"
#include "reports/figures.h"
#include "tools/demo.h"
#include "tests/support/script_run.h"

using namespace kes;
using namespace kes::test;
namespace fs = std::filesystem;

namespace {

const char* const kExt[] = {".GL", ".ACD", ".BUG", ".TRD", ".ACI", ".TRI"};

std::string bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a shell command line; returns its exit status and standard output.
int run(const std::string& cmd, std::string* out = nullptr) {
    const kestest::CommandResult r = kestest::run_command(cmd, false);
    if (out) *out = r.output;
    return r.status;
}

std::string quoted(const fs::path& p) {
    std::string q = "'";
    for (char c : p.string()) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

TEST(DemoBooks, SoundAndBalancedWithEveryKindOfEntry) {
    TempDir d;
    const DemoSummary s = make_demo_ledger(d.path, false);
    EXPECT_EQ(s.closedMonths, 9);
    EXPECT_GE(s.accounts, 35);
    EXPECT_GE(s.transactions, 380);

    LedgerFiles F;
    OpenLedger L;
    OpenOptions o;
    o.readOnly = true;
    open_ledger_files(d.path, "DEMO", F, L, o);
    EXPECT_EQ(join(check_ledger(F, L)), "");
    EXPECT_EQ(L.accountCount, s.accounts);
    EXPECT_EQ(L.closedMonths, 9);
    EXPECT_NEAR(L.ledgerBalance, 0, 0.005);

    // the trial balance agrees in every month, with and without sub-accounts
    const Chart chart = load_chart(F, L);
    const MonthView m = month_view(L);
    for (int p = 1; p <= m.current + 1; ++p)
        for (bool subs : {true, false}) {
            const TrialBalance tb = trial_balance(chart, p, m, subs);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(tb.debit[k], tb.credit[k], 0.005) << "month " << p << " column " << k;
                EXPECT_GT(tb.debit[k], 0) << "month " << p << " column " << k;
            }
        }

    // every category has main accounts and sub-accounts; one is inactive
    std::set<int> categories, withSubs;
    int inactive = 0;
    for (const ChartEntry& e : chart) {
        categories.insert(e.category);
        if (!e.is_main()) withSubs.insert(e.category);
        if (e.record.inactiveMonth != 0) {
            ++inactive;
            EXPECT_EQ(e.number, 49000);
        }
    }
    EXPECT_EQ(categories, (std::set<int>{1, 2, 3, 4}));
    EXPECT_GE(withSubs.size(), 3u);
    EXPECT_EQ(inactive, 1);

    // GST splits, one-sided entries, cheques and transactions in every month
    int gst = 0, oneSided = 0, cheques = 0;
    std::set<int> months;
    for (int r = 1; r <= L.transactionSlots; ++r) {
        if (L.transactionDays[r] <= 0) continue;
        const TransactionRecord t = F.read_transaction(r);
        months.insert(std::stoi(t.date.substr(0, 2)));
        if (t.firstKey == "910.00" || t.secondKey == "910.00") ++gst;
        if (t.firstKey.empty() != t.secondKey.empty()) ++oneSided;
        if (t.checkNumber > 0) ++cheques;
    }
    EXPECT_GT(gst, 100);
    EXPECT_EQ(oneSided, 3);
    EXPECT_GT(cheques, 50);
    EXPECT_EQ(months.size(), 11u);
}

TEST(DemoBooks, SameBytesEveryTimeAndAnExistingDemoIsLeftAlone) {
    TempDir a, b;
    make_demo_ledger(a.path, false);
    make_demo_ledger(b.path, false);
    for (const char* e : kExt) {
        const std::string x = bytes(a.path / (std::string("DEMO") + e));
        EXPECT_FALSE(x.empty()) << e;
        EXPECT_EQ(x, bytes(b.path / (std::string("DEMO") + e))) << e;
    }
    // nothing but the six files is left behind
    int files = 0;
    for (auto& f : fs::directory_iterator(a.path)) (void)f, ++files;
    EXPECT_EQ(files, 6);

    const std::string before = bytes(a.path / "DEMO.TRD");
    EXPECT_THROW(make_demo_ledger(a.path, false), std::runtime_error);
    EXPECT_EQ(bytes(a.path / "DEMO.TRD"), before);
}

// Stopped part way (at the first steps, at steps spread over the writing and
// at every one of the last steps, where the set is put in place), the
// directory holds no DEMO at all, where the demo can then be written, or
// the whole sound one.
TEST(DemoBooks, StoppedPartWayLeavesNoDemoOrTheWholeOne) {
    CrashCase c;
    c.name = "demo books";
    c.prepare = [](const fs::path&) {};
    c.operate = [](const fs::path& d) { make_demo_ledger(d, false); };
    c.view = [](const fs::path& d) -> std::string {
        const std::string v = new_set_view(d, "DEMO");
        if (v.rfind("<no ledger", 0) != 0) return v;
        if (!fs::is_empty(d)) return "FAULT: files left beside no DEMO";
        try {
            make_demo_ledger(d, false);
        } catch (const std::exception& e) {
            return std::string("FAULT: the demo cannot be written afterwards: ") + e.what();
        }
        return v + " (then written whole)";
    };
    run_crash_case(c);
}

// kestrel-demo into a directory with a blank in its name: made, checked by
// ledgercheck, a settings file with GST beside it; a second run changes
// nothing, and a settings file already there is kept.
TEST(DemoBooks, KestrelDemoWritesWhereItIsTold) {
    TempDir d;
    const fs::path dir = d.path / "my books" / "demo";
    std::string out;
    ASSERT_EQ(run(quoted(KES_KESTREL_DEMO) + " " + quoted(dir), &out), 0) << out;
    EXPECT_NE(out.find("Demo ledger DEMO written"), std::string::npos) << out;
    ASSERT_EQ(run(quoted(KES_LEDGERCHECK) + " " + quoted(dir) + " DEMO", &out), 0) << out;
    EXPECT_EQ(out.rfind("LEDGER OK: DEMO", 0), 0u) << out;
    const std::string settings = bytes(dir / "KEST.DAT");
    EXPECT_NE(settings.find("\"10\",\"910.00\""), std::string::npos) << settings;

    const std::string trd = bytes(dir / "DEMO.TRD");
    ASSERT_EQ(run(quoted(KES_KESTREL_DEMO) + " " + quoted(dir), &out), 0);
    EXPECT_NE(out.find("already"), std::string::npos) << out;
    EXPECT_EQ(bytes(dir / "DEMO.TRD"), trd);

    const fs::path other = d.path / "other";
    fs::create_directories(other);
    std::ofstream(other / "KEST.DAT") << "MINE";
    ASSERT_EQ(run(quoted(KES_KESTREL_DEMO) + " " + quoted(other), &out), 0) << out;
    EXPECT_EQ(bytes(other / "KEST.DAT"), "MINE");
    EXPECT_TRUE(ledger_exists(other, "DEMO"));

    EXPECT_EQ(run(quoted(KES_KESTREL_DEMO) + " a b 2>/dev/null"), 2);
}

// A DEMO whose header file is missing or empty is a damaged ledger:
// kestrel-demo says so, fails, and writes nothing over its other files.
TEST(DemoBooks, KestrelDemoNeverWritesOverAPartialDemo) {
    for (const bool removeHeader : {true, false}) {
        SCOPED_TRACE(removeHeader ? "header missing" : "header empty");
        TempDir d;
        make_demo_ledger(d.path, false);
        if (removeHeader) fs::remove(d.path / "DEMO.GL");
        else std::ofstream(d.path / "DEMO.GL", std::ios::trunc);
        std::map<std::string, std::string> before;
        for (auto& f : fs::directory_iterator(d.path)) before[f.path().filename().string()] = bytes(f.path());
        EXPECT_THROW(make_demo_ledger(d.path, false), std::runtime_error);
        const kestest::CommandResult r =
            kestest::run_command(quoted(KES_KESTREL_DEMO) + " " + quoted(d.path), true);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("nothing was written"), std::string::npos) << r.output;
        std::map<std::string, std::string> after;
        for (auto& f : fs::directory_iterator(d.path)) after[f.path().filename().string()] = bytes(f.path());
        EXPECT_TRUE(after == before);
    }
}

// make run first, then make demo: the settings the first run wrote have GST
// off. kestrel-demo keeps them and says how to turn GST on; the keys it
// names do so through the real programs.
TEST(DemoBooks, KestrelDemoSaysWhenTheSettingsHaveGstOff) {
    TempDir home;
    ASSERT_EQ(kestest::run_script(kestest::bin_dir() / "KESTRL", home.path, "").status, 0);
    const std::string firstRun = bytes(home.path / "KEST.DAT");
    ASSERT_FALSE(firstRun.empty());
    std::string out;
    ASSERT_EQ(run(quoted(KES_KESTREL_DEMO) + " " + quoted(home.path), &out), 0) << out;
    EXPECT_NE(out.find("GST is off"), std::string::npos) << out;
    EXPECT_NE(out.find("CHOICES, Alt+F2"), std::string::npos) << out;
    EXPECT_EQ(bytes(home.path / "KEST.DAT"), firstRun);
    // said again when the books are there already
    ASSERT_EQ(run(quoted(KES_KESTREL_DEMO) + " " + quoted(home.path), &out), 0) << out;
    EXPECT_NE(out.find("GST is off"), std::string::npos) << out;

    const kestest::RunResult r = kestest::run_script(
        kestest::bin_dir() / "KESTRL", home.path,
        "{Enter}DEMO{Enter}{Space}UOC{A-F2}{Enter}G{C-Y}10{Enter}910.00{Enter}",
        {{"KESTREL_CLOCK", "2026-11-20 10:00:00"}});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_NE(bytes(home.path / "KEST.DAT").find("-1,\"10.00\",\"910.00\""), std::string::npos)
        << bytes(home.path / "KEST.DAT");
    // now on: nothing to say
    ASSERT_EQ(run(quoted(KES_KESTREL_DEMO) + " " + quoted(home.path), &out), 0) << out;
    EXPECT_EQ(out.find("GST is off"), std::string::npos) << out;

    // a fresh directory gets GST on and no note; an empty settings file
    // (the first-run values) is GST off
    TempDir fresh, empty;
    ASSERT_EQ(run(quoted(KES_KESTREL_DEMO) + " " + quoted(fresh.path), &out), 0) << out;
    EXPECT_EQ(out.find("GST is off"), std::string::npos) << out;
    std::ofstream(empty.path / "KEST.DAT").close();
    ASSERT_EQ(run(quoted(KES_KESTREL_DEMO) + " " + quoted(empty.path), &out), 0) << out;
    EXPECT_NE(out.find("GST is off"), std::string::npos) << out;
    EXPECT_EQ(bytes(empty.path / "KEST.DAT"), "");
}

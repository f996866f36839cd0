// Benchmark, in two parts measured in the same run.
//
// In-process: a full ledger built through the ledger store, then, timed,
// library calls inside this one process with drive C set to the ledger
// directory: opening it and producing the trial balance and the balance
// sheet to a disk file. No program start, no hand-over, no path lookup
// beyond C:\. Reports are appended to their file (as on DOS), so each timed
// run starts without the report files (removed outside the timing).
//
// Whole processes: what the user waits for, the real programs of build/bin
// started from the keys (whole_process.cpp).
//
// Every figure is the median of repeated runs; the files are in the page
// cache: this times the programs, not the disk.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "ledger/ledger_list.h"
#include "console/state.h"
#include "ledger/chart.h"
#include "ledger/store.h"
#include "platform/console.h"
#include "console/report_engine.h"
#include "reports/module.h"
#include "bench/whole_process.h"
#include "console/settings.h"
#include "launcher/start.h"
#include "platform/dos.h"
#include "platform/printer.h"
#include "tools/sample_ledger.h"

using namespace kes;
using Clock = std::chrono::steady_clock;

namespace {

// Keys for the report prompts of the in-process runs: a poll (timeout 0)
// finds none waiting, a prompt takes the next one.
class KeyQueue : public ConsoleBackend {
public:
    std::deque<int> keys;
    void present(const ScreenCells&) override {}
    int read_key(int timeout, const ScreenCells&) override {
        if (timeout == 0) return kNoKey;
        if (keys.empty()) {
            std::fprintf(stderr, "kes_bench: a report asked for more keys than the bench gives\n");
            std::exit(2);
        }
        const int k = keys.front();
        keys.pop_front();
        return k;
    }
    void beep() override {}
    std::string save_state() override { return {}; }
    void restore_state(const std::string&) override {}
    void shutdown() override {}
};

// The state block as a first start leaves it (start values, fixed tables,
// first-run settings), with drive C mapped to dir as the home and ledger
// directory and the printer file there.
void start_state(const std::filesystem::path& dir) {
    StateBlock& s = state();
    s = StateBlock{};
    fill_start_values(s);
    fill_fixed_tables(s);
    read_settings_main(s, dir);  // no KEST.DAT there: the first-run values
    dos_configure("C=" + dir.string());
    dos_set_drive(2);
    dos_change_dir("C:\\");
    s.currentDrive = 3;
    s.homeDir = "C:\\";
    printer_set_home(dir.string());
}

double median_ms(int runs, const std::function<void()>& f, const std::function<void()>& untimed = {}) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        if (untimed) untimed();
        const auto a = Clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}
}  // namespace

int main() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kes_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    start_state(dir);
    // the books of the heavy operations, each BIG in its own directory
    bench::HeavyBooks heavy;
    {
        struct Books { fs::path bench::HeavyBooks::*dir; const char* name; int transactions, closed; };
        const Books made[] = {{&bench::HeavyBooks::purge, "purge", 1200, 10},
                              {&bench::HeavyBooks::close, "close", 1200, 4},
                              {&bench::HeavyBooks::nextYear, "year", 1200, 12},
                              {&bench::HeavyBooks::import, "import", 700, 4}};
        for (const Books& b : made) {
            heavy.*b.dir = dir / "books" / b.name;
            fs::create_directories(heavy.*b.dir);
            LedgerFiles build;
            auto L = std::make_unique<OpenLedger>();
            make_sample_ledger(heavy.*b.dir, build, *L, 1993, 300, b.transactions, b.closed);
        }
    }
    {
        LedgerFiles build;
        const auto a = Clock::now();
        make_sample_ledger(dir, build, state(), 1993, 300, 1200, 4);
        std::printf("build ledger (300 accounts, 1200 transactions, 4 months closed): %.1f ms\n",
                    std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    }
    state().ledgerDir = "C:\\";
    auto queue = std::make_unique<KeyQueue>();
    KeyQueue& q = *queue;
    Console::get().set_backend(std::move(queue));
    const OpenLedger pristine = state();
    const int runs = 21;
    static LedgerFiles F;
    auto open = [&] {
        F.close();
        static_cast<OpenLedger&>(state()) = pristine;
        open_ledger_files(dir, "BIG", F, state());
        reports_module_load(F);
        select_all_accounts();
    };
    auto to_disk = [&](bool trial, int p) {
        state().outputDevice = kDeviceDisk;
        q.keys.push_back(kKeyEnter);
        for (char c : std::string(trial ? "TB" : "BS")) q.keys.push_back(c);
        q.keys.push_back(kKeyEnter);
        q.keys.push_back(kKeyEnter);
        report() = ReportContext{};
        if (trial) run_trial_balance(p);
        else run_balance_sheet(p);
    };
    // as the reports module does it: the state block carries the indexes
    // over the hand-over, so the module opens the four files and loads its
    // module-wide values
    auto module_open = [&] {
        F.close();
        F.open(dir, "BIG");
        F.load_images();
        reports_module_load(F);
        select_all_accounts();
    };
    auto fresh_reports = [&] {
        fs::remove(dir / "TB.TXT");
        fs::remove(dir / "BS.TXT");
    };
    const double tOpen = median_ms(runs, open);
    const double tModuleOpen = median_ms(runs, module_open);
    const int C = state().currentMonth;
    const double tTb = median_ms(runs, [&] { to_disk(true, C); }, fresh_reports);
    const auto tbSize = static_cast<long long>(fs::file_size(dir / "TB.TXT"));
    const double tTbClosed = median_ms(runs, [&] { to_disk(true, 2); }, fresh_reports);
    const double tBs = median_ms(runs, [&] { to_disk(false, C); }, fresh_reports);
    const auto bsSize = static_cast<long long>(fs::file_size(dir / "BS.TXT"));
    const double tModuleOpenTb = median_ms(runs, [&] { module_open(); to_disk(true, C); }, fresh_reports);
    const double tOpenTb = median_ms(runs, [&] { open(); to_disk(true, C); }, fresh_reports);
    // a ledger view: the list of one account followed along its chains, and
    // the running balance above its oldest entry (every entry's record read)
    int busiest = 0, busiestSize = 0, sparse = 0, sparseSize = 1 << 30;
    for (int p = 1; p <= live_account_count(state()); ++p) {
        const int n = static_cast<int>(build_list(state(), ListKind::Merged, list_accounts(state(), ListKind::Merged, p)).size());
        if (n > busiestSize) { busiest = p; busiestSize = n; }
        if (n > 0 && n < sparseSize) { sparse = p; sparseSize = n; }
    }
    auto view = [&](int pos) {
        LedgerList l(F, state(), ListKind::Merged, pos);
        volatile double b = l.balance_before(0);
        (void)b;
    };
    const double tViewBusy = median_ms(runs, [&] { view(busiest); });
    const double tViewSparse = median_ms(runs, [&] { view(sparse); });
    const double tAll = median_ms(runs, [&] { LedgerList l(F, state(), ListKind::AllTransactions, 0); });
    std::printf("In-process (library calls in this process, drive C at the ledger directory), median of %d runs:\n", runs);
    std::printf("  open ledger (store, verified)  %8.3f ms\n", tOpen);
    std::printf("  open in the reports module     %8.3f ms\n", tModuleOpen);
    std::printf("  trial balance (current month)  %8.3f ms\n", tTb);
    std::printf("  trial balance (closed month)   %8.3f ms\n", tTbClosed);
    std::printf("  balance sheet (current month)  %8.3f ms\n", tBs);
    std::printf("  module open + trial balance    %8.3f ms\n", tModuleOpenTb);
    std::printf("  verified open + trial balance  %8.3f ms  (aim: well under 10 ms)\n", tOpenTb);
    std::printf("  ledger view, %4d entries        %8.3f ms\n", busiestSize, tViewBusy);
    std::printf("  ledger view, %4d entries        %8.3f ms\n", sparseSize, tViewSparse);
    std::printf("  list of all transactions       %8.3f ms\n", tAll);
    std::printf("  report file sizes: TB.TXT %lld bytes, BS.TXT %lld bytes\n", tbSize, bsSize);
    struct rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak memory of this bench process (max RSS): %ld KiB\n", ru.ru_maxrss);
    F.close();
    std::fflush(stdout);
    auto openTbOnce = [&] {
        fresh_reports();
        const auto a = Clock::now();
        open();
        to_disk(true, C);
        return std::chrono::duration<double, std::milli>(Clock::now() - a).count();
    };
    const int status = bench::whole_process(dir, openTbOnce, static_cast<std::uintmax_t>(tbSize),
                                            static_cast<std::uintmax_t>(bsSize), heavy);
    F.close();
    // KES_BENCH_KEEP=1 leaves the books and key scripts for a closer look
    if (const char* keep = std::getenv("KES_BENCH_KEEP"); keep && *keep == '1')
        std::printf("kept %s\n", dir.c_str());
    else
        fs::remove_all(dir);
    return status;
}

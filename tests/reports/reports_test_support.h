// In-process screen tests: a console backend fed from a key list, and the
// state block set up as the launcher and main module leave it.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>

#include "console/report_engine.h"
#include "console/screen.h"
#include "console/settings.h"
#include "console/state.h"
#include "launcher/start.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/printer.h"
#include "reports/module.h"
#include "tests/reports/ledger_builder.h"
#include "tests/support/script_run.h"

namespace kes::testing_reports {

struct KeysExhausted : std::runtime_error {
    KeysExhausted() : std::runtime_error("keys exhausted") {}
};

class QueueBackend : public ConsoleBackend {
public:
    std::deque<int> keys;
    int beeps = 0;
    void present(const ScreenCells&) override {}
    // a poll (timeout 0) finds no key waiting; keys go to the prompts
    int read_key(int timeout, const ScreenCells&) override {
        if (timeout == 0) return kNoKey;
        if (keys.empty()) {
            if (std::getenv("REPORTS_TEST_DUMP"))
                for (int r = 0; r < kRows; ++r) {
                    std::string line;
                    for (int c = 0; c < kCols; ++c) line += static_cast<char>(Console::get().at(r, c).ch);
                    std::fprintf(stderr, "%2d|%s\n", r + 1, line.c_str());
                }
            throw KeysExhausted();
        }
        const int k = keys.front();
        keys.pop_front();
        return k;
    }
    void beep() override { ++beeps; }
    std::string save_state() override { return {}; }
    void restore_state(const std::string&) override {}
    void shutdown() override {}
};

// Installs a fresh queue backend and returns it.
inline QueueBackend& use_queue_console() {
    auto b = std::make_unique<QueueBackend>();
    QueueBackend& ref = *b;
    Console::get().set_backend(std::move(b));
    return ref;
}
inline void type(QueueBackend& q, const std::string& text) {
    for (char c : text) q.keys.push_back(static_cast<unsigned char>(c));
}

// The state block with the fixed tables and first-run settings; drive C
// maps dir, which is the home and the ledger directory.
inline void setup_state(const std::string& hostDir) {
    StateBlock& s = state();
    s = StateBlock{};
    fill_start_values(s);
    fill_fixed_tables(s);
    select_colour_table(s);
    s.subAccountBlankMain = -1;
    s.reportBrowse = -1;
    s.printerType = 1;
    s.reportBodyLines = 53;
    s.reportTopMargin = 3;
    s.reportBottomMargin = 3;
    dos_configure("C=" + hostDir);
    dos_set_drive(2);
    dos_change_dir("C:\\");
    s.currentDrive = 3;
    s.homeDir = "C:\\";
    printer_set_home(hostDir);  // the printer file LPT1.PRN goes there
}

inline std::string screen_row(int row) {
    std::string out;
    for (int c = 0; c < kCols; ++c) out += static_cast<char>(Console::get().at(row - 1, c).ch);
    return out;
}

// The small ledger opened as the reports module opens it, every account
// selected, the keys taken from a queue.
struct SmallLedgerReports : ::testing::Test {
    kestest::TempDir dir;
    LedgerFiles F;
    QueueBackend* q = nullptr;
    void SetUp() override {
        setup_state(dir.path.string());
        make_small_ledger(dir.path, F, state());
        state().ledgerDir = "C:\\";
        q = &use_queue_console();
        browse() = BrowseBuffer{};
        reports_module_load(F);
        select_all_accounts();
    }
};

}  // namespace kes::testing_reports

// The demo books in a home directory mapped as drive C (ledger DEMO in
// C:\DATA, current month October), the settings of a first run with GST on
// at 10 per cent into 910.00, and runs of the launcher on them.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "ledger/chart.h"
#include "ledger/check.h"
#include "ledger/files.h"
#include "ledger/store.h"
#include "tests/support/script_run.h"
#include "tools/demo.h"

namespace test_books {

namespace fs = std::filesystem;

// KEST.DAT items; `options` is the line of switches (notation, sound,
// printer, blank main, check number, main account posting, browse,
// closed-month editing, margin, month-first dates).
inline std::string settings(const std::string& options = "53,3,3,0,-1,1,-1,0,-1,-1,0,0,-1") {
    return "7\r\n0\r\n66\r\n60\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n" + options +
           "\r\n0,-1,\"10\",\"910.00\",\"$$\",\"\"\r\n";
}

// Opens DEMO through the ledger dialogue up to the main menu.
inline const std::string kOpen = "C:\\DATA{Enter}DEMO{Enter}{Space}";

struct Books {
    kestest::TempDir home;
    fs::path data() const { return home.path / "DATA"; }
    explicit Books(const std::string& kestDat = settings()) {
        fs::create_directory(data());
        kes::make_demo_ledger(data(), false);
        kestest::write_file(home.path / "KEST.DAT", kestDat);
    }
    kestest::RunResult run(const std::string& keys, const std::string& clock = "2026-10-15 09:05:00") const {
        return kestest::run_script(kestest::bin_dir() / "KESTRL", home.path, keys,
                                   {{"KESTREL_DRIVES", "C=" + home.path.string()},
                                    {"KESTREL_CLOCK", clock},
                                    {"KESTREL_PRINTER", (home.path / "printer.out").string()}});
    }
    // The faults check_ledger finds, joined ("" when sound).
    std::string faults() const {
        kes::LedgerFiles F;
        kes::OpenLedger L;
        kes::OpenOptions o;
        o.readOnly = true;
        o.verify = false;
        kes::open_ledger_files(data(), "DEMO", F, L, o);
        std::string out;
        for (const std::string& f : kes::check_ledger(F, L)) out += f + "\n";
        return out;
    }
};

}  // namespace test_books

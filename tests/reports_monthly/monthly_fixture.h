// The ledger of the monthly and year-to-date report tests, made through the
// ledger store and closed month by month, and the in-process set-up of the
// reports module over it.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "console/report_engine.h"
#include "console/state.h"
#include "ledger/close.h"
#include "ledger/files.h"
#include "ledger/ledger_state.h"
#include "reports/module.h"
#include "tests/reports/ledger_builder.h"
#include "tests/reports/report_pages.h"
#include "tests/reports/reports_test_support.h"
#include "tests/support/script_run.h"

namespace kes::testing_monthly {

using namespace kes::testing_reports;

// Year JAN..DEC 1993, months closed through the store's close_month.
//   101.00 SALES  budget 1200      101.01 SHOP budget 600
//   401.00 RENT   budget 2400      450.00 POSTAGE budget 120 (added in May)
//   801.00 BANK   opening 1000     850.00 SAFE opening 300 (added in May)
//   901.00 LOAN   opening 400      999.00 ACCUMULATED NET INCOME
// Months 1..4 closed, May current; transactions:
//   01-05 BANK<-SHOP 100   01-07 BANK<-SALES 20   01-10 RENT<-BANK 50
//   02-03 BANK<-SHOP 30    02-15 RENT<-BANK 50
//   03-04 BANK<-SALES 40   03-20 RENT<-BANK 50
//   04-02 BANK<-SHOP 60    04-12 LOAN<-BANK 100
//   05-03 POSTAGE<-BANK 10 05-06 BANK<-SHOP 70
//   06-01 RENT<-BANK 50    06-02 BANK<-SALES 5
void make_monthly_ledger(const std::filesystem::path& dir, LedgerFiles& F, OpenLedger& L);

// The state block over a ledger in a scratch directory (drive C), the
// queue console and the module's values loaded.
struct Books {
    kestest::TempDir dir;
    LedgerFiles F;
    QueueBackend* q = nullptr;
    explicit Books(bool make = true);
    // after the ledger changed: the module's values again, every account
    // selected
    void reload();
    // The lines of a report run by `run` to the disk file NAME.TXT: the
    // keys answer the file dialogue and the title prompt. The leading type
    // codes are left out.
    template <class Run>
    std::vector<std::string> disk(const std::string& name, Run run) {
        state().outputDevice = kDeviceDisk;
        std::filesystem::remove(dir.path / (name + ".TXT"));
        q->keys.push_back(kKeyEnter);
        type(*q, name);
        q->keys.push_back(kKeyEnter);
        q->keys.push_back(kKeyEnter);
        report() = ReportContext{};
        run();
        return read_report(name);
    }
    std::vector<std::string> read_report(const std::string& name) const;
};

}  // namespace kes::testing_monthly

// The report output engine as the reports call it: page geometry on paper
// and the title prompt, on ledgers made through the store.
#include <gtest/gtest.h>

#include "console/report_engine.h"
#include "ledger/store.h"
#include "reports/module.h"
#include "tests/reports/ledger_builder.h"
#include "tests/reports/report_pages.h"
#include "tests/reports/reports_test_support.h"
#include "tests/support/script_run.h"

using namespace kes;
using namespace kes::testing_reports;

namespace {


std::string key_of(int main, int sub) {
    char k[16];
    std::snprintf(k, sizeof k, "%03d.%02d", main, sub);
    return k;
}

struct Books {
    kestest::TempDir dir;
    LedgerFiles F;
    QueueBackend* q = nullptr;
    Books() {
        setup_state(dir.path.string());
        create_ledger(dir.path, "NEW", new_ledger_spec("NEW BOOKS", 12, 31, 93), F, state());
        F.set_sync(false);
        state().ledgerDir = "C:\\";
        q = &use_queue_console();
        browse() = BrowseBuffer{};
    }
    // the report to NAME.TXT on disk: its lines, the type codes in front dropped
    // unselected: index positions left out of the selection
    std::vector<std::string> disk_report(bool trial, int p, const std::vector<int>& unselected = {}) {
        reports_module_load(F);
        select_all_accounts();
        for (int pos : unselected) state().accountSelected[static_cast<size_t>(pos)] = 0;
        return disk_lines(*q, dir.path, trial ? "TB" : "BS", [&] {
            if (trial) run_trial_balance(p);
            else run_balance_sheet(p);
        });
    }
};

void set_geometry(int pageLength, int textLength) {
    StateBlock& s = state();
    s.reportBodyLines = static_cast<int16_t>(textLength - 7);
    s.reportTopMargin = static_cast<int16_t>((pageLength - textLength) / 2);
    s.reportBottomMargin = static_cast<int16_t>(pageLength - textLength - s.reportTopMargin);
}

}  // namespace

// Every printed page is exactly the page length, whatever the allowed
// geometry: the heading after the top margin, the footer at the foot, even
// when a group of lines kept together is longer than a page's body.
TEST(ReportPages, EveryGeometryKeepsThePageLength) {
    struct Geometry { int page, text; };
    const Geometry geometries[] = {{20, 8}, {20, 9}, {20, 10}, {20, 11}, {20, 20}, {66, 60}, {12, 8}};
    Books b;
    for (int g = 0; g < 5; ++g) {
        add(b.F, state(), key_of(810 + g, 0), 0, "GROUP");
        for (int k = 1; k <= 3; ++k) add(b.F, state(), key_of(810 + g, k), 5.0 * k, "PART");
    }
    add(b.F, state(), key_of(101, 0), 0, "SALES");
    add(b.F, state(), key_of(401, 0), 0, "RENT");
    add(b.F, state(), key_of(901, 0), 50, "LOAN");
    for (const Geometry& geo : geometries) {
        for (bool trial : {true, false}) {
            SCOPED_TRACE(std::to_string(geo.page) + "/" + std::to_string(geo.text) + (trial ? " trial" : " sheet"));
            set_geometry(geo.page, geo.text);
            const std::vector<std::string> lines = b.disk_report(trial, 1);
            if (lines.size() % static_cast<size_t>(geo.page) != 0) {
                ADD_FAILURE() << lines.size() << " lines";
                continue;
            }
            const int top = state().reportTopMargin, bottom = state().reportBottomMargin;
            const std::string rule(trial ? 131 : 79, '=');
            for (size_t o = 0; o < lines.size(); o += static_cast<size_t>(geo.page)) {
                SCOPED_TRACE("page at line " + std::to_string(o));
                EXPECT_EQ(lines[o + static_cast<size_t>(top) + 1], rule);
                // the footer at the foot; only a page too short for the
                // sub-title and a line runs one line into its bottom margin
                const std::string pageText = "page " + std::to_string(o / static_cast<size_t>(geo.page) + 1);
                size_t foot = o + static_cast<size_t>(geo.page) - 1;
                while (foot > o && !(lines[foot].size() >= pageText.size() &&
                                     lines[foot].substr(lines[foot].size() - pageText.size()) == pageText))
                    --foot;
                const size_t want = o + static_cast<size_t>(geo.page - bottom - 1);
                const bool short_body = trial && geo.text - 7 < 2;
                EXPECT_TRUE(foot == want || (short_body && foot == want + 1)) << foot - o;
                EXPECT_EQ(lines[foot - 1], rule);
            }
            // nothing is lost: the totals close the report
            if (trial) {
                bool totals = false;
                for (const std::string& l : lines) totals = totals || l.find("===========  ===========") != std::string::npos;
                EXPECT_TRUE(totals);
            }
        }
    }
}

// Esc at the report title: no printer codes and no file are left behind;
// the codes come with the report itself.
TEST(ReportTitle, EscWritesNothing) {
    Books b;
    StateBlock& s = state();
    s.printerSetupCodes = "\x1b@";
    s.printerNormalCode = 18;
    s.printerCompressedCode = 15;
    reports_module_load(b.F);
    select_all_accounts();
    s.outputDevice = kDeviceDisk;
    b.q->keys.push_back(kKeyEnter);
    type(*b.q, "ESCAPED");
    b.q->keys.push_back(kKeyEnter);
    b.q->keys.push_back(kKeyEsc);
    report() = ReportContext{};
    run_balance_sheet(1);
    EXPECT_TRUE(b.q->keys.empty());
    EXPECT_FALSE(std::filesystem::exists(b.dir.path / "ESCAPED.TXT"));
    // to the printer
    const std::filesystem::path lpt = b.dir.path / "LPT1.PRN";
    std::filesystem::remove(lpt);
    s.outputDevice = kDevicePrinter;
    s.printerType = 4;  // OTHER: no port test
    b.q->keys.push_back(kKeyEsc);
    report() = ReportContext{};
    run_balance_sheet(1);
    EXPECT_TRUE(b.q->keys.empty());
    EXPECT_TRUE(!std::filesystem::exists(lpt) || kestest::read_file(lpt).empty());
    // a report that goes ahead starts with them
    s.outputDevice = kDeviceDisk;
    b.q->keys.push_back(kKeyEnter);
    type(*b.q, "KEPT");
    b.q->keys.push_back(kKeyEnter);
    b.q->keys.push_back(kKeyEnter);
    report() = ReportContext{};
    run_balance_sheet(1);
    EXPECT_EQ(kestest::read_file(b.dir.path / "KEPT.TXT").substr(0, 3), "\x1b@\x12");
}

// A sub-account printed while its main account is not (a partial selection)
// shows its whole number; under its own main account line the main number
// is blanked as before.
TEST(ReportLines, SubAccountWithoutItsMainAccountKeepsItsNumber) {
    Books b;
    add(b.F, state(), "801.00", 100, "BANK");
    const int petty = add(b.F, state(), "880.00", 0, "PETTY CASH");
    add(b.F, state(), "880.01", 20, "PETTY CASH OLD TIN");
    auto has = [](const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    };
    for (bool trial : {false, true}) {
        SCOPED_TRACE(trial ? "trial" : "sheet");
        const std::vector<std::string> all = b.disk_report(trial, 1);
        EXPECT_TRUE(has(all, "   .01 PETTY CASH OLD TIN"));
        EXPECT_TRUE(has(all, "880 PETTY CASH"));
        if (trial) continue;  // the trial balance lists every account
        const std::vector<std::string> part = b.disk_report(trial, 1, {petty});
        EXPECT_TRUE(has(part, "880.01 PETTY CASH OLD TIN"));
        EXPECT_FALSE(has(part, "   .01 PETTY CASH OLD TIN"));
        EXPECT_TRUE(has(part, "801 BANK"));
    }
}

// A disk report's file name goes through the same checks: a name that holds
// a directory or a wildcard is refused with message 36, never dropped.
TEST(ReportFile, NamesThatAreNoFileNamesAreRefused) {
    Books b;
    reports_module_load(b.F);
    select_all_accounts();
    state().outputDevice = kDeviceDisk;
    for (const char* name : {"A/B", "A\\B", "R*"}) {
        SCOPED_TRACE(name);
        b.q->keys = {kKeyEnter};
        type(*b.q, name);
        b.q->keys.push_back(kKeyEnter);
        report() = ReportContext{};
        EXPECT_THROW(run_balance_sheet(1), KeysExhausted);
        EXPECT_EQ(screen_row(25).substr(0, 31), "INVALID FILENAME SPECIFICATION.");
    }
    for (const auto& e : std::filesystem::directory_iterator(b.dir.path))
        EXPECT_NE(e.path().extension(), ".TXT") << e.path();
}

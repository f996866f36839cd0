// Trial balance and balance sheet: figures over the records, and the lines
// of a small ledger compared with text written out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "ledger/chart.h"
#include "ledger/money.h"
#include "ledger/store.h"
#include "console/report_engine.h"
#include "reports/figures.h"
#include "reports/module.h"
#include "reports/periods.h"
#include "tests/reports/ledger_builder.h"
#include "tests/reports/report_pages.h"
#include "tests/reports/reports_test_support.h"
#include "tests/support/script_run.h"

using namespace kes;
using namespace kes::testing_reports;

namespace {

// A trial balance (to TB.TXT) or balance sheet (to BS.TXT) of the ledger in
// the state block, written to a disk file in dir; its lines without the
// type code in front.
std::vector<std::string> report_lines(QueueBackend& q, const std::filesystem::path& dir, bool trial, int p) {
    return disk_lines(q, dir, trial ? "TB" : "BS", [&] {
        if (trial) run_trial_balance(p);
        else run_balance_sheet(p);
    });
}

struct ReportsSmallLedger : SmallLedgerReports {
    std::vector<std::string> disk_report(bool trial, int p) { return report_lines(*q, dir.path, trial, p); }
};

std::string tb_amounts(bool credit, const char* b, const char* c, const char* e) {
    std::string out;
    for (const char* v : {b, c, e}) {
        std::string f = std::string(13 - std::string(v).size(), ' ') + v;
        out += credit ? std::string(13, ' ') + f : f + std::string(13, ' ');
    }
    return out;
}

TEST_F(ReportsSmallLedger, TrialBalanceLinesAsLaidOut) {
    const std::vector<std::string> lines = disk_report(true, 1);
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[0], "");  // the top margin after the type code
    EXPECT_EQ(lines[3], std::string(45, ' ') + "JANUARY Trial Balance for SMALL BOOKS/1993");
    EXPECT_EQ(lines[5], std::string(52, ' ') + "BEGINNING                  CURRENT                   ENDING");
    EXPECT_EQ(lines[6], "    NUMBER     ACCOUNT DESCRIPTION     TO           FROM         TO           FROM         TO           FROM         ");
    const std::string d30 = std::string(25, ' ');
    const std::vector<std::string> want = {
        "    101 SALES" + d30 + "   ",
        "       .00 SALES" + d30 + tb_amounts(true, "0.00 ", "20.00 ", "20.00 "),
        "       .01 SHOP " + std::string(25, ' ') + tb_amounts(true, "0.00 ", "100.00 ", "100.00 "),
        "       .02 WEB  " + std::string(25, ' ') + tb_amounts(true, "0.00 ", "0.00 ", "0.00 "),
        "    401 RENT " + std::string(25, ' ') + "   " + tb_amounts(false, "0.00 ", "50.00 ", "50.00 "),
        "    801 BANK " + std::string(25, ' ') + "   " + tb_amounts(false, "1000.00 ", "70.00 ", "1070.00 "),
        "    901 LOAN " + std::string(25, ' ') + "   " + tb_amounts(true, "400.00 ", "0.00 ", "400.00 "),
        "    999 ACCUMULATED NET INCOME" + std::string(8, ' ') + "   " + tb_amounts(true, "0.00 ", "0.00 ", "0.00 "),
        std::string(41, ' ') + "  ===========  ===========  ===========  ===========  ===========  ===========",
        std::string(41, ' ') + "     1000.00       400.00       120.00       120.00      1120.00       520.00 ",
    };
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[8 + i], want[i]) << "line " << i;
    EXPECT_EQ(lines[8 + want.size()], "");
    EXPECT_EQ(lines[61].substr(0, 5), "=====");
}

TEST_F(ReportsSmallLedger, BalanceSheetLinesAsLaidOut) {
    const std::vector<std::string> lines = disk_report(false, 1);
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[3], std::string(19, ' ') + "JANUARY Balance Sheet for SMALL BOOKS/1993");
    EXPECT_EQ(lines[5], "    NUMBER     ACCOUNT DESCRIPTION            AMOUNT");
    const std::vector<std::string> want = {
        "   ASSET ( 800 to 899)",
        "    801 BANK" + std::string(26, ' ') + "   " + "    1070.00  ",
        std::string(42, ' ') + "===========  ",
        std::string(28, ' ') + "SUM ASSETS" + std::string(3, ' ') + "    1070.00 ",
        "",
        "   LIABILITY ( 900 to 999)",
        "    901 LOAN" + std::string(26, ' ') + "   " + "     400.00  ",
        "    999 ACCUMULATED NET INCOME" + std::string(8, ' ') + "   " + "       0.00  ",
        std::string(42, ' ') + "===========  ",
        std::string(28, ' ') + "SUM LIABILITY" + "     400.00 ",
        "",
        "",
        std::string(30, ' ') + "NET INCOME       70.00 ",
        "",
        std::string(9, ' ') + "SUM LIABILITIES PLUS NET INCOME      470.00 ",
    };
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[7 + i], want[i]) << "line " << i;
}

TEST_F(ReportsSmallLedger, MonthCasesClosedCurrentAndAfter) {
    close_month(F, state());
    const Chart chart = load_chart(F, state());
    const MonthView m = month_view(state());
    ASSERT_EQ(m.current, 2);
    const AccountRecord& sales = chart[0].record;
    const AccountRecord& bank = chart[4].record;
    struct Case { int p; const AccountRecord* r; int cat; double b, c, e; };
    const Case cases[] = {
        {1, &sales, 1, 0, 120, 120}, {2, &sales, 1, 120, 30, 150}, {3, &sales, 1, 150, 0, 150},
        {1, &bank, 3, 1000, 70, 1070}, {2, &bank, 3, 1070, 30, 1100}, {3, &bank, 3, 1100, 0, 1100},
    };
    for (const Case& c : cases) {
        const TbFigures f = trial_balance_figures(*c.r, c.cat, c.p, m);
        EXPECT_DOUBLE_EQ(f.beginning, c.b) << c.p;
        EXPECT_DOUBLE_EQ(f.current, c.c) << c.p;
        EXPECT_DOUBLE_EQ(f.ending, c.e) << c.p;
    }
    EXPECT_DOUBLE_EQ(balance_at(bank, 1, m), 1070);
    EXPECT_DOUBLE_EQ(balance_at(bank, 2, m), 1100);
    // residual line gone once the main account's own posting is matched
    const TrialBalance tb = trial_balance(chart, 2, m, true);
    int residuals = 0;
    for (const TbRow& r : tb.rows) residuals += r.kind == TbRow::Residual;
    EXPECT_EQ(residuals, 1);  // SALES' own 20.00 is in its beginning
    // with the year closed, month 12 is a closed month and the balance
    // sheet shows the balance brought forward
    for (int i = 2; i <= 12; ++i) close_month(F, state());
    const MonthView closed = month_view(state());
    EXPECT_TRUE(closed.yearClosed);
    const Chart c2 = load_chart(F, state());
    EXPECT_DOUBLE_EQ(balance_at(c2[4].record, 12, closed), c2[4].record.broughtForward);
    const TbFigures f12 = trial_balance_figures(c2[4].record, 3, 12, closed);
    EXPECT_DOUBLE_EQ(f12.beginning, 1100);
    EXPECT_DOUBLE_EQ(f12.current, 0);
}

TEST_F(ReportsSmallLedger, SelectionFilesMergeByAccountNumber) {
    Selection& sel = state().accountSelected;
    sel[2] = 0;  // 101.01 unselected
    sel[5] = 0;  // 801.00 unselected
    const std::string saved = selection_text(state(), sel, module().accountCount);
    EXPECT_EQ(saved.substr(0, 29), "10100,-1\r\n10101,0\r\n10102,-1\r\n");
    // accounts added after the save keep their flags; lines of accounts no
    // longer on file are skipped
    add(F, state(), "101.03", 0, "NEW SUB");
    add(F, state(), "850.00", 0, "NEW ASSET");
    reports_module_load(F);
    sel[4] = 0;  // 101.03, not in the file: stays unselected
    const std::string withGone = "10100,-1\r\n10101,0\r\n10102,-1\r\n10150,0\r\n40100,-1\r\n80100,0\r\n";
    merge_selection(state(), sel, module().accountCount, withGone + "90100,0\r\n");
    const Selection& s = sel;
    EXPECT_EQ(s[1], -1);
    EXPECT_EQ(s[2], 0);
    EXPECT_EQ(s[4], 0);   // 101.03 kept
    EXPECT_EQ(s[5], -1);  // 401.00
    EXPECT_EQ(s[6], 0);   // 801.00
    EXPECT_EQ(s[7], -1);  // 850.00 kept
    EXPECT_EQ(s[8], 0);   // 901.00
}

TEST(ReportsPeriods, CalendarAndMonthMenuItems) {
    OpenLedger L;
    L.februaryDays = 28;
    L.fiscalStartDay = 31;  // January 31
    const MonthDay s2 = fiscal_month_start(L, 2);
    EXPECT_EQ(s2.month, 2);
    EXPECT_EQ(s2.day, 28);
    EXPECT_EQ(fiscal_month_start(L, 4).day, 30);
    const MonthDay e1 = fiscal_month_end(L, 1);
    EXPECT_EQ(e1.month, 2);
    EXPECT_EQ(e1.day, 27);
    L.fiscalStartDay = 1;
    EXPECT_EQ(fiscal_month_end(L, 2).day, 28);
    EXPECT_EQ(fiscal_month_end(L, 12).month, 12);
    EXPECT_EQ(fiscal_month_end(L, 12).day, 31);
    L.fiscalStartDay = month_start_days(28)[7];  // July 1
    EXPECT_EQ(fiscal_month_start(L, 7).month, 1);
    L.closedMonths = 11;
    EXPECT_EQ(period_items(L, PeriodReport::TrialBalance).months, 13);
    EXPECT_EQ(period_items(L, PeriodReport::BalanceSheet).months, 12);
    EXPECT_EQ(period_items(L, PeriodReport::CompareBudgets).months, 12);
    EXPECT_TRUE(period_items(L, PeriodReport::CompareBudgets).yearToDate);
    L.closedMonths = 12;
    EXPECT_EQ(period_items(L, PeriodReport::TrialBalance).months, 12);
    EXPECT_FALSE(period_items(L, PeriodReport::CompareBudgets).yearToDate);
    EXPECT_EQ(period_item_text("MARCH", 3), "HMARCH");
    EXPECT_EQ(period_item_text("AUGUST", 8), "TAUGUST");
    EXPECT_EQ(period_item_text("MAY", 5), "MMAY");
    EXPECT_EQ(period_item_text("JULY", 13), "XNEXT YEAR");
}

// Totals against sums computed independently from the records.
TEST(ReportsTotals, RandomLedgerAgreesWithIndependentSums) {
    kestest::TempDir dir;
    setup_state(dir.path.string());
    LedgerFiles F;
    make_big_ledger(dir.path, F, state(), 7, 120, 400, 3);
    const Chart chart = load_chart(F, state());
    const MonthView m = month_view(state());
    std::mt19937 rng(3);
    for (int p = 1; p <= m.current + 1; ++p) {
        double debit[3] = {0, 0, 0}, credit[3] = {0, 0, 0};
        for (const ChartEntry& e : chart) {
            if (!e.is_main()) continue;
            const TbFigures f = trial_balance_figures(e.record, e.category, p, m);
            double* t = credit_side(e.category) ? credit : debit;
            t[0] += f.beginning; t[1] += f.current; t[2] += f.ending;
        }
        for (bool subs : {true, false}) {
            const TrialBalance tb = trial_balance(chart, p, m, subs);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(tb.debit[i], debit[i], 0.005) << p << subs;
                EXPECT_NEAR(tb.credit[i], credit[i], 0.005) << p << subs;
            }
        }
        if (p > m.current) continue;
        // balance sheet: every main account, or a sub-account whose main
        // account is not selected, counts once
        Selection sel{};
        for (size_t i = 1; i <= chart.size(); ++i) sel[i] = (rng() % 4) ? -1 : 0;
        for (bool subs : {true, false}) {
            double sums[5] = {0, 0, 0, 0, 0};
            bool mainSelected = false;
            for (const ChartEntry& e : chart) {
                const bool sel_ = selected(sel, e.position);
                if (e.is_main()) mainSelected = sel_;
                if (!sel_ || (!subs && !e.is_main())) continue;
                if (!e.is_main() && mainSelected) continue;
                sums[e.category] += balance_at(e.record, p, m);
            }
            const BalanceSheet bs = balance_sheet(chart, state(), sel, p, m, subs);
            EXPECT_NEAR(bs.assets, sums[3], 0.005);
            EXPECT_NEAR(bs.liabilities, sums[4], 0.005);
            EXPECT_NEAR(bs.netIncome, sums[1] - sums[2], 0.005);
        }
    }
}

std::string key_of(int main, int sub) {
    char k[16];
    std::snprintf(k, sizeof k, "%03d.%02d", main, sub);
    return k;
}

// A new ledger in dir as the state block's ledger, ready for the reports.
struct NewBooks {
    kestest::TempDir dir;
    LedgerFiles F;
    QueueBackend* q = nullptr;
    NewBooks() {
        setup_state(dir.path.string());
        create_ledger(dir.path, "NEW", new_ledger_spec("NEW BOOKS", 12, 31, 93), F, state());
        F.set_sync(false);
        state().ledgerDir = "C:\\";
        q = &use_queue_console();
    }
    std::vector<std::string> report(bool trial, int p) {
        reports_module_load(F);
        select_all_accounts();
        return report_lines(*q, dir.path, trial, p);
    }
};

// A group total that does not fit on the page goes to the next one, which
// keeps its length; some number of leading accounts puts it there.
TEST(ReportsPages, GroupTotalAtAPageBreakKeepsThePageLength) {
    bool brokeAtGroupTotal = false;
    for (int singles = 0; singles < 4; ++singles) {
        SCOPED_TRACE(singles);
        NewBooks b;
        for (int i = 0; i < singles; ++i) add(b.F, state(), key_of(800 + i, 0), 10, "SINGLE");
        for (int g = 0; g < 14; ++g) {
            add(b.F, state(), key_of(810 + g, 0), 0, "GROUP");
            add(b.F, state(), key_of(810 + g, 1), 5, "PART");
        }
        const std::vector<std::string> lines = b.report(false, 1);
        expect_pages(lines, 80);
        ASSERT_GE(lines.size(), 2u * 66);
        if (lines[66 + 7] == std::string(42, ' ') + "-----------  ") brokeAtGroupTotal = true;
    }
    EXPECT_TRUE(brokeAtGroupTotal);
}

// The first inactive account on what would be the last body line of a page:
// the legend leaves it no room, so it opens the next page, whose footer
// carries the legend.
TEST(ReportsPages, LegendDueOnTheLastBodyLineStartsANewPage) {
    NewBooks b;
    for (int i = 1; i <= 60; ++i) add(b.F, state(), key_of(400 + i, 0), 0, "EXPENSE");
    // 452.00 is the 52nd account line: the 53rd body line after the sub-title
    const int rec = record_of_position(state(), lookup_account_key(state(), "452.00"));
    AccountRecord r = b.F.read_account(rec);
    r.inactiveMonth = 1;
    b.F.write_account(rec, r);
    const std::vector<std::string> lines = b.report(true, 1);
    expect_pages(lines, 132);
    ASSERT_EQ(lines.size(), 2u * 66);
    const std::string legend = "  * indicates an inactive account.";
    EXPECT_EQ(lines[58].substr(0, 15), "    451 EXPENSE");
    EXPECT_EQ(lines[59], "");
    EXPECT_EQ(lines[60], "");
    EXPECT_EQ(lines[66 + 8].substr(0, 15), "  * 452 EXPENSE");
    EXPECT_EQ(lines[66 + 9].substr(0, 15), "    453 EXPENSE");
    EXPECT_EQ(lines[66 + 60], legend);
}

// A full chart: every printed page of both reports keeps its length, and
// the 132-column report overflows the browse buffer and still ends with its
// totals in the last part browsed.
TEST(ReportsPages, ThreeHundredAccountsOnPaperAndInBrowse) {
    NewBooks b;
    b.F.close();
    LedgerFiles& F = b.F;
    make_big_ledger(b.dir.path, F, state(), 11, 300, 600, 2);
    reports_module_load(F);
    EXPECT_EQ(module().accountCount, 300);
    const int C = current_fiscal_month(state());
    ASSERT_EQ(C, 3);
    for (int p : {1, C, C + 1}) {
        SCOPED_TRACE(p);
        expect_pages(b.report(true, p), 132);
        if (p <= C) expect_pages(b.report(false, p), 80);
    }
    state().outputDevice = kDeviceScreen;
    for (int i = 0; i < 8; ++i) {
        b.q->keys.push_back(' ');  // PRESS <space bar> after REPORT TOO BIG, or a beep in the last view
        b.q->keys.push_back(kKeyEnter);
    }
    report() = ReportContext{};
    run_trial_balance(C);
    ASSERT_TRUE(browse().active);
    const int n = browse().lines();
    ASSERT_GE(n, 2);
    EXPECT_LT(n, 250);  // the last part only
    EXPECT_EQ(browse().line(n - 2), std::string(41, ' ') + "  ===========  ===========  ===========  ===========  ===========  ===========");
    EXPECT_EQ(browse().line(n - 1).substr(0, 41), std::string(41, ' '));
    EXPECT_EQ(browse().line(n - 1).size(), 41u + 6 * 13);
}

}  // namespace

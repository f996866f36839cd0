// The year-to-date tables: the month columns from the close's width table,
// the 80- or 132-column choice, the numbers-only form, and the active-from
// month 0 written back as 1.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ledger/chart.h"
#include "ledger/store.h"
#include "reports/ytd.h"
#include "tests/ledger/crash_harness.h"
#include "tests/reports_monthly/monthly_fixture.h"

using namespace kes;
using namespace kes::testing_monthly;

namespace {

std::string sp(int n) { return std::string(static_cast<size_t>(n), ' '); }
std::string r(const std::string& text, int w) { return sp(w - static_cast<int>(text.size())) + text; }

TEST(YtdGeometry, WidthsAndPlacesFromTheMonthsAndTheWidthTable) {
    // One geometry and the months that lead to it. W is the sum of widths plus 9 for the Y-T-D
    // column, as in 7 + 9 + 9 + 9 = 34. In every case amountColumn is indent + 9 + description,
    // for instance 2 + 9 + 30 = 41. The label column lies 12 before it, or at 0 when there are no
    // descriptions.
    struct Case {
        const char* what;
        int closedMonths;
        std::vector<int> extra;  // width-table entries of months 1..
        bool screen;
        std::vector<int> widths;
        int W, width, description, indent, amountColumn, labelColumn;
    };
    const Case cases[] = {
        {"C = 1", 0, {}, false, {9, 9}, 27, 80, 30, 6, 45, 33},
        {"C = 2", 1, {}, false, {7, 9, 9}, 34, 80, 30, 2, 41, 29},
        // W = 41 is above the 39 that 80 columns leave beside the descriptions
        {"C = 3", 2, {}, false, {7, 7, 9, 9}, 41, 132, 30, 25, 64, 52},
        {"C = 3 on the screen", 2, {}, true, {7, 7, 9, 9}, 41, 132, 30, 1, 40, 28},
        {"a month of 8 digits", 1, {3}, false, {10, 9, 9}, 37, 80, 30, 1, 40, 28},
        {"closed year", 12, {}, false, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, 93, 132, 28, 0, 37, 25},
        {"closed year, 8 digits in seven months", 12, {3, 3, 3, 3, 3, 3, 3}, false,
         {10, 10, 10, 10, 10, 10, 10, 7, 7, 7, 7, 7}, 114, 132, 0, 8, 17, 0},
        {"the same on the screen", 12, {3, 3, 3, 3, 3, 3, 3}, true,
         {10, 10, 10, 10, 10, 10, 10, 7, 7, 7, 7, 7}, 114, 132, 0, 8, 17, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenLedger L;
        L.closedMonths = static_cast<int16_t>(c.closedMonths);
        // The overflow table is indexed by month number, so the entry for January goes to index 1.
        // An entry of 3 widens a closed month from 7 to 10.
        for (size_t m = 0; m < c.extra.size(); ++m) L.digitOverflow[m + 1] = static_cast<int16_t>(c.extra[m]);
        // The current month is the one after the last closed, held at 12 once the year is closed:
        // two closed months give {3, 2, false}, twelve give {12, 12, true}.
        MonthView mv{c.closedMonths >= 12 ? 12 : c.closedMonths + 1, c.closedMonths, c.closedMonths >= 12};
        const YtdColumns cols = ytd_columns(mv, L.digitOverflow);
        // This must stop the test on a mismatch, because the loop below uses cols.n to index the
        // expected widths. In the open years tested, the count is the closed months plus two, for
        // the current month and the one after it.
        ASSERT_EQ(cols.n, static_cast<int>(c.widths.size()));
        for (int m = 1; m <= cols.n; ++m) EXPECT_EQ(cols.width[static_cast<size_t>(m)], c.widths[static_cast<size_t>(m - 1)]) << m;
        const YtdGeometry g = ytd_geometry(cols, c.screen);
        EXPECT_EQ(g.monthsWidth, c.W);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.description, c.description);
        EXPECT_EQ(g.numbersOnly, c.description == 0);
        EXPECT_EQ(g.indent, c.indent);
        EXPECT_EQ(g.amountColumn, c.amountColumn);
        EXPECT_EQ(g.labelColumn, c.labelColumn);
    }
    // pan stops: groups of columns beside the fixed 40 of C = 3 on the
    // screen (39 columns left): 7 + 7 + 9 + 9, then the Y-T-D column
    OpenLedger L;
    L.closedMonths = 2;
    const YtdColumns cols = ytd_columns({3, 2, false}, L.digitOverflow);
    EXPECT_EQ(ytd_pan_stops(cols, ytd_geometry(cols, true)), (std::vector<int>{40, 72}));
    // The month view passed here decides the columns, so the 2 still standing in L.closedMonths
    // has no effect on this table.
    const YtdColumns year = ytd_columns({12, 12, true}, L.digitOverflow);
    // closed year on the screen: 1 + 9 + 28 fixed, five 7-wide months a group
    EXPECT_EQ(ytd_pan_stops(year, ytd_geometry(year, true)), (std::vector<int>{38, 73, 108}));
}

// Seven months with category totals above 9,999,999 closed: the close
// stores 3 extra digits for them, the table needs 132 columns and leaves
// no room for descriptions.
TEST(YtdTable, MonthTotalsOverTenMillionGiveTheNumbersOnlyForm) {
    Books b(false);
    OpenLedger& L = state();
    create_ledger(b.dir.path, "BIG", new_ledger_spec("BIG BOOKS", 12, 31, 93), b.F, L);
    b.F.set_sync(false);
    add(b.F, L, "401.00", 0, "COSTS");
    add(b.F, L, "801.00", 0, "BANK");
    for (int m = 1; m <= 12; ++m) {
        char date[8];
        std::snprintf(date, sizeof date, "%02d-10", m);
        // Eleven postings of 999999.99 make 10,999,999.89, which rounds to the eight digits of
        // 11000000. From August on a single posting of 100 keeps the month at normal width.
        for (int i = 0; i < (m <= 7 ? 11 : 1); ++i) post(b.F, L, date, "401.00", "801.00", m <= 7 ? 999999.99 : 100);
        const MonthCloseResult res = close_month(b.F, L);
        EXPECT_EQ(res.digits, m <= 7 ? 3 : 0) << m;
        EXPECT_EQ(res.widthWarning, m <= 7) << m;
    }
    b.reload();
    const std::vector<std::string> lines = b.disk("BIG", [] { run_ytd(YtdKind::IncomeExpense); });
    ASSERT_EQ(lines.size(), 66u);
    const std::string heading = sp(17) + "      JAN " + "      FEB " + "      MAR " + "      APR " + "      MAY " +
                                "      JUN " + "      JUL " + "   AUG " + "   SEP " + "   OCT " + "   NOV " + "   DEC " +
                                "   Y-T-D";
    // Seven months of 10 columns, five of 7 and a Y-T-D of 9 make 114. The year's 77000499 with
    // its sign place exactly fills the last column.
    auto months = [](const char* big, const char* small, const char* ytd) {
        std::string s;
        for (int m = 0; m < 7; ++m) s += r(big, 10);
        for (int m = 0; m < 5; ++m) s += r(small, 7);
        return s + r(ytd, 9);
    };
    auto rule = [](char c) {
        std::string s = sp(17);
        for (int m = 0; m < 7; ++m) s += " " + std::string(9, c);
        for (int m = 0; m < 5; ++m) s += " " + std::string(6, c);
        return s + " " + std::string(8, c);
    };
    // The yearly figure is summed from exact amounts and rounded once: 7 * 10,999,999.89 + 500 =
    // 77,000,499.23. Adding the rounded months would give 77000500 instead. A category without
    // accounts keeps its heading but gets a notice in place of a total.
    const std::vector<std::string> want = {
        sp(8) + "INCOME ( 100 to 399)",
        sp(12) + "No accounts on file.",
        "",
        sp(8) + "EXPENSE ( 400 to 799)",
        sp(8) + "  401    " + months("11000000 ", "100 ", "77000499 "),
        rule('='),
        "SUM EXPENSE      " + months("11000000 ", "100 ", "77000499 "),
        "",
        "NET INCOME       " + months("11000000-", "100-", "77000499-"),
    };
    EXPECT_EQ(lines[3], sp(45) + "Income & Expense Report for BIG BOOKS/1993");
    EXPECT_EQ(lines[5], heading);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[7 + i], want[i]) << "line " << i;
    // A blank here shows that the table ends with the net line.
    EXPECT_EQ(lines[7 + want.size()], "");
    expect_pages(lines, 132);
}

// A long table keeps every page at its length, with groups and legend.
TEST(YtdTable, EveryPageOfALongTableIsThePageLength) {
    Books b(false);
    OpenLedger& L = state();
    create_ledger(b.dir.path, "LONG", new_ledger_spec("LONG BOOKS", 12, 31, 93), b.F, L);
    b.F.set_sync(false);
    // Every third account gets a .01 part, so single lines and group blocks alternate across the
    // page breaks.
    for (int i = 0; i < 40; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%03d.00", 800 + i);
        add(b.F, L, key, 10, "ASSET");
        if (i % 3 == 0) {
            std::snprintf(key, sizeof key, "%03d.01", 800 + i);
            add(b.F, L, key, 5, "PART");
        }
    }
    post(b.F, L, "01-05", "810.00", "", 20);
    close_month(b.F, L);
    ASSERT_EQ(deactivate_account(b.F, L, lookup_account_key(L, "999.00")), 0);
    b.reload();
    const std::vector<std::string> lines = b.disk("LONG", [] { run_ytd(YtdKind::AssetLiability); });
    expect_pages(lines, 80);
    EXPECT_GE(lines.size(), 2u * 66);
    // 999.00 is on the last page, whose footer carries the legend
    EXPECT_EQ(lines[lines.size() - 66 + 60], "  * indicates an inactive account.");
    // The legend belongs to the page, not the report: the first page lists no inactive account, so
    // the same line stays blank there.
    EXPECT_EQ(lines[60], "");
}

// The active-from month 0 of an account listed is written back as 1, in
// one batch: a run stopped at any write step leaves all or none.
TEST(YtdTable, ActiveFromMonthZeroWrittenBackAsOne) {
    Books b;
    const std::vector<std::string> keys = {"401.00", "801.00"};
    for (const std::string& k : keys) {
        // The lookup gives a position in the chart, which has to be turned into a record number
        // before the account file can be read or written.
        const int rec = record_of_position(state(), lookup_account_key(state(), k));
        AccountRecord a = b.F.read_account(rec);
        a.activeFrom = 0;
        b.F.write_account(rec, a);
    }
    // The ledger is closed before its files are copied, so the template is not taken from files
    // still open for writing.
    b.F.close();
    const std::filesystem::path tpl = b.dir.path / "tpl";
    std::filesystem::create_directory(tpl);
    for (const char* ext : {".GL", ".ACD", ".BUG", ".TRD", ".ACI", ".TRI"})
        std::filesystem::copy_file(b.dir.path / (std::string("MONTHS") + ext), tpl / (std::string("MONTHS") + ext));
    OpenOptions unverified;
    unverified.verify = false;
    unverified.sync = false;
    auto active_from = [&](LedgerFiles& F, const OpenLedger& L) {
        std::vector<int> v;
        for (const std::string& k : keys) v.push_back(F.read_account(record_of_position(L, lookup_account_key(L, k))).activeFrom);
        return v;
    };
    kes::test::CrashCase c;
    c.name = "active-from months written back";
    // Each run starts from a new copy of the template, with both months at 0 whatever an earlier,
    // interrupted run left behind.
    c.prepare = [&](const std::filesystem::path& d) {
        for (auto& e : std::filesystem::directory_iterator(tpl)) std::filesystem::copy_file(e.path(), d / e.path().filename());
    };
    c.operate = [&](const std::filesystem::path& d) {
        LedgerFiles F;
        OpenLedger L;
        open_ledger_files(d, "MONTHS", F, L, unverified);
        Chart chart = load_chart(F, L);
        const YtdTable t = ytd_table(YtdKind::AssetLiability, chart, state().accountSelected, month_view(L), 6, true);
        const YtdTable t2 = ytd_table(YtdKind::IncomeExpense, chart, state().accountSelected, month_view(L), 6, true);
        // 801.00 is listed only in the asset table and 401.00 only in the expense table. Joining
        // the rows lets a single call write both records; with two calls, a stop between them
        // could leave one changed and the other not.
        YtdTable both = t;
        both.rows.insert(both.rows.end(), t2.rows.begin(), t2.rows.end());
        write_back_active_from(F, L, chart, both);
    };
    // all or none: the two records' months, 0 0 before and 1 1 after
    c.view = [&](const std::filesystem::path& d) {
        // The files are reopened from disk, so the result shows what was actually stored and not
        // what the stopped run held in memory.
        LedgerFiles F;
        OpenLedger L;
        open_ledger_files(d, "MONTHS", F, L, unverified);
        std::string v;
        for (const int m : active_from(F, L)) v += std::to_string(m) + " ";
        return v;
    };
    kes::test::run_crash_case(c);

    // the report itself: the record is 1 afterwards, and the line shows
    // every month
    for (auto& e : std::filesystem::directory_iterator(tpl))
        std::filesystem::copy_file(e.path(), b.dir.path / e.path().filename(), std::filesystem::copy_options::overwrite_existing);
    // b.F was closed before the template was made, so it is opened again here, this time over the
    // restored files that hold 0.
    open_ledger_files(b.dir.path, "MONTHS", b.F, state(), unverified);
    b.reload();
    const std::vector<std::string> lines = b.disk("A", [] { run_ytd(YtdKind::AssetLiability); });
    // Index 7 is the category heading, so 8 is the first account. January starts at column 57, and
    // its 70 shows that the month is not blanked.
    EXPECT_EQ(lines[8].substr(0, 28), sp(18) + "  801 BANK");
    EXPECT_EQ(lines[8].substr(57, 7), r("70 ", 7));
    EXPECT_EQ(active_from(b.F, state()), (std::vector<int>{0, 1}));  // RENT is not in this table
}

}  // namespace

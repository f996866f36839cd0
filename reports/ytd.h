// The year-to-date tables: YTD INCOME & EXPENSE and ANNUAL ASSET &
// LIABILITY, one row per account with a column for each fiscal month so far
// and a year-to-date column, in whole units. Figures and the table's
// geometry are plain functions; ytd_report.cpp lays the lines out.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "reports/figures.h"

namespace kes {

class LedgerFiles;

enum class YtdKind { IncomeExpense, AssetLiability };
struct YtdSpec {
    const char* name;
    int first, second;
};
const YtdSpec& ytd_spec(YtdKind k);

// The month columns: N = C + 1, at most 12; widths 7 + the header's extra
// digits for the closed months, 9 for the open ones.
struct YtdColumns {
    int n = 0;
    std::array<int, 13> width{};  // 1..n
};
YtdColumns ytd_columns(const MonthView& m, const std::array<int16_t, 14>& digitOverflow);

// Where the lines go: the report width, the description width (0 when
// left out), the account-block indent, the column of the amounts (chars
// before them) and of the total lines' labels.
struct YtdGeometry {
    int monthsWidth = 0;  // W: month widths + 9
    int width = 80;
    int description = 30;
    bool numbersOnly = false;
    int indent = 0;
    int amountColumn = 0;
    int labelColumn = 0;
};
YtdGeometry ytd_geometry(const YtdColumns& cols, bool toScreen);
// Browse pan stops of a 132-column table: offsets of the first column of
// each group of columns (the year-to-date one last) that fits in 79 columns
// beside the fixed part up to the amount column.
std::vector<int> ytd_pan_stops(const YtdColumns& cols, const YtdGeometry& g);

// F(1..N) of one account and their sum.
struct YtdFigures {
    std::array<double, 13> f{};
    double ytd = 0;
};
YtdFigures ytd_figures(const AccountRecord& r, int category, const MonthView& m, int n);

struct YtdRow {
    enum Kind { CategoryHead, NoAccounts, Account, GroupHead, Residual, GroupTotal, CategoryTotal } kind;
    int category = 0;
    int entry = -1;
    YtdFigures f;
};
struct YtdTable {
    std::vector<YtdRow> rows;
    YtdFigures sums[5];
    YtdFigures net;
};
YtdTable ytd_table(YtdKind k, const Chart& chart, const Selection& sel, const MonthView& m, int n, bool includeSubs);

// The accounts listed in the table whose active-from month is below 1:
// written back as 1, all in one batch. Returns how many were written.
int write_back_active_from(LedgerFiles& F, const OpenLedger& L, Chart& chart, const YtdTable& t);

// The report over the state block's ledger (REPORTS menu items 11 and 12).
void run_ytd(YtdKind k);

}  // namespace kes

// The year-to-date tables laid out in 80 or 132 columns and fed to the
// engine.
#include <string>

#include "console/report_engine.h"
#include "console/report_format.h"
#include "console/state.h"
#include "reports/layout.h"
#include "reports/module.h"
#include "reports/monthly.h"
#include "reports/periods.h"
#include "reports/ytd.h"

namespace kes {

namespace {
// A negative argument would turn into a huge index or length, so callers must pass zero or more.
size_t ix(int m) { return static_cast<size_t>(m); }

// Negative counts give an empty string, which lets callers subtract widths without checking.
std::string spaces(int n) { return std::string(static_cast<size_t>(std::max(n, 0)), ' '); }

// Only category 3 gets the added S; the other names print as they are stored.
std::string category_word(int cat) { return state().categoryNames[ix(cat)] + (cat == 3 ? "S" : ""); }

// The geometry is worked out from these same columns in run_ytd, so the two travel together and
// must not be mixed between reports.
struct Table {
    YtdColumns cols;
    YtdGeometry g;
};

// Month figures of an account line: blanks before the month it is active
// from and after the month it was deactivated.
std::string account_amounts(const Table& t, const AccountRecord& r, const YtdFigures& f) {
    // Months before 1 count as 1, and an inactive month of 0 means the account is still active.
    // With activeFrom 3, inactiveMonth 5 and seven columns, months 3 to 5 are printed and 1, 2, 6
    // and 7 are blank. The year-to-date figure is printed regardless.
    const int a = std::max<int>(r.activeFrom, 1);
    const int z = r.inactiveMonth > 0 ? r.inactiveMonth : t.cols.n;
    std::string out;
    for (int mo = 1; mo <= t.cols.n; ++mo) {
        const int w = t.cols.width[ix(mo)];
        out += mo < a || mo > z ? spaces(w) : format_whole(f.f[ix(mo)], w);
    }
    return out + format_whole(f.ytd, 9);
}

// No month is blanked here, because a total has no single account's active span to follow.
std::string total_amounts(const Table& t, const YtdFigures& f) {
    std::string out;
    for (int mo = 1; mo <= t.cols.n; ++mo) out += format_whole(f.f[ix(mo)], t.cols.width[ix(mo)]);
    return out + format_whole(f.ytd, 9);
}

// Each column gets one blank and then width - 1 signs, so a width of 7 shows six. Widths must be
// at least 1, since the subtraction is not guarded.
std::string rule(const Table& t, char c) {
    std::string out = spaces(t.g.amountColumn);
    for (int mo = 1; mo <= t.cols.n; ++mo) out += " " + std::string(ix(t.cols.width[ix(mo)] - 1), c);
    return out + " " + std::string(8, c);
}

std::string label(const Table& t, const std::string& word) {
    return pad_right(spaces(t.g.labelColumn) + word, static_cast<size_t>(std::max(t.g.amountColumn, 0)));
}

// Cancelled means start_report declined, Abandoned that a line was refused part way. The chart is
// not const because the write-back below takes it for changing.
ReportOutcome ytd_report(YtdKind k, Chart& chart, const Table& t) {
    StateBlock& s = state();
    ReportContext& r = report();
    const YtdSpec& spec = ytd_spec(k);
    const MonthView m = month_view(s);
    const YtdTable table = ytd_table(k, chart, s.accountSelected, m, t.cols.n, s.subAccountsIncluded != 0);
    // This runs before start_report, so the accounts are written back even if the report is then
    // cancelled.
    write_back_active_from(*module().files, s, chart, table);
    if (!start_report()) return ReportOutcome::Cancelled;
    const int descWidth = t.g.description;
    auto line_start = [&](const ChartEntry& e, bool residual) {
        return spaces(t.g.indent) + inactive_mark(e.record) + account_text(e, residual, descWidth);
    };
    // Kept outside the loop because a group's heading and its lines arrive as separate rows and
    // must go through the same object.
    GroupLines lines;
    for (const YtdRow& row : table.rows) {
        const ChartEntry* e = row.entry >= 0 ? &chart[ix(row.entry)] : nullptr;
        bool ok = true;
        switch (row.kind) {
        case YtdRow::CategoryHead: {
            page_heading();
            // An empty category needs three lines together: the heading, the message and the blank
            // line after it.
            reserve_lines(category_empty(chart, row.category) ? 3 : 1);
            ok = put_reserved(category_heading(row.category, t.g.indent));
            break;
        }
        case YtdRow::NoAccounts:
            ok = put_reserved(std::string(12, ' ') + "No accounts on file.") && put_reserved("");
            break;
        case YtdRow::Account: {
            const std::string start = line_start(*e, false);
            ok = lines.line(start + account_amounts(t, e->record, row.f));
            break;
        }
        case YtdRow::GroupHead: {
            ok = lines.heading(line_start(*e, false));
            break;
        }
        case YtdRow::Residual: {
            const std::string start = line_start(*e, true);
            ok = lines.line(start + account_amounts(t, e->record, row.f));
            break;
        }
        case YtdRow::GroupTotal:
            // The total is printed with the record of the row's own account, so months outside
            // that account's active span are blank here too.
            reserve_lines(2);
            ok = put_reserved(rule(t, '-')) &&
                 put_reserved(spaces(t.g.amountColumn) + account_amounts(t, e->record, row.f));
            break;
        case YtdRow::CategoryTotal:
            reserve_lines(3);
            ok = put_reserved(rule(t, '=')) &&
                 put_reserved(label(t, "SUM " + category_word(row.category)) + total_amounts(t, row.f)) &&
                 put_reserved("");
            break;
        }
        if (!ok) return ReportOutcome::Abandoned;
    }
    page_heading();
    // No reserve_lines call precedes the net line, so it is counted by hand.
    ++r.linesOnPage;
    if (!put_reserved(label(t, "NET " + category_word(spec.first)) + total_amounts(t, table.net)))
        return ReportOutcome::Abandoned;
    end_report();
    return ReportOutcome::Done;
}
}  // namespace

void run_ytd(YtdKind k) {
    StateBlock& s = state();
    ReportContext& r = report();
    Table t;
    t.cols = ytd_columns(month_view(s), s.digitOverflow);
    r.name = ytd_spec(k).name;
    r.device = s.outputDevice;
    r.legendDue = 0;
    browse().active = false;
    const bool toScreen = s.outputDevice == kDeviceScreen;
    t.g = ytd_geometry(t.cols, toScreen);
    if (toScreen && s.reportBrowse) begin_browse();
    // A 132-column table is shown on the screen only by browsing; an 80-column one needs no
    // browsing and goes on.
    if (toScreen && t.g.width == 132 && !s.reportBrowse) {
        too_wide_message();
        return;
    }
    // start_report is called without arguments for this report, so width, headings and indent must
    // be in the context beforehand.
    r.width = t.g.width;
    r.subTitle.clear();
    std::string heading;
    // Blanks, three letters and a closing blank add up to the column width: for 9, five blanks,
    // the letters and one blank.
    for (int mo = 1; mo <= t.cols.n; ++mo) heading += spaces(t.cols.width[ix(mo)] - 4) + period_name(mo).substr(0, 3) + " ";
    r.columnHeading = heading + "   Y-T-D";
    r.indent = t.g.amountColumn;
    r.panFixed = t.g.amountColumn;
    r.panStops = ytd_pan_stops(t.cols, t.g);
    Chart chart = load_chart(*module().files, s);
    ytd_report(k, chart, t);
    close_report_output();
}

}  // namespace kes

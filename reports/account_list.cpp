// LIST OF ACCOUNTS: the chart of accounts by category with each account's
// annual budget or opening balance, and the totals of the main accounts.
#include <cmath>
#include <string>

#include "console/menu.h"
#include "console/report_engine.h"
#include "console/report_format.h"
#include "console/state.h"
#include "ledger/chart.h"
#include "ledger/message_numbers.h"
#include "reports/layout.h"
#include "reports/listing_layout.h"
#include "reports/listings.h"
#include "reports/module.h"

namespace kes {

namespace {
constexpr CategoryMask kAllCategories = category_bit(1) | category_bit(2) | category_bit(3) | category_bit(4);

// Writes the prepared rows in order and stops with false at the first line that cannot be put. In
// that case end_report is skipped, and the caller closes the output.
bool list_report(const Chart& chart, const std::vector<ListRow>& rows) {
    const StateBlock& s = state();
    ReportContext& r = report();
    r.indent = 4;
    if (!start_report(80, "", kAccountColumns + std::string(8, ' ') + "      BUDGET/OPEN")) return false;
    for (const ListRow& row : rows) {
        const std::string& name = s.categoryNames[static_cast<size_t>(row.category)];
        bool ok = true;
        switch (row.kind) {
        case ListRow::CategoryHead: {
            page_heading();
            bool empty = true;
            for (const ChartEntry& c : chart) empty = empty && c.category != row.category;
            // The "No accounts on file." row reserves nothing itself, so the heading of an empty
            // category asks for its line too.
            reserve_block(empty ? 2 : 1);
            ok = put_reserved(category_heading(row.category, 8));
            break;
        }
        case ListRow::NoAccounts:
            ok = put_reserved(std::string(12, ' ') + "No accounts on file.");
            break;
        case ListRow::Account: {
            const ChartEntry& e = chart[static_cast<size_t>(row.entry)];
            const std::string mark = inactive_mark(e.record);
            const AccountNumberText number = format_account_number(e.number, 7, s.subAccountBlankMain != 0);
            std::string line = std::string(10, ' ') + mark + number.text + fit_width(e.record.description, 30) + "   ";
            // Amounts within half a cent of zero are left out, and the " <" mark with them: 0.004
            // prints nothing, 0.01 prints.
            if (std::fabs(row.amount) > 0.005) line += format_amount(row.amount, 11) + (number.mainMark ? " <" : "");
            ok = put_counted(line);
            break;
        }
        case ListRow::TotalRule:
            // One reservation covers both the rule and the total row after it.
            reserve_block(2);
            ok = put_reserved(std::string(52, ' ') + "===========");
            break;
        case ListRow::Total:
            // The label is cut or padded to 52 characters so that the amount starts where the rule
            // above does. After 19 blanks and "TOTAL FOR ", 23 characters remain for the name.
            ok = put_reserved(fit_width(std::string(19, ' ') + "TOTAL FOR " + name, 52) + format_amount(row.amount, 11));
            break;
        case ListRow::CategoryEnd:
            ok = put_counted("");
            break;
        }
        if (!ok) return false;
    }
    end_report();
    return true;
}
}  // namespace

// Name and device must be set before list_report starts the output. A browse left active by an
// earlier report is switched off first, and a new one begins only for the screen with browsing
// enabled.
void run_account_list(CategoryMask cats) {
    StateBlock& s = state();
    ReportContext& r = report();
    r.name = "Chart of accounts";
    r.device = s.outputDevice;
    r.legendDue = 0;
    browse().active = false;
    if (s.outputDevice == kDeviceScreen && s.reportBrowse) begin_browse();
    const Chart chart = load_chart(*module().files, s);
    list_report(chart, account_list(chart, s.accountSelected, cats, s.subAccountsIncluded != 0));
    close_report_output();
}

void account_list_menu() {
    StateBlock& s = state();
    for (;;) {
        s.errorContext = kAtChartOfAccountsMenu;
        s.currentMenu[1] = "CALL CATEGORIES";
        // Each entry is its text with an extra leading letter, as in "CALL CATEGORIES" for ALL
        // CATEGORIES. Categories 1 to 4 take slots 2 to 5, hence the item - 1 below.
        for (size_t c = 1; c <= 4; ++c) s.currentMenu[c + 1] = s.categoryNames[c].substr(0, 1) + s.categoryNames[c];
        const int item = show_menu("REPORTS:CHART OF ACCOUNTS", 5, 3, module_hooks(true));
        if (item == 0) return;
        // An empty selection is caught here, so the user gets a notice and the menu again instead
        // of a report without accounts.
        const bool empty = item == 1 ? live_account_count(s) == 0 : s.categoryFirst[static_cast<size_t>(item - 1)] == 0;
        if (empty) {
            notice(" " + s.messages[kMsgNoAccountsInCategory] + " ");
            continue;
        }
        run_account_list(item == 1 ? kAllCategories : category_bit(item - 1));
    }
}

}  // namespace kes

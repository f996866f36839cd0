// BAR GRAPHS: the menu with its F8 budget mode, the month charts sent
// through the report engine, the account charts from the SELECT ACCOUNTS
// list and the on-screen chart of a category's accounts.
#include "ledger/records.h"
#include "reports/bar_graphs.h"

#include <algorithm>

#include "console/help.h"
#include "console/menu.h"
#include "console/messages.h"
#include "console/report_engine.h"
#include "console/screen.h"
#include "console/state.h"
#include "ledger/chart.h"
#include "platform/console.h"
#include "reports/module.h"
#include "reports/periods.h"

namespace kes {

namespace {

// Extends the usual module hooks: the budget indicator is drawn after the base drawing, F8 is
// handled here, and other keys go on to the base hooks.
MenuHooks bar_graph_hooks() {
    const MenuHooks base = module_hooks(true);
    MenuHooks h;
    h.help = HelpTopic::BarGraphsMenu;
    // base is captured by copy because the local is gone by the time the menu calls the hooks.
    h.on_draw = [base] {
        base.on_draw();
        draw_budget_indicator();
    };
    h.on_key = [base](int key) -> MenuKeyResult {
        if (key == key_f(8)) {
            bar_budget_mode() = next_budget_mode(bar_budget_mode());
            draw_budget_indicator();
            return MenuKeyAction::Handled;
        }
        return base.on_key(key);
    };
    return h;
}

// F8 and F10 in the ACCOUNTS list (no F9 there).
MenuHooks account_list_hooks() {
    MenuHooks h;
    h.help = HelpTopic::BarGraphsMenu;
    h.on_draw = [] {
        draw_budget_indicator();
        draw_device_indicator();
    };
    h.on_key = [](int key) -> MenuKeyResult {
        if (key == key_f(8)) {
            bar_budget_mode() = next_budget_mode(bar_budget_mode());
            draw_budget_indicator();
            return MenuKeyAction::Handled;
        }
        if (key == key_f(10)) {
            cycle_output_device();
            return MenuKeyAction::Handled;
        }
        // There are no base hooks behind this list, so other keys are reported back as not
        // handled.
        return MenuKeyAction::Ignored;
    };
    return h;
}

// Clears the whole screen and waits for the user, so the caller's screen has to be drawn again
// afterwards.
void nothing_to_graph() {
    clear();
    beep();
    print_at(12, 31, colour(3), " NOTHING TO GRAPH ");
    press_space();
}

void no_accounts_message() {
    clear();
    const std::string t = " " + state().messages[kMsgNoAccountsInCategory] + " ";
    // Centres the text on 80 columns: 20 characters start at column 30 and end at 49.
    print_at(12, static_cast<int>(40 - t.size() / 2), colour(3), t);
    press_space();
}

// The glyph and attribute of a bar cell on the screen: the display code
// in the title (#1) or highlight (#2) colour, solid on a colour display.
struct BarCell {
    char ch = ' ';
    int attr = 0;
};
BarCell bar_cell(int kind) {
    const StateBlock& s = state();
    const int code = kind == 1 ? s.barGraphScreenCode1 : s.barGraphScreenCode2;
    // On a colour display both kinds share the full block character, and only the attribute tells
    // them apart.
    return {s.colorTable[0] ? static_cast<char>(219) : static_cast<char>(code), colour(kind == 1 ? 2 : 3)};
}
// Text laid over a bar of kind 1 or 2: the bar's colour becomes the
// background. On a monochrome display the budget bar is reverse video, so
// its colours reversed would be plain text: text over it is intensified
// instead, apart from both plain text and text over the actual bar.
int over_bar(int kind) {
    if (kind == 2 && !state().colorTable[0]) return 0x0F;
    const int attr = bar_cell(kind).attr;
    // Swaps the two colours and drops the intensity and blink bits: 0x1E gives (6 << 4) | 1 =
    // 0x61.
    return ((attr & 0x07) << 4) | ((attr >> 4) & 0x07);
}

}  // namespace

// Returns a reference to the single budget mode, so the F8 hooks assign through it and the charts
// read the same value. It lasts between calls until enter_bar_graphs resets it.
BudgetMode& bar_budget_mode() {
    static BudgetMode m = BudgetMode::Included;
    return m;
}

void draw_budget_indicator() {
    print_at(23, 37, colour(1), "<F8>:BUDGETS");
    // The mode texts are all eight characters long, so a new one fully covers the old.
    print_at(24, 39, colour(3), budget_mode_text(bar_budget_mode()));
}

void enter_bar_graphs() {
    bar_budget_mode() = BudgetMode::Included;
    bar_graphs_menu();
}

// Runs until show_menu returns 0. Items 1 to 5 are month charts, 6 opens the category menu and 7
// the account list. The report fields the charts share are reset before each choice, and the
// output is closed after it.
void bar_graphs_menu() {
    StateBlock& s = state();
    static const char* const items[7] = {"IINCOME", "EEXPENSE", "NNET INCOME", "FFLOW OF CASH", "WNET WORTH",
                                         "CACCOUNT CATEGORIES", "AACCOUNTS"};
    for (;;) {
        s.errorContext = kAtBarGraphMenu;
        for (int i = 1; i <= 7; ++i) s.currentMenu[static_cast<size_t>(i)] = items[i - 1];
        const int choice = show_menu("BAR GRAPHS", 7, 2, bar_graph_hooks());
        if (choice == 0) return;
        ReportContext& r = report();
        r.width = 80;
        r.indent = 4;
        r.legendDue = 0;
        r.subTitle.clear();
        // Drops the extra leading letter: "FFLOW OF CASH" gives "BAR GRAPHS>FLOW OF CASH".
        module().menuPathTitle = "BAR GRAPHS>" + trim_spaces(std::string(items[choice - 1]).substr(1));
        if (choice <= 5) {
            // The cast relies on the first five items standing in the order of CategoryItem, which
            // counts from 1.
            category_item_chart(static_cast<CategoryItem>(choice));
        } else if (choice == 6) {
            account_category_menu();
        } else {
            AccountListGraph g;
            g.keys = account_list_hooks();
            g.on_enter = account_bar_chart;
            // g is passed by address and lives only in this block, so the list must be done with
            // it on return.
            select_accounts_screen(&g);
        }
        close_report_output();
        r.barGraph = false;
    }
}

// Returns true only when every line was sent. False means nothing to graph, an output that did not
// open, or Esc during drawing.
bool draw_month_chart(const MonthChart& c) {
    const StateBlock& s = state();
    double min = 0, max = 0;
    chart_range(c, min, max);
    if (!has_bars(min, max)) {
        nothing_to_graph();
        return false;
    }
    const BarScale scale = month_chart_scale(min, max);
    ReportContext& r = report();
    r.width = 80;
    r.name = c.title;
    // Set before the output is opened, and cleared on each way out from here so that later reports
    // do not run as graphs.
    r.barGraph = true;
    browse().active = false;  // a chart on the screen is never browsed
    open_report_output();
    if (!r.goOn) {
        r.barGraph = false;
        return false;
    }
    const bool screen = r.device == kDeviceScreen;
    ChartGlyphs g;
    // The chart lines contain the bar characters themselves, so the codes must suit the device
    // before the lines are built: screen codes for the screen, printer codes for other devices.
    g.bar1 = static_cast<char>(screen ? s.barGraphScreenCode1 : s.barGraphPrinterCode1);
    g.bar2 = static_cast<char>(screen ? s.barGraphScreenCode2 : s.barGraphPrinterCode2);
    for (int m = 1; m <= 12; ++m) g.months[static_cast<size_t>(m)] = period_name(m);
    if (screen) print_at(24, 30, colour(3), "Press <Esc> to return");
    const std::vector<std::string> lines = month_chart_lines(c, scale, g);
    bool done = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        emit_line(lines[i]);
        // Checked after each line, so Esc abandons the rest of a long chart and also skips the
        // final wait.
        if (r.lastKey == kKeyEsc) {
            done = false;
            break;
        }
        // The first line is the title; it is printed over in the title colour, cut to the 80
        // columns of the screen.
        if (i == 0 && screen) print_at(r.screenRow, 1, colour(2), screen_currency(lines[i]).substr(0, 80));
    }
    close_report_output();
    r.barGraph = false;
    // A finished screen chart stays up until Esc, while a printed one returns at once. The help
    // topic applies only during this wait.
    if (done && screen) {
        const HelpScope help(HelpTopic::BarGraph);
        while (wait_key() != kKeyEsc) {
        }
    }
    return done;
}

// Uses the category totals and budgets already held by the module, so they must be filled in
// before the menu is used. The refusal message is laid over the current screen without clearing
// it.
void category_item_chart(CategoryItem item) {
    const StateBlock& s = state();
    const ReportsModule& m = module();
    const CategoryChartResult res =
        category_month_chart(item, bar_budget_mode(), m.categoryTotals, m.categoryBudgets, current_fiscal_month(s));
    if (res.refused) {
        beep();
        print_at(12, 18, colour(3), " NET WORTH NOT APPLICABLE WITH BUDGETS ONLY ");
        press_space();
        return;
    }
    draw_month_chart(res.chart);
}

// position counts from 1 in the chart's order. The result is false for a position out of range or
// a missing budget in ONLY mode. Otherwise it is true, even if draw_month_chart found nothing to
// graph or was stopped with Esc.
bool account_bar_chart(int position) {
    const StateBlock& s = state();
    const ReportsModule& m = module();
    const Chart chart = load_chart(*m.files, s);
    if (position < 1 || position > static_cast<int>(chart.size())) return false;
    const ChartEntry& e = chart[static_cast<size_t>(position - 1)];
    BudgetRecord budget;
    const BudgetRecord* b = nullptr;
    const int rec = e.record.budgetRecord;
    // A budget is read only for income and expense accounts whose record number lies within the
    // file. For others b stays null, which account_month_chart takes as no budget.
    if (is_income_or_expense(e.category) && rec > 0 && rec <= m.files->record_count(LedgerFile::Budgets)) {
        budget = m.files->read_budget(rec);
        b = &budget;
    }
    const AccountChartResult res =
        account_month_chart(e, s.categoryNames[static_cast<size_t>(e.category)], b, bar_budget_mode(), month_view(s));
    if (res.noBudget) {
        beep();
        print_at(25, 3, colour(3), "NO BUDGET DATA ON FILE FOR " + e.record.description);
        return false;
    }
    draw_month_chart(res.chart);
    return true;
}

void account_category_menu() {
    StateBlock& s = state();
    static const char* const items[4] = {"IINCOME", "EEXPENSE", "AASSET", "LLIABILITY"};
    const std::string title = "BAR GRAPHS: ACCOUNT CATEGORY";
    for (;;) {
        s.errorContext = kAtBarGraphMenu;
        for (int i = 1; i <= 4; ++i) s.currentMenu[static_cast<size_t>(i)] = items[i - 1];
        const int choice = show_menu(title, 4, 3, module_hooks(true));
        if (choice == 0) return;
        module().menuPathTitle = title + ">" + std::string(items[choice - 1]).substr(1);
        category_chart_screen(choice);
    }
}

// Draws straight to the screen, not through the report engine. The chart and scale are computed
// once; scrolling only changes which 19 bars are painted in rows 4 to 22.
void category_chart_screen(int category) {
    const StateBlock& s = state();
    const ReportsModule& m = module();
    if (s.categoryFirst[static_cast<size_t>(category)] == 0) {
        no_accounts_message();
        return;
    }
    const Chart chart = load_chart(*m.files, s);
    const CategoryChart c = category_chart(chart, category, s.subAccountsIncluded != 0);
    // A category can have a first account and still yield no bars, so this is tested separately
    // from the check above.
    if (c.bars.empty()) {
        no_accounts_message();
        return;
    }
    if (!has_bars(c.min, c.max)) {
        nothing_to_graph();
        return;
    }
    const BarScale scale = category_chart_scale(c.min, c.max);
    const char code1 = static_cast<char>(s.barGraphScreenCode1);
    const char code2 = static_cast<char>(s.barGraphScreenCode2);
    const int n = static_cast<int>(c.bars.size());
    constexpr int kBarRows = 19;
    // The highest first index that still fills the page: 25 bars give 6, so the last page shows
    // bars 7 to 25. Up to 19 bars give 0 and no scrolling.
    const int lastTop = std::max(0, n - kBarRows);
    int top = 0;
    clear();
    print_at(1, 1, colour(3), m.menuPathTitle);
    print_at(2, 30, colour(3), "Press <Esc> to return");
    print_at(3, scale.zero, colour(1), "0");
    print_at(23, scale.zero, colour(1), "0");
    const std::string legend = std::string(11, ' ') + category_legend(c, scale, code1, code2);
    print_at(24, 1, colour(1), legend);
    colour_bar_runs(24, legend);
    // Captures by reference, so each call paints from the current value of top.
    auto draw_rows = [&] {
        for (int i = 0; i < kBarRows; ++i) {
            const int row = 4 + i;
            // Blanks the row first, as the steps below skip empty cells and would leave remains of
            // the previous page.
            print_at(row, 1, colour(1), std::string(80, ' '));
            if (top + i >= n) {
                // Rows past the last bar still get the axis, so it runs unbroken between the two
                // zeros.
                print_at(row, scale.zero, colour(1), "|");
                continue;
            }
            const CategoryBar& b = c.bars[static_cast<size_t>(top + i)];
            const CategoryRow r = category_row(c, b, chart[static_cast<size_t>(b.entry)], scale, code1, code2);
            // Remembers what lies under each column (0 no bar, 1 first kind, 2 second kind),
            // because the text pass needs it after the cells are painted.
            std::vector<int> kinds(r.bars.size(), 0);
            for (size_t col = 0; col < r.bars.size(); ++col) {
                const char ch = r.bars[col];
                // The axis is left as kind 0 even if a bar code happens to be the same character.
                if (ch == '|' && static_cast<int>(col) + 1 == scale.zero) continue;
                if (ch == code1) kinds[col] = 1;
                else if (ch == code2) kinds[col] = 2;
            }
            for (size_t col = 0; col < r.bars.size(); ++col) {
                if (kinds[col] == 0) {
                    if (r.bars[col] != ' ') print_at(row, static_cast<int>(col) + 1, colour(1), std::string(1, r.bars[col]));
                    continue;
                }
                const BarCell cell = bar_cell(kinds[col]);
                print_at(row, static_cast<int>(col) + 1, cell.attr, std::string(1, cell.ch));
            }
            for (size_t j = 0; j < r.text.size(); ++j) {
                // textCol counts from 1 and col from 0. Text may run past the bar area, where it
                // counts as over no bar, but stops at column 80.
                const size_t col = static_cast<size_t>(r.textCol - 1) + j;
                if (col >= 80) break;
                const int kind = col < kinds.size() ? kinds[col] : 0;
                const int attr = kind ? over_bar(kind) : colour(1);
                print_at(row, static_cast<int>(col) + 1, attr, std::string(1, r.text[j]));
            }
            // Printed last, so the share covers a long account text in columns 77 to 80.
            print_at(row, 77, colour(1), r.share);
        }
    };
    const HelpScope help(HelpTopic::BarGraph);
    for (;;) {
        draw_rows();
        const int k = wait_key();
        if (k == kKeyEsc) return;
        // Movements are clamped to 0..lastTop: with 25 bars, PgDn from 0 goes to 6, not 19. The
        // rows are painted again after every key except Esc.
        if (k == kKeyUp) top = std::max(0, top - 1);
        else if (k == kKeyDown) top = std::min(lastTop, top + 1);
        else if (k == kKeyPgUp) top = std::max(0, top - kBarRows);
        else if (k == kKeyPgDn) top = std::min(lastTop, top + kBarRows);
        else if (k == kKeyHome) top = 0;
        else if (k == kKeyEnd) top = lastTop;
        else beep();
    }
}

}  // namespace kes

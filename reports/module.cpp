// The reports module frame: start-up, the REPORTS menu with its function
// keys, the month menu, SELECT ACCOUNTS and the module's MAIN menu.
#include "ledger/records.h"
#include "reports/module.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "console/help.h"
#include "console/editor.h"
#include "console/main_menu.h"
#include "console/menu.h"
#include "console/messages.h"
#include "console/program.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/trap.h"
#include "ledger/chart.h"
#include "ledger/lock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/errors.h"
#include "platform/hostfs.h"
#include "console/report_engine.h"
#include "console/report_format.h"
#include "reports/bar_graphs.h"
#include "reports/listings.h"
#include "reports/monthly.h"
#include "reports/periods.h"
#include "reports/ytd.h"

namespace kes {

namespace {
// Location value shared by SAVE and LOAD of selection files, attached to the errors either one
// raises.
constexpr int kSelLocation = 6200;
}  // namespace

// Built on the first call and kept until the program ends, so every caller works on the same file
// pointer, totals and account count.
ReportsModule& module() {
    static ReportsModule m;
    return m;
}

// The files must be open already, because records are read right away. Only a pointer to F is
// kept, so F has to outlive the use of the module; reports_module_run passes a static object.
void reports_module_load(LedgerFiles& F) {
    ReportsModule& m = module();
    StateBlock& s = state();
    m.files = &F;
    // Account records 1 to 4 supply the month-end totals of the four categories. Category and
    // month both count from 1, so index 0 of the arrays stays unused.
    for (int c = 1; c <= 4; ++c) {
        const AccountRecord r = F.read_account(c);
        for (int k = 1; k <= 12; ++k) m.categoryTotals[static_cast<size_t>(c)][static_cast<size_t>(k)] = r.monthEnd[static_cast<size_t>(k)];
    }
    for (int c = 1; c <= 2; ++c) {
        // A budgets file with fewer than two records ends the loop early, and the categories not
        // read keep the zeros they were initialised with.
        if (F.record_count(LedgerFile::Budgets) < c) break;
        const BudgetRecord b = F.read_budget(c);
        for (int k = 1; k <= 12; ++k) m.categoryBudgets[static_cast<size_t>(c)][static_cast<size_t>(k)] = b.budget[static_cast<size_t>(k)];
    }
    // accountCount is the highest of the four last positions, not a sum. Last positions of 10, 25,
    // 40 and 0 give 40, and loops over the accounts then run from 1 to 40.
    int highest = 0;
    for (int c = 1; c <= 4; ++c) highest = std::max<int>(highest, s.categoryLast[static_cast<size_t>(c)]);
    m.accountCount = highest;
}

// Selected is stored as -1 and unselected as 0. Slot 0 is cleared again because account positions
// start at 1.
void select_all_accounts() {
    Selection& sel = state().accountSelected;
    sel.fill(-1);
    sel[0] = 0;
}

// Period 13 is answered before the lookup, since only fiscal months 1 to 12 have a calendar month
// to be named after.
std::string period_name(int p) {
    if (p == 13) return "NEXT YEAR";
    return state().monthNames[static_cast<size_t>(calendar_month_of_fiscal_month(state(), p))];
}

// ---- F10 and F9 -------------------------------------------------------------

void draw_device_indicator() {
    const StateBlock& s = state();
    print_at(23, 67, colour(1), "<F10>:OUTPUT");
    // The clamp keeps the lookup inside the three device names even if the stored device is out of
    // range; a stored 0 shows name 1.
    print_at(24, 69, colour(3), s.deviceNames[static_cast<size_t>(std::clamp<int>(s.outputDevice, 1, 3))]);
}

void draw_subaccount_indicator() {
    print_at(23, 51, colour(1), "<F9>:SUB-ACCTS");
    // Both words have the same length, so redrawing after a toggle covers the old one completely.
    print_at(24, 54, colour(3), std::string(state().subAccountsIncluded ? "IN" : "EX") + "CLUDED");
}

void cycle_output_device() {
    StateBlock& s = state();
    int d = s.outputDevice % 3 + 1;  // printer, disk, screen, printer
    // With printer type 3 the printer step is passed over, so F10 alternates between disk and
    // screen.
    if (d == kDevicePrinter && s.printerType == 3) d = kDeviceDisk;
    // Only printer types 1 and 2 are tested for readiness. The cycle reaches the printer from the
    // screen, so falling back to the screen on failure leaves the device as it was.
    if (d == kDevicePrinter && (s.printerType == 1 || s.printerType == 2) && !printer_check()) {
        show_message(kMsgPrinterNotReady);
        d = kDeviceScreen;
    }
    s.outputDevice = static_cast<int16_t>(d);
    draw_device_indicator();
}

// Builds the help topic, the drawing and the key handling that the module's menus share. The flag
// is captured by value, so the hooks stay usable after this function has returned. Without
// sub-accounts, F9 is neither drawn nor handled.
MenuHooks module_hooks(bool withSubAccounts) {
    MenuHooks h;
    h.help = HelpTopic::ReportsMenu;
    h.on_draw = [withSubAccounts] {
        draw_device_indicator();
        if (withSubAccounts) draw_subaccount_indicator();
    };
    h.on_key = [withSubAccounts](int key) -> MenuKeyResult {
        if (key == key_f(10)) {
            cycle_output_device();
            return MenuKeyAction::Handled;
        }
        if (withSubAccounts && key == key_f(9)) {
            // The setting flips between 0 and -1, the same pair of values the selection flags use.
            state().subAccountsIncluded = state().subAccountsIncluded ? 0 : -1;
            draw_subaccount_indicator();
            return MenuKeyAction::Handled;
        }
        // Ignored hands the key back; the account list, for example, then tries it as one of its
        // own movement keys.
        return MenuKeyAction::Ignored;
    };
    return h;
}

namespace {

void not_available(const std::string& what) {
    clear();
    show_text(what + " IS NOT AVAILABLE YET.");
    wait_key();
    clear_message();
}
}  // namespace

// ---- month menu ---------------------------------------------------------------

int period_menu(PeriodReport r, const std::string& reportName) {
    // Returns the chosen item number, and callers loop until it is 0. Months are entered first, so
    // an item number up to the month count is the fiscal month itself. YEAR-TO-DATE takes the next
    // number: after 12 months it is item 13.
    StateBlock& s = state();
    const PeriodItems it = period_items(s, r);
    int n = 0;
    for (int k = 1; k <= it.months; ++k) s.currentMenu[static_cast<size_t>(++n)] = period_item_text(period_name(k), k);
    if (it.yearToDate) s.currentMenu[static_cast<size_t>(++n)] = "RYEAR-TO-DATE";
    return show_menu(reportName + " for", n, 3, module_hooks(false));
}

// ---- the REPORTS menu ---------------------------------------------------------------

void reports_menu() {
    StateBlock& s = state();
    for (;;) {
        // Set on each pass, because the menus and reports run below may have changed it, and an
        // error trapped at this level is to come back to this menu.
        s.errorContext = kAtReportsMenu;
        const MenuDef& def = s.menus[2];
        // The items are copied again on each pass because period_menu fills the same currentMenu
        // array with month names.
        for (int i = 1; i <= def.count; ++i) s.currentMenu[static_cast<size_t>(i)] = def.items[static_cast<size_t>(i)];
        const int choice = show_menu(def.title, def.count, 2, module_hooks(true));
        if (choice == 0) return;
        // Layout values go back to their defaults before each choice, so that a width, subtitle or
        // graph flag left by one report does not carry over into the next.
        ReportContext& r = report();
        r.width = 80;
        r.indent = 4;
        r.legendDue = 0;
        r.subTitle.clear();
        r.barGraph = false;
        // The first character of an item is its hot letter, so it is cut off before the text is
        // used in the title path.
        const std::string item = trim_spaces(def.items[static_cast<size_t>(choice)].substr(1));
        module().menuPathTitle = def.title + ">" + item;
        switch (choice) {
        case 1:
            account_list_menu();
            break;
        case 2:
            run_cash_flow();
            break;
        case 3:
            journal_menus();
            break;
        case 4:
            // The month menu comes back after each run, so several months can be printed in a row;
            // item 0 leads back to REPORTS. legendDue is cleared per run, since the reset above
            // happens only once per menu choice.
            for (int p; (p = period_menu(PeriodReport::TrialBalance, "Trial Balance")) != 0;) {
                report().legendDue = 0;
                run_trial_balance(p);
            }
            break;
        case 5:
            for (int p; (p = period_menu(PeriodReport::BalanceSheet, "Balance Sheet")) != 0;) {
                report().legendDue = 0;
                run_balance_sheet(p);
            }
            break;
        case 6: run_three_column(ThreeColumnKind::IncomeExpense); break;
        case 7: run_three_column(ThreeColumnKind::AssetLiability); break;
        case 8: run_three_column(ThreeColumnKind::NetAssetValue); break;
        case 9: run_three_column(ThreeColumnKind::CompareBudgets); break;
        case 10:
            run_budget_projection();
            break;
        case 11: run_ytd(YtdKind::IncomeExpense); break;
        case 12: run_ytd(YtdKind::AssetLiability); break;
        case 13:
            select_accounts_screen();
            break;
        default:
            not_available(item);
            break;
        }
        // Reached after each choice, whether the report finished or was abandoned, so no output
        // stays open while the menu waits.
        close_report_output();
    }
}

// ---- SELECT ACCOUNTS ---------------------------------------------------------------

std::string selection_text(const OpenLedger& L, const Selection& sel, int count) {
    std::string out;
    for (int pos = 1; pos <= count; ++pos) {
        // The account number is written, not the position, so a file can still be applied after
        // accounts have moved to other positions. A selected account with stored number 12050
        // gives the line "12050,-1".
        const int number = index_number_at(L, pos);
        out += std::to_string(number) + "," + (selected(sel, pos) ? "-1" : "0") + "\r\n";
    }
    return out;
}

// Works in two passes: the text is checked and collected first, then applied, so a bad line near
// the end cannot leave sel half changed. Accounts the file does not mention keep their present
// flag.
bool merge_selection(const OpenLedger& L, Selection& sel, int count, const std::string& text) {
    // The whole file is read first: every line a stored number and a flag
    // (-1 or 0) separated by a comma, at least one line. Anything else is
    // not a selection file and changes nothing.
    std::vector<std::pair<long, long>> pairs;
    // Accepts digits with spaces around them and, where allowed, one leading minus. The limit of
    // nine digits keeps stol within a 32-bit long. " -1 " yields -1, while "-" alone has no digits
    // left and is refused.
    auto whole_number = [](const std::string& t, bool allowSign, long& v) {
        size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
        if (a == std::string::npos) return false;
        std::string d = t.substr(a, b - a + 1);
        const bool negative = allowSign && !d.empty() && d[0] == '-';
        if (negative) d.erase(0, 1);
        if (d.empty() || d.size() > 9 || d.find_first_not_of("0123456789") != std::string::npos) return false;
        v = std::stol(d) * (negative ? -1 : 1);
        return true;
    };
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // A last line without a line feed still counts. start then moves past the end of the text,
        // which ends the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines are passed over, but a text holding nothing else leaves pairs empty and is
        // refused below.
        if (line.empty()) continue;
        const size_t comma = line.find(',');
        long number = 0, flag = 0;
        if (comma == std::string::npos || !whole_number(line.substr(0, comma), false, number) ||
            !whole_number(line.substr(comma + 1), true, flag) || (flag != 0 && flag != -1))
            return false;
        pairs.emplace_back(number, flag);
    }
    if (pairs.empty()) return false;
    // Caps the walk at kMaxAccounts, whatever count the caller passes.
    count = std::min(count, kMaxAccounts);
    int pos = 1;
    // Walks file and ledger side by side, so both have to be in ascending number order. With
    // ledger numbers 1000, 1010, 1020 and pairs 1010 and 1015, the first sets slot 2 and moves on
    // to slot 3; 1015 is below 1020 and matches nothing, and slot 3 stays open for a later 1020.
    for (const auto& [number, flag] : pairs) {
        while (pos <= count && index_number_at(L, pos) < number) ++pos;
        if (pos > count) break;
        if (index_number_at(L, pos) == number) {
            sel[static_cast<size_t>(pos)] = flag ? -1 : 0;
            // The slot is left behind once set, so of two pairs with the same number the first one
            // counts.
            ++pos;
        }
        // a pair below the current slot's number is skipped
    }
    return true;
}

namespace {
// SAVE and LOAD return the text for the message line ("" none), shown once
// the list is drawn again.
std::string save_selection() {
    FileDialogTexts t{"DRIVE:\\PATH TO SAVE TO? ", "SELECTIONS ON FILE:", "sel", "SAVE TO? "};
    const std::string path = file_dialog(t);
    // An empty path means no file was chosen, so nothing is written and no message is due.
    if (path.empty()) return "";
    auto host = dos_to_host(path);
    // the file is reached by its full name; the ledger's directory is the
    // current one again, as after a report's output set-up
    ledger_dir_current();
    if (!host) return state().messages[kMsgPathNotFound];  // never silent: the user would think it saved
    const int fd = open_output_file(*host, O_WRONLY | O_CREAT | O_TRUNC, kSelLocation);
    // On success the stream takes over the descriptor, and fclose below closes both. Only when
    // fdopen fails must fd be closed on its own.
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        throw_errno(kSelLocation, path);
    }
    const std::string text = selection_text(state(), state().accountSelected, module().accountCount);
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the test so the file is closed even after a short write. Its result
    // matters too, as buffered text may reach the disk only at that point.
    if (std::fclose(f) != 0 || !ok) throw_errno(kSelLocation, path);
    return "";
}

std::string load_selection() {
    FileDialogTexts t{"DRIVE:\\PATH TO LOAD FROM? ", "SELECTIONS ON FILE:", "sel", "LOAD FROM? "};
    const std::string path = file_dialog(t);
    if (path.empty()) return "";
    auto host = dos_to_host(path);
    ledger_dir_current();
    // A path that cannot be translated and a file that cannot be opened both end as -1 and raise
    // the same error.
    const int fd = host ? ::open(host->c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) throw DosError(kErrFileNotFound, kSelLocation, path, "selection file not found");
    const std::string text = read_all_fd(fd);
    ::close(fd);
    // The file is merged into the current selection rather than replacing it. Wrong content comes
    // back as a message and the list stays up, whereas a missing file leaves this screen by
    // exception.
    if (!merge_selection(state(), state().accountSelected, module().accountCount, text))
        return "FILE " + path + " IS NOT A SELECTION FILE.";
    return "";
}
}  // namespace

// One list serves two modes. Without graph it edits the selection; with graph it only picks an
// account and passes it to on_enter. Esc ends both.
void select_accounts_screen(const AccountListGraph* graph) {
    const HelpScope help(graph ? HelpTopic::GraphAccounts : HelpTopic::AccountSelection);
    StateBlock& s = state();
    ReportsModule& m = module();
    clear();
    if (m.accountCount == 0) {
        const std::string t = " " + s.messages[kMsgNoAccountsInCategory] + " ";
        // Centred around column 40: a text of 20 characters starts at column 30.
        print_at(12, static_cast<int>(40 - t.size() / 2), colour(3), t);
        press_space();
        return;
    }
    // the accounts shown
    std::vector<int> shown;
    auto rebuild = [&] {
        shown.clear();
        for (int pos = 1; pos <= m.accountCount; ++pos)
            if (s.subAccountsIncluded || is_main_account(index_number_at(s, pos))) shown.push_back(pos);
    };
    rebuild();
    const Chart chart = load_chart(*m.files, s);
    // Positions count from 1 and chart entries from 0.
    auto record_at = [&](int pos) -> const AccountRecord& { return chart[static_cast<size_t>(pos - 1)].record; };
    // top is the first visible line and cur the pointer. The key handling keeps cur between top
    // and top + 17, the 18 rows of the window.
    int top = 0, cur = 0;
    const int n = static_cast<int>(shown.size());
    auto draw_frame = [&] {
        clear();
        print_at(1, 1, colour(3), m.menuPathTitle);
        print_at(2, 25, colour(1), "NUMBER   ACCOUNT DESCRIPTION");
        print_at(3, 1, colour(1), std::string(79, '='));
        print_at(22, 1, colour(1), std::string(79, '='));
        // In graph mode the hint and the caller's own indicators replace the F-key row, as marking
        // is not offered there.
        if (graph) {
            print_at(22, 3, colour(1), " position pointer, press <Enter> for bar graph ");
            if (graph->keys.on_draw) graph->keys.on_draw();
            return;
        }
        int col = 1;
        const char* labels[6] = {"MARK", "UNMARK", "MARK ALL", "UNMARK ALL", "SAVE", "LOAD"};
        for (int k = 0; k < 6; ++k) {
            // Each label starts one column after its key, and the next key two columns after the
            // label: F1 at 1, MARK at 4, F2 at 10.
            const std::string key = "F" + std::to_string(k + 1);
            print_at(23, col, colour(3), key);
            col += static_cast<int>(key.size()) + 1;
            print_at(23, col, colour(2), labels[k]);
            col += static_cast<int>(std::string(labels[k]).size()) + 2;
        }
    };
    auto draw_lines = [&] {
        for (int i = 0; i < 18; ++i) {
            const int row = 4 + i;
            // The row is blanked first, which removes the old pointer and mark and clears the rows
            // below the end of a short list.
            print_at(row, 1, colour(1), std::string(79, ' '));
            if (top + i >= n) continue;
            const int pos = shown[static_cast<size_t>(top + i)];
            const AccountRecord& r = record_at(pos);
            // Cut or filled to exactly 30 characters, so the mark in column 62 falls just behind
            // the description.
            std::string desc = r.description.substr(0, 30);
            desc.resize(30, ' ');
            // Account numbers are stored as hundredths, so 12050 is shown as 120.5 in the amount
            // format. The star marks an account with an inactive month set.
            print_at(row, 24, colour(1), std::string(r.inactiveMonth ? "*" : " ") +
                                             format_amount(index_number_at(s, pos) / 100.0, 7) + desc);
            if (!graph && selected(s.accountSelected, pos)) print_at(row, 62, colour(2), std::string(1, static_cast<char>(17)));
            if (top + i == cur) print_at(row, 22, colour(3), "->");
        }
    };
    draw_frame();
    for (;;) {
        draw_lines();
        const int k = wait_key();
        // The last filled row, for the End key: with top 18 and 30 accounts it is min(35, 29) =
        // 29.
        const int visibleLast = std::min(top + 17, n - 1);
        if (k == kKeyEsc) return;
        if (graph) print_at(25, 1, colour(1), std::string(79, ' '));  // a message of the last Enter
        if (graph && k == kKeyEnter) {
            // on_enter gets the account position, not the row. The frame is redrawn only when it
            // reports having drawn over the list.
            if (n > 0 && graph->on_enter && graph->on_enter(shown[static_cast<size_t>(cur)])) draw_frame();
            continue;
        }
        // Stops the marking, SAVE and LOAD keys here, before they could reach the branches below
        // and change the selection from the graph list.
        if (graph && k >= key_f(1) && k <= key_f(6)) {
            beep();
            continue;
        }
        if (graph && graph->keys.on_key && graph->keys.on_key(k).action != MenuKeyAction::Ignored) continue;
        if (k == kKeyUp) {
            if (cur > 0) { --cur; if (cur < top) top = cur; }
        } else if (k == kKeyDown) {
            if (cur < n - 1) { ++cur; if (cur > top + 17) ++top; }
        } else if (k == kKeyHome) {
            cur = top;
        } else if (k == kKeyEnd) {
            cur = visibleLast;
        } else if (k == kKeyPgUp) {
            // top and cur move by the same 18 rows and each stops at 0, which keeps the pointer
            // inside the window.
            top = std::max(0, top - 18);
            cur = std::max(0, cur - 18);
        } else if (k == kKeyPgDn) {
            // Pages only if there are lines beyond the window. With 40 accounts, top 18 and cur
            // 30, top becomes 36 and cur stops at 39.
            if (top + 18 < n) { top += 18; cur = std::min(n - 1, cur + 18); }
        } else if (k == key_f(1) || k == key_f(2)) {
            s.accountSelected[static_cast<size_t>(shown[static_cast<size_t>(cur)])] = k == key_f(1) ? -1 : 0;
        } else if (k == key_f(3) || k == key_f(4)) {
            // Covers all positions up to accountCount, including sub-accounts the list is
            // currently leaving out.
            for (int pos = 1; pos <= m.accountCount; ++pos) s.accountSelected[static_cast<size_t>(pos)] = k == key_f(3) ? -1 : 0;
        } else if (k == key_f(5) || k == key_f(6)) {
            const std::string msg = k == key_f(5) ? save_selection() : load_selection();
            draw_frame();
            if (!msg.empty()) show_text(msg.substr(0, 79));
        } else {
            beep();
        }
    }
}

// ---- the module's MAIN menu and hand-overs --------------------------------------------

namespace {
// Leaves this module for another one. Report output and ledger files are closed first, and the
// choice travels in the state block, where the next module can read it as reports_module_run does
// here.
[[noreturn]] void hand_over(const std::string& moduleFile, int choice) {
    StateBlock& s = state();
    close_report_output();
    if (module().files) module().files->close();
    if (!s.menuPath.empty()) s.menuPath.resize(1);
    s.errorContext = 0;
    s.mainMenuChoice = static_cast<float>(choice);
    s.outputToPrinter = s.outputDevice == kDevicePrinter ? -1 : 0;
    // Only the printer survives the change of module; disk output falls back to the screen.
    if (s.outputDevice != kDevicePrinter) s.outputDevice = kDeviceScreen;
    // The module file is named without a path, so the home directory is made current before it is
    // started.
    change_drive_and_dir(s.homeDir);
    clear();
    start_module(moduleFile);
}
}  // namespace

// REPORTS and BAR GRAPHS run inside the loop and come back to this menu. The other choices leave
// the module, by ending the program or by a hand-over.
void module_main_menu() {
    StateBlock& s = state();
    for (;;) {
        s.errorContext = kAtMainMenu;
        s.mainMenuReached = -1;
        clear();
        ledger_dir_current();
        const MenuDef& def = s.menus[1];
        for (int i = 1; i <= def.count; ++i) s.currentMenu[static_cast<size_t>(i)] = def.items[static_cast<size_t>(i)];
        // Has to follow the copy loop, which would otherwise put the fixed text of item 5 back.
        s.currentMenu[5] = main_menu_item5_text(s);
        const int choice = show_menu(def.title, def.count, 1);
        s.mainMenuChoice = static_cast<float>(choice);
        s.previousMainChoice = static_cast<float>(choice);
        switch (choice) {
        case 0:
            close_report_output();
            // No break follows here or after hand_over, so these cases rely on the calls not
            // returning.
            end_to_dos(0);
        case 1:
        case 2:
            hand_over("KESTRLC2.OVL", choice);
        case 3:
            select_all_accounts();
            reports_menu();
            break;
        case 4:
            enter_bar_graphs();
            break;
        default:
            hand_over("KESTRLC1.OVL", choice);
        }
    }
}

void reports_module_run() {
    StateBlock& s = state();
    // Static, so the close callback below can use it without a capture and the pointer kept by
    // reports_module_load stays valid.
    static LedgerFiles files;
    install_error_trap("KESTRLC3.OVL", TrapForm::Reports);
    on_close_all_files([] { files.close(); close_report_output(); });
    run_trapped(
        [&] {
            set_clear_sets_attr_normal(true);
            // Done inside the trapped part, so a ledger directory that cannot be found is raised
            // as an error the trap can handle. The files must be open before the images and module
            // values are read.
            auto dir = dos_to_host(s.ledgerDir);
            if (!dir) throw DosError(kErrFileNotFound, 6000, s.ledgerDir, "ledger directory not found");
            files.open(*dir, s.ledgerName, ledger_files_mode());
            // reports only read the ledger: one read per file instead of
            // one per record (any write would drop the images first)
            files.load_images();
            ledger_dir_current();
            reports_module_load(files);
            // The choice left in the state block decides the first menu: 4 opens the bar graphs,
            // any other value REPORTS. MAIN follows once that menu is left.
            if (static_cast<int>(s.mainMenuChoice) == 4) {
                enter_bar_graphs();
            } else {
                select_all_accounts();
                reports_menu();
            }
            module_main_menu();
        },
        [](int point) {
            // Recovery after a trapped error: output of the broken report is closed, then the
            // menus are entered again from the inside out. From the chart of accounts menu the way
            // leads through account_list_menu, REPORTS and MAIN, as it would have without the
            // error. The account selection is not reset.
            close_report_output();
            report().goOn = false;
            if (point == kAtChartOfAccountsMenu) account_list_menu();
            if (point == kAtReportsMenu || point == kAtChartOfAccountsMenu) reports_menu();
            if (point == kAtBarGraphMenu) bar_graphs_menu();
            module_main_menu();
        });
}

}  // namespace kes

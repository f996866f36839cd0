// The UTILITIES & OPTIONS menu: one function per item, dispatched below.
#include "main/utilities.h"

#include <stdexcept>

#include "console/editor.h"
#include "console/menu.h"
#include "console/messages.h"
#include "console/program.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/trap.h"
#include "ledger/budget_reset.h"
#include "ledger/chart.h"
#include "ledger/chart_copy.h"
#include "ledger/newset.h"
#include "ledger/store.h"
#include "main/main_module.h"
#include "main/rules.h"
#include "platform/dos.h"
#include "platform/hostfs.h"

namespace kes {

void not_available_yet(const std::string& what) {
    show_text(what + " IS NOT AVAILABLE YET.  PRESS ANY KEY.");
    wait_key();
    show_message(kMsgNone);
}

void start_options() {
    StateBlock& s = state();
    // Started directly, not through the common hand-over: the menu path keeps
    // this menu's depth, so the options menu stands below it, and the
    // options module hands back with 6 to this menu.
    s.mainMenuChoice = 6;
    // The module is named without a directory, so the home directory is made current before it is
    // started.
    change_drive_and_dir(s.homeDir);
    start_module("KESTRLC4.OVL");
}

void utilities_menu() {
    StateBlock& s = state();
    for (;;) {
        show_message(kMsgNone);
        s.mainMenuChoice = 1;
        s.errorContext = 2;
        const MenuDef& m = s.menus[3];
        for (int i = 1; i <= m.count; ++i) s.currentMenu[static_cast<std::size_t>(i)] = m.items[static_cast<std::size_t>(i)];
        const std::string range = purge_range_text(s);
        s.currentMenu[4] = "PPURGE TRANSACTIONS (" + range + ")";
        clear();
        const int r = show_menu(m.title, m.count, 2);
        s.mainMenuChoice = static_cast<float>(r);
        s.previousMainChoice = static_cast<float>(r);
        switch (r) {
            case 0: return;
            case 1: ledger_data(); break;
            case 2: copy_chart(); break;
            case 3: start_options();
            case 4: purge_transactions(range); break;
            case 5: reset_budgets_screen(); break;
            case 6: accounts_export(); break;
            case 7: budgets_export(); break;
            case 8: transactions_export(); break;
            default: return;
        }
    }
}

namespace {

// The LEDGER DATA screens: each value is recorded as soon as it is accepted,
// the title, then the four ranges, then the year end, each as one whole
// write of the header record.
void ledger_data_screens() {
    StateBlock& s = state();
    LedgerFiles& F = ledger_files();
    clear();
    const bool accepted = ledger_title_and_categories(false, [&] {
        LedgerHeader t = F.read_header();
        t.title = s.ledgerTitle;
        F.write_header(t, true);
    });
    if (!accepted) return;
    LedgerHeader h = F.read_header();
    for (int c = 1; c <= 4; ++c) {
        h.categoryLow[static_cast<std::size_t>(c)] = s.categoryStart[static_cast<std::size_t>(c)];
        h.categoryHigh[static_cast<std::size_t>(c)] = s.categoryEnd[static_cast<std::size_t>(c)];
    }
    F.write_header(h, true);
    // the year end only while nothing is dated in the year
    if (closed_months(s) != 0 || F.record_count(LedgerFile::Transactions) != 0) return;
    std::string yearEnd = h.yearEnd;
    const std::string before = yearEnd;
    const int16_t longest = s.longestDescription;
    FiscalYear fy{};
    if (!year_end_dialogue(11, yearEnd, fy) || yearEnd == before) return;
    // the accounts keep their descriptions: the longest stays what it is
    s.longestDescription = longest;
    derive_calendar(s);
    h = F.read_header();
    header_from_state(s, h);
    h.yearEnd = fy.yearEndText;
    h.openingDate = fy.openingText;
    h.yearLabel = fy.yearLabel;
    F.write_header(h, true);
}

}  // namespace

void ledger_data() {
    StateBlock& s = state();
    if (!ledger_update_unless_disk_full(ledger_data_screens)) {
        // the values stay as recorded: the state follows the header on disk
        state_from_header(ledger_files().read_header(), s);
        set_february_tables(s);
    }
}

namespace {

// The copy of the open ledger's chart as dir/name (DOS form), showing each
// account on row.
void construct_copy(const std::string& dir, const std::string& name, bool budgets, int row) {
    StateBlock& s = state();
    const auto host = dos_to_host(dir);
    if (!host) {
        show_message(kMsgPathNotFound);
        return;
    }
    ChartCopyOptions o;
    o.copyBudgets = budgets;
    o.sync = ledger_files().sync_enabled();
    o.progress = [&](const AccountRecord& a, bool dropped) {
        print_at(row, 1, colour(1), std::string(79, ' '));
        print_at(row, 1, colour(2), (a.key + "  " + a.description).substr(0, 39));
        if (dropped) print_at(row, 41, colour(3), " DELETED ");
    };
    // a full disk leaves no file of the copy, and the ledger as it is
    unless_disk_full([&] { write_chart_copy(ledger_files(), s, *host, name, o); });
}

}  // namespace

void copy_chart() {
    StateBlock& s = state();
    for (;;) {
        clear();
        PathDialogue d;
        d.pathDefault = s.ledgerDir;
        d.suffix = "FOR COPY ";
        d.emptyPath = s.ledgerDir;
        d.listTitle = "LEDGERS ON FILE";
        d.namePrompt = "LEDGER COPY FILE NAME? ";
        d.extension = "GL";
        const PathAndName r = choose_path_and_name(d);
        if (r.escaped || r.pathRefused) break;
        int row = r.nameRow + 1;
        const auto host = dos_to_host(r.dir);
        // the open ledger, also when reached through a linked directory
        const bool itself = (r.name == s.ledgerFile && r.dir == s.ledgerDir) ||
                            (host && names_own_ledger(ledger_files(), *host, r.name));
        if (itself) {
            sound();
            print_at(row, 1, colour(3), "FILES CANNOT BE COPIED ONTO THEMSELVES!");
            press_space();
            continue;
        }
        if (host) {
            recover_new_ledger_sets(*host);
            if (ledger_name_taken(*host, r.name)) {
                print_at(row, 1, colour(3), " LEDGER ALREADY EXISTS - CANCELLING COPY REQUEST.  Press any key... ");
                wait_key();
                break;
            }
        }
        ++row;
        const std::string q = "COPY BUDGETS (Y,N)? ";
        print_at(row, 1, colour(1), q);
        FieldSpec f;
        f.row = row;
        f.col = static_cast<int>(q.size()) + 1;
        f.width = 1;
        const FieldResult a = edit_field(f);
        if (a.exitCode == kExitEsc) break;
        const bool budgets = a.text == "Y" || a.text == "y";
        show_value(row, f.col + 1, budgets ? "Y" : "N", 1);
        row += 2;
        print_at(row, 1, colour(2), "CONSTRUCTING NEW CHART OF ACCOUNTS");
        try {
            construct_copy(r.dir, r.name, budgets, row + 2);
        } catch (const std::invalid_argument&) {
            // the same files under another spelling of the directory
            print_at(row, 1, colour(1), std::string(79, ' '));
            sound();
            print_at(row, 1, colour(3), "FILES CANNOT BE COPIED ONTO THEMSELVES!");
            press_space();
            continue;
        }
        break;
    }
    change_drive_and_dir(s.ledgerDir);
}

// One stray key must not wipe every budget: the reset is asked for first,
// and only Y carries it out.
void reset_budgets_screen() {
    StateBlock& s = state();
    print_at(25, 1, s.attrHighlight, "RESET EVERY BUDGET OF THIS LEDGER TO ZERO (Y,N)? ");
    const int key = wait_key();
    show_message(kMsgNone);
    if (key == 'Y' || key == 'y')
        ledger_update_unless_disk_full([&s] { reset_budgets(ledger_files(), s); });
}

}  // namespace kes

// Main-menu item 5: the month close, the year close and next year's ledger.
// The figures are the ledger store's (ledger/close.h); this file draws.
#include <cmath>
#include <cstdio>

#include "console/editor.h"
#include "console/main_menu.h"
#include "console/messages.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/trap.h"
#include "ledger/chart.h"
#include "ledger/close.h"
#include "ledger/money.h"
#include "ledger/money_text.h"
#include "main/main_module.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace kes {

namespace {

// Twenty characters start at column 31. Beyond 80 the unsigned difference wraps, the cast makes it
// negative, and max brings the start back to column 1.
void centred(int row, int attr, const std::string& t) {
    print_at(row, std::max(1, static_cast<int>(80 - t.size()) / 2 + 1), attr, t);
}

// One account on row: number and description.
void show_account(int row, const AccountRecord& a) {
    // Blanking 79 columns first removes a longer previous account and its DELETED mark, because
    // the progress display reuses one row. The text is cut to 39 characters, which leaves column
    // 41 free for that mark.
    print_at(row, 1, colour(1), std::string(79, ' '));
    print_at(row, 1, colour(2), (a.key + "  " + a.description).substr(0, 39));
}

}  // namespace

// The second function tells unless_disk_full whether the update's journal already stands and waits
// to be applied, as opposed to a batch that did not get that far.
bool ledger_update_unless_disk_full(const std::function<void()>& op) {
    return unless_disk_full(op, [] {
        const LedgerFiles& F = ledger_files();
        return F.commit_point_reached() && F.committed_awaiting_apply();
    });
}

void close_month_screen() {
    StateBlock& s = state();
    clear();
    print_at(1, 1, colour(2), "UPDATING ACCOUNTS: ");
    MonthCloseResult r;
    if (!ledger_update_unless_disk_full(
            [&] { r = close_month(ledger_files(), s, [](const AccountRecord& a) { show_account(2, a); }); }))
        return;
    if (r.widthWarning) {
        sound();
        print_at(3, 1, s.attrHighlight, "WARNING: OUTPUT WILL EXCEED MAXIMUM OF 9999999 ALLOWED FOR IN REPORT FORMATS");
        press_space();
    }
}

// Asks again when the directory cannot be mapped to the host or the name is that of the ledger
// being closed; each other outcome, including a cancelled dialogue, a full disk and an existing
// ledger, leaves the screen.
void open_next_year_screen() {
    StateBlock& s = state();
    LedgerFiles& F = ledger_files();
    // Clearing the screen also wipes this warning, so the retry after a refused name calls it a
    // second time. A difference below one cent in either direction is not reported.
    auto imbalance = [&] {
        if (std::fabs(s.ledgerBalance) >= 0.01)
            print_at(1, 1, colour(3), "WARNING: LEDGER IMBALANCE = $" + money_text(s.ledgerBalance, 0));
    };
    imbalance();
    for (;;) {
        PathDialogue d;
        d.pathDefault = s.ledgerDir;
        d.suffix = "FOR NEW LEDGER";
        d.emptyPath = s.ledgerDir;
        d.listTitle = "LEDGERS ON FILE";
        d.namePrompt = "NEW LEDGER'S FILE NAME? ";
        d.extension = "GL";
        const PathAndName p = choose_path_and_name(d);
        if (p.escaped || p.pathRefused) return;
        const auto host = dos_to_host(p.dir);
        if (!host) {
            show_message(kMsgPathNotFound);
            continue;
        }
        change_drive_and_dir(p.dir);
        // The hooks share this row by reference and move it down as they report. With nameRow 5,
        // one transaction message goes on row 6, the chart heading on row 8 and the accounts all
        // on row 9.
        int row = p.nameRow + 1;
        NextYearHooks hooks;
        hooks.transactions = [&](int) {
            print_at(row, 1, colour(2), "OPENING TRANSACTION FILES");
            ++row;
        };
        hooks.chart = [&] {
            ++row;
            print_at(row, 1, colour(2), "CONSTRUCTING NEW CHART OF ACCOUNTS");
            ++row;
        };
        hooks.account = [&](const AccountRecord& a, bool dropped) {
            show_account(row, a);
            if (dropped) print_at(row, 41, s.attrHighlight, " DELETED ");
        };
        NextYearOptions opt;
        // One clock reading serves both texts, so the date and time cannot fall on different sides
        // of midnight.
        const DateTime now = clock_now();
        char date[16], time[16];
        std::snprintf(date, sizeof date, "%02d-%02d-%04d", now.month, now.day, now.year);
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.hour, now.minute, now.second);
        opt.createdDate = date;
        opt.createdTime = time;
        opt.sync = F.sync_enabled();
        NextYearResult r;
        // a full disk leaves no file of the new ledger, and the closed one as it is
        if (!unless_disk_full([&] { r = open_next_year(F, s, *host, p.name, opt, hooks); })) return;
        if (r.status == NextYearResult::Status::SameLedger) {
            clear();
            show_message(kMsgChooseNewFilename);
            imbalance();
            continue;
        }
        if (r.status == NextYearResult::Status::Exists) {
            print_at(p.nameRow + 1, 1, colour(3),
                     " LEDGER ALREADY EXISTS - CANCELLING NEW LEDGER REQUEST.  Press any key... ");
            wait_key();
            return;
        }
        if (!r.netIncomeAccountFound) {
            clear();
            centred(12, s.attrHighlight, " ACCOUNT 999 NOT FOUND.  NET REVENUE OF " + money_text(r.netIncome, 0) + " UNPOSTED. ");
            press_space();
        }
        return;
    }
}

void close_step() {
    StateBlock& s = state();
    clear();
    if (s.yearClosed != 0) {
        open_next_year_screen();
        return;
    }
    // The confirmation is skipped when closed-month editing is on and the current month is before
    // the twelfth; closing month 12 asks in either case. With that editing on,
    // earliest_enterable_day still admits dates in closed months.
    if (!(s.editClosedMonths != 0 && s.currentMonth < 12)) {
        print_at(1, 1, colour(1), "About to " + main_menu_item5_text(s).substr(1));
        print_at(2, 1, colour(1), "Press ENTER to continue, any other key to cancel.");
        if (wait_key() != kKeyEnter) return;
    }
    close_month_screen();
}

}  // namespace kes

/*
 * Tells which months can be purged and runs the purge with its progress on the screen. Both the
 * short range text and the screen start from purge_months, where a first month of 0 means that
 * there is nothing to purge. The screen turns the chosen menu item into a month and that into a
 * limit, then passes the limit to the ledger store with callbacks that print each stage. A ledger
 * must be open by then.
 */
#include "main/purge_screen.h"

#include "console/menu.h"
#include "console/messages.h"
#include "console/screen.h"
#include "ledger/calendar.h"
#include "ledger/purge.h"
#include "main/main_module.h"
#include "main/rules.h"

namespace kes {

namespace {

const std::string& month_name(const StateBlock& s, int fiscalMonth) {
    // monthNames is ordered by calendar month, so the fiscal month has to be converted before the
    // lookup.
    return s.monthNames[static_cast<size_t>(calendar_month_of_fiscal_month(s, fiscalMonth))];
}

}  // namespace

std::string purge_range_text(const StateBlock& s) {
    const PurgeMonths m = purge_months(s);
    if (m.first == 0) return "NONE";
    if (m.first == m.last) return month_name(s, m.first);
    // Three letters of each end: MARCH to JUNE gives MAR-JUN, while a single month is returned
    // above with its full name.
    return month_name(s, m.first).substr(0, 3) + "-" + month_name(s, m.last).substr(0, 3);
}

std::string purge_month_item(const std::string& name) {
    const bool last = name == "MARCH" || name == "JUNE" || name == "JULY" || name == "AUGUST";
    if (name.empty()) return name;
    return std::string(1, last ? name.back() : name.front()) + name;
}

void purge_screen() {
    StateBlock& s = state();
    const PurgeMonths months = purge_months(s);
    if (months.first == 0) {
        sound();
        print_at(13, 26, s.attrHighlight, " NO TRANSACTIONS TO PURGE! ");
        wait_key();
        return;
    }
    const int count = months.last - months.first + 1;
    for (int i = 1; i <= count; ++i)
        s.currentMenu[static_cast<size_t>(i)] = purge_month_item(month_name(s, months.first + i - 1));
    clear();
    const int choice = show_menu("PURGE TRANSACTIONS THRU", count, 3);
    if (choice <= 0) return;
    const int limit = purge_limit_of_month(s, months.first + choice - 1);

    clear();
    const int normal = colour(1), high = colour(3);
    int row = 1;
    auto label = [&](const std::string& text) {
        ++row;
        print_at(row, 1, normal, text);
        return static_cast<int>(text.size()) + 1;
    };
    // label moves down before it prints, so starting from 0 puts the first line on row 1.
    row = 0;
    const int freedCol = label("PROCESSING TRANSACTION NO.");
    const int freedRow = row;
    int relinkRow = 0, relinkCol = 0, slotRow = 0, slotCol = 0, accountRow = 0, accountCol = 0;
    PurgeProgress p;
    p.freed = [&](int n) { print_at(freedRow, freedCol, high, num_text(n)); };
    p.relinked = [&](int n) {
        // Set up only when this stage first reports, so a stage that does not occur takes no row.
        if (relinkRow == 0) {
            relinkCol = label("RESTRUCTURING TRANSACTION POINTING INDEX NO. ");
            relinkRow = row;
        }
        print_at(relinkRow, relinkCol, high, num_text(n));
    };
    p.indexRewrite = [&] {
        label("REWRITING TRANSACTION INDEX FILE");
        slotCol = label("WRITING NEW INDEX RECORD NO. ");
        slotRow = row;
    };
    p.indexSlot = [&](int slot) { print_at(slotRow, slotCol, high, num_text(slot)); };
    p.account = [&](const std::string& key, const std::string& description) {
        if (accountRow == 0) {
            accountCol = label("UPDATING ACCOUNTS: ");
            accountRow = row;
        }
        // The blanks cover what a longer description left behind: CASH gets 27, and one of 30 or
        // more characters gets a single blank.
        print_at(accountRow, accountCol, high, key + " " + description + std::string(31 - std::min<size_t>(30, description.size()), ' '));
    };
    purge_transactions(ledger_files(), s, limit, p);
}

}  // namespace kes

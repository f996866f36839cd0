// PURGE TRANSACTIONS of the utilities menu: the month menu and the progress
// screen around the ledger store's purge.
#include "main/purge.h"

#include <algorithm>

#include "console/menu.h"
#include "console/messages.h"
#include "console/screen.h"
#include "console/state.h"
#include "ledger/calendar.h"
#include "ledger/purge.h"
#include "main/main_module.h"
#include "main/rules.h"
#include "main/utilities.h"

namespace kes {

// Taking the last letter for four months gives all twelve English names different hot letters:
// MARCH becomes "HMARCH" beside "MMAY", and JUNE and JULY give E and Y beside J for JANUARY.
std::string purge_month_item(const std::string& name) {
    if (name.empty()) return name;
    const bool last = name == "MARCH" || name == "JUNE" || name == "JULY" || name == "AUGUST";
    return std::string(1, last ? name.back() : name.front()) + name;
}

// Asks for the last month to purge, turns it into a limit and runs the store's purge with
// callbacks that draw its progress. The range is the text already shown in the utilities menu.
void purge_transactions(const std::string& range) {
    StateBlock& s = state();
    const PurgeMonths months = purge_months(s);
    if (range == "NONE" || months.first == 0) {
        sound();
        print_at(13, 26, s.attrHighlight, " NO TRANSACTIONS TO PURGE! ");
        wait_key();
        return;
    }
    const int count = months.last - months.first + 1;
    // Item 1 is the first month that can be purged, not fiscal month 1. With first 2 and last 4
    // there are three items, and choice 2 means fiscal month 3.
    for (int i = 1; i <= count; ++i)
        s.currentMenu[static_cast<std::size_t>(i)] = purge_month_item(
            s.monthNames[static_cast<std::size_t>(calendar_month_of_fiscal_month(s, months.first + i - 1))]);
    clear();
    const int choice = show_menu("PURGE TRANSACTIONS THRU", count, 3);
    if (choice <= 0) return;
    const int limit = purge_limit_of_month(s, months.first + choice - 1);

    clear();
    const int normal = colour(1), high = colour(3);
    int row = 0;
    // a label on the next row; the column after it
    auto label = [&](const std::string& text) {
        ++row;
        print_at(row, 1, normal, text);
        return static_cast<int>(text.size()) + 1;
    };
    const int freedCol = label("PROCESSING TRANSACTION NO.");
    const int freedRow = row;
    // Row 0 means the label is not drawn yet. The relinked and account callbacks draw theirs on
    // the first call and later overwrite only the value.
    int relinkRow = 0, relinkCol = 0, slotRow = 0, slotCol = 0, accountRow = 0, accountCol = 0;
    PurgeProgress p;
    p.freed = [&](int n) { print_at(freedRow, freedCol, high, num_text(n)); };
    p.relinked = [&](int n) {
        if (relinkRow == 0) {
            relinkCol = label("RESTRUCTURING TRANSACTION POINTING INDEX NO. ");
            relinkRow = row;
        }
        print_at(relinkRow, relinkCol, high, num_text(n));
    };
    // Must run before indexSlot, which prints at the row and column set here.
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
        // Cut or padded to exactly 30 characters, so a short description wipes out a longer one
        // before it.
        std::string d = description.substr(0, 30);
        d.append(30 - d.size(), ' ');
        print_at(accountRow, accountCol, high, key + " " + d);
    };
    ledger_update_unless_disk_full([&] { purge_transactions(ledger_files(), s, limit, p); });
}

}  // namespace kes

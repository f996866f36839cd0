/*
 * Builds the state block's first contents before the first hand-over, so the values set here are
 * what the next program starts with. launcher_start runs the steps in a fixed order: built-in
 * start values and tables, then the settings read from the home directory, then the colours chosen
 * by the flag in the colour table, and last the drive and directories. Later steps overwrite or
 * depend on earlier ones, so they cannot be swapped freely.
 */
#include "launcher/start.h"

#include "console/messages.h"
#include "console/screen.h"
#include "console/settings.h"
#include "ledger/calendar.h"
#include "ledger/chart.h"
#include "platform/dos.h"
#include "platform/printer.h"

namespace kes {

namespace {
// Slot 0 stays unused because the items are 1-based, so the 14 slots hold at most 13 items. The
// REPORTS menu already fills all 13; a longer list would write past the array.
void set_menu(MenuDef& m, const char* title, std::initializer_list<const char*> items) {
    m.title = title;
    m.count = static_cast<int16_t>(items.size());
    int i = 1;
    for (const char* it : items) m.items[static_cast<std::size_t>(i++)] = it;
}
}  // namespace

void fill_fixed_tables(StateBlock& s) {
    static const char* const months[13] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY",
                                           "JUNE", "JULY", "AUGUST", "SEPTEMBER", "OCTOBER",
                                           "NOVEMBER", "DECEMBER", "NEXT YEAR"};
    // Thirteen names go to entries 1 to 13, so NEXT YEAR is month 13; the day table below stops at
    // 12.
    for (int i = 0; i < 13; ++i) s.monthNames[static_cast<std::size_t>(i + 1)] = months[i];
    static const int16_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int i = 0; i < 12; ++i) s.daysInMonth[static_cast<std::size_t>(i + 1)] = days[i];
    // The 28 matches the February entry just stored in daysInMonth; the two have to agree.
    s.monthStartDay = month_start_days(28);
    static const char* const cats[4] = {"INCOME", "EXPENSE", "ASSET", "LIABILITY"};
    for (int i = 0; i < 4; ++i) s.categoryNames[static_cast<std::size_t>(i + 1)] = cats[i];
    s.deviceNames = {"", "PRINTER  ", "DISK FILE", "SCREEN   "};
    for (int i = 1; i <= 8; ++i) s.signTable[static_cast<std::size_t>(i)] = kSignTable[static_cast<std::size_t>(i - 1)];
    set_menu(s.menus[1], "MAIN",
             {"AACCOUNTS", "TTRANSACTIONS", "RREPORTS", "BBAR GRAPHS", "CCLOSE", "UUTILITIES & OPTIONS",
              "LLEDGER CHANGE"});
    set_menu(s.menus[2], "REPORTS",
             {"LLIST OF ACCOUNTS", "FFLOW OF CASH", "JJOURNAL OF TRANSACTIONS", "TTRIAL BALANCE",
              "BBALANCE SHEET", "IINCOME & EXPENSE/MONTHLY", "MMONTHLY ASSET & LIABILITY",
              "NNET ASSET VALUE CHANGES", "CCOMPARE BUDGETS", "PPROJECT BUDGETS", "YYTD INCOME & EXPENSE",
              "AANNUAL ASSET & LIABILITY", "SSELECT ACCOUNTS"});
    set_menu(s.menus[3], "UTILITIES & OPTIONS",
             {"LLEDGER DATA", "CCOPY CHART OF ACCOUNTS", "OOPTIONS", "PPURGE TRANSACTIONS",
              "RRESET BUDGETS TO ZERO", "AACCOUNTS EXPORT", "BBUDGETS EXPORT", "TTRANSACTIONS EXPORT"});
    for (int i = 1; i <= kMessageCount; ++i) s.messages[static_cast<std::size_t>(i)] = kMessages[i];
}

void fill_start_values(StateBlock& s) {
    s.reportsWorkValue = 0;
    s.reportBrowse = 0;
    s.recordLengths = {0, 256, 200, 64, 128};
    s.fileNumbers = {0, 1, 2, 3, 4, 5};
    set_pre_file_choices(s);
    s.menuPath = std::string(1, '\x01');
    s.maxTransactions = 1200;
    s.maxAccounts = 300;
    s.ruleLine = std::string(79, '=');
    s.ledgerFile = "NONE";
    s.mainMenuChoice = 1;
    s.workCounter = 0;
    s.subAccountsIncluded = -1;
    s.screenLines = 25;
    s.errorContext = 0;
    s.ledgerJustOpened = -1;
    s.outputToPrinter = 0;
    s.workValueA = 3;
    s.workValueB = 2;
    // Derived from the flag set above: 0 gives 2 * 0 + 3 = 3, SCREEN in deviceNames, while -1
    // would give 1, PRINTER.
    s.outputDevice = static_cast<int16_t>(2 * s.outputToPrinter + 3);
    s.accountSelected.fill(-1);  // every account in the reports until a selection is made
    fill_fixed_tables(s);
}

void launcher_start() {
    StateBlock& s = state();
    // Has to precede the settings read, or the defaults would overwrite what was read.
    fill_start_values(s);
    const auto home = dos_current_host_dir();
    printer_set_home(home.string());
    read_settings_launcher(s, home);
    // colour table by the flag; the launcher's own values for 7 and 8
    if (s.colorTable[0] == 0) {
        for (int i = 1; i <= 12; ++i) s.colorTable[static_cast<std::size_t>(i)] = 7;
        s.colorTable[3] = s.colorTable[5] = s.colorTable[7] = 0x70;
        s.colorTable[6] = 0x0F;
    } else {
        // Only entries 1 to 8 are replaced; 9 to 12 keep the values they already had, unlike the
        // branch above, which sets all twelve.
        const int16_t c[8] = {0x17, 0x1E, 0x74, 0x30, 0x74, 0x0F, 0x74, 0x47};
        for (int i = 1; i <= 8; ++i) s.colorTable[static_cast<std::size_t>(i)] = c[i - 1];
    }
    // Taken after the table is final: 7 and 0x70 without colour, 0x17 and 0x74 with it.
    s.attrNormal = s.colorTable[1];
    s.attrHighlight = s.colorTable[3];
    s.currentDrive = static_cast<int16_t>(get_drive() + 1);
    // end_to_dos and the fatal screen change back to this directory.
    s.homeDir = current_path();
    s.ledgerDir = s.homeDir;
}

}  // namespace kes

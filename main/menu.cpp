// The main menu, the dispatch of its choices and the hand-over to the
// working modules.
#include "console/main_menu.h"
#include "console/menu.h"
#include "console/messages.h"
#include "console/program.h"
#include "console/screen.h"
#include "console/settings.h"
#include "console/state.h"
#include "console/trap.h"
#include "ledger/store.h"
#include "ledger/lock.h"
#include "main/main_module.h"
#include "main/rules.h"
#include "main/utilities.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace kes {

namespace {

// Back from a working module: the open ledger's files again, under the
// lock the run already holds.
bool reopen_after_hand_over() {
    // Takes the lock, then closes and reopens the files and rereads the account count from their
    // header. On false nothing was opened here, and run_main_module falls back to the ledger
    // dialogue.
    StateBlock& s = state();
    change_drive_and_dir(s.ledgerDir);
    const auto host = dos_to_host(s.ledgerDir);
    if (!host) return false;
    // The held lock is tried first. A new one is requested only if it cannot be adopted, and a
    // message appears only if that fails too.
    if (!adopt_ledger_lock(*host, s.ledgerFile)) {
        const LockResult r = lock_ledger(*host, s.ledgerFile);
        if (r != LockResult::Locked) {
            show_ledger_in_use(s.ledgerFile, r);
            return false;
        }
    }
    LedgerFiles& F = ledger_files();
    F.close();
    F.open(*host, s.ledgerFile, ledger_files_mode());
    s.accountCount = F.read_header().accountEntries;
    return true;
}

}  // namespace

// The ledger name tells a return from a module: anything but "NONE" means that ledger is reopened
// and the choice left in mainMenuChoice is carried on. A 6 goes straight to the utilities menu,
// while an 8 has no case in dispatch and so leads to the main menu loop.
void run_main_module() {
    StateBlock& s = state();
    on_close_all_files([] { ledger_files().close(); });
    if (s.ledgerFile != "NONE") {
        s.previousMainChoice = s.mainMenuChoice;
        if (reopen_after_hand_over()) {
            dispatch(static_cast<int>(s.mainMenuChoice));
        } else {
            s.ledgerFile = "NONE";
            ledger_dialogue();
        }
    } else {
        const auto home = dos_to_host(s.homeDir);
        // When homeDir has no host form, the startup path is read from the current host directory
        // instead.
        const StartupPath p = read_startup_path_main(home ? *home : dos_current_host_dir());
        set_startup_presets(p.dir, p.ledger);
        ledger_dialogue();
    }
    for (;;) main_menu();
}

void main_menu() {
    StateBlock& s = state();
    s.mainMenuReached = -1;
    show_message(kMsgNone);
    s.errorContext = 1;
    clear();
    s.accountCount = ledger_files().read_header().accountEntries;
    Console::get().discard_typeahead();  // no key typed before the menu picks an item
    change_drive_and_dir(s.ledgerDir);
    // Item 5 depends on the state, so its text is rebuilt before the items are copied into
    // currentMenu.
    s.menus[1].items[5] = main_menu_item5_text(s);
    const int count = s.menus[1].count;
    for (int i = 1; i <= count; ++i) s.currentMenu[static_cast<std::size_t>(i)] = s.menus[1].items[static_cast<std::size_t>(i)];
    const int r = show_menu(s.menus[1].title, count, 1);
    s.mainMenuChoice = static_cast<float>(r);
    s.previousMainChoice = static_cast<float>(r);
    dispatch(r);
}

void dispatch(int choice) {
    StateBlock& s = state();
    // A negative choice is stored as 8, which has no case below, so the loop in run_main_module
    // shows the menu again.
    if (choice < 0) {
        s.mainMenuChoice = 8;
        return;
    }
    switch (choice) {
        case 0: exit_system();
        case 1:
        case 2: hand_over("KESTRLC2.OVL");
        case 3:
        case 4: hand_over("KESTRLC3.OVL");
        case 5: close_step(); return;
        case 6: utilities_menu(); return;
        case 7: ledger_dialogue(); return;
        default: return;
    }
}

// Cuts menuPath back to one entry, unlike start_options, which keeps its depth. The change to
// homeDir must come first, as the module is named without a directory.
void hand_over(const std::string& moduleFile) {
    StateBlock& s = state();
    // file 5 (the index text files) is never left open here
    s.menuPath.resize(1);
    s.errorContext = 0;
    change_drive_and_dir(s.homeDir);
    start_module(moduleFile);
}

void exit_system() { end_to_dos(0); }

}  // namespace kes

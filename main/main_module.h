// KESTRLC1's screens: the ledger dialogue, opening and creating a ledger,
// the main menu and the hand-over to the working modules.
#pragma once
#include <functional>
#include <string>

#include "console/state.h"
#include "ledger/calendar.h"
#include "ledger/files.h"

namespace kes {

// Entry of the program after the settings: a working module handing back
// (ledgerFile set) goes to its pending choice, otherwise the ledger
// dialogue; then the main menu. Does not return.
[[noreturn]] void run_main_module();

// ---- ledger selection -------------------------------------------------------

// First start or LEDGER CHANGE; returns with a ledger open, or ends the run.
void ledger_dialogue();

struct PathAndName {
    bool escaped = false;      // Esc in the path field
    bool pathRefused = false;  // the path step ended without a valid path
    std::string dir;           // "C:\DATA"
    std::string name;          // "BOOKS"
    int nameRow = 0;           // row of the name field when the name was typed
};
struct PathDialogue {
    std::string pathDefault;   // default text of the path field when none is current
    std::string suffix;        // "TO LEDGER "
    std::string emptyPath;     // taken for an empty path
    std::string listTitle;     // "LEDGERS ON FILE"
    std::string namePrompt;    // "LEDGER FILE NAME? "
    std::string extension;     // "GL"
    // startup-path presets: used instead of typing, dropped once refused
    std::string* presetDir = nullptr;
    std::string* presetName = nullptr;
};
PathAndName choose_path_and_name(const PathDialogue& d);

// The startup-path file's directory and ledger name for the first dialogue.
void set_startup_presets(const std::string& dir, const std::string& name);

// The screen that refuses a ledger another run of the system holds.
enum class LockResult;
void show_ledger_in_use(const std::string& name, LockResult r);

// Opens ledgerFile in ledgerDir. reload: quietly (a cancelled LEDGER CHANGE).
// False when the ledger was refused (the user chooses again).
bool open_ledger(bool reload);

// The new-ledger dialogue (copy: a "<copy>" ledger whose chart is kept).
// False when cancelled (nothing written, ledgerFile "NONE").
bool new_ledger_dialogue(bool copy);

// First screen of the new-ledger dialogue (title on row 3, categories on
// rows 5 to 9). False on Esc. titleAccepted, when given, is called as soon
// as the title is accepted (LEDGER DATA records it then).
bool ledger_title_and_categories(bool copy, const std::function<void()>& titleAccepted = {});
// Second screen, from row: the year-end date and what follows from it.
// yearEnd is the header's year-end date (MM-DD-YY, empty for a new ledger);
// on return it is the accepted one and fy its calendar, also set in the
// state block. False on Esc.
bool year_end_dialogue(int row, std::string& yearEnd, FiscalYear& fy);

// The year-to-date box and the balance and account lines below the ledger
// screen.
void ledger_summary();

// ---- main menu ----------------------------------------------------------------

void main_menu();
// Main-menu item 5: closes the current month (after the confirmation unless
// closed-month editing is on before the twelfth month), or opens next year's
// ledger once the year is closed.
void close_step();
void close_month_screen();
void open_next_year_screen();
// Runs op, an update of the open ledger from a main-module screen; a full
// disk ends it there with "DISK FULL" and whether the update stands (see
// unless_disk_full). False then.
bool ledger_update_unless_disk_full(const std::function<void()>& op);
// Performs a main-menu choice; returns when the main menu is to be shown.
void dispatch(int choice);
[[noreturn]] void hand_over(const std::string& moduleFile);
[[noreturn]] void exit_system();

}  // namespace kes

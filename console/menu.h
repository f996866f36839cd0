// The full-screen menu: frame, ledger line, title, status area with date
// and running clock, selection bar and hot letters. Every module's main
// loop is built around show_menu.
#pragma once
#include <functional>
#include <string>

#include "console/help.h"

namespace kes {

// What a module's key hook did with a key the menu does not use itself.
enum class MenuKeyAction {
    Ignored,  // not the hook's key either: the menu ignores it
    Handled,  // acted (it may have drawn on the screen); the loop goes on
    Redraw,   // acted; the menu redraws itself completely, bar unchanged
    Return,   // show_menu returns MenuKeyResult::choice at once
};

struct MenuKeyResult {
    MenuKeyAction action = MenuKeyAction::Ignored;
    int choice = 0;  // the result of show_menu for Return
    MenuKeyResult(MenuKeyAction a = MenuKeyAction::Ignored, int c = 0) : action(a), choice(c) {}
};

// Module extensions of the menu loop (function keys of the accounts and
// reports modules and their indicators in the status area).
struct MenuHooks {
    // Called after every full draw of the menu, before the first key.
    std::function<void()> on_draw;
    // Called with every key the menu does not act on: extended keys other
    // than Home, End, Up and Down, and plain keys that are no hot letter.
    std::function<MenuKeyResult(int key)> on_key;
    // The keys the module adds, for the help key's list.
    HelpTopic help = HelpTopic::Menu;
};

// Shows the menu whose N items (hot letter first) the caller has put in
// state().currentMenu[1..count]; the routine adds the leave item
// "QQUIT (PREVIOUS MENU)" (depth >= 2) or "XEXIT KESTREL" (depth 1) as item
// count + 1. Returns the chosen item 1..count, or 0 for the leave item and
// for Esc at depth 2 or deeper. state().menuPath is extended with 1s or cut
// to the depth; its byte at the depth is the item highlighted first and
// receives the item chosen.
int show_menu(const std::string& title, int count, int depth, const MenuHooks& hooks = {});

// Layout figures of a menu of count items (the leave item included in
// itemWidth): used by show_menu and by screens that draw next to a menu.
struct MenuLayout {
    int itemWidth;  // longest of the count + 1 items, plus 1
    int spacing;    // 1 when count > 8, otherwise 2
    int left;       // column of the items
    int top;        // row of item 1
};
MenuLayout menu_layout(int count, int depth);

// The clock text of the status area: hour on the 12-hour clock right-
// justified to two characters, ":", two-digit minutes, " am" or " pm".
std::string clock_text(int hour, int minute);

}  // namespace kes

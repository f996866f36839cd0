// The help key: F12 shows, over the current screen, the keys of that screen
// or menu; Esc gives the screen back cell for cell. The lines come from one
// table, which also gives the key tables of the user's guide.
#pragma once
#include <string>
#include <vector>

#include "platform/console.h"

namespace kes {

constexpr int kHelpKey = kKeyF12;

// The screens that have keys of their own.
enum class HelpTopic {
    Menu,             // every menu
    AccountsMenu,     // the menus of the accounts and transactions module
    ReportsMenu,      // the reports module's menus
    BarGraphsMenu,    // the bar graph menus
    Field,            // any entry field
    TransactionForm,  // adding and editing a transaction
    AccountForm,      // adding and editing an account
    AccountList,      // the list of accounts of a category
    AccountView,      // an account's transactions, the list of transactions
    Reconcile,        // marking cleared transactions
    AccountSelection, // SELECT ACCOUNTS of the reports
    GraphAccounts,    // the account list of the bar graphs
    ReportBrowse,     // a report shown on the screen
    Choices,          // OPTIONS > CHOICES
    BarGraph,         // a bar graph drawn on the screen
    Prompt,           // a question or notice waiting for a key
};

struct HelpLine {
    std::string keys;
    std::string meaning;
};

struct HelpEntry {
    HelpTopic topic;
    std::string heading;  // the overlay's title and the guide's table heading
    std::vector<HelpLine> lines;
};

// The one table of keys.
const std::vector<HelpEntry>& help_table();
const HelpEntry& help_entry(HelpTopic topic);

// The key tables of the user's guide, as Markdown, generated from the table.
std::string help_guide_tables();

// Marks the screen being shown for the help key while it lives. Scopes nest:
// the innermost is the current screen.
class HelpScope {
public:
    explicit HelpScope(HelpTopic topic);
    ~HelpScope();
    HelpScope(const HelpScope&) = delete;
    HelpScope& operator=(const HelpScope&) = delete;
};

// While a menu is shown: its title, its items (hot letter first, the leave
// item last), its depth and the keys its module adds.
class MenuHelpScope {
public:
    MenuHelpScope(const std::string& title, const std::vector<std::string>& items, int depth, HelpTopic extra);
    ~MenuHelpScope();
    MenuHelpScope(const MenuHelpScope&) = delete;
    MenuHelpScope& operator=(const MenuHelpScope&) = delete;
};

// The overlay's title and lines for the current screen (a field being
// edited adds the field keys to its screen's).
struct HelpPage {
    std::string title;
    std::vector<std::string> lines;
};
HelpPage current_help_page(bool inField);

// Reads a key as Console::read_key does; the help key shows the overlay
// and is not returned.
int read_key_with_help(int timeout_ms, bool inField = false);
// Shows the overlay until Esc (or the help key again), then restores the
// screen underneath exactly.
void show_help_overlay(bool inField);

}  // namespace kes

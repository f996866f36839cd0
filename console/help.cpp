/*
 * Keeps a stack of the screens now open and turns the innermost one into a page of key
 * descriptions drawn over the display. The scope classes push an entry when constructed and pop it
 * when destroyed. read_key_with_help filters the help key out of normal input and calls
 * show_help_overlay, which saves the display, draws the page that current_help_page builds from
 * the top of the stack, waits for a leaving key and puts everything back. The guide's tables come
 * from the same key table, so a change to an entry alters both.
 */
#include "console/help.h"

#include <algorithm>

#include "console/editor.h"
#include "console/screen.h"
#include "console/state.h"
#include "platform/text.h"

namespace kes {

namespace {

// The keys of every screen, built when first asked for (not at every start
// of every program). The help overlay shows these lines and the
// user's guide prints them as its key tables (the tests hold the two equal).
const std::vector<HelpEntry>& key_table() {
    // The order of the entries counts: the guide prints them in this order, and help_entry falls
    // back on the first one.
    static const std::vector<HelpEntry> table = {
        {HelpTopic::Menu, "Menus", {
            {"bright letter", "choose its item at once (EXIT is X)"},
            {"the same letter again", "where items share it: the next of them"},
            {"Up, Down", "move the bar (past the last to the first)"},
            {"Home, End", "the first or the last item"},
            {"Enter", "choose the item under the bar"},
            {"Esc", "back to the previous menu"},
            {"F12", "these keys; Esc puts the menu back"},
        }},
        {HelpTopic::AccountsMenu, "Accounts and transactions menus", {
            {"F8", "TO/FROM or DEBIT/CREDIT notation"},
            {"F9", "sub-accounts included or excluded"},
        }},
        {HelpTopic::ReportsMenu, "Reports menus", {
            {"F10", "reports to the printer, a disk file or screen"},
            {"F9", "sub-accounts included or excluded"},
        }},
        {HelpTopic::BarGraphsMenu, "Bar graph menus", {
            {"F8", "the budgets shown with the figures, or not"},
            {"F9", "sub-accounts included or excluded"},
            {"F10", "graphs to the printer, a disk file or screen"},
        }},
        {HelpTopic::Field, "Fields", {
            {"letters, digits", "type at the cursor, accented letters too"},
            {"Ins", "switch between insert and overwrite"},
            {"Left, Right, Home, End", "move the cursor"},
            {"Backspace, Del", "delete before or at the cursor"},
            {"Ctrl-Y", "clear the whole field"},
            {"Enter", "accept (in a form: the next field not done)"},
            {"Tab, Shift-Tab, Down, Up", "accept, go to the next or previous field"},
            {"Esc", "old text back (in a form: cancel the form)"},
            {"F1", "show or hide the insert/overwrite indicator"},
            {"F12", "these keys; Esc puts the screen back"},
        }},
        {HelpTopic::TransactionForm, "The transaction form", {
            {"\"", "ditto: this field of the last transaction"},
            {"F7", "add an account without leaving the form"},
            {"Alt+A, Alt+T", "below: the chart of accounts, or entries"},
            {"Alt+L, Alt+R", "scroll the left or right chart window"},
            {"PgUp, PgDn", "editing: record, go to the older or newer"},
            {"Ctrl-PgUp, Ctrl-PgDn", "editing: older or newer, this one unchanged"},
            {"Enter on the last field", "record the transaction"},
            {"Esc", "leave the form, this one not recorded"},
        }},
        {HelpTopic::AccountForm, "The account form", {
            {"Alt+L, Alt+R", "scroll the left or right chart window"},
            {"Enter on the last field", "record the account"},
            {"Esc", "leave the form, this account not recorded"},
        }},
        {HelpTopic::AccountList, "The list of accounts", {
            {"Up, Down, PgUp, PgDn", "move to an account"},
            {"Home, End", "the first or the last one on the page"},
            {"+, -", "mark to add or subtract it in the sum below"},
            {"F1, F2", "the account's ledger, or its transactions"},
            {"F3", "make an inactive account active again"},
            {"F4", "edit the account"},
            {"F5", "remove the account (Y confirms)"},
            {"F6", "income, expense: budgets shown; else reconcile"},
            {"Esc", "back to the menu"},
        }},
        {HelpTopic::AccountView, "Lists of transactions", {
            {"Up, Down, PgUp, PgDn", "move to a transaction"},
            {"Home, End", "the first or the last one on the page"},
            {"F1, F2", "mark the beginning or the end of a range"},
            {"F3", "print the range"},
            {"F4", "edit the transaction (lists of transactions)"},
            {"F5", "delete it (Y confirms)"},
            {"F6", "copy it as a new transaction"},
            {"Esc", "back to the menu"},
        }},
        {HelpTopic::Reconcile, "Reconciling", {
            {"Up, Down, PgUp, PgDn", "move to a transaction"},
            {"Home, End", "the first or the last one on the page"},
            {"Enter", "mark the transaction cleared, or unmark it"},
            {"Esc", "end the reconciliation"},
        }},
        {HelpTopic::AccountSelection, "Selecting accounts for reports", {
            {"Up, Down, PgUp, PgDn", "move to an account"},
            {"F1, F2", "select the account, or leave it out"},
            {"F3, F4", "select every account, or none"},
            {"F5, F6", "save the selection to a file, or load one"},
            {"Esc", "back to the menu"},
        }},
        {HelpTopic::GraphAccounts, "Choosing the account of a bar graph", {
            {"Up, Down, PgUp, PgDn", "move to an account"},
            {"Enter", "draw the account's graph"},
            {"Esc", "back to the menu"},
        }},
        {HelpTopic::ReportBrowse, "A report on the screen", {
            {"Up, Down, PgUp, PgDn", "scroll the report"},
            {"Home, End", "its beginning or its end"},
            {"Left, Right", "pan a wide report"},
            {"F10", "print what is shown"},
            {"Esc", "back to the menu"},
        }},
        {HelpTopic::Choices, "The choices of the options", {
            {"F1 to F10, Alt+F1 to F3", "switch the setting named beside the key"},
            {"F9", "the next startup path"},
            {"Enter", "record the choices"},
            {"Esc", "leave them as they were"},
        }},
        {HelpTopic::BarGraph, "A bar graph on the screen", {
            {"Up, Down, PgUp, PgDn", "scroll the graph of an account category"},
            {"Home, End", "its top or its end"},
            {"Esc", "back to the menu"},
        }},
        {HelpTopic::Prompt, "Questions and notices", {
            {"the key it names", "go on (Enter, the space bar)"},
            {"Y", "yes to a question; any other key is no"},
            {"F12", "these keys; Esc puts the screen back"},
        }},
    };
    return table;
}

// The scopes open now, innermost last.
struct Context {
    // For a menu this names the module's extra keys, and HelpTopic::Menu means there are none.
    HelpTopic topic;
    // Set by MenuHelpScope alone; title, items and depth are read only when it is true.
    bool menu = false;
    std::string title;
    std::vector<std::string> items;
    int depth = 1;
};
// The one stack shared by both scope classes and the page builder. A destructor removes whatever
// entry is last, without checking that it is its own, so scopes must end in the reverse order of
// their start, as local variables do.
std::vector<Context>& contexts() {
    static std::vector<Context> c;
    return c;
}

// With a border and a blank on each side the widest overlay takes 74 + 4 = 78 columns.
constexpr int kInner = 74;  // text columns inside the overlay's frame

// "keys   meaning" lines, the meaning wrapped under itself.
void add_lines(std::vector<std::string>& out, const std::vector<HelpLine>& lines, std::size_t keyWidth) {
    for (const HelpLine& l : lines) {
        std::string keys = l.keys;
        keys.resize(std::max(keys.size(), keyWidth), ' ');
        // Two blanks part keys and meaning: a key column of 24 leaves 74 - 24 - 2 = 48 for the
        // meaning. The subtraction is unsigned, so keys must stay shorter than 72 columns for the
        // loop below to have room to advance.
        const std::size_t room = static_cast<std::size_t>(kInner) - keys.size() - 2;
        std::string rest = l.meaning;
        bool first = true;
        while (!rest.empty()) {
            std::size_t cut = rest.size();
            if (cut > room) {
                // The search begins at index room itself, so a word that ends exactly at the edge
                // is still kept whole.
                cut = rest.rfind(' ', room);
                // Without a usable space the text is cut hard at the edge, so each pass takes
                // something off and the loop ends.
                if (cut == std::string::npos || cut == 0) cut = room;
            }
            out.push_back((first ? keys : std::string(keys.size(), ' ')) + "  " + rest.substr(0, cut));
            rest = rest.substr(cut);
            while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
            first = false;
        }
    }
}

// One width for all entries of a page keeps their meanings in a single column. A key text longer
// than the cap of 24 sticks out of that column in add_lines.
std::size_t key_width(const std::vector<const HelpEntry*>& entries) {
    std::size_t w = 0;
    for (const HelpEntry* e : entries)
        for (const HelpLine& l : e->lines) w = std::max(w, l.keys.size());
    return std::min<std::size_t>(w, 24);
}

}  // namespace

const std::vector<HelpEntry>& help_table() { return key_table(); }

const HelpEntry& help_entry(HelpTopic topic) {
    for (const HelpEntry& e : key_table())
        if (e.topic == topic) return e;
    // An unlisted topic gets the menu keys, so the result is always a real entry.
    return key_table().front();
}

std::string help_guide_tables() {
    std::string out;
    for (const HelpEntry& e : key_table()) {
        out += "**" + e.heading + ".**\n\n| Key | What it does |\n|---|---|\n";
        // The ditto key's lone quote mark is set as code. Other texts go in unescaped, so an entry
        // must not contain '|', which would begin a new table cell.
        for (const HelpLine& l : e.lines) out += "| " + (l.keys == "\"" ? std::string("`\"`") : l.keys) + " | " + l.meaning + " |\n";
        out += "\n";
    }
    return out;
}

HelpScope::HelpScope(HelpTopic topic) { contexts().push_back(Context{topic}); }
HelpScope::~HelpScope() { contexts().pop_back(); }

// Title and items are copied, so the help page keeps the texts as they were when the menu opened,
// even if the caller's strings change later.
MenuHelpScope::MenuHelpScope(const std::string& title, const std::vector<std::string>& items, int depth,
                             HelpTopic extra) {
    Context c{extra};
    c.menu = true;
    c.title = title;
    c.items = items;
    c.depth = depth;
    contexts().push_back(c);
}
MenuHelpScope::~MenuHelpScope() { contexts().pop_back(); }

HelpPage current_help_page(bool inField) {
    HelpPage page;
    const Context* screen = contexts().empty() ? nullptr : &contexts().back();
    if (screen && screen->menu) {
        page.title = "KEYS OF THE " + screen->title + " MENU";
        // the hot letters: two items a line when the menu is long
        std::vector<std::string> items;
        // The hot letter is split from the text, so "XEXIT KESTREL" becomes "X  EXIT KESTREL".
        // Empty items are skipped, since substr(1) would throw on them.
        for (const std::string& it : screen->items)
            if (!it.empty()) items.push_back(std::string(1, it[0]) + "  " + trim_spaces(it.substr(1)));
        // Nine items take nine lines, but ten are paired into five; with an odd number the last
        // stands alone.
        const bool pairs = items.size() > 9;
        for (std::size_t i = 0; i < items.size(); i += pairs ? 2 : 1) {
            std::string line = items[i];
            if (pairs && i + 1 < items.size()) {
                line.resize(static_cast<std::size_t>(kInner / 2), ' ');
                line += items[i + 1];
            }
            page.lines.push_back(line.substr(0, static_cast<std::size_t>(kInner)));
        }
        page.lines.push_back("");
        std::vector<const HelpEntry*> entries = {&help_entry(HelpTopic::Menu)};
        if (screen->topic != HelpTopic::Menu) entries.push_back(&help_entry(screen->topic));
        const std::size_t w = key_width(entries);
        for (const HelpEntry* e : entries) {
            // A copy, because the Esc line may be removed for this page while the shared table
            // must keep it.
            std::vector<HelpLine> lines = e->lines;
            // the main menu is left by its last item alone
            if (screen->depth < 2)
                lines.erase(std::remove_if(lines.begin(), lines.end(), [](const HelpLine& l) { return l.keys == "Esc"; }),
                            lines.end());
            add_lines(page.lines, lines, w);
        }
        return page;
    }
    std::vector<const HelpEntry*> entries;
    if (screen) entries.push_back(&help_entry(screen->topic));
    if (inField) entries.push_back(&help_entry(HelpTopic::Field));
    if (entries.empty()) entries.push_back(&help_entry(HelpTopic::Prompt));
    // The first entry names the page: a transaction form with a field being edited gives "KEYS OF
    // THE TRANSACTION FORM AND ITS FIELDS", a field outside any scope "KEYS OF FIELDS".
    page.title = "KEYS OF " + upper_ascii(entries.front()->heading);
    if (entries.size() > 1) page.title += " AND ITS FIELDS";
    const std::size_t w = key_width(entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) page.lines.push_back("");
        add_lines(page.lines, entries[i]->lines, w);
    }
    return page;
}

// Draws straight over the current screen, so the state it has to give back is saved before the
// first print_at. Nothing is returned: the caller goes on as if the help key had not been pressed.
void show_help_overlay(bool inField) {
    Console& con = Console::get();
    StateBlock& s = state();
    const ScreenCells saved = con.cells();
    // The screen below may be in the middle of printing, so the position and the two current
    // attributes are kept along with the cells.
    const PrintPosition savedPos = print_position();
    const int16_t savedNormal = s.attrNormal, savedHighlight = s.attrHighlight;

    const HelpPage page = current_help_page(inField);
    std::size_t widest = page.title.size();
    for (const std::string& l : page.lines) widest = std::max(widest, l.size());
    const int inner = static_cast<int>(std::min<std::size_t>(widest, kInner));
    const int maxLines = kRows - 4;  // frame, title row and a blank
    const int shown = std::min(static_cast<int>(page.lines.size()), maxLines);
    const int height = shown + 4;
    // Rows and columns count from 1. On 25 rows a box 11 high starts at (25 - 11) / 2 + 1 = 8,
    // which leaves seven rows free above and below.
    const int top = std::max(1, (kRows - height) / 2 + 1);
    const int left = (kCols - (inner + 4)) / 2 + 1;
    const int frame = colour(2), text = colour(1), title = colour(3);
    // Cuts or fills to exactly inner columns, so no cell of the screen below shows through the
    // box.
    auto row_text = [&](const std::string& t) {
        std::string r = t.substr(0, static_cast<std::size_t>(inner));
        r.resize(static_cast<std::size_t>(inner), ' ');
        return r;
    };
    print_at(top, left, frame, "\xDA" + std::string(static_cast<std::size_t>(inner + 2), '\xC4') + "\xBF");
    print_at(top + 1, left, frame, "\xB3 ");
    print_at(top + 1, left + 2, title, row_text(page.title));
    print_at(top + 1, left + inner + 2, frame, " \xB3");
    print_at(top + 2, left, frame, "\xB3 " + row_text("") + " \xB3");
    for (int i = 0; i < shown; ++i) {
        print_at(top + 3 + i, left, frame, "\xB3 ");
        print_at(top + 3 + i, left + 2, text, row_text(page.lines[static_cast<std::size_t>(i)]));
        print_at(top + 3 + i, left + inner + 2, frame, " \xB3");
    }
    std::string bottom = "\xC0" + std::string(static_cast<std::size_t>(inner + 2), '\xC4') + "\xD9";
    const std::string leave = " Esc: back to the screen ";
    // The hint replaces part of the border and leaves one line character before the corner. It is
    // 25 characters long, so a box with fewer than 29 inner columns goes without it.
    if (static_cast<int>(leave.size()) + 4 <= inner) bottom.replace(bottom.size() - leave.size() - 2, leave.size(), leave);
    print_at(top + height - 1, left, frame, bottom);

    for (;;) {
        // The plain read is needed here: read_key_with_help would open another overlay on F12
        // instead of closing this one.
        const int key = con.read_key(-1);
        if (key == kKeyEsc || key == kHelpKey) break;
    }
    con.cells() = saved;
    print_position() = savedPos;
    s.attrNormal = savedNormal;
    s.attrHighlight = savedHighlight;
    con.flush();
}

// Loops so that the caller sees just the next other key or the timeout. After the overlay closes,
// the read starts again with the full timeout_ms.
int read_key_with_help(int timeout_ms, bool inField) {
    for (;;) {
        const int key = Console::get().read_key(timeout_ms);
        if (key != kHelpKey) return key;
        show_help_overlay(inField);
    }
}

}  // namespace kes

/*
 * Shows a menu over the whole screen and runs it until an item is chosen or the menu is left.
 * Callers put the item texts into state().currentMenu from slot 1 on, hot letter first, and then
 * call show_menu, which measures the layout and hands over to MenuScreen::run. That adds the leave
 * item, restores the bar from state().menuPath, draws, and reads keys; keys the menu has no use
 * for go to the caller's hooks.
 */
#include "console/menu.h"

#include <algorithm>

#include "console/screen.h"
#include "console/state.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace kes {

namespace {

const char* const kLeaveDeep = "QQUIT (PREVIOUS MENU)";
// The first character is the hot letter and is not printed itself; draw_item highlights its first
// match in the rest, here the X of EXIT.
const char* const kLeaveTop = "XEXIT KESTREL";

std::string two_digits(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

std::string centred_col_text(const std::string& text, int& col) {
    col = std::max(1, static_cast<int>((80 - static_cast<int>(text.size())) * 0.5));
    return text;
}

// Today's date as MM-DD-YY, or DD-MM-YY in the day-first format.
std::string today_text() {
    DateTime now = clock_now();
    std::string m = two_digits(now.month), d = two_digits(now.day), y = two_digits(now.year % 100);
    return state().dateFormatMonthFirst ? m + "-" + d + "-" + y : d + "-" + m + "-" + y;
}

class MenuScreen {
public:
    MenuScreen(const std::string& title, int count, int depth)
        : title_(title), count_(count), depth_(depth), layout_(menu_layout(count, depth)) {}

    int run(const MenuHooks& hooks);

private:
    // Read afresh from the shared state, so a text changed by a hook shows at the next redraw; the
    // layout stays as first measured.
    const std::string& item(int i) const { return state().currentMenu[static_cast<std::size_t>(i)]; }
    char hot(int i) const { return item(i).empty() ? '\0' : item(i)[0]; }
    int row_of(int i) const { return layout_.top + (i - 1) * layout_.spacing; }
    void draw_all(const MenuHooks& hooks);
    void draw_item(int i, bool current);
    void update_clock(bool force);
    int select(int i);

    std::string title_;
    int count_;
    int depth_;
    MenuLayout layout_;
    int current_ = 1;
    int shownMinute_ = -1;
};

void MenuScreen::draw_item(int i, bool current) {
    const int attr = current ? colour(5) : colour(4);
    std::string text = " " + (item(i).empty() ? std::string() : item(i).substr(1));
    text.resize(static_cast<std::size_t>(std::max<int>(layout_.itemWidth, static_cast<int>(text.size()))), ' ');
    const int row = row_of(i);
    print_at(row, layout_.left, attr, text);
    const char h = hot(i);
    const auto at = h ? text.find(h) : std::string::npos;
    // The hot letter keeps the background of its row and takes only the foreground of colour 6, so
    // it fits the bar too.
    if (at != std::string::npos)
        print_at(row, layout_.left + static_cast<int>(at), (attr & 0xF0) | (colour(6) & 0x0F), std::string(1, h));
}

void MenuScreen::draw_all(const MenuHooks& hooks) {
    clear();
    const int c2 = colour(2), c3 = colour(3);
    // double-line frame
    print_at(1, 2, c2, "\xC9" + std::string(76, '\xCD') + "\xBB");
    const std::string side(20, '\xBA');
    print_down(2, 2, c2, side);
    print_down(2, 79, c2, side);
    print_at(22, 2, c2, "\xC8" + std::string(76, '\xCD') + "\xBC");

    const StateBlock& s = state();
    int col = 1;
    std::string line = centred_col_text(" " + s.ledgerTitle + " " + s.yearLabel + " ", col);
    print_at(1, col, c3, line);

    print_at(23, 3, c2, std::string(" LEDGER ") + "    DATE      TIME");
    std::string name = s.ledgerName;
    name.resize(std::max<std::size_t>(name.size(), 8), ' ');
    print_at(24, 3, c3, name);
    print_at(24, 13, c3, today_text());

    line = centred_col_text(" " + title_ + " MENU" + " ", col);
    print_at(2, col, c2, line);

    for (int i = 1; i <= count_ + 1; ++i) draw_item(i, i == current_);
    // Forced because clear has removed the time although the minute may be unchanged.
    update_clock(true);
    if (hooks.on_draw) hooks.on_draw();
}

void MenuScreen::update_clock(bool force) {
    DateTime now = clock_now();
    if (!force && now.minute == shownMinute_) return;
    shownMinute_ = now.minute;
    const PrintPosition saved = print_position();
    print_at(24, 23, colour(3), clock_text(now.hour, now.minute));
    print_position() = saved;
}

// Leaving returns 0 and keeps the remembered item; a choice is stored as a character with that
// code, for run to find on the next visit.
int MenuScreen::select(int i) {
    if (i == count_ + 1) return 0;
    state().menuPath[static_cast<std::size_t>(depth_ - 1)] = static_cast<char>(i);
    return i;
}

int MenuScreen::run(const MenuHooks& hooks) {
    StateBlock& s = state();
    std::string& path = s.menuPath;
    // Choices of deeper menus are cut off, and a level not visited yet starts at item 1.
    path.resize(static_cast<std::size_t>(depth_), '\x01');
    current_ = static_cast<unsigned char>(path[static_cast<std::size_t>(depth_ - 1)]);
    if (current_ < 1 || current_ > count_ + 1) current_ = 1;
    // Has to be in place before the items are copied for the help page and drawn; it uses slot
    // count_ + 1, at most 14.
    s.currentMenu[static_cast<std::size_t>(count_ + 1)] = depth_ >= 2 ? kLeaveDeep : kLeaveTop;

    std::vector<std::string> items;
    for (int i = 1; i <= count_ + 1; ++i) items.push_back(item(i));
    const MenuHelpScope help(title_, items, depth_, hooks.help);
    draw_all(hooks);
    const int last = count_ + 1;
    auto move_to = [&](int i) {
        if (i == current_) return;
        draw_item(current_, false);
        current_ = i;
        draw_item(current_, true);
    };
    for (;;) {
        // The clock is checked on every pass: while no key is waiting the
        // read wakes twice a second, so a new minute shows within a second.
        update_clock(false);
        const int key = read_key_with_help(500);
        if (key == kNoKey) continue;
        if (key == kKeyEsc) {
            if (depth_ >= 2) return 0;
            continue;
        }
        if (key == kKeyEnter) return select(current_);
        if (key == kKeyHome) { move_to(1); continue; }
        if (key == kKeyEnd) { move_to(last); continue; }
        if (key == kKeyUp) { move_to(current_ == 1 ? last : current_ - 1); continue; }
        if (key == kKeyDown) { move_to(current_ == last ? 1 : current_ + 1); continue; }

        if (key < kExt) {
            char letter = static_cast<char>(key);
            if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
            int first = 0, matches = 0;
            for (int k = 1; k <= last; ++k) {
                // Starts after the bar and ends on it: with last = 5 and the bar on 4 the order is
                // 5, 1, 2, 3, 4. Repeating a shared letter thus steps through its items.
                const int i = (current_ - 1 + k) % last + 1;
                if (hot(i) == letter) {
                    if (!first) first = i;
                    ++matches;
                }
            }
            if (matches == 1) return select(first);
            if (matches > 1) { move_to(first); continue; }
        }
        // A hook does not see the keys used above, so a letter that matches an item cannot serve
        // the module.
        if (!hooks.on_key) continue;
        const MenuKeyResult r = hooks.on_key(key);
        switch (r.action) {
            case MenuKeyAction::Ignored:
            case MenuKeyAction::Handled:
                break;
            case MenuKeyAction::Redraw:
                draw_all(hooks);
                break;
            case MenuKeyAction::Return:
                // This choice bypasses select, so menuPath is not updated.
                return r.choice;
        }
    }
}

}  // namespace

// Five items give double spacing, top (24 - 10) * 0.5 = 7 and the leave item on row 17. The leave
// text is measured apart because run has not yet written it to its slot.
MenuLayout menu_layout(int count, int depth) {
    const StateBlock& s = state();
    std::size_t longest = std::string(depth >= 2 ? kLeaveDeep : kLeaveTop).size();
    for (int i = 1; i <= count; ++i) longest = std::max(longest, s.currentMenu[static_cast<std::size_t>(i)].size());
    MenuLayout l{};
    l.itemWidth = static_cast<int>(longest) + 1;
    l.spacing = count > 8 ? 1 : 2;
    l.left = static_cast<int>((80 - l.itemWidth) * 0.5);
    l.top = static_cast<int>((24 - count * l.spacing) * 0.5);
    return l;
}

// The result has 8 characters for a time of day, so a new time covers the old one: 0:05 gives
// "12:05 am", 13:07 gives " 1:07 pm".
std::string clock_text(int hour, int minute) {
    int h = hour % 12;
    if (h == 0) h = 12;
    std::string hh = std::to_string(h);
    if (hh.size() < 2) hh = " " + hh;
    return hh + ":" + two_digits(minute) + (hour < 12 ? " am" : " pm");
}

int show_menu(const std::string& title, int count, int depth, const MenuHooks& hooks) {
    // The limit keeps the leave item within slot 14, and a depth of at least 1 keeps the index
    // depth - 1 valid.
    count = std::clamp(count, 0, 13);
    depth = std::max(depth, 1);
    MenuScreen screen(title, count, depth);
    return screen.run(hooks);
}

}  // namespace kes

/*
 * Draws the two eight-row chart panels and moves one of them by key. draw_chart_windows fits the
 * stored tops to the present account count and reads the visible records from the files on each
 * draw. scroll_chart_window redraws before each key wait and changes the top of the chosen side
 * alone. Both tops live in the caller's ChartWindows, so a scrolled place outlasts the call.
 */
#include "ledger/records.h"
#include "accounts/chart_windows.h"

#include <algorithm>
#include <string>

#include "console/messages.h"
#include "console/screen.h"
#include "console/state.h"
#include "ledger/chart.h"
#include "ledger/files.h"
#include "platform/console.h"

namespace kes {

namespace {

constexpr int kWindowRows = 8;
constexpr int kFirstRow = 15;
constexpr int kWidth = 37;

// With 20 live accounts this gives 13, so the rows show 13 to 20; with fewer than eight it stays
// at 1.
int max_top() { return std::max(1, live_account_count(state()) - (kWindowRows - 1)); }

int right_top(const ChartWindows& w) { return w.rightTop == 0 ? max_top() : std::min(w.rightTop, max_top()); }

void draw_window(LedgerFiles& F, int col, int top, bool active, char letter) {
    const StateBlock& s = state();
    const int live = live_account_count(s);
    for (int i = 0; i < kWindowRows; ++i) {
        const int pos = top + i;
        std::string text;
        if (pos >= 1 && pos <= live) {
            const AccountRecord r = F.read_account(record_of_position(s, pos));
            text = key_of_account_number(index_number_at(s, pos)) + " " + trim_spaces(r.description);
        }
        text.resize(kWidth, ' ');
        print_at(kFirstRow + i, col, colour(1), text);
    }
    // The strip is blanked first, since the two captions differ in start and length.
    print_at(24, col, colour(1), std::string(kWidth, ' '));
    if (active) print_at(24, col + 14, colour(5), " active ");
    else print_at(24, col + 8, colour(2), std::string(" <Alt>+<") + letter + "> to scroll ");
}

}  // namespace

void draw_chart_windows(LedgerFiles& F, ChartWindows& w, int active) {
    w.leftTop = std::clamp(w.leftTop, 1, max_top());
    draw_window(F, 1, w.leftTop, active == 1, 'L');
    draw_window(F, 41, right_top(w), active == 2, 'R');
}

void scroll_chart_window(LedgerFiles& F, ChartWindows& w, int which) {
    for (;;) {
        draw_chart_windows(F, w, which);
        const int key = wait_key();
        if (key == kKeyEsc) break;
        int step = 0;
        if (key == kKeyUp) step = -1;
        else if (key == kKeyDown) step = 1;
        else if (key == kKeyPgUp) step = -kWindowRows;
        else if (key == kKeyPgDn) step = kWindowRows;
        else continue;
        int& top = which == 1 ? w.leftTop : w.rightTop;
        // A rightTop of 0 is resolved before the step; the clamped result is at least 1, so the
        // right window then keeps a fixed place.
        top = std::clamp((which == 1 ? w.leftTop : right_top(w)) + step, 1, max_top());
    }
    draw_chart_windows(F, w, 0);
}

void chart_windows_inserted(ChartWindows& w, int pos) {
    if (pos < w.leftTop) ++w.leftTop;
    if (w.rightTop != 0 && pos < w.rightTop) ++w.rightTop;
}

}  // namespace kes

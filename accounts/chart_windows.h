// The two chart windows shown below the account screen and the transaction
// form: rows 15 to 22, columns 1 to 37 and 41 to 77, eight accounts each as
// number and description. The left window starts at the first account, the
// right one ends at the last; Alt+L or Alt+R scrolls one of them.
#pragma once

namespace kes {

class LedgerFiles;

struct ChartWindows {
    int leftTop = 1;   // position on the left window's first row
    int rightTop = 0;  // position on the right window's first row; 0: ending at the last account
};

// Draws both windows and row 24 under them: " <Alt>+<L> to scroll " and
// " <Alt>+<R> to scroll ", or " active " under the window being scrolled
// (active 1 left, 2 right, 0 none).
void draw_chart_windows(LedgerFiles& F, ChartWindows& w, int active);

// Scrolls window which (1 left, 2 right) with Up, Down (one account), PgUp,
// PgDn (eight) until Esc, then draws both windows inactive.
void scroll_chart_window(LedgerFiles& F, ChartWindows& w, int which);

// An account was inserted at index position pos: a window whose accounts
// all lie after it keeps showing the same accounts.
void chart_windows_inserted(ChartWindows& w, int pos);

}  // namespace kes

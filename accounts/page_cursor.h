// The page position of a list shown a page of rows at a time: the entry on
// the first row and the selected entry.
#pragma once
#include <algorithm>

namespace kes {

struct PageCursor {
    int top = 0;     // index of the entry on the first row
    int cursor = 0;  // index of the selected entry

    // The cursor to entry to (kept in the list of n), the page following it
    // by as few entries as needed. True when the page moved.
    bool move_to(int to, int n, int rows) {
        if (n <= 0) return false;
        cursor = std::clamp(to, 0, n - 1);
        if (cursor < top) {
            top = cursor;
            return true;
        }
        if (cursor >= top + rows) {
            top = cursor - rows + 1;
            return true;
        }
        return false;
    }
    // One page toward the start (dir -1) or the end (+1), the cursor moving with it.
    void page(int dir, int n, int rows) {
        if (n <= 0) return;
        top = std::clamp(top + dir * rows, 0, std::max(0, n - rows));
        cursor = std::clamp(cursor + dir * rows, top, std::min(n, top + rows) - 1);
    }
    // Cursor and page inside a list of n entries again (after a change).
    void keep_inside(int n, int rows) {
        cursor = std::clamp(cursor, 0, std::max(0, n - 1));
        if (cursor < top) top = cursor;
        if (cursor >= top + rows) top = cursor - rows + 1;
        top = std::clamp(top, 0, std::max(0, n - rows));
    }
};

}  // namespace kes

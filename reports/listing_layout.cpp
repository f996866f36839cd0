#include "reports/listing_layout.h"

#include "console/messages.h"
#include "console/report_engine.h"
#include "console/screen.h"
#include "console/state.h"
#include "platform/console.h"
#include "reports/layout.h"

namespace kes {

void reserve_block(int n) {
    // the heading first: a page that the last line ended must not take the
    // block's lines twice
    page_heading();
    reserve_lines(n);
}

void notice(const std::string& text, int col) {
    clear();
    if (col == 0) col = 40 - static_cast<int>(text.size()) / 2;
    print_at(13, col, colour(3), text);
    press_space();
}

}  // namespace kes

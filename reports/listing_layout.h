// Line pieces shared by the journal, the chart of accounts list, the flow
// of cash and the budget projection.
#pragma once
#include <string>

#include "reports/layout.h"

namespace kes {

// reserve_lines for a block of n lines kept together, after the page
// heading (these reports write no heading after their last line).
void reserve_block(int n);
// Shows text at row 13 (centred when col is 0) in the highlight colour on
// a cleared screen and waits with "PRESS <space bar>".
void notice(const std::string& text, int col = 0);

}  // namespace kes

// Line pieces shared by the journal, the chart of accounts list, the flow
// of cash and the budget projection.
#pragma once
#include <string>

namespace kes {

// reserve_lines for a block of n lines kept together, after the page
// heading (these reports write no heading after their last line).
void reserve_block(int n);
// Writes one body line counted here (heading first when due); false when
// the report was abandoned.
bool put_counted(const std::string& line);
// The end of a report: the body filled and the footer written (unless the
// last line ended the page already), the output closed, the browse view.
void end_report();
// Shows text at row 13 (centred when col is 0) in the highlight colour on
// a cleared screen and waits with "PRESS <space bar>".
void notice(const std::string& text, int col = 0);

}  // namespace kes

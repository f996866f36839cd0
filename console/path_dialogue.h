// The layout both path-and-name dialogues share (the ledger dialogues and
// the output-file dialogue): the path field on row 2 after its prompt, the
// file list from row 5, seven names a row, and the name prompt two rows
// below the list's last row. What each dialogue checks and how it answers
// stays with the dialogue.
#pragma once
#include <string>

#include "console/editor.h"

namespace kes {

constexpr int kPathRow = 2;       // the path prompt and its field
constexpr int kListTitleRow = 3;  // the title of the file list
constexpr int kListRow = 5;       // first row of the file list

// The path field after `prompt` on the path row: 50 cells, scrolling over a
// host path of any length, holding `text` to start with.
FieldSpec path_field(const std::string& prompt, const std::string& text);

// Row of the name prompt below a list of `listed` names (an empty list
// takes one row).
int name_prompt_row(int listed);

// The 8-cell name field after `prompt` on `row`.
FieldSpec name_field(int row, const std::string& prompt);

}  // namespace kes

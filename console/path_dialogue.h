// The layout both path-and-name dialogues share (the ledger dialogues and
// the output-file dialogue): the path field on row 2 after its prompt, the
// file list from row 5, seven names a row, and the name prompt two rows
// below the list's last row. What each dialogue checks and how it answers
// stays with the dialogue.
#pragma once
#include <string>

#include "console/editor.h"
#include "ledger/message_numbers.h"

namespace kes {

constexpr int kPathRow = 2;       // the path prompt and its field
constexpr int kListTitleRow = 3;  // the title of the file list
constexpr int kListRow = 5;       // first row of the file list
// last row of the file list: the name prompt two rows below it stays above
// the message line (18 rows of seven names; a longer list shows those)
constexpr int kListLastRow = 22;

// The path field after `prompt` on the path row: 50 cells, scrolling over a
// host path of any length, holding `text` to start with.
FieldSpec path_field(const std::string& prompt, const std::string& text);

// Row of the name prompt below a list of `listed` names (an empty list
// takes one row, a list longer than its area the area's rows).
int name_prompt_row(int listed);

// The 8-cell name field after `prompt` on `row`.
FieldSpec name_field(int row, const std::string& prompt);

// What a dialogue's name rule says of a typed name: a message to show, or a
// beep alone, or the name (upper case) that is taken.
struct NameCheck {
    int message = kMsgNone;
    bool beep = false;
    std::string name;
};

// The output-file name rule: spaces dropped; a "." or ":" beeps; otherwise
// kMsgInvalidFilename unless a letter comes first and every character may
// stand in a DOS file name.
NameCheck check_output_name(const std::string& typed);

// The name step: the prompt on `row` and its field, typed again until the
// rule takes the name. `message` (when not kMsgNone) is shown before the
// first entry. A refusal with a beep sounds the bell always or, with
// `soundSetting`, only when the sound option is on; `echoName` shows the
// taken name in the field. escaped: Esc, nothing taken.
struct NameStep {
    int row = 0;
    std::string prompt;
    NameCheck (*rule)(const std::string&) = nullptr;
    bool soundSetting = false;
    bool echoName = false;
    int message = kMsgNone;
};
struct NameEntered {
    bool escaped = false;
    std::string name;
};
NameEntered enter_name(const NameStep& step);

}  // namespace kes

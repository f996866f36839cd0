// What both path-and-name dialogues share (the ledger dialogues and the
// output-file dialogue): the layout (the path field on row 2 after its
// prompt, the file list from row 5, seven names a row, the name prompt two
// rows below the list's last row), the path rule and the path step, and the
// name step. Each dialogue passes its own texts, name rule, presets and
// what an empty path stands for.
#pragma once
#include <functional>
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

// Characters a directory name may use.
inline constexpr const char* kDirectoryChars = "$&#@!%'`()-{}_/1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The path rule: a typed path, spaces removed and upper-cased, brought to
// drive, colon and backslash form ("c" -> "C:", "cdata" -> "C:\DATA",
// "c:data" -> "C:\DATA"). kMsgNone when acceptable, else kMsgInvalidDrive
// (no drive letter) or kMsgInvalidPath (a directory name with a character
// outside kDirectoryChars, or an empty one: "C:\A\\B"). isHostDir, when
// given, is asked about a DOS path ("C:\MY BOOKS") whose directory name
// breaks that rule: a name of an existing host directory is accepted all
// the same. keepSpaces keeps the spaces inside the text (only its ends are
// trimmed), for a path as the system showed it.
struct TypedPath {
    int message = kMsgNone;
    std::string path;
};
TypedPath normalize_typed_path(const std::string& typed,
                               const std::function<bool(const std::string&)>& isHostDir = {},
                               bool keepSpaces = false);

// The path step: the prompt and the path field on the path row, typed
// again until a directory is made current. The field offers `text`, or
// when that is empty the current directory (without a trailing "\"), or
// `fallbackText` when the current drive has none. An empty entry stands
// for `emptyPath`. A directory as the host names it (spaces, dots and all)
// is taken as it stands; otherwise the path rule applies. A refusal shows
// its message and the field is edited again: after a refused rule with the
// text as typed, after a drive that does not exist or a directory not
// found with the path as the rule wrote it ("C:\NODIR"); a directory not
// found also clears the screen first. A `preset` that is not empty is
// taken without asking; once refused it is emptied and the user asked.
struct PathStep {
    std::string prompt;             // "DRIVE:\PATH TO LEDGER "
    std::string text;
    std::string fallbackText;
    std::string emptyPath;
    std::string* preset = nullptr;
};
struct PathEntered {
    bool escaped = false;        // Esc in the path field
    bool refused = false;        // no current directory after the change
    bool presetRefused = false;  // the preset was refused (and emptied)
    std::string dir;             // the directory made current, "C:\DATA"
};
PathEntered enter_path(const PathStep& step);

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

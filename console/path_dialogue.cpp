#include "console/path_dialogue.h"

#include <algorithm>

#include "console/messages.h"
#include "console/screen.h"
#include "platform/text.h"

namespace kes {

FieldSpec path_field(const std::string& prompt, const std::string& text) {
    FieldSpec f;
    f.row = kPathRow;
    f.col = static_cast<int>(prompt.size()) + 1;
    f.width = 50;
    f.maxLength = 4096;  // a host path of any length: the field scrolls
    f.text = text;
    return f;
}

int name_prompt_row(int listed) {
    const int rows = std::clamp((listed + 6) / 7, 1, kListLastRow - kListRow + 1);
    return kListRow + rows - 1 + 2;
}

FieldSpec name_field(int row, const std::string& prompt) {
    FieldSpec f;
    f.row = row;
    f.col = static_cast<int>(prompt.size()) + 1;
    f.width = 8;
    return f;
}

NameCheck check_output_name(const std::string& typed) {
    NameCheck r;
    std::string name;
    for (char c : typed)
        if (c != ' ') name += c;
    if (name.find_first_of(".:") != std::string::npos) {
        r.beep = true;
        return r;
    }
    name = upper_ascii(name);
    if (name.empty() || name[0] < 'A' || name[0] > 'Z' || !file_name_characters(name)) {
        r.message = kMsgInvalidFilename;
        return r;
    }
    r.name = name;
    return r;
}

NameEntered enter_name(const NameStep& step) {
    NameEntered out;
    print_at(step.row, 1, colour(1), step.prompt);
    FieldSpec f = name_field(step.row, step.prompt);
    if (step.message) show_message(step.message);
    for (;;) {
        const FieldResult r = edit_field(f);
        if (r.exitCode == kExitEsc) {
            out.escaped = true;
            return out;
        }
        f.text = r.text;
        const NameCheck nc = step.rule(r.text);
        if (nc.beep) {
            if (step.soundSetting) sound();
            else beep();
            continue;
        }
        if (nc.message) {
            show_message(nc.message);
            continue;
        }
        clear_message();
        if (step.echoName) show_value(step.row, f.col + 1, nc.name, 8);
        out.name = nc.name;
        return out;
    }
}

}  // namespace kes

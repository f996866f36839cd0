#include "console/path_dialogue.h"

#include <algorithm>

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
    const int rows = std::max(1, (listed + 6) / 7);
    return kListRow + rows - 1 + 2;
}

FieldSpec name_field(int row, const std::string& prompt) {
    FieldSpec f;
    f.row = row;
    f.col = static_cast<int>(prompt.size()) + 1;
    f.width = 8;
    return f;
}

}  // namespace kes

/*
 * Asks for a directory and then for a file name, repeating each question until the answer is
 * accepted or Esc is pressed. enter_path turns the typed text into a drive and directory path with
 * normalize_typed_path, tests the drive, and makes the directory current. enter_name leaves the
 * judgement to the rule function in its step; check_output_name is one such rule. Refusals go to
 * the message line, and the text to be corrected stays in the field. The DOS drive and directory
 * kept in the shared state are what a successful path step changes.
 */
#include "console/path_dialogue.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "console/messages.h"
#include "console/screen.h"
#include "console/state.h"
#include "platform/dos.h"
#include "platform/text.h"

namespace kes {

namespace {

// Knows capitals only, so the text must be upper-cased before the test.
bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

void blank_row(int row) { print_at(row, 1, colour(1), std::string(79, ' ')); }

// A DOS path that names an existing host directory.
bool host_dir_exists(const std::string& dosPath) {
    const auto host = dos_to_host(dosPath);
    // With an error_code a failed lookup counts as no directory instead of throwing.
    std::error_code ec;
    return host && std::filesystem::is_directory(*host, ec);
}

}  // namespace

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
    // Rounds up to whole rows of seven: 0 names give prompt row 7, 8 names fill two rows and give
    // row 8, and 126 or more stop at row 24.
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

TypedPath normalize_typed_path(const std::string& typed, const std::function<bool(const std::string&)>& isHostDir,
                               bool keepSpaces) {
    TypedPath r;
    std::string p;
    if (keepSpaces) {
        p = trim_spaces(typed);
    } else {
        for (char c : typed)
            if (c != ' ') p.push_back(c);
    }
    p = upper_ascii(p);
    if (p.empty() || !is_letter(p[0])) {
        r.message = kMsgInvalidDrive;
        return r;
    }
    // These steps build on each other: "CDATA" becomes "C:DATA" and then "C:\DATA", while "C" ends
    // as "C:" without a backslash, which enter_path reads as the drive's current directory.
    if (p.size() == 1) p += ':';
    if (p.find(':') == std::string::npos) p.insert(1, ":");
    if (p.size() > 2 && p[2] != '\\') p.insert(2, "\\");
    // "AB:C" has a colon, so none was put in, and its second character is still "B" here.
    if (p[1] != ':') {  // a colon further on is no drive
        r.message = kMsgInvalidPath;
        return r;
    }
    // directory names between backslashes
    std::string rest = p.size() > 3 ? p.substr(3) : std::string();
    // One closing backslash is allowed and dropped for the check only; r.path keeps it. A second
    // one leaves an empty part and is refused.
    if (!rest.empty() && rest.back() == '\\') rest.pop_back();
    if (!rest.empty()) {
        std::size_t start = 0;
        for (;;) {
            const auto at = rest.find('\\', start);
            const std::string part = rest.substr(start, at == std::string::npos ? std::string::npos : at - start);
            if (part.empty()) {
                r.message = kMsgInvalidPath;
                return r;
            }
            // strchr also finds the terminating zero of the list, hence the separate test for a
            // zero character. When a part fails, the host is asked about the path up to and
            // including that part: for "C:\MY BOOKS\X" first about "C:\MY BOOKS".
            bool dosName = true;
            for (char c : part)
                if (!std::strchr(kDirectoryChars, c) || c == '\0') dosName = false;
            // what the host holds is usable as it is named there
            if (!dosName && !(isHostDir && isHostDir(p.substr(0, 3 + (at == std::string::npos ? rest.size() : at))))) {
                r.message = kMsgInvalidPath;
                return r;
            }
            if (at == std::string::npos) break;
            start = at + 1;
        }
    }
    r.path = p;
    return r;
}

PathEntered enter_path(const PathStep& step) {
    StateBlock& s = state();
    PathEntered out;
    std::string text = step.text;
    for (;;) {
        // Worked out anew on each pass: refuse empties the preset, so the next pass turns to the
        // field.
        const bool preset = step.preset && !step.preset->empty();
        std::string typed;
        if (preset) {
            typed = *step.preset;
        } else {
            if (text.empty()) {
                bool ok = false;
                text = current_path(&ok);
                if (!ok) text = step.fallbackText;
                // A root such as "C:\" is offered as "C:".
                if (!text.empty() && text.back() == '\\') text.pop_back();
            }
            blank_row(kPathRow);
            print_at(kPathRow, 1, colour(1), step.prompt);
            const FieldResult r = edit_field(path_field(step.prompt, text));
            if (r.exitCode == kExitEsc) {
                out.escaped = true;
                return out;
            }
            typed = r.text;
        }
        clear_message();
        // the message, and the text the field offers again
        auto refuse = [&](int message, const std::string& offer) {
            show_message(message);
            if (preset) {
                step.preset->clear();
                out.presetRefused = true;
            }
            text = offer;
        };
        std::string compact;
        for (char c : typed)
            if (c != ' ') compact.push_back(c);
        std::string path;
        // The reading with inner spaces kept comes first and counts only if that directory exists;
        // otherwise "C:\MY BOOKS" would lose its space. Failing that, the text is read again with
        // the spaces removed.
        const TypedPath asShown = normalize_typed_path(typed, host_dir_exists, true);
        if (!compact.empty() && asShown.message == kMsgNone && host_dir_exists(asShown.path)) {
            path = asShown.path;
        } else if (compact.empty()) {
            // This path skips the rule, yet its first character is used as the drive below, so the
            // caller must supply one that starts with a capital drive letter.
            path = step.emptyPath;
        } else {
            const TypedPath tp = normalize_typed_path(compact, host_dir_exists);
            if (tp.message) {
                refuse(tp.message, typed);
                continue;
            }
            path = tp.path;
        }
        // the drive, then the directory
        const int16_t savedDrive = s.currentDrive;
        // The drive is switched just long enough to ask for its current directory, A being 1 and C
        // being 3. It is put back before the result is judged, so a refused drive leaves the
        // setting unchanged.
        s.currentDrive = static_cast<int16_t>(path[0] - 'A' + 1);
        bool ok = false;
        const std::string driveDir = current_path(&ok);
        s.currentDrive = savedDrive;
        if (!ok) {
            refuse(kMsgInvalidDrive, path);
            continue;
        }
        if (path.size() == 2) path = driveDir;  // a drive alone: its current directory
        // The length test spares a root: "C:\" keeps its backslash, "C:\DATA\" loses it.
        if (path.size() > 3 && path.back() == '\\') path.pop_back();
        if (change_drive_and_dir(path) == kDosPathNotFound) {
            // The screen is cleared before refuse, or the message would be wiped with it. The next
            // pass draws the prompt again.
            clear();
            refuse(kMsgPathNotFound, path);
            continue;
        }
        // Other failures of the change are not asked about again; the caller learns from refused
        // when no current directory can be read.
        out.dir = current_path(&ok);
        out.refused = !ok;
        return out;
    }
}

NameCheck check_output_name(const std::string& typed) {
    NameCheck r;
    std::string name;
    for (char c : typed)
        if (c != ' ') name += c;
    // Tested ahead of the other rules, so "1.X" beeps without a message although its first
    // character is wrong too.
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
        // The field keeps what was typed, so a refused name can be corrected rather than entered
        // afresh.
        f.text = r.text;
        // The rule is called without a null test, so each step must set one. Its beep is looked at
        // before its message.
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

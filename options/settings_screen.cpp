// The SETTINGS screen: printer and page layout, currency and bar graph
// characters, printer setup codes.
#include "ledger/records.h"
#include "console/editor.h"
#include "console/messages.h"
#include "console/screen.h"
#include "console/state.h"
#include "options/option_rules.h"
#include "options/options.h"

namespace kes {

namespace {

struct Row {
    int row;
    const char* label;
    int width;
    const char* unit;
    // Shown to the user only; the ranges are enforced by check_settings().
    const char* limits;
};
// Indexed by field number. The blank entry 0 keeps the index equal to that of SettingsNumbers for
// fields 1 to 10; field 11 is the setup codes, which are text and held apart.
const Row kFieldRows[12] = {
    {0, "", 0, "", ""},
    {4, "Currency screen code ", 3, "", "33-255"},
    {5, "Currency printer code", 3, "", "33-255"},
    {6, "Page length", 2, "lines", ">7 and >=text length"},
    {7, "Text length", 2, "lines", ">7 and <=page length"},
    {8, "Compressed type (132 char) code", 3, "", "0-255"},
    {9, "Normal type (80 char) code", 3, "", "0-255"},
    {10, "Bar graph display code #1", 3, "", "0-255"},
    {11, "Bar graph display code #2", 3, "", "0-255"},
    {12, "Bar graph printer code #1", 3, "", "0-255"},
    {13, "Bar graph printer code #2", 3, "", "0-255"},
    {15, "Printer setup codes", 30, "", ""},
};
constexpr int kValueCol = 40;

// A value in place of its field (brackets gone).
void show_number(int field, int v) {
    const Row& r = kFieldRows[field];
    print_at(r.row, kValueCol - 1, colour(1), " ");
    // One place wider than the field, to cover the cell after it too: width 3 fills columns 40 to
    // 43. The two-digit lengths need that place themselves, as 66 is shown as " 66".
    print_at(r.row, kValueCol, colour(7), fit_width(settings_number_text(v), static_cast<std::size_t>(r.width) + 1));
}
void show_codes(const std::string& text) {
    print_at(kFieldRows[11].row, kValueCol - 1, colour(1), " ");
    print_at(kFieldRows[11].row, kValueCol, colour(7), fit_width(text, 31));
}
void show_currency_char(int code) {
    // Other codes draw nothing, so the character shown before stays.
    if (code >= 33 && code <= 254) print_at(4, 37, colour(2), std::string(1, static_cast<char>(code)));
}

void refuse(const std::string& message) {
    StateBlock& s = state();
    if (s.soundOn) sound();
    // The line is wiped first, so a short message leaves no tail of a longer one.
    print_at(s.screenLines, 1, colour(1), std::string(79, ' '));
    print_at(s.screenLines, 1, s.attrHighlight, message);
}

}  // namespace

void settings_screen() {
    StateBlock& s = state();
    LoadedSettings loaded = load_settings();
    // Edits go into v and codes, and reach the state block only after the loop. That is why <Esc>
    // can simply return.
    SettingsNumbers v{};
    // The cast keeps characters above 127 positive, which the 33 to 255 check needs; an empty item
    // starts as '$', code 36.
    v[1] = static_cast<unsigned char>(s.currencyScreenChar.empty() ? '$' : s.currencyScreenChar[0]);
    v[2] = static_cast<unsigned char>(s.currencyPrinterChar.empty() ? '$' : s.currencyPrinterChar[0]);
    v[3] = loaded.extras.pageLength;
    v[4] = loaded.extras.textLength;
    v[5] = s.printerCompressedCode;
    v[6] = s.printerNormalCode;
    v[7] = s.barGraphScreenCode1;
    v[8] = s.barGraphScreenCode2;
    v[9] = s.barGraphPrinterCode1;
    v[10] = s.barGraphPrinterCode2;
    std::string codes = s.printerSetupCodes;

    clear();
    draw_options_title("SETTINGS");
    print_at(3, 50, s.attrHighlight, "limits");
    for (int f = 1; f <= 11; ++f) {
        const Row& r = kFieldRows[f];
        const std::string label = r.label;
        print_at(r.row, 38 - static_cast<int>(label.size()), s.attrNormal, label + ": ");
        if (f <= 10) {
            show_number(f, v[static_cast<std::size_t>(f)]);
            if (*r.unit) print_at(r.row, 44, s.attrNormal, r.unit);
            print_at(r.row, 50, colour(2), r.limits);
        }
    }
    show_currency_char(v[1]);
    show_codes(setup_codes_text(codes));
    print_at(22, 19, colour(3), " Press <Enter> to record, <Esc> to cancel ");

    int field = 1;
    std::string codesText = setup_codes_text(codes);
    for (;;) {
        const Row& r = kFieldRows[field];
        FieldSpec f;
        f.row = r.row;
        f.col = kValueCol - 1;
        f.width = r.width;
        f.cls = 'Y';
        f.text = field <= 10 ? std::to_string(v[static_cast<std::size_t>(field)]) : codesText;
        const FieldResult e = edit_field(f);
        if (e.exitCode == kExitEsc) return;
        const bool up = e.exitCode == kExitUp, down = e.exitCode == kExitDown, enter = e.exitCode == kExitEnter;
        if (field == 11) {
            const SetupCodes parsed = parse_setup_codes(e.text);
            // The codes before a bad one replace what was typed: "27 64 300 15" leaves "27 64" in
            // the field, which is then edited again.
            codes = parsed.codes;
            codesText = setup_codes_text(codes);
            show_codes(codesText);
            if (!parsed.ok) {
                refuse("Codes must be between 1 and 255");
                continue;
            }
            // Moving away needs no check_settings() here: the field is reached only after a check
            // has passed, and v does not change in it. <Enter> goes on to the check and the
            // recording, and other exit keys stay in the field.
            if (up) { field = 10; continue; }
            if (down) { field = 1; continue; }
            if (!enter) continue;
        } else {
            v[static_cast<std::size_t>(field)] = settings_field_value(e.text);
            show_number(field, v[static_cast<std::size_t>(field)]);
            // Clears an earlier refusal before the check below can write a new one.
            print_at(s.screenLines, 1, colour(1), std::string(79, ' '));
            if (field == 1) show_currency_char(v[1]);
        }
        // All ten numbers are checked whenever a field is left, since the two lengths limit each
        // other. Typing text length 70 with page length 66 moves the cursor to field 3, where the
        // page length can be raised.
        const SettingsCheck c = check_settings(v);
        if (!c.message.empty()) {
            refuse(c.message);
            field = c.field;
            continue;
        }
        if (up) {
            // Up and down run in a ring through the eleven fields. An exit by a key other than
            // these and <Enter> changes nothing and edits the same field again.
            field = field == 1 ? 11 : field - 1;
        } else if (down) {
            field = field == 11 ? 1 : field + 1;
        } else if (enter) {
            break;
        }
    }

    // recorded
    s.currencyScreenCode = static_cast<int16_t>(v[1]);
    s.currencyScreenChar = std::string(1, static_cast<char>(v[1]));
    s.currencyPrinterChar = std::string(1, static_cast<char>(v[2]));
    loaded.extras.pageLength = v[3];
    loaded.extras.textLength = v[4];
    s.printerCompressedCode = static_cast<int16_t>(v[5]);
    s.printerNormalCode = static_cast<int16_t>(v[6]);
    s.barGraphScreenCode1 = static_cast<int16_t>(v[7]);
    s.barGraphScreenCode2 = static_cast<int16_t>(v[8]);
    s.barGraphPrinterCode1 = static_cast<int16_t>(v[9]);
    s.barGraphPrinterCode2 = static_cast<int16_t>(v[10]);
    s.printerSetupCodes = codes;
    // Comes last because it writes from the state block and loaded.extras. With no startup path
    // given, that file is left alone.
    record_settings(loaded);
}

}  // namespace kes

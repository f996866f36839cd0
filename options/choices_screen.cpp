// The CHOICES screen: thirteen switches toggled by function keys, with the
// startup path.
#include <functional>

#include "ledger/records.h"
#include "console/help.h"
#include "console/messages.h"
#include "console/screen.h"
#include "console/state.h"
#include "options/option_rules.h"
#include "options/options.h"
#include "platform/console.h"

namespace kes {

namespace {

// One line of the screen's value table, used for drawing only. The key field picks the label's
// column, while the key loop in choices_screen has its own chain of tests for the action, so a new
// switch needs an entry here and a branch there.
struct Switch {
    int row;
    int key;
    const char* label;
    std::function<std::string(const StateBlock&)> value;
};

// Appends dots until the text ends on column lastDot. "<F3> Sound" at column 21 ends on column 30,
// so with lastDot 49 it gets 19 dots. A label that already reaches lastDot comes back unchanged.
std::string dotted(const std::string& label, int col, int lastDot) {
    std::string t = label;
    const int end = col + static_cast<int>(t.size()) - 1;
    if (end < lastDot) t.append(static_cast<std::size_t>(lastDot - end), '.');
    return t;
}

// The switches the screen changes, as they were when it opened.
struct Values {
    int16_t notation, printer, sound, check, mainPosting, editClosed, margin, dateFormat, insert, gst, colourFlag;
    double browse;
};
// The list fills Values by position, so its order must follow the member declarations. The first
// eleven members share one type, and two swapped entries would compile and exchange settings on
// Esc.
Values values_of(const StateBlock& s) {
    return {s.notationDebitCredit, s.printerType, s.soundOn, s.requireCheckNumber, s.mainAccountPosting,
            s.editClosedMonths, s.reportMargin, s.dateFormatMonthFirst, s.insertMode, s.gstEnabled,
            s.colorTable[0], s.reportBrowse};
}
// A switch added to the screen must be added here and in values_of too, or Esc would leave its
// change in the state block.
void put_back(StateBlock& s, const Values& v) {
    s.notationDebitCredit = v.notation;
    s.printerType = v.printer;
    s.soundOn = v.sound;
    s.requireCheckNumber = v.check;
    s.mainAccountPosting = v.mainPosting;
    s.editClosedMonths = v.editClosed;
    s.reportMargin = v.margin;
    s.dateFormatMonthFirst = v.dateFormat;
    s.insertMode = v.insert;
    s.gstEnabled = v.gst;
    s.colorTable[0] = v.colourFlag;
    s.reportBrowse = v.browse;
}

}  // namespace

// Keys change the state block directly, which lets draw_values show each change at once. Enter
// hands the block to record_settings, and Esc writes the opening values back. The F9 choice stays
// out of the block as an index into the alternatives.
void choices_screen() {
    const HelpScope help(HelpTopic::Choices);
    StateBlock& s = state();
    LoadedSettings loaded = load_settings();
    // The stored path is element 0, so an index of 0 means no change. The list is never empty,
    // which the modulo under F9 relies on.
    const std::vector<StartupPath> alternatives = startup_alternatives(loaded.startup, s.ledgerDir, s.ledgerName);
    std::size_t chosen = 0;
    // Must follow load_settings, which reads the settings file into the state block: Esc then
    // returns to the loaded values.
    const Values opened = values_of(s);

    const std::vector<Switch> switches = {
        {4, key_f(1), "<F1> Notation", [](const StateBlock& t) { return notation_text(t.notationDebitCredit); }},
        {5, key_f(2), "<F2> Printer", [](const StateBlock& t) { return printer_type_text(t.printerType); }},
        {6, key_f(3), "<F3> Sound", [](const StateBlock& t) { return on_off_text(t.soundOn); }},
        {7, key_f(4), "<F4> Required check #", [](const StateBlock& t) { return on_off_text(t.requireCheckNumber); }},
        {8, key_f(5), "<F5> Main account posting", [](const StateBlock& t) { return yes_no_text(t.mainAccountPosting); }},
        {9, key_f(6), "<F6> Report browse on screen", [](const StateBlock& t) { return yes_no_text(t.reportBrowse != 0); }},
        {10, key_f(7), "<F7> Add/edit closed months", [](const StateBlock& t) { return yes_no_text(t.editClosedMonths); }},
        {11, key_f(8), "<F8> Add report margin", [](const StateBlock& t) { return yes_no_text(t.reportMargin); }},
        {14, key_f(10), "<F10> Date format", [](const StateBlock& t) { return date_format_text(t.dateFormatMonthFirst); }},
        {15, key_alt_f(1), "<Alt>+<F1> Default edit mode", [](const StateBlock& t) { return edit_mode_text(t.insertMode); }},
        {16, key_alt_f(2), "<Alt>+<F2> Goods & Services Tax", [](const StateBlock& t) { return yes_no_text(t.gstEnabled); }},
        {17, key_alt_f(3), "<Alt>+<F3> Color Display", [](const StateBlock& t) { return yes_no_text(t.colorTable[0]); }},
    };
    auto draw_values = [&] {
        // Column 50 follows the last dot of the labels, which stands on column 49.
        for (const Switch& w : switches) print_at(w.row, 50, s.attrHighlight, w.value(s));
        const StartupPath& a = alternatives[chosen];
        print_at(13, 11, s.attrNormal, chosen == 0 ? "is now ->" : "change to");
        print_at(13, 21, s.attrHighlight, fit_width(a.dir, 50));
        print_at(13, 72, s.attrHighlight, fit_width(a.ledger, 8));
    };

    clear();
    draw_options_title("CHOICES");
    for (const Switch& w : switches) {
        // "<Alt>+" is six characters, so starting six columns further left lines up the <F..>
        // names of both groups on column 21. The test needs the plain function keys to have codes
        // below key_alt_f(1).
        const int col = w.key >= key_alt_f(1) ? 15 : 21;
        print_at(w.row, col, s.attrNormal, dotted(w.label, col, 49));
    }
    // F9 has no entry in the table because its value is a directory and a ledger, drawn by
    // draw_values on the row below.
    print_at(12, 21, s.attrNormal, dotted("<F9> Startup path", 21, 71));
    print_at(12, 72, s.attrNormal, "ledger");
    print_at(24, 19, s.attrHighlight, " Press <Enter> to record, <Esc> to cancel ");
    draw_values();

    for (;;) {
        const int key = wait_key();
        if (key == kKeyEnter) break;
        if (key == kKeyEsc) {
            put_back(s, opened);
            return;
        }
        // Ordinary characters stop here, before the SERIAL replacement below, so typing a letter
        // changes nothing.
        if (key < kExt) continue;
        // SERIAL read from the file does not survive a key of the screen
        if (s.printerType == 2) s.printerType = key == key_f(2) ? 1 : 3;
        if (key == key_f(1)) s.notationDebitCredit = flipped(s.notationDebitCredit);
        else if (key == key_f(2)) {
            // A type 2 has just become 1 above, so the first F2 shows NONE (3), and further
            // presses give 4, 1 and 3 again.
            s.printerType = static_cast<int16_t>(next_printer_type(s.printerType));
            show_message(kMsgNone);
        }
        else if (key == key_f(3)) s.soundOn = flipped(s.soundOn);
        else if (key == key_f(4)) s.requireCheckNumber = flipped(s.requireCheckNumber);
        else if (key == key_f(5)) s.mainAccountPosting = flipped(s.mainAccountPosting);
        else if (key == key_f(6)) s.reportBrowse = s.reportBrowse != 0 ? 0 : -1;
        else if (key == key_f(7)) s.editClosedMonths = flipped(s.editClosedMonths);
        else if (key == key_f(8)) s.reportMargin = flipped(s.reportMargin);
        else if (key == key_f(9)) chosen = (chosen + 1) % alternatives.size();
        else if (key == key_f(10)) s.dateFormatMonthFirst = flipped(s.dateFormatMonthFirst);
        else if (key == key_alt_f(1)) s.insertMode = flipped(s.insertMode);
        else if (key == key_alt_f(2)) s.gstEnabled = flipped(s.gstEnabled);
        else if (key == key_alt_f(3)) s.colorTable[0] = flipped(s.colorTable[0]);
        draw_values();
    }
    // A null pointer keeps the stored startup path. On a full disk record_settings has already
    // reloaded the state block from the files, so the screen closes either way.
    record_settings(loaded, chosen == 0 ? nullptr : &alternatives[chosen]);
}

}  // namespace kes

// The OPTIONS menu, loading and recording the settings, and the hand-over
// back to the main module.
#include "options/options.h"

#include "console/menu.h"
#include "console/messages.h"
#include "console/program.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/trap.h"
#include "ledger/chart.h"
#include "ledger/transaction_rules.h"
#include "platform/dos.h"
#include "platform/text.h"

namespace kes {

LoadedSettings load_settings() {
    StateBlock& s = state();
    change_drive_and_dir(s.homeDir);
    LoadedSettings l;
    const auto home = dos_to_host(s.homeDir);
    // A home directory that resolves to no host path falls back to the current one, so l.home is
    // set either way for the two reads below and for later writes.
    l.home = home ? *home : dos_current_host_dir();
    l.extras = read_settings_options(s, l.home);
    l.startup = read_startup_path_options(l.home);
    return l;
}

bool record_settings(LoadedSettings& l, const StartupPath* newStartup) {
    StateBlock& s = state();
    // line 1 holds the code of the screen's currency character, whichever
    // screen records
    if (!s.currencyScreenChar.empty())
        s.currencyScreenCode = static_cast<int16_t>(static_cast<unsigned char>(s.currencyScreenChar[0]));
    // a full disk records nothing: said on the screen in use, and the
    // settings in force stay those of the file
    if (!unless_disk_full([&] { write_settings_and_startup_path(s, l.extras, newStartup, l.home); })) {
        l = load_settings();
        select_colour_table(s);
        return false;
    }
    s.dateFormatText = s.dateFormatMonthFirst ? "MM-DD" : "DD-MM";
    select_colour_table(s);
    if (newStartup) l.startup = *newStartup;
    return true;
}

namespace {

// GST switched on (by CHOICES) while its rate is zero or its account is no
// account of the ledger splits no tax off any transaction, and no question
// says so: the OPTIONS menu says it, without taking a key.
void draw_gst_notice() {
    const StateBlock& s = state();
    if (!s.gstEnabled) return;
    const std::string key = normalize_account_key(trim_spaces(s.gstLiabilityAccount));
    // without an open chart only a missing key can be told
    const bool noAccount = key.empty() || key == kNoAccountKey || (s.accountCount > 0 && lookup_account_key(s, key) == 0);
    if (gst_rate_value(s.gstRate) != 0 && !noAccount) return;
    const std::string text = " GST IS ON WITHOUT A RATE OR AN ACCOUNT: NO TAX WILL BE RECORDED ";
    print_at(20, 41 - static_cast<int>(text.size()) / 2, s.attrHighlight, text);
}

}  // namespace

void draw_options_title(const std::string& screen) {
    print_at(1, 1, state().attrHighlight, "UTILITIES & OPTIONS>OPTIONS>" + screen);
}

void options_module() {
    StateBlock& s = state();
    const std::string savedPath = s.menuPath;
    const float savedChoice = s.mainMenuChoice;
    for (;;) {
        s.attrNormal = static_cast<int16_t>(colour(1));
        s.attrHighlight = static_cast<int16_t>(colour(3));
        show_message(kMsgNone);
        int count = 0;
        s.currentMenu[static_cast<std::size_t>(++count)] = "SSETTINGS";
        s.currentMenu[static_cast<std::size_t>(++count)] = "CCHOICES";
        if (s.gstEnabled) s.currentMenu[static_cast<std::size_t>(++count)] = "GGOODS & SERVICES TAX";
        clear();
        MenuHooks hooks;
        hooks.on_draw = draw_gst_notice;
        const int r = show_menu("OPTIONS", count, 3, hooks);
        if (r == 1) {
            settings_screen();
        } else if (r == 2) {
            choices_screen();
        } else if (r == 3 && count == 3) {
            gst_screen();
        } else {
            break;
        }
    }
    s.menuPath = savedPath;
    s.mainMenuChoice = savedChoice;
    s.errorContext = 0;
    change_drive_and_dir(s.homeDir);
    start_module("KESTRLC1.OVL");
}

}  // namespace kes

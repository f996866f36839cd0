// The option screens' rules without the screen: the checks of the SETTINGS
// screen, the printer setup codes, the tax rate and liability account forms,
// the CHOICES switches and the startup-path alternatives.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "console/settings.h"

namespace kes {

// The SETTINGS screen's ten numbers (entries 1..10): currency screen code,
// currency printer code, page length, text length, compressed code, normal
// code, bar graph display codes 1 and 2, bar graph printer codes 1 and 2.
using SettingsNumbers = std::array<int, 11>;

// The first failing check, in the screen's order; field 0 and an empty
// message when all pass.
struct SettingsCheck {
    std::string message;
    int field = 0;
};
SettingsCheck check_settings(const SettingsNumbers& v);

// A value of fields 1..10 as shown: the number with a leading blank, cut to
// its last three characters.
std::string settings_number_text(int v);
// The whole-number value of a numeric field's text (blanks ignored).
int settings_field_value(const std::string& text);

// The printer setup codes as typed: decimal codes separated by blanks.
// Reading stops at a code longer than three characters or not in 1..255
// (ok false); codes then holds the codes accepted before it.
struct SetupCodes {
    bool ok = true;
    std::string codes;  // one byte per code
};
SetupCodes parse_setup_codes(const std::string& typed);
// The codes as the screen shows them: "27 64 15".
std::string setup_codes_text(const std::string& codes);

// "7.5" -> " 7.50": blanks removed, the whole part right-aligned in two
// places, the fraction left-aligned in two places and filled with zeros.
std::string normalize_tax_rate(const std::string& typed);
bool tax_rate_is_zero(const std::string& rate);
// True when the typed rate reads as one rate of 0.00 to 99.99: at most two
// digits before the point, at most two after it, no blank inside (an empty
// field is 0). normalize_tax_rate would cut anything else to another rate.
bool tax_rate_reads(const std::string& typed);
// "201.5" -> "201.50", "20" -> "020.00" (the chart's account-key form);
// "000.00" for a text that names no account.
std::string normalize_liability_account(const std::string& typed);

// The CHOICES screen's F2: PARALLEL, NONE, OTHER and back (SERIAL is
// never reached by the key).
int next_printer_type(int type);
// The thirteen values as the screen shows them.
std::string notation_text(int v);      // "DEBIT/CREDIT" or "  TO / FROM "
std::string printer_type_text(int v);  // "PARALLEL", " SERIAL ", "  NONE  ", " OTHER  "
std::string on_off_text(int v);        // " ON" / "OFF"
std::string yes_no_text(int v);        // "YES" / " NO"
std::string date_format_text(int v);   // "MM-DD" / "DD-MM"
std::string edit_mode_text(int v);     // " INSERT  " / "OVERWRITE"
// A switch flipped: 0 becomes -1, any other value 0.
inline int16_t flipped(int16_t v) { return v ? 0 : -1; }

// The startup-path alternatives of F9, the stored one first: from the
// stored directory P and ledger L and the open ledger's directory D and
// name N.
std::vector<StartupPath> startup_alternatives(const StartupPath& stored, const std::string& ledgerDir,
                                              const std::string& ledgerName);

}  // namespace kes

/*
 * Checks and converts the option screens' values without touching the screen or the state block:
 * each function works from its arguments alone. Typed text is brought to one fixed form, and
 * stored numbers are turned into the texts shown. For the tax rate the order matters:
 * tax_rate_reads judges the text as typed, and normalize_tax_rate then shapes it, cutting what
 * does not fit. The setup code functions are a pair, one packing codes into bytes and the other
 * listing them again.
 */
#include "options/option_rules.h"

#include "ledger/chart.h"
#include "ledger/money.h"
#include "platform/text.h"

namespace kes {

// Entry 0 of the array is not used, so that indexes equal the screen's field numbers. The first
// failure returns at once with the field to go back to.
SettingsCheck check_settings(const SettingsNumbers& v) {
    const std::string code = "Character code must be between 33 and 255";
    if (v[1] < 33 || v[1] > 255) return {code, 1};
    if (v[2] < 33 || v[2] > 255) return {code, 2};
    if (v[4] > v[3]) return {"page length must be greater than text length", 3};
    for (int f = 5; f <= 10; ++f)
        if (v[static_cast<std::size_t>(f)] < 0 || v[static_cast<std::size_t>(f)] > 255) return {"code out of range", f};
    // The text is no longer than the page by now. Page 6 with text 6 points to field 3, page 60
    // with text 5 to field 4.
    if (v[3] < 8 || v[4] < 8) return {"minimum page and/or text length is 8", v[3] < 8 ? 3 : 4};
    return {};
}

// 27 gives " 27", while 255 gives " 255" and loses its blank to the cut.
std::string settings_number_text(int v) {
    const std::string t = v >= 0 ? " " + std::to_string(v) : std::to_string(v);
    return t.size() > 3 ? t.substr(t.size() - 3) : t;
}

// Characters other than digits are skipped, so "1 2" gives 12 and a text without digits gives 0.
int settings_field_value(const std::string& text) {
    long n = 0;
    for (char c : text)
        if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
    return n > 99999 ? 99999 : static_cast<int>(n);
}

SetupCodes parse_setup_codes(const std::string& typed) {
    SetupCodes r;
    std::size_t i = 0;
    for (;;) {
        while (i < typed.size() && typed[i] == ' ') ++i;
        if (i >= typed.size()) break;
        std::size_t e = i;
        while (e < typed.size() && typed[e] != ' ') ++e;
        const std::string code = typed.substr(i, e - i);
        int v = 0;
        // 1000 marks a bad code and sticks, because the v < 1000 test then fails for the remaining
        // characters: "2x7" goes 2, 1000, 1000.
        for (char c : code) v = c >= '0' && c <= '9' && v < 1000 ? v * 10 + (c - '0') : 1000;
        // a NUL byte could not be carried by the settings file's text item
        // as the other codes are: 0 is refused like the message says
        if (code.size() > 3 || v < 1 || v > 255) {
            r.ok = false;
            break;
        }
        // Codes above 127 may turn negative in a char; setup_codes_text goes through unsigned char
        // to get them back.
        r.codes.push_back(static_cast<char>(v));
        i = e;
    }
    return r;
}

std::string setup_codes_text(const std::string& codes) {
    std::string out;
    for (std::size_t i = 0; i < codes.size(); ++i)
        out += (i ? " " : "") + std::to_string(static_cast<unsigned char>(codes[i]));
    return out;
}

std::string normalize_tax_rate(const std::string& typed) {
    std::string compact;
    for (char c : typed)
        if (c != ' ') compact.push_back(c);
    const std::size_t point = compact.find('.');
    std::string whole = compact.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : compact.substr(point + 1);
    // Later points are dropped and their digits joined: "1.2.3" becomes " 1.23".
    std::erase(fraction, '.');
    if (whole.size() > 2) whole = whole.substr(whole.size() - 2);
    whole.insert(0, 2 - whole.size(), ' ');
    fraction.resize(2, '0');
    return whole + "." + fraction;
}

// Looks for a digit from 1 to 9 instead of converting, so an empty rate, normalized to "  .00",
// counts as zero too.
bool tax_rate_is_zero(const std::string& rate) {
    for (char c : rate)
        if (c >= '1' && c <= '9') return false;
    return true;
}

bool tax_rate_reads(const std::string& typed) {
    double v = 0;
    if (!read_amount(typed, &v)) return false;
    const std::string t = trim_spaces(typed);
    if (t.empty()) return true;
    if (t[0] == '-' || t[0] == '+' || t.find(',') != std::string::npos) return false;
    const std::size_t point = t.find('.');
    const std::size_t whole = point == std::string::npos ? t.size() : point;
    // The digits after the point are counted by length: "7.125" gives 5 - 1 - 1 = 3 and is
    // refused.
    const std::size_t fraction = point == std::string::npos ? 0 : t.size() - point - 1;
    return whole <= 2 && fraction <= 2;
}

std::string normalize_liability_account(const std::string& typed) {
    std::string compact;
    for (char c : typed)
        if (c != ' ') compact.push_back(c);
    const std::string key = normalize_account_key(compact);
    return key.empty() ? std::string(kNoAccountKey) : key;
}

// Type 2 and unknown values fall to the default and become 3.
int next_printer_type(int type) {
    switch (type) {
        case 1: return 3;
        case 3: return 4;
        case 4: return 1;
        default: return 3;
    }
}

// The texts of one switch have equal length, blanks included, so that a new value printed over the
// old one covers it fully.
std::string notation_text(int v) { return v ? "DEBIT/CREDIT" : "  TO / FROM "; }
std::string printer_type_text(int v) {
    switch (v) {
        case 1: return "PARALLEL";
        case 2: return " SERIAL ";
        case 3: return "  NONE  ";
        default: return " OTHER  ";
    }
}
std::string on_off_text(int v) { return v ? " ON" : "OFF"; }
std::string yes_no_text(int v) { return v ? "YES" : " NO"; }
std::string date_format_text(int v) { return v ? "MM-DD" : "DD-MM"; }
std::string edit_mode_text(int v) { return v ? " INSERT  " : "OVERWRITE"; }

// The conditions leave out entries that would repeat the stored path. If the open ledger is the
// stored one, F9 goes from it to its directory alone, then to an empty path.
std::vector<StartupPath> startup_alternatives(const StartupPath& stored, const std::string& D, const std::string& N) {
    const std::string& P = stored.dir;
    const std::string& L = stored.ledger;
    std::vector<StartupPath> out;
    out.push_back(stored);
    if (!P.empty() && !L.empty()) out.push_back({P, ""});
    if (D != P) out.push_back({D, ""});
    if (D != P || N != L) out.push_back({D, N});
    if (!P.empty() || !L.empty()) out.push_back({"", ""});
    return out;
}

}  // namespace kes

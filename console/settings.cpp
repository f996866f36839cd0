#include "console/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/errors.h"
#include "platform/hostfs.h"
#include "platform/printer.h"
#include "platform/settings_layout.h"
#include "platform/text.h"

namespace kes {

namespace {

constexpr int kLocSettings = 7100;
const char* const kSettingsName = "KEST.DAT";
const char* const kPathName = "KESTPATH.DAT";

// Printer setup codes (or currency characters) that cannot travel inside the
// quoted text form (the quote itself and the line ends) are written as an
// unquoted item "#" plus the decimal codes separated by blanks; a file
// without them keeps the plain quoted form.
bool needs_code_form(const std::string& codes) {
    for (char c : codes)
        if (c == '"' || c == '\n' || c == '\r') return true;
    return false;
}

// A text item in its quoted form, or in the code form when it holds a
// character the quoted form cannot carry.
std::string text_item(const std::string& text) {
    if (!needs_code_form(text)) return "\"" + text + "\"";
    // The text A"B becomes #65 34 66. The cast to unsigned keeps codes above 127 from being
    // written as negative numbers.
    std::string out = "#";
    for (std::size_t i = 0; i < text.size(); ++i)
        out += (i ? " " : "") + std::to_string(static_cast<unsigned char>(text[i]));
    return out;
}

// The quoted mark is kept because it changes the meaning: a quoted "#65" is three literal
// characters, an unquoted #65 is a character code.
struct Item {
    std::string text;
    bool quoted = false;
};

// Splits the file into items: an item ends at a comma or a line end,
// leading blanks are skipped, a quoted item ends at its closing quote.
std::vector<Item> split_items(const std::string& data) {
    std::vector<Item> items;
    std::size_t i = 0;
    const std::size_t n = data.size();
    while (i < n) {
        while (i < n && data[i] == ' ') ++i;
        if (i >= n) break;
        Item it;
        if (data[i] == '"') {
            it.quoted = true;
            std::size_t close = data.find('"', i + 1);
            if (close == std::string::npos) close = n;
            it.text = data.substr(i + 1, close - i - 1);
            i = close + 1;
            while (i < n && data[i] != ',' && data[i] != '\r' && data[i] != '\n') ++i;
        } else {
            std::size_t end = data.find_first_of(",\r\n", i);
            if (end == std::string::npos) end = n;
            it.text = trim_right(data.substr(i, end - i));
            i = end;
        }
        // separator: a comma, or a line end (CR LF counts once)
        if (i < n && data[i] == ',') {
            ++i;
        } else if (i < n && data[i] == '\r') {
            ++i;
            if (i < n && data[i] == '\n') ++i;
        } else if (i < n && data[i] == '\n') {
            ++i;
        }
        items.push_back(std::move(it));
        // a blank line holds no item
        while (i < n && (data[i] == '\r' || data[i] == '\n')) ++i;
    }
    return items;
}

// Both files are a few hundred bytes; a damaged or foreign file (huge,
// sparse, a device) is read no further than this, which holds every item
// the readers take.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

// Read with plain system calls: every program reads the settings as it
// starts, and a file stream would first set up the C++ locale (a tenth of a
// start). A file that cannot be opened or read reads as empty.
std::string read_file(const std::filesystem::path& p) {
    std::string data;
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return data;
    read_fd_to_end(fd, data, kMaxFileBytes);  // what was read before a failure is kept
    ::close(fd);
    if (data.size() > kMaxFileBytes) data.resize(kMaxFileBytes);
    return data;
}

std::filesystem::path ensure_file(const std::filesystem::path& home, const char* name) {
    auto found = find_ci(home, name);
    if (found) return *found;
    std::filesystem::path p = home / name;
    // made new: never through a link (a dangling one is not found above)
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) throw_errno(kLocSettings, name);
    ::close(fd);
    listing_added(p);
    return p;
}

// A number item: decimal digits with an optional sign, point and exponent
// (an empty item reads as 0). Anything else, hexadecimal, "inf" and "nan"
// included, is a type mismatch.
double number(const std::vector<Item>& items, std::size_t k) {
    // Items are asked for by fixed position, so an index past the end means the file was cut
    // short.
    if (k >= items.size())
        throw DosError(kErrInputPastEnd, kLocSettings, kSettingsName, "KEST.DAT ends too early");
    const std::string& t = items[k].text;
    if (t.empty()) return 0;
    // The character test is needed because strtod alone would accept 0x10, inf and nan. It lets
    // 1-2 through, but there strtod stops after the 1 and the end check refuses the item; 1e999
    // overflows and fails the finite check.
    const bool decimal = t.find_first_not_of("+-0123456789.eE") == std::string::npos &&
                         t.find_first_of("0123456789") != std::string::npos;
    char* end = nullptr;
    const double v = decimal ? std::strtod(t.c_str(), &end) : 0;
    if (!decimal || end != t.c_str() + t.size() || !std::isfinite(v))
        throw DosError(kErrTypeMismatch, kLocSettings, kSettingsName, "KEST.DAT: not a number: " + t);
    return v;
}

// An integer item: rounded to the nearest whole value, 16 bits.
int16_t integer(const std::vector<Item>& items, std::size_t k) {
    // Rounding comes before the range test: 32767.4 is accepted as 32767, while 32767.6 becomes
    // 32768 and is refused. In the default rounding mode halves go to the even neighbour, so 2.5
    // gives 2.
    const double v = std::nearbyint(number(items, k));
    if (v < -32768 || v > 32767)
        throw DosError(kErrTypeMismatch, kLocSettings, kSettingsName,
                       "KEST.DAT: number out of range: " + items[k].text);
    return static_cast<int16_t>(v);
}

std::string decode_codes(const Item& it) {
    if (it.quoted || it.text.empty() || it.text[0] != '#') return it.text;
    // whole numbers apart by white space, read up to the first thing that is
    // not one (or does not fit an int); those of 0..255 are the codes. Read
    // without a string stream: a stream brings the whole locale machinery
    // into every program that reads the settings.
    std::string out;
    const char* p = it.text.c_str() + 1;
    for (;;) {
        char* end = nullptr;
        errno = 0;
        const long code = std::strtol(p, &end, 10);
        if (end == p || errno == ERANGE || code < INT_MIN || code > INT_MAX) break;
        if (code >= 0 && code <= 255) out.push_back(static_cast<char>(code));
        p = end;
    }
    return out;
}

// The colour flag keeps the value the caller gave it. The date format text is not set here, so a
// caller has to derive it afterwards.
void set_first_run(StateBlock& s) {
    s.colorTable[0] = s.colorTable[0];
    s.currencyScreenCode = 7;
    s.printerCompressedCode = 15;
    s.printerNormalCode = 18;
    s.barGraphScreenCode1 = 176;
    s.barGraphScreenCode2 = 177;
    s.barGraphPrinterCode1 = 223;
    s.barGraphPrinterCode2 = 185;
    // These agree with the defaults in SettingsExtras: 60 - 7 = 53 body lines, and (66 - 60) / 2 =
    // 3 for each margin.
    s.reportBodyLines = 53;
    s.reportTopMargin = 3;
    s.reportBottomMargin = 3;
    s.notationDebitCredit = 0;
    s.soundOn = -1;
    // printer_check subtracts one, so type 1 becomes selector 0, the parallel printer, and type 3
    // becomes selector 2.
    s.printerType = printer_equipment().parallel > 0 ? 1 : 3;
    s.subAccountBlankMain = -1;
    s.requireCheckNumber = 0;
    s.mainAccountPosting = -1;
    s.reportBrowse = -1;
    s.editClosedMonths = 0;
    s.reportMargin = 0;
    s.dateFormatMonthFirst = -1;
    s.insertMode = 0;
    s.gstEnabled = 0;
    s.gstRate = "0";
    s.gstLiabilityAccount.clear();
    s.currencyScreenChar = "$";
    s.currencyPrinterChar = "$";
    s.printerSetupCodes.clear();
}

// Reads the items in the main module's way; returns the page geometry.
SettingsExtras apply_items(StateBlock& s, const std::vector<Item>& it, bool optionsReader) {
    SettingsExtras x;
    auto i16 = [&](std::size_t k) { return integer(it, k); };
    s.currencyScreenCode = i16(0);
    const int16_t flag = i16(1);
    if (optionsReader)
        s.colorTable[0] = flag == -1 ? -1 : 0;
    else if (flag == -1)
        s.colorTable[0] = -1;
    x.pageLength = i16(2);
    x.textLength = i16(3);
    s.printerCompressedCode = i16(4);
    s.printerNormalCode = i16(5);
    s.barGraphScreenCode1 = i16(6);
    s.barGraphScreenCode2 = i16(7);
    s.barGraphPrinterCode1 = i16(8);
    s.barGraphPrinterCode2 = i16(9);
    s.reportBodyLines = static_cast<float>(number(it, 10));
    s.reportTopMargin = i16(11);
    s.reportBottomMargin = i16(12);
    s.notationDebitCredit = i16(13);
    s.soundOn = i16(14);
    s.printerType = i16(15);
    // later items only while the file has more data; 11.7 and 11.8 as a pair
    std::size_t k = kSettingsRequiredItems;
    if (it.size() >= k + 2) {
        s.subAccountBlankMain = i16(k);
        s.requireCheckNumber = i16(k + 1);
        k += 2;
    } else {
        return x;
    }
    auto more = [&] { return k < it.size(); };
    if (more()) s.mainAccountPosting = i16(k++); else return x;
    if (more()) s.reportBrowse = static_cast<double>(number(it, k++)); else return x;
    if (more()) s.editClosedMonths = i16(k++); else return x;
    if (more()) s.reportMargin = i16(k++); else return x;
    if (more()) s.dateFormatMonthFirst = i16(k++); else return x;
    if (more()) s.insertMode = i16(k++); else return x;
    if (more()) s.gstEnabled = i16(k++); else return x;
    if (more()) s.gstRate = it[k++].text; else return x;
    if (more()) s.gstLiabilityAccount = it[k++].text; else return x;
    if (more()) {
        const std::string pair = decode_codes(it[k++]);
        if (!pair.empty()) {
            s.currencyScreenChar = pair.substr(0, 1);
            s.currencyPrinterChar = pair.substr(pair.size() - 1);
        }
    } else {
        return x;
    }
    if (more()) s.printerSetupCodes = decode_codes(it[k++]);
    return x;
}

// Must run after the items are applied, since both results depend on flags that the file may just
// have changed.
void derive(StateBlock& s) {
    select_colour_table(s);
    s.dateFormatText = s.dateFormatMonthFirst ? "MM-DD" : "DD-MM";
}

std::string num(long v) { return std::to_string(v); }

}  // namespace

void select_colour_table(StateBlock& s) {
    if (s.colorTable[0] == 0) {
        // All twelve entries get the plain attribute first, and the exceptions then overwrite it,
        // so this order matters.
        for (int i = 1; i <= 12; ++i) s.colorTable[i] = 7;
        s.colorTable[3] = s.colorTable[5] = s.colorTable[7] = 112;
        s.colorTable[6] = 15;
    } else {
        // The list starts at entry 1, so entry 1 becomes 23 and entry 3 becomes 116; those two are
        // copied to attrNormal and attrHighlight below.
        const int16_t colours[8] = {23, 30, 116, 48, 116, 15, 48, 116};
        for (int i = 1; i <= 8; ++i) s.colorTable[i] = colours[i - 1];
    }
    s.attrNormal = s.colorTable[1];
    s.attrHighlight = s.colorTable[3];
}

void set_pre_file_choices(StateBlock& s) {
    s.requireCheckNumber = 0;
    s.subAccountBlankMain = 0;
    s.mainAccountPosting = -1;
    s.accountsWorkFlag = 0;
    // 7 and 0x70, which is 112, are also what select_colour_table gives with the flag at 0, so
    // screens drawn before the file is read look the same as without colour.
    s.attrNormal = 7;
    s.attrHighlight = 0x70;
}

void read_settings_launcher(StateBlock& s, const std::filesystem::path& home) {
    // Cleared before reading, so an empty file, a single item or a second item that is not
    // negative leaves colour off.
    s.colorTable[0] = 0;
    auto p = ensure_file(home, kSettingsName);
    auto items = split_items(read_file(p));
    if (items.empty()) return;
    s.attrNormal = integer(items, 0);
    if (items.size() > 1) {
        // settings_text writes the colour flag as its second item, so a stored -1 turns colour on
        // here.
        const int16_t second = integer(items, 1);
        s.attrHighlight = second;
        if (second < 0) s.colorTable[0] = -1;
    }
}

SettingsExtras read_settings_main(StateBlock& s, const std::filesystem::path& home) {
    auto p = ensure_file(home, kSettingsName);
    auto items = split_items(read_file(p));
    // No items means a first run. The initial values are written back at once with the default
    // page of 66 and 60 lines, so the next start finds a complete file.
    if (items.empty()) {
        set_first_run(s);
        SettingsExtras x;
        write_settings(s, x, home);
        s.dateFormatText = s.dateFormatMonthFirst ? "MM-DD" : "DD-MM";
        return x;
    }
    SettingsExtras x = apply_items(s, items, false);
    derive(s);
    return x;
}

SettingsExtras read_settings_options(StateBlock& s, const std::filesystem::path& home) {
    // set_first_run would reset the browse and insert settings, so they are saved with the colour
    // flag and put back. The file can still change them if it reaches those items.
    double browse = s.reportBrowse;
    int16_t insert = s.insertMode;
    int16_t flag = s.colorTable[0];
    // Initial values go in before the file is read, so a file that ends early leaves these and not
    // values from earlier in the run.
    set_first_run(s);
    s.colorTable[0] = flag;
    s.reportBrowse = browse;
    s.insertMode = insert;
    auto p = ensure_file(home, kSettingsName);
    auto items = split_items(read_file(p));
    SettingsExtras x;
    // An empty file is not written back here; the initial values stay in memory only.
    if (!items.empty()) x = apply_items(s, items, true);
    derive(s);
    return x;
}

std::string settings_text(const StateBlock& s, const SettingsExtras& x) {
    // the items in file order; the lines break where the item table says
    const std::array<std::string, kSettingsItems.size()> items{
        num(s.currencyScreenCode), num(s.colorTable[0]), num(x.pageLength), num(x.textLength),
        num(s.printerCompressedCode), num(s.printerNormalCode), num(s.barGraphScreenCode1),
        num(s.barGraphScreenCode2), num(s.barGraphPrinterCode1), num(s.barGraphPrinterCode2),
        num(static_cast<long>(s.reportBodyLines)), num(s.reportTopMargin), num(s.reportBottomMargin),
        num(s.notationDebitCredit), num(s.soundOn), num(s.printerType), num(s.subAccountBlankMain),
        num(s.requireCheckNumber), num(s.mainAccountPosting), num(static_cast<long>(s.reportBrowse)),
        num(s.editClosedMonths), num(s.reportMargin), num(s.dateFormatMonthFirst),
        num(s.insertMode), num(s.gstEnabled), "\"" + s.gstRate + "\"", "\"" + s.gstLiabilityAccount + "\"",
        text_item(s.currencyScreenChar + s.currencyPrinterChar), text_item(s.printerSetupCodes)};
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += kSettingsItems[i].line != kSettingsItems[i - 1].line ? "\r\n" : ",";
        out += items[i];
    }
    return out + "\r\n";
}

void write_settings(StateBlock& s, const SettingsExtras& x, const std::filesystem::path& home) {
    // The results are stored in s as well as written, so memory and file agree.
    s.reportBodyLines = static_cast<float>(x.textLength - 7);
    // The division drops the remainder and the bottom margin takes what is left: 65 page lines and
    // 60 text lines give 2 above and 3 below.
    s.reportTopMargin = static_cast<int16_t>((x.pageLength - x.textLength) / 2);
    s.reportBottomMargin = static_cast<int16_t>(x.pageLength - x.textLength - s.reportTopMargin);
    // The text must be built after the three assignments above, because it carries their values.
    replace_file_atomically(path_ci(home, kSettingsName), settings_text(s, x), kLocSettings);
}

namespace {
std::vector<std::string> lines_of(const std::string& data) {
    std::vector<std::string> lines;
    std::string cur;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(data[i]);
        }
    }
    // A last line without a line end still counts. Empty lines before it are kept, so the ledger
    // name stays at index 1.
    if (!cur.empty()) lines.push_back(cur);
    for (auto& l : lines)
        while (!l.empty() && (l.back() == '\r' || l.back() == '\n')) l.pop_back();
    return lines;
}
}  // namespace

StartupPath read_startup_path_main(const std::filesystem::path& home) {
    StartupPath p;
    auto f = find_ci(home, kPathName);
    if (!f) return p;
    auto lines = lines_of(read_file(*f));
    // A first line shorter than two characters counts as no path at all, and the ledger line is
    // then ignored too.
    if (lines.empty() || lines[0].size() < 2) return p;
    p.dir = lines[0];
    if (lines.size() > 1 && lines[1].size() >= 2) p.ledger = lines[1];
    return p;
}

StartupPath read_startup_path_options(const std::filesystem::path& home) {
    StartupPath p;
    auto f = ensure_file(home, kPathName);
    auto lines = lines_of(read_file(f));
    if (!lines.empty()) {
        p.dir = lines[0];
        // One closing backslash is dropped, so "C:\DATA\" becomes "C:\DATA" and "C:\" becomes
        // "C:".
        if (!p.dir.empty() && p.dir.back() == '\\') p.dir.pop_back();
    }
    if (lines.size() > 1) p.ledger = lines[1];
    return p;
}

namespace {
std::string startup_path_text(const StartupPath& p) {
    std::string text = p.dir + "\r\n";
    if (!p.ledger.empty()) text += p.ledger + "\r\n";
    return text;
}
}  // namespace

void write_settings_and_startup_path(StateBlock& s, const SettingsExtras& x, const StartupPath* p,
                                     const std::filesystem::path& home) {
    if (!p) {
        write_settings(s, x, home);
        return;
    }
    const auto f = find_ci(home, kPathName);
    const std::filesystem::path target = f ? *f : home / kPathName;
    std::filesystem::path aside = target;
    aside += ".NEW";
    std::error_code ec;
    if (!p->dir.empty()) replace_file_atomically(aside, startup_path_text(*p), kLocSettings);
    try {
        write_settings(s, x, home);
    } catch (...) {
        if (std::filesystem::remove(aside, ec)) listing_removed(aside);
        throw;
    }
    if (p->dir.empty()) {
        if (f && std::filesystem::remove(*f, ec)) listing_removed(*f);
        return;
    }
    fault_injection::write_step("replace-rename");
    if (::rename(aside.c_str(), target.c_str()) != 0) {
        const int e = errno;
        if (std::filesystem::remove(aside, ec)) listing_removed(aside);
        errno = e;
        throw_errno(kLocSettings, target.string());
    }
    listing_removed(aside);
    listing_added(target);
}

void write_startup_path(const StartupPath& p, const std::filesystem::path& home) {
    const auto f = find_ci(home, kPathName);
    if (p.dir.empty()) {
        std::error_code ec;
        if (f && std::filesystem::remove(*f, ec)) listing_removed(*f);
        return;
    }
    // replaced whole: a stop while writing leaves the old path or the new one
    replace_file_atomically(f ? *f : home / kPathName, startup_path_text(p), kLocSettings);
}

}  // namespace kes

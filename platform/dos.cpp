#include "platform/dos.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <unordered_map>

#include "platform/cp437.h"
#include "platform/hostfs.h"

namespace kes {

std::string dos_component(const std::string& hostName) {
    std::string out;
    for (std::size_t i = 0; i < hostName.size();) {
        const unsigned char c = static_cast<unsigned char>(hostName[i]);
        if (c < 0x80) {
            out += upper_ascii(std::string(1, static_cast<char>(c)));
            ++i;
            continue;
        }
        // one UTF-8 sequence; a malformed byte counts as one unreadable character
        std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        char32_t cp = len == 4 ? c & 0x07 : len == 3 ? c & 0x0F : c & 0x1F;
        bool ok = len > 1 && i + len <= hostName.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const unsigned char n = static_cast<unsigned char>(hostName[i + k]);
            if ((n & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (n & 0x3F);
        }
        if (!ok) len = 1;
        const int b = ok ? unicode_to_cp437(cp) : -1;
        out.push_back(b >= 0x80 ? static_cast<char>(b) : '?');
        i += len;
    }
    return out;
}

namespace {

constexpr int kDrives = 26;

struct Drive {
    bool mapped = false;
    fs::path root;  // canonical host directory of the drive's root
    fs::path cur;   // canonical host directory current on the drive
};

struct DriveTable {
    std::array<Drive, kDrives> d{};
    int current = 2;
};

fs::path canonical_dir(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return ec ? p.lexically_normal() : c;
}

// Component-wise prefix test: /a/b is under /a but /ab is not.
bool is_under(const fs::path& p, const fs::path& root) {
    auto r = root.begin(), re = root.end();
    auto q = p.begin(), qe = p.end();
    for (; r != re; ++r, ++q) {
        if (r->empty()) continue;  // trailing separator of the root
        if (q == qe || *q != *r) return false;
    }
    return true;
}

size_t depth(const fs::path& p) { return static_cast<size_t>(std::distance(p.begin(), p.end())); }

// The drive whose root is the longest prefix of p, or -1.
int drive_of(const DriveTable& t, const fs::path& p) {
    int best = -1;
    for (int i = 0; i < kDrives; ++i) {
        if (!t.d[i].mapped || !is_under(p, t.d[i].root)) continue;
        if (best < 0 || depth(t.d[i].root) > depth(t.d[best].root)) best = i;
    }
    return best;
}

void build(DriveTable& t, const std::string& spec) {
    t = DriveTable{};
    // "C=/;D=/mnt/usb": each entry maps a letter; C: is the host root unless
    // the list maps it elsewhere.
    size_t pos = 0;
    while (pos <= spec.size()) {
        size_t end = spec.find(';', pos);
        if (end == std::string::npos) end = spec.size();
        const std::string item = spec.substr(pos, end - pos);
        pos = end + 1;
        if (item.size() < 3 || item[1] != '=') continue;
        const char l = upper_ascii(item.substr(0, 1))[0];
        if (l < 'A' || l > 'Z') continue;
        Drive& dr = t.d[l - 'A'];
        dr.mapped = true;
        dr.root = canonical_dir(item.substr(2));
        dr.cur = dr.root;
    }
    if (!t.d[2].mapped) t.d[2] = {true, "/", "/"};
    std::error_code ec;
    const fs::path cwd = canonical_dir(fs::current_path(ec));
    int here = ec ? -1 : drive_of(t, cwd);
    if (here < 0 && !ec) {
        // a working directory that no drive holds gets a drive of its own:
        // the run starts where it was started, never somewhere else
        for (int i = 2; i < kDrives && here < 0; ++i)
            if (!t.d[i].mapped) {
                t.d[i] = {true, cwd, cwd};
                here = i;
            }
    }
    if (here >= 0) {
        t.current = here;
        t.d[here].cur = cwd;
    } else {
        t.current = 2;
    }
}

struct TableHolder {
    DriveTable t;
    bool built = false;
};

TableHolder& holder() {
    static TableHolder h;
    return h;
}

// Built from the environment on first use, unless a hand-over's table (or
// dos_configure) came first: a program started by another never looks up
// the working directory it is about to replace.
DriveTable& table() {
    TableHolder& h = holder();
    if (!h.built) {
        const char* env = std::getenv("KESTREL_DRIVES");
        build(h.t, env ? env : "");
        h.built = true;
    }
    return h.t;
}

void enter(const fs::path& dir) {
    if (::chdir(dir.c_str()) != 0) {
        // The drive table stays as set; host-relative opens then fail visibly.
    }
}

struct Parsed {
    int drive = -1;
    bool absolute = false;
    std::vector<std::string> parts;
};

Parsed parse(const std::string& dosPath) {
    Parsed p;
    std::string rest = dosPath;
    const DriveTable& t = table();
    if (rest.size() >= 2 && rest[1] == ':') {
        const char l = upper_ascii(rest.substr(0, 1))[0];
        p.drive = (l >= 'A' && l <= 'Z') ? l - 'A' : kDrives;  // kDrives: never valid
        rest.erase(0, 2);
    } else {
        p.drive = t.current;
    }
    p.absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
    std::string cur;
    for (char c : rest) {
        if (c == '\\' || c == '/') {
            if (!cur.empty()) p.parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) p.parts.push_back(cur);
    return p;
}

// The entry of dir named by the DOS component c: its name as typed or in
// its usual case forms (a stat each), else, from the program's listing of
// the directory, a name equal to it ignoring ASCII case, else a name whose
// DOS form (non-ASCII letters in code page 437) is c. dirGone tells a
// directory that cannot be listed from one without such an entry.
std::optional<fs::path> find_dos(const fs::path& dir, const std::string& c, bool* dirGone = nullptr,
                                 fs::file_status* status = nullptr) {
    if (dirGone) *dirGone = false;
    if (auto p = find_case_forms(dir, c, status)) return p;
    if (auto p = find_listed(dir, c)) return p;
    const std::string want = upper_ascii(c);
    bool unreadable = false;
    auto p = find_listed_wide(dir, [&](std::string_view name) { return dos_component(std::string(name)) == want; },
                              &unreadable);
    if (dirGone) *dirGone = unreadable;
    return p;
}

// Directories resolved during the run: host directory and component as
// typed to the host directory it named. A path is then resolved
// without touching the file system up to its last component. Any lookup
// that fails through it (a directory renamed or removed meanwhile) drops it
// all and looks again.
std::unordered_map<std::string, fs::path>& dir_memory() {
    static std::unordered_map<std::string, fs::path> m;
    return m;
}

void forget_dirs() { dir_memory().clear(); }

bool mapped(int drive) { return drive >= 0 && drive < kDrives && table().d[drive].mapped; }

// Walks the first count components below the drive's root or current
// directory; remembered tells whether the result rests on a remembered directory.
std::optional<fs::path> walk_once(const Parsed& p, size_t count, bool& remembered) {
    const Drive& dr = table().d[p.drive];
    fs::path at = p.absolute ? dr.root : dr.cur;
    remembered = false;
    auto& memory = dir_memory();
    for (size_t i = 0; i < count; ++i) {
        const std::string& c = p.parts[i];
        if (c == ".") continue;
        if (c == "..") {
            if (at != dr.root) at = at.parent_path();
            continue;
        }
        std::string key = at.native();
        key += '\0';
        key += c;
        if (auto hit = memory.find(key); hit != memory.end()) {
            at = hit->second;
            remembered = true;
            continue;
        }
        // the stat that finds a case form also tells a directory
        fs::file_status st(fs::file_type::none);
        auto next = find_dos(at, c, nullptr, &st);
        std::error_code ec;
        if (!next || !(st.type() != fs::file_type::none ? fs::is_directory(st) : fs::is_directory(*next, ec)))
            return std::nullopt;
        memory.emplace(std::move(key), *next);
        at = *next;
    }
    return at;
}

// walk_once, looked up again without the memory when it fails through it
// or, with mustExist, when the directory it gives is gone.
std::optional<fs::path> walk(const Parsed& p, size_t count, bool mustExist = false) {
    bool remembered = false;
    auto at = walk_once(p, count, remembered);
    std::error_code ec;
    if (at && !(mustExist && remembered && !fs::is_directory(*at, ec))) return at;
    forget_dirs();
    if (!remembered) return std::nullopt;
    at = walk_once(p, count, remembered);
    if (!at) forget_dirs();
    return at;
}

std::string lower_dos_dir(const Drive& dr, const fs::path& dir) {
    std::string out;
    for (const auto& c : dir.lexically_relative(dr.root)) {
        const std::string s = c.string();
        if (s.empty() || s == ".") continue;
        if (!out.empty()) out += '\\';
        out += dos_component(s);
    }
    return out;
}

char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Case-insensitive wildcard match of one name against an upper-case pattern
// ('*' any run, '?' one char).
bool glob(std::string_view pat, std::string_view name) {
    // what follows the last '*' must end the name: most names of a crowded
    // directory are turned down here
    const size_t lastStar = pat.rfind('*');
    const std::string_view tail = lastStar == std::string::npos ? pat : pat.substr(lastStar + 1);
    if (name.size() < tail.size() || (lastStar == std::string::npos && name.size() != pat.size())) return false;
    for (size_t i = 0, from = name.size() - tail.size(); i < tail.size(); ++i)
        if (tail[i] != '?' && tail[i] != upper_char(name[from + i])) return false;
    size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pat.size() && (pat[p] == '?' || pat[p] == upper_char(name[n]))) {
            ++p;
            ++n;
        } else if (p < pat.size() && pat[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

// DOS matching of NAME.EXT (in any case) against an upper-case pattern:
// "X.*" also matches a name without extension,
// "X." matches only names without one.
bool dos_match(std::string_view patUpper, std::string_view name) {
    auto hasDot = [&] { return name.find('.') != std::string::npos; };
    if (patUpper.size() >= 2 && patUpper.compare(patUpper.size() - 2, 2, ".*") == 0 && !hasDot())
        return glob(patUpper.substr(0, patUpper.size() - 2), name);
    if (!patUpper.empty() && patUpper.back() == '.')
        return !hasDot() && glob(patUpper.substr(0, patUpper.size() - 1), name);
    return glob(patUpper, name);
}

void put_path(std::string& out, const fs::path& p) {
    const std::string s = p.string();
    out += std::to_string(s.size());
    out += ':';
    out += s;
}

bool get_path(const std::string& s, size_t& pos, fs::path& p) {
    const size_t colon = s.find(':', pos);
    if (colon == std::string::npos || colon == pos) return false;
    size_t len = 0;
    for (size_t i = pos; i < colon; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        len = len * 10 + static_cast<size_t>(s[i] - '0');
        if (len > s.size()) return false;
    }
    if (colon + 1 + len > s.size()) return false;
    p = s.substr(colon + 1, len);
    pos = colon + 1 + len;
    return true;
}

}  // namespace

void dos_configure(const std::string& drives) {
    build(holder().t, drives);
    holder().built = true;
}

int dos_get_drive() { return table().current; }

void dos_set_drive(int drive) {
    if (!mapped(drive)) return;  // as on DOS: an unknown drive leaves the current one
    DriveTable& t = table();
    t.current = drive;
    enter(t.d[drive].cur);
}

void dos_select_drive(int drive) {
    if (mapped(drive)) table().current = drive;
}

bool dos_drive_valid(int drive) { return mapped(drive); }

int dos_get_dir(int drive, std::string& dir) {
    dir.clear();
    const int d = drive == 0 ? table().current : drive - 1;
    if (!mapped(d)) return kDosInvalidDrive;
    const Drive& dr = table().d[d];
    dir = lower_dos_dir(dr, dr.cur);
    return kDosOk;
}

int dos_change_dir(const std::string& path) {
    const Parsed p = parse(path);
    if (!mapped(p.drive)) return kDosPathNotFound;
    if (p.parts.empty() && !p.absolute) return kDosPathNotFound;
    DriveTable& t = table();
    if (p.drive == t.current) {
        // on the current drive the change of directory itself shows that
        // the directory is there; a failed one is looked up again below
        bool remembered = false;
        auto at = walk_once(p, p.parts.size(), remembered);
        if (at && ::chdir(at->c_str()) == 0) {
            t.d[p.drive].cur = *at;
            return kDosOk;
        }
    }
    auto dir = walk(p, p.parts.size(), true);
    if (!dir) return kDosPathNotFound;
    t.d[p.drive].cur = *dir;
    if (p.drive == t.current) enter(*dir);
    return kDosOk;
}

std::optional<fs::path> dos_to_host(const std::string& dosPath) {
    const Parsed p = parse(dosPath);
    if (!mapped(p.drive)) return std::nullopt;
    if (p.parts.empty()) return walk(p, 0);
    const std::string& last = p.parts.back();
    if (last == "." || last == "..") return walk(p, p.parts.size(), true);
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto dir = walk(p, p.parts.size() - 1);
        if (!dir) return std::nullopt;
        // a directory named so before: one stat tells it is still there,
        // instead of a try of each case form
        std::string key = dir->native();
        key += '\0';
        key += last;
        auto& memory = dir_memory();
        if (auto hit = memory.find(key); hit != memory.end()) {
            std::error_code ec;
            if (fs::is_directory(hit->second, ec)) return hit->second;
            memory.erase(hit);
        }
        bool dirGone = false;
        fs::file_status st(fs::file_type::none);
        if (auto found = find_dos(*dir, last, &dirGone, &st)) {
            if (fs::is_directory(st)) memory.emplace(std::move(key), *found);
            return found;
        }
        if (!dirGone || attempt == 1) return *dir / upper_ascii(last);
        // the directory may have been renamed or removed since it was
        // remembered (or is only unreadable: then as before)
        forget_dirs();
    }
    return std::nullopt;
}

std::string host_to_dos(const fs::path& host) {
    const fs::path p = canonical_dir(host);
    const DriveTable& t = table();
    const int d = drive_of(t, p);
    if (d < 0) return "";
    std::string out(1, static_cast<char>('A' + d));
    out += ":\\";
    out += lower_dos_dir(t.d[d], p);
    return out;
}

fs::path dos_current_host_dir() { return table().d[table().current].cur; }

int dos_find_file(FindRecord& rec, const std::string& pattern, bool first) {
    if (!first) {
        if (rec.next >= rec.matches.size()) return kDosNoMoreFiles;
        rec.name = rec.matches[rec.next++];
        return kDosOk;
    }
    rec = FindRecord{};
    rec.pattern = pattern;
    const Parsed p = parse(pattern);
    if (!mapped(p.drive) || p.parts.empty()) return kDosPathNotFound;
    auto dir = walk(p, p.parts.size() - 1, true);
    if (!dir) return kDosPathNotFound;
    rec.dir = *dir;
    const std::string pat = upper_ascii(p.parts.back());
    std::vector<std::string> links;  // entries whose type needs a look at what they name
    // a directory that cannot be read lists nothing, as one without matches
    for_each_listed(*dir, [&](std::string_view name, unsigned char type) {
        if (name.empty() || name[0] == '.') return;
        if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) return;
        if (!dos_match(pat, name)) return;
        if (type == DT_REG) rec.matches.push_back(upper_ascii(std::string(name)));
        else links.emplace_back(name);
    });
    for (const std::string& name : links) {
        std::error_code ec;
        if (fs::is_regular_file(*dir / name, ec)) rec.matches.push_back(upper_ascii(name));
    }
    std::sort(rec.matches.begin(), rec.matches.end());
    if (rec.matches.empty())
        return pat.find_first_of("*?") == std::string::npos ? kDosFileNotFound : kDosNoMoreFiles;
    rec.name = rec.matches[0];
    rec.next = 1;
    return kDosOk;
}

std::string dos_save_state() {
    const DriveTable& t = table();
    std::string out = "drives1 ";
    out += static_cast<char>('A' + t.current);
    for (int i = 0; i < kDrives; ++i) {
        if (!t.d[i].mapped) continue;
        out += ' ';
        out += static_cast<char>('A' + i);
        put_path(out, t.d[i].root);
        put_path(out, t.d[i].cur);
    }
    return out;
}

void dos_restore_state(const std::string& s) {
    const std::string tag = "drives1 ";
    if (s.compare(0, tag.size(), tag) != 0 || s.size() < tag.size() + 1) return;
    DriveTable t;
    size_t pos = tag.size();
    const char cur = s[pos++];
    if (cur < 'A' || cur > 'Z') return;
    t.current = cur - 'A';
    while (pos < s.size()) {
        if (s[pos] != ' ' || pos + 1 >= s.size()) return;
        const char l = s[pos + 1];
        if (l < 'A' || l > 'Z') return;
        pos += 2;
        Drive& dr = t.d[l - 'A'];
        if (!get_path(s, pos, dr.root) || !get_path(s, pos, dr.cur)) return;
        dr.mapped = true;
    }
    if (!t.d[t.current].mapped) return;
    holder().t = t;
    holder().built = true;
    enter(t.d[t.current].cur);
}

}  // namespace kes

// The scripted console: keys from a script (KESTREL_KEYS or standard input),
// screen snapshots appended to KESTREL_SCREEN (or standard output). The
// script is read once; its position and the counters travel across
// hand-overs so no key is lost or repeated.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/hostfs.h"
#include "platform/keydecode.h"

namespace kes {

namespace {

// Plays a stored byte string as the keyboard and writes screens out as text. Each read takes the
// next key at pos_, looking names in braces up in the table here; {snap} and {attr} yield no key
// but write out the cells the caller passed, then reading goes on. The script is loaded by the
// first read or save, unless restore_state has filled it in before. When it runs out, a last
// snapshot is written and the process exits with 0; a malformed script or state exits with 2.
const std::map<std::string, int>& key_names() {
    static const std::map<std::string, int> names = [] {
        std::map<std::string, int> m = {
            {"Enter", kKeyEnter}, {"Esc", kKeyEsc}, {"Tab", kKeyTab}, {"S-Tab", kKeyShiftTab},
            {"BS", kKeyBackspace}, {"Space", ' '}, {"Up", kKeyUp}, {"Down", kKeyDown},
            {"Left", kKeyLeft}, {"Right", kKeyRight}, {"Home", kKeyHome}, {"End", kKeyEnd},
            {"PgUp", kKeyPgUp}, {"PgDn", kKeyPgDn}, {"Ins", kKeyIns}, {"Del", kKeyDel},
            {"C-PgUp", kKeyCtrlPgUp}, {"C-PgDn", kKeyCtrlPgDn}, {"{", '{'},
            {"F12", kKeyF12}, {"C-Y", kKeyCtrlY},
        };
        for (int i = 1; i <= 10; ++i) {
            m["F" + std::to_string(i)] = key_f(i);
            m["A-F" + std::to_string(i)] = key_alt_f(i);
        }
        // Either case of the letter names the same key: for 'q' (113) the second entry is built
        // from 113 - 32 = 81, 'Q', so {A-q} and {A-Q} match.
        for (char c = 'a'; c <= 'z'; ++c) {
            m[std::string("A-") + c] = key_alt_letter(c);
            m[std::string("A-") + static_cast<char>(c - 32)] = key_alt_letter(c);
        }
        return m;
    }();
    return names;
}

class ScriptBackend : public ConsoleBackend {
public:
    void present(const ScreenCells&) override {}
    bool keys_are_scripted() const override { return true; }

    // The timeout is ignored: either a key is at hand or the run ends, so the caller is never told
    // that no key came. Line breaks in the script are skipped, so the Enter key has to be written
    // {Enter}.
    int read_key(int, const ScreenCells& cells) override {
        ensure_loaded();
        for (;;) {
            while (pos_ < script_.size() && (script_[pos_] == '\n' || script_[pos_] == '\r')) ++pos_;
            if (pos_ >= script_.size()) {
                dump("end", cells, false);
                std::fflush(nullptr);
                ::_exit(0);
            }
            const std::size_t at = pos_;
            char c = script_[pos_++];
            // a character outside ASCII is typed as a terminal sends it, in UTF-8
            if (static_cast<unsigned char>(c) >= 0x80) {
                std::size_t used = 0;
                const int key = decode_utf8_key(script_, at, used);
                if (used == 0 || key == kNoKey) fail("a byte that is no UTF-8 character", at);
                // Set from at, since pos_ has already moved past the first byte: after a two-byte
                // character at 10 reading continues at 12.
                pos_ = at + used;
                return key;
            }
            if (c != '{') return static_cast<unsigned char>(c);
            // "{{}" is a literal brace
            if (script_.compare(at, 3, "{{}") == 0) {
                pos_ = at + 3;
                return '{';
            }
            std::size_t close = script_.find('}', pos_);
            if (close == std::string::npos) fail("unclosed {", at);
            std::string name = script_.substr(pos_, close - pos_);
            pos_ = close + 1;
            if (name == "snap") {
                dump("snap", cells, false);
                continue;
            }
            if (name == "attr") {
                dump("attr", cells, true);
                continue;
            }
            auto it = key_names().find(name);
            if (it == key_names().end()) fail("unknown key name {" + name + "}", at);
            return it->second;
        }
    }

    void beep() override { ++beeps_; }

    std::string save_state() override {
        // An unread script has to be loaded before saving: the restored side counts as loaded and
        // would otherwise go on with an empty one.
        ensure_loaded();
        // put together without a string stream, which would set up the C++
        // locale at every hand-over
        return std::to_string(pos_) + ' ' + std::to_string(snaps_) + ' ' + std::to_string(beeps_) + ' ' +
               std::to_string(script_.size()) + ' ' + script_;
    }

    // "POS SNAPS BEEPS LEN SCRIPT": each number in range (a position within
    // the script, counters that can still count on), or the run stops.
    void restore_state(const std::string& s) override {
        std::size_t at = 0;
        // For "3 2 0 9 abc{Up}xy" the numbers are position 3, 2 snapshots, 0 beeps and 9 script
        // bytes; the next key read is Up.
        unsigned long long v[4] = {};
        for (auto& n : v) {
            const std::size_t start = at;
            while (at < s.size() && at - start < 12 && s[at] >= '0' && s[at] <= '9') n = n * 10 + static_cast<unsigned>(s[at++] - '0');
            // At most 12 digits are taken, which cannot overflow n; a 13th digit stands where the
            // space must be and is rejected, as is an empty number.
            if (at == start || at >= s.size() || s[at] != ' ') fail_state();
            ++at;
        }
        const unsigned long long kMaxCount = 1000000000ULL;
        // LEN must match the bytes left exactly, so a shortened or extended script is caught. A
        // position equal to LEN is valid: the script is used up and the next read ends the run.
        if (v[3] != s.size() - at || v[0] > v[3] || v[1] > kMaxCount || v[2] > kMaxCount) fail_state();
        script_ = s.substr(at);
        pos_ = static_cast<std::size_t>(v[0]);
        snaps_ = static_cast<long>(v[1]);
        beeps_ = static_cast<long>(v[2]);
        // Keeps ensure_loaded from reading the source again and replacing the restored script.
        loaded_ = true;
    }

    void shutdown() override {}

private:
    void ensure_loaded() {
        if (loaded_) return;
        loaded_ = true;
        const char* keys = std::getenv("KESTREL_KEYS");
        if (keys && *keys) {
            int fd = ::open(keys, O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                std::fprintf(stderr, "KESTREL: cannot read key script %s\n", keys);
                ::_exit(2);
            }
            script_ = read_all_fd(fd);
            ::close(fd);
        } else {
            script_ = read_all_fd(0);
        }
    }

    [[noreturn]] void fail_state() {
        std::fprintf(stderr, "KESTREL: the scripted console's state in the hand-over is out of range\n");
        std::fflush(nullptr);
        ::_exit(2);
    }

    [[noreturn]] void fail(const std::string& what, std::size_t at) {
        std::fprintf(stderr, "KESTREL: key script: %s at position %zu\n", what.c_str(), at + 1);
        std::fflush(nullptr);
        ::_exit(2);
    }

    void dump(const char* kind, const ScreenCells& cells, bool attrs) {
        // The three kinds share one counter, so snapshots are numbered in a single sequence that
        // goes on after a hand-over.
        std::string out = "=== " + std::string(kind) + " " + std::to_string(++snaps_) + " beeps " +
                          std::to_string(beeps_) + "\n";
        static const char* hex = "0123456789abcdef";
        for (int r = 0; r < kRows; ++r) {
            std::string line;
            if (attrs) {
                for (int c = 0; c < kCols; ++c) {
                    // Two hex digits a cell, high nibble first: 0x1f becomes "1f". Rows are not
                    // trimmed in this form, so column c starts at character 2 * c.
                    uint8_t a = cells[static_cast<std::size_t>(r * kCols + c)].attr;
                    line.push_back(hex[a >> 4]);
                    line.push_back(hex[a & 15]);
                }
            } else {
                for (int c = 0; c < kCols; ++c) {
                    uint8_t ch = cells[static_cast<std::size_t>(r * kCols + c)].ch;
                    append_utf8(line, ch == 0 ? U' ' : cp437_to_unicode(ch));
                }
                while (!line.empty() && line.back() == ' ') line.pop_back();
            }
            out += line;
            out += '\n';
        }
        const char* path = std::getenv("KESTREL_SCREEN");
        int fd = 1;
        if (path && *path) fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return;
        std::size_t off = 0;
        while (off < out.size()) {
            // A write may take only part of the text; off marks what is out, and the rest is sent
            // in the next turn.
            ssize_t n = ::write(fd, out.data() + off, out.size() - off);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            off += static_cast<std::size_t>(n);
        }
        if (fd != 1) ::close(fd);
    }

    std::string script_;
    std::size_t pos_ = 0;
    long snaps_ = 0;
    long beeps_ = 0;
    bool loaded_ = false;
};

}  // namespace

std::unique_ptr<ConsoleBackend> make_script_backend() { return std::make_unique<ScriptBackend>(); }

}  // namespace kes

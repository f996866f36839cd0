#include "platform/keydecode.h"

#include <cstddef>

#include "platform/console.h"
#include "platform/cp437.h"

namespace kes {

namespace {

constexpr char kEsc = '\x1b';

// Result of decoding the front of the buffer: the key (kNoKey when the bytes
// are swallowed) and how many bytes it used; used == 0 means the bytes so
// far are the start of a longer sequence.
struct Decoded {
    int key;
    size_t used;
};

constexpr Decoded kIncomplete{kNoKey, 0};

// PC scan codes of the Ctrl variants of the cursor keys.
int ctrl_variant(int key) {
    switch (key) {
        case kKeyPgUp: return kKeyCtrlPgUp;
        case kKeyPgDn: return kKeyCtrlPgDn;
        case kKeyHome: return kExt + 119;
        case kKeyEnd: return kExt + 117;
        case kKeyLeft: return kExt + 115;
        case kKeyRight: return kExt + 116;
        default: return kNoKey;
    }
}

// A cursor or function key with an xterm modifier parameter (1 none, 2 Shift,
// 3 Alt, 5 Ctrl). Function keys take the PC's Shift/Ctrl/Alt+F codes; the
// cursor keys ignore Shift and know only the Ctrl variants the PC has.
// Anything else is swallowed.
int with_modifier(int key, int mod) {
    if (key == kNoKey) return kNoKey;
    const bool fkey = key >= kKeyF1 && key <= kKeyF1 + 9;
    if (mod <= 1) return key;
    if (fkey) {
        const int n = key - kKeyF1;
        switch (mod) {
            case 2: return kExt + 84 + n;
            case 5: return kExt + 94 + n;
            case 3: return kKeyAltF1 + n;
            default: return kNoKey;
        }
    }
    if (mod == 2) return key;
    if (mod == 5) return ctrl_variant(key);
    return kNoKey;
}

int tilde_key(int code) {
    switch (code) {
        case 1: case 7: return kKeyHome;
        case 2: return kKeyIns;
        case 3: return kKeyDel;
        case 4: case 8: return kKeyEnd;
        case 5: return kKeyPgUp;
        case 6: return kKeyPgDn;
        default: break;
    }
    if (code >= 11 && code <= 15) return key_f(code - 10);
    if (code >= 17 && code <= 21) return key_f(code - 11);
    if (code == 24) return kKeyF12;
    return kNoKey;
}

int final_key(char f) {
    switch (f) {
        case 'A': return kKeyUp;
        case 'B': return kKeyDown;
        case 'C': return kKeyRight;
        case 'D': return kKeyLeft;
        case 'H': return kKeyHome;
        case 'F': return kKeyEnd;
        case 'P': return key_f(1);
        case 'Q': return key_f(2);
        case 'R': return key_f(3);
        case 'S': return key_f(4);
        default: return kNoKey;
    }
}

// Splits "a;b" parameters; missing ones read as 0.
void params(const std::string& s, int& p1, int& p2) {
    p1 = p2 = 0;
    int* p = &p1;
    for (char c : s) {
        if (c == ';') {
            if (p == &p2) break;
            p = &p2;
        } else if (c >= '0' && c <= '9') {
            if (*p < 10000) *p = *p * 10 + (c - '0');
        }
    }
}

// CSI (ESC [) or SS3 (ESC O) sequence starting at buf[0].
Decoded control_sequence(const std::string& buf, bool ss3) {
    size_t i = 2;
    // Linux console function keys: ESC [ [ A .. ESC [ [ E.
    if (!ss3 && i < buf.size() && buf[i] == '[') {
        if (i + 1 >= buf.size()) return kIncomplete;
        const char f = buf[i + 1];
        return {f >= 'A' && f <= 'E' ? key_f(f - 'A' + 1) : kNoKey, i + 2};
    }
    const size_t start = i;
    while (i < buf.size()) {
        const unsigned char c = static_cast<unsigned char>(buf[i]);
        // rxvt ends a Shift sequence with '$' after the digits (ESC [ 3 $).
        const bool rxvtShift = !ss3 && c == '$' && i > start &&
                               buf.find_first_not_of("0123456789", start) == i;
        if (c >= 0x20 && c <= 0x3F && !rxvtShift) {
            ++i;
            if (i - start > 64) {
                // Runaway parameters: drop them with their final byte.
                while (i < buf.size() && static_cast<unsigned char>(buf[i]) >= 0x20 &&
                       static_cast<unsigned char>(buf[i]) <= 0x3F)
                    ++i;
                if (i < buf.size() && static_cast<unsigned char>(buf[i]) >= 0x40 &&
                    static_cast<unsigned char>(buf[i]) <= 0x7E)
                    ++i;
                return {kNoKey, i};
            }
            continue;
        }
        if ((c >= 0x40 && c <= 0x7E) || rxvtShift) {
            int p1, p2;
            params(buf.substr(start, i - start), p1, p2);
            const char f = static_cast<char>(c);
            const size_t used = i + 1;
            if (ss3) {
                // Keypad in application mode sends its digits and operators.
                if (f == 'M') return {kKeyEnter, used};
                if (f >= 'j' && f <= 'y') {
                    static constexpr char kPad[] = "*+,-./0123456789";
                    return {kPad[f - 'j'], used};
                }
                // rxvt's Ctrl+arrows: ESC O a .. ESC O d.
                if (f >= 'a' && f <= 'd') return {with_modifier(final_key(static_cast<char>(f - 32)), 5), used};
                // Some terminals put the modifier first: ESC O 5 P.
                return {with_modifier(final_key(f), p2 ? p2 : p1), used};
            }
            if (f == '~') return {with_modifier(tilde_key(p1), p2), used};
            // rxvt marks Ctrl and Shift in the final byte: ESC [ 5 ^ is
            // Ctrl+PgUp, ESC [ 3 $ Shift+Del, ESC [ a Shift+Up.
            if (f == '^') return {with_modifier(tilde_key(p1), 5), used};
            if (f == '$') return {with_modifier(tilde_key(p1), 2), used};
            if (f >= 'a' && f <= 'd') return {with_modifier(final_key(static_cast<char>(f - 32)), 2), used};
            if (f == 'Z') return {p1 <= 1 && p2 <= 1 ? kKeyShiftTab : kNoKey, used};
            return {with_modifier(final_key(f), p2), used};
        }
        // A control byte inside a sequence: the sequence was cut short; drop
        // what came before and let the byte be read on its own.
        return {kNoKey, i};
    }
    return kIncomplete;
}

// One UTF-8 character starting at buf[pos].
Decoded utf8_char(const std::string& buf, size_t pos) {
    const unsigned char b = static_cast<unsigned char>(buf[pos]);
    size_t len;
    char32_t cp;
    if (b >= 0xC2 && b <= 0xDF) { len = 2; cp = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) { len = 3; cp = b & 0x0F; }
    else if (b >= 0xF0 && b <= 0xF4) { len = 4; cp = b & 0x07; }
    else return {kNoKey, 1};  // stray continuation or invalid lead byte
    for (size_t k = 1; k < len; ++k) {
        if (pos + k >= buf.size()) return kIncomplete;
        const unsigned char c = static_cast<unsigned char>(buf[pos + k]);
        if ((c & 0xC0) != 0x80) return {kNoKey, k};
        cp = (cp << 6) | (c & 0x3F);
    }
    const int byte = unicode_to_cp437(cp);
    // Only the code page's upper half is typed this way; its control-code
    // glyphs would otherwise arrive as Ctrl keys. Any other character is
    // reported, so that the field it was meant for can refuse it aloud.
    return {byte >= 0x80 ? byte : kKeyNoGlyph, len};
}

Decoded plain(const std::string& buf, size_t pos) {
    const unsigned char c = static_cast<unsigned char>(buf[pos]);
    if (c == '\r' || c == '\n') return {kKeyEnter, 1};
    if (c == 0x7F || c == 0x08) return {kKeyBackspace, 1};
    if (c == 0) return {kNoKey, 1};
    if (c < 0x80) return {c, 1};
    return utf8_char(buf, pos);
}

Decoded decode(const std::string& buf) {
    if (buf[0] != kEsc) return plain(buf, 0);
    if (buf.size() < 2) return kIncomplete;
    const unsigned char c = static_cast<unsigned char>(buf[1]);
    if (c == '[') return control_sequence(buf, false);
    if (c == 'O') return control_sequence(buf, true);
    if (c == kEsc) return {kKeyEsc, 1};  // Esc typed twice, or Esc before a key
    // Alt+key: ESC followed by the key's bytes.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return {key_alt_letter(static_cast<char>(c)), 2};
    if (c >= '1' && c <= '9') return {kExt + 120 + (c - '1'), 2};
    if (c == '0') return {kExt + 129, 2};
    if (c == '-') return {kExt + 130, 2};
    if (c == '=') return {kExt + 131, 2};
    // Any other Alt combination has no PC code: swallow it whole.
    const Decoded rest = plain(buf, 1);
    if (rest.used == 0) return kIncomplete;
    return {kNoKey, 1 + rest.used};
}

}  // namespace

int decode_utf8_key(const std::string& s, size_t pos, size_t& used) {
    const Decoded d = utf8_char(s, pos);
    used = d.used;
    return d.key;
}

void KeyDecoder::feed(const std::string& bytes) { buf_ += bytes; }

int KeyDecoder::next(bool flush_pending) {
    while (!buf_.empty()) {
        Decoded d = decode(buf_);
        if (d.used == 0) {
            if (!flush_pending) return kNoKey;
            // Nothing more came within the short wait: a lone Esc is Esc,
            // ESC O is Alt+O, any other unfinished sequence is dropped.
            if (buf_.size() == 1 && buf_[0] == kEsc) d = {kKeyEsc, 1};
            else if (buf_.size() == 2 && buf_[0] == kEsc && buf_[1] == 'O') d = {key_alt_letter('O'), 2};
            else d = {kNoKey, buf_.size()};
        }
        buf_.erase(0, d.used);
        if (d.key != kNoKey) return d.key;
    }
    return kNoKey;
}

}  // namespace kes

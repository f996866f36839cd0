// Turns the bytes a terminal sends (xterm and VT sequences, UTF-8) into the
// system's key codes (platform/console.h).
#pragma once
#include <string>
#include <vector>

namespace kes {

// One UTF-8 character at s[pos]: its code page 437 byte (0x80..0xFF), or
// kKeyNoGlyph for a character that code page has no typable glyph for, or
// kNoKey for bytes that are no UTF-8 character. used is the number of bytes
// taken; 0 when s ends inside the character.
int decode_utf8_key(const std::string& s, size_t pos, size_t& used);

class KeyDecoder {
public:
    // Feeds bytes read from the terminal.
    void feed(const std::string& bytes);
    // Returns the next complete key, or kNoKey. With flush_pending set, a
    // lone Esc (or an unfinished sequence) waiting in the buffer is taken as
    // it stands: the caller sets it after the short Esc wait has passed.
    int next(bool flush_pending);
    bool pending() const { return !buf_.empty(); }
    // The bytes fed but not yet taken as keys.
    const std::string& buffered() const { return buf_; }

private:
    std::string buf_;
};

}  // namespace kes

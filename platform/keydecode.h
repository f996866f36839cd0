// Turns the bytes a terminal sends (xterm and VT sequences, UTF-8) into the
// system's key codes (platform/console.h).
#pragma once
#include <string>
#include <vector>

namespace kes {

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

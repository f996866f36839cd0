// The console: 25 rows of 80 code page 437 cells with attributes, a polled
// keyboard and a beep. One interface, two backends: the real terminal and
// the scripted console used by tests (KESTREL_CONSOLE=script).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace kes {

constexpr int kRows = 25;
constexpr int kCols = 80;

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 7;
    bool operator==(const Cell&) const = default;
};

using ScreenCells = std::array<Cell, kRows * kCols>;

// Key codes: 1..255 are plain characters; an extended key (read on the PC as
// 0 followed by a scan code) is kExt + scan code. kNoKey: nothing waiting.
constexpr int kExt = 0x100;
constexpr int kNoKey = -1;
enum Keys : int {
    kKeyBackspace = 8, kKeyTab = 9, kKeyEnter = 13, kKeyEsc = 27,
    kKeyShiftTab = kExt + 15,
    kKeyHome = kExt + 71, kKeyUp = kExt + 72, kKeyPgUp = kExt + 73,
    kKeyLeft = kExt + 75, kKeyRight = kExt + 77, kKeyEnd = kExt + 79,
    kKeyDown = kExt + 80, kKeyPgDn = kExt + 81, kKeyIns = kExt + 82, kKeyDel = kExt + 83,
    kKeyF1 = kExt + 59,   // F1..F10 = kKeyF1 + 0..9
    kKeyAltF1 = kExt + 104,  // Alt+F1..F10 = kKeyAltF1 + 0..9
    kKeyCtrlPgUp = kExt + 132, kKeyCtrlPgDn = kExt + 118,
    kKeyF12 = kExt + 134,    // the enhanced keyboard's F12: the help key
    kKeyCtrlY = 25,          // clears the field being edited
    // A character was typed that code page 437 has no glyph for: it cannot
    // be entered, and the field editor beeps.
    kKeyNoGlyph = kExt + 0xFF,
};
constexpr int key_f(int n) { return kKeyF1 + n - 1; }
constexpr int key_alt_f(int n) { return kKeyAltF1 + n - 1; }
// Alt+letter: kExt + the PC scan code of the letter (Alt+A 30, Alt+T 20, ...);
// either case; kNoKey for a character that is not a letter.
int key_alt_letter(char letter);

class ConsoleBackend {
public:
    virtual ~ConsoleBackend() = default;
    // Shows the current cells (only what changed since the last call).
    virtual void present(const ScreenCells& cells) = 0;
    // Returns the next key, waiting at most timeout_ms (0: do not wait,
    // negative: wait for ever). kNoKey when none arrived.
    virtual int read_key(int timeout_ms, const ScreenCells& cells) = 0;
    virtual void beep() = 0;
    // True when the keys come from a key script: a read hands out the next
    // scripted key whatever its timeout, so a mere poll would take a key
    // meant for a later prompt.
    virtual bool keys_are_scripted() const { return false; }
    // Drops keys typed ahead and not read yet. A key script is not type-ahead:
    // the scripted console keeps it.
    virtual void discard_typeahead() {}
    // Console state carried across a hand-over (script position, counters).
    virtual std::string save_state() = 0;
    virtual void restore_state(const std::string& s) = 0;
    // After restore_state: the cells the previous program left on the
    // console, which a terminal still shows.
    virtual void take_over_cells(const ScreenCells&) {}
    // Restores the terminal (on every exit path).
    virtual void shutdown() = 0;
};

// The console of the running program.
class Console {
public:
    static Console& get();

    Cell& at(int row, int col) { return cells_[row * kCols + col]; }
    const ScreenCells& cells() const { return cells_; }
    ScreenCells& cells() { return cells_; }

    void flush() { backend_->present(cells_); }
    // Flushes, then reads a key as the backend does.
    int read_key(int timeout_ms) {
        backend_->present(cells_);
        return backend_->read_key(timeout_ms, cells_);
    }
    void beep() { backend_->beep(); }
    bool keys_are_scripted() const { return backend_ && backend_->keys_are_scripted(); }
    void discard_typeahead() { backend_->discard_typeahead(); }
    std::string save_state() { return backend_->save_state(); }
    // Takes over the console state handed on with the cells (already set).
    void restore_state(const std::string& s) {
        backend_->restore_state(s);
        backend_->take_over_cells(cells_);
    }
    void shutdown() { if (backend_) backend_->shutdown(); }

    // Selects the backend from KESTREL_CONSOLE ("script" or the terminal).
    void open_from_environment();
    void set_backend(std::unique_ptr<ConsoleBackend> b) { backend_ = std::move(b); }
    ConsoleBackend* backend() { return backend_.get(); }

private:
    ScreenCells cells_{};
    std::unique_ptr<ConsoleBackend> backend_;
};

// Backends.
std::unique_ptr<ConsoleBackend> make_script_backend();
std::unique_ptr<ConsoleBackend> make_terminal_backend();

}  // namespace kes

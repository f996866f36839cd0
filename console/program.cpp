#include "console/program.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/screen.h"
#include "console/state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/handover.h"
#include "platform/printer.h"

namespace kes {

namespace {

void put_section(std::string& out, const std::string& s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    out += s;
}

bool get_section(const std::string& in, std::size_t& pos, std::string& s) {
    uint32_t n = 0;
    if (pos + sizeof n > in.size()) return false;
    std::memcpy(&n, in.data() + pos, sizeof n);
    pos += sizeof n;
    if (pos + n > in.size()) return false;
    s.assign(in.data() + pos, n);
    pos += n;
    return true;
}

std::string cells_bytes(const ScreenCells& cells) {
    std::string out;
    out.reserve(cells.size() * 2);
    for (const Cell& c : cells) {
        out.push_back(static_cast<char>(c.ch));
        out.push_back(static_cast<char>(c.attr));
    }
    return out;
}

}  // namespace

bool program_start() {
    Console& con = Console::get();
    con.open_from_environment();
    auto payload = take_handover_payload();
    if (!payload) return false;
    std::size_t pos = 0;
    std::string st, cells, console, clock, dos;
    if (!get_section(*payload, pos, st) || !get_section(*payload, pos, cells) ||
        !get_section(*payload, pos, console) || !get_section(*payload, pos, clock) ||
        !get_section(*payload, pos, dos) || !deserialize_state(st, state()) ||
        cells.size() != con.cells().size() * 2)
        return false;
    for (std::size_t i = 0; i < con.cells().size(); ++i)
        con.cells()[i] = Cell{static_cast<uint8_t>(cells[2 * i]), static_cast<uint8_t>(cells[2 * i + 1])};
    con.restore_state(console);
    clock_restore_state(clock);
    dos_restore_state(dos);
    if (auto home = dos_to_host(state().homeDir)) printer_set_home(home->string());
    return true;
}

void start_module(const std::string& moduleFile) {
    Console& con = Console::get();
    std::string payload;
    put_section(payload, serialize_state(state()));
    put_section(payload, cells_bytes(con.cells()));
    put_section(payload, con.save_state());
    put_section(payload, clock_save_state());
    put_section(payload, dos_save_state());
    con.flush();
    // the console stays as it is: the next program takes the terminal over
    // with the settings to restore at the end, and redraws the screen
    exec_with_payload(moduleFile, payload);
}

void end_run(int status) {
    Console::get().shutdown();
    std::exit(status);
}

}  // namespace kes

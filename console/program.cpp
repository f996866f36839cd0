#include "console/program.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <filesystem>

#include <sys/random.h>
#include <unistd.h>

#include "console/screen.h"
#include "console/state.h"
#include "ledger/lock.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/handover.h"
#include "platform/heap.h"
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

// A hand-over work file was named to this program.
bool g_handedOver = false;
// Why what was handed over was refused ("" when it was not).
std::string g_refused;

constexpr const char* kRunEnv = "KESTREL_RUN";

// The run's own mark: made by the first program that hands over and kept
// in the environment by every exec after it.
std::string run_mark() {
    const char* v = std::getenv(kRunEnv);
    if (v && *v) return v;
    unsigned char b[12] = {};
    if (::getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) {
        const uint64_t t = static_cast<uint64_t>(::getpid()) ^ static_cast<uint64_t>(clock_now().second) << 32;
        std::memcpy(b, &t, sizeof t);
    }
    static const char hex[] = "0123456789abcdef";
    std::string mark;
    for (unsigned char c : b) mark += {hex[c >> 4], hex[c & 15]};
    ::setenv(kRunEnv, mark.c_str(), 1);
    return mark;
}

// The open ledger's directory as the programs find it.
std::filesystem::path ledger_dir_of(const StateBlock& s) {
    const auto host = dos_to_host(s.ledgerDir);
    return host ? *host : std::filesystem::path(s.ledgerDir);
}

// The run and the ledger's state at the hand-over: a payload taken in
// another run, or before the ledger changed, does not match it on entry.
std::string hand_over_mark(const StateBlock& s, const std::filesystem::path& dir) {
    return run_mark() + "\n" + (s.ledgerFile == "NONE" ? std::string("NONE") : ledger_files_stamp(dir, s.ledgerFile));
}

}  // namespace

bool program_start(bool launcher) {
    // the launcher allocates little: a huge page would cost it more to clear
    // than the small pages it touches
    if (!launcher) place_heap_on_huge_page();
    Console& con = Console::get();
    con.open_from_environment();
    g_handedOver = handover_named();
    if (launcher) {
        forget_handover();
        return false;
    }
    // the content is checked whole before the work file is removed
    std::string st, cells, console, clock, dos, mark;
    // a state block is large: on the heap, not on fresh stack pages
    const std::unique_ptr<StateBlock> receivedBlock(new StateBlock);  // its own defaults, no zeroing first
    StateBlock& received = *receivedBlock;
    auto payload = take_handover_payload([&](const std::string& data) {
        std::size_t pos = 0;
        if (!(get_section(data, pos, st) && get_section(data, pos, cells) && get_section(data, pos, console) &&
              get_section(data, pos, clock) && get_section(data, pos, dos) && get_section(data, pos, mark) &&
              pos == data.size() && deserialize_state(st, received) && cells.size() == con.cells().size() * 2))
            return false;
        // every count and index checked before anything uses them
        std::string why;
        if (!state_in_range(received, &why)) {
            g_refused = "its state block is damaged (" + why + ")";
            return false;
        }
        return true;
    });
    if (!payload) return false;
    state() = std::move(received);
    for (std::size_t i = 0; i < con.cells().size(); ++i)
        con.cells()[i] = Cell{static_cast<uint8_t>(cells[2 * i]), static_cast<uint8_t>(cells[2 * i + 1])};
    con.restore_state(console);
    clock_restore_state(clock);
    dos_restore_state(dos);
    if (auto home = dos_to_host(state().homeDir)) printer_set_home(home->string());
    // an open ledger is worked on only under its lock, passed on by the
    // program before (or taken again when free)
    StateBlock& s = state();
    // the ledger's directory looked up once for the mark and the lock
    const std::filesystem::path dir = s.ledgerFile == "NONE" ? std::filesystem::path() : ledger_dir_of(s);
    if (hand_over_mark(s, dir) != mark) {
        g_refused = "it belongs to another run, or the ledger changed since it was handed over";
        return false;
    }
    if (s.ledgerFile != "NONE") {
        // a ledger another run holds is refused; one whose files cannot be
        // locked at all (its directory removed meanwhile) is reported by the
        // module's own opening of its files
        if (!adopt_ledger_lock(dir, s.ledgerFile) && lock_ledger(dir, s.ledgerFile) == LockResult::InUse) {
            g_refused = "the ledger " + s.ledgerFile + " is not locked for this run";
            return false;
        }
    }
    return true;
}

void start_module(const std::string& moduleFile) {
    Console& con = Console::get();
    // the console stays as it is: the next program takes the terminal over
    // with the settings to restore at the end and the cells it shows, and
    // sends only the cells it changes
    con.flush();
    // in one piece: the state block's section written in place (its length
    // set after), then the others in their order, the mark last
    std::string payload;
    payload.reserve(6 * sizeof(uint32_t) + sizeof(StateBlock) + 4096 + 2 * con.cells().size() + 4096);
    payload.append(sizeof(uint32_t), '\0');
    append_state(payload, state());
    const uint32_t stateSize = static_cast<uint32_t>(payload.size() - sizeof(uint32_t));
    std::memcpy(payload.data(), &stateSize, sizeof stateSize);
    const std::string rest[] = {cells_bytes(con.cells()), con.save_state(), clock_save_state(), dos_save_state(),
                                hand_over_mark(state(), state().ledgerFile == "NONE" ? std::filesystem::path()
                                                                                      : ledger_dir_of(state()))};
    for (const std::string& s : rest) put_section(payload, s);
    keep_ledger_lock_across_exec(true);
    try {
        exec_with_payload(moduleFile, payload);
    } catch (...) {
        keep_ledger_lock_across_exec(false);
        throw;
    }
}

void refuse_start(const std::string& moduleFile) {
    Console::get().shutdown();
    if (g_handedOver && !g_refused.empty())
        std::fprintf(stderr, "KESTREL: %s refused what it was handed: %s.\n", moduleFile.c_str(), g_refused.c_str());
    else if (g_handedOver)
        std::fprintf(stderr, "KESTREL: %s could not take over the run: its hand-over work file is missing or unusable.\n",
                     moduleFile.c_str());
    else
        std::fprintf(stderr, "%s is started by KESTRL.\n", moduleFile.c_str());
    std::exit(1);
}

void end_run(int status) {
    Console::get().shutdown();
    std::exit(status);
}

}  // namespace kes

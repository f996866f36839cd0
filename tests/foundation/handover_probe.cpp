// Test program for the hand-over. Run as "sender" it fills every field of
// the state block with distinct values, writes them to $PROBE_OUT.sent, reads
// one key and hands over to PROBE.OVL (a copy of itself), which writes what
// it received to $PROBE_OUT.received and reads one more key.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <type_traits>

#include "console/program.h"
#include "console/screen.h"
#include "console/state.h"

using namespace kes;

namespace {

template <class T> struct is_arr : std::false_type {};
template <class T, std::size_t N> struct is_arr<std::array<T, N>> : std::true_type {};

int g_counter = 1;

template <class T>
void fill(T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
        v = "text" + std::to_string(g_counter++) + std::string(1, '\0') + "\xB0\xDB";
    } else if constexpr (std::is_floating_point_v<T>) {
        // values that do not survive a trip through text or a narrower type
        v = static_cast<T>(g_counter++) / static_cast<T>(3) + static_cast<T>(1e-7);
    } else if constexpr (std::is_integral_v<T>) {
        v = static_cast<T>((g_counter++ * 7919) % 65536 - 32768);
    } else if constexpr (is_arr<T>::value) {
        for (auto& e : v) fill(e);
    }
}

void write(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

}  // namespace

int main(int argc, char** argv) {
    const bool received = program_start();
    const std::string out = std::getenv("PROBE_OUT");
    if (!received) {
        visit_fields(state(), [](const char*, auto& f) { fill(f); });
        print_at(3, 5, 0x1E, "SENT BEFORE HAND-OVER");
        write(out + ".sent", serialize_state(state()));
        // PROBE_WAIT: wait for the first key (on a real terminal)
        int k = Console::get().read_key(std::getenv("PROBE_WAIT") ? -1 : 0);
        write(out + ".key1", std::to_string(k));
        start_module(argc > 1 ? argv[1] : "PROBE.OVL");
    }
    write(out + ".received", serialize_state(state()));
    int k = Console::get().read_key(0);
    write(out + ".key2", std::to_string(k));
    Console::get().read_key(0);  // the script ends here
    return 3;
}

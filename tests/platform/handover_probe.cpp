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

// The filled values brought into the ranges a receiving program checks
// (counts within their tables, indexes within the counts), still distinct.
void keep_in_range(StateBlock& s) {
    auto wrap = [](auto& v, int lo, int hi) {
        const int span = hi - lo + 1;
        v = static_cast<std::remove_reference_t<decltype(v)>>(lo + ((static_cast<int>(v) % span) + span) % span);
    };
    s.accountCount = kMaxAccounts;
    s.transactionSlots = kMaxTransactions;
    for (int i = 1; i <= kMaxAccounts; ++i) s.accountRecords[static_cast<std::size_t>(i)] = static_cast<int16_t>(4 + i);
    for (auto& v : s.accountNewest) wrap(v, -kMaxTransactions, kMaxTransactions);
    for (auto& v : s.transactionDays) wrap(v, 0, 800);
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t i = 0; i < s.transactionLinks[k].size(); ++i) {
            wrap(s.transactionLinks[k][i], k == 1 ? 0 : -kMaxTransactions, kMaxTransactions);
            wrap(s.transactionBackLinks[k][i], k == 1 ? 0 : -kMaxTransactions, kMaxTransactions);
        }
    for (std::size_t c = 0; c < 5; ++c) {
        wrap(s.categoryFirst[c], 0, kMaxAccounts);
        wrap(s.categoryLast[c], 0, kMaxAccounts);
        wrap(s.categoryStart[c], 0, 999);
        wrap(s.categoryEnd[c], 0, 999);
    }
    wrap(s.currentMonth, 1, 13);
    wrap(s.closedMonths, 0, 12);
    wrap(s.newestTransaction, 0, kMaxTransactions);
    wrap(s.oldestTransaction, 0, kMaxTransactions);
    wrap(s.transactionFreeHead, 0, kMaxTransactions);
    wrap(s.budgetCount, 0, 1000);
    wrap(s.budgetFreeHead, 0, s.budgetCount);
    wrap(s.longestDescription, 0, 30);
    wrap(s.fiscalStartDay, 1, 366);
    wrap(s.daysInYear, 0, 800);
    wrap(s.februaryDays, 28, 29);
    wrap(s.februaryDifference, -1, 1);
    wrap(s.currentDrive, 0, 26);
    for (auto& v : s.monthEnds) wrap(v, 0, 800);
    for (auto& v : s.digitOverflow) wrap(v, 0, 30);
    for (auto& m : s.menus) wrap(m.count, 0, 13);
    wrap(s.outputDevice, 1, 3);
    wrap(s.screenLines, 1, 25);
    wrap(s.maxAccounts, 0, kMaxAccounts);
    wrap(s.maxTransactions, 0, kMaxTransactions);
    // no ledger open, unless the test names one (PROBE_LEDGER: ledger
    // BOOKS in C:\)
    s.ledgerFile = s.ledgerName = std::getenv("PROBE_LEDGER") ? "BOOKS" : "NONE";
    if (std::getenv("PROBE_LEDGER")) s.ledgerDir = "C:\\";
    // PROBE_MUTATE: one value out of range, as a damaged payload would hold
    if (const char* m = std::getenv("PROBE_MUTATE")) {
        if (std::strcmp(m, "link") == 0) s.transactionLinks[2][7] = 12521;
        if (std::strcmp(m, "count") == 0) s.accountCount = 5000;
        if (std::strcmp(m, "menu") == 0) s.menus[1].count = 99;
    }
}

void write(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

}  // namespace

int main(int argc, char** argv) {
    const bool received = program_start();
    const std::string out = std::getenv("PROBE_OUT");
    // a hand-over refused: the run ends, saying why
    if (!received && std::getenv("PROBE_SENT")) refuse_start("PROBE.OVL");
    if (!received) {
        visit_fields(state(), [](const char*, auto& f) { fill(f); });
        keep_in_range(state());
        ::setenv("PROBE_SENT", "1", 1);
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

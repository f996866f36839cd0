/*
 * Holds the one StateBlock shared by the program and converts such a block to bytes and back.
 * Writing and reading both walk the fields through visit_fields, and the bytes carry no field
 * names or types, so Writer and Reader must treat each type alike and the visiting order is part
 * of the format. Range checking is a separate step: deserialize_state does not call
 * state_in_range, so a block it accepts may still hold values out of range.
 */
#include "console/state.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

namespace kes {

StateBlock& state() {
    // on the heap, made at the first use (after the heap is placed), where
    // its pages cost less than fresh static ones; it lasts the whole run
    static StateBlock& s = *new StateBlock;
    return s;
}

namespace {

template <class T> struct is_std_array : std::false_type {};
template <class T, std::size_t N> struct is_std_array<std::array<T, N>> : std::true_type {};

// Numbers go out in the machine's own byte order. A string is preceded by its 32-bit length, so
// "AB" takes 6 bytes and may contain NULs; an array has no count, since its size is part of the
// type.
struct Writer {
    std::string& out;
    template <class T>
    void put(const T& v) {
        if constexpr (std::is_arithmetic_v<T>) {
            char b[sizeof(T)];
            std::memcpy(b, &v, sizeof(T));
            out.append(b, sizeof(T));
        } else if constexpr (std::is_same_v<T, std::string>) {
            uint32_t n = static_cast<uint32_t>(v.size());
            put(n);
            out.append(v);
        } else if constexpr (is_std_array<T>::value) {
            if constexpr (std::is_arithmetic_v<typename T::value_type>)
                out.append(reinterpret_cast<const char*>(v.data()), sizeof(typename T::value_type) * v.size());  // the same bytes as one by one
            else
                for (const auto& e : v) put(e);
        } else {
            // The condition depends on T, so it fails only when a field of an unhandled type is
            // actually written.
            static_assert(sizeof(T) == 0, "field type not serialisable");
        }
    }
};

// Once ok turns false, later calls return at once, so a caller can read every field and test ok at
// the end.
struct Reader {
    const std::string& in;
    std::size_t pos = 0;
    bool ok = true;
    template <class T>
    void get(T& v) {
        if (!ok) return;
        if constexpr (std::is_arithmetic_v<T>) {
            if (pos + sizeof(T) > in.size()) { ok = false; return; }
            std::memcpy(&v, in.data() + pos, sizeof(T));
            pos += sizeof(T);
        } else if constexpr (std::is_same_v<T, std::string>) {
            uint32_t n = 0;
            get(n);
            // The length comes from the input and is checked against the bytes present before any
            // are copied.
            if (!ok || pos + n > in.size()) { ok = false; return; }
            v.assign(in.data() + pos, n);
            pos += n;
        } else if constexpr (is_std_array<T>::value) {
            if constexpr (std::is_arithmetic_v<typename T::value_type>) {
                const std::size_t n = sizeof(typename T::value_type) * v.size();
                if (pos + n > in.size()) { ok = false; return; }
                std::memcpy(v.data(), in.data() + pos, n);
                pos += n;
            } else {
                for (auto& e : v) get(e);
            }
        }
    }
};

constexpr uint32_t kStateMagic = 0x4B455331;  // "KES1"

}  // namespace

// Adds after whatever out already holds; deserialize_state expects the magic number at byte 0, so
// a caller must strip its own prefix first.
void append_state(std::string& out, const StateBlock& s) {
    Writer w{out};
    w.put(kStateMagic);
    visit_fields(s, [&](const char*, const auto& field) { w.put(field); });
}

std::string serialize_state(const StateBlock& s) {
    std::string out;
    out.reserve(sizeof(StateBlock) + 4096);  // the fields and their strings
    append_state(out, s);
    return out;
}

bool deserialize_state(const std::string& bytes, StateBlock& s) {
    Reader r{bytes};
    uint32_t magic = 0;
    r.get(magic);
    if (!r.ok || magic != kStateMagic) return false;
    const std::unique_ptr<StateBlock> tmp(new StateBlock);  // its own defaults, no zeroing first
    visit_fields(*tmp, [&](const char*, auto& field) { r.get(field); });
    // Leftover bytes are refused like missing ones, and s is still untouched here.
    if (!r.ok || r.pos != bytes.size()) return false;
    s = std::move(*tmp);
    return true;
}

bool state_in_range(const StateBlock& s, std::string* why) {
    if (!open_ledger_in_range(s, why)) return false;
    auto out = [&](const char* what, long v) {
        if (why) *why = std::string(what) + " is " + std::to_string(v) + ", out of range";
        return false;
    };
    // The count must stay below the array size: with 10 items, 9 passes and 10 is refused.
    for (const MenuDef& m : s.menus)
        if (m.count < 0 || m.count >= static_cast<int>(m.items.size())) return out("a menu's item count", m.count);
    if (s.outputDevice < 1 || s.outputDevice >= static_cast<int>(s.deviceNames.size()))
        return out("outputDevice", s.outputDevice);
    if (s.screenLines < 1 || s.screenLines > 25) return out("screenLines", s.screenLines);
    if (s.maxAccounts < 0 || s.maxAccounts > kMaxAccounts) return out("maxAccounts", s.maxAccounts);
    if (s.maxTransactions < 0 || s.maxTransactions > kMaxTransactions) return out("maxTransactions", s.maxTransactions);
    return true;
}

}  // namespace kes

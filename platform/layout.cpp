/*
 * Reads and writes single fields in a record image the caller owns, with a Field giving the
 * position and, for text and raw bytes, the width. Numbers are joined and split byte by byte, low
 * byte first, so neither the host's byte order nor the field's alignment matters. The field's
 * kind, the element index and the image's length are taken on trust: the caller passes a field
 * that fits.
 */
#include "platform/layout.h"

namespace kes {

std::string kind_name(const Field& f) {
    const char* base = "bytes";
    switch (f.kind) {
        case FieldKind::Text: return "text";
        case FieldKind::Int16: base = "int16"; break;
        case FieldKind::Mbf: base = "double"; break;
        case FieldKind::Byte: base = "byte"; break;
        case FieldKind::UInt16: base = "uint16"; break;
        case FieldKind::UInt32: base = "uint32"; break;
        case FieldKind::Bytes: return "bytes";
    }
    // Text and Bytes have returned by now, so a count is shown for number kinds only.
    if (f.count == 1) return base;
    return std::to_string(f.count) + " x " + base;
}

int16_t get_i16(const uint8_t* rec, const Field& f, int k) {
    const uint8_t* p = rec + f.element_offset(k);
    // Joined as unsigned first, then reinterpreted: bytes FE FF give 0xFFFE, which is -2.
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

void put_i16(uint8_t* rec, const Field& f, int16_t v, int k) {
    uint8_t* p = rec + f.element_offset(k);
    const uint16_t u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u & 0xff);
    p[1] = static_cast<uint8_t>(u >> 8);
}

uint8_t get_byte(const uint8_t* rec, const Field& f, int k) { return rec[f.element_offset(k)]; }
void put_byte(uint8_t* rec, const Field& f, uint8_t v, int k) { rec[f.element_offset(k)] = v; }

uint16_t get_u16(const uint8_t* rec, const Field& f) {
    const uint8_t* p = rec + f.offset;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void put_u16(uint8_t* rec, const Field& f, uint16_t v) {
    uint8_t* p = rec + f.offset;
    p[0] = static_cast<uint8_t>(v & 0xff);
    p[1] = static_cast<uint8_t>(v >> 8);
}

uint32_t get_u32(const uint8_t* rec, const Field& f) {
    const uint8_t* p = rec + f.offset;
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would run
    // into the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void put_u32(uint8_t* rec, const Field& f, uint32_t v) {
    uint8_t* p = rec + f.offset;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Only trailing spaces go: leading spaces and zero bytes stay, and an all-space field gives an
// empty view.
std::string_view get_text_view(const uint8_t* rec, const Field& f) {
    int width = f.size;
    const uint8_t* p = rec + f.offset;
    while (width > 0 && p[width - 1] == ' ') --width;
    return std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(width));
}

std::string get_text(const uint8_t* rec, const Field& f) { return std::string(get_text_view(rec, f)); }

// Fills exactly f.size bytes and adds no terminator: at size 5, "AB" is stored with three spaces
// after it and "ABCDEF" as "ABCDE".
void put_text(uint8_t* rec, const Field& f, const std::string& s) {
    uint8_t* p = rec + f.offset;
    for (int i = 0; i < f.size; ++i)
        p[i] = i < static_cast<int>(s.size()) ? static_cast<uint8_t>(s[i]) : ' ';
}

std::string get_bytes(const uint8_t* rec, const Field& f) {
    // The explicit length keeps zero bytes, where a plain C string would end at the first.
    return std::string(reinterpret_cast<const char*>(rec + f.offset), static_cast<size_t>(f.size));
}

}  // namespace kes

// Byte layouts of fixed-length records: one table of fields per record,
// each field with its name, offset, size and kind. The encoders, decoders
// and checks of a record read and write its bytes through these fields, and
// docs/FILES.md is generated from the same tables (tools/files_doc.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kes {

enum class FieldKind {
    Text,     // characters, left-justified, padded with spaces
    Int16,    // 16-bit signed, little-endian, two's complement
    Mbf,      // 8-byte Microsoft Binary Format double
    Byte,     // one byte (a character or a small number)
    UInt16,   // 16-bit unsigned, little-endian
    UInt32,   // 32-bit unsigned, little-endian
    Bytes,    // bytes of no number or text kind (zero-filled, reserved)
};

// Width in bytes of one element of the kind (0: any width).
constexpr int element_size(FieldKind k) {
    switch (k) {
        case FieldKind::Int16: case FieldKind::UInt16: return 2;
        case FieldKind::UInt32: return 4;
        case FieldKind::Mbf: return 8;
        case FieldKind::Byte: return 1;
        default: return 0;
    }
}

// One field. An array of `count` elements of one kind takes size bytes,
// size / count each; element k (0-based) starts at offset + k * size / count.
struct Field {
    const char* name;
    int offset;
    int size;
    FieldKind kind;
    int count;
    const char* meaning;
    constexpr int element_offset(int k) const { return offset + k * (size / count); }
    constexpr int end() const { return offset + size; }
};

constexpr Field text_field(const char* name, int offset, int size, const char* meaning) {
    return {name, offset, size, FieldKind::Text, 1, meaning};
}
constexpr Field i16_field(const char* name, int offset, const char* meaning, int count = 1) {
    return {name, offset, 2 * count, FieldKind::Int16, count, meaning};
}
constexpr Field mbf_field(const char* name, int offset, const char* meaning, int count = 1) {
    return {name, offset, 8 * count, FieldKind::Mbf, count, meaning};
}
constexpr Field byte_field(const char* name, int offset, const char* meaning, int count = 1) {
    return {name, offset, count, FieldKind::Byte, count, meaning};
}
constexpr Field u16_field(const char* name, int offset, const char* meaning) {
    return {name, offset, 2, FieldKind::UInt16, 1, meaning};
}
constexpr Field u32_field(const char* name, int offset, const char* meaning) {
    return {name, offset, 4, FieldKind::UInt32, 1, meaning};
}
constexpr Field reserved_field(const char* name, int offset, int size, const char* meaning) {
    return {name, offset, size, FieldKind::Bytes, 1, meaning};
}

// A record: its name, the file it lives in, its length and its fields in
// offset order. Bytes no field covers are named in `note`.
struct RecordLayout {
    const char* name;
    const char* file;
    int length;
    std::span<const Field> fields;
    const char* note;
};

// One item of a text file of comma-separated items on lines ended by
// carriage return and line feed.
struct TextItem {
    int line;
    int item;             // position on its line, from 1
    const char* name;
    const char* kind;     // "integer", "number" or "text"
    const char* initial;  // value of a first run and of an item missing at the end
    const char* meaning;
};

// Whether the fields lie in offset order, do not overlap, stay inside the
// record, and every array and number has whole elements of its kind.
constexpr bool layout_is_sound(const RecordLayout& r) {
    int at = 0;
    for (const Field& f : r.fields) {
        if (f.offset < at || f.size <= 0 || f.count <= 0 || f.size % f.count != 0) return false;
        const int e = element_size(f.kind);
        if (e != 0 && f.size != e * f.count) return false;
        at = f.end();
    }
    return at <= r.length;
}

// The kind as the reference document names it ("int16", "4 x int16").
std::string kind_name(const Field& f);

// Reading and writing one field (element k of an array) in a record image.
// Numbers of the other kinds are read and written by their own modules.
int16_t get_i16(const uint8_t* rec, const Field& f, int k = 0);
void put_i16(uint8_t* rec, const Field& f, int16_t v, int k = 0);
uint8_t get_byte(const uint8_t* rec, const Field& f, int k = 0);
void put_byte(uint8_t* rec, const Field& f, uint8_t v, int k = 0);
uint16_t get_u16(const uint8_t* rec, const Field& f);
void put_u16(uint8_t* rec, const Field& f, uint16_t v);
uint32_t get_u32(const uint8_t* rec, const Field& f);
void put_u32(uint8_t* rec, const Field& f, uint32_t v);
// A text field without its trailing spaces.
std::string get_text(const uint8_t* rec, const Field& f);
// The same text in place in the record image (valid while the image is).
std::string_view get_text_view(const uint8_t* rec, const Field& f);
// A text field padded with spaces, cut to its width.
void put_text(uint8_t* rec, const Field& f, const std::string& s);
// The field's bytes as they stand, padding included.
std::string get_bytes(const uint8_t* rec, const Field& f);

}  // namespace kes

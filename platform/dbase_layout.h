// The fixed parts of a dBASE II and a dBASE III database file: the file
// header and the field descriptor that follows it once per field. The
// export writes and reads these bytes through the fields below.
#pragma once
#include <array>

#include "platform/layout.h"

namespace kes {

namespace dbase2_field {
inline constexpr Field version = byte_field("version", 0, "2");
// Two bytes at an odd offset: bytes 1 and 2, so the count stops at 65535, and the date follows at
// 3.
inline constexpr Field records = u16_field("records", 1, "number of records");
inline constexpr Field month = byte_field("month", 3, "month of the last update");
inline constexpr Field day = byte_field("day", 4, "day of the last update");
inline constexpr Field year = byte_field("year", 5, "year of the last update, two digits");
// Fills bytes 6 and 7, the last of the 8-byte header. The deletion mark adds one to the field
// widths: fields of 10 and 5 bytes give 16.
inline constexpr Field recordLength = u16_field("recordLength", 6, "bytes per record, the deletion mark included");
}  // namespace dbase2_field

namespace dbase2_descriptor {
inline constexpr Field name = reserved_field("name", 0, 11, "field name, padded with zero bytes");
inline constexpr Field type = byte_field("type", 11, "field type: C character, N number");
inline constexpr Field width = byte_field("width", 12, "field width in bytes");
// Runs on from field to field modulo 65536: after a first field 30 wide the second has 43735, and
// once the widths add up to 21831 the address wraps to 0.
inline constexpr Field address = u16_field("address", 13, "data address of the field (43705 for the first)");
inline constexpr Field decimals = byte_field("decimals", 15, "decimal places");
}  // namespace dbase2_descriptor

namespace dbase3_field {
inline constexpr Field version = byte_field("version", 0, "3");
// The date is stored year, month, day here, but month, day, year in dBASE II, so the two headers
// can't share one date routine that goes by position.
inline constexpr Field year = byte_field("year", 1, "year of the last update, two digits");
inline constexpr Field month = byte_field("month", 2, "month of the last update");
inline constexpr Field day = byte_field("day", 3, "day of the last update");
inline constexpr Field records = u32_field("records", 4, "number of records");
// The 33 is the 32-byte file header plus the closing byte 13: five fields give 5 * 32 + 33 = 193,
// which is also the offset of the first record.
inline constexpr Field headerLength = u16_field("headerLength", 8, "bytes of the header: 32 per field + 33");
inline constexpr Field recordLength = u16_field("recordLength", 10, "bytes per record, the deletion mark included");
inline constexpr Field reserved = reserved_field("reserved", 12, 20, "zero bytes");
}  // namespace dbase3_field

namespace dbase3_descriptor {
inline constexpr Field name = reserved_field("name", 0, 11, "field name, padded with zero bytes");
inline constexpr Field type = byte_field("type", 11, "field type: C character, N number");
// Address comes before width here, the reverse of dBASE II. It takes bytes 12 and 13; no field
// covers 14 and 15, and width starts at 16.
inline constexpr Field address = u16_field("address", 12, "data address of the field (43705 for the first)");
inline constexpr Field width = byte_field("width", 16, "field width in bytes");
inline constexpr Field decimals = byte_field("decimals", 17, "decimal places");
}  // namespace dbase3_descriptor

constexpr int kDbase2HeaderLength = 8;
constexpr int kDbase2DescriptorLength = 16;
// A 33rd descriptor would start at 8 + 32 * 16 = 520, the last byte of the fixed header, which a
// full table needs for the closing 13.
constexpr int kDbase2MaxFields = 32;  // the header has room for 32 descriptors
constexpr int kDbase3HeaderLength = 32;
constexpr int kDbase3DescriptorLength = 32;
// Its offset depends on the field count n: 8 + 16 n in dBASE II, 32 + 32 n in dBASE III. With
// three fields that is 56 and 128.
constexpr char kDbaseHeaderEnd = 13;  // the byte after the last descriptor

// The layouts below take their fields from these arrays, so a field added to a namespace above
// must be entered here too. The array size is deduced from the list.
inline constexpr std::array kDbase2HeaderFields{dbase2_field::version, dbase2_field::records, dbase2_field::month,
                                                dbase2_field::day, dbase2_field::year, dbase2_field::recordLength};
inline constexpr std::array kDbase2DescriptorFields{dbase2_descriptor::name, dbase2_descriptor::type,
                                                    dbase2_descriptor::width, dbase2_descriptor::address,
                                                    dbase2_descriptor::decimals};
inline constexpr std::array kDbase3HeaderFields{dbase3_field::version, dbase3_field::year, dbase3_field::month,
                                                dbase3_field::day, dbase3_field::records,
                                                dbase3_field::headerLength, dbase3_field::recordLength,
                                                dbase3_field::reserved};
inline constexpr std::array kDbase3DescriptorFields{dbase3_descriptor::name, dbase3_descriptor::type,
                                                    dbase3_descriptor::address, dbase3_descriptor::width,
                                                    dbase3_descriptor::decimals};

// The header length given here is 8, the fixed part only. The 521 bytes in the text don't shrink
// with fewer fields: with three, the 13 is at 56 and bytes 57 to 520 are zero.
inline constexpr RecordLayout kDbase2HeaderLayout{"dBASE II file header", "dBASE II .DBF, bytes 0..7",
    kDbase2HeaderLength, kDbase2HeaderFields,
    "Followed by one field descriptor per field and the byte 13; the header is 521 bytes in all, "
    "zero bytes after the 13."};
inline constexpr RecordLayout kDbase2DescriptorLayout{"dBASE II field descriptor",
    "dBASE II .DBF, from byte 8, one per field", kDbase2DescriptorLength, kDbase2DescriptorFields,
    "Each next field's address is the previous one's plus its width (modulo 65536)."};
inline constexpr RecordLayout kDbase3HeaderLayout{"dBASE III file header", "dBASE III .DBF, bytes 0..31",
    kDbase3HeaderLength, kDbase3HeaderFields,
    "Followed by one field descriptor per field and the byte 13 (header length 32 n + 33)."};
// The zero bytes named in the text belong to no field, so setting each field in turn does not
// clear them.
inline constexpr RecordLayout kDbase3DescriptorLayout{"dBASE III field descriptor",
    "dBASE III .DBF, from byte 32, one per field", kDbase3DescriptorLength, kDbase3DescriptorFields,
    "Bytes 14, 15 and 18..31 are zero. Each next field's address is the previous one's plus its width "
    "(modulo 65536)."};

// Holds pointers to the layouts, not copies. The count is written out: a fifth entry needs it
// raised, while a count above the entries leaves null pointers at the end.
inline constexpr std::array<const RecordLayout*, 4> kDbaseLayouts{&kDbase2HeaderLayout, &kDbase2DescriptorLayout,
                                                                   &kDbase3HeaderLayout, &kDbase3DescriptorLayout};

// Checked at compile time, layout by layout and by name: a new layout isn't covered by joining the
// list above, but has to be added here as well.
static_assert(layout_is_sound(kDbase2HeaderLayout) && layout_is_sound(kDbase2DescriptorLayout) &&
              layout_is_sound(kDbase3HeaderLayout) && layout_is_sound(kDbase3DescriptorLayout));
// Ties the three constants to the 521 written as plain text in the dBASE II layout: 8 + 512 + 1.
// Changing one of them stops the build until the sum agrees.
static_assert(kDbase2HeaderLength + kDbase2MaxFields * kDbase2DescriptorLength + 1 == 521);

}  // namespace kes

// Code page 437: the Unicode glyph of every byte, and back.
#pragma once
#include <cstdint>
#include <string>

namespace kes {

char32_t cp437_to_unicode(uint8_t byte);
// The byte whose glyph is cp, or -1 when code page 437 has none.
int unicode_to_cp437(char32_t cp);
// Appends cp as UTF-8.
void append_utf8(std::string& out, char32_t cp);
// Decodes a code page 437 string to UTF-8.
std::string cp437_to_utf8(const std::string& bytes);

}  // namespace kes

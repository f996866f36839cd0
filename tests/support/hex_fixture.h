// Byte files written by hand as annotated hex text (tests/fixtures/...):
//   HH        one byte in hexadecimal
//   HH*N      the byte N times
//   "text"    the characters of text, one byte each
//   @N        the bytes so far number N (a check of the hand count)
//   # ...     a comment to the end of the line
#pragma once
#include <filesystem>
#include <string>

namespace kestest {

// The bytes of a hex fixture; throws std::runtime_error naming the line of
// a malformed token or of an @N that does not hold.
std::string read_hex_fixture(const std::filesystem::path& file);
// The same from the text itself.
std::string parse_hex_fixture(const std::string& text);

// tests/fixtures in the source tree.
std::filesystem::path fixtures_dir();

}  // namespace kestest

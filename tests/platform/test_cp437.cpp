#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/cp437.h"

namespace kes {
namespace {

struct Entry {
    int byte;
    char32_t cp;
    std::string glyph;  // the glyph as UTF-8, as the list shows it
};

std::vector<Entry> read_list() {
    // the glyph of each byte, kept with the tests
    std::ifstream in(std::string(KES_FIXTURES_DIR) + "/cp437.txt");
    std::vector<Entry> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        Entry e;
        e.byte = std::stoi(line.substr(0, 2), nullptr, 16);
        e.cp = static_cast<char32_t>(std::stoul(line.substr(5, line.find(' ', 5) - 5), nullptr, 16));
        e.glyph = line.substr(line.find(' ', 5) + 1);
        out.push_back(e);
    }
    return out;
}

TEST(PlatformCp437, EveryByteMatchesTheCodePageListBothWays) {
    const auto list = read_list();
    ASSERT_EQ(list.size(), 256u);
    std::string all, expected;
    for (const Entry& e : list) {
        SCOPED_TRACE(e.byte);
        // The address difference is the entry's index, so the list must hold bytes 0 to 255 in
        // order. This works only because the loop takes references, not copies.
        ASSERT_EQ(e.byte, static_cast<int>(&e - list.data()));
        EXPECT_EQ(cp437_to_unicode(static_cast<uint8_t>(e.byte)), e.cp);
        EXPECT_EQ(unicode_to_cp437(e.cp), e.byte);
        all += static_cast<char>(e.byte);
        expected += e.glyph;  // byte 00 is listed with a blank glyph
    }
    EXPECT_EQ(cp437_to_utf8(all), expected);
}

TEST(PlatformCp437, CharactersOutsideTheCodePageHaveNoByte) {
    EXPECT_EQ(unicode_to_cp437(U'\u4e2d'), -1);
    EXPECT_EQ(unicode_to_cp437(U'\u20ac'), -1);  // euro sign
    EXPECT_EQ(unicode_to_cp437(U'\U0001F600'), -1);
    EXPECT_EQ(unicode_to_cp437(U'\u0001'), -1);  // a control code is not a glyph
    std::string s;
    append_utf8(s, U'\U0001F600');
    EXPECT_EQ(s, "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace kes

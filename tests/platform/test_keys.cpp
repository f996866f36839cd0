#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/keydecode.h"

namespace kes {
namespace {

std::vector<int> decode_all(const std::string& bytes, bool flush = false) {
    KeyDecoder d;
    d.feed(bytes);
    std::vector<int> keys;
    for (int k; (k = d.next(flush)) != kNoKey;) keys.push_back(k);
    return keys;
}

struct Case {
    const char* bytes;
    int key;
};

const Case kSequences[] = {
    {"\x1b[A", kKeyUp}, {"\x1b[B", kKeyDown}, {"\x1b[C", kKeyRight}, {"\x1b[D", kKeyLeft},
    {"\x1bOA", kKeyUp}, {"\x1bOB", kKeyDown}, {"\x1bOC", kKeyRight}, {"\x1bOD", kKeyLeft},
    {"\x1b[H", kKeyHome}, {"\x1b[F", kKeyEnd}, {"\x1bOH", kKeyHome}, {"\x1bOF", kKeyEnd},
    {"\x1b[1~", kKeyHome}, {"\x1b[4~", kKeyEnd}, {"\x1b[7~", kKeyHome}, {"\x1b[8~", kKeyEnd},
    {"\x1b[2~", kKeyIns}, {"\x1b[3~", kKeyDel}, {"\x1b[5~", kKeyPgUp}, {"\x1b[6~", kKeyPgDn},
    {"\x1bOP", kExt + 59}, {"\x1bOQ", kExt + 60}, {"\x1bOR", kExt + 61}, {"\x1bOS", kExt + 62},
    {"\x1b[11~", kExt + 59}, {"\x1b[12~", kExt + 60}, {"\x1b[13~", kExt + 61},
    {"\x1b[14~", kExt + 62}, {"\x1b[15~", kExt + 63}, {"\x1b[17~", kExt + 64},
    {"\x1b[18~", kExt + 65}, {"\x1b[19~", kExt + 66}, {"\x1b[20~", kExt + 67},
    {"\x1b[21~", kExt + 68}, {"\x1b[[A", kExt + 59}, {"\x1b[[E", kExt + 63},
    {"\x1b[24~", kKeyF12},
    {"\x1b[Z", kExt + 15},
    {"\x1b[5;5~", kExt + 132}, {"\x1b[6;5~", kExt + 118},
    {"\x1b[1;3P", kExt + 104}, {"\x1b[1;3S", kExt + 107}, {"\x1b[15;3~", kExt + 108},
    {"\x1b[21;3~", kExt + 113},
    // rxvt: modifiers in the final byte
    {"\x1b[5^", kExt + 132}, {"\x1b[6^", kExt + 118}, {"\x1b[11^", kExt + 94}, {"\x1b[3$", kKeyDel},
    {"\x1bOd", kExt + 115}, {"\x1bOc", kExt + 116}, {"\x1b[a", kKeyUp},
    {"\x1b" "a", kExt + 30}, {"\x1b" "A", kExt + 30}, {"\x1bt", kExt + 20}, {"\x1bl", kExt + 38},
    {"\x1br", kExt + 19}, {"\x1bz", kExt + 44}, {"\x1bm", kExt + 50},
    {"\r", 13}, {"\n", 13}, {"\x7f", 8}, {"\x08", 8}, {"\t", 9}, {"a", 'a'}, {" ", ' '},
    {"\xc3\xa9", 130}, {"\xc3\x87", 128}, {"\xc3\x9f", 225}, {"\xc2\xa3", 156},
    {"\xe2\x96\x91", 176},  // light shade
    // characters the code page lacks, or has only among its control codes,
    // are reported as such: a field beeps at them
    {"\xe2\x82\xac", kKeyNoGlyph}, {"\xe4\xb8\xad", kKeyNoGlyph}, {"\xe2\x98\xba", kKeyNoGlyph},
};

TEST(PlatformKeys, SequencesBecomePcKeyCodesWholeOrSplitAcrossReads) {
    for (const Case& c : kSequences) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(decode_all(c.bytes), std::vector<int>{c.key});
        // The same bytes arriving one read at a time give the key only at the end.
        KeyDecoder d;
        const std::string s = c.bytes;
        std::vector<int> got;
        for (char b : s) {
            d.feed(std::string(1, b));
            for (int k; (k = d.next(false)) != kNoKey;) got.push_back(k);
        }
        EXPECT_EQ(got, std::vector<int>{c.key});
        EXPECT_FALSE(d.pending());
    }
}

TEST(PlatformKeys, AltLetterUsesThePcScanCodes) {
    const std::string rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const int first[] = {16, 30, 44};
    for (int r = 0; r < 3; ++r)
        for (size_t i = 0; i < rows[r].size(); ++i) {
            EXPECT_EQ(key_alt_letter(rows[r][i]), kExt + first[r] + static_cast<int>(i)) << rows[r][i];
            EXPECT_EQ(key_alt_letter(static_cast<char>(rows[r][i] + 32)), kExt + first[r] + static_cast<int>(i));
        }
    EXPECT_EQ(key_alt_letter('1'), kNoKey);
}

TEST(PlatformKeys, LoneEscOnlyAfterTheWait) {
    KeyDecoder d;
    d.feed("\x1b");
    EXPECT_EQ(d.next(false), kNoKey);
    EXPECT_TRUE(d.pending());
    EXPECT_EQ(d.next(true), kKeyEsc);
    EXPECT_FALSE(d.pending());
    // Esc pressed twice, and Esc typed just before another key.
    EXPECT_EQ(decode_all("\x1b\x1b", true), (std::vector<int>{kKeyEsc, kKeyEsc}));
    EXPECT_EQ(decode_all("\x1b\x1b[A"), (std::vector<int>{kKeyEsc, kKeyUp}));
}

TEST(PlatformKeys, UnknownSequencesAndCharactersAreSwallowedWhole) {
    // Unknown finals, modifiers the PC has no code for, mouse and focus
    // reports, Alt with a non-letter, a broken UTF-8 byte: none may leave
    // letters behind; a character code page 437 lacks is one key.
    EXPECT_EQ(decode_all("\x1b[99;7X" "a"), std::vector<int>{'a'});
    EXPECT_EQ(decode_all("\x1b[<0;12;5M" "b"), std::vector<int>{'b'});
    EXPECT_EQ(decode_all("\x1b[I\x1b[O" "c"), std::vector<int>{'c'});
    EXPECT_EQ(decode_all("\x1b[1;4A\x1b[3;3~" "d"), std::vector<int>{'d'});
    EXPECT_EQ(decode_all("\x1b[200~" "e"), std::vector<int>{'e'});
    EXPECT_EQ(decode_all("\x1b;\x1b\x7f" "f"), std::vector<int>{'f'});
    EXPECT_EQ(decode_all("\xe4\xb8\xad" "g\xe2\x82\xac"), (std::vector<int>{kKeyNoGlyph, 'g', kKeyNoGlyph}));
    EXPECT_EQ(decode_all("\xff\x80" "h"), std::vector<int>{'h'});
    // A runaway parameter list is dropped without waiting for a final byte.
    EXPECT_EQ(decode_all("\x1b[" + std::string(100, '1') + "~i"), std::vector<int>{'i'});
    // A sequence cut short by a new one: the first is dropped, the second read.
    EXPECT_EQ(decode_all("\x1b[1\x1b[B"), std::vector<int>{kKeyDown});
    // An unfinished sequence or character is held, then dropped by the flush.
    for (const char* part : {"\x1b[", "\x1b[1;", "\x1b[15", "\xc3"}) {
        KeyDecoder d;
        d.feed(part);
        EXPECT_EQ(d.next(false), kNoKey);
        EXPECT_TRUE(d.pending()) << part;
        EXPECT_EQ(d.next(true), kNoKey);
        EXPECT_FALSE(d.pending()) << part;
    }
}

}  // namespace
}  // namespace kes

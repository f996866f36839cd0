/*
 * Turns annotated hex text into the bytes it stands for. The parser walks the text once with an
 * index and a line counter, deals with whitespace, comments and quoted text on the spot, and cuts
 * everything else into tokens. An @N token adds nothing and only compares N with the size of the
 * output so far, so it must stand right after the bytes it counts. The file reader loads the whole
 * file in binary mode and hands it to that parser.
 */
#include "tests/support/hex_fixture.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kestest {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string parse_hex_fixture(const std::string& text) {
    std::string out;
    int line = 1;
    size_t i = 0;
    auto fail = [&](const std::string& what) {
        throw std::runtime_error("hex fixture line " + std::to_string(line) + ": " + what);
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') { ++line; ++i; continue; }
        if (std::isspace(static_cast<unsigned char>(c))) { ++i; continue; }
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (c == '"') {
            const size_t close = text.find('"', i + 1);
            // The closing quote must come before the next newline, so text cannot span lines and
            // the line counter stays right. With no newline left, find gives npos, which is not
            // below close.
            if (close == std::string::npos || text.find('\n', i) < close) fail("unclosed text");
            out += text.substr(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        // Only whitespace ends a token, so 41#x is one bad byte, not 41 and a comment.
        size_t end = i;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        const std::string tok = text.substr(i, end - i);
        i = end;
        if (tok[0] == '@') {
            const std::string n = tok.substr(1);
            if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) fail("bad offset " + tok);
            if (out.size() != std::stoul(n))
                fail("offset " + n + " expected, the bytes so far number " + std::to_string(out.size()));
            continue;
        }
        if (tok.size() < 2 || hex_digit(tok[0]) < 0 || hex_digit(tok[1]) < 0) fail("bad byte " + tok);
        // 4F gives 4 * 16 + 15 = 79.
        const char byte = static_cast<char>(hex_digit(tok[0]) * 16 + hex_digit(tok[1]));
        size_t count = 1;
        if (tok.size() > 2) {
            // A three-character token such as 41* leaves n empty, which is refused below; 00*4
            // leaves "4".
            const std::string n = tok.substr(3);
            if (tok[2] != '*' || n.empty() || n.find_first_not_of("0123456789") != std::string::npos)
                fail("bad byte " + tok);
            count = std::stoul(n);
        }
        out.append(count, byte);
    }
    return out;
}

std::string read_hex_fixture(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse_hex_fixture(text);
}

std::filesystem::path fixtures_dir() { return KES_FIXTURES_DIR; }

}  // namespace kestest

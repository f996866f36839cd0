/*
 * Small stateless string helpers that work on their own copy or a const input and return the
 * result, so calls can be nested. Widths count bytes, one per character.
 */
#include "platform/text.h"

#include <algorithm>

namespace kes {

std::string upper_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

std::string trim_right(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
std::string trim_spaces(const std::string& s, const char* blanks) {
    const size_t a = s.find_first_not_of(blanks);
    if (a == std::string::npos) return "";
    // The last match exists, since a character outside blanks was found above.
    return s.substr(a, s.find_last_not_of(blanks) - a + 1);
}
std::string pad_right(std::string s, size_t n, char fill) {
    if (s.size() < n) s.resize(n, fill);
    return s;
}
std::string pad_left(std::string s, size_t n) {
    if (s.size() < n) s.insert(0, n - s.size(), ' ');
    return s;
}
std::string fit_width(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

// With '-' and two default segments, "1 - 23" is compacted to "1-23", split into "1" and "23" and
// returned as "01-23"; "5-" gives "05-00".
std::string normalize_segments(const std::string& text, char separator, const std::vector<Segment>& segments) {
    std::string compact;
    for (char c : text)
        if (c != ' ') compact.push_back(c);
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        // A zero separator means no splitting: the whole text is the first part, and none is
        // written between segments either.
        const auto at = separator ? compact.find(separator, start) : std::string::npos;
        parts.push_back(compact.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    std::string out;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& seg = segments[i];
        // A negative width counts as 0; cast directly to size_t it would become huge.
        const auto w = static_cast<std::size_t>(std::max(seg.width, 0));
        std::string p = i < parts.size() ? parts[i] : std::string();
        if (p.size() >= w) p.resize(w);
        else if (seg.right) p = std::string(w - p.size(), seg.pad) + p;
        else p += std::string(w - p.size(), seg.pad);
        if (i > 0 && separator) out.push_back(separator);
        out += p;
    }
    return out;
}

}  // namespace kes

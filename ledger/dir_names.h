// The names in a directory, read in one pass for the clean-ups at the open
// of a ledger: each name is tested as the directory gives it, and a path is
// made only for a name that passes, so that a directory of thousands of
// other files costs little more than reading it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace kes {

// Calls fn(name) for each entry but "." and ".."; false when the directory
// cannot be read (nothing is called then). The listing's descriptor is
// closed on exec.
template <class Fn>
bool for_each_dir_name(const std::filesystem::path& dir, Fn&& fn);

// A name ending in the given ASCII suffix, letters in either case.
inline bool ends_with_ci(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char a = tail[i], b = suffix[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

// A name starting with the given ASCII prefix, letters in either case.
inline bool starts_with_ci(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && ends_with_ci(name.substr(0, prefix.size()), prefix);
}

// One directory read through; the C library's listing.
class DirNames {
public:
    explicit DirNames(const std::filesystem::path& dir);
    ~DirNames();
    DirNames(const DirNames&) = delete;
    DirNames& operator=(const DirNames&) = delete;
    bool is_open() const { return dir_ != nullptr; }
    // the next name, or nullptr at the end
    const char* next();

private:
    void* dir_ = nullptr;
};

template <class Fn>
bool for_each_dir_name(const std::filesystem::path& dir, Fn&& fn) {
    DirNames names(dir);
    if (!names.is_open()) return false;
    while (const char* n = names.next()) fn(std::string_view(n));
    return true;
}

}  // namespace kes

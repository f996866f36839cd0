// The layers: the shared folders (platform, ledger, console) and the tools
// include no header of a program folder and link no program's library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = KES_SOURCE_DIR;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// "file:line: text" of every line of the folder's sources (or of its
// CMakeLists.txt) that matches the pattern.
std::vector<std::string> matches(const std::string& folder, const std::regex& pattern, bool cmake) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(kSource / folder)) {
        const std::string ext = e.path().extension().string();
        const bool wanted = cmake ? e.path().filename() == "CMakeLists.txt" : (ext == ".h" || ext == ".cpp");
        if (!e.is_regular_file() || !wanted) continue;
        std::istringstream lines(slurp(e.path()));
        std::string line;
        for (int n = 1; std::getline(lines, line); ++n)
            if (std::regex_search(line, pattern))
                found.push_back(fs::relative(e.path(), kSource).string() + ":" + std::to_string(n) + ": " + line);
    }
    return found;
}

const std::regex kProgramInclude(R"(^\s*#\s*include\s*[<"](launcher|main|accounts|reports|options)/)");
const std::regex kProgramLibrary(R"(\b(klauncher|kmain|kaccounts|kreports|koptions)\b)");

}  // namespace

TEST(Layers, SharedFoldersAndToolsUseNoProgramFolder) {
    // the patterns find what they look for: the programs' own folders include
    // their headers and name their libraries
    ASSERT_FALSE(matches("main", kProgramInclude, false).empty());
    ASSERT_FALSE(matches("main", kProgramLibrary, true).empty());
    for (const char* folder : {"platform", "ledger", "console", "tools"}) {
        SCOPED_TRACE(folder);
        std::string includes, links;
        for (const auto& m : matches(folder, kProgramInclude, false)) includes += m + "\n";
        for (const auto& m : matches(folder, kProgramLibrary, true)) links += m + "\n";
        EXPECT_EQ(includes, "");
        EXPECT_EQ(links, "");
    }
}

// Reports written to a disk file and read back: the lines, and the checks
// every printed page must pass.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/report_engine.h"
#include "console/state.h"
#include "tests/reports/reports_test_support.h"
#include "tests/support/script_run.h"

namespace kes::testing_reports {

// The lines of a report text, split at its CR LF line ends (nothing may
// follow the last one).
inline std::vector<std::string> split_crlf(const std::string& text) {
    std::vector<std::string> out;
    size_t a = 0;
    for (size_t b; (b = text.find("\r\n", a)) != std::string::npos; a = b + 2) out.push_back(text.substr(a, b - a));
    EXPECT_EQ(a, text.size()) << "text after the last line end";
    return out;
}

// The lines of a report file without the type codes in front.
inline std::vector<std::string> report_file_lines(const std::filesystem::path& file) {
    const std::string text = kestest::read_file(file);
    const size_t first = text.find_first_not_of(std::string("\x0f\x12", 2));
    return split_crlf(text.substr(first == std::string::npos ? text.size() : first));
}

// Runs a report to the disk file NAME.TXT in dir (the output dialogue and
// the title prompt answered with Enter) and returns its lines without the
// type codes in front.
inline std::vector<std::string> disk_lines(QueueBackend& q, const std::filesystem::path& dir, const std::string& name,
                                           const std::function<void()>& run) {
    state().outputDevice = kDeviceDisk;
    q.keys.push_back(kKeyEnter);
    type(q, name);
    q.keys.push_back(kKeyEnter);
    q.keys.push_back(kKeyEnter);
    std::filesystem::remove(dir / (name + ".TXT"));
    report() = ReportContext{};
    run();
    EXPECT_TRUE(q.keys.empty());
    return report_file_lines(dir / (name + ".TXT"));
}

// Every page of a printed report: 66 lines, the heading after the top
// margin, the footer rule and the page line at the foot.
inline void expect_pages(const std::vector<std::string>& lines, int width) {
    ASSERT_GT(lines.size(), 0u);
    ASSERT_EQ(lines.size() % 66, 0u) << lines.size() << " lines";
    const std::string rule(static_cast<size_t>(width - 1), '=');
    for (size_t page = 0; page < lines.size() / 66; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        const size_t o = page * 66;
        for (size_t i : {0, 1, 2, 63, 64, 65}) EXPECT_EQ(lines[o + i], "") << i;
        EXPECT_EQ(lines[o + 4], rule);
        EXPECT_EQ(lines[o + 61], rule);
        const std::string pageText = "page " + std::to_string(page + 1);
        EXPECT_EQ(lines[o + 62].size(), static_cast<size_t>(width - 1));
        EXPECT_EQ(lines[o + 62].substr(lines[o + 62].size() - pageText.size()), pageText);
    }
}

}  // namespace kes::testing_reports

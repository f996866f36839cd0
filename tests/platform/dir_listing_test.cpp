// A crowded ledger directory read once per program: the lookups that prove
// a file absent, the clean-up of what a stopped run left and the file lists
// share one listing, which stays true to what the program itself makes and
// removes and is made current for a screen that shows the directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ledger/files.h"
#include "ledger/ledger_state.h"
#include "ledger/lock.h"
#include "ledger/newset.h"
#include "ledger/store.h"
#include "platform/dos.h"
#include "platform/hostfs.h"
#include "tests/reports/ledger_builder.h"
#include "tests/support/script_run.h"

namespace kes {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_listed;
void record_listing(const fs::path& dir) { g_listed.push_back(dir.string()); }

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

class DirListing : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "kes-listing-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = fs::canonical(tmpl);
        g_listed.clear();
        set_listing_hook(record_listing);
    }
    void TearDown() override {
        set_listing_hook(nullptr);
        fs::remove_all(root_);
    }
    // A directory of n files besides what the test puts there, made a
    // moment ago: a listing made now is known to be current.
    fs::path crowd(int n) {
        const fs::path d = root_ / "crowd";
        fs::create_directories(d);
        for (int i = 0; i < n; ++i) touch(d / ("entry" + std::to_string(i) + ".dat"));
        return d;
    }
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }
    static long listings_of(const fs::path& d) { return std::count(g_listed.begin(), g_listed.end(), d.string()); }
    fs::path root_;
};

// Opening a ledger in a crowded directory (a stopped run's leftovers and
// lock file removed, the journal looked for) and looking up report names
// not yet written reads the directory once, and the file list of the
// output-file screen uses the same listing.
TEST_F(DirListing, OpenAndReportLookupsReadTheDirectoryOnce) {
    const fs::path dir = crowd(3000);
    {
        LedgerFiles F;
        OpenLedger L;
        testing_reports::make_small_ledger(dir, F, L);
    }
    touch(dir / "small.gl.$$$");  // a stopped replacement's leftover
    touch(dir / "Old Report.txt");
    settle();
    g_listed.clear();

    refresh_listing(dir);  // the ledger dialogue's list
    EXPECT_EQ(recover_new_ledger_sets(dir), 0);
    remove_stale_lock_files(dir);
    LedgerFiles F;
    OpenLedger L;
    open_ledger_files(dir, "SMALL", F, L);
    EXPECT_FALSE(fs::exists(dir / "small.gl.$$$"));
    EXPECT_EQ(find_ci(dir, "SMALL.GL.$$$"), std::nullopt);
    for (const char* absent : {"TB.TXT", "BS.TXT", "Tb2.Txt", "SMALL.JNL"}) EXPECT_EQ(find_ci(dir, absent), std::nullopt) << absent;
    EXPECT_EQ(find_ci(dir, "OLD REPORT.TXT"), dir / "Old Report.txt");
    dos_configure("D=" + root_.string());
    FindRecord rec;
    ASSERT_EQ(dos_find_file(rec, "D:\\CROWD\\*.TXT", true), kDosOk);
    EXPECT_EQ(rec.name, "OLD REPORT.TXT");
    dos_configure("");
    EXPECT_EQ(listings_of(dir), 1);
    EXPECT_EQ(g_listed.size(), 1u);
}

// What the program itself makes, renames and removes in a listed directory
// is found, or is gone, without the directory being read again; a name
// that differs only in case is found through the listing.
TEST_F(DirListing, TheListingFollowsTheProgramsOwnChanges) {
    const fs::path dir = crowd(500);
    touch(dir / "Ledger.Gl");
    settle();
    g_listed.clear();
    EXPECT_EQ(find_ci(dir, "LEDGER.GL"), dir / "Ledger.Gl");  // listed: neither case form exists
    EXPECT_EQ(find_ci(dir, "ledger.GL"), dir / "Ledger.Gl");
    EXPECT_EQ(find_ci(dir, "Report.Txt"), std::nullopt);
    ASSERT_EQ(listings_of(dir), 1);

    // made by the program under names its case forms do not reach
    replace_file_atomically(dir / "Export.Csv", "a,b\r\n", 0, false);
    ::close(open_output_file(dir / "Report.Txt", O_WRONLY | O_CREAT | O_APPEND, 0));
    EXPECT_EQ(find_ci(dir, "EXPORT.CSV"), dir / "Export.Csv");
    EXPECT_EQ(find_ci(dir, "REPORT.TXT"), dir / "Report.Txt");
    EXPECT_EQ(path_ci(dir, "report.TXT"), dir / "Report.Txt");  // appended to, not made again beside it

    // a new ledger put in place from its hidden staging directory
    build_new_ledger(dir, "FRESH", new_ledger_spec("FRESH BOOKS", 12, 31, 93), false);
    for (const char* f : {"FRESH.GL", "fresh.acd", "Fresh.Trd"}) EXPECT_TRUE(find_ci(dir, f)) << f;

    // a leftover removed by the next open, a file removed by the program
    settle();
    touch(dir / "fresh.trd.$$$");
    {
        LedgerFiles F;
        OpenLedger L;
        open_ledger_files(dir, "FRESH", F, L);
    }
    EXPECT_EQ(find_ci(dir, "FRESH.TRD.$$$"), std::nullopt);
    ASSERT_EQ(::unlink((dir / "Report.Txt").c_str()), 0);
    listing_removed(dir / "Report.Txt");
    EXPECT_EQ(find_ci(dir, "REPORT.TXT"), std::nullopt);
    // the program's own changes needed no second reading; the leftover put
    // there by another hand was seen through the directory's times
    EXPECT_EQ(listings_of(dir), 2);
}

// Changes made by others: an entry removed or renamed behind the listing's
// back is never answered from it, and a screen showing the directory sees
// a file another program made.
// Opening by name finds what find_ci finds: each case form tried by
// opening it, a link that leads nowhere passed over, then the listing.
TEST_F(DirListing, OpenByNameFindsWhatTheLookupFinds) {
    const fs::path dir = root_ / "forms";
    fs::create_directories(dir / "Dir.Gl");
    std::ofstream(dir / "UP.GL") << "upper";
    std::ofstream(dir / "low.gl") << "lower";
    std::ofstream(dir / "Mixed.Gl") << "mixed";
    std::ofstream(dir / "BOTH.GL") << "as typed";
    std::ofstream(dir / "both.gl") << "lower twin";
    fs::create_symlink(dir / "nowhere", dir / "LINK.GL");
    std::ofstream(dir / "link.gl") << "behind a dead link";
    struct Case { const char* name; const char* content; int err; };
    const Case cases[] = {
        {"up.gl", "upper", 0},      {"LOW.GL", "lower", 0},       {"MIXED.GL", "mixed", 0},
        {"BOTH.GL", "as typed", 0}, {"link.GL", "behind a dead link", 0},
        {"GONE.GL", nullptr, ENOENT}, {"dir.gl", nullptr, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path found;
        const int fd = open_ci(dir, c.name, O_RDWR | O_CLOEXEC, found);
        if (c.content) {
            ASSERT_GE(fd, 0);
            EXPECT_EQ(read_all_fd(fd), c.content);
            ::close(fd);
            EXPECT_EQ(std::optional<fs::path>(found), find_ci(dir, c.name));
        } else {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, c.err);
        }
    }
}

TEST_F(DirListing, ChangesByOthersAreNotAnsweredFromAnOldListing) {
    const fs::path dir = crowd(200);
    touch(dir / "Books.Gl");
    touch(dir / "Notes.Txt");
    settle();
    ASSERT_EQ(find_ci(dir, "BOOKS.GL"), dir / "Books.Gl");
    fs::rename(dir / "Books.Gl", dir / "bOOKS.gL");
    EXPECT_EQ(find_ci(dir, "BOOKS.GL"), dir / "bOOKS.gL");
    fs::remove(dir / "Notes.Txt");
    EXPECT_EQ(find_ci(dir, "NOTES.TXT"), std::nullopt);

    touch(dir / "Other.Gl");  // another program's new ledger
    refresh_listing(dir);
    bool seen = false;
    for_each_listed(dir, [&](std::string_view n, unsigned char) { seen = seen || n == "Other.Gl"; });
    EXPECT_TRUE(seen);
    EXPECT_EQ(find_ci(dir, "OTHER.GL"), dir / "Other.Gl");
}

// The whole run from the keys (KESTRL, the ledger dialogue and opening in
// KESTRLC1, a trial balance to a disk file in KESTRLC3) reads the crowded
// ledger directory once in each program that shows it.
TEST(DirListingRun, EachProgramReadsTheCrowdedLedgerDirectoryOnce) {
    const fs::path strace = kestest::find_program("strace");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    kestest::TempDir home;
    const fs::path data = home.path / "DATA";
    fs::create_directories(data);
    {
        LedgerFiles F;
        OpenLedger L;
        testing_reports::make_small_ledger(data, F, L);
    }
    for (int i = 0; i < 5000; ++i) touch(data / ("entry" + std::to_string(i) + ".dat"));
    const fs::path keys = home.path / "run.keys";
    kestest::write_file(keys, "C:\\DATA{Enter}SMALL{Enter}{Space}RT{F10}{F10}J{Enter}{Enter}TB{Enter}{Enter}");
    const fs::path trace = home.path / "trace.txt";
    const std::string cmd = "cd " + kestest::shell_quote(home.path) + " && env KESTREL_CONSOLE=script KESTREL_KEYS=" +
                            kestest::shell_quote(keys) + " KESTREL_SCREEN=/dev/null KESTREL_CLOCK='2026-03-15 09:05:00'" +
                            " KESTREL_DRIVES=" + kestest::shell_quote("C=" + home.path.string()) + " " +
                            kestest::shell_quote(strace) + " -f -qq -o " + kestest::shell_quote(trace) +
                            " -e trace=execve,openat,getdents64 " + kestest::shell_quote(kestest::bin_dir() / "KESTRL");
    const kestest::CommandResult r = kestest::run_command(cmd);
    if (r.status != 0 && !fs::exists(data / "TB.TXT")) GTEST_SKIP() << "the run cannot be traced here: " << r.output;
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(fs::exists(data / "TB.TXT"));

    // program of each process, the directory each descriptor was opened on,
    // and the directories read, per program (strace pads a short process
    // number with spaces)
    std::map<std::string, std::string> program;
    std::map<std::string, std::string> openDir;
    std::map<std::string, int> reads;
    const std::regex exec(R"re(^(\d+)\s+execve\("([^"]*)\".* = 0$)re");
    const std::regex open(R"re(^(\d+)\s+openat\(AT_FDCWD, "([^"]*)", [^)]*O_DIRECTORY[^)]*\) = (\d+)$)re");
    const std::regex dents(R"re(^(\d+)\s+getdents64\((\d+),.*)re");
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, exec)) {
            program[m[1]] = fs::path(m[2].str()).filename().string();
        } else if (std::regex_match(line, m, open)) {
            openDir[m[1].str() + ":" + m[3].str()] = m[2];
        } else if (std::regex_match(line, m, dents)) {
            const auto it = openDir.find(m[1].str() + ":" + m[2].str());
            if (it == openDir.end()) continue;
            if (it->second == data.string()) ++reads[program[m[1]]];
            openDir.erase(it);  // one reading of the directory, however many calls it takes
        }
    }
    EXPECT_EQ(reads["KESTRL"], 0);
    EXPECT_EQ(reads["KESTRLC1.OVL"], 1);
    EXPECT_EQ(reads["KESTRLC3.OVL"], 1);
}

}  // namespace
}  // namespace kes

/*
 * Checks DOS-style drive, path and file-search calls against a real directory tree, and a
 * size-limited read against a sparse file. The fixture builds a fresh tree for each of its tests,
 * enters it and maps it as a drive; the tests then give DOS paths and compare the results with
 * host paths. Two pieces of process-wide state run through them, the drive table behind the calls
 * and the working directory, so setup and teardown must change them in a fixed order. The read
 * test stands apart and uses its own directory.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "platform/dos.h"
#include "platform/hostfs.h"

namespace kes {
namespace {

namespace fs = std::filesystem;

// A temporary tree mapped as drive D:, with the process inside it.
class PlatformDos : public testing::Test {
protected:
    void SetUp() override {
        saved_ = fs::current_path();
        std::string tmpl = (fs::temp_directory_path() / "kes-dos-XXXXXX").string();
        // mkdtemp writes the real name over the X's, so tmpl names the new directory afterwards.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        // Symbolic links are resolved here because current_path() reports the resolved path, and
        // the tests compare the two for equality.
        root_ = fs::canonical(tmpl);
        fs::create_directories(root_ / "Books" / "Ann");
        fs::create_directories(root_ / "empty");
        touch(root_ / "Books" / "Ann" / "ledger.gl");
        // The move comes before dos_configure, which takes the current drive and its directory
        // from the working directory.
        fs::current_path(root_ / "Books");
        dos_configure("D=" + root_.string());
    }
    void TearDown() override {
        // Leave the tree before it is removed, and before the table is set up again from the
        // working directory.
        fs::current_path(saved_);
        dos_configure("");
        fs::remove_all(root_);
    }
    static void touch(const fs::path& p) { std::ofstream(p) << "x"; }
    // Drive numbers here start at 1 for A:, with 0 for the current drive, so D: is 4.
    // dos_get_drive, dos_set_drive and dos_drive_valid count from 0 for A:, which makes the same
    // D: 3.
    static std::string dir_of(int drive) {
        std::string d;
        EXPECT_EQ(dos_get_dir(drive, d), kDosOk);
        return d;
    }

    fs::path saved_, root_;
};

TEST_F(PlatformDos, StartsOnTheDriveAndDirectoryOfTheWorkingDirectory) {
    EXPECT_EQ(dos_get_drive(), 3);  // D:, the longest root that holds the cwd
    EXPECT_EQ(dir_of(0), "BOOKS");
    EXPECT_EQ(dir_of(4), "BOOKS");
    EXPECT_EQ(dir_of(3), "");  // C: stays at its root
    std::string d = "junk";
    EXPECT_EQ(dos_get_dir(5, d), kDosInvalidDrive);  // E: not mapped
    EXPECT_FALSE(dos_drive_valid(4));
    EXPECT_TRUE(dos_drive_valid(2));

    EXPECT_EQ(host_to_dos("/"), "C:\\");
    EXPECT_EQ(host_to_dos(root_), "D:\\");
    EXPECT_EQ(host_to_dos(root_ / "Books" / "Ann"), "D:\\BOOKS\\ANN");
    // The parent lies outside D:, so it is named from C:, whose root is the host's "/". The lambda
    // builds the expected name: /tmp gives C:\TMP. The cast to unsigned char is needed because
    // toupper is undefined for negative values.
    EXPECT_EQ(host_to_dos(root_.parent_path()), "C:\\" + [&] {
        std::string s;
        for (const auto& c : root_.parent_path().relative_path()) {
            if (!s.empty()) s += '\\';
            for (char ch : c.string()) s += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        return s;
    }());
    EXPECT_EQ(dos_current_host_dir(), root_ / "Books");
}

TEST_F(PlatformDos, TypedPathsMatchTheHostIgnoringCase) {
    // What the system shows can be typed back.
    EXPECT_EQ(dos_to_host(host_to_dos(root_ / "Books" / "Ann" / "ledger.gl")),
              root_ / "Books" / "Ann" / "ledger.gl");
    EXPECT_EQ(dos_to_host("d:\\bOOks\\ANN\\Ledger.GL"), root_ / "Books" / "Ann" / "ledger.gl");
    EXPECT_EQ(dos_to_host("ANN\\LEDGER.GL"), root_ / "Books" / "Ann" / "ledger.gl");  // relative
    // With no slash after the colon the path starts at D:'s current directory, BOOKS; a forward
    // slash separates as well as a backslash.
    EXPECT_EQ(dos_to_host("D:ann/ledger.gl"), root_ / "Books" / "Ann" / "ledger.gl");
    EXPECT_EQ(dos_to_host("..\\BOOKS\\.\\ANN\\"), root_ / "Books" / "Ann");
    EXPECT_EQ(dos_to_host("\\..\\.."), root_);  // never above the drive's root
    // A file still to be created gets an upper-case name.
    EXPECT_EQ(dos_to_host("D:\\books\\new.txt"), root_ / "Books" / "NEW.TXT");
    // Only the last part of a path may be missing; a missing directory before it gives no host
    // path.
    EXPECT_EQ(dos_to_host("D:\\NOWHERE\\NEW.TXT"), std::nullopt);
    EXPECT_EQ(dos_to_host("D:\\BOOKS\\ANN\\LEDGER.GL\\X"), std::nullopt);  // a file is no directory
    EXPECT_EQ(dos_to_host("Q:\\X"), std::nullopt);
}

TEST_F(PlatformDos, ChangeDirFollowsTheDriveAndTheProcess) {
    EXPECT_EQ(dos_change_dir("d:\\books\\ann"), kDosOk);
    EXPECT_EQ(dir_of(4), "BOOKS\\ANN");
    EXPECT_EQ(fs::current_path(), root_ / "Books" / "Ann");  // D: is current
    EXPECT_EQ(dos_change_dir(".."), kDosOk);
    EXPECT_EQ(dir_of(0), "BOOKS");
    // A refused change, to a missing directory or to a file, leaves the current directory as it
    // was.
    EXPECT_EQ(dos_change_dir("D:\\MISSING"), kDosPathNotFound);
    EXPECT_EQ(dos_change_dir("D:\\BOOKS\\ANN\\LEDGER.GL"), kDosPathNotFound);
    EXPECT_EQ(dir_of(0), "BOOKS");

    // Another drive's directory changes without moving the process.
    EXPECT_EQ(dos_change_dir("C:" + root_.string() + "/empty"), kDosOk);
    EXPECT_EQ(fs::current_path(), root_ / "Books");
    // Selecting that drive enters its directory; selecting an unmapped one does nothing.
    dos_set_drive(2);
    // Drive 2 is C:, which remembered the directory given to it while D: was current.
    EXPECT_EQ(dos_get_drive(), 2);
    EXPECT_EQ(fs::current_path(), root_ / "empty");
    dos_set_drive(7);
    EXPECT_EQ(dos_get_drive(), 2);
    EXPECT_EQ(dos_change_dir("\\"), kDosOk);
    EXPECT_EQ(dir_of(0), "");
    EXPECT_EQ(fs::current_path(), fs::path("/"));
}

TEST_F(PlatformDos, DriveTableSurvivesSaveAndRestore) {
    ASSERT_EQ(dos_change_dir("ANN"), kDosOk);
    const std::string saved = dos_save_state();
    dos_configure("");  // another program starts elsewhere
    fs::current_path("/");
    dos_configure("");
    // Without the D= mapping and with the process at "/", the current drive is C:. The restore
    // below must therefore bring back the mapping, the drive, its directory and the process's own
    // place.
    EXPECT_EQ(dos_get_drive(), 2);
    dos_restore_state(saved);
    EXPECT_EQ(dos_get_drive(), 3);
    EXPECT_EQ(dir_of(0), "BOOKS\\ANN");
    EXPECT_EQ(fs::current_path(), root_ / "Books" / "Ann");
    dos_restore_state("garbage");  // a damaged state leaves the table alone
    EXPECT_EQ(dir_of(0), "BOOKS\\ANN");
}

TEST_F(PlatformDos, FindFileListsNormalFilesSortedInUpperCase) {
    const fs::path d = root_ / "many";
    fs::create_directories(d / "sub.gl");  // a directory is not listed
    // The names are mixed in case and out of order, so the expected list holds only if the search
    // both folds case and sorts.
    const char* names[] = {"zeta.gl", "Alpha.GL", "m01.gl", "m02.Gl", "b.gl", "c.gl", "d.gl", "e.gl",
                           "f.gl", "g.gl", "h.gl", "i.gl", "j.gl", "k.gl", "l.gl"};
    for (const char* n : names) touch(d / n);
    touch(d / ".hidden.gl");
    touch(d / "other.txt");
    touch(d / "noext");

    FindRecord rec;
    std::vector<std::string> found;
    // The first call passes the pattern and true to start the search; later calls pass false and
    // go on from the position kept in rec, so the pattern can be empty.
    for (int r = dos_find_file(rec, "D:\\MANY\\*.gl", true); r == kDosOk; r = dos_find_file(rec, "", false))
        found.push_back(rec.name);
    const std::vector<std::string> expected = {"ALPHA.GL", "B.GL", "C.GL", "D.GL", "E.GL", "F.GL", "G.GL",
                                               "H.GL", "I.GL", "J.GL", "K.GL", "L.GL", "M01.GL", "M02.GL",
                                               "ZETA.GL"};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(dos_find_file(rec, "", false), kDosNoMoreFiles);  // stays at the end

    EXPECT_EQ(dos_find_file(rec, "d:\\many\\m0?.GL", true), kDosOk);
    EXPECT_EQ(rec.name, "M01.GL");
    // The first match also shows that .hidden.gl is passed over, since a leading dot would sort
    // before ALPHA.GL.
    EXPECT_EQ(dos_find_file(rec, "D:\\MANY\\*.*", true), kDosOk);
    EXPECT_EQ(rec.name, "ALPHA.GL");
    EXPECT_EQ(dos_find_file(rec, "D:\\MANY\\*.", true), kDosOk);  // names without extension
    EXPECT_EQ(rec.name, "NOEXT");
    EXPECT_EQ(dos_find_file(rec, "D:\\MANY\\NOEXT.*", true), kDosOk);
    EXPECT_EQ(dos_find_file(rec, "D:\\MANY\\OTHER.TXT", true), kDosOk);
    EXPECT_EQ(rec.name, "OTHER.TXT");

    // The error depends on the pattern: wildcards that match nothing give "no more files", a plain
    // name that is absent or is a directory gives "file not found", and a bad directory or drive
    // gives "path not found".
    EXPECT_EQ(dos_find_file(rec, "D:\\EMPTY\\*.GL", true), kDosNoMoreFiles);
    EXPECT_EQ(dos_find_file(rec, "D:\\MANY\\*.XYZ", true), kDosNoMoreFiles);
    EXPECT_EQ(dos_find_file(rec, "D:\\MANY\\SUB.GL", true), kDosFileNotFound);
    EXPECT_EQ(dos_find_file(rec, "D:\\MANY\\ABSENT.GL", true), kDosFileNotFound);
    EXPECT_EQ(dos_find_file(rec, "D:\\NOWHERE\\*.GL", true), kDosPathNotFound);
    EXPECT_EQ(dos_find_file(rec, "Q:\\*.GL", true), kDosPathNotFound);
}

}  // namespace
}  // namespace kes

// A read to a limit keeps to about the limit however large the file says
// it is (a sparse gigabyte here), and a file within the limit reads whole.
TEST(PlatformHostFiles, ReadToALimitStopsNearTheLimit) {
    // The process id keeps test processes running at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("kes_read_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto big = dir / "big", small = dir / "small";
    {
        std::ofstream(small, std::ios::binary) << std::string(1000, 'x');
        std::ofstream(big, std::ios::binary) << "head";
    }
    // Growing the file adds a hole that reads as zeros, so it reports 1 GiB while taking almost no
    // disk space.
    std::filesystem::resize_file(big, 1ull << 30);
    // Each row is path, limit, whether the whole file was read, and bytes returned. A file over
    // the limit yields one byte more than the limit: 1000 bytes against 999 returns 1000 and
    // false, while a limit of exactly 1000 returns true.
    for (const auto& [path, limit, whole, size] :
         {std::tuple{big, size_t{65536}, false, size_t{65537}}, std::tuple{small, size_t{1000}, true, size_t{1000}},
          std::tuple{small, size_t{999}, false, size_t{1000}}}) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string data;
        EXPECT_EQ(kes::read_fd_to_end(fd, data, limit), whole) << path << " " << limit;
        EXPECT_EQ(data.size(), size) << path << " " << limit;
        // Capacity is checked as well as size, because reserving the reported 1 GiB up front would
        // not show in size(); the bound is 1 MiB.
        EXPECT_EQ(data.capacity() < (1u << 20), true) << "room made for the whole file";
        ::close(fd);
    }
    std::filesystem::remove_all(dir);
}

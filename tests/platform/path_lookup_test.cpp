// DOS paths to host paths: the case forms tried before a directory is
// listed, and the directories remembered during a run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos.h"

namespace kes {
namespace {

namespace fs = std::filesystem;

// Checks that a DOS name, typed in whatever case, yields the host path spelled as on disk, and
// still does after directories change between two lookups. Each test gets a fresh directory that
// is both drive D and the current directory, builds entries in it and compares the lookups with
// the expected host paths. The rename tests depend on order: one lookup comes first so there is
// something to remember, then the tree changes, then the same name is asked again. The host file
// system must distinguish upper and lower case.
class PathLookup : public testing::Test {
protected:
    void SetUp() override {
        saved_ = fs::current_path();
        std::string tmpl = (fs::temp_directory_path() / "kes-lookup-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        // Symbolic links are resolved here because fs::current_path() reports a resolved path, and
        // the tests compare it with paths built from root_.
        root_ = fs::canonical(tmpl);
        fs::current_path(root_);
        dos_configure("D=" + root_.string());
    }
    void TearDown() override {
        // Leaves the directory before it is deleted; a test may have moved the process deeper into
        // it through dos_change_dir.
        fs::current_path(saved_);
        dos_configure("");
        fs::remove_all(root_);
    }
    static void touch(const fs::path& p) { std::ofstream(p) << "x"; }
    fs::path saved_, root_;
};

TEST_F(PathLookup, FindsTheSameEntriesFirstTimeAndFromMemory) {
    fs::create_directories(root_ / "Books" / "ann");
    fs::create_directories(root_ / "UPPER" / "Mixed Case");
    fs::create_directories(root_ / "caf\xC3\xA9");
    // Two directories whose names differ only in case, each holding a different file, so the
    // result shows which one was chosen.
    fs::create_directories(root_ / "twin");
    fs::create_directories(root_ / "TWIN");
    touch(root_ / "Books" / "ann" / "Ledger.Gl");
    touch(root_ / "twin" / "low");
    touch(root_ / "TWIN" / "UP");
    struct Case { const char* typed; fs::path host; };
    const Case cases[] = {
        {"D:\\BOOKS\\ANN\\LEDGER.GL", root_ / "Books" / "ann" / "Ledger.Gl"},  // found by listing
        {"d:\\books\\Ann\\ledger.gl", root_ / "Books" / "ann" / "Ledger.Gl"},
        {"D:\\Books\\ann\\Ledger.Gl", root_ / "Books" / "ann" / "Ledger.Gl"},  // exactly as on the host
        {"D:\\upper\\mixed case", root_ / "UPPER" / "Mixed Case"},
        {"D:\\BOOKS\\ANN\\NEW.TXT", root_ / "Books" / "ann" / "NEW.TXT"},     // still to be made
        {"D:\\CAF\x82", root_ / "caf\xC3\xA9"},                             // code page 437 form
        {"D:\\twin\\LOW", root_ / "twin" / "low"},                         // as typed wins
        {"D:\\TWIN\\UP", root_ / "TWIN" / "UP"},
        {"D:\\Twin\\UP", root_ / "TWIN" / "UP"},                           // then the upper-case form
        {"BOOKS\\..\\UPPER", root_ / "UPPER"},
    };
    // The second round repeats every name, so an answer helped by memory must equal the one found
    // first.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (round ? " (remembered)" : ""));
            EXPECT_EQ(dos_to_host(c.typed), c.host);
        }
    }
    // Only the last part of a name may be missing: NEW.TXT above gives a path, but a missing
    // directory in the middle gives none.
    EXPECT_EQ(dos_to_host("D:\\BOOKS\\NOWHERE\\X"), std::nullopt);
    EXPECT_EQ(dos_to_host("D:\\BOOKS\\ANN\\LEDGER.GL\\X"), std::nullopt);  // a file is no directory
    EXPECT_EQ(dos_change_dir("D:\\books\\ANN"), kDosOk);
    EXPECT_EQ(fs::current_path(), root_ / "Books" / "ann");
    EXPECT_EQ(dos_to_host("LEDGER.GL"), root_ / "Books" / "ann" / "Ledger.Gl");
}

TEST_F(PathLookup, ADirectoryRenamedDuringTheRunIsLookedUpAgain) {
    fs::create_directories(root_ / "Books" / "ann");
    touch(root_ / "Books" / "ann" / "LEDGER.GL");
    ASSERT_EQ(dos_to_host("D:\\BOOKS\\ANN\\LEDGER.GL"), root_ / "Books" / "ann" / "LEDGER.GL");
    // Looks the directory up through the file search as well, before anything is renamed.
    FindRecord f;
    ASSERT_EQ(dos_find_file(f, "D:\\BOOKS\\ANN\\*.GL", true), kDosOk);

    // the same DOS name, another host spelling
    fs::rename(root_ / "Books", root_ / "BOOKS");
    EXPECT_EQ(dos_to_host("D:\\BOOKS\\ANN\\LEDGER.GL"), root_ / "BOOKS" / "ann" / "LEDGER.GL");
    // Moves ann out, renames its parent and moves it back as Ann, so both levels change spelling
    // before the next lookup.
    fs::rename(root_ / "BOOKS" / "ann", root_ / "Ann");
    fs::rename(root_ / "BOOKS", root_ / "books");
    fs::rename(root_ / "Ann", root_ / "books" / "Ann");
    EXPECT_EQ(dos_to_host("D:\\BOOKS\\ANN\\LEDGER.GL"), root_ / "books" / "Ann" / "LEDGER.GL");
    EXPECT_EQ(dos_find_file(f, "D:\\BOOKS\\ANN\\*.GL", true), kDosOk);
    EXPECT_EQ(f.dir, root_ / "books" / "Ann");
    fs::rename(root_ / "books", root_ / "Books");
    // The first lookup after this rename is the directory change itself, so it has to notice the
    // new spelling without help from dos_to_host.
    EXPECT_EQ(dos_change_dir("D:\\BOOKS\\ANN"), kDosOk);
    EXPECT_EQ(fs::current_path(), root_ / "Books" / "Ann");
    fs::rename(root_ / "Books", root_ / "BOOKs");
    EXPECT_EQ(dos_to_host("D:\\BOOKS\\ANN\\."), root_ / "BOOKs" / "Ann");

    // gone under its old name, found under the new one
    fs::rename(root_ / "BOOKs", root_ / "Other");
    EXPECT_EQ(dos_to_host("D:\\BOOKS\\ANN\\LEDGER.GL"), std::nullopt);
    EXPECT_EQ(dos_change_dir("D:\\BOOKS\\ANN"), kDosPathNotFound);
    EXPECT_EQ(dos_to_host("D:\\OTHER\\ANN\\LEDGER.GL"), root_ / "Other" / "Ann" / "LEDGER.GL");
    // and a new directory under the old name
    fs::create_directories(root_ / "books" / "ann");
    // The new directory is empty, so this is the path a new file would get, no longer the ledger
    // now under Other.
    EXPECT_EQ(dos_to_host("D:\\BOOKS\\ANN\\LEDGER.GL"), root_ / "books" / "ann" / "LEDGER.GL");
}

TEST_F(PathLookup, ADirectoryNamedLastIsLookedUpAgainWhenGone) {
    fs::create_directories(root_ / "books" / "ann");
    ASSERT_EQ(dos_to_host("D:\\BOOKS\\ANN"), root_ / "books" / "ann");
    ASSERT_EQ(dos_to_host("D:\\BOOKS\\ANN"), root_ / "books" / "ann");  // remembered
    // renamed: found under its new spelling, not the remembered one
    fs::rename(root_ / "books" / "ann", root_ / "books" / "Ann");
    EXPECT_EQ(dos_to_host("D:\\BOOKS\\ANN"), root_ / "books" / "Ann");
    // replaced by a file of the same name: the file, as for any name
    fs::remove(root_ / "books" / "Ann");
    touch(root_ / "books" / "ANN");
    EXPECT_EQ(dos_to_host("D:\\BOOKS\\ANN"), root_ / "books" / "ANN");
    EXPECT_EQ(dos_to_host("D:\\BOOKS\\ANN\\X"), std::nullopt);
    // removed: the name as it would be made
    fs::remove(root_ / "books" / "ANN");
    // Typed as ann but expected as ANN: a name that matches nothing comes back in upper case.
    EXPECT_EQ(dos_to_host("D:\\BOOKS\\ann"), root_ / "books" / "ANN");
}

TEST_F(PathLookup, ManyEntriesBesideTheDirectory) {
    const fs::path crowd = root_ / "crowd";
    // Mixed case matches neither the typed, the upper-case nor the lower-case form, so the name
    // has to be found among the 20000 files.
    fs::create_directories(crowd / "Ledger Dir");
    fs::create_directories(crowd / "\xC3\xA9t\xC3\xA9");
    for (int i = 0; i < 20000; ++i) touch(crowd / ("file" + std::to_string(i) + ".dat"));
    touch(crowd / "Ledger Dir" / "BIG.GL");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(dos_to_host("D:\\CROWD\\LEDGER DIR\\BIG.GL"), crowd / "Ledger Dir" / "BIG.GL");
        EXPECT_EQ(dos_to_host("D:\\crowd\\ledger dir\\big.gl"), crowd / "Ledger Dir" / "BIG.GL");
        EXPECT_EQ(dos_to_host("D:\\CROWD\\\x82T\x82"), crowd / "\xC3\xA9t\xC3\xA9");
        EXPECT_EQ(dos_to_host("D:\\CROWD\\FILE19999.DAT"), crowd / "file19999.dat");
        // The files end at 19999, so this name is one past the last and comes back as a new
        // upper-case name.
        EXPECT_EQ(dos_to_host("D:\\CROWD\\FILE20000.DAT"), crowd / "FILE20000.DAT");
    }
    EXPECT_EQ(host_to_dos(crowd / "Ledger Dir"), "D:\\CROWD\\LEDGER DIR");
}

}  // namespace
}  // namespace kes

// Host directories as ordinary Linux machines have them: the system must
// take its own default path as it stands and keep the whole directory.
#include <gtest/gtest.h>

#include "console/messages.h"
#include "console/trap.h"
#include "ledger/store.h"
#include "main/rules.h"
#include "platform/dos.h"
#include "platform/errors.h"
#include "tests/support/script_run.h"

using namespace kestest;

namespace {

bool screen_has(const Snapshot& s, const std::string& text) { return s.screen().find(text) != std::string::npos; }

// Keys that take the default path, name a new ledger and set it up.
const std::string kCreate =
    "{snap}{Enter}{snap}BOOKS{Enter}Household accounts{Enter}{Enter}12-31-93{Enter}  {snap}";

}  // namespace

TEST(HostPaths, HomeDirectoriesAsHostsNameThem) {
    struct Case { const char* home; const char* shown; };
    const Case cases[] = {
        {"my books/home", "C:\\MY BOOKS\\HOME"},       // a sibling "my" exists too
        {"books.2026", "C:\\BOOKS.2026"},
        {"src/kestrel-1.0+git~1", "C:\\SRC\\KESTREL-1.0+GIT~1"},
        {"caf\xC3\xA9 b\xC3\xBC" "cher", "C:\\CAF\xC3\xA9 B\xC3\xBC" "CHER"},  // shown as code page 437 glyphs
        {"kestrel books of the household/fiscal year 2026-2027/main ledger",  // 67 characters as shown: more than the field
         "C:\\KESTREL BOOKS OF THE HOUSEHOLD\\FISCAL YEAR 2026-2027\\MAIN LEDGER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        TempDir root;
        const fs::path home = root.path / c.home;
        fs::create_directories(home);
        fs::create_directories(root.path / "my");
        const RunResult r = run_script(bin_dir() / "KESTRL", home, kCreate, {{"KESTREL_DRIVES", "C=" + root.path.string()}});
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_EQ(r.snaps.size(), 4u) << r.stderrText;
        // the default is the whole directory; Enter takes it as it stands
        const std::string shown = c.shown;
        const std::size_t cells = [&] {
            std::size_t n = 0;
            for (unsigned char ch : shown) n += (ch & 0xC0) != 0x80;
            return n;
        }();
        if (cells <= 50) {
            EXPECT_EQ(r.snaps[0].text(2, 23, 1 + cells), "[" + shown) << r.snaps[0].screen();
        } else {
            // longer than the field: its first 50 characters show
            EXPECT_EQ(r.snaps[0].text(2, 23, 52), "[" + shown.substr(0, 50) + "]") << r.snaps[0].screen();
        }
        EXPECT_FALSE(screen_has(r.snaps[1], "INVALID PATH")) << r.snaps[1].screen();
        EXPECT_FALSE(screen_has(r.snaps[1], "PATH NOT FOUND")) << r.snaps[1].screen();
        const std::string title = "LEDGERS ON FILE IN " + shown;
        if (title.size() <= 79) {
            EXPECT_TRUE(screen_has(r.snaps[1], title)) << r.snaps[1].screen();
        } else {  // the middle of the directory gives way
            EXPECT_EQ(r.snaps[1].text(3, 1, 80), kes::fit_middle(title, 79) + " ");
            EXPECT_EQ(r.snaps[1].text(3, 68, 12), "\\MAIN LEDGER");
        }
        EXPECT_TRUE(screen_has(r.snaps[3], "MAIN MENU")) << r.snaps[3].screen();
        // everything was written in the home directory itself
        EXPECT_TRUE(fs::exists(home / "KEST.DAT"));
        EXPECT_TRUE(fs::exists(home / "BOOKS.GL"));
        EXPECT_TRUE(fs::is_empty(root.path / "my"));
        kes::LedgerFiles F;
        F.open(home, "BOOKS", kes::LedgerFiles::Mode::ReadOnly);
        EXPECT_EQ(F.read_header().title, "Household accounts");
    }
}

TEST(HostPaths, TypedPathsMayNameHostDirectoriesAsTheyAre) {
    TempDir root;
    fs::create_directories(root.path / "my books" / "v1.0");
    fs::create_directories(root.path / "caf\xC3\xA9");
    fs::create_directories(root.path / "plain");
    kes::dos_configure("C=" + root.path.string());
    auto exists = [](const std::string& p) {
        const auto h = kes::dos_to_host(p);
        std::error_code ec;
        return h && fs::is_directory(*h, ec);
    };
    struct Case { const char* typed; bool keepSpaces; int message; const char* path; };
    const Case cases[] = {
        {"c:\\my books\\v1.0", true, 0, "C:\\MY BOOKS\\V1.0"},
        {"C:\\MY BOOKS\\V1.0", false, 34, ""},   // spaces gone: no such host directory, DOS rule
        {"c:\\plain\\v1.0", false, 34, ""},       // a dot in a name that is not on the host
        {"c:\\caf\x82", false, 0, "C:\\CAF\x82"},  // the code page 437 form of a host name
        {"cplain", false, 0, "C:\\PLAIN"},
        {"1:\\plain", false, 33, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const kes::TypedPath tp = kes::normalize_typed_path(c.typed, exists, c.keepSpaces);
        EXPECT_EQ(tp.message, c.message);
        if (c.message == 0) {
            EXPECT_EQ(tp.path, c.path);
            EXPECT_TRUE(exists(tp.path));
        }
    }
    // without the host the DOS rule alone decides
    EXPECT_EQ(kes::normalize_typed_path("c:\\my books\\v1.0", {}, true).message, kes::kMsgInvalidPath);
    // the DOS form of a non-ASCII name, and back
    EXPECT_EQ(kes::host_to_dos(root.path / "caf\xC3\xA9"), "C:\\CAF\x82");
    EXPECT_EQ(kes::dos_to_host("C:\\CAF\x82"), root.path / "caf\xC3\xA9");
    EXPECT_EQ(kes::dos_component("\xE2\x82\xAC" "uro\xFF"), "?URO?");  // no glyph; a stray byte
    kes::dos_configure("");
}

TEST(HostPaths, LongTextsKeepBothEndsOrWrap) {
    EXPECT_EQ(kes::fit_middle("C:\\SHORT.GL", 20), "C:\\SHORT.GL");
    const std::string f = kes::fit_middle("C:\\" + std::string(100, 'A') + "\\BOOKS.GL", 30);
    EXPECT_EQ(f.size(), 30u);
    EXPECT_EQ(f.substr(0, 4), "C:\\A");
    EXPECT_EQ(f.substr(f.size() - 9), "\\BOOKS.GL");
    EXPECT_NE(f.find("..."), std::string::npos);
    // a disk error naming a long file: the whole message and its prompt show
    kes::dos_configure("C=/");
    const std::string file = "/" + std::string(90, 'd') + "/REPORT.TXT";
    for (auto form : {kes::TrapForm::Reports, kes::TrapForm::Accounts}) {
        kes::install_error_trap(form == kes::TrapForm::Reports ? "KESTRLC3.OVL" : "KESTRLC2.OVL", form);
        const std::string t = kes::recoverable_error_text(kes::DosError(53, 12, file, "not found"));
        SCOPED_TRACE(t);
        EXPECT_LE(t.size(), 79u);
        EXPECT_NE(t.find("REPORT.TXT NOT FOUND."), std::string::npos);
        EXPECT_TRUE(t.ends_with(form == kes::TrapForm::Reports ? " PRESS ANY KEY." : " PRESS <Enter>"));
    }
    kes::dos_configure("");
    const auto lines = kes::wrap_text("one two three " + std::string(12, 'x'), 10);
    EXPECT_EQ(lines, (std::vector<std::string>{"one two", "three", "xxxxxxxxxx", "xx"}));
}

TEST(HostPaths, MakeRunInACheckoutWhosePathHasSpaces) {
    // the Makefile in a checkout "my work/kestrel 1.0", with a stand-in
    // cmake (the build itself is not what is tried here) and a stand-in
    // KESTRL that notes where it was started
    TempDir root;
    const fs::path checkout = root.path / "my work" / "kestrel 1.0";
    fs::create_directories(checkout / "build" / "bin");
    fs::create_directories(root.path / "tools");
    fs::copy_file(fs::path(KES_SOURCE_DIR) / "Makefile", checkout / "Makefile");
    write_file(checkout / "build" / "Makefile", "");
    write_file(root.path / "tools" / "cmake", "#!/bin/sh\nexit 0\n");
    write_file(checkout / "build" / "bin" / "KESTRL", "#!/bin/sh\npwd > ../started.txt\n");
    fs::permissions(root.path / "tools" / "cmake", fs::perms::owner_all);
    fs::permissions(checkout / "build" / "bin" / "KESTRL", fs::perms::owner_all);
    const std::string cmd = "cd '" + checkout.string() + "' && PATH='" + (root.path / "tools").string() +
                            "':/usr/bin:/bin make -s run >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(read_file(checkout / "started.txt"), (checkout / "home").string() + "\n");
    // nothing was made beside the checkout or in its parent
    EXPECT_EQ(std::distance(fs::directory_iterator(root.path / "my work"), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(root.path / "my"));
}

TEST(HostPaths, AHomeOutsideEveryDriveGetsADriveOfItsOwn) {
    // C: stands for another tree: the run still starts in its own directory
    TempDir home, other;
    const RunResult r = run_script(bin_dir() / "KESTRL", home.path, "{snap}{Enter}BOOKS{Enter}{snap}",
                                   {{"KESTREL_DRIVES", "C=" + other.path.string()}});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 3u);
    EXPECT_EQ(r.snaps[0].text(2, 23, 5), "[D:  ") << r.snaps[0].screen();
    EXPECT_TRUE(fs::exists(home.path / "KEST.DAT"));
    EXPECT_TRUE(fs::is_empty(other.path));
}

TEST(HostPaths, ReportFileGoesToTheLedgerDirectoryAsTheHostNamesIt) {
    TempDir root;
    const fs::path home = root.path / "my books.v1";
    fs::create_directories(home);
    fs::create_directories(root.path / "my");
    const std::map<std::string, std::string> env{{"KESTREL_DRIVES", "C=" + root.path.string()},
                                                 {"KESTREL_CLOCK", "2026-01-20 10:00:00"}};
    ASSERT_EQ(run_script(bin_dir() / "KESTRL", home, "{Enter}BOOKS{Enter}Household accounts{Enter}{Enter}12-31-26{Enter}  X", env).status, 0);
    // REPORTS, output to a disk file, the trial balance of January, the
    // directory offered, file TB
    const RunResult r = run_script(bin_dir() / "KESTRL", home, "{Enter}BOOKS{Enter} R{F10}{F10}TJ{snap}{Enter}TB{Enter}{Enter}{snap}", env);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_GE(r.snaps.size(), 1u);
    EXPECT_NE(r.snaps[0].screen().find("C:\\MY BOOKS.V1"), std::string::npos) << r.snaps[0].screen();
    EXPECT_TRUE(fs::exists(home / "TB.TXT")) << r.snaps.back().screen();
    EXPECT_TRUE(fs::is_empty(root.path / "my"));
}

TEST(HostPaths, TypedPathWithAccentsAndSpacesReachesTheHostDirectory) {
    // accented letters typed in UTF-8 and spaces, in a path and in a title
    TempDir root;
    const fs::path home = root.path / "home";
    const fs::path books = root.path / "Caf\xC3\xA9 \xC3\x85ngstr\xC3\xB6m" / "my books";
    fs::create_directories(home);
    fs::create_directories(books);
    const std::string keys = "{End}{BS}{BS}{BS}{BS}Caf\xC3\xA9 \xC3\x85ngstr\xC3\xB6m\\my books{snap}{Enter}{snap}"
                             "BOOKS{Enter}Caf\xC3\xA9 t\xC3\xAAte{Enter}{Enter}12-31-26{Enter}  {snap}";
    const RunResult r = run_script(bin_dir() / "KESTRL", home, keys, {{"KESTREL_DRIVES", "C=" + root.path.string()}});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.snaps.size(), 4u) << r.stderrText;
    // shown as typed
    EXPECT_EQ(r.snaps[0].text(2, 23, 27), "[C:\\Caf\xC3\xA9 \xC3\x85ngstr\xC3\xB6m\\my books ") << r.snaps[0].screen();
    EXPECT_FALSE(screen_has(r.snaps[1], "PATH NOT FOUND")) << r.snaps[1].screen();
    EXPECT_FALSE(screen_has(r.snaps[1], "INVALID PATH")) << r.snaps[1].screen();
    EXPECT_TRUE(screen_has(r.snaps[1], "LEDGERS ON FILE IN C:\\CAF\xC3\xA9 \xC3\x85NGSTR\xC3\xB6M\\MY BOOKS"))
        << r.snaps[1].screen();
    EXPECT_TRUE(screen_has(r.snaps[2], "MAIN MENU")) << r.snaps[2].screen();
    // the ledger is in the host directory, its title in code page 437
    EXPECT_TRUE(fs::exists(books / "BOOKS.GL"));
    EXPECT_FALSE(fs::exists(home / "BOOKS.GL"));
    kes::LedgerFiles F;
    F.open(books, "BOOKS", kes::LedgerFiles::Mode::ReadOnly);
    EXPECT_EQ(F.read_header().title, "Caf\x82 t\x88te");
    // and the menu shows it as typed
    EXPECT_TRUE(screen_has(r.snaps[2], "Caf\xC3\xA9 t\xC3\xAAte")) << r.snaps[2].screen();
}

TEST(HostPaths, MakeRunOnAHomeWithoutLedgerPointsToMakeDemo) {
    // stand-ins for cmake and KESTRL, as above
    TempDir root;
    const fs::path checkout = root.path / "kestrel";
    fs::create_directories(checkout / "build" / "bin");
    fs::create_directories(root.path / "tools");
    fs::copy_file(fs::path(KES_SOURCE_DIR) / "Makefile", checkout / "Makefile");
    write_file(checkout / "build" / "Makefile", "");
    write_file(root.path / "tools" / "cmake", "#!/bin/sh\nexit 0\n");
    write_file(checkout / "build" / "bin" / "KESTRL", "#!/bin/sh\nexit 0\n");
    fs::permissions(root.path / "tools" / "cmake", fs::perms::owner_all);
    fs::permissions(checkout / "build" / "bin" / "KESTRL", fs::perms::owner_all);
    const std::string cmd = "cd " + shell_quote(checkout) + " && PATH=" + shell_quote(root.path / "tools") +
                            ":/usr/bin:/bin make -s run 2>&1";
    CommandResult r = run_command(cmd);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("There is no ledger in ./home yet"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\"make demo\""), std::string::npos) << r.output;
    // a ledger there, in any case of its name: nothing said
    write_file(checkout / "home" / "books.gl", "");
    r = run_command(cmd);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("make demo"), std::string::npos) << r.output;
}

// The command-line tools' arguments: a wrong word ends with status 2 and
// the usage on standard error, nothing on standard output; --help answers on
// standard output with status 0; a failure names itself on standard error
// with the status the manual lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/script_run.h"

namespace fs = std::filesystem;

namespace {

// One command line: the program's file name in the bin directory and the words after it. The same
// name is expected in the usage text.
struct Case {
    const char* tool;
    std::vector<std::string> args;
};

// The brackets keep an empty argument visible in a failure trace: kestrel with an empty home reads
// "kestrel [--home] []".
std::string describe(const Case& c) {
    std::string s = c.tool;
    for (const auto& a : c.args) s += " [" + a + "]";
    return s;
}

}  // namespace

TEST(ToolArguments, WrongArgumentsShowTheUsageOnStandardError) {
    // DIR, NAME and S.csv are never created, because the words must be refused before they are
    // used. The list covers missing and surplus words, unknown or misspelt options, options
    // lacking their value, and values of the wrong form. The twenty-digit skip count does not fit
    // a 64-bit integer, and ";;" is two characters where a separator is asked for.
    const std::vector<Case> cases = {
        {"ledgercheck", {}},
        {"ledgercheck", {"DIR"}},
        {"ledgercheck", {"DIR", "NAME", "MORE"}},
        {"ledgercheck", {"--bogus", "DIR", "NAME"}},
        {"ledgerrepair", {"DIR"}},
        {"ledgerrepair", {"DIR", "NAME", "--drop-all"}},
        {"ledgerrepair", {"-x", "DIR", "NAME"}},
        {"ledgerjournal", {"DIR"}},
        {"ledgerjournal", {"DIR", "NAME", "-o"}},
        {"ledgerjournal", {"DIR", "NAME", "--home"}},
        {"ledgerjournal", {"DIR", "NAME", "--output", "x"}},
        {"ledgerimport", {"DIR", "NAME", "S.csv"}},
        {"ledgerimport", {"DIR", "NAME", "--bank", "801"}},
        {"ledgerimport", {"DIR", "NAME", "S.csv", "--bank"}},
        {"ledgerimport", {"DIR", "NAME", "S.csv", "--bank", "801", "--skip", "two"}},
        {"ledgerimport", {"DIR", "NAME", "S.csv", "--bank", "801", "--skip", "99999999999999999999"}},
        {"ledgerimport", {"DIR", "NAME", "S.csv", "--bank", "801", "--separator", ";;"}},
        {"ledgerimport", {"DIR", "NAME", "S.csv", "--bank", "801", "--aply"}},
        {"kestrel-demo", {"ONE", "TWO"}},
        {"kestrel-demo", {"--bogus"}},
        {"kestrel", {"--bogus"}},
        {"kestrel", {"somewhere"}},
        {"kestrel", {"--home", ""}},
        {"kestrel", {"--home"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c));
        const kestest::ProgramResult r = kestest::run_program(kestest::bin_dir() / c.tool, c.args);
        // Status 2 alone does not prove a usage error, since ledgercheck also ends with it when it
        // refuses a ledger. The usage text checked below tells the two apart.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(std::string("usage: ") + c.tool), std::string::npos) << r.err;
    }
}

TEST(ToolArguments, HelpAnswersOnStandardOutput) {
    for (const char* tool : {"ledgercheck", "ledgerrepair", "ledgerjournal", "ledgerimport", "kestrel-demo", "kestrel"}) {
        for (const char* word : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(tool) + " " + word);
            const kestest::ProgramResult r = kestest::run_program(kestest::bin_dir() / tool, {word});
            EXPECT_EQ(r.status, 0);
            // rfind with position 0 matches only at the very start, so nothing may be printed
            // ahead of the usage.
            EXPECT_EQ(r.out.rfind(std::string("usage: ") + tool, 0), 0u) << r.out;
            EXPECT_EQ(r.err, "");
        }
    }
}

// A failure of the work itself: the reason on standard error, standard
// output empty, the documented status.
TEST(ToolArguments, FailuresGoToStandardErrorWithTheirStatus) {
    kestest::TempDir d;
    const std::string dir = d.path.string();
    // An ordinary file where a directory is expected. It serves twice: as the directory given to
    // ledgerrepair, and as the parent of a directory that kestrel-demo cannot create.
    kestest::write_file(d.path / "plain file", "x");
    struct Failure {
        Case run;
        int status;
        const char* says;
    };
    // The statuses differ by tool: a missing ledger is 2 for ledgercheck and ledgerrepair but 1
    // for ledgerjournal. The text column is searched for anywhere in the error output, so it holds
    // only the telling part of the message.
    const std::vector<Failure> cases = {
        {{"ledgercheck", {dir, "NONE"}}, 2, "LEDGER REFUSED"},
        {{"ledgerrepair", {(d.path / "plain file").string(), "NONE"}}, 2, "is not a directory"},
        {{"ledgerrepair", {dir, "NONE"}}, 2, "no ledger NONE"},
        {{"ledgerjournal", {dir, "NONE"}}, 1, "ledgerjournal: "},
        {{"ledgerimport", {dir, "NONE", (d.path / "missing.csv").string(), "--bank", "801"}}, 1, "cannot be read"},
        {{"kestrel-demo", {(d.path / "plain file" / "sub").string()}}, 1, "kestrel-demo: "},
    };
    for (const Failure& f : cases) {
        SCOPED_TRACE(describe(f.run));
        const kestest::ProgramResult r = kestest::run_program(kestest::bin_dir() / f.run.tool, f.run.args);
        EXPECT_EQ(r.status, f.status);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(f.says), std::string::npos) << r.err;
    }
}

// Options may stand before or after the directory and name, in the
// --name=value form too, and "--" ends them so a name may start with "-".
TEST(ToolArguments, OptionsAnywhereAndTheEndOfOptions) {
    kestest::TempDir d;
    const std::string dir = d.path.string();
    // No ledger called "-NONE" exists, so the run fails either way with status 2. The refusal
    // being present and the usage absent shows that the word after "--" was taken as a name, not
    // as an option.
    const kestest::ProgramResult before = kestest::run_program(kestest::bin_dir() / "ledgercheck", {"--", dir, "-NONE"});
    EXPECT_EQ(before.status, 2);
    EXPECT_NE(before.err.find("LEDGER REFUSED"), std::string::npos) << before.err;
    EXPECT_EQ(before.err.find("usage:"), std::string::npos) << before.err;
    // One option stands before the directory and one after the name. The ledger is missing, so
    // status 1 instead of 2 shows that the arguments were accepted and the work itself failed.
    const kestest::ProgramResult home =
        kestest::run_program(kestest::bin_dir() / "ledgerjournal", {"--home=" + dir, dir, "NONE", "-o", dir + "/j"});
    EXPECT_EQ(home.status, 1);
    EXPECT_EQ(home.err.find("usage:"), std::string::npos) << home.err;
    // The failed run must not leave an output file behind.
    EXPECT_FALSE(fs::exists(d.path / "j"));
}

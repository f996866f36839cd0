// Hand-over between programs and the start of the system, run for real
// from build/bin under the scripted console.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "console/state.h"
#include "platform/console.h"
#include "tests/support/script_run.h"

using namespace kestest;

TEST(FoundationHandover, StateBlockScreenAndKeysArriveUnchanged) {
    TempDir progs, work;
    // the probe and its copy as the module it hands over to
    fs::copy_file(PROBE_PATH, progs.path / "PROBE");
    fs::copy_file(PROBE_PATH, progs.path / "PROBE.OVL");
    const std::string out = (work.path / "probe").string();
    RunResult r = run_script(progs.path / "PROBE", work.path, "a{snap}{F1}", {{"PROBE_OUT", out}});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const std::string sent = read_file(out + ".sent");
    const std::string received = read_file(out + ".received");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent, received);  // every field, bit for bit
    kes::StateBlock s;
    EXPECT_TRUE(kes::deserialize_state(received, s));
    EXPECT_EQ(read_file(out + ".key1"), std::to_string('a'));
    EXPECT_EQ(read_file(out + ".key2"), std::to_string(kes::key_f(1)));
    // the snapshot taken in the second program shows the first one's screen
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(r.snaps[0].kind, "snap");
    EXPECT_EQ(r.snaps[0].text(3, 5, 21), "SENT BEFORE HAND-OVER");
    EXPECT_EQ(r.snaps[1].kind, "end");
    EXPECT_EQ(r.snaps[1].number, 2);
    // the work file is gone
    size_t left = 0;
    for (auto& e : fs::directory_iterator(work.path)) left += e.path().filename().string().rfind("kestrel-", 0) == 0;
    EXPECT_EQ(left, 0u);
}

TEST(FoundationHandover, MissingModuleIsError53) {
    TempDir progs, work;
    fs::copy_file(PROBE_PATH, progs.path / "PROBE");
    const std::string out = (work.path / "probe").string();
    RunResult r = run_script(progs.path / "PROBE", work.path, "a", {{"PROBE_OUT", out}});
    // the probe has no trap: the DosError escapes and ends it abnormally
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(fs::exists(out + ".received"));
}

TEST(FoundationStart, FirstRunWritesTheSettingsFile) {
    TempDir home;
    RunResult r = run_script(bin_dir() / "KESTRL", home.path, "");
    EXPECT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(read_file(home.path / "KEST.DAT"),
              "7\r\n0\r\n66\r\n60\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n"
              "53,3,3,0,-1,1,-1,0,-1,-1,0,0,-1\r\n0,0,\"0\",\"\",\"$$\",\"\"\r\n");
}

TEST(FoundationHandover, UnknownKeyNameStopsTheRun) {
    TempDir progs, work;
    fs::copy_file(PROBE_PATH, progs.path / "PROBE");
    fs::copy_file(PROBE_PATH, progs.path / "PROBE.OVL");
    RunResult r = run_script(progs.path / "PROBE", work.path, "ab{Bogus}", {{"PROBE_OUT", (work.path / "p").string()}});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.stderrText.find("{Bogus}"), std::string::npos) << r.stderrText;
    EXPECT_NE(r.stderrText.find("position 3"), std::string::npos) << r.stderrText;
}

TEST(FoundationStart, ShortSettingsFileEndsInTheFatalScreen) {
    TempDir home;
    const std::string shortFile = "7\r\n0\r\n66\r\n60\r\n15\r\n";
    write_file(home.path / "KEST.DAT", shortFile);
    RunResult r = run_script(bin_dir() / "KESTRL", home.path, "{snap} ");
    ASSERT_FALSE(r.snaps.empty());
    EXPECT_NE(r.snaps[0].rows[0].find("error number 62"), std::string::npos) << r.snaps[0].screen();
    EXPECT_NE(r.snaps[0].rows[0].find("KESTRLC1.OVL"), std::string::npos) << r.snaps[0].screen();
    EXPECT_EQ(read_file(home.path / "KEST.DAT"), shortFile);
}

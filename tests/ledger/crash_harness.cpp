/*
 * Drives an operation in forked children, ended by a write hook at a chosen step, and judges the
 * directory each one leaves. run_crash_case takes the views before and after in its own process,
 * learns the number of steps from count_steps, picks stops with stops_for, then prepares, forks
 * and views once per stop. The step counters are set in the child after the fork, so the parent's
 * copies stay as they were. A child reports by exit status: 0 when stopped, 3 when the operation
 * ran through.
 */
#include "crash_harness.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "ledger/newset.h"
#include "ledger/store.h"
#include "platform/hostfs.h"
#include "tests/support/test_ledger.h"

namespace kes::test {

namespace {

namespace fs = std::filesystem;

// Steps count from 1, so the -1 set by count_steps matches no step and lets the operation run
// through.
int g_stopAt = 0;
int g_steps = 0;
int g_countFd = -1;

// _exit ends the child at once, with no destructors, exit handlers or flushing of buffered
// streams, so the directory keeps only what had reached it before this step.
void stop_hook(const char*) {
    if (++g_steps == g_stopAt) _exit(0);
}

void fresh(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
}

// The operation's write steps, counted in a child of their own.
int count_steps(const CrashCase& c, const fs::path& dir) {
    fresh(dir);
    c.prepare(dir);
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        close(fds[0]);
        g_countFd = fds[1];
        g_stopAt = -1;
        g_steps = 0;
        fault_injection::set_write_hook(stop_hook);
        c.operate(dir);
        fault_injection::set_write_hook(nullptr);
        const std::string n = std::to_string(g_steps);
        if (write(g_countFd, n.data(), n.size()) < 0) _exit(4);
        _exit(3);
    }
    // The parent must give up its own write end, or the read loop below would never see the end of
    // the pipe.
    close(fds[1]);
    std::string out;
    char buf[64];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 3 || out.empty()) return -1;
    return std::stoi(out);
}

// Every stop when there are few; else the first steps, a spread over the
// middle and every one of the last, where files are put in place.
std::vector<int> stops_for(int total) {
    std::set<int> s;
    if (total <= 400) {
        for (int i = 1; i <= total + 1; ++i) s.insert(i);
    } else {
        for (int i = 1; i <= 3; ++i) s.insert(i);
        // Reached only above 400 steps, so total / 8 is at least 50 and the loop moves on. With
        // 1000 steps it adds 1, 126, 251 up to 876, and the next loop adds 980 to 1001.
        for (int i = 1; i < total; i += total / 8) s.insert(i);
        for (int i = total - 20; i <= total + 1; ++i) s.insert(i);
    }
    return {s.begin(), s.end()};
}

// The temporary files in dir (NAME.EXT.$$$ and the like), by name.
std::string temporaries_in(const fs::path& dir) {
    std::string names;
    for (auto& e : fs::directory_iterator(dir)) {
        const std::string f = e.path().filename().string();
        if (f.size() > 4 && f.compare(f.size() - 4, 4, ".$$$") == 0) names += f + " ";
    }
    return names;
}

}  // namespace

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ledger_view(const fs::path& dir, const std::string& name) {
    LedgerFiles F;
    OpenLedger L;
    OpenOptions o;
    o.sync = false;
    try {
        const OpenSummary sum = open_ledger_files(dir, name, F, L, o);
        if (!sum.copyMode) {
            const std::string faults = join(check_ledger(F, L));
            if (!faults.empty()) return "FAULT: " + faults;
        }
    } catch (const std::exception& e) {
        return std::string("FAULT: ") + e.what();
    }
    F.close();
    std::string v;
    for (int i = 0; i < 6; ++i) {
        const auto p = find_ci(dir, name + ledger_extension(static_cast<LedgerFile>(i)));
        v += std::string(ledger_extension(static_cast<LedgerFile>(i))) + ":" + (p ? bytes_of(*p) : "<none>") + "\n";
    }
    return v;
}

std::string new_set_view(const fs::path& dir, const std::string& name) {
    // Recovery comes first, as the loop below reports what is still named NAME. without a ledger.
    // The name must be in upper case, since only the file names are folded.
    recover_new_ledger_sets(dir);
    if (ledger_exists(dir, name)) return ledger_view(dir, name);
    for (auto& e : fs::directory_iterator(dir))
        if (upper_ascii(e.path().filename().string()).rfind(name + ".", 0) == 0)
            return "FAULT: " + e.path().filename().string() + " of no ledger";
    return "<no ledger " + name + ">";
}

void run_crash_case(const CrashCase& c) {
    SCOPED_TRACE(c.name);
    TempDir work, scratch;
    const fs::path dir = work.path / "run";
    // the views before and after, with the states between
    fresh(dir);
    c.prepare(dir);
    const std::string before = c.view(dir);
    fresh(dir);
    // Prepared again, since a view opens the ledger and may change its files.
    c.prepare(dir);
    c.operate(dir);
    const std::string after = c.view(dir);
    ASSERT_EQ(before.rfind("FAULT", 0), std::string::npos) << before;
    ASSERT_EQ(after.rfind("FAULT", 0), std::string::npos) << after;
    ASSERT_NE(before, after) << "the operation changes nothing";
    std::set<std::string> allowed{before, after};
    if (c.between) {
        fresh(scratch.path);
        for (const std::string& v : c.between(scratch.path)) allowed.insert(v);
    }

    const int total = count_steps(c, dir);
    ASSERT_GT(total, 0);
    int sawBefore = 0, sawAfter = 0;
    for (const int stop : stops_for(total)) {
        fresh(dir);
        c.prepare(dir);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            g_stopAt = stop;
            g_steps = 0;
            fault_injection::set_write_hook(stop_hook);
            c.operate(dir);
            _exit(3);  // ran to the end without being stopped
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "stop " << stop;
        const bool completed = WEXITSTATUS(status) == 3;
        // Also holds the operation to the same number of steps on each run: with 40 steps, stop 40
        // must end the child early and stop 41 must not.
        EXPECT_EQ(completed, stop > total) << "stop " << stop << " of " << total;
        const std::string v = c.view(dir);
        if (c.viewClearsTemporaries) {
            EXPECT_EQ(temporaries_in(dir), "") << "stop " << stop << " of " << total << ": left after the next open";
        }
        EXPECT_TRUE(allowed.count(v)) << "stop " << stop << " of " << total << " leaves: " << v.substr(0, 300);
        if (v == before) ++sawBefore;
        if (v == after) ++sawAfter;
        if (completed) {
            EXPECT_EQ(v, after) << "stop " << stop;
        }
    }
    // One outcome alone would mean that the stops never crossed the point where the change takes
    // hold.
    EXPECT_GT(sawBefore, 0);
    EXPECT_GT(sawAfter, 0);
}

}  // namespace kes::test

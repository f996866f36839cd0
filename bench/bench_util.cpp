/*
 * Starts programs as child processes, measures each start's wall time, peak memory and exit
 * status, and repeats such starts to get medians that can be compared. environment and pointers
 * build the argument and environment arrays that spawn hands to execve, and spawn returns a
 * Sample. run_rounds drives Scenario objects through their callbacks and collects the samples in
 * them; ratio and any_failed read the result afterwards. A failure stays recorded in the Scenario,
 * so one bad run spoils its figure.
 */
#include "bench/bench_util.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

extern char** environ;

namespace kes::bench {

const fs::path& bin_dir() {
    static const fs::path bin = KES_BIN_DIR;
    return bin;
}

std::vector<std::string> environment(const std::vector<std::pair<std::string, std::string>>& set) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        const std::string name = v.substr(0, v.find('='));
        bool over = false;
        // A variable named in set is dropped here whatever its new value; the loop below adds it
        // back unless the value is "-".
        for (const auto& s : set) over = over || s.first == name;
        if (!over) out.push_back(v);
    }
    for (const auto& s : set)
        if (s.second != "-") out.push_back(s.first + "=" + s.second);
    return out;
}

// The pointers lead into the strings of v, so v must outlive the result and stay unchanged; execve
// needs the closing null.
std::vector<char*> pointers(std::vector<std::string>& v) {
    std::vector<char*> p;
    for (auto& s : v) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

Sample spawn(std::vector<std::string> argv, std::vector<std::string> env, const fs::path& cwd, const fs::path& out) {
    auto av = pointers(argv);
    auto ev = pointers(env);
    Sample s;
    const auto t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child leaves through _exit so that it does not flush stdio buffers inherited from
        // the parent; 120 marks a failed chdir, 127 a failed exec.
        if (::chdir(cwd.c_str()) != 0) ::_exit(120);
        const int null = ::open("/dev/null", O_RDWR);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(null, 0);
        ::dup2(o, 1);
        ::close_range(3, ~0U, 0);
        ::execve(av[0], av.data(), ev.data());
        ::_exit(127);
    }
    int st = 0;
    struct rusage ru {};
    ::wait4(pid, &st, 0, &ru);
    s.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    s.rssKiB = ru.ru_maxrss;
    // Death by a signal becomes 128 plus its number, so signal 9 gives 137 and counts as a
    // failure.
    s.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // An even count takes the upper middle value: of 1, 2, 3, 4 it is 3.
    return v.empty() ? 0 : v[v.size() / 2];
}

void write_file(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool has_size(const fs::path& p, std::uintmax_t size) {
    std::error_code ec;
    return fs::file_size(p, ec) == size && !ec;
}

std::vector<std::string> script_env(const fs::path& keys) {
    return environment({{"KESTREL_CONSOLE", "script"}, {"KESTREL_KEYS", keys.string()},
                        {"KESTREL_SCREEN", "/dev/null"}, {"KESTREL_CLOCK", "2026-03-15 09:05:00"}});
}

void run_rounds(std::vector<Scenario>& sc, int rounds, unsigned seed, bool warmUp,
                const std::function<void()>& before) {
    auto once = [&](Scenario& s, bool timed) {
        s.prepare();
        if (before) before();
        const Sample r = s.run();
        // failed is not reset, so a bad warm-up run counts too.
        if (r.status != 0 || !s.check()) s.failed = true;
        if (timed) {
            s.ms.push_back(r.ms);
            s.rssKiB = std::max(s.rssKiB, r.rssKiB);
        }
    };
    if (warmUp)
        for (auto& s : sc) once(s, false);
    std::vector<size_t> order(sc.size());
    for (size_t j = 0; j < order.size(); ++j) order[j] = j;
    std::mt19937 shuffler(seed);
    for (int i = 0; i < rounds; ++i) {
        std::shuffle(order.begin(), order.end(), shuffler);
        for (size_t j : order) once(sc[j], true);
    }
}

std::string ratio(const Scenario& a, const Scenario& b) {
    if (a.failed || b.failed || a.ms.empty() || b.ms.empty() || b.median_ms() <= 0) return "FAILED";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", a.median_ms() / b.median_ms());
    return buf;
}

bool any_failed(const std::vector<Scenario>& sc) {
    for (const auto& s : sc)
        if (s.failed) return true;
    return false;
}

}  // namespace kes::bench

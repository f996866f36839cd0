// What the whole-process figures of the benchmark share: starting a
// program and timing it, the environment, medians, and figures taken in
// turn over shuffled rounds.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kes::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// the build's bin directory: the programs, the tools and the floor programs
const fs::path& bin_dir();

struct Sample {
    double ms = 0;
    long rssKiB = 0;
    int status = -1;
};

// The environment of this process with the given variables set over it
// (and those named with a value of "-" removed).
std::vector<std::string> environment(const std::vector<std::pair<std::string, std::string>>& set);
std::vector<char*> pointers(std::vector<std::string>& v);

// Fork and exec of argv[0] in cwd, standard input from /dev/null and
// standard output to out; timed from before the fork until wait4 has the
// status. No descriptor of this process but the three reaches the child.
Sample spawn(std::vector<std::string> argv, std::vector<std::string> env, const fs::path& cwd,
             const fs::path& out = "/dev/null");

double median(std::vector<double> v);
void write_file(const fs::path& p, const std::string& data);
std::string read_file(const fs::path& p);
bool has_size(const fs::path& p, std::uintmax_t size);

// The scripted console's environment for a run of KESTRL from a key file.
std::vector<std::string> script_env(const fs::path& keys);

// One figure taken in turn with others: prepare (untimed) sets its files
// up, run times one start, check says afterwards whether it did what it
// claims.
struct Scenario {
    std::string name;
    std::function<Sample()> run;
    std::function<bool()> check = [] { return true; };
    std::function<void()> prepare = [] {};
    std::vector<double> ms;
    long rssKiB = 0;
    bool failed = false;
    double median_ms() const { return median(ms); }
};

// One untimed warm-up run of each, then rounds of one run of each in an
// order shuffled anew each round (the same sequence in every bench), so
// that no figure always follows the same other one. before (when given)
// runs untimed before each run, after prepare.
void run_rounds(std::vector<Scenario>& sc, int rounds, unsigned seed, bool warmUp = true,
                const std::function<void()>& before = {});

// "a / b" as a ratio, or a mark when either figure failed.
std::string ratio(const Scenario& a, const Scenario& b);
bool any_failed(const std::vector<Scenario>& sc);

// A goal printed at the end beside its figure (read, never asserted).
struct Goal {
    std::string what;
    std::string figure;
    std::string aim;
};

}  // namespace kes::bench

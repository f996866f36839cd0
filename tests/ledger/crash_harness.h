// One crash harness for every operation that changes files: the operation
// runs in a child process that is stopped before its k-th write step, for
// every k (or, for an operation of thousands of steps, a spread of them and
// every one of the last); then the next run's view of the files is taken
// and compared with the state before the operation and the state after it.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kes::test {

struct CrashCase {
    std::string name;
    // Lays the files the operation starts from into an empty directory.
    std::function<void(const std::filesystem::path& dir)> prepare;
    // The operation, as a program runs it (in the child).
    std::function<void(const std::filesystem::path& dir)> operate;
    // The files as the next run sees them (it opens the ledger, finishing or
    // removing what a stop left), as a text to compare; a fault the next run
    // would meet (a refused ledger, a failed check) is returned as
    // "FAULT: ..." and fails the case.
    std::function<std::string(const std::filesystem::path& dir)> view;
    // Views the files may also show part way: states a stop may rightly
    // leave between before and after (each accepted value recorded, say),
    // laid out in the directory given.
    std::function<std::vector<std::string>(const std::filesystem::path& scratch)> between;
    // The view opens a ledger, which removes what a stop left: no temporary
    // file (NAME.EXT.$$$) may be left in the directory after it.
    bool viewClearsTemporaries = true;
};

// Views for CrashCase::view. The six files of a ledger as the next run
// sees them: opened (a pending journal completed, a staging set finished or
// removed) and checked; "FAULT: ..." when refused or unsound.
std::string ledger_view(const std::filesystem::path& dir, const std::string& name);
// A new file set of that name once the next listing has cleared what a
// stop left: the whole sound ledger, or no file of the name at all.
std::string new_set_view(const std::filesystem::path& dir, const std::string& name);
std::string bytes_of(const std::filesystem::path& p);

// Runs the case at every stop; reports each stop whose view is neither the
// state before, the state after nor one of the states between.
void run_crash_case(const CrashCase& c);

}  // namespace kes::test

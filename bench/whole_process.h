// The whole-process part of the benchmark: the real programs started from
// the keys against `ledger bal`, `hledger bal` and a bare floor, warm and
// cold, with many files beside and inside the ledger's directory; peak
// memory; the terminal figures; the heavy operations against the floor of
// their writes.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_util.h"

namespace kes::bench {

// The books of the heavy operations, each directory holding a ledger BIG
// of 300 accounts: purge (ten months closed, 1200 transactions), close
// (four closed, 1200), next year (twelve closed, 1200), import (four
// closed, 700, room for the 500 rows imported).
struct HeavyBooks {
    std::filesystem::path purge, close, nextYear, import;
};

// ledgerDir holds the full ledger BIG; inProcessOpenTb times one in-process
// verified open plus trial balance to disk (in ms), taken in turn with the
// whole-process runs; the sizes are those of one trial balance and one
// balance sheet report, which every run must write. Returns the exit
// status of the bench.
int whole_process(const std::filesystem::path& ledgerDir, const std::function<double()>& inProcessOpenTb,
                  std::uintmax_t tbSize, std::uintmax_t bsSize, const HeavyBooks& heavy);

// The sections whole_process runs after its own figures; each prints its
// figures, adds its goals and returns false when a run failed.
// home holds the settings; ledgerDos is the ledger's directory as typed.
bool terminal_figures(const std::filesystem::path& home, const std::string& ledgerDos, std::vector<Goal>& goals);
// base is a scratch directory for the fresh copies and the floors' files.
bool heavy_operations(const std::filesystem::path& base, const std::filesystem::path& home, const HeavyBooks& books,
                      std::vector<Goal>& goals);

}  // namespace kes::bench

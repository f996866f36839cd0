// The whole-process part of the benchmark: the real programs started from
// the keys, the floor, `ledger bal` on the same books, peak memory, and the
// bytes a hand-over sends to a terminal.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>

namespace kes::bench {

// ledgerDir holds the full ledger BIG; inProcessOpenTb times one in-process
// verified open plus trial balance to disk (in ms), taken in turn with the
// whole-process runs for the floor; the sizes are those of one trial
// balance and one balance sheet report, which every run must write.
// Returns the exit status of the bench.
int whole_process(const std::filesystem::path& ledgerDir, const std::function<double()>& inProcessOpenTb,
                  std::uintmax_t tbSize, std::uintmax_t bsSize);

}  // namespace kes::bench

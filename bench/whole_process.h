// The whole-process part of the benchmark: the real programs started from
// the keys, the floor, `ledger bal` on the same books, peak memory, and the
// bytes a hand-over sends to a terminal.
#pragma once
#include <cstdint>
#include <filesystem>

namespace kes::bench {

// ledgerDir holds the full ledger BIG; inProcessOpenTb is the in-process
// figure of a verified open plus trial balance (printed beside the floor);
// the sizes are those of one trial balance and one balance sheet report,
// which every run must write. Returns the exit status of the bench.
int whole_process(const std::filesystem::path& ledgerDir, double inProcessOpenTb, std::uintmax_t tbSize,
                  std::uintmax_t bsSize);

}  // namespace kes::bench

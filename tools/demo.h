// The demo books: a small trading business's year, written through the
// ledger store as ledger DEMO, so a new user has something to explore.
#pragma once
#include <filesystem>
#include <string>

namespace kes {

struct DemoSummary {
    int accounts = 0;
    int transactions = 0;
    int closedMonths = 0;
};

// Writes ledger DEMO into dir: built in a hidden staging directory and put
// in place whole. Throws std::runtime_error when a ledger DEMO is there
// already (it is left as it is). The same books every time.
DemoSummary make_demo_ledger(const std::filesystem::path& dir, bool sync = true);

}  // namespace kes

#pragma once
#include <filesystem>
#include <string>

#include "ledger/check.h"
#include "ledger/store.h"

namespace kes::test {

// A fresh directory under /tmp, removed by the destructor.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
};

// Creates a calendar-year ledger for 12-31-93 in dir (sync off for speed).
void make_ledger(const std::filesystem::path& dir, const std::string& name, LedgerFiles& F, OpenLedger& L);
// Adds an account, asserting success; returns its position.
int add(LedgerFiles& F, OpenLedger& L, const std::string& key, double amount = 0, const std::string& desc = "ACCOUNT");
// Records a transaction on month m day d; keys may be empty.
int tx(LedgerFiles& F, OpenLedger& L, int m, int d, const std::string& first, const std::string& second,
       double amount, const std::string& desc = "T", bool editClosed = false);
AccountRecord acct(LedgerFiles& F, OpenLedger& L, const std::string& key);
std::string join(const std::vector<std::string>& v);

}  // namespace kes::test

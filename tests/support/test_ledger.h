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

// How a test ledger is made: a calendar year ending 12-31-93, through the
// ledger store.
struct LedgerMaking {
    std::string title = "TEST LEDGER";
    std::string createdDate = "01-02-1994";  // empty: left blank in the header
    std::string createdTime = "10:11:12";
    bool sync = false;  // off for speed
};
// The ledger a test run of the programs finds on disk, with the store's sync.
inline LedgerMaking household_ledger() { return {"Household accounts", "03-15-2026", "09:05:00", true}; }

// Creates the ledger in dir; F and L hold it open.
void make_ledger(const std::filesystem::path& dir, const std::string& name, LedgerFiles& F, OpenLedger& L,
                 const LedgerMaking& how = {});
// Creates the ledger in dir and closes it, for a run of the programs to find.
void make_ledger(const std::filesystem::path& dir, const std::string& name, const LedgerMaking& how);
// Creates the ledger in dir, lets edit(F, L, header) change its header and
// writes the header back; the files are closed at the end.
template <class Edit>
void make_ledger_edited(const std::filesystem::path& dir, const std::string& name, const LedgerMaking& how, Edit edit) {
    LedgerFiles F;
    OpenLedger L;
    make_ledger(dir, name, F, L, how);
    LedgerHeader h = F.read_header();
    edit(F, L, h);
    F.write_header(h, true);
}

// Adds an account, asserting success; returns its position. An income or
// expense account gets a twelfth of amount as each month's budget.
int add(LedgerFiles& F, OpenLedger& L, const std::string& key, double amount = 0, const std::string& desc = "ACCOUNT");
// Records a transaction on month m day d; keys may be empty.
int tx(LedgerFiles& F, OpenLedger& L, int m, int d, const std::string& first, const std::string& second,
       double amount, const std::string& desc = "T", bool editClosed = false);
AccountRecord acct(LedgerFiles& F, OpenLedger& L, const std::string& key);
std::string join(const std::vector<std::string>& v);

}  // namespace kes::test

// A whole new ledger file set (next year's ledger, a copied chart) written
// where no ledger listing looks and put in place only when it is complete:
// a run stopped at any moment leaves either no new ledger or the whole one.
//
// The six files are written in a hidden staging directory beside the target
// (".KESNEW." + name). install() flushes them, marks the set complete and
// renames them into the target directory, the ".GL" last. What a stopped run
// leaves is cleared by recover_new_ledger_sets: a set marked complete is put
// in place, an unmarked one removed.
#pragma once
#include <filesystem>
#include <string>

#include "ledger/files.h"

namespace kes {

namespace fs = std::filesystem;

// A ledger of that name exists in dir: record 1 of its ".GL" (any case) has
// a title, that is any of its first 30 bytes is non-zero.
bool ledger_exists(const fs::path& dir, const std::string& name);
// Any of the six files of that name is in dir (any case), whether or not
// its header holds a title: such a name is a ledger (perhaps a damaged
// one) and no new ledger may be made under it.
bool ledger_name_taken(const fs::path& dir, const std::string& name);

// Finishes or removes every staging set an interrupted run left in dir.
// Call it before testing whether a name is free. Returns the number of sets
// completed (put in place).
int recover_new_ledger_sets(const fs::path& dir);
// A staging set of that name is in dir.
bool new_ledger_set_pending(const fs::path& dir, const std::string& name);

class NewLedgerSet {
public:
    // Starts the set dir/NAME (name upper-cased): an old staging directory of
    // that name is recovered first, then a fresh one made and files() opened
    // on it with the four random files created empty. sync false: flushes
    // are skipped (safe against a killed process, not a power loss).
    NewLedgerSet(const fs::path& dir, const std::string& name, bool sync = true);
    // Not installed: the staging directory is removed, dir is untouched.
    ~NewLedgerSet();
    NewLedgerSet(const NewLedgerSet&) = delete;
    NewLedgerSet& operator=(const NewLedgerSet&) = delete;

    // The staging file set: write records and index texts here (outside a
    // batch each write goes straight to its staging file).
    LedgerFiles& files() { return files_; }
    const std::string& name() const { return name_; }
    const fs::path& staging_dir() const { return staging_; }

    // Puts the set in place: closes files(), flushes, marks complete, renames
    // the six files into dir (and removes a journal of the name, which
    // belongs to no ledger that exists), ".GL" last; then removes the
    // staging directory. Throws DosError on failure (the set is then either
    // not in place, or complete and finished by recover_new_ledger_sets).
    // A name already taken in dir (ledger_name_taken) is refused with
    // kErrBadFile before anything is put in place: no file of another
    // ledger is ever replaced.
    void install();

private:
    fs::path dir_;
    std::string name_;
    fs::path staging_;
    bool sync_;
    bool installed_ = false;
    LedgerFiles files_;
};

}  // namespace kes

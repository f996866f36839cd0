// New ledger file sets built aside and put in place whole (see newset.h).
#include "ledger/newset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cerrno>

#include "ledger/dir_names.h"
#include "platform/errors.h"
#include "platform/hostfs.h"

namespace kes {

namespace {

// The staging directory is this prefix plus the upper-case ledger name, as in ".KESNEW.BOOKS";
// recovery gets the name back by cutting the prefix off.
constexpr const char* kStagingPrefix = ".KESNEW.";
// The presence of this file alone decides a leftover set's fate: with it the set is finished,
// without it discarded.
constexpr const char* kCompleteMark = "COMPLETE";
// the order the files are put in place: the ".GL", through which a ledger is
// listed and found, last
const LedgerFile kInstallOrder[] = {LedgerFile::Accounts, LedgerFile::Budgets, LedgerFile::Transactions,
                                    LedgerFile::AccountIndex, LedgerFile::TransactionIndex, LedgerFile::Header};

// Flushes the directory's entries, since syncing a file does not by itself make its new name
// durable.
void sync_dir(const fs::path& dir, bool sync) {
    if (!sync) return;
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw_errno(kLocWrite, dir.string());
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0) throw_errno(kLocWrite, dir.string());
}

void rename_or_throw(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) throw_errno(kLocWrite, to.string());
}

// Moves what is left of a complete staging set into dir and removes it.
void finish(const fs::path& dir, const fs::path& staging, const std::string& name, bool sync) {
    // files of the name that are not the new set's: a journal (it would be
    // replayed over the new ledger) and names differing only in case
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string f = it->path().filename().string();
        const std::string up = upper_ascii(f);
        if (up == name + kJournalExtension) {
            fault_injection::write_step("newset-clear");
            fs::remove(it->path());
            continue;
        }
        // With name BOOKS, an old "books.gl" goes only while staging still holds BOOKS.GL to
        // replace it. An exact-case file is left for the rename to replace in one step.
        for (LedgerFile lf : kInstallOrder)
            if (up == name + ledger_extension(lf) && f != up && fs::exists(staging / up)) {
                fault_injection::write_step("newset-clear");
                fs::remove(it->path());
            }
    }
    // Safe to repeat after a stop: files already moved are gone from staging and are skipped.
    for (LedgerFile lf : kInstallOrder) {
        const std::string file = name + ledger_extension(lf);
        const fs::path from = staging / file;
        if (!fs::exists(from)) continue;  // put in place before the stop
        fault_injection::write_step("newset-rename");
        rename_or_throw(from, dir / file);
    }
    // The renames must be durable before the staging set is removed, or a power cut could lose
    // both.
    sync_dir(dir, sync);
    fault_injection::write_step("newset-remove");
    fs::remove_all(staging);
}

}  // namespace

bool ledger_exists(const fs::path& dir, const std::string& name) {
    const auto gl = find_ci(dir, upper_ascii(name) + ledger_extension(LedgerFile::Header));
    if (!gl) return false;
    // the title's first bytes: a header of zeros (or none) holds no ledger
    const int fd = ::open(gl->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    char b[30] = {};
    std::size_t got = 0;
    while (got < sizeof b) {
        const ssize_t n = ::read(fd, b + got, sizeof b - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    for (std::size_t i = 0; i < got; ++i)
        if (b[i] != 0) return true;
    return false;
}

bool ledger_name_taken(const fs::path& dir, const std::string& name) {
    const std::string base = upper_ascii(name);
    for (int i = 0; i < 6; ++i)
        if (find_ci(dir, base + ledger_extension(static_cast<LedgerFile>(i)))) return true;
    return false;
}

// True for complete and incomplete sets alike; an error while looking gives false.
bool new_ledger_set_pending(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    return fs::is_directory(dir / (std::string(kStagingPrefix) + upper_ascii(name)), ec);
}

int recover_new_ledger_sets(const fs::path& dir) {
    int completed = 0;
    std::vector<fs::path> sets;
    for_each_dir_name(dir, [&](std::string_view f) {
        if (!f.starts_with(kStagingPrefix)) return;
        // only a directory of the user's own: a set planted by another user
        // (or a link to one) is never put in place
        const fs::path p = dir / f;
        struct stat st {};
        if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) sets.push_back(p);
    });
    for (const fs::path& s : sets) {
        const std::string name = s.filename().string().substr(std::char_traits<char>::length(kStagingPrefix));
        if (!name.empty() && fs::exists(s / kCompleteMark)) {
            finish(dir, s, name, true);
            ++completed;
        } else {
            fault_injection::write_step("newset-remove");
            fs::remove_all(s);
        }
    }
    return completed;
}

NewLedgerSet::NewLedgerSet(const fs::path& dir, const std::string& name, bool sync)
    : dir_(dir), name_(upper_ascii(name)), sync_(sync) {
    staging_ = dir_ / (std::string(kStagingPrefix) + name_);
    std::error_code ec;
    // This settles every leftover set in dir, not just this name's; a complete one is installed
    // before the new set is begun.
    if (fs::exists(staging_, ec)) recover_new_ledger_sets(dir_);
    fault_injection::write_step("newset-start");
    if (!fs::create_directory(staging_, ec) || ec)
        throw DosError(dos_code_from_errno(ec.value()), kLocOpen, staging_.string(),
                       staging_.string() + ": " + ec.message());
    files_.open(staging_, name_, LedgerFiles::Mode::ReadWrite, true);
    files_.set_sync(sync_);
}

// A set never installed is discarded. Exceptions stop here, because one leaving a destructor ends
// the program.
NewLedgerSet::~NewLedgerSet() {
    if (installed_) return;
    try {
        files_.close();
        std::error_code ec;
        fs::remove_all(staging_, ec);
    } catch (...) {
    }
}

void NewLedgerSet::install() {
    // both index files exist in every ledger
    for (LedgerFile f : {LedgerFile::AccountIndex, LedgerFile::TransactionIndex})
        if (!files_.read_text(f)) files_.write_text(f, "");
    if (sync_) files_.sync_all();
    files_.close();
    if (ledger_name_taken(dir_, name_))
        throw DosError(kErrBadFile, kLocWrite, (dir_ / name_).string(),
                       "files of a ledger " + name_ + " are already in " + dir_.string() + ": nothing was replaced");
    sync_dir(staging_, sync_);
    fault_injection::write_step("newset-mark");
    replace_file_atomically(staging_ / kCompleteMark, "", kLocWrite, sync_);
    sync_dir(staging_, sync_);
    installed_ = true;
    finish(dir_, staging_, name_, sync_);
}

}  // namespace kes

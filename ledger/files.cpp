// The ledger file set and its crash safety.
//
// Design. A change to the ledger touches several records in four files and
// the two index files, and a stop half way would leave them out
// of step. Every multi-record operation of the store (record, change or
// delete a transaction, add, remove, deactivate or restore an account, the
// format upgrades at open, creation) therefore runs as one batch:
//
//  1. While the operation runs, its record writes and the new ".ACI"/".TRI"
//     texts are staged in memory; reads see the staged images.
//  2. commit_batch() writes all staged images, each with its file and record
//     number, to the journal NAME.JNL -- as a new file beside the old,
//     flushed (fsync), renamed into place, directory flushed. This rename is
//     the commit point: the journal ends with a commit mark and a checksum.
//  3. The images are then written in place (one pwrite for each run of
//     adjacent whole records; each index text replaced atomically by
//     replace_file_atomically), the random files written since their last
//     flush are flushed, and the journal is removed.
//
// A stop before step 2 completes leaves the old ledger untouched (a stray
// NAME.JNL.$$$ is ignored). A stop after it leaves a journal: the next open
// for writing, by any program of the system, replays it (writing whole images at fixed places is idempotent, so a stop
// during the replay is harmless too) before anything is read, and the ledger
// opens in the new state. So a file set on disk always stands for either the
// state before or the state after an operation, and an operation that has
// returned is never lost. On top of this, opening a ledger runs check_ledger
// and refuses a ledger whose records, chains, balances and indexes disagree
// (damage from outside, or an old ledger from an interrupted DOS session).
//
// A failure in step 3 (say, disk full while writing an index) leaves the
// journal in place. The batch stands (commit_point_reached): reads and
// record counts see its images from memory, and the next write or commit
// first replays the journal (and fails, changing nothing, while it cannot).
// The journal's removal is flushed before any later write, so a journal
// never comes back after a power loss to be replayed over newer records.
//
// Single record writes outside a batch (a module changing one description)
// are one pwrite of a whole record, which a killed process cannot split.
// set_sync(false) drops the fsyncs (tests): the order still protects against
// a killed process but no longer against a power loss.
#include "ledger/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/hostfs.h"

namespace kes {

static void hook(const char* step) { fault_injection::write_step(step); }

// The file operations a power cut would see (tests record them).
static void io(fault_injection::IoKind kind, const fs::path& path, long long offset = 0, const uint8_t* data = nullptr,
               size_t len = 0) {
    if (!fault_injection::io_hook_set()) return;
    fault_injection::io_event({kind, path.string(), "", offset,
                               data ? std::string(reinterpret_cast<const char*>(data), len) : std::string()});
}

const char* ledger_extension(LedgerFile f) {
    static const char* ext[] = {".GL", ".ACD", ".BUG", ".TRD", ".ACI", ".TRI"};
    return ext[static_cast<int>(f)];
}

int record_length(LedgerFile f) {
    static const int len[] = {kHeaderLength, kAccountLength, kBudgetLength, kTransactionLength, 0, 0};
    return len[static_cast<int>(f)];
}

static bool is_random(int f) { return f >= 0 && f < kRandomFiles; }

LedgerFiles::~LedgerFiles() { close(); }

void LedgerFiles::close() {
    drop_images();
    for (int& fd : fds_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    for (fs::path& p : paths_) p.clear();
    for (bool& u : unsynced_) u = false;
    staged_.clear();
    stagedIndex_.clear();
    stagedText_.clear();
    for (int& a : appended_) a = 0;
    batchDepth_ = 0;
    journalStuck_ = false;
    journalAtOpen_ = false;
    clear_pending();
}

void LedgerFiles::set_pending(std::vector<Staged> entries) {
    clear_pending();
    for (Staged& e : entries) {
        if (is_random(e.file)) {
            pendingIndex_[{e.file, e.record}] = pending_.size();
            if (e.record > pendingAppended_[e.file]) pendingAppended_[e.file] = e.record;
            pending_.push_back(std::move(e));
        } else {
            pendingText_[e.file] = std::string(e.data.begin(), e.data.end());
        }
    }
}

void LedgerFiles::clear_pending() {
    pending_.clear();
    pendingIndex_.clear();
    pendingText_.clear();
    for (int& a : pendingAppended_) a = 0;
}

fs::path LedgerFiles::path_of(LedgerFile f) const {
    const int i = static_cast<int>(f);
    if (is_random(i) && fds_[i] >= 0) return paths_[i];
    return path_ci(dir_, name_ + ledger_extension(f));
}

fs::path LedgerFiles::journal_path() const {
    return path_ci(dir_, name_ + kJournalExtension);
}

static std::optional<std::string> slurp(const fs::path& p, size_t limit);

void LedgerFiles::open(const fs::path& dir, const std::string& name, Mode mode, bool create) {
    close();
    dir_ = dir;
    name_ = upper_ascii(name);
    mode_ = mode;
    for (int i = 0; i < kRandomFiles; ++i) {
        auto f = static_cast<LedgerFile>(i);
        // found by opening it: no stat of its name first
        const int flags = (mode == Mode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
        fs::path p;
        int fd = open_ci(dir_, name_ + ledger_extension(f), flags, p);
        const bool existing = fd >= 0 || errno != ENOENT;
        if (!existing) {
            p = dir_ / (name_ + ledger_extension(f));
            if (!create || mode == Mode::ReadOnly) {
                close();
                throw DosError(kErrFileNotFound, kLocOpen, p.string(),
                               "FILE " + p.filename().string() + " NOT FOUND.");
            }
            fd = ::open(p.c_str(), flags | O_CREAT, 0666);  // a new file: the umask decides
        }
        if (fd < 0) {
            int e = errno;
            close();
            errno = e;
            throw_errno(kLocOpen, p.string());
        }
        if (!existing) listing_added(p);
        fds_[i] = fd;
        paths_[i] = std::move(p);
        unsynced_[i] = !existing;  // a new file: flushed with the first commit
    }
    journalAtOpen_ = journal_pending();
    if (mode == Mode::ReadWrite && journalAtOpen_) {
        try {
            replay_journal();
        } catch (...) {
            close();
            throw;
        }
    }
    if (mode == Mode::ReadOnly && journalAtOpen_) {
        // lay the journal over the files (nothing is written)
        try {
            std::optional<std::string> data = slurp(journal_path(), 64u << 20);
            std::vector<Staged> entries = decode_journal(data ? *data : std::string(), journal_path().string());
            batchDepth_ = 1;  // reads consult staged images
            for (auto& e : entries) {
                if (is_random(e.file)) {
                    write_record(static_cast<LedgerFile>(e.file), e.record, e.data.data());
                } else {
                    stagedText_[e.file] = std::string(e.data.begin(), e.data.end());
                }
            }
        } catch (...) {
            close();
            throw;
        }
    }
}

int64_t LedgerFiles::file_size(LedgerFile f) const {
    struct stat st;
    int i = static_cast<int>(f);
    if (!is_random(i) || fds_[i] < 0) return 0;
    if (hasImage_[i]) return static_cast<int64_t>(image_[i].size());
    if (::fstat(fds_[i], &st) != 0) throw_errno(kLocRead, path_of(f).string());
    return st.st_size;
}

int LedgerFiles::record_count(LedgerFile f) const {
    int i = static_cast<int>(f);
    int len = record_length(f);
    if (!is_random(i) || len == 0) return 0;
    int64_t n = file_size(f) / len;
    if (n > 1000000) n = 1000000;
    int c = static_cast<int>(n);
    if (pendingAppended_[i] > c) c = pendingAppended_[i];
    return appended_[i] > c ? appended_[i] : c;
}

void LedgerFiles::refuse_if_read_only(const char* what) const {
    if (mode_ == Mode::ReadOnly && batchDepth_ == 0)
        throw DosError(kErrWriteProtected, kLocWrite, (dir_ / name_).string(),
                       std::string("ledger opened read-only: cannot ") + what);
}

void LedgerFiles::read_record(LedgerFile f, int n, uint8_t* out) const {
    int i = static_cast<int>(f);
    int len = record_length(f);
    if (!is_random(i) || fds_[i] < 0)
        throw DosError(kErrBadFile, kLocRead, name_, "ledger file not open");
    auto it = stagedIndex_.find({i, n});
    if (it != stagedIndex_.end()) {
        std::memcpy(out, staged_[it->second].data.data(), static_cast<size_t>(len));
        return;
    }
    auto pt = pendingIndex_.find({i, n});
    if (pt != pendingIndex_.end()) {
        std::memcpy(out, pending_[pt->second].data.data(), static_cast<size_t>(len));
        return;
    }
    if (n < 1 || n > record_count(f))
        throw DosError(kErrBadFile, kLocRead, path_of(f).string(),
                       path_of(f).filename().string() + ": record " + std::to_string(n) +
                           " is outside the file");
    off_t off = static_cast<off_t>(n - 1) * len;
    if (hasImage_[i]) {
        if (static_cast<size_t>(off) + static_cast<size_t>(len) > image_[i].size())
            throw DosError(kErrBadFile, kLocRead, path_of(f).string(),
                           path_of(f).filename().string() + " is shorter than expected");
        std::memcpy(out, image_[i].data() + off, static_cast<size_t>(len));
        return;
    }
    size_t got = 0;
    while (got < static_cast<size_t>(len)) {
        ssize_t r = ::pread(fds_[i], out + got, static_cast<size_t>(len) - got, off + static_cast<off_t>(got));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw_errno(kLocRead, path_of(f).string());
        }
        if (r == 0) {
            // the file ended inside a record it was counted to hold (it was
            // cut while open): a fault, never silently blank data
            throw DosError(kErrBadFile, kLocRead, path_of(f).string(),
                           path_of(f).filename().string() + " is shorter than expected");
        }
        got += static_cast<size_t>(r);
    }
}

static void pwrite_all(int fd, const uint8_t* data, size_t len, off_t off, const fs::path& p) {
    io(fault_injection::IoKind::Write, p, off, data, len);
    size_t done = 0;
    while (done < len) {
        ssize_t w = ::pwrite(fd, data + done, len - done, off + static_cast<off_t>(done));
        if (w < 0) {
            if (errno == EINTR) continue;
            throw_errno(kLocWrite, p.string());
        }
        done += static_cast<size_t>(w);
    }
}

void LedgerFiles::write_record(LedgerFile f, int n, const uint8_t* data) {
    int i = static_cast<int>(f);
    int len = record_length(f);
    if (!is_random(i) || fds_[i] < 0)
        throw DosError(kErrBadFile, kLocWrite, name_, "ledger file not open");
    if (n < 1 || n > record_count(f) + 1)
        throw DosError(kErrBadFile, kLocWrite, path_of(f).string(),
                       path_of(f).filename().string() + ": record " + std::to_string(n) +
                           " cannot be written (file has " + std::to_string(record_count(f)) + ")");
    if (batchDepth_ > 0) {
        auto key = std::make_pair(i, n);
        auto it = stagedIndex_.find(key);
        if (it != stagedIndex_.end()) {
            staged_[it->second].data.assign(data, data + len);
        } else {
            stagedIndex_[key] = staged_.size();
            staged_.push_back(Staged{i, n, std::vector<uint8_t>(data, data + len)});
        }
        if (n > appended_[i]) appended_[i] = n;
        return;
    }
    refuse_if_read_only("write a record");
    updateLost_ = true;
    ensure_journal_applied();
    drop_images();
    hook("record");
    unsynced_[i] = true;
    pwrite_all(fds_[i], data, static_cast<size_t>(len), static_cast<off_t>(n - 1) * len, paths_[i]);
    updateLost_ = false;
}

void LedgerFiles::write_records(LedgerFile f, int first, int count, const uint8_t* data) {
    const int i = static_cast<int>(f);
    const int len = record_length(f);
    if (count <= 0) return;
    if (batchDepth_ > 0 || count == 1) {
        for (int k = 0; k < count; ++k) write_record(f, first + k, data + static_cast<size_t>(k) * len);
        return;
    }
    if (!is_random(i) || fds_[i] < 0)
        throw DosError(kErrBadFile, kLocWrite, name_, "ledger file not open");
    if (first < 1 || first > record_count(f) + 1)
        throw DosError(kErrBadFile, kLocWrite, paths_[i].string(),
                       paths_[i].filename().string() + ": record " + std::to_string(first) +
                           " cannot be written (file has " + std::to_string(record_count(f)) + ")");
    refuse_if_read_only("write a record");
    updateLost_ = true;
    ensure_journal_applied();
    drop_images();
    write_run(i, first, data, static_cast<size_t>(count) * static_cast<size_t>(len));
    updateLost_ = false;
}

// One write step: the records from first on, adjacent in the file, with one
// pwrite (a run stopped before it leaves none of them written).
void LedgerFiles::write_run(int file, int first, const uint8_t* data, size_t len) {
    hook("record");
    unsynced_[file] = true;
    pwrite_all(fds_[file], data, len,
               static_cast<off_t>(first - 1) * record_length(static_cast<LedgerFile>(file)), paths_[file]);
}

void LedgerFiles::load_images() const {
    drop_images();
    constexpr int64_t kImageLimit = 4 << 20;
    for (int i = 0; i < kRandomFiles; ++i) {
        if (fds_[i] < 0) continue;
        auto f = static_cast<LedgerFile>(i);
        int64_t size = file_size(f);
        if (size > kImageLimit) continue;
        std::vector<uint8_t, ByteNoInit> data(static_cast<size_t>(size));
        size_t got = 0;
        while (got < data.size()) {
            ssize_t r = ::pread(fds_[i], data.data() + got, data.size() - got, static_cast<off_t>(got));
            if (r < 0) {
                if (errno == EINTR) continue;
                drop_images();
                throw_errno(kLocRead, path_of(f).string());
            }
            if (r == 0) break;  // cut meanwhile: the image holds what is there
            got += static_cast<size_t>(r);
        }
        data.resize(got);
        image_[i] = std::move(data);
        hasImage_[i] = true;
    }
    imaged_ = true;
}

void LedgerFiles::drop_images() const {
    for (int i = 0; i < kRandomFiles; ++i) {
        hasImage_[i] = false;
        image_[i].clear();
        image_[i].shrink_to_fit();
    }
    imaged_ = false;
}

LedgerHeader LedgerFiles::read_header() const {
    HeaderBytes b;
    read_record(LedgerFile::Header, 1, b.data());
    return decode_header(b);
}

void LedgerFiles::write_header(const LedgerHeader& h, bool main) {
    HeaderBytes b = encode_header(h, true);
    if (!main) {
        // bytes 173.. as they are in the file
        HeaderBytes cur;
        if (record_count(LedgerFile::Header) >= 1) {
            read_record(LedgerFile::Header, 1, cur.data());
        } else {
            cur = h.raw.bytes;
        }
        std::memcpy(b.data() + kHeaderOtherModulesBytes, cur.data() + kHeaderOtherModulesBytes,
                    kHeaderLength - kHeaderOtherModulesBytes);
    }
    write_record(LedgerFile::Header, 1, b.data());
}

AccountRecord LedgerFiles::read_account(int n) const {
    AccountBytes b;
    read_record(LedgerFile::Accounts, n, b.data());
    return decode_account(b);
}
void LedgerFiles::write_account(int n, const AccountRecord& r) {
    AccountBytes b = encode_account(r);
    write_record(LedgerFile::Accounts, n, b.data());
}
BudgetRecord LedgerFiles::read_budget(int n) const {
    BudgetBytes b;
    read_record(LedgerFile::Budgets, n, b.data());
    return decode_budget(b);
}
void LedgerFiles::write_budget(int n, const BudgetRecord& r) {
    BudgetBytes b = encode_budget(r);
    write_record(LedgerFile::Budgets, n, b.data());
}
TransactionRecord LedgerFiles::read_transaction(int n) const {
    TransactionBytes b;
    read_record(LedgerFile::Transactions, n, b.data());
    return decode_transaction(b);
}
void LedgerFiles::write_transaction(int n, const TransactionRecord& r) {
    TransactionBytes b = encode_transaction(r);
    write_record(LedgerFile::Transactions, n, b.data());
}

static std::optional<std::string> slurp(const fs::path& p, size_t limit) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw_errno(kLocIndex, p.string());
    }
    std::string data;
    if (!read_fd_to_end(fd, data, limit)) {
        const int e = errno;
        ::close(fd);
        if (data.size() > limit)
            throw DosError(kErrBadFile, kLocIndex, p.string(),
                           p.filename().string() + " is far too long for a ledger file");
        errno = e;
        throw_errno(kLocIndex, p.string());
    }
    ::close(fd);
    return data;
}

std::optional<std::string> LedgerFiles::read_text(LedgerFile f) const {
    auto it = stagedText_.find(static_cast<int>(f));
    if (it != stagedText_.end()) return it->second;
    auto pt = pendingText_.find(static_cast<int>(f));
    if (pt != pendingText_.end()) return pt->second;
    auto p = find_ci(dir_, name_ + ledger_extension(f));
    if (!p) return std::nullopt;
    return slurp(*p, 4u << 20);
}

static void replace_file(const fs::path& target, const std::string& data, bool sync, int loc) {
    replace_file_atomically(target, data, loc, sync);
}

static void sync_dir(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        if (::fsync(fd) == 0) io(fault_injection::IoKind::SyncDir, dir);
        ::close(fd);
    }
}

void LedgerFiles::write_text(LedgerFile f, const std::string& data) {
    int i = static_cast<int>(f);
    if (batchDepth_ > 0) {
        stagedText_[i] = data;
        return;
    }
    refuse_if_read_only("write an index file");
    updateLost_ = true;
    ensure_journal_applied();
    drop_images();
    hook("index");
    replace_file(path_of(f), data, sync_, kLocIndex);
    updateLost_ = false;
}

void LedgerFiles::begin_batch() {
    if (batchDepth_ == 0) refuse_if_read_only("change the ledger");
    ++batchDepth_;
}

void LedgerFiles::abort_batch() {
    if (batchDepth_ == 0) return;
    if (--batchDepth_ > 0) return;
    if (!staged_.empty() || !stagedText_.empty()) updateLost_ = true;
    staged_.clear();
    stagedIndex_.clear();
    stagedText_.clear();
    for (int& a : appended_) a = 0;
}

// Journal layout: "KESJNL01", u32 count, entries (u8 file, u32 record, u32
// length, bytes), then "COMMIT", u64 FNV-1a of everything before it.
static void put_u32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
static uint64_t fnv1a(const char* p, size_t n) {
    uint64_t h = 1469598103934665603ULL;
    for (size_t i = 0; i < n; ++i) {
        h ^= static_cast<uint8_t>(p[i]);
        h *= 1099511628211ULL;
    }
    return h;
}

std::string LedgerFiles::encode_journal() const {
    size_t size = 8 + 4 + 14;
    for (const Staged& e : staged_) size += 9 + e.data.size();
    for (const auto& [file, text] : stagedText_) size += 9 + text.size();
    std::string s;
    s.reserve(size);
    s = "KESJNL01";
    put_u32(s, static_cast<uint32_t>(staged_.size() + stagedText_.size()));
    for (const Staged& e : staged_) {
        s.push_back(static_cast<char>(e.file));
        put_u32(s, static_cast<uint32_t>(e.record));
        put_u32(s, static_cast<uint32_t>(e.data.size()));
        s.append(reinterpret_cast<const char*>(e.data.data()), e.data.size());
    }
    for (const auto& [file, text] : stagedText_) {
        s.push_back(static_cast<char>(file));
        put_u32(s, 0);
        put_u32(s, static_cast<uint32_t>(text.size()));
        s += text;
    }
    uint64_t h = fnv1a(s.data(), s.size());
    s += "COMMIT";
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((h >> (8 * i)) & 0xff));
    return s;
}

std::vector<LedgerFiles::Staged> LedgerFiles::decode_journal(const std::string& d, const std::string& name) {
    auto bad = [&](const std::string& why) -> DosError {
        return DosError(kErrBadFile, kLocJournal, name,
                        fs::path(name).filename().string() +
                            " (the record of an interrupted update) is damaged: " + why + ".");
    };
    if (d.size() < 8 + 4 + 14 || d.compare(0, 8, "KESJNL01") != 0) throw bad("wrong start");
    size_t bodyEnd = d.size() - 14;
    if (d.compare(bodyEnd, 6, "COMMIT") != 0) throw bad("no commit mark");
    uint64_t want = 0;
    for (int i = 7; i >= 0; --i) want = (want << 8) | static_cast<uint8_t>(d[bodyEnd + 6 + i]);
    if (fnv1a(d.data(), bodyEnd) != want) throw bad("checksum mismatch");
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(d[at + i]);
        return v;
    };
    size_t pos = 8;
    uint32_t count = u32(pos);
    pos += 4;
    if (count > 100000) throw bad("too many entries");
    std::vector<Staged> out;
    for (uint32_t k = 0; k < count; ++k) {
        if (pos + 9 > bodyEnd) throw bad("truncated entry");
        int file = static_cast<uint8_t>(d[pos]);
        uint32_t rec = u32(pos + 1), len = u32(pos + 5);
        pos += 9;
        if (file > 5) throw bad("unknown file");
        if (len > bodyEnd - pos) throw bad("truncated entry");
        if (is_random(file)) {
            if (len != static_cast<uint32_t>(record_length(static_cast<LedgerFile>(file))) ||
                rec < 1 || rec > 5000)
                throw bad("bad record entry");
        } else if (rec != 0) {
            throw bad("bad index entry");
        }
        out.push_back(Staged{file, static_cast<int>(rec),
                             std::vector<uint8_t>(d.begin() + static_cast<long>(pos),
                                                  d.begin() + static_cast<long>(pos + len))});
        pos += len;
    }
    if (pos != bodyEnd) throw bad("trailing bytes");
    return out;
}

void LedgerFiles::apply_entries(const std::vector<Staged>& entries) {
    drop_images();
    // records in order of file and record number (the appended records of a
    // file are then written in rising order, so no holes appear)
    std::vector<const Staged*> recs;
    for (const Staged& e : entries)
        if (is_random(e.file)) recs.push_back(&e);
    std::stable_sort(recs.begin(), recs.end(), [](const Staged* a, const Staged* b) {
        return a->file != b->file ? a->file < b->file : a->record < b->record;
    });
    // each run of adjacent records of a file is one write
    std::vector<uint8_t> run;
    for (size_t i = 0; i < recs.size();) {
        size_t j = i + 1;
        while (j < recs.size() && recs[j]->file == recs[i]->file && recs[j]->record == recs[j - 1]->record + 1) ++j;
        if (j == i + 1) {
            write_run(recs[i]->file, recs[i]->record, recs[i]->data.data(), recs[i]->data.size());
        } else {
            run.clear();
            for (size_t k = i; k < j; ++k) run.insert(run.end(), recs[k]->data.begin(), recs[k]->data.end());
            write_run(recs[i]->file, recs[i]->record, run.data(), run.size());
        }
        i = j;
    }
    for (const Staged& e : entries) {
        if (is_random(e.file)) continue;
        hook("index");
        replace_file(path_of(static_cast<LedgerFile>(e.file)),
                     std::string(e.data.begin(), e.data.end()), sync_, kLocIndex);
    }
    if (sync_) {
        sync_files(false);
        sync_dir(dir_);  // the renamed index files, before the journal goes
    }
}

void LedgerFiles::sync_all() { sync_files(true); }

void LedgerFiles::sync_files(bool all) {
    for (int i = 0; i < kRandomFiles; ++i)
        if (fds_[i] >= 0 && (all || unsynced_[i])) {
            if (::fsync(fds_[i]) != 0) throw_errno(kLocWrite, paths_[i].string());
            unsynced_[i] = false;
            io(fault_injection::IoKind::Sync, paths_[i]);
        }
}

void LedgerFiles::commit_batch() {
    if (batchDepth_ == 0) return;
    if (batchDepth_ > 1) {
        --batchDepth_;
        return;
    }
    committed_ = false;
    if (staged_.empty() && stagedText_.empty()) {
        batchDepth_ = 0;
        return;
    }
    try {
        ensure_journal_applied();
        std::string journal = encode_journal();
        fs::path jp = dir_ / (name_ + kJournalExtension);
        if (auto existing = find_ci(dir_, name_ + kJournalExtension)) jp = *existing;
        hook("journal");
        replace_file(jp, journal, sync_, kLocJournal);
        if (sync_) sync_dir(dir_);
    } catch (...) {
        abort_batch();
        throw;
    }
    // committed: from here on the change survives a stop
    committed_ = true;
    updateLost_ = false;
    std::vector<Staged> entries = std::move(staged_);
    for (auto& [file, text] : stagedText_)
        entries.push_back(Staged{file, 0, std::vector<uint8_t>(text.begin(), text.end())});
    staged_.clear();
    stagedIndex_.clear();
    stagedText_.clear();
    for (int& a : appended_) a = 0;
    batchDepth_ = 0;
    try {
        apply_entries(entries);
        hook("unjournal");
        const fs::path jp = journal_path();
        io(fault_injection::IoKind::Unlink, jp);
        if (::unlink(jp.c_str()) == 0) listing_removed(jp);
        // the removal must be durable before any later write: a journal that
        // came back after a power loss would be replayed over newer records
        if (sync_) sync_dir(dir_);
    } catch (...) {
        journalStuck_ = true;
        set_pending(std::move(entries));
        throw;
    }
}

bool LedgerFiles::journal_pending() const {
    return find_ci(dir_, name_ + kJournalExtension).has_value();
}

void LedgerFiles::ensure_journal_applied() {
    if (!journalStuck_) return;
    if (!replay_journal()) {
        // the journal is gone: put the committed images in place from memory
        std::vector<Staged> entries = pending_;
        for (const auto& [file, text] : pendingText_)
            entries.push_back(Staged{file, 0, std::vector<uint8_t>(text.begin(), text.end())});
        apply_entries(entries);
    }
    clear_pending();
    journalStuck_ = false;
}

bool LedgerFiles::replay_journal() {
    auto jp = find_ci(dir_, name_ + kJournalExtension);
    if (!jp) return false;
    if (mode_ == Mode::ReadOnly) return false;
    auto data = slurp(*jp, 64u << 20);
    if (!data) return false;
    std::vector<Staged> entries = decode_journal(*data, jp->string());
    apply_entries(entries);
    hook("unjournal");
    io(fault_injection::IoKind::Unlink, *jp);
    if (::unlink(jp->c_str()) == 0) listing_removed(*jp);
    if (sync_) sync_dir(dir_);
    return true;
}

LedgerFiles& ledger_files() {
    static LedgerFiles files;
    return files;
}

}  // namespace kes

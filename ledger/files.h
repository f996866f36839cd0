// The open file set of a ledger: the four random-access files (".GL", ".ACD",
// ".BUG", ".TRD") held open by descriptor, and the two index text files
// (".ACI", ".TRI") read and written whole. Names are found ignoring case;
// files that are created get upper-case names.
//
// Batches. Between begin_batch() and commit_batch() every write is kept in
// memory (reads see it); commit_batch() makes the whole batch durable at once
// through a journal (see files.cpp for the crash-safety design). Outside a
// batch each record write goes straight to its file with one pwrite.
//
// Failures throw DosError: the host error mapped to a DOS code, or
// kErrBadFile for a file that is not a valid ledger file. A record number
// outside the file (other than the next one to append) is kErrBadFile.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ledger/records.h"
#include "platform/hostfs.h"  // fault_injection: the write hook

namespace kes {

namespace fs = std::filesystem;

enum class LedgerFile : int { Header = 0, Accounts = 1, Budgets = 2, Transactions = 3,
                              AccountIndex = 4, TransactionIndex = 5 };
constexpr int kRandomFiles = 4;
const char* ledger_extension(LedgerFile f);  // ".GL", ".ACD", ".BUG", ".TRD", ".ACI", ".TRI"
int record_length(LedgerFile f);             // 256, 200, 128, 64 (0 for the text files)
constexpr const char* kJournalExtension = ".JNL";

// DOS location numbers used in the DosErrors thrown by the store.
enum StoreLocation : int { kLocOpen = 3100, kLocRead = 3101, kLocWrite = 3102,
                           kLocIndex = 3103, kLocJournal = 3104, kLocCheck = 3105 };

class LedgerFiles {
public:
    enum class Mode { ReadWrite, ReadOnly };

    LedgerFiles() = default;
    ~LedgerFiles();
    LedgerFiles(const LedgerFiles&) = delete;
    LedgerFiles& operator=(const LedgerFiles&) = delete;

    // Opens the four random files of dir/name. create: missing files are
    // created empty (upper case); otherwise a missing file is DosError 53.
    // In ReadWrite mode a pending journal (an update interrupted in this or
    // another program) is replayed before open returns, so no program reads
    // or writes the records while they lag behind a committed update.
    // In ReadOnly mode nothing is ever written; a pending journal is read and
    // laid over the files, so readers see the ledger as it will be once the
    // journal is replayed (ledgercheck uses this).
    void open(const fs::path& dir, const std::string& name, Mode mode = Mode::ReadWrite,
              bool create = false);
    void close();
    bool is_open() const { return fds_[0] >= 0; }
    bool read_only() const { return mode_ == Mode::ReadOnly; }
    const fs::path& dir() const { return dir_; }
    const std::string& name() const { return name_; }
    // existing file of that extension (any case) or dir/UPPER(name+ext);
    // for the four random files, the file open() opened (found once)
    fs::path path_of(LedgerFile f) const;
    fs::path journal_path() const;

    // Records in a random file (its length / record length, with the records
    // appended in the batch in progress).
    int record_count(LedgerFile f) const;
    // Byte length on disk (for the open-time length test).
    int64_t file_size(LedgerFile f) const;

    // Record images (n from 1). read_record refuses n outside the file;
    // write_record accepts n up to record_count + 1.
    void read_record(LedgerFile f, int n, uint8_t* out) const;
    void write_record(LedgerFile f, int n, const uint8_t* data);
    // count adjacent records from first, their images one after another in
    // data: outside a batch one pwrite for them all, in a batch each staged
    void write_records(LedgerFile f, int first, int count, const uint8_t* data);

    LedgerHeader read_header() const;
    // mainModuleMapping false: bytes 173..255 of record 1 are left as they are.
    void write_header(const LedgerHeader& h, bool mainModuleMapping);
    AccountRecord read_account(int n) const;
    void write_account(int n, const AccountRecord& r);
    BudgetRecord read_budget(int n) const;
    void write_budget(int n, const BudgetRecord& r);
    TransactionRecord read_transaction(int n) const;
    void write_transaction(int n, const TransactionRecord& r);

    // Whole text files (".ACI", ".TRI"): nullopt when missing. write_text
    // replaces the file atomically (a new file beside it, flushed, renamed
    // over it), or stages the text in the batch in progress.
    std::optional<std::string> read_text(LedgerFile f) const;
    void write_text(LedgerFile f, const std::string& data);

    // Batches (nestable; only the outermost commit writes).
    void begin_batch();
    void commit_batch();
    void abort_batch();  // drops the staged writes (outermost level)
    bool in_batch() const { return batchDepth_ > 0; }
    // The last commit_batch passed its commit point (its journal is on disk):
    // even if it then threw, the batch's changes stand.
    bool commit_point_reached() const { return committed_; }
    // A committed batch whose images are not yet surely in place (its apply
    // step failed): they stand, and are written before anything else.
    bool committed_awaiting_apply() const { return journalStuck_; }
    // The last change (a batch, or a record or index written on its own)
    // did not reach the disk: it failed before its commit point, or was
    // dropped. False after one that stands.
    bool last_update_lost() const { return updateLost_; }

    // Journal left by an interrupted commit: replay_journal() completes it
    // (idempotent) and removes it. The journal is renamed into place whole,
    // so one without its commit mark or checksum was damaged from outside:
    // kErrBadFile, and nothing is written.
    bool journal_pending() const;
    bool replay_journal();  // true when a journal was applied
    // open() replayed a pending journal (ReadWrite), or found one (ReadOnly).
    bool journal_found_at_open() const { return journalAtOpen_; }

    // fsync after the journal and the record writes of a commit (default on).
    // Off, the ledger still survives a killed process, not a power loss.
    void set_sync(bool on) { sync_ = on; }
    bool sync_enabled() const { return sync_; }
    void sync_all();  // fsync the four random files (a commit flushes those it wrote)

    // Whole-file images for a run of reads: load_images() reads each random
    // file whole (one read per file; a file of more than 4 MiB is left to
    // record reads), and until drop_images() read_record, record_count and
    // file_size are served from memory. Any write that reaches the disk, a
    // journal replay and close() drop them first, so they never stand for
    // anything but the files. The open's validation and check use them, and
    // so do the operations that read many records (purge, close, next year,
    // import). The images are a cache of the files: loading and dropping
    // them changes nothing a reader sees.
    void load_images() const;
    void drop_images() const;
    bool images_loaded() const { return imaged_; }

private:
    struct Staged { int file; int record; std::vector<uint8_t> data; };
    std::string encode_journal() const;
    void apply_entries(const std::vector<Staged>& entries);
    static std::vector<Staged> decode_journal(const std::string& data, const std::string& name);
    void refuse_if_read_only(const char* what) const;
    void ensure_journal_applied();

    int fds_[kRandomFiles] = {-1, -1, -1, -1};
    fs::path paths_[kRandomFiles];  // the files the descriptors were opened on
    // written (or created) by this file set since its last fsync
    bool unsynced_[kRandomFiles] = {false, false, false, false};
    void sync_files(bool all);
    fs::path dir_;
    std::string name_;
    Mode mode_ = Mode::ReadWrite;
    bool sync_ = true;
    int batchDepth_ = 0;
    // staged writes, in order; index by (file, record) for reads
    std::vector<Staged> staged_;
    std::map<std::pair<int, int>, size_t> stagedIndex_;
    std::map<int, std::string> stagedText_;
    int appended_[kRandomFiles] = {0, 0, 0, 0};  // highest staged record number
    bool journalStuck_ = false;  // a commit's apply step failed: replay first
    // While stuck, the committed images not yet (surely) in place: reads and
    // record counts see them, so the process goes on from the committed state.
    std::vector<Staged> pending_;
    std::map<std::pair<int, int>, size_t> pendingIndex_;
    std::map<int, std::string> pendingText_;
    int pendingAppended_[kRandomFiles] = {0, 0, 0, 0};
    void set_pending(std::vector<Staged> entries);
    void clear_pending();
    bool journalAtOpen_ = false;
    bool committed_ = false;
    bool updateLost_ = false;
    mutable bool imaged_ = false;
    mutable bool hasImage_[kRandomFiles] = {false, false, false, false};
    // bytes left uninitialised until read: an image is filled from its file
    // at once, and zeroing it first would touch every page twice
    template <class T>
    struct NoInit : std::allocator<T> {
        template <class U> struct rebind { using other = NoInit<U>; };
        NoInit() = default;
        template <class U> NoInit(const NoInit<U>&) noexcept {}
        template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
        template <class U, class... A> void construct(U* p, A&&... a) { ::new (static_cast<void*>(p)) U(std::forward<A>(a)...); }
    };
    using ByteNoInit = NoInit<uint8_t>;
    mutable std::vector<uint8_t, ByteNoInit> image_[kRandomFiles];
    void write_run(int file, int first, const uint8_t* data, size_t len);
};

// Images loaded for the guard's lifetime (see LedgerFiles::load_images);
// images already loaded are left to whoever loaded them.
class LedgerImages {
public:
    explicit LedgerImages(const LedgerFiles& f) : f_(f), own_(!f.images_loaded()) {
        if (own_) f_.load_images();
    }
    ~LedgerImages() {
        if (own_) f_.drop_images();
    }
    LedgerImages(const LedgerImages&) = delete;
    LedgerImages& operator=(const LedgerImages&) = delete;
private:
    const LedgerFiles& f_;
    bool own_;
};

// RAII batch: commits when commit() is called, aborts otherwise.
class LedgerBatch {
public:
    explicit LedgerBatch(LedgerFiles& f) : f_(f) { f_.begin_batch(); }
    ~LedgerBatch() { if (!done_) { try { f_.abort_batch(); } catch (...) {} } }
    void commit() { done_ = true; f_.commit_batch(); }
private:
    LedgerFiles& f_;
    bool done_ = false;
};

// The open ledger's file set of the running program: the main module and
// the accounts module keep their ledger open here across their screens.
LedgerFiles& ledger_files();

}  // namespace kes

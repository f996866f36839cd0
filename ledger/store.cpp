// Opening, creating and changing a ledger as a whole. Each changing
// operation is one batch (files.cpp explains the crash safety): the records,
// the header and both index files it changes reach the disk together.
#include "ledger/store.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <unistd.h>

#include "ledger/chains.h"
#include "ledger/dir_names.h"
#include "ledger/chart.h"
#include "ledger/check.h"
#include "ledger/index.h"
#include "ledger/lock.h"
#include "ledger/mbf.h"
#include "ledger/money.h"
#include "ledger/newset.h"
#include "ledger/purge.h"
#include "platform/hostfs.h"

namespace kes {

// --- header <-> state ---------------------------------------------------------

static std::string year_label_of(const std::string& raw9) {
    // the 9-character label when it has a "-" at position 5 or later, else its first 4 characters
    size_t dash = raw9.find('-');
    // The dash position is counted from 0, so "1986-1987" (dash at 4) is kept whole, while
    // "12-31-86" (dash at 2) or a label without a dash is cut to its first 4 characters.
    if (dash != std::string::npos && dash >= 4) return trim_right(raw9);
    return trim_right(raw9.substr(0, 4));
}

// Builds the record of category c, which write_new_ledger stores as account record c. Only
// categories 1 and 2 get a budget record, of the same number as the category; these match the two
// budget records written there with owners 1 and 2. For the others 0 means no budget record.
CategoryRecord new_category_record(int c) {
    CategoryRecord cr;
    char num[16];
    std::snprintf(num, sizeof num, "%d.00", c);
    cr.key = num;
    cr.description = std::string(kCategoryNames[c]) + " category activity";
    cr.activeFrom = 0;
    cr.budgetRecord = static_cast<int16_t>(c <= 2 ? c : 0);
    cr.categoryDigit = ' ';
    return cr;
}

// Fills the state from a header whose values have already been checked; nothing is validated here.
// The calendar is derived last because it rests on the fields copied before it. ledger_state_from
// replaces the month ends afterwards and therefore derives the calendar a second time.
void state_from_header(const LedgerHeader& h, OpenLedger& L) {
    L.closedMonths = h.closedMonths;
    for (int c = 1; c <= 4; ++c) {
        L.categoryStart[c] = h.categoryLow[c];
        L.categoryEnd[c] = h.categoryHigh[c];
        L.categoryFirst[c] = h.categoryFirst[c];
        L.categoryLast[c] = h.categoryLast[c];
    }
    L.fiscalStartDay = h.fiscalStartDay;
    L.februaryDays = h.februaryDays;
    L.digitOverflow = h.digitOverflow;
    L.newestTransaction = h.newestTransaction;
    L.newestTransactionDay = h.newestTransactionDay;
    L.februaryDifference = h.februaryDifference;
    L.ledgerBalance = h.ledgerBalance;
    L.monthEnds = h.monthEnds;
    L.oldestTransaction = h.oldestTransaction;
    L.longestDescription = h.longestDescription;
    L.accountCount = h.accountEntries;
    L.transactionFreeHead = h.transactionFreeHead;
    L.budgetCount = h.budgetCount;
    L.formatVersion = h.formatVersion;
    L.budgetFreeHead = h.budgetFreeHead;
    L.ledgerTitle = trim_right(h.title);
    // The label is taken from the header's raw bytes, so year_label_of sees the full field and can
    // tell a 9-character label from a plain year.
    L.yearLabel = year_label_of(get_bytes(h.raw.bytes.data(), header_field::yearLabel));
    derive_calendar(L);
}

// Covers only the fields the state carries. Title, year end, opening date, year label and creation
// stamp are not set, so h must already hold them; rewrite_header reads the stored header first for
// that reason.
void header_from_state(const OpenLedger& L, LedgerHeader& h) {
    // The count comes from closed_months(L), not from L.closedMonths, which state_from_header
    // filled when the ledger was opened.
    h.closedMonths = static_cast<int16_t>(closed_months(L));
    for (int c = 1; c <= 4; ++c) {
        h.categoryLow[c] = L.categoryStart[c];
        h.categoryHigh[c] = L.categoryEnd[c];
        h.categoryFirst[c] = L.categoryFirst[c];
        h.categoryLast[c] = L.categoryLast[c];
    }
    h.fiscalStartDay = L.fiscalStartDay;
    h.februaryDays = L.februaryDays;
    h.digitOverflow = L.digitOverflow;
    h.newestTransaction = L.newestTransaction;
    h.newestTransactionDay = L.newestTransactionDay;
    h.februaryDifference = L.februaryDifference;
    h.ledgerBalance = L.ledgerBalance;
    h.monthEnds = L.monthEnds;
    h.oldestTransaction = L.oldestTransaction;
    h.longestDescription = L.longestDescription;
    h.accountEntries = L.accountCount;
    h.transactionFreeHead = L.transactionFreeHead;
    h.budgetCount = L.budgetCount;
    h.formatVersion = L.formatVersion;
    h.budgetFreeHead = L.budgetFreeHead;
}

// Reads, changes and writes the header, so the fields that header_from_state leaves alone keep
// their stored values. Writing a fresh LedgerHeader here would lose the title and the dates.
void rewrite_header(LedgerFiles& F, const OpenLedger& L, bool main) {
    LedgerHeader h = F.read_header();
    header_from_state(L, h);
    F.write_header(h, main);
}

// --- index files -----------------------------------------------------------------

void save_account_index(LedgerFiles& F, const OpenLedger& L) {
    F.write_text(LedgerFile::AccountIndex, format_account_index(L));
}
void save_transaction_index(LedgerFiles& F, const OpenLedger& L, TriForm form) {
    F.write_text(LedgerFile::TransactionIndex, format_transaction_index(L, form));
}
// Saves what has changed since the last save. The header is written regardless; the transaction
// index only when transactions changed. The account index follows either flag, because its entries
// also hold the head of each account's transaction chain, which moves when transactions do.
void save_indexes(LedgerFiles& F, OpenLedger& L, TriForm form) {
    rewrite_header(F, L);
    if (L.transactionsChanged) save_transaction_index(F, L, form);
    if (L.transactionsChanged || L.accountsChanged) save_account_index(F, L);
    // Cleared only after every write has returned, so an exception above leaves the flags set and
    // a later save tries again.
    L.transactionsChanged = 0;
    L.accountsChanged = 0;
}

// Unlike save_indexes this ignores the change flags and leaves them as they are: inside a batch
// all three must match the records being written, whatever the flags say.
void stage_header_and_indexes(LedgerFiles& F, const OpenLedger& L) {
    rewrite_header(F, L);
    save_transaction_index(F, L, TriForm::FourLines);
    save_account_index(F, L);
}

// Runs fn as one batch: header and both indexes written with it, so a
// stop at any moment leaves the ledger as before or as after. The change
// flags stay as the operation set them: they tell the module's save on
// leaving (save_indexes) that there were changes since the last one. On an
// exception before the commit point the state is restored.
template <class Fn>
static auto run_batch(LedgerFiles& F, OpenLedger& L, Fn fn) -> decltype(fn()) {
    // When a batch is already open, fn simply joins it. Staging the header and indexes and
    // committing are then left to whoever opened the batch, so several operations can be made into
    // one.
    if (F.in_batch()) return fn();
    return as_one_batch(F, L, [&] {
        // fn runs first because it changes L, and the header and both indexes are formatted from L
        // afterwards. Staged earlier, they would describe the ledger as it was before the
        // operation.
        auto result = fn();
        stage_header_and_indexes(F, L);
        return result;
    });
}

// --- open -----------------------------------------------------------------------------

namespace {

// Does not return, which callers rely on: after "if (!aci) refuse(...)" the optional is
// dereferenced without another test. The message starts with the bare file name, while the full
// path travels separately in the exception.
[[noreturn]] void refuse(const fs::path& file, const std::string& fault,
                         LedgerRefused::Reason reason = LedgerRefused::Reason::Damaged, int n = 0) {
    throw LedgerRefused(reason, file.string(), file.filename().string() + ": " + fault, n);
}

// The remainder is tested first, so the division below yields a true record count. A length of 0
// passes that test, and minRecords is what rejects an empty file; the transaction file passes 0
// because a ledger may have no transactions.
void check_length(const LedgerFiles& F, LedgerFile f, int minRecords) {
    int64_t size = F.file_size(f);
    int len = record_length(f);
    fs::path p = F.path_of(f);
    if (size % len != 0)
        refuse(p, "its length of " + std::to_string(size) + " bytes is not a whole number of " +
                      std::to_string(len) + "-byte records (the file is truncated or damaged)");
    if (size / len < minRecords)
        refuse(p, "the file is truncated: it holds " + std::to_string(size / len) + " records, at least " +
                      std::to_string(minRecords) + " are needed");
}

// A header file that is empty or without a title, or missing beside other
// files of the name: a damaged ledger (never a new one, whose creation would
// replace the records). With none of the six files there the open below
// says which file is missing, as for any ledger that is not there.
void refuse_headerless_file_set(const fs::path& dir, const std::string& name) {
    // The three outcomes are: a header found and recognised by ledger_exists returns at once; no
    // header but other files of the name is refused as damage; nothing of the name at all returns,
    // leaving the report to the open.
    const std::string base = upper_ascii(name);
    const auto gl = find_ci(dir, base + ledger_extension(LedgerFile::Header));
    if (gl && ledger_exists(dir, base)) return;
    if (!gl) {
        if (ledger_name_taken(dir, base))
            refuse(dir / (base + ledger_extension(LedgerFile::Header)), "header file missing");
        return;
    }
    // Reached only when a header file is there but was not accepted. A size that cannot be read
    // sets ec and gets the second message, since the file is then not known to be empty.
    std::error_code ec;
    const auto size = fs::file_size(*gl, ec);
    // a 256-byte header of zeros holds no ledger either
    refuse(*gl, !ec && size == 0 ? "header file empty" : "header file empty (its record holds no ledger title)");
}

}  // namespace

namespace {

// The ledger's own file names that a stopped replacement leaves behind:
// NAME.EXT.$$$ and NAME.EXT.XXXXXX.$$$ for the six files and the journal.
bool is_leftover_name(const std::string& upperFile, const std::string& name) {
    // Both arguments must already be in upper case, as the comparison is exact. For the name
    // BOOKS, "BOOKS.GL.$$$" leaves an empty middle and "BOOKS.GL.AB12CD.$$$" leaves ".AB12CD",
    // which is 7 characters starting with a dot; both match. "BOOKS.GL.OLD.$$$" leaves only 4
    // characters and is not touched.
    static const char* const exts[] = {".GL", ".ACD", ".BUG", ".TRD", ".ACI", ".TRI", kJournalExtension};
    const std::string tail = ".$$$";
    if (upperFile.size() <= tail.size() || upperFile.compare(upperFile.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    for (const char* ext : exts) {
        const std::string stem = name + ext;
        if (upperFile.compare(0, stem.size(), stem) != 0) continue;
        const std::string middle = upperFile.substr(stem.size(), upperFile.size() - stem.size() - tail.size());
        if (middle.empty() || (middle.size() == 7 && middle[0] == '.')) return true;
    }
    return false;
}

// Step: a new file set of this name that a stopped run left half put in place.
void finish_interrupted_new_set(const fs::path& dir, const std::string& name) {
    // The pending test is made for this name, so opening one ledger starts the recovery in the
    // directory only when its own set is unfinished.
    if (new_ledger_set_pending(dir, name)) recover_new_ledger_sets(dir);
}

// Step: the temporary files a stopped run of the user's left beside the
// ledger's files (regular files of the user's own only: a link or another
// user's file at such a name is left alone), and a lock file left behind.
void remove_leftover_temporaries(const fs::path& dir, const std::string& name) {
    const std::string upper = upper_ascii(name);
    // Names are gathered first and deleted after the walk, so the directory is not changed while
    // it is being read.
    std::vector<fs::path> leftovers;
    for_each_dir_name(dir, [&](std::string_view f) {
        // the ledger's name first and ".$$$" last, as they are written
        if (!f.ends_with(".$$$") || !starts_with_ci(f, upper)) return;
        if (is_leftover_name(upper_ascii(std::string(f)), upper)) leftovers.push_back(dir / f);
    });
    for (const fs::path& p : leftovers)
        if (is_own_leftover(p)) ::unlink(p.c_str());
    remove_stale_lock_file(dir, name);
}

// Step: the files opened (for reading only, or for writing) and a journal
// left by an interrupted update completed. True when one was found.
bool open_file_set(const fs::path& dir, const std::string& name, LedgerFiles& F, const OpenOptions& opt) {
    // Opens F, and on success leaves it open for the caller. A read-only open never replays a
    // journal: it only reports one that was found, because completing it would write to the
    // ledger.
    F.open(dir, name, opt.readOnly ? LedgerFiles::Mode::ReadOnly : LedgerFiles::Mode::ReadWrite, false);
    F.set_sync(opt.sync);
    try {
        // When a journal was already found by the open itself, the left side is true and
        // replay_journal is not called again.
        return F.journal_found_at_open() || (!opt.readOnly && F.replay_journal());
    } catch (...) {
        // A failed replay must not leave F open on files whose update is incomplete.
        F.close();
        throw;
    }
}

// The record counts of the three record files, once their lengths are sound.
struct RecordCounts {
    int accounts = 0;
    int budgets = 0;
    int transactions = 0;
};

// Step: every file a whole number of records, with the records a ledger needs.
RecordCounts check_file_lengths(const LedgerFiles& F) {
    // The minimums follow from what write_new_ledger creates: one header, account records 1 to 4
    // for the categories, and budget records 1 and 2. This must run before any record is read,
    // because the later steps use the counts as upper limits for record numbers.
    check_length(F, LedgerFile::Header, 1);
    check_length(F, LedgerFile::Accounts, 4);
    check_length(F, LedgerFile::Budgets, 2);
    check_length(F, LedgerFile::Transactions, 0);
    if (F.record_count(LedgerFile::Header) > 1)
        refuse(F.path_of(LedgerFile::Header), "the header file holds more than one record");
    return {F.record_count(LedgerFile::Accounts), F.record_count(LedgerFile::Budgets),
            F.record_count(LedgerFile::Transactions)};
}

// Step: the header read and every value of it in range.
LedgerHeader read_checked_header(const LedgerFiles& F, const RecordCounts& n) {
    // The tests run from general to particular: is it a ledger, is its version known, are there
    // too many accounts, and only then the single values. Each of the earlier ones has its own
    // refusal reason, which a plain range message would hide.
    const fs::path gl = F.path_of(LedgerFile::Header);
    LedgerHeader h = F.read_header();
    {
        // A title counts as missing only when all its bytes are zero; a title of spaces passes.
        bool titled = false;
        for (char c : get_bytes(h.raw.bytes.data(), header_field::title)) titled |= c != 0;
        if (!titled) refuse(gl, "the header has no ledger title (not a ledger)", LedgerRefused::Reason::NoLedger);
    }
    if (h.formatVersion < kFormatVersionMinimum)
        throw LedgerRefused(LedgerRefused::Reason::OldFormat, gl.string(),
                            "LEDGER DATA FORMATTED FOR VERSION 2.0.  RUN DATA CONVERSION UTILITY.");
    if (h.formatVersion > kFormatVersionCheck8)
        refuse(gl, "format version " + std::to_string(h.formatVersion) + " is newer than this program knows",
               LedgerRefused::Reason::NewerFormat);
    // Tested ahead of the range check on the same field so that the caller gets the
    // TooManyAccounts reason together with the count. After this, the range check on the entry
    // count can only fail for a negative value.
    if (h.accountEntries > kMaxAccounts)
        throw LedgerRefused(LedgerRefused::Reason::TooManyAccounts, gl.string(),
                            " LEDGER SELECTED HAS MORE THAN " + std::to_string(kMaxAccounts) + " ACCOUNTS ",
                            h.accountEntries);
    // Both limits are inclusive.
    auto range = [&](const char* what, int v, int lo, int hi) {
        if (v < lo || v > hi)
            refuse(gl, std::string("the header's ") + what + " is " + std::to_string(v) + ", outside " +
                           std::to_string(lo) + ".." + std::to_string(hi));
    };
    range("number of closed months", h.closedMonths, 0, 12);
    range("account entry count", h.accountEntries, 0, kMaxAccounts);
    for (int c = 1; c <= 4; ++c) {
        range("lowest account number of a category", h.categoryLow[c], 1, 999);
        range("highest account number of a category", h.categoryHigh[c], 1, 999);
        // Ranges may touch but not overlap, and gaps are allowed. If category 1 ends at 299,
        // category 2 may start at 300 or later, but 299 is refused.
        if (h.categoryLow[c] > h.categoryHigh[c] || (c > 1 && h.categoryLow[c] <= h.categoryHigh[c - 1]))
            refuse(gl, "the header's category ranges do not rise");
        // Position 0 is accepted because a category without accounts holds 0 in both fields, as
        // the first three do in a new ledger.
        range("first index position of a category", h.categoryFirst[c], 0, h.accountEntries);
        range("last index position of a category", h.categoryLast[c], 0, h.accountEntries);
    }
    range("February length", h.februaryDays, 28, 29);
    range("February difference", h.februaryDifference, -1, 1);
    range("fiscal start day", h.fiscalStartDay, 1, 366);
    range("newest transaction", h.newestTransaction, 0, n.transactions);
    range("oldest transaction", h.oldestTransaction, 0, n.transactions);
    range("transaction free list head", h.transactionFreeHead, 0, n.transactions);
    // The order matters: the budget count is checked against the file first, and the checked count
    // is then the limit for the free list head on the next line.
    range("budget record count", h.budgetCount, 2, n.budgets);
    range("budget free list head", h.budgetFreeHead, 0, h.budgetCount);
    range("length of the longest description", h.longestDescription, 0, 30);
    for (int k = 1; k <= 13; ++k) range("digit-overflow entry", h.digitOverflow[k], 0, 30);
    return h;
}

// A ledger stays in this mode as long as its title reads "<copy>". set_up_copied_ledger ends it by
// writing the title of its spec.
bool is_copy_mode(const LedgerHeader& h) { return trim_right(h.title) == "<copy>"; }

// Step: the month-end table (recomputed from the opening date unless told
// not to), rising through the year. A copied chart has no dates yet.
MonthEndTable month_end_table(const LedgerFiles& F, const LedgerHeader& h, const OpenOptions& opt) {
    // Gives the table the open ledger will use, without changing h. The difference between the two
    // is how write_open_upgrades later notices that the header needs writing.
    MonthEndTable ends = h.monthEnds;
    if (is_copy_mode(h)) return ends;
    const fs::path gl = F.path_of(LedgerFile::Header);
    // Only the month and day are parsed; the full length of 8 is tested on the next line, and a
    // text shorter than 5 characters is simply passed on as it is.
    auto od = parse_month_day(h.openingDate.substr(0, 5), h.februaryDays);
    if (!od || h.openingDate.size() != 8) refuse(gl, "the opening date '" + h.openingDate + "' cannot be read");
    if (opt.rewriteMonthEnds) ends = compute_month_ends(od->month, od->day, h.februaryDays, h.februaryDifference);
    // Applies to the stored table as well as to a recomputed one. Each end must be later than the
    // one before, since the 13 entries divide the fiscal days into months.
    for (int k = 1; k <= 13; ++k)
        if (ends[k] < 1 || ends[k] > 800 || (k > 1 && ends[k] <= ends[k - 1]))
            refuse(gl, "the month-end table does not rise");
    return ends;
}

// The two index files as read and parsed; a text is absent when its file is.
struct IndexFiles {
    std::optional<std::string> aciText;
    std::optional<std::string> triText;
    std::vector<AciEntry> aci;
    std::vector<TriSlot> tri;
};

// Step: both index files read, parsed and matched against the header and
// the transaction file.
IndexFiles read_checked_indexes(const LedgerFiles& F, const LedgerHeader& h, const RecordCounts& n) {
    // Reads both texts, parses them, then compares their sizes with the program's limits, the
    // transaction file and the header. Single entries are not looked at here; ledger_state_from
    // checks those when it copies them.
    const fs::path aciPath = F.path_of(LedgerFile::AccountIndex);
    const fs::path triPath = F.path_of(LedgerFile::TransactionIndex);
    IndexFiles x;
    x.aciText = F.read_text(LedgerFile::AccountIndex);
    x.triText = F.read_text(LedgerFile::TransactionIndex);
    std::string fault;
    // An absent file is parsed as empty text, but its optional stays unset, which is how
    // write_open_upgrades knows that the file has to be made.
    auto aci = parse_account_index(x.aciText ? *x.aciText : std::string(), &fault);
    if (!aci) refuse(aciPath, fault);
    if (aci->size() > static_cast<size_t>(kMaxAccounts))
        throw LedgerRefused(LedgerRefused::Reason::TooManyAccounts, aciPath.string(),
                            " LEDGER SELECTED HAS MORE THAN " + std::to_string(kMaxAccounts) + " ACCOUNTS ",
                            static_cast<int>(aci->size()));
    auto tri = parse_transaction_index(x.triText ? *x.triText : std::string(), &fault);
    if (!tri) refuse(triPath, fault);
    if (tri->size() > static_cast<size_t>(kMaxTransactions))
        refuse(triPath, "it holds " + std::to_string(tri->size()) + " slots, more than 1200");
    // The sizes must be equal because slot number and record number are the same thing: slot s of
    // the index describes record s of the transaction file.
    if (static_cast<int>(tri->size()) != n.transactions)
        refuse(triPath, "it describes " + std::to_string(tri->size()) + " slots but " +
                            F.path_of(LedgerFile::Transactions).filename().string() + " holds " +
                            std::to_string(n.transactions) + " records");
    if (static_cast<int>(aci->size()) != h.accountEntries)
        refuse(aciPath, "it holds " + std::to_string(aci->size()) + " entries but the header counts " +
                            std::to_string(h.accountEntries));
    x.aci = std::move(*aci);
    x.tri = std::move(*tri);
    return x;
}

// Step: the open ledger's state from the header, the month ends and the
// indexes, every index entry checked against the files it points into.
// (On the heap: a state of some 24 KiB would take fresh stack pages.)
std::unique_ptr<OpenLedger> ledger_state_from(const LedgerFiles& F, const OpenLedger& L, const LedgerHeader& h,
                                              const MonthEndTable& ends, const IndexFiles& x,
                                              const RecordCounts& n, OpenSummary& sum) {
    // Builds the new state beside L, so L keeps its old contents if an entry is refused. Every
    // number is checked before it is narrowed to 16 bits or used as an array index.
    const fs::path aciPath = F.path_of(LedgerFile::AccountIndex);
    const fs::path triPath = F.path_of(LedgerFile::TransactionIndex);
    const int trdRecords = n.transactions;
    // Starts as a copy of L, so members that the open does not set keep their values. The tables
    // filled below are cleared first; otherwise a ledger with fewer entries than the previous one
    // would keep the old ones beyond its end.
    auto built = std::make_unique<OpenLedger>(L);
    OpenLedger& N = *built;
    N.accountNumbers.fill(0);
    N.accountRecords.fill(0);
    N.accountNewest.fill(0);
    N.transactionDays.fill(0);
    for (auto& a : N.transactionLinks) a.fill(0);
    for (auto& a : N.transactionBackLinks) a.fill(0);
    // state_from_header brings in the stored month ends and derives a calendar from them. The
    // checked table then takes their place, and the calendar must be derived again to agree with
    // it.
    state_from_header(h, N);
    N.monthEnds = ends;
    derive_calendar(N);
    int i = 0;
    for (const AciEntry& e : x.aci) {
        ++i;
        // Record numbers and chain heads may be negative in the index. Limits are tested on the
        // absolute value, while the signed value is what the state keeps.
        int arec = std::abs(e.record);
        if (arec < kFirstAccountRecord || arec > kLastAccountRecord || arec > n.accounts)
            refuse(aciPath, "entry " + std::to_string(i) + " names account record " + std::to_string(e.record) +
                                ", outside the account file");
        if (std::abs(e.head) > trdRecords)
            refuse(aciPath, "entry " + std::to_string(i) + " links to transaction " + std::to_string(e.head) +
                                ", outside the transaction file");
        // Written as a negated range so that a value that is not a number is refused too; "number
        // < -1e6 || number > 1e6" would let it through.
        if (!(e.number >= -1e6 && e.number <= 1e6)) refuse(aciPath, "entry " + std::to_string(i) + " has an impossible number");
        N.accountNumbers[i] = static_cast<float>(e.number);
        N.accountRecords[i] = static_cast<int16_t>(e.record);
        // Heads are stored by account record, not by index position, shifted by 4 to pass over the
        // category records: record 5 goes to element 1.
        N.accountNewest[arec - 4] = static_cast<int16_t>(e.head);
    }
    int s = 0;
    int live = 0;
    for (const TriSlot& t : x.tri) {
        ++s;
        if (t.day < 0 || t.day > 800)
            refuse(triPath, "slot " + std::to_string(s) + " has fiscal day " + std::to_string(t.day) + ", out of range");
        // A fiscal day of 0 marks a slot that holds no transaction, so the live count can be lower
        // than the number of slots.
        if (t.day > 0) ++live;
        for (int k = 0; k < 3; ++k) {
            // The first chain, which every transaction is in, allows no negative links; the two
            // account chains do. With 50 records the limits are 0 to 50 for the first and -50 to
            // 50 for the others.
            int lo = k == 0 ? 0 : -trdRecords;
            if (t.older[k] < lo || t.older[k] > trdRecords || t.newer[k] < lo || t.newer[k] > trdRecords)
                refuse(triPath, "slot " + std::to_string(s) + " links outside the transaction file");
            // The index file's columns count from 0 and the state's chains from 1, so column k
            // becomes chain k + 1.
            N.transactionLinks[k + 1][s] = static_cast<int16_t>(t.older[k]);
            N.transactionBackLinks[k + 1][s] = static_cast<int16_t>(t.newer[k]);
        }
        N.transactionDays[s] = static_cast<int16_t>(t.day);
    }
    N.transactionSlots = static_cast<int16_t>(x.tri.size());
    sum.slots = N.transactionSlots;
    sum.liveTransactions = live;
    return built;
}

// Step: the ledger refused unless its records, chains, balances and
// indexes agree.
void refuse_unless_consistent(LedgerFiles& F, const OpenLedger& N) {
    // Free records without the "00-00" date are tolerated here because this check runs before
    // write_open_upgrades, which is the step that dates them.
    CheckOptions co;
    co.allowUndatedFreeRecords = true;
    std::vector<std::string> faults = check_ledger(F, N, co);
    if (!faults.empty())
        throw LedgerRefused(LedgerRefused::Reason::Damaged, F.path_of(LedgerFile::Header).string(),
                            "ledger " + F.name() + " is damaged (its records and indexes disagree): " +
                                faults.front() +
                                (faults.size() > 1 ? " (and " + std::to_string(faults.size() - 1) + " more)" : ""),
                            0, faults);
}

// Step: the writes of the open, one batch: free-list records dated
// "00-00", check numbers widened to 8 bytes (versions below 251), the
// month-end table when it changed, and a missing index file made empty.
void write_open_upgrades(LedgerFiles& F, OpenLedger& N, const LedgerHeader& h, const MonthEndTable& ends,
                         const IndexFiles& x, const OpenOptions& opt, OpenSummary& sum) {
    // All upgrades share one batch, so records and header change together. A ledger that needs
    // none goes through the batch with no records written.
    const bool copyMode = is_copy_mode(h);
    F.begin_batch();
    try {
        // Month ends that were recomputed and differ from the stored ones are reason enough to
        // write the header.
        bool headerChanged = ends != h.monthEnds;
        if (opt.upgrade && !copyMode) {
            // free-list records get "00-00" (old
            // ledgers lack it: written whenever one lacks it, so once)
            std::vector<char> seen(static_cast<size_t>(N.transactionSlots) + 1, 0);
            // Walks the free list from its head along chain 1. The range test and the seen marks
            // make the walk end even if a link is wrong or the list loops, which can happen when
            // the open was asked not to verify.
            for (int p = N.transactionFreeHead; p > 0 && p <= N.transactionSlots && !seen[p];
                 p = N.transactionLinks[1][p]) {
                seen[p] = 1;
                TransactionRecord r = F.read_transaction(p);
                if (r.date != kFreeDate) {
                    r.date = kFreeDate;
                    F.write_transaction(p, r);
                    ++sum.freeDatesWritten;
                }
            }
            // check numbers: int16 -> 8-byte double (version below 251, with slots)
            if (N.formatVersion < kFormatVersionCheck8 && N.transactionSlots > 0) {
                // The version is raised in the state and reaches the header below in the same
                // batch as the converted records. If the two could be separated, a later open
                // would convert the same records a second time.
                N.formatVersion = kFormatVersionCheck8;
                headerChanged = true;
                std::vector<char> done(static_cast<size_t>(N.transactionSlots) + 1, 0);
                // Starts at the oldest transaction and follows the links to newer ones, so only
                // slots in the main chain are converted and free slots are passed over.
                for (int p = N.oldestTransaction; p > 0 && p <= N.transactionSlots && !done[p];
                     p = N.transactionBackLinks[1][p]) {
                    done[p] = 1;
                    // Works on the raw record instead of a decoded TransactionRecord, so bytes
                    // outside the check number fields are written back exactly as read.
                    TransactionBytes b;
                    F.read_record(LedgerFile::Transactions, p, b.data());
                    namespace T = transaction_field;
                    const int16_t old = get_i16(b.data(), T::oldCheckNumber);
                    to_mbf(static_cast<double>(old), b.data() + T::checkNumber.offset);
                    put_i16(b.data(), T::oldCheckNumber, old);
                    F.write_record(LedgerFile::Transactions, p, b.data());
                }
                sum.checkNumbersConverted = true;
            }
        }
        // N carries both possible changes by now, the month ends and the version. A copied chart
        // keeps its header untouched until it is set up.
        if (headerChanged && !copyMode) rewrite_header(F, N);
        if (!x.aciText) F.write_text(LedgerFile::AccountIndex, "");
        if (!x.triText) F.write_text(LedgerFile::TransactionIndex, "");
        F.commit_batch();
    } catch (...) {
        if (F.in_batch()) F.abort_batch();
        throw;
    }
}

// Step: the ledger's names in the state, the change flags cleared.
void name_open_ledger(OpenLedger& N, const fs::path& dir, const LedgerFiles& F) {
    // Runs after the upgrades, so a ledger just opened counts as unchanged and save_indexes has no
    // index to write until an operation sets a flag.
    N.accountsChanged = 0;
    N.transactionsChanged = 0;
    N.ledgerDir = dir.string();
    N.ledgerName = F.name();
    N.ledgerFile = F.name();
}

}  // namespace

// On success F stays open and L describes the ledger; on failure after the files were opened, F is
// closed. L is assigned only after every step has succeeded, so a refused ledger leaves the
// caller's state as it was.
OpenSummary open_ledger_files(const fs::path& dir, const std::string& name, LedgerFiles& F,
                              OpenLedger& L, const OpenOptions& opt) {
    OpenSummary sum;
    if (!opt.readOnly) {
        // Must come before the header test below: a new set caught half in place can lack its
        // header file and would be refused as damaged instead of being finished.
        finish_interrupted_new_set(dir, name);
        remove_leftover_temporaries(dir, name);
    }
    refuse_headerless_file_set(dir, name);
    sum.journalReplayed = open_file_set(dir, name, F, opt);
    try {
        // the validation and the check read every record, some of them
        // several times: one read per file instead of one per record
        LedgerImages images(F);
        const RecordCounts counts = check_file_lengths(F);
        const LedgerHeader h = read_checked_header(F, counts);
        sum.copyMode = is_copy_mode(h);
        const MonthEndTable ends = month_end_table(F, h, opt);
        const IndexFiles indexes = read_checked_indexes(F, h, counts);
        const std::unique_ptr<OpenLedger> built = ledger_state_from(F, L, h, ends, indexes, counts, sum);
        OpenLedger& N = *built;
        // A copied chart is exempt, as it has no dates yet. The check stands before the upgrades
        // so that, with verify on, a ledger found damaged is refused before any of them is
        // written.
        if (!sum.copyMode && opt.verify) refuse_unless_consistent(F, N);
        if (!opt.readOnly) write_open_upgrades(F, N, h, ends, indexes, opt, sum);
        name_open_ledger(N, dir, F);
        static_cast<OpenLedger&>(L) = N;
    } catch (...) {
        F.close();
        throw;
    }
    return sum;
}

// --- create -----------------------------------------------------------------------------

NewLedgerSpec new_ledger_spec(const std::string& title, int m, int d, int y) {
    // Turns the year-end date into the dates, label and calendar values of a spec. The category
    // ranges and creation stamp are left for the caller to fill in; write_new_ledger refuses
    // ranges that do not rise.
    FiscalYear fy = fiscal_year_from_year_end(m, d, y);
    NewLedgerSpec s;
    s.title = title;
    s.yearEnd = fy.yearEndText;
    s.openingDate = fy.openingText;
    s.yearLabel = fy.yearLabel;
    s.fiscalStartDay = static_cast<int16_t>(fy.fiscalStartDay);
    s.februaryDays = static_cast<int16_t>(fy.febDays);
    s.februaryDifference = static_cast<int16_t>(fy.febDiff);
    return s;
}

namespace {
// The header fields of a new fiscal year: title, dates, label, calendar, and
// an empty year (no closed months, balance 0, empty free lists, version 245).
void set_new_year(LedgerHeader& h, const NewLedgerSpec& spec, const MonthDay& opening) {
    // Leaves the account entry count, category ranges and positions and the budget count alone. A
    // copied ledger keeps those from its stored header, while write_new_ledger fills them in
    // itself. The opening argument must be the month and day of spec.openingDate, since both go
    // into the same header.
    h.title = spec.title;
    h.yearEnd = spec.yearEnd;
    h.openingDate = spec.openingDate;
    h.yearLabel = spec.yearLabel;
    h.closedMonths = 0;
    h.fiscalStartDay = spec.fiscalStartDay;
    h.februaryDays = spec.februaryDays;
    h.februaryDifference = spec.februaryDifference;
    h.monthEnds = compute_month_ends(opening.month, opening.day, spec.februaryDays, spec.februaryDifference);
    h.longestDescription = 0;
    h.ledgerBalance = 0;
    h.transactionFreeHead = 0;
    h.budgetFreeHead = 0;
    // An empty ledger can stay at this version through repeated opens, because the conversion in
    // write_open_upgrades requires slots; record_transaction raises it with the first transaction.
    h.formatVersion = kFormatVersionNew;
    h.createdDate = spec.createdDate;
    h.createdTime = spec.createdTime;
}
}  // namespace

// Gives a copied chart its title, dates and an empty year. Only the header is written; the
// accounts and index files stay as the copy left them.
void set_up_copied_ledger(const fs::path& dir, const std::string& name, const NewLedgerSpec& spec) {
    // A date shorter than 5 characters is handed over as an empty text, and an unreadable date
    // throws before any file is opened.
    auto od = parse_month_day(spec.openingDate.substr(0, spec.openingDate.size() >= 5 ? 5 : 0), spec.februaryDays);
    if (!od) throw std::invalid_argument("copied ledger: opening date must be MM-DD-YY");
    LedgerFiles W;
    W.open(dir, name);
    LedgerHeader h = W.read_header();
    set_new_year(h, spec, *od);
    W.begin_batch();
    W.write_header(h, true);
    W.commit_batch();
    W.close();
}

// Writes the complete contents of an empty ledger through W: header, five account records, two
// budget records and both indexes. All the checks on spec come before the first write. Making the
// result appear as a whole is the caller's part, by a batch in create_ledger and by NewLedgerSet
// in build_new_ledger.
void write_new_ledger(LedgerFiles& W, const NewLedgerSpec& spec) {
    auto od = parse_month_day(spec.openingDate.substr(0, spec.openingDate.size() >= 5 ? 5 : 0), spec.februaryDays);
    if (!od) throw std::invalid_argument("new ledger: opening date must be MM-DD-YY");
    for (int c = 1; c <= 4; ++c)
        if (spec.categoryStart[c] < 1 || spec.categoryStart[c] > spec.categoryEnd[c] || spec.categoryEnd[c] > 999 ||
            (c > 1 && spec.categoryStart[c] <= spec.categoryEnd[c - 1]))
            throw std::invalid_argument("new ledger: category ranges must rise");
    // The accumulated net income account 999.00 is created below in category 4. As the loop above
    // already limits every end to 999, category 4 must end at exactly 999.
    if (spec.categoryStart[4] > 999 || spec.categoryEnd[4] < 999)
        throw std::invalid_argument("new ledger: account 999 must lie in the LIABILITY range");
    LedgerHeader h;
    set_new_year(h, spec, *od);
    for (int c = 1; c <= 4; ++c) {
        h.categoryLow[c] = spec.categoryStart[c];
        h.categoryHigh[c] = spec.categoryEnd[c];
        // The chart holds one account, at index position 1 in category 4, so that category starts
        // and ends at 1 and the others hold 0 for empty.
        h.categoryFirst[c] = h.categoryLast[c] = c == 4 ? 1 : 0;
    }
    h.accountEntries = 1;
    h.budgetCount = 2;
    W.write_header(h, true);
    // Account records 1 to 4 belong to the categories, which is why the first real account goes
    // into record 5.
    for (int c = 1; c <= 4; ++c) W.write_account(c, new_category_record(c));
    AccountRecord ni;
    ni.key = "999.00";
    ni.description = "ACCUMULATED NET INCOME";
    ni.activeFrom = 1;
    ni.categoryDigit = '4';
    W.write_account(5, ni);
    for (int b = 1; b <= 2; ++b) {
        BudgetRecord br;
        br.key = "";
        br.owner = static_cast<int16_t>(b);
        W.write_budget(b, br);
    }
    // The three values are the account number in hundredths (999.00 becomes 99900), its account
    // record 5, and chain head 0 for no transactions. The single entry must agree with
    // accountEntries = 1 in the header, or read_checked_indexes refuses the ledger.
    W.write_text(LedgerFile::AccountIndex, "99900,5,0\r\n");
    W.write_text(LedgerFile::TransactionIndex, "");
}

// install() is reached only when every file has been written; an exception from write_new_ledger
// leaves it uncalled.
void build_new_ledger(const fs::path& dir, const std::string& name, const NewLedgerSpec& spec, bool sync) {
    NewLedgerSet set(dir, name, sync);
    write_new_ledger(set.files(), spec);
    set.install();
}

// Replaces whatever files of the name exist, then opens the result through open_ledger_files, so a
// new ledger passes the same checks as any other and L is filled in the same way.
OpenSummary create_ledger(const fs::path& dir, const std::string& name, const NewLedgerSpec& spec,
                          LedgerFiles& F, OpenLedger& L) {
    const std::string base = upper_ascii(name);
    // remove old files of the name (any case), then write every file whole
    for (int i = 0; i < 6; ++i)
        if (auto p = find_ci(dir, base + ledger_extension(static_cast<LedgerFile>(i)))) fs::remove(*p);
    // A journal left from the old ledger has to go as well, since an open would replay it over the
    // new files.
    if (auto p = find_ci(dir, base + kJournalExtension)) fs::remove(*p);

    LedgerFiles W;
    W.open(dir, base, LedgerFiles::Mode::ReadWrite, true);
    W.begin_batch();
    write_new_ledger(W, spec);
    W.commit_batch();
    W.close();
    return open_ledger_files(dir, base, F, L);
}

// --- transactions ---------------------------------------------------------------------------

int fiscal_day_of_date(const OpenLedger& L, const std::string& mmdd) {
    // Returns 0 for a date that cannot be read. Only month and day are given, so a date falling a
    // year later yields the same day; validate_transaction allows for that.
    auto md = parse_month_day(mmdd, L.februaryDays);
    if (!md) return 0;
    return fiscal_day(md->month, md->day, L.fiscalStartDay, L.februaryDays);
}

namespace {

// p1 and p2 are index positions, r1 and r2 the account records found there, for the first and
// second account of a transaction. A 0 means that side is empty or was not found.
struct Sides { int p1 = 0, p2 = 0, r1 = 0, r2 = 0; };

// Reduces the two ways of writing "no account", blanks and kNoAccountKey, to the empty string, so
// the later code needs only one test.
std::string side_key(const std::string& k) {
    std::string t = trim_right(k);
    return t == kNoAccountKey ? std::string() : t;
}

// With mustExist, a key that is not in the chart throws; without it the side stays 0. An empty key
// is accepted either way.
Sides sides_of(const OpenLedger& L, const TransactionRecord& rec, bool mustExist) {
    Sides s;
    if (!rec.firstKey.empty()) {
        s.p1 = lookup_account_key(L, rec.firstKey);
        if (!s.p1 && mustExist) throw std::invalid_argument("account " + rec.firstKey + " is not in the chart");
        if (s.p1) s.r1 = L.accountRecords[s.p1];
    }
    if (!rec.secondKey.empty()) {
        s.p2 = lookup_account_key(L, rec.secondKey);
        if (!s.p2 && mustExist) throw std::invalid_argument("account " + rec.secondKey + " is not in the chart");
        if (s.p2) s.r2 = L.accountRecords[s.p2];
    }
    return s;
}

// Also changes rec: the keys are normalised and the amount is rounded to cents, and this form is
// what gets stored and posted. One side may be empty, but not both.
void validate_transaction(const OpenLedger& L, TransactionRecord& rec, int t) {
    rec.firstKey = side_key(rec.firstKey);
    rec.secondKey = side_key(rec.secondKey);
    if (rec.firstKey.empty() && rec.secondKey.empty()) throw std::invalid_argument("a transaction names no account");
    // Rounding comes first, so 0.006 becomes 0.01 and is accepted, while 0.004 becomes 0.00 and is
    // refused. The negated range below also refuses an amount that is not a number.
    rec.amount = round_cents(rec.amount);
    if (!(rec.amount >= 0.01 && rec.amount <= kMaxTransactionAmount))
        throw std::invalid_argument("transaction amount must be 0.01 .. 999999.99");
    if (t < 1 || t > L.monthEnds[13]) throw std::invalid_argument("fiscal day outside the ledger's months");
    int fd = fiscal_day_of_date(L, rec.date);
    // The date has no year, so it may stand for a day in the fiscal year or the same date a year
    // on. With 365 days, a date that is fiscal day 10 fits t = 10 and t = 375.
    if (fd == 0 || (fd != t && fd + L.daysInYear != t))
        throw std::invalid_argument("transaction date '" + rec.date + "' does not match fiscal day " + std::to_string(t));
    if (!std::isfinite(rec.checkNumber) || !mbf_representable(rec.checkNumber))
        throw std::invalid_argument("check number out of range");
}

// Fills slot r, links it into its chains and adds the amount to the balances. The slot must be
// allocated and out of all chains. Together with unpost_and_unchain it forms a pair: what one
// posts with +1 the other takes back with -1.
void chain_and_post(LedgerFiles& F, OpenLedger& L, int r, const TransactionRecord& rec, int t, bool ec) {
    Sides s = sides_of(L, rec, true);
    // The day is set before any chaining, because insert_into_chain is given only the slot and not
    // the day.
    L.transactionDays[r] = static_cast<int16_t>(t);
    // A side without an account is never inserted below, so its links must be cleared here.
    // Without this, a transaction changed from two accounts to one would keep stale links of the
    // dropped side. Chain 1 needs no clearing, as every transaction is inserted into it.
    for (int k = 2; k <= 3; ++k) L.transactionLinks[k][r] = L.transactionBackLinks[k][r] = 0;
    TransactionRecord fresh;  // filled with spaces first
    fresh.date = rec.date;
    fresh.firstKey = rec.firstKey;
    fresh.secondKey = rec.secondKey;
    fresh.amount = rec.amount;
    fresh.description = rec.description;
    fresh.checkNumber = rec.checkNumber;
    F.write_transaction(r, fresh);
    insert_into_chain(F, L, 1, r, 0);
    if (s.p1) insert_into_chain(F, L, 2, r, s.r1);
    if (s.p2) insert_into_chain(F, L, 3, r, s.r2);
    post_transaction(F, L, rec.amount, t, s.p1, s.p2, +1, ec);
}

// Takes the transaction in slot r out of the balances and chains but does not free the slot:
// delete_transaction frees it afterwards, and change_transaction fills it again.
void unpost_and_unchain(LedgerFiles& F, OpenLedger& L, int r, bool ec) {
    if (r < 1 || r > L.transactionSlots || L.transactionDays[r] <= 0)
        throw std::invalid_argument("slot " + std::to_string(r) + " holds no transaction");
    // The stored record is read back so that exactly the amount and accounts once posted are
    // reversed, not those of a replacement the caller may have in hand.
    TransactionRecord rec = F.read_transaction(r);
    Sides s = sides_of(L, rec, true);
    int t = L.transactionDays[r];
    post_transaction(F, L, rec.amount, t, s.p1, s.p2, -1, ec);
    remove_from_chain(F, L, 1, r, 0);
    if (s.p1) remove_from_chain(F, L, 2, r, s.r1);
    if (s.p2) remove_from_chain(F, L, 3, r, s.r2);
}

}  // namespace

// Returns the slot used, or 0 when the transaction table is full. Bad input throws, and both cases
// are settled before the batch starts, so nothing has been written by then.
int record_transaction(LedgerFiles& F, OpenLedger& L, TransactionRecord rec, int t, bool ec) {
    validate_transaction(L, rec, t);
    // Called only for its exception when an account is not in the chart; the positions are looked
    // up again when posting.
    sides_of(L, rec, true);
    if (transaction_table_full(L)) return 0;
    return run_batch(F, L, [&]() {
        // A ledger still at the int16 check-number version holds no
        // transactions (opening converts one that has any). Records are
        // written with the 8-byte check number, so the version moves on with
        // the first one; otherwise the next open would convert them again
        // and lose their check numbers.
        if (L.formatVersion < kFormatVersionCheck8) L.formatVersion = kFormatVersionCheck8;
        int r = allocate_transaction_slot(F, L);
        chain_and_post(F, L, r, rec, t, ec);
        return r;
    });
}

// The transaction must be out of its chains before its slot goes to the free list, because the
// free list is linked through chain 1 as well.
void delete_transaction(LedgerFiles& F, OpenLedger& L, int r, bool ec) {
    run_batch(F, L, [&]() {
        unpost_and_unchain(F, L, r, ec);
        free_transaction_slot(F, L, r);
        return 0;
    });
}

// Takes the old transaction out and enters the new one in the same slot, so r stays valid for the
// caller. The new values are validated before the old ones are removed, and both halves lie in one
// batch, so the balances never reach the disk with only one half done.
void change_transaction(LedgerFiles& F, OpenLedger& L, int r, TransactionRecord rec, int t, bool ec) {
    validate_transaction(L, rec, t);
    sides_of(L, rec, true);
    run_batch(F, L, [&]() {
        unpost_and_unchain(F, L, r, ec);
        chain_and_post(F, L, r, rec, t, ec);
        return 0;
    });
}

// Changes only the two fields that play no part in balances, chains or indexes. That is why it
// uses as_one_batch directly and does not stage the header and index files as run_batch would.
void change_transaction_text(LedgerFiles& F, OpenLedger& L, int r, const std::string& description,
                             double checkNumber) {
    if (r <= 0 || r > L.transactionSlots || L.transactionDays[static_cast<size_t>(r)] <= 0)
        throw std::invalid_argument("slot " + std::to_string(r) + " holds no transaction");
    as_one_batch(F, L, [&] {
        TransactionRecord rec = F.read_transaction(r);
        rec.description = description;
        rec.checkNumber = checkNumber;
        F.write_transaction(r, rec);
    });
}

// A limit equal to the first day of the current month is accepted; anything later throws before
// the batch begins. The result is the one purge_in_batch gives.
int purge_transactions(LedgerFiles& F, OpenLedger& L, int purgeLimit, const PurgeProgress& progress) {
    if (purgeLimit > static_cast<int>(L.currentMonthStart))
        throw std::invalid_argument("only transactions of closed months can be purged");
    return run_batch(F, L, [&]() { return purge_in_batch(F, L, purgeLimit, progress); });
}

// --- accounts -----------------------------------------------------------------------------------

AccountResult add_account(LedgerFiles& F, OpenLedger& L, const NewAccount& a) {
    // Every refusal returns a message before the batch, leaving the ledger untouched. Account
    // numbers are in hundredths: a key of 405.10 is 40510, its category is decided by 405, and its
    // main account is 40500.
    AccountResult res;
    std::string key = normalize_account_key(a.key);
    int number = account_number_of_key(key);
    int c = number > 0 ? category_of(L, number / 100) : 0;
    if (c == 0) { res.message = kMsgAccountOutOfRange; return res; }
    FindResult f = find_account(L, c, number);
    if (f.found) { res.message = kMsgAccountOnFile; res.position = f.position; return res; }
    // A sub-account needs its main account in the chart first; for 40510 this looks up 40500.
    if (!is_main_account(number) && lookup_account(L, (number / 100) * 100) == 0) { res.message = kMsgOpenMainFirst; return res; }
    RecordChoice choice = choose_account_record(L);
    if (choice.record == 0) { res.message = kMsgChartFull; return res; }
    return run_batch(F, L, [&]() {
        AccountRecord r;  // filled with spaces first
        r.key = key;
        r.description = a.description.substr(0, 30);
        r.activeFrom = L.currentMonth;
        r.categoryDigit = static_cast<char>('0' + c);
        F.write_account(choice.record, r);
        // f.position is the entry after which the new one goes, so the account ends up at
        // f.position + 1, the position used below and returned.
        insert_index_entry(L, number, choice.record, f.position, choice.reuse);
        // The record may be a reused one, so the chain head it might still have is cleared.
        account_head(L, choice.record) = 0;
        int len = static_cast<int>(trim_right(r.description).size());
        if (len > L.longestDescription) L.longestDescription = static_cast<int16_t>(len);
        int pos = f.position + 1;
        // The budget record must exist before apply_opening_amount runs, since the monthly amounts
        // of an income or expense account belong in it.
        if (is_income_or_expense(c)) allocate_budget_record(F, L, choice.record);
        bool any = a.amount != 0;
        for (int m = 1; m <= 12; ++m) any |= a.monthly[m] != 0;
        if (any) apply_opening_amount(F, L, pos, a.amount, a.monthly);
        AccountResult ok;
        ok.position = pos;
        ok.record = choice.record;
        return ok;
    });
}

// The amounts are differences to be added, not new values. Returns false when neither the text nor
// an amount changes, in which case nothing is written. All checks come before the batch.
bool change_account(LedgerFiles& F, OpenLedger& L, int pos, const AccountChange& change) {
    if (pos < 1 || pos > live_account_count(L)) throw std::invalid_argument("no account at that position");
    if (L.yearClosed) throw std::invalid_argument("the ledger is closed for the year");
    const int rec = L.accountRecords[pos];
    const int c = category_of_number(L, index_number_at(L, pos));
    AccountRecord r = F.read_account(rec);
    if (r.inactiveMonth != 0) throw std::invalid_argument("account " + r.key + " is inactive");
    // Cut to 30 characters first and trimmed after, so blanks left at the cut are removed too. The
    // test below also catches an empty result.
    const std::string description = trim_right(change.description.substr(0, 30));
    if (description.find_first_not_of(' ') == std::string::npos)
        throw std::invalid_argument("the description may not be blank");
    const double amount = round_cents(change.amountChange);
    std::array<double, 13> monthly{};
    bool anyAmount = amount != 0;
    // For other categories the monthly changes are ignored and stay 0.
    if (is_income_or_expense(c))
        for (int m = 1; m <= 12; ++m) {
            monthly[m] = round_cents(change.monthlyChanges[m]);
            anyAmount |= monthly[m] != 0;
        }
    // Round 0 tests the amount itself and rounds 1 to 12 the months, so a single test covers all
    // 13 values.
    for (int m = 0; m <= 12; ++m) {
        const double v = m == 0 ? amount : monthly[m];
        if (!std::isfinite(v) || std::fabs(v) >= 1e13)
            throw std::invalid_argument("amount change out of range");
    }
    if (description == r.description && !anyAmount) return false;
    run_batch(F, L, [&]() {
        r.description = description;
        // Written before the amounts are applied, because r was read earlier: written afterwards,
        // it would overwrite anything apply_opening_amount stores in the same record.
        F.write_account(rec, r);
        if (static_cast<int>(description.size()) > L.longestDescription)
            L.longestDescription = static_cast<int16_t>(description.size());
        if (anyAmount) apply_opening_amount(F, L, pos, amount, monthly);
        // Set explicitly because a new description alone touches no index entry, and save_indexes
        // would otherwise see no change.
        L.accountsChanged = -1;
        return 0;
    });
    return true;
}

// Relies on the index being in number order, so the sub-accounts directly follow their main
// account. From 40500 the loop visits 40510 and 40520 and stops at 41000, since 410 differs from
// 405.
static bool has_active_sub(LedgerFiles& F, const OpenLedger& L, int pos) {
    int n = index_number_at(L, pos);
    if (!is_main_account(n)) return false;
    int live = live_account_count(L);
    for (int i = pos + 1; i <= live && index_number_at(L, i) / 100 == n / 100; ++i)
        if (F.read_account(L.accountRecords[i]).inactiveMonth == 0) return true;
    return false;
}

// Returns 0 when done, otherwise a message number. The account keeps its record and its index
// entry; only a non-zero inactiveMonth marks it as inactive.
int deactivate_account(LedgerFiles& F, OpenLedger& L, int pos) {
    if (pos < 1 || pos > live_account_count(L)) throw std::invalid_argument("no account at that position");
    if (has_active_sub(F, L, pos)) return kMsgDeleteSubFirst;
    AccountRecord r = F.read_account(L.accountRecords[pos]);
    if (r.openCount > 0 && !L.yearClosed) return kMsgDeleteUntilClosed;
    r.inactiveMonth = L.currentMonth;
    run_batch(F, L, [&]() {
        F.write_account(L.accountRecords[pos], r);
        L.accountsChanged = -1;
        return 0;
    });
    return 0;
}

int restore_account(LedgerFiles& F, OpenLedger& L, int pos) {
    if (pos < 1 || pos > live_account_count(L)) throw std::invalid_argument("no account at that position");
    int mp = main_account_position(L, pos);
    // A sub-account cannot become active under an inactive main account. has_active_sub guards the
    // same rule from the other side, by refusing to deactivate a main account that has active
    // sub-accounts.
    if (mp > 0 && F.read_account(L.accountRecords[mp]).inactiveMonth != 0) return kMsgRestoreMainFirst;
    AccountRecord r = F.read_account(L.accountRecords[pos]);
    if (r.inactiveMonth == 0) return 0;  // already active: nothing to do
    r.inactiveMonth = 0;
    run_batch(F, L, [&]() {
        F.write_account(L.accountRecords[pos], r);
        L.accountsChanged = -1;
        return 0;
    });
    return 0;
}

// Removes the account entirely when nothing depends on it and otherwise falls back to deactivating
// it. Only removed = true means it has left the chart; removed = false with message 0 means it is
// inactive, either from this call or already before.
DeleteResult delete_account(LedgerFiles& F, OpenLedger& L, int pos) {
    DeleteResult res;
    if (pos < 1 || pos > live_account_count(L)) throw std::invalid_argument("no account at that position");
    const int number = index_number_at(L, pos);
    const int c = category_of_number(L, number);
    const int rec = L.accountRecords[pos];
    AccountRecord r = F.read_account(rec);
    if (r.inactiveMonth != 0) return res;  // an inactive account stays as it is
    if (has_active_sub(F, L, pos)) { res.message = kMsgDeleteSubFirst; return res; }
    // Removal needs an open year, no sub-accounts, no open or closed transactions counted, and not
    // the net income account. Outside income and expense, an opening amount above half a cent also
    // prevents it, while a budget does not, as it is taken out again below.
    bool removable = !L.yearClosed && !has_sub_accounts(L, pos) && r.openCount == 0 && r.closedCount == 0 &&
                     number != kNetIncomeAccount &&
                     !(!is_income_or_expense(c) && std::fabs(r.budgetOrOpening) > 0.005);
    if (!removable) {
        res.message = deactivate_account(F, L, pos);
        return res;
    }
    run_batch(F, L, [&]() {
        // take the account's opening amount or budget out of its main account and category
        std::array<double, 13> monthly{};
        if (is_income_or_expense(c) && r.budgetRecord > 0) {
            BudgetRecord b = F.read_budget(r.budgetRecord);
            // Negated so that apply_opening_amount subtracts what was once added. A budget of 100
            // in month 3 is applied as -100.
            for (int m = 1; m <= 12; ++m) monthly[m] = -b.budget[m];
        }
        bool any = r.budgetOrOpening != 0;
        for (int m = 1; m <= 12; ++m) any |= monthly[m] != 0;
        if (any) apply_opening_amount(F, L, pos, -r.budgetOrOpening, monthly);
        // Read again because r dates from before the amounts were taken out; writing r back could
        // undo what apply_opening_amount stored.
        AccountRecord cur = F.read_account(rec);
        // The budget record is freed while its number is still at hand; the field is cleared only
        // after that.
        if (cur.budgetRecord > 0) free_budget_record(F, L, cur.budgetRecord);
        cur.budgetRecord = 0;
        cur.key = "DELETE";
        cur.inactiveMonth = 1;
        F.write_account(rec, cur);
        // Last, because pos must point at this account while its amounts are taken out, and
        // removing the entry shifts the positions after it.
        remove_index_entry(L, pos);
        return 0;
    });
    // Set only once the batch has returned, so a failed batch does not report a removal.
    res.removed = true;
    return res;
}

}  // namespace kes

// Seeded mutation of a ledger's seven files, each mutant repaired as
// ledgerrepair repairs it (records that cannot be read left out), then
// opened and checked. It counts what became of the mutants and every
// transaction whose record the mutation did not touch that the repair lost.
//   repair_fuzz [CASES [SEED]]
// Three base ledgers: the demo books; the same with its first months purged
// and an entry added later into a purged month; the demo books with an
// update stopped after its journal was written (for the journal's mutants).
// Exit status 0 when no mutant other than one of a newer format version
// stayed unrepairable and no sound transaction was lost.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ledger/chart.h"
#include "ledger/check.h"
#include "ledger/purge.h"
#include "ledger/repair.h"
#include "ledger/store.h"
#include "tools/demo.h"

namespace fs = std::filesystem;
using namespace kes;

namespace {

// A file that is missing or cannot be opened reads as an empty string, with no error raised. The
// comparison after the repair relies on this: a file that was removed simply differs from its
// former bytes, unless it was empty before.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
// The stream is a temporary, so it is flushed and closed at the end of the statement, and the
// repair that follows reads the full mutant from disk.
void spit(const fs::path& p, const std::string& d) { std::ofstream(p, std::ios::binary | std::ios::trunc) << d; }

// The target is removed first, so nothing a former case or its repair left in the work directory
// reaches the next one. Subdirectories are not copied.
void copy_ledger(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from))
        if (e.is_regular_file()) fs::copy_file(e.path(), to / e.path().filename());
}

// slot -> record bytes of every transaction on file
std::map<int, std::string> live_records(const fs::path& dir) {
    std::map<int, std::string> out;
    LedgerFiles F;
    OpenLedger L;
    OpenOptions o;
    o.readOnly = true;
    open_ledger_files(dir, "DEMO", F, L, o);
    for (int s = 1; s <= L.transactionSlots; ++s) {
        // Slots count from 1, and one whose day is zero or less holds no live transaction, so it
        // gets no entry in the map.
        if (L.transactionDays[s] <= 0) continue;
        TransactionBytes b;
        F.read_record(LedgerFile::Transactions, s, b.data());
        out[s] = std::string(b.begin(), b.end());
    }
    return out;
}

// A ledger is sound when it opens and the check returns an empty list. An exception from either
// counts as unsound, so a mutant too damaged to open goes on to the repair instead of ending the
// run.
bool sound(const fs::path& dir) {
    try {
        LedgerFiles F;
        OpenLedger L;
        OpenOptions o;
        o.readOnly = true;
        o.verify = false;
        open_ledger_files(dir, "DEMO", F, L, o);
        CheckOptions co;
        co.allowUndatedFreeRecords = true;
        return check_ledger(F, L, co).empty();
    } catch (const std::exception&) {
        return false;
    }
}

// Builds the three bases under root. The plain one must be complete first, since the other two
// start as copies of it. The mutants are made on copies in the work directory, so the bases stay
// as built here for the whole run.
void make_bases(const fs::path& root) {
    fs::create_directories(root / "plain");
    make_demo_ledger(root / "plain", false);
    copy_ledger(root / "plain", root / "purged");
    {
        LedgerFiles F;
        OpenLedger L;
        OpenOptions o;
        o.sync = false;
        open_ledger_files(root / "purged", "DEMO", F, L, o);
        purge_transactions(F, L, L.monthEnds[3] + 1);
        TransactionRecord t;
        t.date = "02-14";
        t.firstKey = key_of_account_number(index_number_at(L, L.categoryFirst[kExpense]));
        t.secondKey = key_of_account_number(index_number_at(L, L.categoryFirst[kAsset]));
        t.amount = 42.5;
        t.description = "LATE FEBRUARY BILL";
        const int p1 = lookup_account_key(L, t.firstKey), p2 = lookup_account_key(L, t.secondKey);
        // Both accounts must be found before the late entry is recorded. If either is missing,
        // this base is just the purged ledger without it.
        if (p1 > 0 && p2 > 0) record_transaction(F, L, t, fiscal_day_of_date(L, t.date), true);
        save_indexes(F, L);
    }
    copy_ledger(root / "plain", root / "journal");
    // The stopped update runs in a child process, because the stop is a process exit in the middle
    // of record_transaction, which would otherwise end the fuzzer itself.
    const pid_t pid = fork();
    if (pid == 0) {
        LedgerFiles F;
        OpenLedger L;
        OpenOptions o;
        o.sync = false;
        open_ledger_files(root / "journal", "DEMO", F, L, o);
        fault_injection::set_write_hook([](const char* step) {
            // _exit runs no destructors, so nothing gets a chance to finish or tidy up the update,
            // and the files stay as they were when this step was reached.
            if (std::string(step) == "record") _exit(7);
        });
        TransactionRecord t;
        t.date = "10-02";
        t.firstKey = key_of_account_number(index_number_at(L, L.categoryFirst[kAsset]));
        t.secondKey = key_of_account_number(index_number_at(L, L.categoryFirst[kIncome]));
        t.amount = 12;
        t.description = "STOPPED";
        record_transaction(F, L, t, fiscal_day_of_date(L, t.date), false);
        _exit(0);
    }
    int st = 0;
    // The child must be gone before its directory is copied as a base, or a case could start from
    // a half-written state.
    waitpid(pid, &st, 0);
}

// Each counted case ends in exactly one of soundAlready, repaired, newerVersion or unrepairable,
// so these four add up to cases. changedSound is a part of soundAlready. soundTransactions grows
// for every counted case, while soundLost is looked for in repaired ones only.
struct Counts {
    int cases = 0, soundAlready = 0, changedSound = 0, repaired = 0, newerVersion = 0, unrepairable = 0;
    long soundTransactions = 0, soundLost = 0;
};

}  // namespace

// Each round copies a base to the work directory, damages one file, and notes which transactions
// the damage missed. A mutant that still passes the check must come through the repair unchanged;
// any other must be repaired, pass the check and still hold those transactions.
int main(int argc, char** argv) {
    const int cases = argc > 1 ? std::atoi(argv[1]) : 600;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 20270102u;
    char tmpl[] = "/tmp/kestrel-fuzz-XXXXXX";
    if (!::mkdtemp(tmpl)) return 2;
    const fs::path root = tmpl;
    make_bases(root);
    const char* bases[] = {"plain", "purged", "journal"};
    // The order matters: index 3 is the file of transaction records, whose damaged byte range is
    // matched against slots, and index 6 is the journal, which selects the journal base.
    const char* exts[] = {".GL", ".ACD", ".BUG", ".TRD", ".ACI", ".TRI", ".JNL"};
    std::map<std::string, std::map<int, std::string>> baseLive;
    for (const char* b : {"plain", "purged"}) baseLive[b] = live_records(root / b);
    // The draws use the generator with plain remainders and no library distribution, so a seed
    // gives the same sequence with any standard library. Adding or reordering a draw changes all
    // the cases after it.
    std::mt19937 rng(seed);
    Counts n;
    std::map<std::string, int> unrepairableBy;
    const fs::path work = root / "work";
    for (int i = 0; i < cases; ++i) {
        const int fileNo = static_cast<int>(rng() % 7);
        const std::string base = fileNo == 6 ? "journal" : bases[rng() % 2];
        copy_ledger(root / base, work);
        const fs::path file = work / (std::string("DEMO") + exts[fileNo]);
        std::string d = slurp(file);
        const std::string original = d;
        const int kind = static_cast<int>(rng() % 7);
        std::string what;
        // A half-open range, from included and to excluded. Where several places are hit it spans
        // them all: flips at bytes 40 and 90 give 40 to 91, and records in between are not counted
        // as untouched either.
        size_t from = 0, to = 0;  // bytes of the original touched
        auto pick = [&](size_t size) { return size == 0 ? 0 : static_cast<size_t>(rng() % size); };
        switch (kind) {
            case 0: {  // a few bits flipped
                const int flips = 1 + static_cast<int>(rng() % 3);
                from = d.size();
                for (int k = 0; k < flips && !d.empty(); ++k) {
                    const size_t at = pick(d.size());
                    d[at] = static_cast<char>(d[at] ^ (1 << (rng() % 8)));
                    from = std::min(from, at);
                    to = std::max(to, at + 1);
                }
                what = "bits flipped";
                break;
            }
            case 1: {  // one byte set
                if (!d.empty()) {
                    const size_t at = pick(d.size());
                    d[at] = static_cast<char>(rng() & 0xff);
                    from = at;
                    to = at + 1;
                }
                what = "byte set";
                break;
            }
            // The length may equal the full size, which cuts nothing; the comparison with the
            // original below then skips the case.
            case 2: {  // cut at a random length
                const size_t len = pick(d.size() + 1);
                from = len;
                to = d.size();
                d.resize(len);
                what = "cut";
                break;
            }
            case 3: {  // a run copied over another place of the file
                if (d.size() > 2) {
                    const size_t len = 1 + pick(std::min<size_t>(d.size() / 2, 300));
                    // The run is at most half the file, so both remainders are above zero and the
                    // copy fits inside the file, whose length stays the same.
                    const size_t src = pick(d.size() - len), dst = pick(d.size() - len);
                    d.replace(dst, len, original.substr(src, len));
                    from = dst;
                    to = dst + len;
                }
                what = "spliced";
                break;
            }
            case 4: d.clear(); from = 0; to = original.size(); what = "emptied"; break;
            case 5: fs::remove(file); from = 0; to = original.size(); what = "removed"; break;
            default: {  // a run of zeros
                if (!d.empty()) {
                    const size_t len = 1 + pick(std::min<size_t>(d.size(), 64));
                    // The added 1 lets the run reach the very end: with 100 bytes and a run of 64,
                    // it starts at 0 to 36, and 36 + 64 is 100.
                    const size_t at = pick(d.size() - len + 1);
                    d.replace(at, len, std::string(len, '\0'));
                    from = at;
                    to = at + len;
                }
                what = "zeroed";
                break;
            }
        }
        if (kind != 5) spit(file, d);
        // A mutation can leave the bytes as they were, such as the same bit flipped twice, and is
        // then no mutant. For a removed file d still equals the original, so kind 5 is exempt here
        // and is not written back above.
        if (d == original && kind != 5) continue;
        ++n.cases;
        // The variable takes the case number printed in the messages. That mutant is saved before
        // any repair, beside root and not in it, so it outlasts the final clean-up.
        if (const char* keep = std::getenv("REPAIR_FUZZ_KEEP"); keep && std::atoi(keep) == i) copy_ledger(work, root.parent_path() / "repair-fuzz-case");
        // the transactions whose records the mutation left alone
        std::set<int> soundSlots;
        if (base != "journal")
            for (const auto& [slot, bytes] : baseLive[base]) {
                // Slot 1 starts at byte 0. A record is left out if its bytes overlap the touched
                // range, and only when the transaction file itself was hit; damage to another file
                // leaves every transaction expected to survive.
                const size_t a = static_cast<size_t>(slot - 1) * kTransactionLength, b = a + kTransactionLength;
                if (fileNo == 3 && a < to && from < b) continue;
                soundSlots.insert(slot);
            }
        n.soundTransactions += static_cast<long>(soundSlots.size());
        if (sound(work)) {
            ++n.soundAlready;
            const std::map<std::string, std::string> before = [&] {
                std::map<std::string, std::string> m;
                for (const auto& e : fs::directory_iterator(work)) if (e.is_regular_file()) m[e.path().filename().string()] = slurp(e.path());
                return m;
            }();
            RepairOptions ro;
            ro.dropUnreadable = true;
            try { repair_ledger(work, "DEMO", ro, [](const std::string&) {}); } catch (const std::exception&) {}
            // Files are compared byte for byte, apart from lock files. A case counts once however
            // many files changed, hence the break.
            for (const auto& [f, bytes] : before)
                if (f.find(".LCK") == std::string::npos && slurp(work / f) != bytes) {
                    if (++n.changedSound <= 10)
                        std::fprintf(stderr, "case %d (%s of %s%s): passed the check, but the repair changed %s\n", i,
                                     what.c_str(), base.c_str(), exts[fileNo], f.c_str());
                    break;
                }
            continue;
        }
        const std::string gl = slurp(work / "DEMO.GL");
        // The version is a signed 16-bit number, low byte first: bytes 9 and 0 give 9, while 255
        // and 255 give -1, which is not newer. It is read before the repair, which may rewrite the
        // file.
        const bool newer = gl.size() >= 171 && static_cast<int16_t>(static_cast<uint8_t>(gl[169]) | (static_cast<uint8_t>(gl[170]) << 8)) > kFormatVersionCheck8;
        RepairOptions ro;
        ro.dropUnreadable = true;
        std::string fault;
        try {
            repair_ledger(work, "DEMO", ro, [](const std::string&) {});
        } catch (const std::exception& e) {
            fault = e.what();
        }
        // A repair that returns without an exception is not enough; the result has to pass the
        // same check as well.
        if (fault.empty() && !sound(work)) fault = "the repaired ledger does not check";
        if (!fault.empty()) {
            if (newer) ++n.newerVersion;
            else {
                ++n.unrepairable;
                // Failures are grouped by file, mutation and the start of the message, and just
                // the first of a group is printed.
                std::string key = std::string(exts[fileNo]) + " " + what + ": " + fault.substr(0, 90);
                if (unrepairableBy[key]++ == 0)
                    std::fprintf(stderr, "case %d unrepairable (%s of %s%s): %s\n", i, what.c_str(), base.c_str(),
                                 exts[fileNo], fault.c_str());
            }
            continue;
        }
        ++n.repaired;
        std::map<int, std::string> after;
        // If the repaired ledger cannot be read here, the map stays empty and all the expected
        // transactions count as lost.
        try { after = live_records(work); } catch (const std::exception&) {}
        for (int slot : soundSlots) {
            const std::string& want = baseLive[base][slot];
            auto it = after.find(slot);
            // A transaction must be in its old slot with its first 55 bytes unchanged; one moved
            // to another slot counts as lost, while a change after those bytes does not.
            if (it == after.end() || it->second.substr(0, 55) != want.substr(0, 55)) {
                ++n.soundLost;
                if (n.soundLost <= 10)
                    std::fprintf(stderr, "case %d (%s of %s%s): sound transaction in slot %d lost\n", i, what.c_str(),
                                 base.c_str(), exts[fileNo], slot);
            }
        }
    }
    fs::remove_all(root);
    std::printf("repair fuzz, seed %u: %d mutants\n", seed, n.cases);
    std::printf("  sound as mutated (left alone):   %d (changed by the repair: %d)\n", n.soundAlready, n.changedSound);
    std::printf("  repaired:                        %d\n", n.repaired);
    std::printf("  refused as newer version:        %d\n", n.newerVersion);
    std::printf("  unrepairable:                    %d\n", n.unrepairable);
    std::printf("  sound transactions lost:         %ld of %ld\n", n.soundLost, n.soundTransactions);
    // A sound ledger changed by the repair also fails the run. Mutants refused as newer do not.
    return n.unrepairable == 0 && n.soundLost == 0 && n.changedSound == 0 ? 0 : 1;
}

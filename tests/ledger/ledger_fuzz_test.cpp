// Seeded mutation test of every loader: valid ledgers with bytes changed,
// files cut or grown, index lines mangled, a journal damaged. Opening must
// either succeed with a sound ledger or refuse with a DosError -- never crash,
// hang, read out of bounds (run under the sanitizers) or throw anything else.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "ledger/chart.h"
#include "ledger/check.h"
#include "ledger/store.h"
#include "tests/support/test_ledger.h"

using namespace kes;
using namespace kes::test;

namespace {

std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
void spit(const std::filesystem::path& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << s;
}

// The positions carry meaning: run_fuzz treats 4 and 5 as the text index files, 0 to 3 as binary
// records and 6 as the journal, and Corpus::files keeps the same order.
const char* kExt[] = {".GL", ".ACD", ".BUG", ".TRD", ".ACI", ".TRI", ".JNL"};

struct Corpus {
    std::vector<std::string> files;  // by kExt, journal last (may be empty)
};

// The ledger is built in an inner scope, so F and L are gone before the files are read back as
// bytes. A file that does not exist becomes an empty string, which holds its place in the kExt
// order.
Corpus make_corpus(const std::filesystem::path& dir, bool withJournal) {
    {
        LedgerFiles F;
        OpenLedger L;
        make_ledger(dir, "FZ", F, L);
        add(F, L, "800", 250);
        add(F, L, "800.01", 10);
        add(F, L, "500", 1200);
        add(F, L, "400");
        add(F, L, "900");
        // The second side always names an account, while every third transaction leaves the first
        // side empty: i = 0 and i = 12, for example, post to 900 alone.
        for (int i = 0; i < 14; ++i)
            tx(F, L, 1 + i % 2, 1 + i, i % 3 ? "500" : "", i % 4 ? "800.01" : "900", 1.25 * (i + 1));
        // Two freed slots give the loaders free records to deal with; 12 of the 14 transactions
        // stay live.
        delete_transaction(F, L, 3, false);
        delete_transaction(F, L, 7, false);
        if (withJournal) {
            // leave a committed journal behind: stop the apply step
            fault_injection::set_write_hook([](const char* step) {
                if (std::string(step) == "record") throw std::runtime_error("stop");
            });
            try { tx(F, L, 1, 20, "400", "800", 5); } catch (const std::runtime_error&) {}
            // The hook outlives this function, so it must be cleared or it would stop the commits
            // of later operations too.
            fault_injection::set_write_hook(nullptr);
        }
    }
    Corpus c;
    for (const char* e : kExt) {
        auto p = dir / (std::string("FZ") + e);
        c.files.push_back(std::filesystem::exists(p) ? slurp(p) : std::string());
    }
    return c;
}

// An empty string can only grow, because choosing a position takes rng() % s.size(), which would
// divide by zero.
void mutate_binary(std::string& s, std::mt19937& rng) {
    int kind = rng() % 6;
    if (s.empty()) kind = 4;
    switch (kind) {
        case 0: case 1: {  // flip or set bytes
            int n = 1 + rng() % 4;
            for (int i = 0; i < n; ++i) s[rng() % s.size()] = static_cast<char>(rng() & 0xff);
            break;
        }
        case 2: {  // set an int16 to an extreme
            // The value goes in low byte first, so 1200 (0x04B0) is stored as B0 04; at the last
            // byte of the string only the low half is written. The table includes the limits of
            // 1200 transactions and 300 accounts and the values just past them.
            size_t at = rng() % s.size();
            static const int16_t v[] = {0, -1, 1, 32767, -32768, 1200, 1201, 300, 301, 5, 304, 305};
            int16_t x = v[rng() % 12];
            s[at] = static_cast<char>(x & 0xff);
            if (at + 1 < s.size()) s[at + 1] = static_cast<char>((x >> 8) & 0xff);
            break;
        }
        case 3: s.resize(rng() % (s.size() + 1)); break;  // truncate
        case 4: s.append(1 + rng() % 300, static_cast<char>(rng() & 0xff)); break;  // grow
        case 5: s[rng() % s.size()] ^= static_cast<char>(1 << (rng() % 8)); break;
    }
}

void mutate_text(std::string& s, std::mt19937& rng) {
    int kind = rng() % 8;
    if (s.empty()) kind = 5;
    size_t at = s.empty() ? 0 : rng() % s.size();
    static const char* junk[] = {",", "\r\n", "-", "9", "99999", "x", ",,", "\x1a", " ", "1e5", "-1300", "1201", ".", "0"};
    switch (kind) {
        case 0: s[at] = "0123456789,-\r\n"[rng() % 14]; break;
        case 1: s.erase(at, 1 + rng() % 6); break;
        case 2: case 3: s.insert(at, junk[rng() % 14]); break;
        case 4: s.resize(at); break;
        case 5: s += junk[rng() % 14]; break;
        case 6: {  // duplicate a line
            // The line around `at` runs from after the previous line feed up to and including the
            // next one. With no line feed from `at` onwards nothing is copied, so an unterminated
            // last line is never duplicated.
            size_t b = s.rfind('\n', at), e = s.find('\n', at);
            b = b == std::string::npos ? 0 : b + 1;
            if (e != std::string::npos) s.insert(b, s.substr(b, e - b + 1));
            break;
        }
        case 7: {  // change a number's digits
            for (size_t i = at; i < s.size(); ++i)
                if (s[i] >= '0' && s[i] <= '9') { s[i] = static_cast<char>('0' + rng() % 10); break; }
            break;
        }
    }
}

// Each case starts from a fresh copy of the corpus and takes one to three mutations, which may hit
// the same file twice. One seeded generator drives all cases, so the case number in a failure
// message can be reached again by rerunning with the same seed.
void run_fuzz(const Corpus& corpus, int cases, uint32_t seed, bool journal) {
    TempDir work;
    std::mt19937 rng(seed);
    int opened = 0, refused = 0;
    for (int c = 0; c < cases; ++c) {
        std::vector<std::string> files = corpus.files;
        int rounds = 1 + rng() % 3;
        for (int k = 0; k < rounds; ++k) {
            int f = journal ? 6 : static_cast<int>(rng() % 6);
            if (!journal && rng() % 8 == 0) f = 6;  // damage absent journal: creates one from garbage
            if (f >= 4 && f <= 5) mutate_text(files[f], rng);
            else mutate_binary(files[f], rng);
        }
        for (int i = 0; i < 7; ++i) {
            auto p = work.path / (std::string("FZ") + kExt[i]);
            // The directory is shared by all cases, so a journal left by an earlier one has to be
            // removed, or it would be replayed into this case's files. Other files are written
            // even when empty.
            if (i == 6 && files[i].empty()) std::filesystem::remove(p);
            else spit(p, files[i]);
        }
        LedgerFiles F;
        OpenLedger L;
        try {
            OpenOptions o;
            o.sync = false;
            open_ledger_files(work.path, "FZ", F, L, o);
            ++opened;
            std::vector<std::string> v = check_ledger(F, L);
            ASSERT_EQ(join(v), "") << "case " << c;
            // the opened ledger works
            if (lookup_account_key(L, "500.00") && lookup_account_key(L, "800.00") && L.currentMonth <= 2) {
                TransactionRecord r;
                r.date = format_month_day(L.currentMonth, 5);
                r.firstKey = "500.00";
                r.secondKey = "800.00";
                r.amount = 1;
                int t = fiscal_day_of_date(L, r.date);
                // A posting may be refused with invalid_argument, since the damaged ledger can
                // still be sound yet not accept it. A DosError here would reach the outer catch,
                // which expects F to be closed.
                try {
                    record_transaction(F, L, r, t, false);
                    ASSERT_EQ(join(check_ledger(F, L)), "") << "case " << c;
                } catch (const std::invalid_argument&) {
                }
            }
        } catch (const DosError& e) {
            ++refused;
            EXPECT_FALSE(std::string(e.what()).empty());
            EXPECT_FALSE(F.is_open());
        }
    }
    // If no case were refused, the mutations would not be reaching the loaders' checks at all.
    EXPECT_GT(refused, 0);
    EXPECT_GT(opened + refused, 0);
}

}  // namespace

TEST(LedgerFuzz, MutatedLedgerFiles) {
    TempDir d;
    Corpus c = make_corpus(d.path, false);
    run_fuzz(c, 3000, 2024, false);
}

TEST(LedgerFuzz, MutatedJournal) {
    TempDir d;
    Corpus c = make_corpus(d.path, true);
    ASSERT_FALSE(c.files[6].empty());
    // the intact journal replays
    {
        TempDir w;
        for (int i = 0; i < 7; ++i) spit(w.path / (std::string("FZ") + kExt[i]), c.files[i]);
        LedgerFiles F;
        OpenLedger L;
        OpenSummary s = open_ledger_files(w.path, "FZ", F, L);
        EXPECT_TRUE(s.journalReplayed);
        // 14 recorded, less 2 deleted, plus the one that exists only in the journal.
        EXPECT_EQ(s.liveTransactions, 13);
        EXPECT_FALSE(std::filesystem::exists(w.path / "FZ.JNL"));
    }
    run_fuzz(c, 1000, 77, true);
}

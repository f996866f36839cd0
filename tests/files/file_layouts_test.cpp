// The byte layouts of the ledger files: records written by hand from the
// field tables decode to their values and encode back to the same bytes;
// the encoders write exactly the bytes the tables name; the reference
// document is the one the tables give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "ledger/index.h"
#include "ledger/layout.h"
#include "ledger/records.h"
#include "ledger/store.h"
#include "tests/support/hex_fixture.h"
#include "tools/files_doc.h"

using namespace kes;

namespace {

// N is the record length the caller expects. A file of another size is reported by name and the
// test goes on: a short file leaves zeros at the end of the array, a long one is cut at N.
template <size_t N>
std::array<uint8_t, N> fixture(const char* name) {
    const std::string bytes = kestest::read_hex_fixture(kestest::fixtures_dir() / "records" / name);
    std::array<uint8_t, N> b{};
    EXPECT_EQ(bytes.size(), N) << name;
    std::memcpy(b.data(), bytes.data(), std::min(bytes.size(), N));
    return b;
}

// Byte offsets where two images differ.
template <size_t N>
std::set<int> differing(const std::array<uint8_t, N>& a, const std::array<uint8_t, N>& b) {
    std::set<int> out;
    for (size_t i = 0; i < N; ++i)
        if (a[i] != b[i]) out.insert(static_cast<int>(i));
    return out;
}

// Turns a field table into the set of byte offsets it covers, to be held against differing(). The
// end of a field is exclusive: one at 10 with its end at 14 gives 10 to 13, and with below set to
// 12 it gives 10 and 11.
std::set<int> bytes_of(std::span<const Field> fields, int below = 1 << 30) {
    std::set<int> out;
    for (const Field& f : fields)
        for (int i = f.offset; i < f.end() && i < below; ++i) out.insert(i);
    return out;
}

// Binary mode keeps the line ends as they are on disk. A file that cannot be opened gives an empty
// string and no error of its own.
std::string source_file(const char* relative) {
    std::ifstream in(std::string(KES_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(FileLayoutGolden, HeaderDecodesAndEncodesBack) {
    const HeaderBytes b = fixture<kHeaderLength>("header.hex");
    const LedgerHeader h = decode_header(b);
    EXPECT_EQ(h.title, "HARBOUR TEST BOOKS");
    EXPECT_EQ(h.yearEnd, "12-31-26");
    EXPECT_EQ(h.openingDate, "01-01-26");
    EXPECT_EQ(h.yearLabel, "2026");
    EXPECT_EQ(h.closedMonths, 2);
    const int low[5] = {0, 100, 400, 700, 900}, high[5] = {0, 399, 699, 899, 999};
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(h.categoryLow[c], low[c]);
        EXPECT_EQ(h.categoryHigh[c], high[c]);
        // The categories take entries 1-2, 3-4, 5-6 and 7-7, so the last has a single entry and
        // its 7 agrees with accountEntries below.
        EXPECT_EQ(h.categoryFirst[c], 2 * c - 1);
        EXPECT_EQ(h.categoryLast[c], c == 4 ? 7 : 2 * c);
    }
    EXPECT_EQ(h.fiscalStartDay, 1);
    EXPECT_EQ(h.februaryDays, 28);
    for (int m = 1; m <= 13; ++m) EXPECT_EQ(h.digitOverflow[m], m == 3 ? 1 : 0) << m;
    EXPECT_EQ(h.newestTransaction, 7);
    EXPECT_EQ(h.newestTransactionDay, 45);
    EXPECT_EQ(h.februaryDifference, -1);
    EXPECT_EQ(h.ledgerBalance, -12.5);
    // Running day totals for a year with a 28-day February: 31, then 31 + 28 = 59, up to 365.
    // Month 13 adds another 31 and ends at 396.
    const int ends[14] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365, 396};
    for (int m = 1; m <= 13; ++m) EXPECT_EQ(h.monthEnds[m], ends[m]) << m;
    EXPECT_EQ(h.oldestTransaction, 2);
    EXPECT_EQ(h.longestDescription, 22);
    EXPECT_EQ(h.accountEntries, 7);
    EXPECT_EQ(h.transactionFreeHead, 3);
    EXPECT_EQ(h.budgetCount, 4);
    EXPECT_EQ(h.formatVersion, 251);
    EXPECT_EQ(h.budgetFreeHead, 0);
    EXPECT_EQ(h.createdDate, "01-02-2026");
    EXPECT_EQ(h.createdTime, "09:15:00");

    // h still carries in raw the image it was decoded from, so here the fields are written over
    // their own bytes. The copy below clears raw and has to do without it.
    EXPECT_EQ(encode_header(h), b);
    // the same values in a new record (filled with spaces first) give the same bytes
    LedgerHeader fresh = h;
    fresh.raw = {};
    EXPECT_EQ(encode_header(fresh), b);
    // without the main module's mapping the bytes from 173 on stay as the image holds them
    LedgerHeader other = h;
    other.createdDate = "12-12-2012";
    other.createdTime = "23:59:59";
    EXPECT_EQ(encode_header(other, false), b);
    EXPECT_NE(encode_header(other, true), b);
}

TEST(FileLayoutGolden, AccountDecodesAndEncodesBack) {
    const AccountBytes b = fixture<kAccountLength>("account.hex");
    const AccountRecord r = decode_account(b);
    EXPECT_EQ(r.key, "100.05");
    EXPECT_EQ(r.description, "SALES - HARDWARE");
    EXPECT_EQ(r.unused36, 0);
    EXPECT_EQ(r.inactiveMonth, 0);
    EXPECT_EQ(r.openCount, 12);
    EXPECT_EQ(r.broughtForward, 2500.0);
    EXPECT_EQ(r.current, -75.25);
    EXPECT_EQ(r.later, 0.0);
    EXPECT_EQ(r.oldestLink, -231);
    EXPECT_EQ(r.closedCount, 30);
    EXPECT_EQ(r.activeFrom, 1);
    EXPECT_EQ(r.budgetOrOpening, 8000.0);
    EXPECT_EQ(r.budgetRecord, 3);
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(r.monthEnd[m], m == 1 ? 250.0 : m == 2 ? 500.0 : 0.0) << m;
    EXPECT_EQ(r.categoryDigit, '1');

    EXPECT_EQ(encode_account(r), b);
    AccountRecord fresh = r;
    fresh.raw = {};
    EXPECT_EQ(encode_account(fresh), b);
}

TEST(FileLayoutGolden, BudgetDecodesAndEncodesBackKeepingTheUnusedTail) {
    const BudgetBytes b = fixture<kBudgetLength>("budget.hex");
    const BudgetRecord r = decode_budget(b);
    EXPECT_EQ(r.key, "510.00");
    EXPECT_EQ(r.owner, 9);
    // Months 4 to 12 have no initialiser and are therefore 0.0. The comparison is exact, so month
    // 3 must decode to the very double that the literal 208.33 gives.
    const double budget[13] = {0, 1000.0, 1500.0, 208.33};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(r.budget[m], budget[m]) << m;

    // the zero bytes after the last field survive a rewrite of the record
    EXPECT_EQ(encode_budget(r), b);
    // a new record has spaces there and nowhere else differs
    BudgetRecord fresh = r;
    fresh.raw = {};
    const std::set<int> diff = differing(encode_budget(fresh), b);
    // Asserted before begin() is dereferenced, which would be undefined on an empty set. The set
    // is ordered, so its first element is the lowest offset that differs.
    ASSERT_EQ(diff.size(), 24u);
    EXPECT_EQ(*diff.begin(), budget_field::budget.end());
}

TEST(FileLayoutGolden, TransactionsDecodeAndEncodeBack) {
    struct Case {
        const char* file;
        const char* date;
        const char* first;
        const char* second;
        double amount;
        const char* description;
        double check;
    };
    const Case cases[] = {
        {"transaction.hex", "03-15", "510.00", "800.01", 1234.56, "OFFICE CHAIRS, TWO", 1024},
        {"transaction_one_sided.hex", "11-30", "", "800.00", 0.10, "BANK FEE", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TransactionBytes b = fixture<kTransactionLength>(c.file);
        const TransactionRecord r = decode_transaction(b);
        EXPECT_EQ(r.date, c.date);
        EXPECT_EQ(r.firstKey, c.first);
        EXPECT_EQ(r.secondKey, c.second);
        EXPECT_EQ(r.amount, c.amount);
        EXPECT_EQ(r.description, c.description);
        EXPECT_EQ(r.checkNumber, c.check);
        EXPECT_EQ(encode_transaction(r), b);

        // Built from the six values alone and not copied from r, so anything else the decoder had
        // kept from the image would be missing here and the bytes would differ.
        TransactionRecord fresh;
        fresh.date = c.date;
        fresh.firstKey = c.first;
        fresh.secondKey = c.second;
        fresh.amount = c.amount;
        fresh.description = c.description;
        fresh.checkNumber = c.check;
        EXPECT_EQ(encode_transaction(fresh), b);
    }
}

// Encoding over an image of one odd byte changes exactly the bytes the
// table's fields cover: no field is written that the table does not name,
// and no field of the table is left out.
TEST(FileLayoutTables, EncodersWriteExactlyTheBytesOfTheirFields) {
    {
        LedgerHeader h;
        // A byte counts as written when it no longer holds 0xA5, so the check relies on the
        // default values encoding to other bytes. A missed field leaves offsets out of the left
        // set, and a write outside the table adds some.
        h.raw.bytes.fill(0xA5);
        const HeaderBytes before = h.raw.bytes;
        EXPECT_EQ(differing(encode_header(h), before), bytes_of(kHeaderFields));
        EXPECT_EQ(differing(encode_header(h, false), before), bytes_of(kHeaderFields, kHeaderOtherModulesBytes));
    }
    {
        AccountRecord r;
        r.raw.bytes.fill(0xA5);
        EXPECT_EQ(differing(encode_account(r), r.raw.bytes), bytes_of(kAccountFields));
    }
    {
        BudgetRecord r;
        r.raw.bytes.fill(0xA5);
        EXPECT_EQ(differing(encode_budget(r), r.raw.bytes), bytes_of(kBudgetFields));
    }
    {
        TransactionRecord r;
        r.raw.bytes.fill(0xA5);
        EXPECT_EQ(differing(encode_transaction(r), r.raw.bytes), bytes_of(kTransactionFields));
    }
}

// The index files' lines hold the items the tables list, line by line.
TEST(FileLayoutTables, IndexFilesHoldTheItemsOfTheirTables) {
    // getline() cuts at LF and leaves the CR as the last character, which is how the line end is
    // checked. Items are commas plus one, so 12,0 gives 2; no item may hold a comma itself.
    auto items_per_line = [](const std::string& text) {
        std::vector<int> counts;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            EXPECT_FALSE(line.empty() || line.back() != '\r') << "a line not ended by CR LF";
            counts.push_back(static_cast<int>(std::count(line.begin(), line.end(), ',')) + 1);
        }
        return counts;
    };
    auto table_lines = [](std::span<const TextItem> items) {
        std::vector<int> counts;
        for (const TextItem& t : items) {
            // Item number 1 opens a new line, so a table must start with one, or back() would be
            // called on an empty vector. Items numbered 1, 1, 2, 1, 2, 1, 2 give the counts 1, 2,
            // 2, 2.
            if (t.item == 1) counts.push_back(0);
            ++counts.back();
        }
        return counts;
    };
    // In the four-line form the first number stands alone, and each line after it pairs the values
    // at the same place in both arrays: 12 with 0, then -15 with 9.
    const TriSlot slot{37, {12, -15, 0}, {0, 9, 0}};
    EXPECT_EQ(format_tri_slots({slot}, TriForm::FourLines), "37\r\n12,0\r\n-15,9\r\n0,0\r\n");
    EXPECT_EQ(items_per_line(format_tri_slots({slot}, TriForm::FourLines)), table_lines(kTransactionIndexItems));
    // The same 1 + 2 + 2 + 2 = 7 items on a single line. The braces make a vector of one element
    // with that value; parentheses would make that many zeros.
    EXPECT_EQ(items_per_line(format_tri_slots({slot}, TriForm::OneLine)),
              std::vector<int>{static_cast<int>(kTransactionIndexItems.size())});

    OpenLedger L;
    L.accountCount = 1;
    L.accountNumbers[1] = 10005;
    L.accountRecords[1] = 17;
    // accountNewest is indexed by the record number less 4, so record 17 has its value in element
    // 13.
    L.accountNewest[17 - 4] = -231;
    EXPECT_EQ(format_account_index(L), "10005,17,-231\r\n");
    EXPECT_EQ(items_per_line(format_account_index(L)), table_lines(kAccountIndexItems));
}

TEST(FileLayoutTables, ReferenceDocumentIsCurrent) {
    const std::string doc = files_reference();
    EXPECT_TRUE(doc == source_file("docs/FILES.md"))
        << "docs/FILES.md is not what the tables give: run make files-doc and commit it";
}

TEST(FileLayoutTables, HexFixturesCheckTheirOwnCounts) {
    // Two letters and three zero bytes make five, so the @5 mark agrees and FF becomes the sixth
    // byte. The explicit length is needed because the expected string has zeros inside.
    EXPECT_EQ(kestest::parse_hex_fixture("@0 \"AB\" 00*3 # five\n@5 FF"), std::string("AB\0\0\0\xFF", 6));
    // Two bytes stand before a mark that says three, and in the next line G is no hex digit.
    EXPECT_THROW(kestest::parse_hex_fixture("00 00\n@3"), std::runtime_error);
    EXPECT_THROW(kestest::parse_hex_fixture("0G"), std::runtime_error);
}

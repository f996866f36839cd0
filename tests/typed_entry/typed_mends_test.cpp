// Smaller mends beside the typing ones, through the real programs on the
// demo books: the chart copy onto the open ledger through a linked
// directory.
#include "tests/qa_accounts/books.h"

using qa::Books;
using qa::kOpen;
namespace fs = std::filesystem;

namespace {

bool has(const kestest::Snapshot& s, const std::string& text) { return s.screen().find(text) != std::string::npos; }

std::map<std::string, std::string> ledger_bytes(const Books& b) {
    std::map<std::string, std::string> out;
    for (const char* ext : {".GL", ".ACD", ".BUG", ".TRD", ".ACI", ".TRI"})
        out[ext] = kestest::read_file(b.data() / (std::string("DEMO") + ext));
    return out;
}

}  // namespace

TEST(TypedMends, CopyChartOntoTheOpenLedgerThroughALinkedDirectory) {
    Books b;
    fs::create_directory_symlink(b.data(), b.home.path / "LINK");
    const auto before = ledger_bytes(b);
    // the path field holds C:\DATA: typed over as C:\LINK
    auto r = b.run(kOpen + "UCC:\\LINK{Enter}DEMO{Enter}{snap} {snap}{Esc}QX");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_TRUE(has(r.snaps.at(0), "LEDGER COPY FILE NAME?  DEMO")) << r.snaps.at(0).screen();
    EXPECT_TRUE(has(r.snaps.at(0), "FILES CANNOT BE COPIED ONTO THEMSELVES!")) << r.snaps.at(0).screen();
    EXPECT_FALSE(has(r.snaps.at(0), "ALREADY EXISTS"));
    EXPECT_EQ(r.snaps.at(1).text(2, 1, 21), "DRIVE:\\PATH FOR COPY ");
    EXPECT_EQ(ledger_bytes(b), before);
    EXPECT_EQ(b.faults(), "");
}

namespace {

// The record number and record of the demo ledger's account key.
std::pair<int, kes::AccountRecord> account_of(const Books& b, const std::string& key) {
    kes::LedgerFiles F;
    kes::OpenLedger L;
    kes::OpenOptions o;
    o.readOnly = true;
    kes::open_ledger_files(b.data(), "DEMO", F, L, o);
    const int n = kes::record_of_position(L, kes::lookup_account_key(L, key));
    return {n, F.read_account(n)};
}

}  // namespace

// An account stored as active from month 0 (as older files hold it) opens;
// the year-to-date report writes the month back as 1.
TEST(TypedMends, AccountActiveFromMonthZeroOpensAndTheReportWritesOne) {
    Books b;
    auto [n, a] = account_of(b, "100.01");
    ASSERT_GE(a.activeFrom, 1);
    {
        kes::LedgerFiles F;
        kes::OpenLedger L;
        kes::OpenOptions o;
        o.verify = false;
        kes::open_ledger_files(b.data(), "DEMO", F, L, o);
        a.activeFrom = 0;
        F.write_account(n, a);
    }
    ASSERT_EQ(account_of(b, "100.01").second.activeFrom, 0);
    EXPECT_EQ(b.faults(), "");
    auto r = b.run(kOpen + "{snap}RY{snap}{Esc}{Esc}QX");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_TRUE(has(r.snaps.at(0), "MAIN MENU")) << r.snaps.at(0).screen();
    // the account's figures from the first month on
    EXPECT_EQ(r.snaps.at(1).text(7, 1, 46), "      .01 SHOP SALES                      8710") << r.snaps.at(1).screen();
    EXPECT_EQ(account_of(b, "100.01").second.activeFrom, 1);
    EXPECT_EQ(b.faults(), "");
}

// Money fields through the real programs on the demo books: an amount is
// taken whole (commas grouping thousands included) or refused with a
// message naming the field, and then nothing is recorded.
#include "tests/accounts/books.h"

using namespace kes;
using test_books::Books;
using test_books::kOpen;

namespace {

std::string message(const kestest::Snapshot& s) {
    std::string m = s.text(25, 1, 80);
    while (!m.empty() && m.back() == ' ') m.pop_back();
    return m;
}

struct Ledger {
    LedgerFiles F;
    OpenLedger L;
    explicit Ledger(const Books& b) {
        OpenOptions o;
        o.readOnly = true;
        open_ledger_files(b.data(), "DEMO", F, L, o);
    }
    int live() const {
        int n = 0;
        for (int r = 1; r <= L.transactionSlots; ++r) n += L.transactionDays[static_cast<size_t>(r)] > 0;
        return n;
    }
    // the live transactions with this description (trimmed)
    std::vector<TransactionRecord> described(const std::string& d) {
        std::vector<TransactionRecord> out;
        for (int r = 1; r <= L.transactionSlots; ++r) {
            if (L.transactionDays[static_cast<size_t>(r)] <= 0) continue;
            TransactionRecord t = F.read_transaction(r);
            if (trim_spaces(t.description) == d) out.push_back(t);
        }
        return out;
    }
    // the account's record, or nullopt when it is not in the chart
    std::optional<AccountRecord> account(const std::string& key) {
        const int pos = lookup_account_key(L, key);
        if (pos == 0) return std::nullopt;
        return F.read_account(record_of_position(L, pos));
    }
};

}  // namespace

TEST(TypedAmounts, TransactionAmountWithThousandsCommasIsTakenWhole) {
    Books b;
    const int before = Ledger(b).live();
    auto r = b.run(kOpen + "TA{Enter}MOWER{Enter}1,250.00{Enter}{snap}100.01{Enter}800.01{Enter}N{Esc}QE");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(r.snaps.at(0).text(5, 17, 17), "AMOUNT:$ 1250.00 ");
    EXPECT_EQ(b.faults(), "");
    Ledger l(b);
    EXPECT_EQ(l.live(), before + 1);
    const auto t = l.described("MOWER");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].amount, 1250.00);
}

// Each refused text stays in the field for correcting, the message names the
// field, and neither Enter nor leaving upwards records anything.
TEST(TypedAmounts, TransactionAmountThatIsNotOneAmountIsRefused) {
    for (const std::string typed : {"12..50", "1,25.00", "12.5.0"}) {
        SCOPED_TRACE(typed);
        Books b;
        const int before = Ledger(b).live();
        auto r = b.run(kOpen + "TA{Enter}SEEDS{Enter}" + typed + "{Enter}{snap}{Up}{snap}"
                       "100.01{Enter}800.01{Enter}N{Esc}QE");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        for (int i : {0, 1}) {
            const kestest::Snapshot& s = r.snaps.at(static_cast<size_t>(i));
            EXPECT_EQ(message(s), "AMOUNT NOT UNDERSTOOD: TYPE IT AS 1250.00 OR 1,250.00") << s.screen();
            EXPECT_EQ(s.text(5, 25, 11), "[" + typed + std::string(9 - typed.size(), ' ') + "]");
            EXPECT_GE(s.beeps, 1);
        }
        EXPECT_EQ(b.faults(), "");
        Ledger l(b);
        EXPECT_EQ(l.live(), before);
        EXPECT_TRUE(l.described("SEEDS").empty());
    }
}

TEST(TypedAmounts, BudgetsAndOpeningBalancesFollowTheSameRule) {
    {
        Books b;
        auto r = b.run(kOpen + "AA520.02{Enter}TAXIS{Enter}1,200.00{Enter}{Esc}QE");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        EXPECT_EQ(b.faults(), "");
        const auto a = Ledger(b).account("520.02");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->budgetOrOpening, 1200.00);
    }
    const struct { const char* key; const char* field; } cases[] = {
        {"520.02", "ANNUAL BUDGET"},  // an expense account
        {"800.09", "OPENING BALANCE"},  // an asset account
    };
    for (const auto& c : cases) {
        for (const std::string typed : {"12..50", "1,25.00", "12.5.0"}) {
            SCOPED_TRACE(std::string(c.key) + " " + typed);
            Books b;
            auto r = b.run(kOpen + "AA" + c.key + "{Enter}NEW ONE{Enter}" + typed + "{Enter}{snap}{Esc}QE");
            ASSERT_EQ(r.status, 0) << r.stderrText;
            const kestest::Snapshot& s = r.snaps.at(0);
            EXPECT_EQ(message(s), std::string(c.field) + " NOT UNDERSTOOD: TYPE IT AS 1250.00 OR 1,250.00")
                << s.screen();
            EXPECT_EQ(s.text(4, 25, 13), "[" + typed + std::string(11 - typed.size(), ' ') + "]");
            EXPECT_EQ(b.faults(), "");
            EXPECT_FALSE(Ledger(b).account(c.key));
        }
    }
    // a month's budget field
    Books b;
    auto r = b.run(kOpen + "AA520.02{Enter}TAXIS{Enter}{Tab}1,2,3{Enter}{snap}{Esc}QE");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(message(r.snaps.at(0)), "BUDGET NOT UNDERSTOOD: TYPE IT AS 1250.00 OR 1,250.00")
        << r.snaps.at(0).screen();
    EXPECT_FALSE(Ledger(b).account("520.02"));
}

// The edit form of REVIEW & EDIT reads its amount by the same rule: a refused
// text is recorded by none of the keys that record, and a grouped amount is
// taken whole.
TEST(TypedAmounts, EditedAmountIsTakenWholeOrRefused) {
    for (const std::string record : {"{Enter}", "{PgDn}", "{PgUp}", "{Up}{Enter}"}) {
        SCOPED_TRACE(record);
        Books b;
        const std::string before = kestest::read_file(b.data() / "DEMO.TRD");
        auto r = b.run(kOpen + "TR{F4}{Down}{Down}{C-Y}12..50" + record + "{snap}{Esc}{Esc}QE");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        EXPECT_EQ(message(r.snaps.at(0)), "AMOUNT NOT UNDERSTOOD: TYPE IT AS 1250.00 OR 1,250.00")
            << r.snaps.at(0).screen();
        EXPECT_EQ(kestest::read_file(b.data() / "DEMO.TRD"), before);
        EXPECT_EQ(b.faults(), "");
    }
    Books b;
    auto r = b.run(kOpen + "TR{F4}{snap}{Down}{Down}{C-Y}1,250.00{Enter}{snap}{Esc}QE");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const std::string edited = trim_spaces(r.snaps.at(0).text(4, 26, 30));
    ASSERT_FALSE(edited.empty()) << r.snaps.at(0).screen();
    EXPECT_EQ(b.faults(), "");
    // the list shows the edited entry at its new amount, and the records hold
    // it once among the entries of that description
    EXPECT_NE(r.snaps.at(1).screen().find(edited), std::string::npos) << r.snaps.at(1).screen();
    EXPECT_NE(r.snaps.at(1).screen().find("1250.00"), std::string::npos) << r.snaps.at(1).screen();
    const auto t = Ledger(b).described(edited);
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const TransactionRecord& x) { return x.amount == 1250.00; }), 1)
        << edited;
}

// New transactions that name accounts without the form's field checks: the
// tax split (the GST account of the options) and a copy (the copied
// transaction's accounts). A deactivated account must still take no new
// postings.
#include "books.h"

using test_books::Books;
using test_books::kOpen;

namespace {

double balance(const Books& b, const std::string& key, int* inactive = nullptr, int* live = nullptr) {
    kes::LedgerFiles F;
    kes::OpenLedger L;
    kes::OpenOptions o;
    o.readOnly = true;
    kes::open_ledger_files(b.data(), "DEMO", F, L, o);
    const kes::AccountRecord a = F.read_account(kes::record_of_position(L, kes::lookup_account_key(L, key)));
    if (inactive) *inactive = a.inactiveMonth;
    if (live) {
        *live = 0;
        for (int r = 1; r <= L.transactionSlots; ++r) *live += L.transactionDays[static_cast<size_t>(r)] > 0;
    }
    return a.broughtForward + a.current + a.later;
}

}  // namespace

TEST(GstSplit, ADeactivatedGstAccountTakesNoTax) {
    Books b;
    const std::string december = "2026-12-20 09:05:00";
    // October and November closed: GST PAYABLE has no transactions in the
    // open months and can be deactivated
    ASSERT_EQ(b.run(kOpen + "C{Enter}C{Enter}E", december).status, 0);
    auto r = b.run(kOpen + "ARL{Down}{F5}Y{Esc}{Esc}QE", december);
    ASSERT_EQ(r.status, 0);
    int inactive = 0, before = 0;
    const double gst = balance(b, "910.00", &inactive, &before);
    ASSERT_EQ(inactive, 12);
    const double bank = balance(b, "800.01");

    r = b.run(kOpen + "TA{Enter}SALE{Enter}110{Enter}800.01{Enter}100.01{Enter}Y{snap}{Esc}QE", december);
    ASSERT_EQ(r.status, 0);
    std::string m = r.snaps.at(0).text(25, 1, 80);
    while (!m.empty() && m.back() == ' ') m.pop_back();
    EXPECT_EQ(m, "ACCOUNT IS INACTIVE");
    EXPECT_EQ(b.faults(), "");
    // the sale itself is recorded, no tax is moved to the inactive account
    int after = 0;
    EXPECT_NEAR(balance(b, "910.00", nullptr, &after), gst, 0.005);
    EXPECT_EQ(after, before + 1);
    EXPECT_NEAR(balance(b, "800.01"), bank + 110, 0.005);
}

// The inactive VEHICLE RUNNING COSTS has transactions in closed months only;
// copying one of them refuses the inactive account when the form is
// completed at once from the date, as it would when the field is left.
TEST(CopyTransaction, AnInactiveAccountIsRefusedWhenTheCopyIsCompleted) {
    Books b;
    int inactive = 0, before = 0;
    const double vehicle = balance(b, "490.00", &inactive, &before);
    ASSERT_NE(inactive, 0);
    const std::string list = kOpen + "ARE" + [] {
        std::string k;
        for (int i = 0; i < 13; ++i) k += "{Down}";
        return k;
    }() + "{F2}";
    auto r = b.run(list + "{F6}{Enter}{snap}{Esc}{snap}{Esc}{Esc}{Esc}QE");
    ASSERT_EQ(r.status, 0);
    std::string m = r.snaps.at(0).text(25, 1, 80);
    while (!m.empty() && m.back() == ' ') m.pop_back();
    EXPECT_EQ(m, "ACCOUNT IS INACTIVE");
    EXPECT_EQ(r.snaps.at(0).text(1, 1, 44), "ACCOUNTS>REVIEW & EDIT>EXPENSE>TRANSACTIONS>");
    EXPECT_EQ(r.snaps.at(1).text(2, 1, 37), "490.00 VEHICLE RUNNING COSTS (EXPENSE");
    EXPECT_EQ(b.faults(), "");
    int after = 0;
    EXPECT_NEAR(balance(b, "490.00", nullptr, &after), vehicle, 0.005);
    EXPECT_EQ(after, before);
    // the entry stays on that account: the copy goes through once the user
    // names an active one instead
    r = b.run(list + "{F6}{Enter}{Del}{Del}{Del}{Del}{Del}{Del}460{Enter}{Enter}{Esc}{Esc}{Esc}QE");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(b.faults(), "");
    balance(b, "490.00", nullptr, &after);
    EXPECT_EQ(after, before + 1);
}

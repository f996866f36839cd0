// The form's rules as plain functions, over a small ledger made by the store.
#include <gtest/gtest.h>

#include <memory>

#include "ledger/money_text.h"
#include "ledger/transaction_rules.h"
#include "console/state.h"
#include "launcher/start.h"
#include "ledger/chart.h"
#include "ledger/store.h"
#include "tests/support/script_run.h"

using namespace kes;

namespace {

// Chart: 100 SALES (I), 400 RENT (E), 410 SUPPLIES with 410.10 PAPER (E),
// 450 OLD COSTS (E, inactive), 800 BANK (A), 900 GST PAYABLE (L).
struct Books {
    // Declared before F and L so that it is destroyed after them: members go in reverse order, and
    // the ledger objects are gone before their directory object is.
    kestest::TempDir dir;
    LedgerFiles F;
    OpenLedger L;
    // Builds the ledger on disk first, then the chart, then the calendar. Failures here are
    // EXPECTs because gtest's ASSERT macros return from the function, which a constructor does not
    // allow; a test therefore carries on after a failed setup.
    explicit Books(int closedMonths) {
        create_ledger(dir.path, "T", new_ledger_spec("T", 12, 31, 26), F, L);
        F.set_sync(false);
        // Keys go through normalize_account_key, so "410.1" is stored as "410.10", the form the
        // tests expect back.
        for (auto [k, d] : {std::pair{"100", "SALES"}, {"400", "RENT"}, {"410", "SUPPLIES"}, {"410.1", "PAPER"},
                            {"450", "OLD COSTS"}, {"800", "BANK"}, {"900", "GST PAYABLE"}})
            EXPECT_EQ(add_account(F, L, NewAccount{normalize_account_key(k), d}).message, 0);
        EXPECT_EQ(deactivate_account(F, L, lookup_account_key(L, "450.00")), 0);
        // The count is set directly, without closing any months, so derive_calendar has to follow
        // it. With 2, month 3 is current; with 11, month 12 is.
        L.closedMonths = static_cast<int16_t>(closedMonths);
        derive_calendar(L);
    }
};

}  // namespace

TEST(TransactionsRules, DatesAgainstTheOpenMonths) {
    // A message of 0 means the date is accepted. A day of 0 means the fiscal day is not compared,
    // and mf is the month-first text expected whichever order was typed.
    struct Case { int closed; bool editClosed; bool monthFirst; const char* typed; int message; int day; const char* mf; };
    // The fiscal year is the calendar year here, so 04-10 is day 31 + 28 + 31 + 10 = 100. Days run
    // on past the year end: next January 10 is 365 + 10 = 375. Refused dates that exist still get
    // a day, as 05-01 does with 121.
    const Case cases[] = {
        {2, false, true, "02-15", 10, 46, "02-15"},   // closed month
        {2, false, true, "05-01", 16, 121, "05-01"},  // after the month after the current one
        {2, false, true, "04-10", 0, 100, "04-10"},   // the month after: later activity
        {2, false, true, "3-5", 0, 64, "03-05"},      // filled to two digits
        {2, false, true, "13-01", 8, 0, "13-01"},
        {2, false, true, "04-31", 9, 0, "04-31"},
        {2, false, true, "02-29", 9, 0, "02-29"},     // 2026 has a 28-day February
        {2, true, true, "01-05", 0, 5, "01-05"},      // closed months may be edited
        {2, false, false, "10-04", 0, 100, "04-10"},  // DD-MM
        {11, false, true, "01-10", 0, 375, "01-10"},  // month 12 current: next year's January
        {11, false, true, "11-30", 16, 699, "11-30"},  // taken as next year: too late
        {11, false, true, "12-31", 0, 365, "12-31"},
        {11, true, true, "01-10", 0, 375, "01-10"},   // earliest is the first day of month 2
        {11, true, true, "02-01", 0, 32, "02-01"},
    };
    for (const Case& c : cases) {
        Books b(c.closed);
        // The middle option is the posting flag, which AccountsAndTheirPair varies; here it stays
        // true.
        const DateCheck d = check_date(b.L, c.typed, EntryOptions{c.editClosed, true, c.monthFirst});
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(d.message, c.message);
        EXPECT_EQ(d.monthFirst, c.mf);
        if (c.day) { EXPECT_EQ(d.fiscalDay, c.day); }
    }
}

TEST(TransactionsRules, AmountsAndCheckNumbers) {
    // The limits apply after rounding to cents: 0.004 becomes 0.00 and is refused, 0.005 becomes
    // 0.01 and passes, and 999999.995 becomes 1000000.00 and is refused. Empty text counts as a
    // bad amount (12), not as unreadable text. Commas must mark groups of three.
    const std::pair<const char*, int> amounts[] = {{"0", 12},     {"-5", 12},       {"1000000", 12}, {"999999.99", 0},
                                                   {"0.004", 12}, {"abc", kNotAnAmount}, {"", 12},   {" 12.5", 0},
                                                   {"0.005", 0},  {"999999.995", 12}, {"1,250.00", 0},
                                                   {"12..50", kNotAnAmount}, {"1,25.00", kNotAnAmount},
                                                   {"12.5.0", kNotAnAmount}, {"-1,000", 12}};
    for (auto [t, m] : amounts) EXPECT_EQ(check_amount(t), m) << t;
    EXPECT_EQ(amount_text(number_value("12.5")), "12.50");
    // 0.125 is exact in binary, so this is a true tie; it must round away from zero, where
    // half-to-even would give 0.12.
    EXPECT_EQ(amount_text(number_value("0.125")), "0.13");
    EXPECT_EQ(check_number_value("  123"), 123);
    EXPECT_EQ(check_number_value(""), 0);
    // Zero stands for no check number: it prints as seven blanks, and empty text reads back as 0.
    EXPECT_EQ(check_number_text(0), "       ");
    EXPECT_EQ(check_number_text(1234), "   1234");
}

TEST(TransactionsRules, AccountsAndTheirPair) {
    Books b(2);
    struct Case { const char* typed; bool posting; int message; const char* key; int category; };
    // Blank and all-zero entries are accepted as "no account" with an empty key. 410 has a
    // subaccount, so it passes only with the posting flag on, while 410.10 passes with it off.
    // Category 2 is an expense and 3 an asset.
    const Case cases[] = {
        {"", true, 0, "", 0},           {"000.00", true, 0, "", 0},   {"0", true, 0, "", 0},
        {"50", true, 1, "", 0},         {"500", true, 5, "", 0},       {"410", false, 38, "", 0},
        {"410", true, 0, "410.00", 2},  {"410.1", false, 0, "410.10", 2}, {"450", true, 13, "", 0},
        {"800", true, 0, "800.00", 3},  {"1.2.3", true, 1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const AccountCheck a = check_account(b.F, b.L, c.typed, EntryOptions{false, c.posting, true});
        EXPECT_EQ(a.message, c.message);
        if (c.message == 0) {
            EXPECT_EQ(a.key, c.key);
            EXPECT_EQ(a.category, c.category);
            // Position and category are either both zero (no account) or both set.
            EXPECT_EQ(a.position != 0, a.category != 0);
        }
    }
    // One side may be blank, but not both, and the two sides may not be the same account.
    EXPECT_EQ(check_account_pair("", ""), kes::kMsgReferenceAnAccount);
    EXPECT_EQ(check_account_pair("800.00", "800.00"), kes::kMsgNullTransaction);
    EXPECT_EQ(check_account_pair("800.00", ""), 0);
    EXPECT_EQ(check_account_pair("", "400.00"), 0);
}

TEST(TransactionsRules, TaxSplit) {
    // The tax is taken out of a total that already contains it: 107.50 * 7.5 / 107.5 = 7.50, and
    // 100 * 10 / 110 rounds to 9.09.
    EXPECT_DOUBLE_EQ(gst_included(107.50, 7.5), 7.50);
    EXPECT_DOUBLE_EQ(gst_included(100.00, 10), 9.09);
    EXPECT_DOUBLE_EQ(gst_included(0.01, 7.5), 0.00);
    EXPECT_DOUBLE_EQ(gst_rate_value(" 7.50"), 7.5);
    // The text is padded or cut to 26 characters before " GST", so the result is 30 long either
    // way.
    EXPECT_EQ(gst_description("SUPPLIES"), "SUPPLIES                   GST");
    EXPECT_EQ(gst_description("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ GST");
    EXPECT_EQ(gst_description("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123").size(), 30u);
    // In the accepted pairs one side is an income or expense and the other is an asset or blank.
    // An expense against income is refused.
    const std::tuple<int, int, bool> applies[] = {{2, 3, true}, {3, 1, true}, {2, 0, true}, {0, 1, true},
                                                  {2, 1, false}, {3, 4, false}, {3, 0, false}};
    for (auto [c1, c2, want] : applies) EXPECT_EQ(gst_applies(c1, c2), want) << c1 << "," << c2;

    TransactionRecord expense;  // an expense paid from the bank
    expense.date = "03-10";
    expense.firstKey = "410.10";
    expense.secondKey = "800.00";
    expense.amount = 107.50;
    expense.description = "SUPPLIES";
    expense.checkNumber = 17;
    // The 2 and 3 are the categories of the first and second accounts. The tax entry moves 7.50
    // out of the expense, leaving 107.50 - 7.50 = 100.00 there.
    const TransactionRecord g = gst_transaction(expense, 2, 3, 7.50, "900.00");
    EXPECT_EQ(g.firstKey, "900.00");   // the tax account debited
    EXPECT_EQ(g.secondKey, "410.10");  // the expense credited
    EXPECT_EQ(g.date, "03-10");
    EXPECT_EQ(g.checkNumber, 17);
    EXPECT_DOUBLE_EQ(g.amount, 7.50);

    TransactionRecord income = expense;  // income received into the bank
    income.firstKey = "800.00";
    income.secondKey = "100.00";
    const TransactionRecord h = gst_transaction(income, 3, 1, 7.50, "900.00");
    EXPECT_EQ(h.firstKey, "100.00");   // the income debited
    EXPECT_EQ(h.secondKey, "900.00");  // the tax account credited
}

TEST(TransactionsRules, RangeFiguresAndSummary) {
    Books b(2);
    StateBlock s;
    // Fills the month names that date_range_text reads below.
    fill_fixed_tables(s);
    EXPECT_EQ(date_range_text(b.L, earliest_enterable_day(b.L, false), latest_enterable_day(b.L), true, s.monthNames),
              "(MAR 1 to APR 30)");
    EXPECT_EQ(date_range_text(b.L, 1, latest_enterable_day(b.L), false, s.monthNames), "(1 JAN to 30 APR)");
    Books dec(11);
    EXPECT_EQ(date_range_text(dec.L, earliest_enterable_day(dec.L, false), latest_enterable_day(dec.L), true,
                              s.monthNames),
              "(DEC 1 to JAN 31)");

    // rent 40 from the bank this month, sales of 100 next month, opening nothing
    TransactionRecord r;
    r.date = "03-02"; r.firstKey = "400.00"; r.secondKey = "800.00"; r.amount = 40; r.description = "RENT";
    // ASSERT, because the year figures below mean nothing if a record was not stored.
    ASSERT_GT(record_transaction(b.F, b.L, r, fiscal_day_of_date(b.L, r.date), false), 0);
    r.date = "04-02"; r.firstKey = "800.00"; r.secondKey = "100.00"; r.amount = 100; r.description = "SALE";
    ASSERT_GT(record_transaction(b.F, b.L, r, fiscal_day_of_date(b.L, r.date), false), 0);
    const std::array<double, 6> fig = year_figures(b.F, b.L);
    // Sales of 100 less rent of 40 leave 60, which is also the bank balance: -40 + 100.
    const std::array<double, 6> want{100, 40, 60, 60, 0, 60};
    for (size_t i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(fig[i], want[i]) << i;
    // month 12 current: next year's first month (offset 50) is in the year figures
    TransactionRecord n;
    n.date = "01-10"; n.firstKey = "400.00"; n.secondKey = "800.00"; n.amount = 25; n.description = "NEXT";
    // The date text has no year, so the day passed alongside it places this in next January: 375
    // is 365 + 10.
    ASSERT_GT(record_transaction(dec.F, dec.L, n, 375, false), 0);
    n.date = "12-10"; n.amount = 5;
    ASSERT_GT(record_transaction(dec.F, dec.L, n, 344, false), 0);
    // 25 from next January plus 5 from December.
    EXPECT_DOUBLE_EQ(year_figures(dec.F, dec.L)[1], 30);
    EXPECT_DOUBLE_EQ(year_figures(dec.F, dec.L)[5], -30);

    // r still holds the sale's date, accounts and description; only these two fields change, and
    // it is not recorded again.
    r.checkNumber = 1234;
    r.amount = 999999.99;
    const std::string line = summary_line(r, true);
    // The largest amount fills its column completely. The blanks after \xB3 also end the hex
    // escape, which would otherwise swallow any hex digits that followed.
    EXPECT_EQ(line, "04-02 SALE                            999999.99\xB3  800.00 100.00    1234");
    EXPECT_EQ(summary_line(r, false).substr(0, 5), "02-04");
}

TEST(TransactionsRules, MoneyTextOfTheScreens) {
    // -2.675 is stored slightly nearer zero than it looks, so plain formatting would give -2.67;
    // the decimal reading, -2.68, is wanted. Values that round to zero lose their minus sign. The
    // width is a minimum: 999999.99 in width 3 is not cut.
    const std::tuple<double, int, const char*> cases[] = {
        {1234.5, 9, "  1234.50"}, {-2.675, 0, "-2.68"},   {0.125, 6, "  0.13"},
        {-0.001, 6, "  0.00"},    {-0.0, 5, " 0.00"},     {999999.99, 3, "999999.99"},
    };
    for (auto [v, width, want] : cases) EXPECT_EQ(money_text(v, width), want) << v;
}

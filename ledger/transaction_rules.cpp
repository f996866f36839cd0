/*
 * Checks what is typed into the transaction form, derives the tax transaction from a recorded one,
 * and formats the amounts, dates and totals the form shows. check_date and check_account turn raw
 * text into a fiscal day and a normalised key with its category; those categories then decide
 * gst_applies, whose answer gst_transaction relies on. The ledger is not changed here: the state
 * block is const, and the file set is read for an account's inactive mark and the four category
 * totals.
 */
#include "ledger/transaction_rules.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "ledger/calendar.h"
#include "ledger/chart.h"
#include "ledger/files.h"
#include "ledger/money.h"
#include "ledger/money_text.h"
#include "ledger/records.h"
#include "platform/text.h"

namespace kes {

namespace {

// A single non-digit makes the whole value -1 and an empty text gives 0, so both fail the month
// and day tests of check_date.
int two_digits(const std::string& s) {
    int v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

// While the twelfth month is current, the first fiscal month is left out even with closed-month
// editing, because check_date reads those dates as next year's. With monthEnds[1] = 31 the limit
// is 32, so day 15 becomes 380 in a 365-day year.
int earliest_enterable_day(const OpenLedger& L, bool editClosedMonths) {
    if (!editClosedMonths) return static_cast<int>(L.currentMonthStart);
    if (L.currentMonth >= 12) return L.monthEnds[1] + 1;
    return 1;
}

DateCheck check_date(const OpenLedger& L, const std::string& typed, const EntryOptions& o) {
    DateCheck r;
    r.display = normalize_segments(typed, '-', {Segment{2, '0', true}, Segment{2, '0', true}});
    r.monthFirst = o.monthFirst ? r.display : r.display.substr(3, 2) + "-" + r.display.substr(0, 2);
    const int m = two_digits(r.monthFirst.substr(0, 2));
    const int d = two_digits(r.monthFirst.substr(3, 2));
    if (m < 1 || m > 12) { r.message = kMsgMonthOutOfRange; return r; }
    const MonthTable days = days_in_months(L.februaryDays);
    if (d < 1 || d > days[static_cast<size_t>(m)]) { r.message = kMsgDayOutOfRange; return r; }
    int t = fiscal_day(m, d, L.fiscalStartDay, L.februaryDays);
    const int earliest = earliest_enterable_day(L, o.editClosedMonths);
    // While the last month is open, the first month of next year may be entered.
    if (L.currentMonth >= 12 && t < earliest) t += L.daysInYear;
    // Stored before the two range tests, so a date refused as closed or too late still carries its
    // fiscal day.
    r.fiscalDay = t;
    if (t < earliest) r.message = kMsgDateAlreadyClosed;
    else if (t > latest_enterable_day(L)) r.message = kMsgDateOutOfRange;
    return r;
}

int check_amount(const std::string& typed) {
    double v = 0;
    if (!read_amount(typed, &v)) return kNotAnAmount;
    // Rounding comes before the test, so 0.004 becomes 0 and is refused.
    v = round_cents(v);
    return (v > 0 && v <= kMaxTransactionAmount) ? kMsgNone : kMsgZeroNotAllowed;
}

std::string amount_text(double amount) { return money_text(amount, 0); }

// A blank field is a valid answer, with an empty key and position 0. Otherwise the tests go from
// the key's form to its category, the chart and the account record, stopping at the first failure;
// what was found by then stays filled in beside the message.
AccountCheck check_account(LedgerFiles& F, const OpenLedger& L, const std::string& typed,
                           const EntryOptions& o) {
    AccountCheck r;
    const std::string t = trim_spaces(typed);
    if (t.empty()) return r;
    const std::string key = normalize_account_key(t);
    if (key == kNoAccountKey) return r;
    if (key.empty()) { r.message = kMsgAccountOutOfRange; return r; }
    const int number = account_number_of_key(key);
    r.key = key;
    r.category = category_of(L, main_number(number));
    if (r.category == 0) { r.message = kMsgAccountOutOfRange; return r; }
    r.position = lookup_account(L, number);
    if (r.position == 0) { r.message = kMsgNotInChart; return r; }
    if (!o.mainAccountPosting && has_sub_accounts(L, r.position)) { r.message = kMsgUseSubAccount; return r; }
    if (F.read_account(record_of_position(L, r.position)).inactiveMonth != 0) { r.message = kMsgAccountInactive; return r; }
    return r;
}

int check_account_pair(const std::string& firstKey, const std::string& secondKey) {
    if (firstKey.empty() && secondKey.empty()) return kMsgReferenceAnAccount;
    if (firstKey == secondKey) return kMsgNullTransaction;
    return 0;
}

double check_number_value(const std::string& typed) {
    const std::string t = trim_spaces(typed);
    double v = 0;
    for (char c : t) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::string check_number_text(double n) {
    if (n == 0) return std::string(7, ' ');
    char buf[32];
    std::snprintf(buf, sizeof buf, "%7.0f", n);
    return buf;
}

double gst_included(double amount, double ratePercent) {
    const double r = ratePercent / 100.0;
    // At 7.5 percent, 107.50 gives 107.50 * 0.075 / 1.075 = 7.50, leaving 100.00 before tax.
    return round_cents(amount * r / (1.0 + r));
}

double gst_rate_value(const std::string& rateText) { return number_value(rateText); }

std::string gst_description(const std::string& description) {
    std::string d = description.substr(0, std::min<size_t>(description.size(), 30));
    d.resize(30, ' ');
    return d.substr(0, 26) + " GST";
}

bool gst_applies(int firstCategory, int secondCategory) {
    return is_income_or_expense(firstCategory) != is_income_or_expense(secondCategory);
}

TransactionRecord gst_transaction(const TransactionRecord& rec, int firstCategory, int secondCategory,
                                  double tax, const std::string& gstKey) {
    TransactionRecord g;
    g.date = rec.date;
    g.checkNumber = rec.checkNumber;
    g.amount = tax;
    g.description = gst_description(rec.description);
    // The else branch takes the second side to be the income or expense account without testing
    // it, so gst_applies must hold for the two categories. With expense 400.00 first and asset
    // 800.00 second, the result has gstKey first and 400.00 second, which takes the tax back out
    // of the expense.
    if (is_income_or_expense(firstCategory) && !is_income_or_expense(secondCategory)) {
        g.firstKey = gstKey;
        g.secondKey = rec.firstKey;
    } else {
        g.firstKey = rec.secondKey;
        g.secondKey = gstKey;
    }
    return g;
}

MonthDayOf date_of_fiscal_day(const OpenLedger& L, int t) {
    if (t > L.daysInYear) t -= L.daysInYear;
    // With a 365-day year starting on 1 July (start day 182), t = 200 gives 381, wrapped to 16,
    // which is January 16. Each wrap takes off a single year, so t must not lie beyond the end of
    // next year.
    int doy = t + L.fiscalStartDay - 1;
    if (doy > L.daysInYear) doy -= L.daysInYear;
    const MonthTable days = days_in_months(L.februaryDays);
    int m = 1;
    while (m < 12 && doy > days[static_cast<size_t>(m)]) doy -= days[static_cast<size_t>(m++)];
    return {m, doy};
}

std::string date_range_text(const OpenLedger& L, int first, int last, bool monthFirst,
                            const std::array<std::string, 14>& monthNames) {
    auto one = [&](int t) {
        const MonthDayOf md = date_of_fiscal_day(L, t);
        const std::string mon = monthNames[static_cast<size_t>(md.month)].substr(0, 3);
        const std::string day = std::to_string(md.day);
        return monthFirst ? mon + " " + day : day + " " + mon;
    };
    return "(" + one(first) + " to " + one(last) + ")";
}

std::array<double, 6> year_figures(LedgerFiles& F, const OpenLedger& L) {
    std::array<double, 5> sum{};
    // The month after the current one can hold entries too, so it is included. With month 3
    // current, months 1 to 4 are added; with month 12 current, months 1 to 12 and then the
    // record's current field.
    const int upTo = std::min<int>(L.currentMonth + 1, 13);
    for (int c = 1; c <= 4; ++c) {
        const CategoryRecord r = F.read_account(c);
        // For income and expense this field is the annual budget, which must stay out of the
        // actual totals; for assets and liabilities it is the opening balance.
        double s = (c >= 3) ? r.budgetOrOpening : 0.0;
        for (int m = 1; m <= std::min(upTo, 12); ++m) s = add_cents(s, r.monthEnd[static_cast<size_t>(m)]);
        if (upTo == 13) s = add_cents(s, r.current);
        sum[static_cast<size_t>(c)] = s;
    }
    return {sum[1], sum[2], add_cents(sum[1], -sum[2]), sum[3], sum[4], add_cents(sum[3], -sum[4])};
}

std::string summary_line(const TransactionRecord& rec, bool monthFirst) {
    std::string date = monthFirst ? rec.date : rec.date.substr(3, 2) + "-" + rec.date.substr(0, 2);
    std::string desc = rec.description.substr(0, std::min<size_t>(rec.description.size(), 32));
    desc.resize(32, ' ');
    std::string amt = amount_text(rec.amount);
    if (amt.size() < 9) amt = std::string(9 - amt.size(), ' ') + amt;
    auto key = [](const std::string& k) { std::string s = k; s.resize(6, ' '); return s; };
    // a blank before the check number: seven digits would run into the key
    return date + " " + desc + amt + "\xB3" + "  " + key(rec.firstKey) + " " + key(rec.secondKey) + " " +
           check_number_text(rec.checkNumber);
}

}  // namespace kes

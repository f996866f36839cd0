// The rules of the transaction form without the screen: field validation,
// the enterable date range, the tax split arithmetic and the texts the form
// shows. Each validator returns a message number, 0 when the value is good.
#pragma once
#include <array>
#include <string>

#include "ledger/ledger_state.h"
#include "ledger/message_numbers.h"
#include "ledger/records.h"

namespace kes {

class LedgerFiles;

// The options the rules depend on (copied from the state block by the form).
struct EntryOptions {
    bool editClosedMonths = false;
    bool mainAccountPosting = true;
    bool monthFirst = true;  // date format MM-DD
};

// First fiscal day that may be entered: the first day of the current month;
// with closed-month editing fiscal day 1, or the first day of fiscal month 2
// while the twelfth month is current.
int earliest_enterable_day(const OpenLedger& L, bool editClosedMonths);
// Last fiscal day that may be entered: the end of the month after the current one.
inline int latest_enterable_day(const OpenLedger& L) { return static_cast<int>(L.nextMonthEnd); }

// The date field. typed is in the display order ("15-03" for DD-MM).
struct DateCheck {
    int message = kMsgNone;  // or kMsgMonthOutOfRange, kMsgDayOutOfRange, kMsgDateAlreadyClosed, kMsgDateOutOfRange
    std::string display;   // normalised, display order "MM-DD" / "DD-MM"
    std::string monthFirst;  // "MM-DD"
    int fiscalDay = 0;     // with the next-year shift while month 12 is current
};
DateCheck check_date(const OpenLedger& L, const std::string& typed, const EntryOptions& o);

// Returned by check_amount for a text that does not read as one amount
// (shown as not_an_amount_text, not from the message table).
constexpr int kNotAnAmount = -1;
// kMsgNone, kMsgZeroNotAllowed (zero, negative or above the maximum) or kNotAnAmount; the value is
// taken rounded to cents.
int check_amount(const std::string& typed);
// "107.50"
std::string amount_text(double amount);

// One account field. key is "" for no account.
struct AccountCheck {
    int message = kMsgNone;  // or kMsgAccountOutOfRange, kMsgNotInChart, kMsgAccountInactive, kMsgUseSubAccount
    std::string key;   // normalised key, "" for none
    int position = 0;  // AccountIndex position, 0 for none
    int category = 0;
};
AccountCheck check_account(LedgerFiles& F, const OpenLedger& L, const std::string& typed,
                           const EntryOptions& o);
// The two sides together: kMsgReferenceAnAccount when neither names an
// account, kMsgNullTransaction when both name the same one; kMsgNone otherwise.
int check_account_pair(const std::string& firstKey, const std::string& secondKey);

// The check-number field: its value, 0 when empty or not a number.
double check_number_value(const std::string& typed);
// Right-aligned in 7 characters, blank when 0.
std::string check_number_text(double n);

// The tax included in amount at rate percent: amount * r / (1 + r), r = rate / 100,
// rounded to the cent.
double gst_included(double amount, double ratePercent);
// The rate text of the options as a number (0 when not a number).
double gst_rate_value(const std::string& rateText);
// The description of the tax transaction: padded to 30 with its last four
// characters replaced by " GST".
std::string gst_description(const std::string& description);
// Whether the split is offered: exactly one side names an income or expense account.
bool gst_applies(int firstCategory, int secondCategory);

// The tax transaction of a recorded transaction rec (firstCategory and
// secondCategory the categories of its sides): the income or expense account
// moved to the other side, the liability account where it was.
TransactionRecord gst_transaction(const TransactionRecord& rec, int firstCategory, int secondCategory,
                                  double tax, const std::string& gstKey);

// Month and day of fiscal day t (next-year days are taken back by a year).
struct MonthDayOf { int month; int day; };
MonthDayOf date_of_fiscal_day(const OpenLedger& L, int t);
// "(MAR 1 to APR 30)" or, day first, "(1 MAR to 30 APR)".
std::string date_range_text(const OpenLedger& L, int first, int last, bool monthFirst,
                            const std::array<std::string, 14>& monthNames);

// The year figures of the panel: INCOME, EXPENSE, NET INCOME, ASSET, LIABILITY, NET ASSETS.
std::array<double, 6> year_figures(LedgerFiles& F, const OpenLedger& L);

// The summary line of a recorded transaction (from column 7 of row 24).
std::string summary_line(const TransactionRecord& rec, bool monthFirst);

}  // namespace kes

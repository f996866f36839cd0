// The fiscal months of the open ledger as calendar dates, and the choice of
// months that the month menu offers.
#pragma once
#include <string>

#include "ledger/ledger_state.h"

namespace kes {

struct CalendarDay {
    int month;  // 1..12
    int day;
};
// First and last day of fiscal month m (1..13).
CalendarDay fiscal_month_start(const OpenLedger& L, int m);
CalendarDay fiscal_month_end(const OpenLedger& L, int m);

// Month and day of the ledger's first day (from its fiscal start day).
CalendarDay fiscal_year_start(const OpenLedger& L);

// The current fiscal month C: the first month not closed, 12 when the year
// is closed.
int current_fiscal_month(const OpenLedger& L);
bool year_closed(const OpenLedger& L);
// The month counts as closed for the reports (its month-end balance is
// final): below C, or any month once the year is closed.
bool month_closed(const OpenLedger& L, int p);

enum class PeriodReport { TrialBalance, BalanceSheet, IncomeExpense, AssetLiability, NetAssetValue, CompareBudgets };

// The items of the month menu: count of months and whether YEAR-TO-DATE
// follows them.
struct PeriodItems {
    int months = 0;
    bool yearToDate = false;
};
PeriodItems period_items(const OpenLedger& L, PeriodReport r);
// Item text with its hot letter first ("HMARCH", "XNEXT YEAR", "RYEAR-TO-DATE").
std::string period_item_text(const std::string& monthName, int k);

}  // namespace kes

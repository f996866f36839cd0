// The months as the reports see them, and the choice of months that the
// month menu offers. Calendar dates of fiscal months: ledger/calendar.h.
#pragma once
#include <string>

#include "ledger/calendar.h"
#include "ledger/ledger_state.h"

namespace kes {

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

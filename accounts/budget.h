// Budget arithmetic of the account screen: the pending amounts of one entry
// (annual budget or opening balance and the twelve monthly budgets), the
// spread of a changed annual budget over the open months and the effect of
// one month's change on the annual figure. No screen, no files.
#pragma once
#include <array>

namespace kes {

constexpr double kMaxAnnualAmount = 9999999.99;  // annual budget or opening balance
constexpr double kMaxMonthAmount = 999999.99;    // one monthly budget

// Old and new values of the thirteen amounts while an account is entered.
// Months are fiscal months 1..12 (element 0 unused).
struct PendingAmounts {
    double oldAnnual = 0;
    double annual = 0;
    std::array<double, 13> oldMonths{};
    std::array<double, 13> months{};
    bool annualChanged = false;
    bool monthsChanged = false;

    // What is applied when the account is saved (new - old, to cents).
    double annual_change() const;
    std::array<double, 13> month_changes() const;
    bool any_change() const;
};

// Starts an entry from the stored values.
PendingAmounts pending_from(double annual, const std::array<double, 13>& months);

// The annual budget is set to v with fiscal month currentMonth (1..12)
// current. v below a cent clears all twelve months. Otherwise the difference
// to the annual figure now entered is spread over months currentMonth..12,
// each but month 12 getting the rounded share and month 12 the rest.
// Returns 0, or the month that would become negative (nothing is changed).
int spread_annual_budget(PendingAmounts& p, double v, int currentMonth);

// Month m (1..12) is set to w; the annual figure follows. False when the
// annual figure would exceed kMaxAnnualAmount (nothing is changed).
bool change_month_budget(PendingAmounts& p, int m, double w);

// The opening balance of an asset or liability account is set to v.
void set_opening_balance(PendingAmounts& p, double v);

}  // namespace kes

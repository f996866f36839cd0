/*
 * Holds an account's amounts during entry, with the old values beside the new ones, so that saving
 * can work with differences. pending_from fills both sides; the editing functions change the new
 * side and keep the annual budget in step with its months.
 */
#include "accounts/budget.h"

#include <cmath>

#include "ledger/money.h"

namespace kes {

double PendingAmounts::annual_change() const { return round_cents(annual - oldAnnual); }

std::array<double, 13> PendingAmounts::month_changes() const {
    std::array<double, 13> d{};
    for (int m = 1; m <= 12; ++m) d[static_cast<std::size_t>(m)] = round_cents(months[static_cast<std::size_t>(m)] - oldMonths[static_cast<std::size_t>(m)]);
    return d;
}

bool PendingAmounts::any_change() const {
    if (annual_change() != 0) return true;
    for (double d : month_changes())
        if (d != 0) return true;
    return false;
}

PendingAmounts pending_from(double annual, const std::array<double, 13>& months) {
    PendingAmounts p;
    p.oldAnnual = p.annual = annual;
    p.oldMonths = p.months = months;
    p.oldMonths[0] = p.months[0] = 0;
    return p;
}

// Gives the difference to the months from the current one on. Raising 0 to 1000.00 in month 10
// gives 333.33 to months 10 and 11 and 333.34 to month 12, which takes the rounding remainder.
// Returns 0, or the first month that would turn negative, with p unchanged.
int spread_annual_budget(PendingAmounts& p, double v, int currentMonth) {
    v = round_cents(v);
    if (std::fabs(v) < 0.01) {
        // A zero budget clears the months before the current one too.
        for (int m = 1; m <= 12; ++m) p.months[static_cast<std::size_t>(m)] = 0;
        p.annual = 0;
        p.annualChanged = p.monthsChanged = true;
        return 0;
    }
    if (currentMonth < 1) currentMonth = 1;
    if (currentMonth > 12) currentMonth = 12;
    const int64_t d = to_cents(v) - to_cents(p.annual);
    const int n = 13 - currentMonth;
    // each share rounded to the cent, halves away from zero
    const int64_t share = static_cast<int64_t>(std::llround(static_cast<double>(d) / n));
    std::array<int64_t, 13> cents{};
    for (int m = 1; m <= 12; ++m) cents[static_cast<std::size_t>(m)] = to_cents(p.months[static_cast<std::size_t>(m)]);
    int64_t given = 0;
    for (int m = currentMonth; m <= 11; ++m) {
        cents[static_cast<std::size_t>(m)] += share;
        given += share;
    }
    cents[12] += d - given;
    for (int m = currentMonth; m <= 12; ++m)
        if (cents[static_cast<std::size_t>(m)] < 0) return m;
    for (int m = currentMonth; m <= 12; ++m) p.months[static_cast<std::size_t>(m)] = from_cents(cents[static_cast<std::size_t>(m)]);
    p.annual = v;
    p.annualChanged = p.monthsChanged = true;
    return 0;
}

// Moves the annual figure by the month's change: 100.00 raised to 150.00 adds 50.00. Beyond the
// limit p stays untouched.
bool change_month_budget(PendingAmounts& p, int m, double w) {
    w = round_cents(w);
    const double annual = round_cents(p.annual + (w - p.months[static_cast<std::size_t>(m)]));
    if (std::fabs(annual) > kMaxAnnualAmount) return false;
    p.months[static_cast<std::size_t>(m)] = w;
    p.annual = annual;
    p.monthsChanged = p.annualChanged = true;
    return true;
}

void set_opening_balance(PendingAmounts& p, double v) {
    p.annual = round_cents(v);
    p.annualChanged = true;
}

}  // namespace kes

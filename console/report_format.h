// The three number formats of every report and report-like screen. Plain
// text functions: no screen, no state.
#pragma once
#include <string>

namespace kes {

// Money with cents: digits, ".", two decimals and a trailing sign character
// ("-" or " "), padded on the left to width (a longer text is not cut).
// Magnitudes below 0.005 give "0.00 ".
std::string format_amount(double value, int width);

// Money in whole units: the value rounded to the nearest unit (halves away
// from zero), digits and the sign character, padded to width.
std::string format_whole(double value, int width);

// An account number (index number main * 100 + sub) as number / 100 with
// two decimals in width. With blanking on, a sub-account shows spaces in
// place of its main number and a main account spaces in place of ".00";
// mainMark then tells the caller it was a main account.
struct AccountNumberText {
    std::string text;
    bool mainMark = false;
};
AccountNumberText format_account_number(int indexNumber, int width, bool blanking);

}  // namespace kes

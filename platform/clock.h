// The run's clock: the host's date and time, or a moment frozen by
// KESTREL_CLOCK="YYYY-MM-DD HH:MM:SS". Setting the date or time shifts only
// the clock this run sees (carried across hand-overs), never the host's.
#pragma once
#include <string>

namespace kes {

struct DateTime {
    int year, month, day, hour, minute, second;
    bool operator==(const DateTime&) const = default;
};

DateTime clock_now();
// Shifts the run's clock so that it now reads the given date (time of day
// kept) or time (date kept).
void clock_set_date(int year, int month, int day);
void clock_set_time(int hour, int minute, int second);

std::string clock_save_state();
void clock_restore_state(const std::string& s);

}  // namespace kes

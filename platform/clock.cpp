#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kes {

namespace {

// The clock works in wall-clock seconds: the local date and time read as if
// they were UTC. Shifting and freezing are then plain additions, untouched by
// the host's time zone and daylight saving changes.
long long g_offset = 0;

long long wall_seconds(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return static_cast<long long>(timegm(&tm));
}

// KESTREL_CLOCK="YYYY-MM-DD HH:MM:SS", when set and well formed.
bool frozen(long long& wall) {
    const char* env = std::getenv("KESTREL_CLOCK");
    if (!env || !*env) return false;
    int y, mo, d, h, mi, s;
    char tail;
    if (std::sscanf(env, "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return false;
    wall = wall_seconds(y, mo, d, h, mi, s);
    return true;
}

long long base_wall() {
    long long w;
    if (frozen(w)) return w;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return wall_seconds(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

DateTime from_wall(long long wall) {
    const std::time_t t = static_cast<std::time_t>(wall);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

DateTime clock_now() { return from_wall(base_wall() + g_offset); }

void clock_set_date(int year, int month, int day) {
    const long long now = base_wall() + g_offset;
    const DateTime t = from_wall(now);
    g_offset += wall_seconds(year, month, day, t.hour, t.minute, t.second) - now;
}

void clock_set_time(int hour, int minute, int second) {
    const long long now = base_wall() + g_offset;
    const DateTime t = from_wall(now);
    g_offset += wall_seconds(t.year, t.month, t.day, hour, minute, second) - now;
}

std::string clock_save_state() { return std::to_string(g_offset); }

void clock_restore_state(const std::string& s) {
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    // an offset beyond a few centuries is no clock setting of a run (and
    // would overflow the sums with it)
    constexpr long long kMaxOffset = 400LL * 366 * 86400;
    g_offset = (end && *end == '\0' && !s.empty() && v >= -kMaxOffset && v <= kMaxOffset) ? v : 0;
}

}  // namespace kes

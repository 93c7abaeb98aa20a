/*
 * Implements PromoteTime. The three fields are set, copied and compared in year, day, millisecond
 * order. Format splits the millisecond of day into hours, minutes, seconds and milliseconds and
 * prints them into one file-scope buffer. Each Format call, on any PromoteTime, overwrites the
 * text returned by the previous call, so callers copy it before formatting again.
 */
#include "promote/promote_time.h"

#include <cstdio>

#include "promote/promote_testing.h"

namespace {
// Shared result of Format; 128 bytes hold every style with the widest field values.
char g_format_buffer[128];
}  // namespace

PromoteTime &PromoteTime::operator=(const PromoteTime &other) {
    if (this != &other) {
        _year = other._year;
        _day = other._day;
        _msec = other._msec;
    }
    return *this;
}

void PromoteTime::Clear() {
    Set(0, 0, 0);
}

void PromoteTime::Set(std::uint32_t year, std::uint32_t day, std::uint32_t msec) {
    _year = year;
    _day = day;
    _msec = msec;
}

// Compares lexicographically, so the first differing field decides; (2004, 12, 0) against (2003,
// 365, 86399999) returns 1 on the year alone.
int PromoteTime::Compare(const PromoteTime &other) const {
    if (this == &other)
        return 0;
    const std::uint32_t mine[3] = {_year, _day, _msec};
    const std::uint32_t theirs[3] = {other._year, other._day, other._msec};
    for (int i = 0; i < 3; ++i) {
        if (mine[i] > theirs[i])
            return 1;
        if (mine[i] < theirs[i])
            return -1;
    }
    return 0;
}

const char *PromoteTime::Format(int style) const {
    // The fields are printed as short values (the hour is not reduced modulo 24).
    const short hour = static_cast<short>(_msec / 3600000);
    // For msec 45296789: hour 12, rest 2096789, minute 34, second 56, millis 789, so style 3
    // prints "12:34:56.789". Values of 86400000 or more give hours of 24 and above.
    const std::uint32_t rest = _msec % 3600000;
    const short minute = static_cast<short>(rest / 60000);
    const short second = static_cast<short>((rest % 60000) / 1000);
    const long millis = static_cast<long>((rest % 60000) % 1000);
    const int year = static_cast<int>(_year);
    const int day = static_cast<int>(_day);
    switch (style) {
        case 0:
            std::snprintf(g_format_buffer, sizeof g_format_buffer, "%4d/%03d %02hd:%02hd:%02hd",
                          year, day, hour, minute, second);
            break;
        case 1:
            // Style 1 has no seconds field.
            std::snprintf(g_format_buffer, sizeof g_format_buffer, "%04d%03d%02hd%02hd", year, day,
                          hour, minute);
            break;
        case 2:
            std::snprintf(g_format_buffer, sizeof g_format_buffer, "%04d:%03d:%02hd:%02hd:%02hd",
                          year, day, hour, minute, second);
            break;
        case 3:
            // %02ld pads only to two digits, so 5 ms prints as "05" and 789 ms as "789".
            std::snprintf(g_format_buffer, sizeof g_format_buffer, "%02hd:%02hd:%02hd.%02ld", hour,
                          minute, second, millis);
            break;
        // An unknown style leaves the buffer holding the previous call's text.
        default:
            break;
    }
    return g_format_buffer;
}

void PromoteTimeResetForTesting() {
    // Clearing the first byte is enough for the buffer to read as an empty string.
    g_format_buffer[0] = '\0';
}

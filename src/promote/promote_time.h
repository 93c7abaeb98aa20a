// Time value of the promotion classes: year, day of year and millisecond of day, compared field
// by field and formatted for file names, program arguments and messages.
#pragma once

#include <cstdint>

class PromoteTime {
  public:
    PromoteTime() = default;
    PromoteTime(const PromoteTime &other) = default;
    PromoteTime &operator=(const PromoteTime &other);

    void Clear();
    void Set(std::uint32_t year, std::uint32_t day, std::uint32_t msec);
    void SetYear(std::uint32_t year) { _year = year; }
    void SetDay(std::uint32_t day) { _day = day; }
    void SetMsec(std::uint32_t msec) { _msec = msec; }
    std::uint32_t Year() const { return _year; }
    std::uint32_t Day() const { return _day; }
    std::uint32_t Msec() const { return _msec; }

    // -1, 0 or 1 as this time is before, equal to or after the other.
    int Compare(const PromoteTime &other) const;

    // Styles: 0 "yyyy/ddd hh:mm:ss", 1 "yyyydddhhmm" (file names), 2 "yyyy:ddd:hh:mm:ss" (program
    // arguments), 3 "hh:mm:ss.mm" (time of day). The text lives in one process-wide buffer that
    // the next call overwrites; an unknown style returns the buffer unchanged.
    const char *Format(int style) const;

  private:
    std::uint32_t _year = 0;
    std::uint32_t _day = 0;
    std::uint32_t _msec = 0;
};

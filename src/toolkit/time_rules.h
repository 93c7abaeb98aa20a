// The calendar and validation rules of time entry: Gregorian leap years, month and day of month
// against day of year, the validity of one time and the checks a start and a stop time pass
// before they are stored. Plain numbers in, plain numbers out: no widget, no state.
#pragma once

#include <cstdint>

// One time as it is edited: residual is a count in the unit of unit (0 nanoseconds,
// 1 microseconds, 2 milliseconds; any other code counts as nanoseconds).
struct TimeEntry {
    int year = 0;
    int dayOfYear = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int residual = 0;
    int unit = 0;
};

class TimeRules {
  public:
    // Result codes of validate.
    enum {
        kAccepted = 0,
        kInvalidStart = 1,
        kInvalidStop = 2,
        kTimesEqual = 3,
        kYearOrder = 4,
        kDayOrder = 5,
        kSecondOrder = 6,
        kResidualOrder = 7,
    };

    static int isLeapYear(int year);
    // Day of year of a month index (0 January) and day of month; the day is not checked against
    // the month. An index outside 0 to 11 leaves *dayOfYear as it was.
    static void monthDayToDoy(int year, int month, int day, int *dayOfYear);
    // Month index and day of month of a day of year; below 1 gives December 31, beyond the end
    // of the year gives December with a day above 31.
    static void doyToMonthDay(int year, int dayOfYear, int *month, int *day);
    // 1 when the time is not valid, 0 when it is; a year after currentYear is not valid.
    static int isInvalidTime(int year, int dayOfYear, int hour, int minute, int second,
                             int currentYear);
    // The same against the calendar year of the system clock's local time, read at every call.
    static int isInvalidTime(int year, int dayOfYear, int hour, int minute, int second);
    // The first failing check of the start and stop time as a code of the enum above: the
    // order of year, day and second first, then the residuals of equal seconds, then the
    // validity of each time (a residual outside 0 to one second less one unit included).
    static int validate(const TimeEntry &start, const TimeEntry &stop, int currentYear);
    // The message shown for a code; null for kAccepted or an unknown code.
    static const char *message(int code);

    // The residual in nanoseconds, 64-bit.
    static int64_t residualNanoseconds(int residual, int unit);
    // The largest residual of a unit: one second less one unit.
    static int residualMaximum(int unit);
    static bool residualInRange(int residual, int unit);
    static int currentYear();
};

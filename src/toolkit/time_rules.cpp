/*
 * Implements the TimeRules calendar and validation functions over plain integers. Leap years
 * follow the Gregorian rule, and both directions between month/day and day of year use the table
 * kDaysBefore, adding one day from March on in a leap year. validate compares the start and stop
 * first by year, then day, then second of day, then residual in nanoseconds. Only when that order
 * holds does it test each time on its own through isValid, which joins isInvalidTime and
 * residualInRange. currentYear reads the local clock at every call.
 */
#include "toolkit/time_rules.h"

#include <ctime>

namespace {

// Days of a common year before the first of each month index; for example index 2 (March) starts
// after 31 + 28 = 59 days.
const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool isValid(const TimeEntry &t, int currentYear) {
    return !TimeRules::isInvalidTime(t.year, t.dayOfYear, t.hour, t.minute, t.second,
                                     currentYear) &&
           TimeRules::residualInRange(t.residual, t.unit);
}

// The second of day in 64 bits, so that hours or minutes out of range cannot overflow.
int64_t wideSecondOfDay(const TimeEntry &t) {
    // An hour out of range, such as 25:00:00, gives 90000 here, so the order check still compares
    // it before isValid rejects it.
    return static_cast<int64_t>(t.hour) * 3600 + static_cast<int64_t>(t.minute) * 60 + t.second;
}

}  // namespace

// Example: 2024 gives 1, 1900 (divisible by 100 but not by 400) gives 0, and 2000 gives 1.
int TimeRules::isLeapYear(int year) {
    if (year % 4 != 0) return 0;
    if (year % 100 != 0) return 1;
    return year % 400 == 0 ? 1 : 0;
}

// Example: year 2024, month 2 (March), day 1 gives 1 + 59 + 1 = 61.
void TimeRules::monthDayToDoy(int year, int month, int day, int *dayOfYear) {
    if (month < 0 || month > 11) return;
    // Wide sum: a day far out of any month must not overflow (the result wraps as int does).
    *dayOfYear = static_cast<int>(static_cast<int64_t>(day) + kDaysBefore[month] +
                                  (month >= 2 ? isLeapYear(year) : 0));
}

void TimeRules::doyToMonthDay(int year, int dayOfYear, int *month, int *day) {
    const int leap = isLeapYear(year);
    const int n = dayOfYear;
    if (n < 1) {
        *month = 11;
        *day = 31;
        return;
    }
    if (n <= 31) {
        *month = 0;
        *day = n;
        return;
    }
    // In a leap year day 60 stays in February as day 29. Otherwise the loop below advances while n
    // is past the next month's start. Example, common year day 100: April starts after 90 and May
    // after 120, so m = 3 and day = 10. Day 400 stops at m = 11 with day 400 - 334 = 66.
    if (n <= 59 + leap) {
        *month = 1;
        *day = n - 31;
        return;
    }
    // From March on each month starts kDaysBefore[m] + leap days into the year.
    int m = 2;
    while (m < 11 && n > kDaysBefore[m + 1] + leap) ++m;
    *month = m;
    *day = n - leap - kDaysBefore[m];
}

int TimeRules::isInvalidTime(int year, int dayOfYear, int hour, int minute, int second,
                             int currentYear) {
    // Years 1900 through currentYear are accepted. Day 366 is allowed only in a leap year, and
    // second 60 is refused.
    const bool valid = year > 1899 && year <= currentYear && dayOfYear >= 1 &&
                       dayOfYear <= 366 && hour >= 0 && hour <= 23 && minute >= 0 &&
                       minute <= 59 && second >= 0 && second <= 59 &&
                       (dayOfYear <= 365 || isLeapYear(year));
    return valid ? 0 : 1;
}

int TimeRules::isInvalidTime(int year, int dayOfYear, int hour, int minute, int second) {
    return isInvalidTime(year, dayOfYear, hour, minute, second, currentYear());
}

int TimeRules::currentYear() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// Widened before multiplying, so that 999 milliseconds gives 999000000 and larger counts cannot
// overflow int.
int64_t TimeRules::residualNanoseconds(int residual, int unit) {
    switch (unit) {
    case 1: return static_cast<int64_t>(residual) * 1000;
    case 2: return static_cast<int64_t>(residual) * 1000000;
    default: return residual;
    }
}

int TimeRules::residualMaximum(int unit) {
    switch (unit) {
    case 1: return 999999;
    case 2: return 999;
    default: return 999999999;
    }
}

bool TimeRules::residualInRange(int residual, int unit) {
    return residual >= 0 && residual <= residualMaximum(unit);
}

int TimeRules::validate(const TimeEntry &start, const TimeEntry &stop, int currentYear) {
    // The comparison is lexicographic: a later field is compared only when all earlier ones are
    // equal. Because the order checks come first, a reversed range reports its order code even
    // when one of the times is also invalid.
    if (start.year > stop.year) return kYearOrder;
    if (start.year == stop.year) {
        if (start.dayOfYear > stop.dayOfYear) return kDayOrder;
        if (start.dayOfYear == stop.dayOfYear) {
            const int64_t startSecond = wideSecondOfDay(start);
            const int64_t stopSecond = wideSecondOfDay(stop);
            if (startSecond > stopSecond) return kSecondOrder;
            if (startSecond == stopSecond) {
                // Both residuals in nanoseconds: the range must be at least a millisecond.
                const int64_t from = residualNanoseconds(start.residual, start.unit);
                const int64_t to = residualNanoseconds(stop.residual, stop.unit);
                if (from > to) return kResidualOrder;
                // Example: equal seconds with start 500 microseconds (500000 ns) and stop 1
                // millisecond (1000000 ns) differ by 500000, so the result is kTimesEqual.
                if (to - from < 1000000) return kTimesEqual;
            }
        }
    }
    if (!isValid(start, currentYear)) return kInvalidStart;
    if (!isValid(stop, currentYear)) return kInvalidStop;
    return kAccepted;
}

// The texts are string literals; the caller must not free them.
const char *TimeRules::message(int code) {
    switch (code) {
    case kInvalidStart: return "Invalid start time!";
    case kInvalidStop: return "Invalid stop time!";
    case kTimesEqual: return "Times can not be equal!";
    case kYearOrder: return "Beginning year is greater than end year!";
    case kDayOrder: return "Beginning day is greater than end day!";
    case kSecondOrder: return "Beginning second is greater than end second!";
    case kResidualOrder: return "Beginning nano is greater than end nano!";
    default: return nullptr;
    }
}

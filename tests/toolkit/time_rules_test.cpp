/*
 * Checks the calendar and validation rules behind the time dialog: leap years, conversion between
 * day of year and a zero-based month with day of month, the ranges of a valid time, the code
 * validate gives for the first failing check, the largest residual per unit and the message per
 * code. Most checks pass a fixed current year so the tables keep their meaning as the clock moves;
 * only the last two ValidTimes checks read the clock.
 */
#include "toolkit/time_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kThisYear = 2026;

TEST(TimeRulesTest, LeapYearsAndMonthDays) {
    // 2000 is divisible by 400 and leap; 1900 is divisible by 100 but not 400 and common.
    EXPECT_EQ(TimeRules::isLeapYear(2004), 1);
    EXPECT_EQ(TimeRules::isLeapYear(2003), 0);
    EXPECT_EQ(TimeRules::isLeapYear(2000), 1);
    EXPECT_EQ(TimeRules::isLeapYear(1900), 0);

    struct ToDoy {
        int year, month, day, doy;
    } toDoy[] = {
        {2003, 1, 31, 62}, {2004, 1, 31, 62},   // February 31 is not checked
        {2003, 11, 31, 365}, {2004, 11, 31, 366},
        {2003, 2, 1, 60}, {2004, 2, 1, 61},
        {2004, 0, 1, 1},
    };
    // Months count from 0, so 1 is February: 31 + 31 = 62 in either year because February's length
    // is not checked, and 334 + 31 gives December 31 as 365 (335 + 31 = 366 when leap).
    for (const ToDoy &c : toDoy) {
        int doy = -1;
        TimeRules::monthDayToDoy(c.year, c.month, c.day, &doy);
        EXPECT_EQ(doy, c.doy) << c.year << "-" << c.month << "-" << c.day;
    }
    // Months 12 and -1 lie outside 0 to 11 and leave the output alone; 77 shows it was not
    // written.
    int untouched = 77;
    TimeRules::monthDayToDoy(2004, 12, 1, &untouched);
    TimeRules::monthDayToDoy(2004, -1, 1, &untouched);
    EXPECT_EQ(untouched, 77);

    struct FromDoy {
        int year, doy, month, day;
    } fromDoy[] = {
        {2004, 60, 1, 29}, {2003, 60, 2, 1},  // February 29 or March 1
        {2003, 366, 11, 32},                   // beyond the end of a common year
        {2003, 0, 11, 31},                     // below 1: December 31
        {2003, 31, 0, 31}, {2003, 32, 1, 1},
        {2004, 91, 2, 31}, {2004, 92, 3, 1},   // end of March, first of April
        {2004, 335, 10, 30}, {2004, 336, 11, 1}, {2004, 366, 11, 31},
    };
    // Days out of range are not clamped: 366 in 2003 gives December 32 and 0 gives December 31; in
    // 2004 January to October hold 305 days, so 335 is November 30 and 336 December 1.
    for (const FromDoy &c : fromDoy) {
        int month = -1, day = -1;
        TimeRules::doyToMonthDay(c.year, c.doy, &month, &day);
        EXPECT_EQ(month, c.month) << c.year << " day " << c.doy;
        EXPECT_EQ(day, c.day) << c.year << " day " << c.doy;
    }
    // Every day of a year comes back through both conversions.
    for (int year : {2003, 2004}) {
        // isLeapYear gives 1 or 0, so it adds the leap day to the bound directly.
        for (int doy = 1; doy <= 365 + TimeRules::isLeapYear(year); ++doy) {
            int month, day, back = 0;
            TimeRules::doyToMonthDay(year, doy, &month, &day);
            TimeRules::monthDayToDoy(year, month, day, &back);
            ASSERT_EQ(back, doy) << year;
        }
    }
}

TEST(TimeRulesTest, ValidTimes) {
    struct Case {
        int year, doy, hour, minute, second, invalid;
    } cases[] = {
        {2004, 366, 0, 0, 0, 0}, {2003, 366, 0, 0, 0, 1},
        {2000, 366, 0, 0, 0, 0}, {1900, 366, 0, 0, 0, 1},
        {1899, 1, 0, 0, 0, 1},   {1900, 1, 0, 0, 0, 0},
        {kThisYear, 1, 0, 0, 0, 0}, {kThisYear + 1, 1, 0, 0, 0, 1},
        {2004, 0, 0, 0, 0, 1},   {2004, 367, 0, 0, 0, 1},
        {2004, 1, 24, 0, 0, 1},  {2004, 1, 0, 60, 0, 1}, {2004, 1, 0, 0, 60, 1},
        {2004, 1, 23, 59, 59, 0}, {2004, 1, -1, 0, 0, 1},
    };
    // Valid means year 1900 up to the given year, day 1 to 365 or 366 by the leap rule, hour 0 to
    // 23, minute and second 0 to 59; the result is 1 when invalid.
    for (const Case &c : cases)
        EXPECT_EQ(TimeRules::isInvalidTime(c.year, c.doy, c.hour, c.minute, c.second, kThisYear),
                  c.invalid)
            << c.year << " " << c.doy << " " << c.hour << ":" << c.minute << ":" << c.second;
    // Without a year given, the clock's year decides.
    const int now = TimeRules::currentYear();
    // Without the last argument the clock's year is the upper bound.
    EXPECT_EQ(TimeRules::isInvalidTime(now, 1, 0, 0, 0), 0);
    EXPECT_EQ(TimeRules::isInvalidTime(now + 1, 1, 0, 0, 0), 1);
}

TimeEntry at(int year, int doy, int hour, int minute, int second, int residual = 0,
             int unit = 2) {
    // Defaults: residual 0 in unit 2, milliseconds.
    return TimeEntry{year, doy, hour, minute, second, residual, unit};
}

TEST(TimeRulesTest, ValidateGivesTheFirstFailingCheck) {
    struct Case {
        const char *what;
        TimeEntry start, stop;
        int code;
    } cases[] = {
        {"accepted", at(2004, 10, 0, 0, 0), at(2004, 11, 0, 0, 0), 0},
        {"start invalid", at(1899, 10, 0, 0, 0), at(2004, 11, 0, 0, 0), 1},
        {"stop invalid", at(2004, 10, 0, 0, 0), at(2004, 10, 24, 0, 0), 2},
        {"stop next year", at(2004, 10, 0, 0, 0), at(kThisYear + 1, 1, 0, 0, 0), 2},
        {"years", at(2005, 1, 0, 0, 0), at(2004, 1, 0, 0, 0), 4},
        {"years before validity", at(kThisYear + 2, 1, 0, 0, 0), at(kThisYear + 1, 1, 0, 0, 0), 4},
        {"days", at(2004, 11, 0, 0, 0), at(2004, 10, 0, 0, 0), 5},
        {"seconds", at(2004, 10, 12, 0, 1), at(2004, 10, 12, 0, 0), 6},
        // Equal seconds: residuals compared in nanoseconds whatever their units.
        {"residual order", at(2004, 10, 1, 0, 0, 5, 2), at(2004, 10, 1, 0, 0, 4999, 1), 7},
        {"equal residuals", at(2004, 10, 1, 0, 0, 7, 2), at(2004, 10, 1, 0, 0, 7000, 1), 3},
        {"under 1 ms apart", at(2004, 10, 1, 0, 0, 0, 0), at(2004, 10, 1, 0, 0, 999999, 0), 3},
        {"1 ms apart", at(2004, 10, 1, 0, 0, 0, 0), at(2004, 10, 1, 0, 0, 1000000, 0), 0},
        {"1 ms in mixed units", at(2004, 10, 1, 0, 0, 999, 1), at(2004, 10, 1, 0, 0, 2, 2), 0},
        // A residual beyond a second or below 0 makes its time invalid.
        {"negative start residual", at(2004, 10, 0, 0, 0, -1, 2), at(2004, 11, 0, 0, 0), 1},
        {"stop residual a second", at(2004, 10, 0, 0, 0), at(2004, 11, 0, 0, 0, 1000, 2), 2},
        {"large residual in ms", at(2004, 10, 1, 0, 0, 0, 2),
         at(2004, 10, 1, 0, 0, 2147483647, 2), 2},
    };
    // Both years in the years-before-validity case are past kThisYear, yet the code is 4, so years
    // are compared before times are checked. Residuals compare in nanoseconds: 5 ms = 5000000
    // against 4999 µs = 4999000 gives 7; 999 µs and 2 ms are 1001000 ns apart, at least 1 ms, so
    // accepted.
    for (const Case &c : cases)
        EXPECT_EQ(TimeRules::validate(c.start, c.stop, kThisYear), c.code) << c.what;
}

TEST(TimeRulesTest, ResidualBoundsAndMessages) {
    struct Case {
        int unit, maximum;
        int64_t nanosecondsOfMaximum;
    } cases[] = {
        {0, 999999999, 999999999},
        {1, 999999, 999999000},
        {2, 999, 999000000},
        {5, 999999999, 999999999},  // an unknown unit counts as nanoseconds
    };
    for (const Case &c : cases) {
        // The maximum is the largest count under one second in the unit; unknown unit 5 gets the
        // nanosecond bound.
        EXPECT_EQ(TimeRules::residualMaximum(c.unit), c.maximum);
        EXPECT_TRUE(TimeRules::residualInRange(c.maximum, c.unit));
        EXPECT_FALSE(TimeRules::residualInRange(c.maximum + 1, c.unit));
        EXPECT_TRUE(TimeRules::residualInRange(0, c.unit));
        EXPECT_FALSE(TimeRules::residualInRange(-1, c.unit));
        EXPECT_EQ(TimeRules::residualNanoseconds(c.maximum, c.unit), c.nanosecondsOfMaximum);
    }
    // 2147483647 ms is 2147483647000000 ns, beyond 32 bits but held exactly in the 64-bit result.
    EXPECT_EQ(TimeRules::residualNanoseconds(2147483647, 2), 2147483647000000LL);

    const char *messages[] = {nullptr,
                              "Invalid start time!",
                              "Invalid stop time!",
                              "Times can not be equal!",
                              "Beginning year is greater than end year!",
                              "Beginning day is greater than end day!",
                              "Beginning second is greater than end second!",
                              "Beginning nano is greater than end nano!"};
    // Code 0 means accepted and has no message; codes 1 to 7 match validate's return values.
    for (int code = 0; code < 8; ++code) {
        if (messages[code])
            EXPECT_STREQ(TimeRules::message(code), messages[code]);
        else
            EXPECT_EQ(TimeRules::message(code), nullptr);
    }
}

}  // namespace

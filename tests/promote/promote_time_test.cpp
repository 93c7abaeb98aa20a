/*
 * Tests PromoteTime, which holds a year, a day and a millisecond of day and turns them into text
 * or compares them. Format writes one of four layouts into a buffer that every PromoteTime shares
 * and returns that buffer. A style other than 0 to 3 leaves the buffer as it was. Compare orders
 * two times by year, then day, then millisecond, each as an unsigned number.
 */
#include "promote/promote_time.h"

#include <gtest/gtest.h>

#include <string>

#include "promote/promote_testing.h"

namespace {

// One row of the table: the fields passed to Set, the style passed to Format, and the text Format
// must return.
struct FormatCase {
    unsigned year, day, msec;
    int style;
    const char *expected;
};

TEST(PromoteTimeTest, FormatsEveryStyle) {
    // 03:07 as milliseconds of the day: (3 * 3600 + 7 * 60) * 1000 = 11220000.
    const unsigned t0307 = (3 * 3600 + 7 * 60) * 1000;
    const FormatCase cases[] = {
        {2001, 5, t0307, 0, "2001/005 03:07:00"},
        {2001, 5, t0307, 1, "20010050307"},
        {2001, 5, t0307, 2, "2001:005:03:07:00"},
        {2001, 5, t0307, 3, "03:07:00.00"},
        // The millisecond part has at least two digits.
        {2001, 5, t0307 + 5, 3, "03:07:00.05"},
        {2001, 5, t0307 + 123, 3, "03:07:00.123"},
        {2001, 5, 86399999, 0, "2001/005 23:59:59"},
        {2001, 5, 86399999, 3, "23:59:59.999"},
        // A msec of day beyond one day is not carried into the day: the hour passes 23.
        {2001, 5, 86400000, 0, "2001/005 24:00:00"},
        {2001, 5, 90000000 + 61000, 2, "2001:005:25:01:01"},
        // Narrow years are padded with blanks in style 0 and zeros in the others.
        {99, 1, 0, 0, "  99/001 00:00:00"},
        {99, 1, 0, 1, "00990010000"},
        {0, 0, 0, 2, "0000:000:00:00:00"},
    };
    for (const FormatCase &c : cases) {
        // Names the row, so a failure inside the loop says which case broke.
        SCOPED_TRACE(std::to_string(c.year) + "/" + std::to_string(c.day) + " " +
                     std::to_string(c.msec) + " style " + std::to_string(c.style));
        PromoteTime t;
        t.Set(c.year, c.day, c.msec);
        EXPECT_STREQ(t.Format(c.style), c.expected);
    }
}

TEST(PromoteTimeTest, FormatSharesOneBufferAndUnknownStyleKeepsIt) {
    PromoteTime a, b;
    a.Set(2001, 5, 0);
    b.Set(2002, 6, 0);
    const char *first = a.Format(1);
    const char *second = b.Format(1);
    // Both objects write into one buffer, so a's pointer now shows b's text.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "20020060000");
    // Styles 7 and -1 write nothing, so the buffer still holds b's text.
    EXPECT_STREQ(a.Format(7), "20020060000");
    EXPECT_STREQ(a.Format(-1), "20020060000");
    PromoteTimeResetForTesting();
}

struct CompareCase {
    unsigned y1, d1, m1, y2, d2, m2;
    int expected;
};

TEST(PromoteTimeTest, ComparesYearThenDayThenMsec) {
    const CompareCase cases[] = {
        {2001, 365, 0, 2002, 1, 0, -1},
        {2002, 1, 0, 2001, 365, 86399999, 1},
        {2001, 5, 100, 2001, 5, 100, 0},
        {2001, 5, 100, 2001, 5, 101, -1},
        {2001, 6, 0, 2001, 5, 86399999, 1},
        {0, 0, 0, 0, 0, 0, 0},
        // Fields compare as unsigned numbers.
        {0xFFFFFFFFu, 1, 0, 1, 1, 0, 1},
        {2001, 5, 0x80000000u, 2001, 5, 1, 1},
    };
    for (const CompareCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.y1 << "/" << c.d1 << "/" << c.m1 << " vs " << c.y2
                                        << "/" << c.d2 << "/" << c.m2);
        PromoteTime a, b;
        a.Set(c.y1, c.d1, c.m1);
        b.Set(c.y2, c.d2, c.m2);
        EXPECT_EQ(a.Compare(b), c.expected);
        // Swapping the operands must flip the sign, including the equal case, which stays 0.
        EXPECT_EQ(b.Compare(a), -c.expected);
    }
}

TEST(PromoteTimeTest, SettersClearAndCopy) {
    PromoteTime t;
    EXPECT_EQ(t.Year(), 0u);
    EXPECT_EQ(t.Day(), 0u);
    EXPECT_EQ(t.Msec(), 0u);
    t.SetYear(2010);
    t.SetDay(200);
    t.SetMsec(1234);
    EXPECT_EQ(t.Compare(t), 0);
    PromoteTime copy;
    copy = t;
    EXPECT_EQ(copy.Year(), 2010u);
    EXPECT_EQ(copy.Day(), 200u);
    EXPECT_EQ(copy.Msec(), 1234u);
    const PromoteTime &alias = copy;
    // Assigning an object to itself through a reference must keep its fields.
    copy = alias;
    EXPECT_EQ(copy.Compare(t), 0);
    t.Clear();
    EXPECT_EQ(t.Year(), 0u);
    EXPECT_EQ(t.Day(), 0u);
    EXPECT_EQ(t.Msec(), 0u);
}

}  // namespace

/*
 * Tests how a value format is read from a letter with an optional width and precision, and how
 * values are then written with it. ParseDataFormat fills a DataFormat, and the test checks its
 * kind, width, precision and ItemBytes. FormatValue then writes a float into a buffer of
 * kValueRoom bytes and returns the number of bytes used. Format joins those two steps. Real
 * formats are compared with what snprintf writes for the same width and precision, while integer
 * formats, the float range test and the int32 truncation helper are checked against fixed results
 * at their limits.
 */
#include "convert/data_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// A failed parse is reported but does not stop the test, so the write still runs with whatever the
// DataFormat holds. FormatValue's return value is the count of bytes written, and it bounds the
// string taken from buf.
std::string Format(const char *text, float v) {
    DataFormat f;
    EXPECT_TRUE(ParseDataFormat(text, &f)) << text;
    char buf[kValueRoom];
    return std::string(buf, FormatValue(f, v, buf));
}

TEST(DataFormat, ParsesLetterWidthAndPrecision) {
    struct Case {
        const char *text;
        ValueKind kind;
        int width, precision, item_bytes;
    } cases[] = {
        {"E13.6", ValueKind::Exponent, 13, 6, 14},
        {"E", ValueKind::Exponent, 0, -1, 14},
        {"E.6", ValueKind::Exponent, 0, 6, 14},
        {"I", ValueKind::Integer, 0, -1, 12},
        {"I5", ValueKind::Integer, 5, -1, 12},
        {"I6", ValueKind::Integer, 6, -1, 12},
        {"F10.3", ValueKind::Fixed, 10, 3, 15},
        {"F8.3", ValueKind::Fixed, 8, 3, 15},
        {"F", ValueKind::Fixed, 0, -1, 18},
        {"G10.4", ValueKind::Fixed, 10, 4, 12},
        {"I12", ValueKind::Integer, 12, -1, 12},
        {"E28.20", ValueKind::Exponent, 28, 20, 28},
        {"F32.20", ValueKind::Fixed, 32, 20, 32},
        // A width above the rule's value is the item's width: E13. is 0 + 8 = 8 by the rule but
        // writes 13 bytes; E28.1 (1 + 8 = 9), F32.1 (1 + 12 = 13) and E20.6 (6 + 8 = 14) write
        // 28, 32 and 20.
        {"E13.", ValueKind::Exponent, 13, 0, 13},
        {"E28.1", ValueKind::Exponent, 28, 1, 28},
        {"F32.1", ValueKind::Fixed, 32, 1, 32},
        {"E20.6", ValueKind::Exponent, 20, 6, 20},
        // "I" with a precision writes that many digits and maybe a sign: I12.20 needs 21, I5.11
        // 12 (as the rule), I.15 16.
        {"I12.20", ValueKind::Integer, 12, 20, 21},
        {"I5.11", ValueKind::Integer, 5, 11, 12},
        {"I.15", ValueKind::Integer, 0, 15, 16},
    };
    for (const Case &c : cases) {
        DataFormat f;
        ASSERT_TRUE(ParseDataFormat(c.text, &f)) << c.text;
        EXPECT_EQ(f.kind, c.kind) << c.text;
        EXPECT_EQ(f.width, c.width) << c.text;
        EXPECT_EQ(f.precision, c.precision) << c.text;
        EXPECT_EQ(f.ItemBytes(), c.item_bytes) << c.text;
    }
}

// Each text must be refused without touching the output, which the 'Q' set beforehand shows. The
// accepted limits are a width of 12 for I, 28 for E and 32 for F and G, and a precision of 20.
// Texts whose numbers run far past those limits are refused as well.
TEST(DataFormat, RefusesMalformedTextAndWidthsPastTheLimits) {
    for (const char *text : {"", "Es", "13.6", "E13.6x", "E-3", "E 13", "%s", "E1.2.3", "I13",
                             "E29", "F33", "G33.1", "E13.21", "F99999999999", "E.999999999999"}) {
        DataFormat f;
        f.letter = 'Q';
        EXPECT_FALSE(ParseDataFormat(text, &f)) << text;
        EXPECT_EQ(f.letter, 'Q') << text;
    }
}

// Every accepted format writes what printf writes with the same conversion.
TEST(DataFormat, FormatsAsPrintfWould) {
    // The values cover both signed zeros, fractions that round, a tiny value, both edges of the
    // accepted range, and magnitudes that need many digits in F.
    const float values[] = {0.0f, -0.0f,   1.5f,    -2.9f,   2.9f,     1e-7f,  123456.78f,
                            5.0f, 2.9e38f, -2.9e38f, 0.5f,   1e10f,    -1e-20f};
    const char *formats[] = {"E13.6", "E", "E.6", "E13.", "F6.2", "F10.3", "F", "G10.4",
                             "E28.20", "F32.20", "F.0", "X4"};
    for (const char *text : formats) {
        DataFormat f;
        ASSERT_TRUE(ParseDataFormat(text, &f));
        char printfFormat[32];
        // Exponent maps to %e and every other kind to %f, so G10.4 is checked against "%10.4f" and
        // X4 against "%4f". A missing precision is left out of the directive, so printf's default
        // of 6 applies.
        const char conv = f.kind == ValueKind::Exponent ? 'e' : 'f';
        if (f.precision < 0)
            std::snprintf(printfFormat, sizeof printfFormat, "%%%d%c", f.width, conv);
        else
            std::snprintf(printfFormat, sizeof printfFormat, "%%%d.%d%c", f.width, f.precision, conv);
        for (float v : values) {
            char want[128];
            // The float is widened to double, as a variadic argument would be, so both sides
            // format the same value.
            std::snprintf(want, sizeof want, printfFormat, static_cast<double>(v));
            EXPECT_EQ(Format(text, v), want) << text << " " << v;
        }
    }
}

TEST(DataFormat, IntegerFormatsTruncateTowardZeroAndSaturate) {
    EXPECT_EQ(Format("I6", -2.9f), "    -2");
    EXPECT_EQ(Format("I6", 2.9f), "     2");
    EXPECT_EQ(Format("I", 7.0f), "7");
    EXPECT_EQ(Format("I5.3", 7.0f), "  007");
    EXPECT_EQ(Format("I5.3", -7.0f), " -007");
    EXPECT_EQ(Format("I3.0", 0.0f), "   ");
    EXPECT_EQ(Format("I", 3e20f), "2147483647");
    EXPECT_EQ(Format("I", -3e20f), "-2147483648");
    EXPECT_EQ(TruncateToInt32(std::nan("")), 0);
}

// The limit lies between 2.9e38 and the float nearest 3e38, on both signs; NaN and infinity fall
// outside it.
TEST(DataFormat, RangeTestKeepsTheLimitsAndRefusesNaN) {
    EXPECT_TRUE(ValueInRange(2.9e38f));
    EXPECT_TRUE(ValueInRange(-2.9e38f));
    EXPECT_FALSE(ValueInRange(3e38f));   // the float nearest 3e38 lies just beyond it
    EXPECT_FALSE(ValueInRange(-3e38f));
    EXPECT_FALSE(ValueInRange(3.1e38f));
    EXPECT_FALSE(ValueInRange(-3.4e38f));
    EXPECT_FALSE(ValueInRange(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(ValueInRange(std::numeric_limits<float>::infinity()));
}

}  // namespace

/*
 * Checks the product-name helpers end to end: a raw name is built from a prefix, year, day of
 * year, second of day, short name, version and id, and is then cleaned into an upper-case name.
 * The smaller helpers are checked on their own: upper-casing a bounded number of bytes, short-name
 * cleaning, CSV field text, and the .CSV and .LBL names.
 */
#include "convert/product_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Name(std::string_view prefix, int16_t year, int16_t day, int32_t seconds,
                 std::string_view short_name, int16_t version, uint8_t smp_id) {
    std::string name = RawProductName(prefix, year, day, seconds, short_name, version, smp_id);
    CleanProductName(&name);
    return name;
}

// Seconds 45015 are 12:30:15 and give 1230, the seconds dropped. Prefixes longer than eight
// characters are cut to eight, a version of -1 shows as _1, and separators and bytes above 127
// become underscores.
TEST(ProductNames, BuildsAndCleansTheName) {
    struct Case {
        const char *prefix;
        int16_t year, day;
        int32_t seconds;
        const char *short_name;
        int16_t version;
        uint8_t smp_id;
        const char *want;
    } cases[] = {
        {"mag", 2008, 1, 45015, "nT", 1, 0, "MAG20080011230NTS01"},
        {"ABCDEFGH", 2008, 1, 45015, "nT", 1, 0, "ABCDEFGH20080011230NTS01"},
        {"ABCDEFGHIJ", 2008, 1, 45015, "nT", 1, 0, "ABCDEFGH20080011230NTS01"},
        {"", 2008, 1, 45015, "", 1, 0, "20080011230S01"},
        {"m", 2008, 1, 45015, "counts", 1, 2, "M20080011230COUNT01"},
        {"m", 2008, 1, 45015, "c", 123, 1, "M20080011230CS123"},
        {"m", 2008, 1, 45015, "c", -1, 1, "M20080011230CS_1"},
        {"a.b/c d", 2008, 366, 86399, "x-y", 1, 0, "A_B_C_D20083662359X_YS01"},
        {"\xe9t\xe9", 2008, 1, 0, "\xb5T", 1, 0, "_T_20080010000_TS01"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Name(c.prefix, c.year, c.day, c.seconds, c.short_name, c.version, c.smp_id),
                  c.want)
            << c.want;
}

// Only the first 8 bytes change: the 0xe9 byte at index 7 stays as it is, and z at index 8 stays
// lower case.
TEST(ProductNames, UpperCaseStrChangesOnlyTheFirstBytesGiven) {
    char text[] = "abc-def\xe9z";
    upper_case_str(text, 8);
    EXPECT_STREQ(text, "ABC-DEF\xe9z");
}

TEST(ProductNames, ShortNameKeepsItsLastCharacter) {
    std::string s = "a b.";
    CleanShortName(&s);
    EXPECT_EQ(s, "a_b.");
    std::string empty;
    CleanShortName(&empty);
    EXPECT_EQ(empty, "");
}

TEST(ProductNames, QuotedFieldTextReplacesQuotesAndControlCharacters) {
    EXPECT_EQ(QuotedFieldText("say \"hi\",\r\nnow\t\x7f", 49), "say 'hi',  now  ");
    // Bytes above 127 (each byte of a UTF-8 letter) become blanks too: the products are ASCII.
    EXPECT_EQ(QuotedFieldText("\xc2\xb5T \x80\xff~", 49), "  T   ~");
    // Text longer than the width, 49 here, is cut to that width.
    EXPECT_EQ(QuotedFieldText(std::string(60, 'x'), 49).size(), 49u);
}

TEST(ProductNames, CsvAndLabelNamesComeFromTheDataFileName) {
    EXPECT_EQ(CsvFileName("P01"), "P01.CSV");
    // A name that already ends in .CSV gets no second extension, and the label name replaces .CSV
    // by .LBL.
    EXPECT_EQ(CsvFileName("P01.CSV"), "P01.CSV");
    EXPECT_EQ(LabelFileName("P01.CSV"), "P01.LBL");
    EXPECT_EQ(LabelFileName("P01"), "P01.LBL");
}

}  // namespace

// The command line: option table, notices, the vector left for the toolkit, and the time syntax.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/arginfo.h"
#include "config/config_testing.h"
#include "stdout_capture.h"
#include "test_env.h"

namespace {

using pallasite::testing::ScopedEnv;
using pallasite::testing::StdoutCapture;

struct TimeCase {
    const char *text;
    bool valid;
    ArgTime expected;
};

TEST(ArgTimeTest, TimeSyntax) {
    const TimeCase cases[] = {
        {"2005/100:10:20:30", true, {2005, 100, 37230, 0}},
        {"2005/100:10:20:30.5", true, {2005, 100, 37230, 500000000}},
        // The fraction's first three digits are the milliseconds: .7 is 700 ms (not 699), and
        // digits past the third are ignored.
        {"2005/100:10:20:30.7", true, {2005, 100, 37230, 700000000}},
        {"2005/100:10:20:30.05", true, {2005, 100, 37230, 50000000}},
        {"2005/100:10:20:30.999", true, {2005, 100, 37230, 999000000}},
        {"2005/100:10:20:30.12345", true, {2005, 100, 37230, 123000000}},
        {"2005/100:10:20:30.5x", true, {2005, 100, 37230, 500000000}},
        {"2005/100:10:20:30.", true, {2005, 100, 37230, 0}},
        {"1999/365:23:59:59.001", true, {1999, 365, 86399, 1000000}},
        // Parts are read as atoi reads them, without a range check.
        {"2005/1:0:0:90000", true, {2005, 1, 90000, 0}},
        // 34 x 3600 + 30 x 60 = 124200: an hour of 24 or more stays a time (of a later day).
        {"2026/044:34:30:00", true, {2026, 44, 124200, 0}},
        // The second of day must be a signed 32-bit number: 2147483647 is the largest.
        {"2026/045:00:00:2147483647", true, {2026, 45, 2147483647u, 0}},
        // 10 x 3600 + 2147483647 = 2147519647 passes 2^31 - 1; 596524 x 3600 = 2147486400 too.
        {"2026/045:10:00:2147483647", false, {}},
        {"2026/045:596524:00:00", false, {}},
        // A part that is no 32-bit number is refused, not taken modulo 2^32 (4294967296 would
        // read as 0) ...
        {"2026/045:10:00:4294967296", false, {}},
        {"2026/045:10:-2147483649:00", false, {}},
        // ... nor is a second of day below -2^31: -596524 x 3600 = -2147486400.
        {"2026/045:-596524:00:00", false, {}},
        // The year and the day must lie in 0 to 32767 (signed 16 bits), not wrap at 2^16:
        // 4294969322 = 2^32 + 2026, 67562 = 2^16 + 2026 and 65581 = 2^16 + 45 would all read as
        // 2026 day 45.
        {"4294969322/045:10:00:00", false, {}},
        {"67562/045:10:00:00", false, {}},
        {"2026/65581:10:00:00", false, {}},
        {"32768/045:10:00:00", false, {}},
        {"2026/32768:10:00:00", false, {}},
        {"-1/045:10:00:00", false, {}},
        {"2026/-1:10:00:00", false, {}},
        {"32767/32767:00:00:00", true, {32767, 32767, 0, 0}},
        // A day above 366 is kept as given.
        {"2026/400:10:00:00", true, {2026, 400, 36000, 0}},
        // Delimiters in a row count as one, as for successive strtok calls; a part that
        // starts with another delimiter reads as 0.
        {"2005/100::10:20:30", true, {2005, 100, 37230, 0}},
        {"2005//100:10:20:30", true, {2005, 0, 37230, 0}},
        {"2005/100:10:20", false, {}},
        {"2005/100", false, {}},
        {"2005:100:10:20:30", false, {}},
        {"", false, {}},
    };
    for (const TimeCase &c : cases) {
        SCOPED_TRACE(c.text);
        ArgTime time{1, 2, 3, 4};
        ASSERT_EQ(ArgTimeFromText(c.text, &time), c.valid);
        const ArgTime expected = c.valid ? c.expected : ArgTime{1, 2, 3, 4};
        EXPECT_EQ(time.year, expected.year);
        EXPECT_EQ(time.day, expected.day);
        EXPECT_EQ(time.second, expected.second);
        EXPECT_EQ(time.nanoseconds, expected.nanoseconds);
    }
}

TEST(ArgInfoShiftTest, RemovesTwoWordsAndClearsTheTail) {
    char a[] = "prog", b[] = "-G", c[] = "3", d[] = "rest";
    char *argv[] = {a, b, c, d, nullptr, nullptr};
    int argc = 4;
    ArgInfoShift(&argc, argv, 1);
    EXPECT_EQ(argc, 2);
    EXPECT_STREQ(argv[0], "prog");
    EXPECT_STREQ(argv[1], "rest");
    EXPECT_EQ(argv[2], nullptr);
    EXPECT_EQ(argv[3], nullptr);
}

struct Parsed {
    std::unique_ptr<ArgInfo, void (*)(ArgInfo *)> info{nullptr, &ArgInfoFree};
    std::vector<std::string> left;  // the words the parse left in the vector
    std::string out;                // its notices on standard output
};

Parsed Parse(std::vector<std::string> words) {
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    Parsed parsed;
    StdoutCapture capture;
    parsed.info.reset(ArgInfoParse(&argc, argv.data()));
    parsed.out = capture.Finish();
    for (int i = 0; i < argc; ++i)
        parsed.left.emplace_back(argv[i]);
    EXPECT_EQ(argv[argc], nullptr);
    return parsed;
}

TEST(ArgInfoParseTest, EveryOptionIsTakenOutWithItsValue) {
    Parsed p = Parse({"prog", "-FName", "doc", "-G", "0", "-x", "-OName", "out", "-W", "640", "-H",
                      "480", "-BTime", "2005/100:10:20:30.5", "-ETime", "2005/101:00:00:01",
                      "-display", ":0"});
    // Unknown words stay, in order, for the toolkit; each is reported.
    EXPECT_EQ(p.left, (std::vector<std::string>{"prog", "-x", "-display", ":0"}));
    EXPECT_EQ(p.out,
              "\n The following command is invalid and is ignored:  -x\n"
              "\n The following command is invalid and is ignored:  -display\n"
              "\n The following command is invalid and is ignored:  :0\n");
    const ArgInfo &a = *p.info;
    EXPECT_EQ(a.fileName, "doc");
    EXPECT_EQ(a.outputName, "out");
    EXPECT_EQ(a.group, 0);
    EXPECT_EQ(a.width, 640);
    EXPECT_EQ(a.height, 480);
    EXPECT_EQ(a.beginText, "2005/100:10:20:30.5");
    EXPECT_EQ(a.endText, "2005/101:00:00:01");
    EXPECT_EQ(a.begin.year, 2005);
    EXPECT_EQ(a.begin.day, 100);
    EXPECT_EQ(a.begin.second, 37230u);
    EXPECT_EQ(a.begin.nanoseconds, 500000000u);
    EXPECT_EQ(a.end.day, 101);
    EXPECT_EQ(a.end.second, 1u);
    EXPECT_FALSE(a.colourTable);
}

TEST(ArgInfoParseTest, NoticesAndDefaults) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> left;
        std::string out;
        int32_t width, height, group;
    };
    const Case cases[] = {
        // Nothing given: every field at its initial value, the program name passed silently.
        {{"prog"}, {"prog"}, "", -1, -1, -1},
        // A width or height below 1 is reported and not kept.
        {{"prog", "-W", "0", "-H", "-3"},
         {"prog"},
         "\n Width of 0 is invalid.  Width argument ignored.\n"
         "\n Height of -3 is invalid.  Height argument ignored.\n",
         -1,
         -1,
         -1},
        // A later occurrence wins; an invalid one leaves the earlier value.
        {{"prog", "-G", "1", "-G", "2", "-W", "5", "-W", "0"},
         {"prog"},
         "\n Width of 0 is invalid.  Width argument ignored.\n",
         5,
         -1,
         2},
        // An option as the last word has no value: reported, and it stays in the vector.
        {{"prog", "-G", "7", "-FName"}, {"prog", "-FName"}, "\n No value for -FName.  Argument ignored.\n",
         -1, -1, 7},
        // Options are matched whole and with their case.
        {{"prog", "-fname", "doc", "-GG"},
         {"prog", "-fname", "doc", "-GG"},
         "\n The following command is invalid and is ignored:  -fname\n"
         "\n The following command is invalid and is ignored:  doc\n"
         "\n The following command is invalid and is ignored:  -GG\n",
         -1,
         -1,
         -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.out);
        Parsed p = Parse(c.words);
        EXPECT_EQ(p.left, c.left);
        EXPECT_EQ(p.out, c.out);
        EXPECT_EQ(p.info->width, c.width);
        EXPECT_EQ(p.info->height, c.height);
        EXPECT_EQ(p.info->group, c.group);
        EXPECT_FALSE(p.info->fileName);
        EXPECT_FALSE(p.info->beginText);
    }
}

TEST(ArgInfoParseTest, ColourTableLivesUnderNaloGhome) {
    CfgResetForTesting();
    {
        ScopedEnv ghome("Nalo_GHOME", "/opt/nalo");
        Parsed p = Parse({"prog", "-CTbl", "first", "-CTbl", "rainbow"});
        EXPECT_EQ(p.info->colourTable, "/opt/nalo/ctable/rainbow");
        EXPECT_EQ(p.left, std::vector<std::string>{"prog"});
    }
    {
        // Unset, the table is dropped (the configuration reports the missing variable on
        // standard error).
        ScopedEnv ghome("Nalo_GHOME", std::nullopt);
        Parsed p = Parse({"prog", "-CTbl", "rainbow"});
        EXPECT_FALSE(p.info->colourTable);
        EXPECT_EQ(p.out, "");
    }
}

}  // namespace

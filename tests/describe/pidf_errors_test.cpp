// Texts of the PIDF result codes, with the path of the PIDF in use.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "describe/pidf.h"
#include "pidf_fixture.h"

namespace pallasite::testing {
namespace {

// The file holds one unrelated member only so that IntroPIDF loads it and makes HomeCopy the path
// in use, which every text then ends with after " --> ".
TEST_F(PidfFixture, ErrorTexts) {
    PidfWriter("ABC").Int("unrelated", 1).Write(HomeCopy());
    ASSERT_EQ(IntroPIDF(key_, nullptr), 0);
    const std::string suffix = " --> " + HomeCopy();
    struct Case {
        int32_t code;
        const char *text;
    } cases[] = {
        {-618, "PIDF: Can't find values you need for the Tensor!"},
        {-588, "PIDF: Can't find PIDF file!"},
        {-548, "PIDF: Unknown Data Type in ReadPidf"},
        {-538, "PIDF: format error: Number of Units"},
        {-503, "PIDF: format error: Institute"},
        {-145, "server: Invalid project!"},
        {-149, "server: Invalid virtual instrument!"},
        {-586, "PIDF: invalid image lat/long index"},
        {-500, "PIDF: unknown error -500"},
        {-300, "PIDF: unknown error -300"},
        {1, "PIDF: unknown error 1"},
    };
    // Known codes give their own text; -500, -300 and 1 have none and give "unknown error" with
    // the number, each with the path appended.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        char buffer[kPidfPathSize + 100];
        EXPECT_EQ(pidf_err_str(c.code, buffer, sizeof buffer), buffer);
        EXPECT_EQ(std::string(buffer), c.text + suffix);
    }
    // -501 takes its reason from errno through strerror and has no path appended.
    errno = ENOENT;
    EXPECT_EQ(PidfResultText(-501), std::string("PIDF: open ") + std::strerror(ENOENT) + ".");
}

TEST_F(PidfFixture, ErrorTextWithALongPathStaysInItsBuffer) {
    // A 4,000-character path: the whole text fits a buffer of its size, and a smaller buffer
    // gets as much as it holds.
    std::string dir = home_.path();
    // Adds directories of at most 200 characters each until the path reaches 3960 characters, so
    // the file's path passes 3970.
    while (dir.size() < 3960)
        dir += "/" + std::string(std::min<size_t>(200, 3960 - dir.size()), 'd');
    ScopedEnv long_home("HOME", dir);
    const std::string path = dir + "/SCF/ABC.pidf.v2";
    PidfWriter("ABC").Int("unrelated", 1).Write(path);
    ASSERT_EQ(IntroPIDF(key_, nullptr), 0);
    ASSERT_EQ(std::string(CurrentPidfPath()), path);
    ASSERT_GE(path.size(), 3970u);

    const std::string full = "PIDF: Can't find PIDF file! --> " + path;
    std::vector<char> exact(full.size() + 1, '#');
    pidf_err_str(-588, exact.data(), exact.size());
    EXPECT_EQ(std::string(exact.data()), full);

    // The vector has 72 bytes but only 64 are passed, so byte 64 still holding '#' shows nothing
    // is written past the given size; 63 characters and the terminator fill it.
    std::vector<char> small(64 + 8, '#');
    pidf_err_str(-588, small.data(), 64);
    EXPECT_EQ(std::string(small.data()), full.substr(0, 63));
    EXPECT_EQ(small[64], '#');
    EXPECT_EQ(PidfErrorText(-588), full);
}

}  // namespace
}  // namespace pallasite::testing

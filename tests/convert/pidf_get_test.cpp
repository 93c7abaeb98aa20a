// The PIDF choice lists over a fixture PIDF: one table row per list and per rule of a list, a
// PIDF of more groups than a list holds, and a sensor whose group number names no group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "choice_pidf.h"
#include "convert/pidf_get.h"
#include "pidf_fixture.h"
#include "stdout_capture.h"

namespace pallasite::testing {
namespace {

using Texts = std::vector<std::string>;
using Ints = std::vector<int32_t>;

class PidfGetTest : public PidfFixture {
  protected:
    // Writes the PIDF and asks for list `what` (a fresh cache, so that each case reads its
    // own file); the output of the list is kept in out_.
    int Ask(const PidfWriter &pidf, PidfChoiceSource source, unsigned what) {
        PidfResetForTesting();
        pidf.Write(HomeCopy());
        source.dataKey = key_;
        StdoutCapture capture;
        const int r = PidfGetList(source, what, list_.names, list_.numbers);
        out_ = capture.Finish();
        return r;
    }
    Texts Names(int n) const { return Texts(list_.names, list_.names + n); }
    Ints Numbers(int n) const { return Ints(list_.numbers, list_.numbers + n); }

    ChoiceList list_;
    std::string out_;
};

struct ListCase {
    const char *name;
    unsigned what;
    PidfChoiceSource source;  // data key filled in by the test
    int result;
    Texts names;
    Ints numbers;
    ChoicePidfOptions pidf = {};
};

TEST_F(PidfGetTest, ListsByCode) {
    const Texts kTypes = {"Sensor",
                          "Sweep",
                          "Calibration",
                          "Mode",
                          "Quality",
                          "Pitch Angle",
                          "Start Spin Angle",
                          "Stop Spin Angle",
                          "Spacecraft Potential"};
    const ListCase cases[] = {
        {"plot flag 3", 0, {}, 2, {}, {}},
        {"plot flag 1", 0, {}, 0, {}, {}, {.plot_avail_flag = 1}},
        {"every data type", 1, {}, 9, kTypes, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"sensor and calibration",
         1,
         {},
         2,
         {"Sensor", "Calibration"},
         {1, 3},
         {.data_type_mask = 0x14}},
        {"sensors of group 2", 2, {.group = 2}, 2, {"Alpha", "Gamma"}, {0, 2}},
        {"VIDF number of sensor 3", 3, {.sensor = 3}, 1, {}, {43}},
        {"sensor of ORVE data", 4, {.sensor = 0}, 1, {""}, {-1}},
        {"sensor of SCF data", 4, {.sensor = 1}, 1, {"beta.scf"}, {1}},
        {"units of a sensor",
         5,
         {.dataType = 1, .sensor = 0},
         2,
         {"Energy (eV)", "counts (c/s)"},
         {3, 5}},
        {"units of a scan",
         5,
         {.dataType = 2, .sensor = 0},
         2,
         {"Energy (eV) (Var. banded)", "counts (c/s)"},
         {3, 5}},
        {"units of a calibration set",
         5,
         {.dataType = 3, .sensor = 2, .calSet = 0},
         1,
         {"counts (c/s)"},
         {5}},
        {"dependencies", 6, {}, 5, {"", "MASS", "", "", "SCAN"}, {0, 1, 0, 0, 1}},
        {"calibration sets",
         8,
         {},
         3,
         {"gain", "offset", "narrow"},
         {7, 1, 2},
         {.gain_pidf_num = 7}},
        {"groups of a set (2, 0, 2)", 11, {.calSet = 0}, 2, {"neutrals", "ions"}, {2, 0}},
        {"groups of a set without sensors", 11, {.calSet = 1}, 0, {}, {}},
        {"group 2 within a set", 12, {.group = 2, .calSet = 2}, 1, {"Gx"}, {1}},
        {"group 2 within a set without sensors",
         12,
         {.group = 2, .calSet = 1},
         2,
         {"Ax", "Gx"},
         {0, 1}},
        {"all groups", 13, {}, 3, {"ions", "electrons", "neutrals"}, {0, 1, 2}},
        {"components of group 2", 14, {.group = 2}, 2, {"Ax", "Gx"}, {0, 1}},
        {"charge range", 15, {}, 2, {"-1", "1e+06"}, {}},
        {"scan range", 16, {}, 2, {"0", "31"}, {}},
        {"theta range", 17, {}, 2, {"-90", "90"}, {}},
        {"phi range", 18, {}, 2, {"0", "360"}, {}},
        {"mass range", 19, {}, 2, {"1.5", "2.5"}, {}},
        {"displayable sensors", 24, {}, 3, {"Ax", "Gx", "Dx"}, {0, 2, 3}},
        {"mode names", 32, {}, 2, {"m0", "m1"}, {0, 1}},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int r = Ask(ChoicePidf(c.pidf), c.source, c.what);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(out_, "");
        if (!c.names.empty()) {
            EXPECT_EQ(Names(static_cast<int>(c.names.size())), c.names);
        }
        if (!c.numbers.empty()) {
            EXPECT_EQ(Numbers(static_cast<int>(c.numbers.size())), c.numbers);
        }
    }
}

TEST_F(PidfGetTest, CodesWithoutListPrintAndGiveNothing) {
    for (unsigned what : {7u, 9u, 10u, 20u, 31u, 33u, 40u}) {
        list_.numbers[0] = -77;
        EXPECT_EQ(Ask(ChoicePidf(), {}, what), 0);
        EXPECT_EQ(out_, "Unknown What " + std::to_string(what) + "\n");
        EXPECT_EQ(list_.numbers[0], -77);
    }
}

TEST_F(PidfGetTest, FailingQueryPrintsItsTextAndGivesTheStatus) {
    // An unknown sensor, no groups, no calibration sets, no range.
    struct Case {
        unsigned what;
        PidfChoiceSource source;
    } cases[] = {{3, {.sensor = 9}}, {13, {}}, {8, {}}, {19, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PidfWriter w("ABC");
        w.AddSensor({.name = "only"});
        const int r = Ask(w, c.source, c.what);
        ASSERT_LT(r, 0);
        EXPECT_EQ(out_, PidfErrorText(r) + "\n");
        EXPECT_NE(out_.find(" --> "), std::string::npos);
    }
    StdoutCapture capture;
    EXPECT_EQ(PidfGetError(0), -999);
    EXPECT_EQ(PidfGetError(-588), -588);
    capture.Finish();
}

TEST_F(PidfGetTest, UnitsTakeKeySectionAndEntryOfTheirOwn) {
    PidfResetForTesting();
    ChoicePidf().Write(HomeCopy());
    EXPECT_EQ(PidfGetUnits(key_, 2, 0, list_.names, list_.numbers), 2);
    EXPECT_STREQ(list_.names[0], "Energy (eV) (Var. banded)");
    EXPECT_EQ(PidfGetUnits(key_, 3, 2, list_.names, list_.numbers), 0);  // "narrow": none
    EXPECT_EQ(PidfGetUnits(key_, 4, 1, list_.names, list_.numbers), 0);  // "m1": none
}

// More groups, sensors and modes than a list holds: each list stops at 255 entries and writes
// nothing past its buffers (the sanitizer build checks the writes). Sensors 0 to 299 make up
// group 0 and calibration set 1; sensors 300 to 599 lie one in each group and make up set 0.
TEST_F(PidfGetTest, LongListsAreCutAt255) {
    PidfWriter w("ABC");
    std::vector<int32_t> first, second;
    for (int i = 0; i < 300; ++i) {
        w.AddGroup("group" + std::to_string(i));
        w.AddMode({.name = "mode" + std::to_string(i)});
        first.push_back(i);
        second.push_back(300 + i);
    }
    for (int i = 0; i < 600; ++i)
        w.AddSensor({.name = "s" + std::to_string(i),
                     .component = "c" + std::to_string(i),
                     .group = i < 300 ? 0 : i - 300});
    w.AddCalSet({.name = "spread", .sensors = second});
    w.AddCalSet({.name = "group0", .sensors = first});
    struct Case {
        unsigned what;
        PidfChoiceSource source;
        const char *last;
    } cases[] = {
        {13, {}, "group254"},
        {14, {.group = 0}, "c254"},
        {2, {.group = 0}, "s254"},
        {24, {}, "c254"},
        {32, {}, "mode254"},
        {11, {.calSet = 0}, "group254"},
        {12, {.group = 0, .calSet = 1}, "c254"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Ask(w, c.source, c.what), kChoiceCount);
        EXPECT_STREQ(list_.names[kChoiceCount - 1], c.last);
        EXPECT_EQ(out_, "");
    }
}

// A sensor whose group number is outside the group list adds no group.
TEST_F(PidfGetTest, GroupNumberOutsideTheGroupsIsPassedOver) {
    // "gain" covers sensors 0 (group -2), 1 (group 3, one past the last) and 2 (group 2).
    EXPECT_EQ(Ask(ChoicePidf({.alpha_group = -2, .beta_group = 3}), {.calSet = 0}, 11), 1);
    EXPECT_STREQ(list_.names[0], "neutrals");
    EXPECT_EQ(list_.numbers[0], 2);
}

// The longest unit name that the PIDF's 39-character texts give fits a choice buffer whole.
TEST_F(PidfGetTest, LongestUnitNameFits) {
    const std::string long_text(60, 'x');
    ASSERT_EQ(Ask(ChoicePidf({.energy = long_text, .energy_label = long_text}),
                  {.dataType = 2, .sensor = 0}, 5),
              2);
    // Each text comes as at most 39 characters: 39 + " (" + 39 + ")" + " (Var. banded)".
    const std::string t(kPidfTextLength, 'x');
    EXPECT_EQ(std::string(list_.names[0]), t + " (" + t + ") (Var. banded)");
}

}  // namespace
}  // namespace pallasite::testing

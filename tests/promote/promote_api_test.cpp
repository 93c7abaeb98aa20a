#include "promote/promote_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "promote/promote.h"
#include "promote_standins.h"

namespace {

using pallasite::testing::PathExists;
using pallasite::testing::PromoteSourceTest;
using pallasite::testing::WriteFile;

// Milliseconds per hour; times are year, day of year and milliseconds into the day.
constexpr int kHour = 3600000;

// A catalogued source P/M/E/I/ABC with one VIDF row and one header/data row on 2001/005, and
// a stand-in data-promotion program for server "srv1" (no meta-data promotion program).
class PromoteApiTest : public PromoteSourceTest {
  protected:
    void SetUp() override {
        PromoteSourceTest::SetUp();
        MakeSource();
        source_->AddV({2001, 1, 0}, {2002, 1, 0});
        source_->AddHd({2001, 5, 0}, {2001, 5, 8 * kHour});
    }
};

TEST_F(PromoteApiTest, PidfFileIsFetchedOnceMissingAndNotListedWhenPresent) {
    testing::internal::CaptureStdout();
    // 1 means the missing file was listed and fetched.
    EXPECT_EQ(PromotePidfFile(source_->key()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Promoting " + PidfFile() + " from srv1...\n");
    EXPECT_TRUE(PathExists(PidfFile())) << "one-shot promotion leaves the file in place";
    ASSERT_EQ(standins_.Calls().size(), 1u);
    EXPECT_EQ(standins_.Calls()[0][2], "P");
    EXPECT_EQ(standins_.Calls()[0][14], "UNKNOWN");
    EXPECT_EQ(standins_.Calls()[0][15], "0");
    // Already readable: nothing listed, so 0, and nothing run.
    EXPECT_EQ(PromotePidfFile(source_->key()), 0);
    EXPECT_EQ(standins_.Calls().size(), 1u);
}

TEST_F(PromoteApiTest, VidfFilesOfTheRangeAreFetched) {
    testing::internal::CaptureStdout();
    // The VIDF row from 2001/001 to 2002/001 covers the range, so its file is named by its begin
    // day 001.
    EXPECT_EQ(PromoteVidfFiles(source_->key(), 2001, 5, 0, 2001, 5, 23 * kHour), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(PathExists(DataFile("ABC20010010000I")));
    ASSERT_EQ(standins_.Calls().size(), 1u);
    EXPECT_EQ(standins_.Calls()[0][2], "V");
    // A range that no VIDF row covers lists nothing.
    EXPECT_EQ(PromoteVidfFiles(source_->key(), 1990, 1, 0, 1990, 2, 0), 0);
}

TEST_F(PromoteApiTest, ObjectLifecycleThroughThePlainFunctions) {
    // Arguments are the start and end times, then status window 0, the name "caller" and option 1.
    Promote *promote = PromoteNew(2001, 5, 0, 2001, 5, 23 * kHour, 0, "caller", 1);
    ASSERT_NE(promote, nullptr);
    EXPECT_EQ(promote->StatusWindow(), 0);
    EXPECT_STREQ(promote->Name(), "caller");
    EXPECT_EQ(promote->Option(), 1);
    // Key 0 is not added, which leaves one source.
    PromoteAddSource(promote, 0);
    PromoteAddSource(promote, source_->key());
    EXPECT_EQ(promote->Sources().size(), 1u);
    PromoteSetMetaPromotion(promote, 0);
    EXPECT_EQ(promote->MetaPromotion(), 0);
    // VIDF, header, data and PIDF files, all missing.
    EXPECT_EQ(PromoteBuildList(promote), 1);
    EXPECT_EQ(promote->EntryCount(), 4u);
    testing::internal::CaptureStdout();
    EXPECT_EQ(PromoteRun(promote), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(PathExists(DataFile("ABC20010050000D")));
    // Clean-up reports success as 0 (files already gone count as removed) and a failed removal
    // (here a directory at a fetched file's path) as 1.
    EXPECT_EQ(PromoteCleanUp(promote), 0);
    EXPECT_FALSE(PathExists(DataFile("ABC20010050000D")));
    EXPECT_EQ(PromoteCleanUp(promote), 0);
    // Writing a file inside the path turns it into a directory, so the next removal fails.
    WriteFile(DataFile("ABC20010050000D") + "/inside", "x");
    EXPECT_EQ(PromoteCleanUp(promote), 1);
    PromoteDelete(promote);
}

TEST_F(PromoteApiTest, DefaultsAndNullObjects) {
    // The default form takes only the times and the status window, here 1.
    Promote *promote = PromoteNewDefault(2001, 5, 0, 2001, 5, 1, 1);
    EXPECT_STREQ(promote->Name(), "UNKNOWN");
    EXPECT_EQ(promote->Option(), 0);
    EXPECT_EQ(promote->StatusWindow(), 1);
    PromoteSetStatusWindow(promote, 0);
    EXPECT_EQ(promote->StatusWindow(), 0);
    testing::internal::CaptureStderr();
    // No source was added, so no list can be built.
    EXPECT_EQ(PromoteBuildList(promote), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "libPromote/BuildDBList: Invalid source!\n");
    PromoteDelete(promote);

    // A status window argument of 2 leaves the window off.
    Promote *other = PromoteNew(0, 0, 0, 0, 0, 0, 2, nullptr, 0);
    EXPECT_EQ(other->StatusWindow(), 0) << "only 1 selects the status window";
    PromoteDelete(other);

    // Each call on a null object does nothing, and the ones with a result return 0.
    EXPECT_EQ(PromoteRun(nullptr), 0);
    EXPECT_EQ(PromoteCleanUp(nullptr), 0);
    EXPECT_EQ(PromoteBuildList(nullptr), 0);
    PromoteAddSource(nullptr, 5);
    PromoteSetStatusWindow(nullptr, 1);
    PromoteSetMetaPromotion(nullptr, 1);
    PromoteDelete(nullptr);
}

}  // namespace

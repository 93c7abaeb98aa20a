/*
 * Exercises Entry over a loaded configuration tree with two sources, one that has the PostTimePath
 * and PidfPath items and one that lacks both. The tests cover how a file name is built from the
 * entry's name and begin time, how DataPath turns that name into a full path and sets the state,
 * the stored type and the flag from whether the file is on disk, and how twins, the two VIDF
 * forms, PIDF entries and SCF entries pick their paths. Each test starts and ends with reset
 * catalogue and promotion state.
 */
#include "promote/entry.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_testing.h"
#include "config_fixture.h"
#include "promote/promote_testing.h"
#include "test_env.h"

namespace {

using pallasite::testing::ConfigFixture;
using pallasite::testing::ScopedEnv;
using pallasite::testing::TempDirectory;
using pallasite::testing::WriteFile;

// 03:07 as milliseconds of the day: (3*3600 + 7*60) * 1000 = 11,220,000. With year 2001 and day 5
// this gives the "20010050307" part of every expected name: the year, a three-digit day 005, and
// then hour and minute 0307.
constexpr unsigned kAt0307 = (3 * 3600 + 7 * 60) * 1000;

// Entries over the configuration tree alone (the own store resolves keys and names): source
// P/M/E/I/ABC with "PostTimePath" and "PidfPath", and P/M/E/I/NOPATH without them.
class EntryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both resets run before configuring, so the keys and the state of an earlier test cannot
        // leak into this one.
        dbResetForTesting();
        PromoteResetForTesting();
        cfg_.AddSource({"P", "M", "E", "I", "ABC"})
            .AddSource({"P", "M", "E", "I", "NOPATH"})
            .AddItem("PostTimePath")
            .AddItem("PidfPath")
            .SetItem({"P", "M", "E", "I", "ABC"}, "PostTimePath", {data_.path()})
            .SetItem({"P", "M", "E", "I", "ABC"}, "PidfPath", {pidf_.path()});
        // Load comes after every AddSource and SetItem call, and the key look-ups below depend on
        // it. A key of zero means the five names did not resolve, and the ASSERTs then stop the
        // test in SetUp.
        cfg_.Load();
        key_ = dbKeyFromNames("P", "M", "E", "I", "ABC");
        noPathKey_ = dbKeyFromNames("P", "M", "E", "I", "NOPATH");
        ASSERT_NE(key_, 0u);
        ASSERT_NE(noPathKey_, 0u);
    }
    void TearDown() override {
        // The resets run in the reverse order of SetUp.
        PromoteResetForTesting();
        dbResetForTesting();
    }

    // The name defaults to the last name of the configured source. Expected file names follow this
    // name and the fixed begin time, whatever the key.
    Entry MakeEntry(QUARN_ULONG key, const char *name = "ABC") const {
        Entry entry;
        entry.SetDataKey(key);
        entry.SetName(name);
        PromoteTime begin;
        begin.Set(2001, 5, kAt0307);
        entry.SetBeginTime(begin);
        return entry;
    }
    // The directory of the source's files: PostTimePath with the four upper names.
    std::string DataFile(const std::string &name) const {
        // This is the full path that DataPath is expected to produce for a file of the ABC source.
        return data_.path() + "/P/M/E/I/" + name;
    }

    // This is the PostTimePath directory of ABC; pidf_ below is its PidfPath directory. Neither
    // item is set for NOPATH.
    TempDirectory data_;
    TempDirectory pidf_;
    ConfigFixture cfg_;
    QUARN_ULONG key_ = 0;
    QUARN_ULONG noPathKey_ = 0;
};

TEST_F(EntryTest, ConstructionClearsEverything) {
    Entry entry;
    EXPECT_EQ(entry.DataKey(), 0u);
    EXPECT_STREQ(entry.Name(), "");
    EXPECT_STREQ(entry.Path(), "");
    EXPECT_EQ(entry.State(), kEntryOffLine);
    EXPECT_EQ(entry.ListedState(), kEntryOffLine);
    EXPECT_EQ(entry.FirstFlag(), '0');
    EXPECT_EQ(entry.SecondFlag(), '0');
    EXPECT_EQ(entry.Type(), 0);
    EXPECT_EQ(entry.Location(), kLocationConfigured);
}

TEST_F(EntryTest, FileNameFollowsTheCatalogueRule) {
    const Entry entry = MakeEntry(key_);
    const struct {
        int type;
        const char *expected;
    } cases[] = {
        {kEntryHeader, "ABC20010050307H"},      {kEntryHeaderData, "ABC20010050307H"},
        {kEntryData, "ABC20010050307D"},        {kEntryVidf, "ABC20010050307I"},
        {kEntryVidfText, "ABC20010050307V.v3"},
    };
    // The header and header+data types share the H suffix, and only the VIDF text form carries the
    // ".v3" ending.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_STREQ(entry.FileName(c.type), c.expected);
    }
    // SQL catalogue names reach 33 characters; all of them stay in the name.
    const std::string longName = "VIRTUAL_INSTRUMENT_NAME_33_CHARS_";
    ASSERT_EQ(longName.size(), 33u);
    const Entry named = MakeEntry(key_, longName.c_str());
    EXPECT_EQ(named.Name(), longName);
    EXPECT_EQ(std::string(named.FileName(kEntryData)), longName + "20010050307D");

    // A longer name than the buffer has room for must not free the text handed out before.
    const char *earlier = entry.FileName(kEntryHeader);
    // The entry built from this name is a temporary destroyed at the end of the statement, so the
    // check on earlier also covers another Entry's destruction.
    const std::string hugeName(5000, 'n');
    EXPECT_EQ(std::string(MakeEntry(key_, hugeName.c_str()).FileName(kEntryData)),
              hugeName + "20010050307D");
    EXPECT_STREQ(earlier, "ABC20010050307H");
}

TEST_F(EntryTest, DataPathSetsPathStateTypeAndFlag) {
    // Only the D file exists, so the kEntryData case is the only one that comes out on-line.
    WriteFile(DataFile("ABC20010050307D"), "data");
    const struct {
        int type;
        const char *file;
        int state;
        int storedType;
        char flag;
    } cases[] = {
        {kEntryHeaderData, "ABC20010050307H", kEntryOffLine, kEntryHeader, '2'},
        {kEntryHeader, "ABC20010050307H", kEntryOffLine, kEntryHeader, '2'},
        {kEntryData, "ABC20010050307D", kEntryOnLine, kEntryData, '2'},
        {kEntryVidf, "ABC20010050307I", kEntryOffLine, kEntryVidf, '4'},
        {kEntryVidfText, "ABC20010050307V.v3", kEntryOffLine, kEntryVidfText, '2'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        Entry entry = MakeEntry(key_);
        // Whatever the state, header+data is stored as kEntryHeader, VIDF gets flag '4' and the
        // rest get '2'. FirstFlag stays '0'.
        entry.DataPath(c.type);
        EXPECT_EQ(entry.Path(), DataFile(c.file));
        EXPECT_EQ(entry.State(), c.state);
        EXPECT_EQ(entry.ListedState(), c.state);
        EXPECT_EQ(entry.Type(), c.storedType);
        EXPECT_EQ(entry.SecondFlag(), c.flag);
        EXPECT_EQ(entry.FirstFlag(), '0');
    }
}

// Only the text form is on disk here: the path switches to it and the entry is on-line, yet the
// stored type and flag stay those of the binary VIDF.
TEST_F(EntryTest, VidfEntryFallsBackToTheTextForm) {
    WriteFile(DataFile("ABC20010050307V.v3"), "text vidf");
    Entry entry = MakeEntry(key_);
    entry.DataPath(kEntryVidf);
    EXPECT_EQ(entry.Path(), DataFile("ABC20010050307V.v3"));
    EXPECT_EQ(entry.State(), kEntryOnLine);
    EXPECT_EQ(entry.ListedState(), kEntryOnLine);
    EXPECT_EQ(entry.Type(), kEntryVidf);
    EXPECT_EQ(entry.SecondFlag(), '4');
}

TEST_F(EntryTest, SourceWithoutPostTimePathIsNotConfigured) {
    Entry entry = MakeEntry(noPathKey_, "NOPATH");
    // Standard error is captured so that the two lines of the missing-item message can be checked.
    testing::internal::CaptureStderr();
    entry.DataPath(kEntryHeader);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(entry.State(), kEntryNotConfigured);
    EXPECT_STREQ(entry.Path(), "");
    // The hierarchy path of the message comes from the SQL catalogue (empty names here).
    EXPECT_EQ(err.rfind("ERROR: Database not configured for PostTimePath and ", 0), 0u) << err;
    EXPECT_NE(err.find("\nERROR: PostTimePath for this project is not in the DB.cfg!\n"),
              std::string::npos)
        << err;
    // A source that has the item is not disturbed by the failed look-up before it.
    Entry good = MakeEntry(key_);
    good.DataPath(kEntryHeader);
    EXPECT_EQ(good.Path(), DataFile("ABC20010050307H"));
}

// The bare form gives the file name without any directory, and the header+data type is still
// stored as header.
TEST_F(EntryTest, BareNameFormKeepsTheState) {
    Entry entry = MakeEntry(key_);
    entry.DataPathBareName(kEntryHeaderData);
    EXPECT_STREQ(entry.Path(), "ABC20010050307H");
    EXPECT_EQ(entry.State(), kEntryOffLine);
    EXPECT_EQ(entry.Type(), kEntryHeader);
}

// Only the data file exists, so the twin of an off-line header is on-line, and the twin of that
// twin is off-line again.
TEST_F(EntryTest, TwinSwapsHeaderAndDataAndHasItsOwnState) {
    WriteFile(DataFile("ABC20010050307D"), "data");
    Entry header = MakeEntry(key_);
    header.DataPath(kEntryHeaderData);
    ASSERT_EQ(header.State(), kEntryOffLine);
    auto twin = header.MakeTwin();
    EXPECT_EQ(twin->Path(), DataFile("ABC20010050307D"));
    EXPECT_EQ(twin->Type(), kEntryData);
    EXPECT_EQ(twin->State(), kEntryOnLine);
    EXPECT_EQ(twin->ListedState(), kEntryOnLine);
    EXPECT_EQ(twin->BeginTime().Compare(header.BeginTime()), 0);
    EXPECT_EQ(twin->DataKey(), header.DataKey());
    EXPECT_EQ(twin->SecondFlag(), '2');
    auto back = twin->MakeTwin();
    EXPECT_EQ(back->Path(), DataFile("ABC20010050307H"));
    EXPECT_EQ(back->Type(), kEntryHeader);
    EXPECT_EQ(back->State(), kEntryOffLine);

    // This entry never went through DataPath, so it has no path and its twin is not configured.
    Entry empty = MakeEntry(key_);
    EXPECT_EQ(empty.MakeTwin()->State(), kEntryNotConfigured);
}

// Exists checks the disk again on each call; for an off-line VIDF a successful check may also move
// the path to the text form.
TEST_F(EntryTest, ExistsSwitchesAnOffLineVidfEntryToTheTextForm) {
    Entry entry = MakeEntry(key_);
    entry.DataPath(kEntryVidf);
    ASSERT_EQ(entry.State(), kEntryOffLine);
    EXPECT_FALSE(entry.Exists());
    EXPECT_EQ(entry.Path(), DataFile("ABC20010050307I")) << "a failed check keeps the I form";
    WriteFile(DataFile("ABC20010050307V.v3"), "text vidf");
    EXPECT_TRUE(entry.Exists());
    EXPECT_EQ(entry.Path(), DataFile("ABC20010050307V.v3"));

    Entry header = MakeEntry(key_);
    header.DataPath(kEntryHeader);
    EXPECT_FALSE(header.Exists());
    WriteFile(DataFile("ABC20010050307H"), "header");
    EXPECT_TRUE(header.Exists());
}

TEST_F(EntryTest, SwitchVidfFormGoesBothWays) {
    Entry entry = MakeEntry(key_);
    entry.DataPath(kEntryVidf);
    EXPECT_FALSE(entry.SwitchVidfForm());
    WriteFile(DataFile("ABC20010050307V.v3"), "text");
    EXPECT_TRUE(entry.SwitchVidfForm());
    EXPECT_EQ(entry.Path(), DataFile("ABC20010050307V.v3"));
    EXPECT_EQ(entry.State(), kEntryOnLine);
    WriteFile(DataFile("ABC20010050307I"), "binary");
    EXPECT_TRUE(entry.SwitchVidfForm());
    EXPECT_EQ(entry.Path(), DataFile("ABC20010050307I"));
}

TEST_F(EntryTest, PidfEntriesByLocation) {
    // HOME points at a fresh directory so that the kLocationHome case resolves to a known path.
    TempDirectory home;
    ScopedEnv homeEnv("HOME", home.path());
    // The file exists only under the configured directory, so the QuarnHome and Home cases stay
    // off-line.
    WriteFile(pidf_.path() + "/P/M/E/I/ABC.pidf.v2", "pidf");
    const struct {
        int location;
        std::string path;
        int state;
    } cases[] = {
        {kLocationConfigured, pidf_.path() + "/P/M/E/I/ABC.pidf.v2", kEntryOnLine},
        {kLocationQuarnHome, cfg_.home() + "/SCF/ABC.pidf.v2", kEntryOffLine},
        {kLocationHome, home.path() + "/SCF/ABC.pidf.v2", kEntryOffLine},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        Entry entry;
        // MakeSourcePIDFEntry returns 1 on success and fills the name and type from the key.
        ASSERT_EQ(entry.MakeSourcePIDFEntry(key_, c.location), 1);
        EXPECT_EQ(entry.Path(), c.path);
        EXPECT_STREQ(entry.Name(), "ABC");
        EXPECT_EQ(entry.DataKey(), key_);
        EXPECT_EQ(entry.Type(), kEntryPidf);
        EXPECT_EQ(entry.State(), c.state);
        EXPECT_EQ(entry.ListedState(), c.state);
        EXPECT_EQ(entry.Location(), c.location);
        EXPECT_EQ(entry.SecondFlag(), '0');
    }
    Entry bare;
    ASSERT_EQ(bare.MakeSourcePIDFEntryBareName(key_), 1);
    EXPECT_STREQ(bare.Path(), "ABC.pidf.v2");

    Entry unknown;
    testing::internal::CaptureStderr();
    // For a source without PidfPath it returns -1, prints the message and marks the entry not
    // configured.
    EXPECT_EQ(unknown.MakeSourcePIDFEntry(noPathKey_, kLocationConfigured), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "ERROR: Database not configured for PidfPath and "),
              std::string::npos);
    EXPECT_EQ(unknown.State(), kEntryNotConfigured);
}

// The SCF entry is reported on-line even though the test writes no such file. The configured
// location is refused with -1 and a one-line message.
TEST_F(EntryTest, ScfEntriesOnlyUnderQuarnHomeOrHome) {
    Entry entry;
    ASSERT_EQ(entry.MakeSCFEntry("table.scf", kLocationQuarnHome), 1);
    EXPECT_EQ(entry.Path(), cfg_.home() + "/SCF/table.scf");
    EXPECT_EQ(entry.State(), kEntryOnLine);
    EXPECT_EQ(entry.Type(), kEntryScf);
    Entry bad;
    testing::internal::CaptureStderr();
    EXPECT_EQ(bad.MakeSCFEntry("table.scf", kLocationConfigured), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Illegal call to MakeSCFEntry!\n");
}

}  // namespace

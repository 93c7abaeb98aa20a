// The PIDF cache: where a file is found, promotion of an off-line file, the reload of a file
// that changed, parse errors, and the value lists.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "describe/pidf.h"
#include "pidf_fixture.h"
#include "promote_standins.h"
#include "stdout_capture.h"

namespace pallasite::testing {
namespace {

// Reads the key's top-level version through PidfReadFloat, whose result 1 means found; any other
// result marks the test failed and returns 0, so a later comparison of versions fails too.
float Version(uint32_t key) {
    float v = 0;
    EXPECT_EQ(PidfReadFloat(key, PIDF_TOP_LEVEL, -1, -1, PIDF_VERSION, &v), 1);
    return v;
}

// Sets both the access time (times[0]) and the modification time (times[1]) to whole seconds; the
// ASSERT ends only this helper, so the caller goes on after a failure.
void SetModificationTime(const std::string &path, time_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A source whose "PidfPath" directory may hold the file and whose promotion runs a stand-in.
class PidfLocateTest : public PidfFixture {
  protected:
    // Starts from a reset PIDF cache and has the DataPromote script write its file into pidf_dir_,
    // the same directory that Make configures as PidfPath.
    void SetUp() override {
        PidfResetForTesting();
        standins_ = std::make_unique<PromoteStandins>(scripts_.path());
        behaviour_.pidfDir = pidf_dir_.path();
        behaviour_.dataDir = pidf_dir_.path();
    }
    // Writes the DataPromote script from behaviour_, so any change to behaviour_ must come before
    // this call; PidfPath is set globally and for the whole hierarchy, DataPromote globally and
    // for the P level.
    void Make() {
        const std::string script = standins_->WriteDataPromote(behaviour_);
        MakeSource([&](ConfigFixture &cfg) {
            cfg.AddItem("PidfPath", {pidf_dir_.path()})
                .AddItem("DataPromote", {script})
                .SetItem({"P", "M", "E", "I", "ABC"}, "PidfPath", {pidf_dir_.path()})
                .SetItem({"P"}, "DataPromote", {script});
        });
    }
    // The candidate inside the configured PidfPath: the hierarchy names as directories, then the
    // virtual instrument's name with the .pidf.v2 suffix.
    std::string Configured() const { return pidf_dir_.path() + "/P/M/E/I/ABC.pidf.v2"; }

    TempDirectory scripts_;
    TempDirectory pidf_dir_;
    DataPromoteBehaviour behaviour_;
    // Made in SetUp rather than at construction because it needs scripts_; Calls() gives the
    // argument list of each promotion run.
    std::unique_ptr<PromoteStandins> standins_;
};

// Writes a different version to each of the three candidates and removes the winner after each
// read, so the next candidate must answer; the versions prove the order home copy, home tree,
// configured directory.
TEST_F(PidfLocateTest, CandidatesInOrderAndNoPromotionWhenFound) {
    Make();
    PidfWriter("ABC").Float("version", 3.0f).Write(Configured());
    PidfWriter("ABC").Float("version", 2.0f).Write(home_.path() + "/SCF/P/M/E/I/ABC.pidf.v2");
    PidfWriter("ABC").Float("version", 1.0f).Write(HomeCopy());
    struct Step {
        const char *what;
        std::string path;
        float version;
    } steps[] = {
        {"home copy", HomeCopy(), 1.0f},
        {"home tree", home_.path() + "/SCF/P/M/E/I/ABC.pidf.v2", 2.0f},
        {"configured directory", Configured(), 3.0f},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        // Each step needs a fresh search; without the reset the entry of the file just removed
        // would be checked again and fail (see DeletedFileFailsTheEntry).
        PidfResetForTesting();
        EXPECT_EQ(Version(key_), s.version);
        EXPECT_EQ(std::string(CurrentPidfPath()), s.path);
        std::filesystem::remove(s.path);
    }
    EXPECT_TRUE(standins_->Calls().empty());
}

// With no file anywhere, IntroPIDF runs the DataPromote script, which creates the file in the
// configured directory; that file is parsed and becomes the path in use.
TEST_F(PidfLocateTest, OffLineFileIsPromoted) {
    Make();
    StdoutCapture capture;
    const int index = IntroPIDF(key_, nullptr);
    const std::string out = capture.Finish();
    EXPECT_GE(index, 0);
    EXPECT_TRUE(std::filesystem::exists(Configured()));
    EXPECT_EQ(std::string(CurrentPidfPath()), Configured());
    auto calls = standins_->Calls();
    ASSERT_EQ(calls.size(), 1u);
    // The script's arguments are checked by position, so at least eight are required before
    // indexing 2 and 7.
    ASSERT_GE(calls[0].size(), 8u);
    EXPECT_EQ(calls[0][2], "P") << "file type of a PIDF";
    EXPECT_EQ(calls[0][7], "ABC");
    // The stand-in's file is no PIDF: one parse message, and the items are missing.
    EXPECT_NE(out.find("\nError in " + Configured() + ": Line 1 : syntax error"), std::string::npos)
        << out;
    // A parse error still leaves the entry loaded, only without values, so item 24 of section 1
    // answers the missing-item code -593 rather than a no-file code.
    EXPECT_EQ(PidfEntryStateForTesting(index), PIDF_LOADED);
    int32_t n = 0;
    EXPECT_EQ(ReadPidf(key_, "", 1, -1, -1, 24, &n), -593);
}

// With behaviour_.failServers set before Make, the promotion fails and IntroPIDF names the
// configured path as off-line.
TEST_F(PidfLocateTest, FileThatCannotBePromoted) {
    behaviour_.failServers = {"net"};
    Make();
    StdoutCapture capture;
    EXPECT_EQ(IntroPIDF(key_, nullptr), PIDF_NO_FILE);
    EXPECT_NE(capture.Finish().find(Configured() + " : Is off-line, and can't be promoted.\n"),
              std::string::npos);
    EXPECT_EQ(standins_->Calls().size(), 1u);
    // The entry stays failed: no second promotion, the items are missing.
    int32_t n = 0;
    EXPECT_EQ(ReadPidf(key_, "", 1, -1, -1, 24, &n), -593);
    EXPECT_EQ(standins_->Calls().size(), 1u);
}

// HomeCopy is under the fixture's home directory, so that file exists; with HOME empty it is no
// candidate, and the configured file's version 3 wins over the copy's 1.
TEST_F(PidfLocateTest, EmptyHomeSkipsTheHomeCandidates) {
    Make();
    PidfWriter("ABC").Float("version", 1.0f).Write(HomeCopy());
    PidfWriter("ABC").Float("version", 3.0f).Write(Configured());
    ScopedEnv no_home("HOME", "");
    EXPECT_EQ(Version(key_), 3.0f);
}

// A 40-character virtual name and a 30-character mission name; the second read, with both files
// present, also shows the home copy still comes before the home tree.
TEST_F(PidfFixture, LongSourceNamesAreUsedWhole) {
    // Names longer than the catalogue's name buffers (24 and 33 characters) still find their
    // PIDF: the candidates are built from the whole names, never from cut ones.
    const std::string mission(30, 'm');
    const std::string virt = "V" + std::string(39, 'v');
    CataloguedSource::Options options;
    options.names = {"P", mission, "E", "I", virt};
    source_.reset();  // the fixture's source gives up the configuration first
    source_ = std::make_unique<CataloguedSource>(options);
    // Every later read uses key_, so it must be the new source's key; a zero key stops the test.
    key_ = source_->key();
    ASSERT_NE(key_, 0u);
    const std::string tree = home_.path() + "/SCF/P/" + mission + "/E/I/" + virt + ".pidf.v2";
    const std::string copy = home_.path() + "/SCF/" + virt + ".pidf.v2";
    PidfWriter(virt).Float("version", 2.0f).Write(tree);
    EXPECT_EQ(Version(key_), 2.0f);
    EXPECT_EQ(std::string(CurrentPidfPath()), tree);
    // The copy is written after the tree was found, so the cache is reset to search afresh.
    PidfResetForTesting();
    PidfWriter(virt).Float("version", 1.0f).Write(copy);
    EXPECT_EQ(Version(key_), 1.0f);
    EXPECT_EQ(std::string(CurrentPidfPath()), copy);
}

// A HOME of 5001 characters makes every home candidate longer than kPidfPathSize; the configured
// file still answers, and the path in use fits the buffer.
TEST_F(PidfLocateTest, OverlongPathsAreNotTried) {
    Make();
    // A home directory too long for any candidate: none is cut and tried, the configured
    // directory still is.
    PidfWriter("ABC").Float("version", 3.0f).Write(Configured());
    ScopedEnv long_home("HOME", "/" + std::string(5000, 'h'));
    EXPECT_EQ(Version(key_), 3.0f);
    EXPECT_LT(std::string(CurrentPidfPath()).size(), kPidfPathSize);
}

// The source is built here rather than by Make because PidfPath must be the 5001-character
// directory instead of pidf_dir_.
TEST_F(PidfLocateTest, OverlongConfiguredPathIsNotPromoted) {
    // A configured directory too long for the path buffer: the cut path is reported, never
    // promoted, and the data key has no PIDF.
    const std::string dir = "/" + std::string(5000, 'p');
    const std::string script = standins_->WriteDataPromote(behaviour_);
    MakeSource([&](ConfigFixture &cfg) {
        cfg.AddItem("PidfPath", {dir})
            .AddItem("DataPromote", {script})
            .SetItem({"P", "M", "E", "I", "ABC"}, "PidfPath", {dir})
            .SetItem({"P"}, "DataPromote", {script});
    });
    StdoutCapture capture;
    EXPECT_EQ(IntroPIDF(key_, nullptr), PIDF_NO_FILE);
    const std::string out = capture.Finish();
    const std::string tail = " : path too long.\n";
    // Guards the substr below, which throws if the output is shorter than the tail.
    ASSERT_GE(out.size(), tail.size()) << out;
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    // rfind from position 0 matches only at the start, so the output must begin with the cut path.
    EXPECT_EQ(out.rfind("/pppp", 0), 0u) << "the cut path is named";
    EXPECT_TRUE(standins_->Calls().empty());
}

// With no PidfPath and no file, the first read gives PIDF_NO_FILE and fails entry 0; every later
// use of the key gets the entry's index or a missing-item code, never PIDF_NO_FILE again.
TEST_F(PidfFixture, NoFileAnywhereIsReportedOnce) {
    int32_t n = 0;
    EXPECT_EQ(ReadPidf(key_, "", 1, -1, -1, 24, &n), PIDF_NO_FILE);
    EXPECT_EQ(PidfEntryStateForTesting(0), PIDF_FAILED);
    // The path named is the last candidate tried (no "PidfPath": the home tree).
    EXPECT_EQ(std::string(CurrentPidfPath()), home_.path() + "/SCF/P/M/E/I/ABC.pidf.v2");
    // The failed entry is found again and its index 0 is returned.
    EXPECT_EQ(IntroPIDF(key_, nullptr), 0);
    EXPECT_EQ(ReadPidf(key_, "", 1, -1, -1, 24, &n), -593);
    EXPECT_EQ(ReadPidf(key_, "", -1, -1, -1, 0, &n), -550);
    // A file that appears later is not looked for again.
    PidfWriter("ABC").Float("version", 1.0f).Write(HomeCopy());
    EXPECT_EQ(ReadPidf(key_, "", -1, -1, -1, 0, &n), -550);
    EXPECT_EQ(PidfEntryCountForTesting(), 1);
}

// 0x7fffffff is a key the catalogue does not name; the home copy of ABC exists but is not found
// for it.
TEST_F(PidfFixture, KeyWithoutNameIsNoFile) {
    const uint32_t unknown = 0x7fffffff;
    PidfWriter("ABC").Float("version", 1.0f).Write(HomeCopy());
    StdoutCapture capture;
    // Preset to a non-empty text so the test sees IntroPIDF overwrite it with an empty name.
    const char *name = "unset";
    EXPECT_EQ(IntroPIDF(unknown, &name), PIDF_NO_FILE);
    EXPECT_EQ(capture.Finish(), "ERROR - can not use this data key!\n");
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(CurrentPidfPath(), "");
    int32_t n = 0;
    EXPECT_EQ(ReadPidf(unknown, "", -1, -1, -1, 0, &n), -550);
}

// After a first parse a group list is built and a value set; each edit, to a newer or to an older
// time, must reparse and drop both, still with one entry.
TEST_F(PidfFixture, ChangedFileIsParsedAgain) {
    PidfWriter w("ABC");
    w.Float("version", 1.0f).Int("num_sensors", 1).Int("Sensor0.group_num", 3);
    w.Counts(false).Write(HomeCopy());
    // 2000000000 seconds lies above the second edit's 1000000000, so that edit goes back in time
    // and shows that any different time counts as a change, not only a later one.
    SetModificationTime(HomeCopy(), 2000000000);
    EXPECT_EQ(Version(key_), 1.0f);
    int32_t count = 0;
    // Asking the size of group 3 stores its list, which item 43 then reads back.
    ASSERT_EQ(ReadPidf(key_, "", 101, 3, -1, 26, &count), 1);
    ASSERT_EQ(SetPidfValue(key_, "extra", 42), 1);
    std::vector<int32_t> list;
    ASSERT_EQ(PidfReadInts(key_, 101, 3, -1, 43, &list), 1);

    struct Edit {
        const char *what;
        time_t mtime;
        float version;
    } edits[] = {
        {"newer time", 2000000100, 2.0f},
        {"restored with an older time", 1000000000, 3.0f},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.what);
        PidfWriter("ABC").Float("version", e.version).Write(HomeCopy());
        SetModificationTime(HomeCopy(), e.mtime);
        EXPECT_EQ(Version(key_), e.version);
        // -549 is what item 43 answers for a group whose list was never stored (see
        // GroupListIsStoredOnceWhole).
        EXPECT_EQ(PidfReadInts(key_, 101, 3, -1, 43, &list), -549) << "generated list is gone";
        PidfValue *values = nullptr;
        EXPECT_EQ(FindPidfValues(0, "v2_ABC.extra", &values), nullptr);
        EXPECT_EQ(PidfEntryCountForTesting(), 1);
    }
    // An edit with the same time as the parsed file is not a change.
    PidfWriter("ABC").Float("version", 9.0f).Write(HomeCopy());
    SetModificationTime(HomeCopy(), 1000000000);
    EXPECT_EQ(Version(key_), 3.0f);
}

// After the removal the next read checks the file, finds it gone and fails the entry with
// PIDF_NO_FILE; from then on the key answers missing-item codes such as -550.
TEST_F(PidfFixture, DeletedFileFailsTheEntry) {
    PidfWriter("ABC").Float("version", 1.0f).Write(HomeCopy());
    EXPECT_EQ(Version(key_), 1.0f);
    std::filesystem::remove(HomeCopy());
    int32_t n = 0;
    EXPECT_EQ(ReadPidf(key_, "", -1, -1, -1, 0, &n), PIDF_NO_FILE);
    EXPECT_EQ(PidfEntryStateForTesting(0), PIDF_FAILED);
    EXPECT_EQ(ReadPidf(key_, "", -1, -1, -1, 0, &n), -550);
}

TEST_F(PidfFixture, ParseErrorGivesOneMessageAndNoValues) {
    WriteFile(HomeCopy(), "PIDF v2_ABC {\n  INT a = 1;\n  INT b = ;\n}\n");
    StdoutCapture capture;
    int32_t n = 0;
    EXPECT_EQ(ReadPidf(key_, "", -1, -1, -1, 0, &n), -550);
    // Item 7, data_type_mask, answers its missing code -511.
    EXPECT_EQ(ReadPidf(key_, "", -1, -1, -1, 7, &n), -511);
    EXPECT_EQ(capture.Finish(), "\nError in " + HomeCopy() +
                                    ": Line 3 : syntax error at ';'\n\nFix PIDF before "
                                    "continuing...\n");
    EXPECT_EQ(PidfEntryStateForTesting(0), PIDF_LOADED);
    PidfValue *values = nullptr;
    EXPECT_EQ(FindPidfValues(0, "v2_ABC.a", &values), nullptr);
}

TEST_F(PidfFixture, TwoBlocksKeepTheLastCompleted) {
    WriteFile(HomeCopy(),
              "PIDF v2_ABC {\n  FLOAT version = 1.0;\n  INT first = 1;\n}\n"
              "PIDF v2_ABC {\n  FLOAT version = 2.0;\n}\n");
    StdoutCapture capture;
    EXPECT_EQ(Version(key_), 2.0f);
    const std::string out = capture.Finish();
    EXPECT_NE(out.find(": Line 5 : syntax error at 'PIDF'"), std::string::npos) << out;
    PidfValue *values = nullptr;
    EXPECT_EQ(FindPidfValues(0, "v2_ABC.first", &values), nullptr);
}

// FindPidfValues appends the named member's values to the list passed in and returns its head, or
// nullptr for an unknown name or entry index; the walk then shows kinds 1 int, 2 text, 3 char and
// 0 float.
TEST_F(PidfFixture, ValueListsAndSetValues) {
    PidfWriter w("ABC");
    w.Ints("list", {4, 5}).String("text", "hello").Char("letter", 'q').Float("real", 1.5f);
    w.Write(HomeCopy());
    const char *name = nullptr;
    const int index = IntroPIDF(key_, &name);
    ASSERT_EQ(index, 0);
    EXPECT_STREQ(name, "ABC");
    // SetPidfValue adds 6 to the same member, after the file's 4 and 5.
    ASSERT_EQ(SetPidfValue(key_, "list", 6), 1);

    PidfValue *list = nullptr;
    ASSERT_EQ(FindPidfValues(index, "v2_ABC.list", &list), list);
    ASSERT_NE(list, nullptr);
    PidfValue *head = list;
    ASSERT_EQ(FindPidfValues(index, "v2_ABC.text", &list), head) << "appended at the end";
    ASSERT_NE(FindPidfValues(index, "v2_ABC.letter", &list), nullptr);
    ASSERT_NE(FindPidfValues(index, "v2_ABC.real", &list), nullptr);
    EXPECT_EQ(FindPidfValues(index, "v2_ABC.none", &list), nullptr);
    EXPECT_EQ(FindPidfValues(index + 1, "v2_ABC.list", &list), nullptr);

    std::vector<PidfValue> seen;
    for (PidfValue *v = list; v; v = v->next)
        seen.push_back(*v);
    // Three ints (two from the file, one set), then a text, a char and a float.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].kind, 1);
    EXPECT_EQ(seen[0].value.i, 4);
    EXPECT_EQ(seen[1].value.i, 5);
    EXPECT_EQ(seen[2].value.i, 6) << "a set value follows the file's";
    EXPECT_EQ(seen[3].kind, 2);
    EXPECT_STREQ(seen[3].value.text, "hello");
    EXPECT_EQ(seen[4].kind, 3);
    EXPECT_EQ(seen[4].value.c, 'q');
    EXPECT_EQ(seen[5].kind, 0);
    EXPECT_FLOAT_EQ(seen[5].value.f, 1.5f);
    // FreePidfValues releases the whole chain and sets the caller's pointer to nullptr.
    FreePidfValues(&list);
    EXPECT_EQ(list, nullptr);
}

// Slots that a file declares without values cost nothing: a short file declaring billions of
// slots loads, the values it gives keep their positions, and a list longer than any answer can
// be is not handed out.
TEST_F(PidfFixture, DeclaredSlotsCostNothing) {
    // Sensor0 declares 4 slots and gives 2 values, read back as {0, 0, 7, 8}; Sensor1 declares
    // 0x7fffffff slots and gives one; four junk members declare 1048576 slots each.
    PidfWriter w("ABC");
    w.Int("num_sensors", 2).Int("Sensor0.num_units", 4).Int("Sensor1.num_units", 2);
    w.Raw("Sensor0.unit_number", "INT unit_number[4] = {7, 8}");
    w.Raw("Sensor1.unit_number", "INT unit_number[0x7fffffff] = {9}");
    for (int i = 0; i < 4; ++i)
        w.Raw("junk" + std::to_string(i), "INT junk" + std::to_string(i) + "[1048576] = {1}");
    w.Counts(false).Write(HomeCopy());
    // Captures the warning printed for Sensor1's list so it stays out of the test output.
    StdoutCapture quiet;  // the "(too big)" warning
    int32_t n = 0;
    EXPECT_EQ(PidfReadInt(key_, PIDF_SENSOR, -1, -1, PIDF_NUM_ENTRIES, &n), 1);
    EXPECT_EQ(n, 2);
    std::vector<int32_t> units;
    EXPECT_EQ(PidfReadInts(key_, PIDF_SENSOR, 0, -1, PIDF_UNIT_NUMBERS, &units), 1);
    EXPECT_EQ(units, (std::vector<int32_t>{0, 0, 7, 8}));
    // The 0x7fffffff-slot list is refused with -558 and the vector is left empty.
    EXPECT_EQ(PidfReadInts(key_, PIDF_SENSOR, 1, -1, PIDF_UNIT_NUMBERS, &units), -558);
    EXPECT_TRUE(units.empty());
    int32_t table[2] = {-1, -1};
    // The same refusal through ReadPidf leaves the caller's table untouched.
    EXPECT_EQ(ReadPidf(key_, "", PIDF_SENSOR, 1, -1, PIDF_UNIT_NUMBERS, table), -558);
    EXPECT_EQ(table[0], -1);
    PidfValue *values = nullptr;
    EXPECT_EQ(FindPidfValues(0, "v2_ABC.Sensor1.unit_number", &values), nullptr);
    EXPECT_EQ(values, nullptr);
    quiet.Finish();
}

// A FIFO, a device or a directory where the PIDF is looked for is no PIDF: the look-up fails at
// once (a FIFO without a writer would block it, a device would never end).
TEST_F(PidfFixture, OnlyRegularFilesAreRead) {
    // Each case puts something other than a regular file at the home copy's path.
    struct Case {
        const char *what;
        std::function<void(const std::string &)> make;
    } cases[] = {
        {"fifo", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"device", [](const std::string &p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"directory", [](const std::string &p) { std::filesystem::create_directory(p); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a reset cache; remove_all also clears the directory left by the
        // previous case.
        PidfResetForTesting();
        std::filesystem::remove_all(HomeCopy());
        // The home copy lies in the SCF directory, which is created in case nothing has made it
        // yet.
        std::filesystem::create_directories(home_.path() + "/SCF");
        c.make(HomeCopy());
        int32_t n = 0;
        EXPECT_EQ(ReadPidf(key_, "", -1, -1, -1, 0, &n), PIDF_NO_FILE);
        EXPECT_EQ(PidfEntryStateForTesting(0), PIDF_FAILED);
    }
    std::filesystem::remove_all(HomeCopy());
}

TEST_F(PidfFixture, EntriesPerDataKey) {
    // A second source whose virtual instrument has the same name reads the same home copy into
    // an entry of its own.
    source_.reset();
    MakeSource([](ConfigFixture &cfg) { cfg.AddSource({"P", "M", "E", "J", "ABC"}); });
    // AddHierarchy gives the second source its own key, which must differ from key_ so that the
    // two entries can be told apart.
    const uint32_t second = source_->catalogue().AddHierarchy("P", "M", "E", "J", "ABC");
    ASSERT_NE(second, key_);
    PidfWriter("ABC").Float("version", 1.0f).Write(HomeCopy());
    EXPECT_STREQ(CurrentPidfPath(), "");
    EXPECT_EQ(IntroPIDF(key_, nullptr), 0);
    EXPECT_EQ(IntroPIDF(second, nullptr), 1);
    EXPECT_EQ(PidfEntryCountForTesting(), 2);
    // Removing key_'s entry moves second's entry from index 1 to 0.
    ClearPidfEntry(0);
    EXPECT_EQ(PidfEntryCountForTesting(), 1);
    EXPECT_EQ(IntroPIDF(second, nullptr), 0) << "later entries move down";
    FreeAllPidf();
    EXPECT_EQ(PidfEntryCountForTesting(), 0);
}

}  // namespace
}  // namespace pallasite::testing

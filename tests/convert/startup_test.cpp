// The program's start-up as a user meets it: the real executable run as a child process, its
// messages on standard output and standard error, and its exit status.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_output.h"
#include "config_fixture.h"
#include "convert/orve_source.h"
#include "convert/pallasitedata.h"
#include "convert/startup.h"
#include "golden_document.h"
#include "test_env.h"

namespace {

using pallasite::testing::ConfigFixture;
using pallasite::testing::GoldenDocumentText;
using pallasite::testing::PathExists;
using pallasite::testing::ProgramOutput;
using pallasite::testing::RunProgram;
using pallasite::testing::ScopedEnv;
using pallasite::testing::TempDirectory;
using pallasite::testing::ReadFile;
using pallasite::testing::WriteFile;

// Without "-FName" the program opens its window; these tests give it no display.
const char kNoDisplay[] = "Error: Can't open display: \n";

// The golden document without its item: set-up reads it, and the conversion then refuses it at
// once with its first check (-2001), which shows that the run was reached.
std::string ItemlessDocument() {
    std::string text = GoldenDocumentText();
    const size_t from = text.find("NUM_SOURCES_DEFINED 1\n");
    const std::string end = "END_ATTRIBUTES\n";
    text.replace(from, text.find(end) + end.size() - from, "NUM_SOURCES_DEFINED 0\n");
    return text;
}

// What the conversion of an itemless document prints (the file's base name leads).
std::string NoItems(const std::string &name) {
    return name + "  create_PDS_data(): No data items to process.\n\n";
}
const char kStartAfterStop[] =
    "The modification to the time parameters results in a start time >= stop time error "
    "condition.\n";

// A document text with another text in place of `from`.
std::string With(std::string text, const std::string &from, const std::string &to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// The program with a small configuration, the own catalogue store and a working directory of
// its own.
class StartupTest : public ::testing::Test {
  protected:
    StartupTest() {
        // The golden document's source is P/M/E/I/ABC.
        config_.AddSource({"P", "M", "E", "I", "V"})
            .AddSource({"P", "M", "E", "I", "ABC"})
            .AddItem("PidfPath", {"pidf"})
            .SetItem({"P"}, "PidfPath", {"pidf"})
            .SetQuarnCfg("QUARN_DB_NAME", "orve");
        config_.Write();
    }

    ProgramOutput Run(const std::vector<std::string> &options) {
        std::vector<std::string> args{"pallasite"};
        args.insert(args.end(), options.begin(), options.end());
        return RunProgram(PALLASITE_PROGRAM, args, work_.path());
    }

    ConfigFixture config_;
    ScopedEnv home_{"QUARN_HOME", config_.home()};
    ScopedEnv configDir_{"QUARN_CONFIG", config_.configDir()};
    ScopedEnv dbType_{"QUARN_DB_TYPE", std::nullopt};
    ScopedEnv ghome_{"Nalo_GHOME", std::nullopt};
    ScopedEnv display_{"DISPLAY", std::nullopt};
    TempDirectory work_;
};

struct CommandCase {
    std::vector<std::string> options;
    int status;
    std::string out;
    std::string err = "";
};

TEST_F(StartupTest, CommandLineTable) {
    WriteFile(work_.file("doc.PLX"), "");
    WriteFile(work_.file("run.ans.bak"), "");
    const CommandCase cases[] = {
        // An invalid time ends the program at once with status 1, in either mode.
        {{"-BTime", "2005/100:10:20"}, 1, "\n Invalid time: 2005/100:10:20   Aborting...\n"},
        {{"-FName", "doc", "-ETime", "2005/100"}, 1, "\n Invalid time: 2005/100   Aborting...\n"},
        // A second of day past 2^31 - 1 (36000 + 2147483647) is no time either.
        {{"-FName", "doc", "-BTime", "2026/045:10:00:2147483647"},
         1,
         "\n Invalid time: 2026/045:10:00:2147483647   Aborting...\n"},
        // A year or a day outside 0 to 32767 is no time: 67562 = 2^16 + 2026 does not wrap.
        {{"-FName", "doc", "-BTime", "67562/045:10:00:00"},
         1,
         "\n Invalid time: 67562/045:10:00:00   Aborting...\n"},
        {{"-FName", "doc", "-ETime", "2026/65581:10:00:00"},
         1,
         "\n Invalid time: 2026/65581:10:00:00   Aborting...\n"},
        // Without "-FName" the program opens its window (here without a display).
        {{}, 1, "", kNoDisplay},
        {{"-FName"}, 1, "\n No value for -FName.  Argument ignored.\n", kNoDisplay},
        {{"-x", "-W", "0"},
         1,
         "\n The following command is invalid and is ignored:  -x\n"
         "\n Width of 0 is invalid.  Width argument ignored.\n",
         kNoDisplay},
        // The name is given without ".PLX"; a name with it is looked for with a second one.
        {{"-FName", "missing"}, 255, "Can't open the file missing.PLX\n"},
        {{"-FName", "doc.PLX"}, 255, "Can't open the file doc.PLX.PLX\n"},
        // Only a name that ends in ".ans" is an answer file.
        {{"-FName", "run.ans.bak"}, 255, "Can't open the file run.ans.bak.PLX\n"},
        {{"-FName", "gone.ans"}, 255, "Can't open the file gone.ans\n"},
    };
    for (const CommandCase &c : cases) {
        std::string trace;
        for (const std::string &o : c.options)
            trace += o + " ";
        SCOPED_TRACE(trace);
        const ProgramOutput run = Run(c.options);
        EXPECT_EQ(run.exitStatus, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_TRUE(PathExists(work_.file("run.ans.bak")));
    EXPECT_TRUE(PathExists(work_.file("doc.PLX")));
}

TEST_F(StartupTest, BatchRunReadsTheDocumentThenTellsTheUnusedOptions) {
    WriteFile(work_.file("doc.PLX"), ItemlessDocument());
    const CommandCase cases[] = {
        // Nothing unused, no override: the document is read and handed to the conversion.
        {{"-FName", "doc"}, 255, NoItems("doc.PLX")},
        // A width below 1 is reported while parsing and then counts as not given; a group of 0
        // is given.
        {{"-FName", "doc", "-G", "0", "-W", "0", "-H", "5", "-OName", "o"},
         255,
         "\n Width of 0 is invalid.  Width argument ignored.\n"
         "-G argument is unused by this application.\n"
         "-H argument is unused by this application.\n"
         "-OName argument is unused by this application.\n" +
             NoItems("doc.PLX")},
        {{"-OName", "o", "-W", "640", "-FName", "doc"},
         255,
         "-W argument is unused by this application.\n"
         "-OName argument is unused by this application.\n" +
             NoItems("doc.PLX")},
    };
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.out);
        const ProgramOutput run = Run(c.options);
        EXPECT_EQ(run.exitStatus, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
    // A colour table given while Nalo_GHOME is unset is dropped, so no notice follows for it.
    const ProgramOutput dropped = Run({"-CTbl", "rainbow", "-FName", "doc"});
    EXPECT_EQ(dropped.exitStatus, 255);
    EXPECT_EQ(dropped.out, NoItems("doc.PLX"));
    EXPECT_EQ(dropped.err, "Nalo_GHOME not found in environment!\n");

    ScopedEnv ghome("Nalo_GHOME", work_.path());
    const ProgramOutput run = Run({"-CTbl", "rainbow", "-G", "2", "-FName", "doc"});
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(run.out,
              "-CTbl argument is unused by this application.\n"
              "-G argument is unused by this application.\n" +
                  NoItems("doc.PLX"));
}

// The golden document runs from 2007/045 05:00:00 and 250 microseconds to 2007/046 06:30:15.
// Set-up refuses overrides that put the start at or after the stop; otherwise the conversion
// is reached.
TEST_F(StartupTest, TimeOverridesAreCheckedAgainstTheDocument) {
    WriteFile(work_.file("doc.PLX"), ItemlessDocument());
    const std::string reached = NoItems("doc.PLX");
    const CommandCase cases[] = {
        {{"-FName", "doc", "-ETime", "2007/045:04:00:00"}, 255, kStartAfterStop},
        // Equal start and stop count as start >= stop.
        {{"-FName", "doc", "-BTime", "2007/046:06:30:15"}, 255, kStartAfterStop},
        {{"-FName", "doc", "-BTime", "2007/046:06:30:14.999"}, 255, reached},
        // The residuals decide at the same second: the start's 250 us against the stop's.
        {{"-FName", "doc", "-ETime", "2007/045:05:00:00"}, 255, kStartAfterStop},
        {{"-FName", "doc", "-ETime", "2007/045:05:00:00.001"}, 255, reached},
        {{"-FName", "doc", "-BTime", "2006/001:00:00:00", "-ETime", "2006/001:00:00:00.5"},
         255,
         reached},
        // An hour of 24 or more is a time of a later day, as the run takes it: 045 36:00 is
        // 046 12:00, after 046 10:35; 045 35:00 is 046 11:00, after 046 01:00.
        {{"-FName", "doc", "-BTime", "2007/045:36:00:00", "-ETime", "2007/046:10:35:00"},
         255,
         kStartAfterStop},
        {{"-FName", "doc", "-BTime", "2007/046:01:00:00", "-ETime", "2007/045:35:00:00"},
         255,
         reached},
        // 32767/365 24:00 is 00:00 of year 32768, after the document's stop (2007/046).
        {{"-FName", "doc", "-BTime", "32767/365:24:00:00"}, 255, kStartAfterStop},
    };
    for (const CommandCase &c : cases) {
        std::string trace;
        for (const std::string &o : c.options)
            trace += o + " ";
        SCOPED_TRACE(trace);
        const ProgramOutput run = Run(c.options);
        EXPECT_EQ(run.exitStatus, c.status);
        EXPECT_EQ(run.out, c.out);
    }
    // Without an override the document's times are not checked at all.
    WriteFile(work_.file("late.PLX"), With(ItemlessDocument(), "START_TIME 2007045 05 00 00 18000",
                                           "START_TIME 2007050 05 00 00 18000"));
    EXPECT_EQ(Run({"-FName", "late"}).out, NoItems("late.PLX"));
    EXPECT_EQ(Run({"-FName", "late", "-G", "1"}).out,
              "-G argument is unused by this application.\n" + NoItems("late.PLX"));
    EXPECT_EQ(Run({"-FName", "late", "-BTime", "2007/044:00:00:00"}).out, NoItems("late.PLX"));
}

// An answer file is read and deleted; one that cannot be read ends the run like a file that
// cannot be opened, and stays for a look.
TEST_F(StartupTest, AnswerFileIsDeletedOnceReadWhole) {
    const std::string answer = work_.file("PLX_12.ans");
    WriteFile(answer, ItemlessDocument());
    ProgramOutput run = Run({"-FName", answer});
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(run.out, NoItems("PLX_12.ans"));
    EXPECT_FALSE(PathExists(answer));

    const std::string damaged = With(GoldenDocumentText(), "NUM_SOURCES_DEFINED 1\n", "");
    WriteFile(answer, damaged);
    run = Run({"-FName", answer});
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(run.out.rfind(answer + ":", 0), 0u) << run.out;
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
    EXPECT_EQ(ReadFile(answer), damaged);
}

// A document cut short is refused with the reader's "file:line: what", before any notice.
TEST_F(StartupTest, DamagedDocumentEndsTheBatchRun) {
    const std::string text = GoldenDocumentText();
    WriteFile(work_.file("cut.PLX"), text.substr(0, text.find("END_PDS")));
    const ProgramOutput run = Run({"-FName", "cut", "-G", "1", "-BTime", "2007/001:00:00:00"});
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(run.out.rfind("cut.PLX:", 0), 0u) << run.out;
    EXPECT_EQ(run.out.find("unused"), std::string::npos) << run.out;
}

TEST_F(StartupTest, ColourTableWithoutNaloGhomeIsReportedOnStandardError) {
    const ProgramOutput run = Run({"-CTbl", "rainbow"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "Nalo_GHOME not found in environment!\n" + std::string(kNoDisplay));
    EXPECT_EQ(run.out, "");
}

// The configuration is loaded before the command line is looked at: without it the program ends
// with status 2 whatever the options say.
TEST_F(StartupTest, MissingConfigurationEndsBeforeTheCommandLine) {
    TempDirectory empty;
    ScopedEnv home("QUARN_HOME", empty.path());
    ScopedEnv configDir("QUARN_CONFIG", std::nullopt);
    const ProgramOutput run = Run({"-BTime", "bad", "-FName", "doc"});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Cannot read PROJECTS configuration [NULL]\nIs QUARN_HOME set?\n");
}

}  // namespace

namespace {

// batch_setup in the test process: what the document holds afterwards.
TEST(BatchSetupTest, FillsTheDocumentAndAppliesTheOverrides) {
    ConfigFixture config;
    config.AddSource({"P", "M", "E", "I", "ABC"})
        .AddItem("PidfPath", {"pidf"})
        .SetItem({"P"}, "PidfPath", {"pidf"});
    config.Load();
    const std::string doc = config.file("work/doc");
    WriteFile(doc + ".PLX", GoldenDocumentText());

    ArgInfo args;
    args.fileName = doc;
    args.beginText = "2007/044:01:01:01.005";
    ASSERT_TRUE(ArgTimeFromText(args.beginText->c_str(), &args.begin));
    Pallasitedata document;
    batch_setup(&args, &document);

    EXPECT_EQ(std::string(document.path()), doc + ".PLX");
    EXPECT_EQ(document.itemCount(), 1);
    const OrveTime &time = *document.timeRecord();
    EXPECT_EQ(time.startYear, 2007);
    EXPECT_EQ(time.startDay, 44);
    EXPECT_EQ(time.slots[kTimeStart].value, 3661);
    EXPECT_STREQ(time.slots[kTimeStart].text, "2007044 01 01 01");
    EXPECT_EQ(time.slots[kTimeStartResidualUnit].value, kResidualNanoseconds);
    EXPECT_EQ(OrveTimeStartResidual(&time), 5000000);
    // The stop is the document's.
    EXPECT_EQ(time.stopYear, 2007);
    EXPECT_EQ(time.stopDay, 46);
    EXPECT_EQ(time.slots[kTimeStop].value, 23415);
    EXPECT_STREQ(time.slots[kTimeStop].text, "2007046 06 30 15");
}

// Without a file name there is nothing to set up (main only calls it with one).
TEST(BatchSetupTest, NoFileNameEndsTheProcess) {
    const pallasite::testing::ChildOutput child = pallasite::testing::RunInChild([] {
        ArgInfo args;
        Pallasitedata document;
        batch_setup(&args, &document);
        return 0;
    });
    EXPECT_EQ(child.exitStatus, 255);
    EXPECT_EQ(child.out, "The filename must be specified using the -FName tag.\n");
}

struct TimeOrder {
    int startYear, startDay, startSecond, startUnit, startResidual;
    int stopYear, stopDay, stopSecond, stopUnit, stopResidual;
    int expected;  // chk_new_times
};

TEST(ChkNewTimesTest, ComparesYearDaySecondResidualInTurn) {
    const TimeOrder cases[] = {
        {2007, 45, 100, 0, 0, 2007, 45, 100, 0, 0, 1},       // equal
        {2006, 365, 86399, 0, 0, 2007, 1, 0, 0, 0, 0},       // the year decides first
        {2008, 1, 0, 0, 0, 2007, 365, 86399, 0, 0, 1},
        {2007, 45, 86399, 0, 0, 2007, 46, 0, 0, 0, 0},       // then the day
        {2007, 45, 99, 0, 999999, 2007, 45, 100, 0, 0, 0},   // then the second
        {2007, 45, 100, 1, 1, 2007, 45, 100, 0, 999, 1},     // residuals in nanoseconds
        {2007, 45, 100, 2, 1, 2007, 45, 100, 1, 1001, 0},
        // Normalised as the run takes them: day 44 at 36:00 (129600) is day 45 12:00, after
        // day 45 10:35 (38100); day 44 at 35:00 (126000) is day 45 11:00, after 10:00 (36000).
        {2026, 44, 129600, 0, 0, 2026, 45, 38100, 0, 0, 1},
        {2026, 45, 36000, 0, 0, 2026, 44, 126000, 0, 0, 0},
        // 86400 is 00:00 of the next day: equal to it.
        {2026, 45, 86400, 0, 0, 2026, 46, 0, 0, 0, 1},
        {2026, 365, 86400, 0, 0, 2027, 1, 1, 0, 0, 0},
        // Carried past the last day of year 32767 (not a leap year: 365 days), a time is one of
        // year 32768, not of year -32768: 32767/365 at 24:00 (86400) is 32768/001 00:00, after
        // 12:00 (43200) of the day before and after 2007; 32767/365 at 25:00 (90000) is
        // 32768/001 01:00, after 32767/365 12:00. Carried back before year 0, it is year -1:
        // second -1 of 0/001 is -1/365 23:59:59, before 0/001 00:00.
        {32767, 365, 86400, 0, 0, 32767, 365, 43200, 0, 0, 1},
        {32767, 365, 86400, 0, 0, 2007, 46, 23415, 0, 0, 1},
        {32767, 365, 43200, 0, 0, 32767, 365, 90000, 0, 0, 0},
        {0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 1},
    };
    for (const TimeOrder &c : cases) {
        std::unique_ptr<OrveTime, void (*)(OrveTime *)> time(OrveTimeCreate(), &OrveTimeFree);
        OrveTimeSetStart(time.get(), c.startYear, c.startDay, c.startSecond);
        OrveTimeSetStartResidual(time.get(), c.startUnit, c.startResidual);
        OrveTimeSetStop(time.get(), c.stopYear, c.stopDay, c.stopSecond);
        OrveTimeSetStopResidual(time.get(), c.stopUnit, c.stopResidual);
        EXPECT_EQ(chk_new_times(time.get()), c.expected)
            << c.startYear << "/" << c.startDay << " " << c.startSecond << " vs " << c.stopYear
            << "/" << c.stopDay << " " << c.stopSecond;
    }
}

// A name too long for programPath is not kept cut (a cut path could name another program).
TEST(ProgramPathTest, KeepsTheWholeNameOrNothing) {
    SetProgramPath("/usr/local/bin/pallasite");
    EXPECT_STREQ(programPath, "/usr/local/bin/pallasite");
    const std::string fits(kProgramPathSize - 1, 'p');
    SetProgramPath(fits.c_str());
    EXPECT_EQ(programPath, fits);
    SetProgramPath((fits + "p").c_str());
    EXPECT_STREQ(programPath, "");
}

}  // namespace

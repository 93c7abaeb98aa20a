// The program's start-up as a user meets it: the real executable run as a child process, its
// messages on standard output and standard error, and its exit status.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "child_output.h"
#include "convert/startup.h"
#include "config_fixture.h"
#include "test_env.h"

namespace {

using pallasite::testing::ConfigFixture;
using pallasite::testing::PathExists;
using pallasite::testing::ProgramOutput;
using pallasite::testing::RunProgram;
using pallasite::testing::ScopedEnv;
using pallasite::testing::TempDirectory;
using pallasite::testing::WriteFile;

const char kNoWindow[] =
    "\n The window is not available in this build.  Start the program with -FName <document> for "
    "a batch run.\n";

// The program with a small configuration, the own catalogue store and a working directory of
// its own.
class StartupTest : public ::testing::Test {
  protected:
    StartupTest() {
        config_.AddSource({"P", "M", "E", "I", "V"})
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
    TempDirectory work_;
};

struct CommandCase {
    std::vector<std::string> options;
    int status;
    std::string out;
};

TEST_F(StartupTest, CommandLineTable) {
    WriteFile(work_.file("doc.PLX"), "");
    WriteFile(work_.file("run.ans.bak"), "");
    const CommandCase cases[] = {
        // An invalid time ends the program at once with status 1, in either mode.
        {{"-BTime", "2005/100:10:20"}, 1, "\n Invalid time: 2005/100:10:20   Aborting...\n"},
        {{"-FName", "doc", "-ETime", "2005/100"}, 1, "\n Invalid time: 2005/100   Aborting...\n"},
        // Without "-FName" the program would open its window.
        {{}, 4, kNoWindow},
        {{"-FName"}, 4, "\n No value for -FName.  Argument ignored.\n" + std::string(kNoWindow)},
        {{"-x", "-W", "0"},
         4,
         "\n The following command is invalid and is ignored:  -x\n"
         "\n Width of 0 is invalid.  Width argument ignored.\n" +
             std::string(kNoWindow)},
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
        EXPECT_EQ(run.err, "");
    }
    EXPECT_TRUE(PathExists(work_.file("run.ans.bak")));
    EXPECT_TRUE(PathExists(work_.file("doc.PLX")));
}

TEST_F(StartupTest, ColourTableWithoutNaloGhomeIsReportedOnStandardError) {
    const ProgramOutput run = Run({"-CTbl", "rainbow"});
    EXPECT_EQ(run.exitStatus, 4);
    EXPECT_EQ(run.err, "Nalo_GHOME not found in environment!\n");
    EXPECT_EQ(run.out, kNoWindow);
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

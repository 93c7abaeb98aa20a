// `make fuzz` hands FUZZ_JOBS to scripts/fuzz.sh, which runs that many fuzz targets at a time:
// the Makefile's command as `make -n` prints it, and the script on a build directory of stand-in
// targets that log when they start and end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "child_output.h"
#include "test_env.h"

namespace pallasite::testing {
namespace {

const std::string kSource = PALLASITE_SOURCE_DIR;

// The lines of a text.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    return lines;
}

class FuzzJobsTest : public ::testing::Test {
  protected:
    // `make -n fuzz` with the given variables: the commands it would run. The calling make's
    // flags and the variables' own environment values are kept away from it.
    ProgramOutput MakeFuzz(const std::vector<std::string> &variables) {
        if (std::string(PALLASITE_MAKE).empty() || !PathExists(PALLASITE_MAKE))
            ADD_FAILURE() << "make is needed";
        ScopedEnv flags("MAKEFLAGS", std::nullopt), mflags("MFLAGS", std::nullopt),
            level("MAKELEVEL", std::nullopt), jobs("FUZZ_JOBS", std::nullopt),
            seconds("FUZZ_SECONDS", std::nullopt);
        std::vector<std::string> args = {"make", "-n", "-C", kSource, "fuzz"};
        args.insert(args.end(), variables.begin(), variables.end());
        return RunProgram(PALLASITE_MAKE, args, "", 60);
    }

    // A fuzz build directory whose targets are stand-ins: each appends "start <name>" and
    // "end <name>" to the log and succeeds.
    void StandInTargets(const std::vector<std::string> &names) {
        std::string list;
        for (const std::string &name : names) {
            const std::string path = build_.file("fuzz/fuzz_" + name);
            WriteFile(path, "#!/bin/sh\necho \"start " + name + "\" >> '" + log_ +
                                "'\necho \"end " + name + "\" >> '" + log_ + "'\n");
            ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
            list += name + "\n";
        }
        WriteFile(build_.file("fuzz/targets.txt"), list);
    }

    // scripts/fuzz.sh on the stand-in build, 1 second per target, with the extra arguments.
    ProgramOutput FuzzScript(const std::vector<std::string> &extra) {
        std::vector<std::string> args = {"sh", kSource + "/scripts/fuzz.sh", build_.path(), "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunProgram("/bin/sh", args, "", 60);
    }

    TempDirectory build_;
    const std::string log_ = build_.file("started.log");
};

TEST_F(FuzzJobsTest, MakeFuzzHandsTheJobCountToTheScript) {
    const ProgramOutput given = MakeFuzz({"FUZZ_JOBS=3", "FUZZ_SECONDS=5"});
    ASSERT_EQ(given.exitStatus, 0) << given.err;
    EXPECT_NE(given.out.find("\nsh scripts/fuzz.sh build-fuzz 5 3\n"), std::string::npos)
        << given.out;

    // Unset: one per processor, as nproc counts them.
    const ProgramOutput nproc = RunProgram("/usr/bin/nproc", {"nproc"});
    ASSERT_EQ(nproc.exitStatus, 0);
    const ProgramOutput unset = MakeFuzz({});
    ASSERT_EQ(unset.exitStatus, 0) << unset.err;
    EXPECT_NE(unset.out.find("\nsh scripts/fuzz.sh build-fuzz 60 " + nproc.out), std::string::npos)
        << unset.out;
}

// Three targets: one at a time, each ends before the next starts; two at a time, the third
// starts only after both of the first two have ended.
TEST_F(FuzzJobsTest, TheScriptRunsAtMostTheJobCountAtATime) {
    ASSERT_NO_FATAL_FAILURE(StandInTargets({"t1", "t2", "t3"}));
    const ProgramOutput one = FuzzScript({"1"});
    ASSERT_EQ(one.exitStatus, 0) << one.out << one.err;
    EXPECT_EQ(Lines(ReadFile(log_)), (std::vector<std::string>{"start t1", "end t1", "start t2",
                                                               "end t2", "start t3", "end t3"}));
    for (const char *name : {"t1", "t2", "t3"})
        EXPECT_NE(one.out.find(std::string(name) + " "), std::string::npos) << one.out;

    WriteFile(log_, "");
    const ProgramOutput two = FuzzScript({"2"});
    ASSERT_EQ(two.exitStatus, 0) << two.out << two.err;
    const std::vector<std::string> lines = Lines(ReadFile(log_));
    ASSERT_EQ(lines.size(), 6u);
    auto at = [&](const std::string &line) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == line)
                return static_cast<long>(i);
        ADD_FAILURE() << "no line " << line;
        return -1L;
    };
    for (const char *earlier : {"end t1", "end t2"})
        EXPECT_GT(at("start t3"), at(earlier)) << earlier;
}

// A job count that is not a whole number of 1 or more is refused before any target runs.
TEST_F(FuzzJobsTest, TheScriptRefusesAJobCountBelowOneOrNotANumber) {
    ASSERT_NO_FATAL_FAILURE(StandInTargets({"t1"}));
    for (const char *jobs : {"0", "00", "two", "-1", "2x"}) {
        SCOPED_TRACE(jobs);
        const ProgramOutput run = FuzzScript({jobs});
        EXPECT_EQ(run.exitStatus, 2) << run.out << run.err;
        EXPECT_EQ(run.err,
                  "fuzz.sh: the number of targets at a time must be a whole number of 1 "
                  "or more, not '" +
                      std::string(jobs) + "'\n");
        EXPECT_FALSE(PathExists(log_));
    }
}

}  // namespace
}  // namespace pallasite::testing

/*
 * Tests for RunProgram, RunProgramArgs, ProgramCommandLine and ShellQuote. Each test builds an
 * ArgLogger: a shell script in a temporary directory that logs its argument count and arguments to
 * a file and exits with EXIT_WITH, or 0 when unset. The test then reads the log back to see
 * exactly what the program received. The cases check that arguments pass through without shell
 * interpretation, that program text may carry its own options and environment settings, and that
 * the result is a wait status.
 */
#include "promote/program_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "test_env.h"
#include "util/utilities.h"

namespace {

using pallasite::testing::TempDirectory;
using pallasite::testing::WriteFile;

// A program that writes its argument count and each argument on a line of its own.
class ArgLogger {
  public:
    ArgLogger() {
        // The count goes first so Arguments can tell an empty argument from the end of the log.
        WriteFile(program_,
                  "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; "
                  "done; } > " +
                      log_ + "\nexit ${EXIT_WITH:-0}\n");
        chmod(program_.c_str(), 0755);
    }
    const std::string &program() const { return program_; }
    const std::string &dir() const { return dir_.path(); }
    // The logged arguments (without the count line).
    std::vector<std::string> Arguments() const {
        std::ifstream in(log_);
        std::string line;
        std::vector<std::string> lines;
        if (!std::getline(in, line))
            return lines;
        // Reads exactly the logged count of lines; a missing log gives an empty list.
        const int count = std::stoi(line);
        for (int i = 0; i < count && std::getline(in, line); ++i)
            lines.push_back(line);
        return lines;
    }

  private:
    TempDirectory dir_;
    // dir_ is declared before program_ and log_, so it is built first and its path is ready for
    // these initialisers.
    std::string program_ = dir_.file("log-args.sh");
    std::string log_ = dir_.file("args.log");
};

TEST(RunProgramTest, ArgumentsArriveIntactAndTheBaseNameIsSkipped) {
    ArgLogger logger;
    // This file only appears if the "; touch" argument is run by a shell.
    const std::string marker = logger.dir() + "/injected";
    const std::string longArgument(3000, 'x');
    const std::vector<std::string> tricky = {
        "with blank", "",       "it's", "$HOME",       "a;b",        "; touch " + marker,
        "*",          "\"dq\"", "`id`", "back\\slash", longArgument,
    };
    // "log-args.sh" is the base name, which becomes $0 and is not logged. The list ends with a
    // null pointer cast to const char * so the variadic call sees a pointer-sized terminator.
    ASSERT_EQ(RunProgram(logger.program().c_str(), "log-args.sh", tricky[0].c_str(),
                         tricky[1].c_str(), tricky[2].c_str(), tricky[3].c_str(), tricky[4].c_str(),
                         tricky[5].c_str(), tricky[6].c_str(), tricky[7].c_str(), tricky[8].c_str(),
                         tricky[9].c_str(), tricky[10].c_str(), static_cast<const char *>(nullptr)),
              0);
    EXPECT_EQ(logger.Arguments(), tricky);
    struct stat st;
    EXPECT_NE(stat(marker.c_str(), &st), 0) << "an argument was run by the shell";
}

TEST(RunProgramTest, ProgramTextRunsAsConfiguredWithItsOwnOptions) {
    ArgLogger logger;
    // The program text is split on whitespace, and the double space yields no empty argument.
    ASSERT_EQ(RunProgramArgs((logger.program() + " -v  --fast").c_str(), {"last"}), 0);
    EXPECT_EQ(logger.Arguments(), (std::vector<std::string>{"-v", "--fast", "last"}));
    // The program text is kept as written, and each argument is quoted as one word.
    EXPECT_EQ(ProgramCommandLine("prog -v", {"a b", ""}), "prog -v 'a b' ''");
}

TEST(RunProgramTest, ResultFollowsTheExitStatus) {
    ArgLogger logger;
    EXPECT_EQ(RunProgramArgs(logger.program().c_str(), {}), 0);
    // A leading VAR=value in the program text reaches the program's environment. The result is a
    // wait status, not a bare exit code.
    const int failed = RunProgramArgs(("EXIT_WITH=3 " + logger.program()).c_str(), {"x"});
    ASSERT_TRUE(WIFEXITED(failed));
    EXPECT_EQ(WEXITSTATUS(failed), 3);
    EXPECT_NE(RunProgramArgs((logger.dir() + "/no-such-program").c_str(), {"x"}), 0);
    // A lone null terminator runs the program with no arguments, so the log holds a count of 0.
    EXPECT_EQ(RunProgram(logger.program().c_str(), static_cast<const char *>(nullptr)), 0);
    EXPECT_TRUE(logger.Arguments().empty());
}

TEST(RunProgramTest, ShellQuoteMakesOneWord) {
    const struct {
        const char *text;
        const char *quoted;
    } cases[] = {
        {"", "''"},
        {"plain", "'plain'"},
        {"it's", "'it'\\''s'"},
        {"a b", "'a b'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Single quotes wrap the text, and an embedded quote is closed, escaped and reopened.
        EXPECT_EQ(ShellQuote(c.text), c.quoted);
    }
}

}  // namespace

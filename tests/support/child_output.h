// Test support: runs a function in a forked child with its standard output (and optionally its
// standard error) caught through a pipe, for checking texts that go to stdout; runs a program
// with its two output streams caught apart.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pallasite::testing {

struct ChildOutput {
    int exitStatus = -1;  // the child's exit status; -1 when it did not exit normally
    std::string out;      // what it wrote to standard output (and standard error when merged)
};

// Runs body in a child process; the child ends with body's result as its exit status.
ChildOutput RunInChild(const std::function<int()> &body, bool mergeStderr = false);

struct ProgramOutput {
    int exitStatus = -1;  // the program's exit status; -1 when it did not exit normally
    std::string out;      // standard output
    std::string err;      // standard error
    bool timedOut = false;  // killed at the end of its time
};

// Runs the program at `path` with the arguments `args` (args[0] is the name it is started
// under) in the working directory `workDir` (the current one when empty), with the environment
// of the calling process; waits for it. A program that cannot be started gives status 127. With
// timeoutSeconds > 0 a program still running after that long is killed (timedOut, status -1).
// With a fileSizeLimit the program runs under that limit (RLIMIT_FSIZE, in bytes).
ProgramOutput RunProgram(const std::string &path, const std::vector<std::string> &args,
                         const std::string &workDir = "", int timeoutSeconds = 0,
                         std::optional<uint64_t> fileSizeLimit = std::nullopt);

// Writes at `path` a stand-in for `program` that appends each start's arguments to `log` (a line
// each) and runs the program under the stand-in's own name, so that the runs the program chains
// start the stand-in too; once `log` holds `limit` lines it refuses (exit 3), so that a chain
// that does not end is counted, not run. Any earlier `log` is removed. Returns `path`.
std::string WriteChainStandIn(const std::string &path, const std::string &log,
                              const std::string &program, int limit = 3);

}  // namespace pallasite::testing

// Test support: runs a function in a forked child with its standard output (and optionally its
// standard error) caught through a pipe, for checking texts that go to stdout.
#pragma once

#include <functional>
#include <string>

namespace pallasite::testing {

struct ChildOutput {
    int exitStatus = -1;  // the child's exit status; -1 when it did not exit normally
    std::string out;      // what it wrote to standard output (and standard error when merged)
};

// Runs body in a child process; the child ends with body's result as its exit status.
ChildOutput RunInChild(const std::function<int()> &body, bool mergeStderr = false);

}  // namespace pallasite::testing

// Test support: collects what the code under test writes to standard output (file descriptor 1,
// through stdio or write) while the object lives; StdoutCapture(STDERR_FILENO) does the same for
// standard error.
//
//   StdoutCapture capture;
//   RunSomething();
//   EXPECT_EQ(capture.Finish(), "expected text");
#pragma once

#include <string>

#include "test_env.h"

namespace pallasite::testing {

class StdoutCapture {
  public:
    explicit StdoutCapture(int fd = 1);
    ~StdoutCapture();  // restores standard output if Finish was not called
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;
    // Restores standard output and returns what was written meanwhile.
    std::string Finish();

  private:
    TempDirectory dir_;  // holds the file that standard output goes to
    int fd_;
    int saved_fd_ = -1;
    bool finished_ = false;
};

}  // namespace pallasite::testing

#include "stdout_capture.h"

#include <unistd.h>

#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "test_env.h"

namespace pallasite::testing {

StdoutCapture::StdoutCapture() {
    const char *tmp = std::getenv("PALLASITE_TEST_TMP");
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    std::string pattern = dir + "/stdout-XXXXXX";
    std::filesystem::create_directories(dir);
    int fd = mkstemp(pattern.data());
    path_ = pattern;
    std::fflush(stdout);
    saved_fd_ = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

std::string StdoutCapture::Finish() {
    if (finished_)
        return {};
    finished_ = true;
    std::fflush(stdout);
    dup2(saved_fd_, STDOUT_FILENO);
    close(saved_fd_);
    std::string text = ReadFile(path_);
    unlink(path_.c_str());
    return text;
}

StdoutCapture::~StdoutCapture() {
    Finish();
}

}  // namespace pallasite::testing

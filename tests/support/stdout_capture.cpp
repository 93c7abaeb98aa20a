#include "stdout_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace pallasite::testing {

namespace {
const char kCaptureFile[] = "stdout";
}  // namespace

StdoutCapture::StdoutCapture() {
    const std::string path = dir_.file(kCaptureFile);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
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
    return ReadFile(dir_.file(kCaptureFile));
}

StdoutCapture::~StdoutCapture() {
    Finish();
}

}  // namespace pallasite::testing

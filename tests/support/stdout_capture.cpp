/*
 * Sends the chosen descriptor (standard output by default) into a file in a private temporary
 * directory from construction until Finish or destruction. Finish then puts the saved descriptor
 * back and returns the file's text; later calls return empty.
 */
#include "stdout_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace pallasite::testing {

namespace {
const char kCaptureFile[] = "stdout";
}  // namespace

StdoutCapture::StdoutCapture(int fd_to_catch) : fd_(fd_to_catch) {
    const std::string path = dir_.file(kCaptureFile);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    // Flushing first keeps text buffered before the capture out of the file.
    std::fflush(stdout);
    std::fflush(stderr);
    saved_fd_ = dup(fd_);
    dup2(fd, fd_);
    close(fd);
}

std::string StdoutCapture::Finish() {
    if (finished_)
        return {};
    finished_ = true;
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_fd_, fd_);
    close(saved_fd_);
    return ReadFile(dir_.file(kCaptureFile));
}

StdoutCapture::~StdoutCapture() {
    Finish();
}

}  // namespace pallasite::testing

/*
 * Runs code out of process for tests. RunInChild forks and runs a function with standard output,
 * and optionally standard error, sent into a pipe that the parent drains to end of file.
 * RunProgram forks, sets the working directory and file-size limit, execs a program, and polls its
 * two pipes until both close or the deadline passes. WriteChainStandIn writes a bash script that
 * logs and re-runs a program up to a line limit. Each forking call flushes stdio first and reaps
 * the child with waitpid, retrying on EINTR.
 */
#include "child_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "test_env.h"

namespace pallasite::testing {

ChildOutput RunInChild(const std::function<int()> &body, bool mergeStderr) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // Flushed before fork, so text still buffered in the parent is not written a second time by
    // the child.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        if (mergeStderr)
            dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
        // _exit skips stdio flushing and exit handlers, so the child flushes its streams itself to
        // get body's output into the pipe.
        int status = body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
    }
    // The parent must drop its write end; otherwise read would never see end of file.
    close(fds[1]);
    ChildOutput result;
    char chunk[4096];
    ssize_t n = 0;
    // Ends at end of file, once every write end is closed, the child's included when it exits;
    // EINTR is retried and any other error stops reading.
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            result.out.append(chunk, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gives -1.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ProgramOutput RunProgram(const std::string &path, const std::vector<std::string> &args,
                         const std::string &workDir, int timeoutSeconds,
                         std::optional<uint64_t> fileSizeLimit) {
    // Close-on-exec: a program another thread starts meanwhile must not inherit these ends,
    // or this pipe would stay open (and the wait below hang) until that program ends too.
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        throw std::runtime_error("pipe failed");
    }
    // The argument vector points into args and is built before fork, so the child only redirects,
    // closes, changes directory, sets the limit and execs.
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {out[0], out[1], err[0], err[1]})
            close(fd);
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        for (int fd : {out[0], out[1], err[0], err[1]})
            close(fd);
        // Status 127 marks any failure to start: chdir, setrlimit or execv.
        if (!workDir.empty() && chdir(workDir.c_str()) != 0)
            _exit(127);
        if (fileSizeLimit) {
            const rlimit limit{*fileSizeLimit, *fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(127);
        }
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    ProgramOutput result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // Both pipes are polled together, so a program that fills one pipe's buffer while the other is
    // being read cannot block.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *texts[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        int wait = -1;
        // The poll wait is the time left, such as 1200 ms when 5 s were given and 3.8 s have
        // passed; -1 means wait with no limit.
        if (timeoutSeconds > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                // After SIGKILL the loop stops, and the waitpid below reaps the killed program, so
                // exitStatus stays -1.
                kill(pid, SIGKILL);
                result.timedOut = true;
                break;
            }
            wait = static_cast<int>(left.count());
        }
        if (poll(fds, 2, wait) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char chunk[4096];
            ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                texts[i]->append(chunk, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd &fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string WriteChainStandIn(const std::string &path, const std::string &log,
                              const std::string &program, int limit) {
    // Removing the old log starts the count at zero.
    std::filesystem::remove(log);
    // With limit 3, the first three starts are logged and exec the program with $0, the script's
    // path, as its name; the fourth finds three lines and exits 3.
    WriteFile(path, "#!/bin/bash\n"
                    "[ -f '" + log + "' ] && [ $(wc -l < '" + log + "') -ge " +
                        std::to_string(limit) + " ] && exit 3\n"
                    "echo \"$@\" >> '" + log + "'\n"
                    "exec -a \"$0\" '" + program + "' \"$@\"\n");
    // Sets the owner's read, write and execute bits and clears all others, so the script can be
    // run.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

}  // namespace pallasite::testing

// Stand-in for the help viewer (and, named "netscape", the browser) in tests. It writes one line
// per event to the file descriptor named by GLOSSA_RECORD_FD:
//   "start <arguments joined by '|'>" once it is ready for signals,
//   "request <control file text>" on each SIGUSR1 ($HOME/.glossa.<pid>, or /tmp/Mosaic.<pid>
//   when named "netscape"), "end" on SIGTERM, after which it exits 0.
// Signals are taken one at a time in the order they arrive (SIGUSR1 before SIGTERM when both
// are pending).
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int recordFd = -1;

void record(const std::string &line) {
    const std::string text = line + "\n";
    if (recordFd >= 0 && write(recordFd, text.data(), text.size()) < 0) std::exit(3);
}

std::string controlFile(const char *program) {
    const char *slash = std::strrchr(program, '/');
    const std::string name = slash ? slash + 1 : program;
    const std::string pid = std::to_string(getpid());
    if (name == "netscape") return "/tmp/Mosaic." + pid;
    const char *home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.glossa." + pid;
}

}  // namespace

int main(int argc, char **argv) {
    if (const char *fd = std::getenv("GLOSSA_RECORD_FD")) recordFd = std::atoi(fd);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGUSR1);
    sigaddset(&signals, SIGTERM);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    std::string started = "start ";
    for (int i = 1; i < argc; ++i) started += (i > 1 ? "|" : "") + std::string(argv[i]);
    record(started);
    for (;;) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) return 2;
        if (signal == SIGTERM) {
            record("end");
            return 0;
        }
        std::ifstream in(controlFile(argv[0]));
        std::stringstream text;
        text << in.rdbuf();
        record("request " + text.str());
    }
}

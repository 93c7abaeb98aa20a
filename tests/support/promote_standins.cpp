/*
 * Supports the promote tests with shell scripts that log each invocation and imitate the data and
 * metadata promote programs, a loopback TCP listener, and SetUp/TearDown fixtures. Every script
 * appends CALL, ARG and END lines to one log in the directory, and Calls parses that log back into
 * argument lists. LoopbackListener accepts connections on a background thread that the destructor
 * stops through a pipe; the bytes received are shared with the test under a mutex and condition
 * variable. The fixtures reset configuration and promote state around each test and aim the
 * promote port at a port with no listener.
 */
#include "promote_standins.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "config/config_testing.h"
#include "promote/promote_testing.h"
#include "test_env.h"
#include "util/utilities.h"

namespace pallasite::testing {

namespace {

// The line that logs one run: "CALL", "ARG <argument>" for the program's name and each
// argument, "END".
std::string LogLines(const std::string &log, const std::string &program) {
    // The program name is quoted into the script when it is written, while the arguments are
    // expanded when it runs. printf keeps each argument on one ARG line even if it contains
    // spaces, which lets Calls split the log with getline.
    return "{ echo CALL; echo " + ShellQuote("ARG " + program) +
           "; for a in \"$@\"; do printf 'ARG %s\\n' \"$a\"; done; echo END; } >> " +
           ShellQuote(log) + "\n";
}

// An empty set adds nothing. Otherwise a case on the first argument exits with status for any
// listed server; servers {a, b} with status 3 give the pattern a|b, each shell-quoted, followed by
// exit 3.
std::string FailCase(const std::set<std::string> &servers, int status) {
    if (servers.empty())
        return "";
    std::string patterns;
    for (const std::string &server : servers) {
        if (!patterns.empty())
            patterns += "|";
        patterns += ShellQuote(server);
    }
    return "case \"$1\" in\n    " + patterns + ") exit " + std::to_string(status) + ";;\nesac\n";
}

void WriteScript(const std::string &path, const std::string &text) {
    WriteFile(path, "#!/bin/sh\n" + text);
    // The script must be executable for the promote code to run it, so a failed chmod throws.
    if (chmod(path.c_str(), 0755) != 0)
        throw std::runtime_error("chmod " + path);
}

}  // namespace

PromoteStandins::PromoteStandins(std::string dir)
    : dir_(std::move(dir)), log_(dir_ + "/standin-calls.log") {}

std::string PromoteStandins::WriteDataPromote(const DataPromoteBehaviour &b) {
    const std::string path = dir_ + "/data-promote.sh";
    // Logging comes first, so failing calls are recorded too; failing servers exit with 3 before
    // any file is made.
    std::string text = LogLines(log_, "data") + FailCase(b.failServers, 3);
    // Without createFiles the script logs the call and then succeeds without writing anything.
    if (!b.createFiles)
        text += "exit 0\n";
    // Argument 10 is split into hours and minutes, and the stamp prints arguments 8 and 9 with 4
    // and 3 digits. For example, 2001, 45 and 3660000 give hh 1, mm 1 and the stamp 20010450101.
    // Argument 2 picks the kind: H, D, V and V.v3 go under dataDir with a stamp and suffix (V
    // becomes I), P goes under pidfDir with no stamp, and anything else exits 5.
    text +=
        "msec=${10}\n"
        "hh=$((msec / 3600000)); mm=$(( (msec % 3600000) / 60000 ))\n"
        "stamp=$(printf '%04d%03d%02d%02d' \"$8\" \"$9\" \"$hh\" \"$mm\")\n"
        "sub=\"$3/$4/$5/$6\"\n"
        "case \"$2\" in\n"
        "    H) f=" +
        ShellQuote(b.dataDir) +
        "/\"$sub/$7${stamp}H\";;\n"
        "    D) f=" +
        ShellQuote(b.dataDir) +
        "/\"$sub/$7${stamp}D\";;\n"
        "    V) f=" +
        ShellQuote(b.dataDir) +
        "/\"$sub/$7${stamp}I\";;\n"
        "    V.v3) f=" +
        ShellQuote(b.dataDir) +
        "/\"$sub/$7${stamp}V.v3\";;\n"
        "    P) f=" +
        ShellQuote(b.pidfDir) +
        "/\"$sub/$7.pidf.v2\";;\n"
        "    *) exit 5;;\n"
        "esac\n"
        "mkdir -p \"$(dirname \"$f\")\" && printf 'promoted from %s\\n' \"$1\" > \"$f\"\n";
    // For V and V.v3, the file just written is then replaced by a copy of vidfFrom.
    if (!b.vidfFrom.empty())
        text += "case \"$2\" in V|V.v3) cp " + ShellQuote(b.vidfFrom) + " \"$f\";; esac\n";
    WriteScript(path, text);
    return path;
}

std::string PromoteStandins::WriteMetaPromote(const MetaPromoteBehaviour &b) {
    const std::string path = dir_ + "/meta-promote.sh";
    const std::string sql = dir_ + "/meta-rows.sql";
    // The SQL goes into a file that the script feeds to sqlite3, so its text needs no shell
    // quoting.
    WriteFile(sql, b.sql);
    std::string copies;
    for (const auto &[from, to] : b.copies)
        copies += "cp " + ShellQuote(from) + " " + ShellQuote(to) + " || exit 6\n";
    // Failing servers exit with 4, and a failed copy or sqlite3 run exits with 6; the copies run
    // before the rows are loaded.
    WriteScript(path, LogLines(log_, "meta") + FailCase(b.failServers, 4) + copies + "sqlite3 " +
                          ShellQuote(b.catalogue) + " < " + ShellQuote(sql) + " || exit 6\n");
    return path;
}

std::vector<std::vector<std::string>> PromoteStandins::Calls() const {
    std::vector<std::vector<std::string>> calls;
    // A missing log reads as no calls. END lines are ignored, and ARG lines that come before any
    // CALL are dropped.
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "CALL")
            calls.emplace_back();
        else if (line.rfind("ARG ", 0) == 0 && !calls.empty())
            calls.back().push_back(line.substr(4));
    }
    return calls;
}

LoopbackListener::LoopbackListener(Mode mode, std::string answer)
    : mode_(mode), answer_(std::move(answer)) {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname then reads back into port_.
    address.sin_port = 0;
    if (bind(listenFd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listenFd_, 16) != 0)
        throw std::runtime_error("bind/listen");
    socklen_t length = sizeof address;
    getsockname(listenFd_, reinterpret_cast<sockaddr *>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The stop pipe is what wakes Serve out of poll when the listener is destroyed.
    if (pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    // The thread is started last, after every member that Serve uses has been set.
    thread_ = std::thread([this] { Serve(); });
}

LoopbackListener::~LoopbackListener() {
    (void)!write(stopPipe_[1], "x", 1);
    // Writing to the pipe and then joining means Serve has returned before any descriptor it polls
    // is closed.
    thread_.join();
    // Connections kept open in silent mode are closed only here.
    for (int fd : held_)
        close(fd);
    close(listenFd_);
    close(stopPipe_[0]);
    close(stopPipe_[1]);
}

void LoopbackListener::Serve() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        // A stop request takes priority over pending connections.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++accepted_;
        // Silent mode holds the connection without reading or recording it, so accepted_ grows but
        // received_ does not, and WaitForConnections does not count it.
        if (mode_ == kSilent) {
            held_.push_back(fd);
            continue;
        }
        std::string bytes;
        // Answer mode sends the reply once and closes without reading, so it records an empty
        // string.
        if (mode_ == kAnswer) {
            (void)!write(fd, answer_.data(), answer_.size());
        } else {
            char buffer[4096];
            for (;;) {
                pollfd both[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
                if (poll(both, 2, -1) < 0)
                    continue;
                // Reading goes on until the peer closes and read returns 0; a stop request ends it
                // only when no data or hangup is pending.
                if (both[1].revents && !(both[0].revents & (POLLIN | POLLHUP)))
                    break;
                const ssize_t n = read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                bytes.append(buffer, static_cast<size_t>(n));
            }
        }
        // Each connection that is not silent adds one entry to received_ under the mutex after it
        // is closed, and then wakes the waiters.
        close(fd);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(std::move(bytes));
        }
        ended_.notify_all();
    }
}

bool LoopbackListener::WaitForConnections(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits up to 30 seconds for at least count finished connections and returns false on timeout.
    return ended_.wait_for(lock, std::chrono::seconds(30),
                           [&] { return received_.size() >= count; });
}

std::vector<std::string> LoopbackListener::Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy taken under the lock, so the caller can use it while Serve keeps running.
    return received_;
}

int ClosedLoopbackPort() {
    // Bind a port and let it go without listening: nothing accepts on it afterwards.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

void PrivateStatusWindowTest::SetUp() {
    CfgResetForTesting();
    PromoteResetForTesting();
    // Promote connections are aimed at that port, and each requested wait is recorded in waits_ by
    // the hook.
    PromoteSetPortServiceForTesting(ClosedLoopbackPort());
    PromoteSetWaitForTesting([this](unsigned seconds) { waits_.push_back(seconds); });
}

void PrivateStatusWindowTest::TearDown() {
    PromoteResetForTesting();
    CfgResetForTesting();
}

void PromoteSourceTest::TearDown() {
    // The source is dropped before the base fixture resets configuration and promote state.
    source_.reset();
    PrivateStatusWindowTest::TearDown();
}

void PromoteSourceTest::MakeSource(std::vector<std::string> servers,
                                   std::function<void(ConfigFixture &)> configure,
                                   bool postTimePath) {
    CataloguedSource::Options o;
    // postTimePath is the data folder when requested and empty otherwise.
    o.postTimePath = postTimePath ? files_.file("data") : "";
    // servers and configure are captured by value because CataloguedSource calls this lambda
    // later.
    o.configure = [this, servers, configure](ConfigFixture &cfg) {
        cfg.AddItem("PidfPath", {pidfDir()}).SetItem({"P"}, "NetID", servers);
        // This path is the same file name WriteDataPromote uses, and WriteData writes the script
        // right after the source is made.
        if (declareDataPromote_)
            cfg.AddItem("DataPromote", {files_.file("data-promote.sh")});
        if (configure)
            configure(cfg);
    };
    source_ = std::make_unique<CataloguedSource>(o);
    // WriteData can be called again with failing servers, which overwrites the same script.
    WriteData();
}

void PromoteSourceTest::WriteData(std::set<std::string> failServers) {
    DataPromoteBehaviour b;
    b.failServers = std::move(failServers);
    b.dataDir = files_.file("data");
    b.pidfDir = pidfDir();
    standins_.WriteDataPromote(b);
}

std::string PromoteSourceTest::DataFile(const std::string &name) const {
    // Matches the script's sub path built from arguments 3 to 6, here P, M, E and I.
    return files_.file("data") + "/P/M/E/I/" + name;
}

}  // namespace pallasite::testing

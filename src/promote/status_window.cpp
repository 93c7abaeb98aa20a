#include "promote/status_window.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "config/config.h"
#include "promote/promote_testing.h"
#include "util/utilities.h"

namespace {

constexpr int kDefaultPortService = 11012;
constexpr int kDefaultPortServiceTimeoutMs = 2000;
constexpr unsigned kAttemptWaitSeconds = 2;
constexpr int kAttempts = 5;

struct StatusWindowSettings {
    std::function<void(unsigned)> wait;
    int portService = kDefaultPortService;
    int portServiceTimeoutMs = kDefaultPortServiceTimeoutMs;
};

StatusWindowSettings &Settings() {
    static StatusWindowSettings settings;
    return settings;
}

// Serialises the whole connection set-up between threads.
std::mutex &ConnectMutex() {
    static std::mutex mutex;
    return mutex;
}

void Wait(unsigned seconds) {
    if (Settings().wait) {
        Settings().wait(seconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A TCP socket on a descriptor above 2: one on descriptor 0 would read as "no connection" to
// the callers (and leak), one on 1 or 2 would receive the process's own output.
int NewSocket() {
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0 || sock > 2)
        return sock;
    const int moved = fcntl(sock, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    close(sock);
    errno = error;
    return moved;
}

constexpr int kHighestPort = 65535;

int ConnectTo(int socket, int port) {
    // A number that is no TCP port would otherwise wrap around to some other port.
    if (port < 1 || port > kHighestPort) {
        errno = ECONNREFUSED;
        return -1;
    }
    sockaddr_in address = Loopback(port);
    return connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
}

// The number at the start of up to 10 bytes, as atoi reads it.
int PortFromText(const char *bytes, ssize_t length) {
    char text[11] = {};
    if (length > 0)
        std::memcpy(text, bytes, static_cast<size_t>(length > 10 ? 10 : length));
    return std::atoi(text);
}

// Asks the port service for the status window's port over the socket given (which it closes).
// The default port stays when the service is absent or does not answer in time.
int AskPortService(int sock) {
    const int service = Settings().portService;
    int port = service;
    if (ConnectTo(sock, service) == 0) {
        pollfd ready{sock, POLLIN, 0};
        const int polled = poll(&ready, 1, Settings().portServiceTimeoutMs);
        int answer = 0;
        if (polled > 0) {
            char bytes[10];
            const ssize_t got = read(sock, bytes, sizeof bytes);
            answer = PortFromText(bytes, got);
        }
        // No answer in time, or one that names no port (an empty reply would otherwise put
        // port 0 into the port file for every later process): the default stays.
        if (answer >= 1 && answer <= kHighestPort)
            port = answer;
        else
            std::fprintf(stderr, "TALLYBOARD - the port service did not answer\n");
    } else {
        std::perror("TALLYBOARD - connect1");
    }
    close(sock);
    return port;
}

// Reads the port from an existing port file; -1 when it cannot be opened (a symbolic link is
// not followed), is no regular file (opening a FIFO for reading would wait for a writer) or
// belongs to another user (whose listener would receive our progress lines).
int ReadPortFile(const std::string &path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "TALLYBOARD - cannot open the port file %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "TALLYBOARD - the port file %s is not a regular file\n", path.c_str());
        close(fd);
        return -1;
    }
    if (st.st_uid != geteuid()) {
        std::fprintf(stderr, "TALLYBOARD - the port file %s belongs to another user\n",
                     path.c_str());
        close(fd);
        return -1;
    }
    char bytes[10];
    const ssize_t got = read(fd, bytes, sizeof bytes);
    close(fd);
    return PortFromText(bytes, got);
}

// First process of the user: writes the port file and starts the status window. Returns the
// port, 0 when the window could not be started, -1 when no socket could be made.
int CreatePortFileAndStartWindow(const std::string &path, int fd) {
    const int sock = NewSocket();
    if (sock < 0) {
        std::fprintf(stderr, "Error creating the sockets!\n");
        close(fd);
        unlink(path.c_str());
        return -1;
    }
    const int port = AskPortService(sock);
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%d\n", port);
    if (write(fd, text, static_cast<size_t>(length)) != length)
        std::perror("TALLYBOARD - port file");
    close(fd);

    const char *home = GetEnv("QUARN_HOME");
    if (!home || !*home) {
        std::fprintf(stderr, "ERROR - Couldn't execute Tallyboard: QUARN_HOME is not set\n");
        unlink(path.c_str());
        return 0;
    }
    const std::string command = ShellQuote(home) + "/bin/Tallyboard &";
    std::fflush(nullptr);
    if (std::system(command.c_str()) == -1) {
        std::fprintf(stderr, "ERROR - Couldn't execute Tallyboard\n");
        std::perror("TALLYBOARD");
        unlink(path.c_str());
        return 0;
    }
    return port;
}

}  // namespace

std::string StatusPortFilePath() {
    return std::string(TempDir()) + "/" + GetUserName() + ".NamedPipe";
}

int ConnectStatusWindow() {
    std::lock_guard<std::mutex> lock(ConnectMutex());
    const std::string path = StatusPortFilePath();
    int port = -1;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int openError = errno;
    if (fd >= 0 || openError != EEXIST) {
        // The process that finds no port file ignores SIGPIPE from now on, for the rest of the
        // process (the lines themselves are sent with MSG_NOSIGNAL whatever the setting).
        std::signal(SIGPIPE, SIG_IGN);
        errno = openError;
    }
    if (fd >= 0) {
        port = CreatePortFileAndStartWindow(path, fd);
        if (port <= 0)
            return port;
    } else if (errno == EEXIST) {
        port = ReadPortFile(path);
        if (port < 0)
            return 0;
    } else {
        std::fprintf(stderr, "TALLYBOARD - cannot create the port file %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return 0;
    }

    Wait(kAttemptWaitSeconds);
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const int sock = NewSocket();
        if (sock < 0) {
            std::perror("TALLYBOARD - socket");
        } else if (ConnectTo(sock, port) == 0) {
            return sock;
        }
        const int error = errno;
        std::perror("TALLYBOARD - connect");
        if (sock >= 0)
            close(sock);
        if (error == EADDRNOTAVAIL)
            break;
        std::fprintf(stderr, "Attempt %d failed...\n", attempt);
        if (attempt < kAttempts)
            Wait(kAttemptWaitSeconds);
    }
    return 0;
}

std::string StatusListLine(long pid, unsigned entry, const char *path, const char *server,
                           char sign, char mark) {
    // The numbers have bounded widths; path and server are appended whole.
    char head[64];
    std::snprintf(head, sizeof head, "List %c %8ld %3u %c - ", sign, pid, entry, mark);
    return std::string(head) + (path ? path : "") + " from " + (server ? server : "") + "\n";
}

void StatusSendLine(int socket, const std::string &line) {
    if (socket <= 0)
        return;
    size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = send(socket, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

void PromoteSetWaitForTesting(std::function<void(unsigned)> wait) {
    Settings().wait = std::move(wait);
}

void PromoteSetPortServiceForTesting(int port) {
    Settings().portService = port;
}

void PromoteSetPortServiceTimeoutForTesting(int milliseconds) {
    Settings().portServiceTimeoutMs = milliseconds;
}

void StatusWindowResetForTesting() {
    Settings() = StatusWindowSettings{};
}

#include "promote/status_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_output.h"
#include "promote/promote_testing.h"
#include "promote_standins.h"

namespace {

using pallasite::testing::ClosedLoopbackPort;
using pallasite::testing::LoopbackListener;
using pallasite::testing::PathExists;
using pallasite::testing::PrivateStatusWindowTest;
using pallasite::testing::ReadFile;
using pallasite::testing::RunInChild;
using pallasite::testing::ScopedEnv;
using pallasite::testing::TempDirectory;
using pallasite::testing::WriteFile;

// A private status window (see PrivateStatusWindowTest) and a QUARN_HOME with a stand-in
// status-window program.
class StatusWindowTest : public PrivateStatusWindowTest {
  protected:
    void SetUp() override {
        PrivateStatusWindowTest::SetUp();
        // The stand-in window only notes that it was started.
        WriteFile(home_.file("bin/Tallyboard"),
                  "#!/bin/sh\necho started > '" + home_.file("tallyboard.started") + "'\n");
        chmod(home_.file("bin/Tallyboard").c_str(), 0755);
    }

    TempDirectory home_;
    ScopedEnv homeEnv_{"QUARN_HOME", home_.path()};
};

TEST_F(StatusWindowTest, PortFileNamesTheUser) {
    EXPECT_EQ(StatusPortFilePath(), portFile());
}

TEST_F(StatusWindowTest, LaterProcessReadsThePortFileAndConnects) {
    LoopbackListener window;
    WriteFile(portFile(), std::to_string(window.port()) + "\n");
    const int sock = ConnectStatusWindow();
    ASSERT_GT(sock, 0);
    StatusSendLine(sock, "PercentSetup   2\n");
    StatusSendLine(sock, "PercentDec\n");
    close(sock);
    ASSERT_TRUE(window.WaitForConnections(1));
    EXPECT_EQ(window.Received(), std::vector<std::string>{"PercentSetup   2\nPercentDec\n"});
    EXPECT_EQ(waits_, std::vector<unsigned>{2});
    EXPECT_FALSE(PathExists(home_.file("tallyboard.started"))) << "a second window was started";
}

TEST_F(StatusWindowTest, FirstProcessAsksThePortServiceWritesTheFileAndStartsTheWindow) {
    LoopbackListener window;
    LoopbackListener service(LoopbackListener::kAnswer, std::to_string(window.port()) + "\n");
    PromoteSetPortServiceForTesting(service.port());
    const int sock = ConnectStatusWindow();
    ASSERT_GT(sock, 0);
    close(sock);
    EXPECT_EQ(ReadFile(portFile()), std::to_string(window.port()) + "\n");
    struct stat st;
    ASSERT_EQ(stat(portFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The window program runs in the background; give it time to leave its mark.
    for (int i = 0; i < 200 && !PathExists(home_.file("tallyboard.started")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(PathExists(home_.file("tallyboard.started")));
    ASSERT_TRUE(window.WaitForConnections(1));
}

TEST_F(StatusWindowTest, AbsentPortServiceLeavesTheDefaultPortAndAttemptsFiveTimes) {
    const int service = ClosedLoopbackPort();
    PromoteSetPortServiceForTesting(service);
    testing::internal::CaptureStderr();
    const int sock = ConnectStatusWindow();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sock, 0);
    EXPECT_EQ(ReadFile(portFile()), std::to_string(service) + "\n");
    EXPECT_NE(err.find("TALLYBOARD - connect1"), std::string::npos) << err;
    for (int attempt = 1; attempt <= 5; ++attempt)
        EXPECT_NE(err.find("Attempt " + std::to_string(attempt) + " failed...\n"),
                  std::string::npos)
            << err;
    EXPECT_EQ(err.find("Attempt 6"), std::string::npos);
    // The first wait, then one between attempts: no real time passes.
    EXPECT_EQ(waits_, (std::vector<unsigned>{2, 2, 2, 2, 2}));
}

TEST_F(StatusWindowTest, PortServiceThatNeverAnswersDoesNotHang) {
    LoopbackListener service(LoopbackListener::kSilent);
    PromoteSetPortServiceForTesting(service.port());
    PromoteSetPortServiceTimeoutForTesting(50);
    testing::internal::CaptureStderr();
    // The service keeps accepting, so the window connection lands there too.
    const int sock = ConnectStatusWindow();
    const std::string err = testing::internal::GetCapturedStderr();
    if (sock > 0)
        close(sock);
    EXPECT_NE(err.find("did not answer"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(portFile()), std::to_string(service.port()) + "\n");
}

TEST_F(StatusWindowTest, AnswerWithoutAPortKeepsTheDefault) {
    // The service closes at once or answers something that names no port: the port file must
    // not get 0 (or a wrapped number) for every later process of the user. The window started
    // each time leaves no mark behind.
    WriteFile(home_.file("bin/Tallyboard"), "#!/bin/sh\nexit 0\n");
    for (const char *answer : {"", "none\n", "0\n", "70000\n"}) {
        SCOPED_TRACE(answer);
        unlink(portFile().c_str());
        LoopbackListener service(LoopbackListener::kAnswer, answer);
        PromoteSetPortServiceForTesting(service.port());
        testing::internal::CaptureStderr();
        const int sock = ConnectStatusWindow();
        const std::string err = testing::internal::GetCapturedStderr();
        if (sock > 0)
            close(sock);
        EXPECT_EQ(ReadFile(portFile()), std::to_string(service.port()) + "\n");
        EXPECT_NE(err.find("did not answer"), std::string::npos) << err;
    }
}

TEST_F(StatusWindowTest, PortBeyondTheTcpRangeIsNotWrapped) {
    LoopbackListener window;
    WriteFile(portFile(), std::to_string(window.port() + 65536) + "\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ConnectStatusWindow(), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(window.Accepted(), 0u);
}

TEST_F(StatusWindowTest, StalePortFileCostsNoRealWait) {
    WriteFile(portFile(), std::to_string(ClosedLoopbackPort()) + "\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ConnectStatusWindow(), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(waits_.size(), 5u);
    EXPECT_TRUE(PathExists(portFile()));
}

TEST_F(StatusWindowTest, WithoutQuarnHomeTheWindowIsNotStarted) {
    ScopedEnv noHome("QUARN_HOME", std::nullopt);
    PromoteSetPortServiceForTesting(ClosedLoopbackPort());
    testing::internal::CaptureStderr();
    EXPECT_EQ(ConnectStatusWindow(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ERROR - Couldn't execute Tallyboard"), std::string::npos) << err;
    EXPECT_FALSE(PathExists(portFile())) << "the port file must go with the window";
    EXPECT_TRUE(waits_.empty());
}

TEST_F(StatusWindowTest, SymlinkedPortFileIsNotFollowed) {
    LoopbackListener window;
    const std::string target = windowTemp_.file("elsewhere");
    WriteFile(target, std::to_string(window.port()) + "\n");
    ASSERT_EQ(symlink(target.c_str(), portFile().c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ConnectStatusWindow(), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(window.Accepted(), 0u);
    EXPECT_EQ(ReadFile(target), std::to_string(window.port()) + "\n");
}

TEST_F(StatusWindowTest, PortFileOfAnotherUserIsNotUsed) {
    LoopbackListener window;
    WriteFile(portFile(), std::to_string(window.port()) + "\n");
    ASSERT_EQ(chown(portFile().c_str(), geteuid() + 1, static_cast<gid_t>(-1)), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ConnectStatusWindow(), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("belongs to another user"),
              std::string::npos);
    EXPECT_EQ(window.Accepted(), 0u);
}

TEST_F(StatusWindowTest, PortFileThatIsAFifoDoesNotHang) {
    // Reading a FIFO would wait for a writer that never comes: run it in a child with an alarm.
    ASSERT_EQ(mkfifo(portFile().c_str(), 0600), 0);
    const auto out = RunInChild(
        [] {
            alarm(20);
            return ConnectStatusWindow() == 0 ? 0 : 1;
        },
        true);
    EXPECT_EQ(out.exitStatus, 0) << out.out;
    EXPECT_NE(out.out.find("is not a regular file"), std::string::npos) << out.out;
}

TEST_F(StatusWindowTest, SendingToAClosedWindowDoesNotKillTheProcess) {
    // The peer closes at once; repeated writes then meet a reset connection.
    LoopbackListener window(LoopbackListener::kAnswer, "");
    WriteFile(portFile(), std::to_string(window.port()) + "\n");
    const int sock = ConnectStatusWindow();
    ASSERT_GT(sock, 0);
    ASSERT_TRUE(window.WaitForConnections(1));
    const std::string line(1000, 'x');
    for (int i = 0; i < 200; ++i)
        StatusSendLine(sock, line);
    close(sock);
    SUCCEED();
}

// The process that finds no port file ignores SIGPIPE from then on (for its own later writes
// too); one that reads an existing port file leaves the disposition alone.
TEST_F(StatusWindowTest, FirstProcessIgnoresSigpipeFromThenOn) {
    const int service = ClosedLoopbackPort();
    PromoteSetPortServiceForTesting(service);
    for (const bool portFileExists : {false, true}) {
        SCOPED_TRACE(portFileExists ? "port file exists" : "no port file");
        std::remove(portFile().c_str());
        if (portFileExists)
            WriteFile(portFile(), std::to_string(service) + "\n");
        const auto out = RunInChild(
            [] {
                std::signal(SIGPIPE, SIG_DFL);
                ConnectStatusWindow();
                struct sigaction action {};
                sigaction(SIGPIPE, nullptr, &action);
                return action.sa_handler == SIG_IGN ? 1 : 0;
            },
            true);
        EXPECT_EQ(out.exitStatus, portFileExists ? 0 : 1) << out.out;
    }
}

// With standard input closed the window's socket would land on descriptor 0, which callers read
// as "no connection": it is moved above 2 and the connection is used.
TEST_F(StatusWindowTest, SocketIsNeverOnAStandardDescriptor) {
    LoopbackListener window;
    WriteFile(portFile(), std::to_string(window.port()) + "\n");
    const auto out = RunInChild([] {
        close(0);
        const int sock = ConnectStatusWindow();
        if (sock <= 2)
            return 10 + sock;
        StatusSendLine(sock, "PercentSetup   1\n");
        close(sock);
        return fcntl(0, F_GETFD) == -1 ? 0 : 1;  // nothing was left on descriptor 0
    });
    EXPECT_EQ(out.exitStatus, 0) << out.out;
    ASSERT_TRUE(window.WaitForConnections(1));
    EXPECT_EQ(window.Received(), std::vector<std::string>{"PercentSetup   1\n"});
}

TEST(StatusListLineTest, MarksAreFormattedAnew) {
    const struct {
        long pid;
        unsigned entry;
        char sign, mark;
        const char *expected;
    } cases[] = {
        {4242, 0, '+', 'P', "List +     4242   0 P - /d/F from srv\n"},
        {4242, 0, '-', 'C', "List -     4242   0 C - /d/F from srv\n"},
        {4242, 999, '-', 'E', "List -     4242 999 E - /d/F from srv\n"},
        // Wider numbers push the marks right; they stay in their fields.
        {4242, 1000, '-', 'C', "List -     4242 1000 C - /d/F from srv\n"},
        {123456789, 12345, '-', 'E', "List - 123456789 12345 E - /d/F from srv\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(StatusListLine(c.pid, c.entry, "/d/F", "srv", c.sign, c.mark), c.expected);
    }
    // Below 1000 the line is the one whose columns 5 and 20 carry the marks.
    const std::string line = StatusListLine(4242, 7, "/d/F", "srv", '+', 'P');
    EXPECT_EQ(line[5], '+');
    EXPECT_EQ(line[20], 'P');
}

}  // namespace

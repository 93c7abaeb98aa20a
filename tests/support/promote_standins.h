// Test support for promotion: stand-in promotion programs written into a temporary directory,
// and a loopback listener that plays the status window or its port service.
//
//   PromoteStandins standins(dir);
//   std::string data = standins.WriteDataPromote({.dataDir = ..., .pidfDir = ...});
//   ... run promotion with "DataPromote" = data ...
//   standins.Calls()  // the argument vectors of every run, in order
//
// Fixture bases: PrivateStatusWindowTest keeps the status window of each test to itself;
// PromoteSourceTest adds a catalogued source with stand-in programs.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "catalogue_fixture.h"
#include "test_env.h"

namespace pallasite::testing {

// What a stand-in data-promotion program does when run with the fifteen arguments of a fetch
// (server, type, five names, begin year, day, msec, two flags, "xxx", caller name, option).
struct DataPromoteBehaviour {
    // Header, data and VIDF files are made under dataDir/<project>/<mission>/<experiment>/
    // <instrument>, PIDF files under pidfDir/<same>: the catalogue's directory rule.
    std::string dataDir;
    std::string pidfDir;
    // Servers (first argument) for which the program fails with exit status 3.
    std::set<std::string> failServers;
    // When false the program ends with status 0 but makes no file.
    bool createFiles = true;
    // When set, a fetched VIDF (type "V" or "V.v3") is a copy of this file rather than a line
    // of text.
    std::string vidfFrom;
};

// What a stand-in meta-data promotion program does when run with its eight arguments (server,
// start, end, five names).
struct MetaPromoteBehaviour {
    // SQLite catalogue file and statements the program runs on it (through the sqlite3 shell).
    std::string catalogue;
    std::string sql;
    // Servers for which the program fails with exit status 4 before touching the catalogue.
    std::set<std::string> failServers;
    // Files copied into place (from, to) before the statements run: new own-store files.
    std::vector<std::pair<std::string, std::string>> copies;
};

class PromoteStandins {
  public:
    // Scripts and the call log go into dir (which must exist).
    explicit PromoteStandins(std::string dir);

    // Writes the program; returns its path (which the configuration names).
    std::string WriteDataPromote(const DataPromoteBehaviour &behaviour);
    std::string WriteMetaPromote(const MetaPromoteBehaviour &behaviour);

    // Argument vectors of every run of any of the programs, in order; each begins with the
    // program's own name ("data" or "meta").
    std::vector<std::vector<std::string>> Calls() const;
    const std::string &logPath() const { return log_; }

  private:
    std::string dir_;
    std::string log_;
};

// A TCP listener on 127.0.0.1 at a free port, served by a thread of its own.
class LoopbackListener {
  public:
    enum Mode {
        kRecord,  // reads every connection to its end and keeps what arrived
        kAnswer,  // writes the answer text to each connection and closes it
        kSilent,  // accepts and never answers (until the listener ends)
    };
    explicit LoopbackListener(Mode mode = kRecord, std::string answer = "");
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    int port() const { return port_; }
    // Waits (up to a generous bound) until count connections have ended; false on time-out.
    bool WaitForConnections(size_t count);
    // Bytes received on each ended connection, in order.
    std::vector<std::string> Received();
    size_t Accepted() const { return accepted_.load(); }

  private:
    void Serve();

    Mode mode_;
    std::string answer_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<size_t> accepted_{0};
    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<std::string> received_;
    std::vector<int> held_;
    std::thread thread_;
};

// A loopback port on which nothing listens (connections are refused).
int ClosedLoopbackPort();

// Fixture base: every process-wide promotion and configuration state is reset before and after
// the test, and the status window is private: the port file lives in a temporary directory of
// the test ($TEMP), the user is "tester", the port service is a port nobody listens on, and the
// waits between connection attempts are only recorded in waits_.
class PrivateStatusWindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // "<the test's TEMP>/tester.NamedPipe"
    std::string portFile() const { return windowTemp_.file("tester.NamedPipe"); }

    TempDirectory windowTemp_;
    ScopedEnv windowTempEnv_{"TEMP", windowTemp_.path()};
    ScopedEnv windowUserEnv_{"USER", "tester"};
    std::vector<unsigned> waits_;
};

// Fixture base: a catalogued source P/M/E/I/ABC over a SQLite catalogue (made by MakeSource),
// its PIDF directory, and the stand-in data-promotion program as its "DataPromote" item, making
// files under the source's "PostTimePath" and "PidfPath" directories.
class PromoteSourceTest : public PrivateStatusWindowTest {
  protected:
    void TearDown() override;

    // servers: the "NetID" values of every source; configure: more of the configuration;
    // without postTimePath the source has no "PostTimePath" item.
    void MakeSource(std::vector<std::string> servers = {"srv1"},
                    std::function<void(ConfigFixture &)> configure = nullptr,
                    bool postTimePath = true);
    // (Re)writes the data-promotion stand-in, failing for the servers given.
    void WriteData(std::set<std::string> failServers = {});

    std::string pidfDir() const { return files_.file("pidf"); }
    // A file of the source's "PostTimePath" directory, and the source's PIDF file.
    std::string DataFile(const std::string &name) const;
    std::string PidfFile() const { return pidfDir() + "/P/M/E/I/ABC.pidf.v2"; }

    TempDirectory files_;
    PromoteStandins standins_{files_.path()};
    std::unique_ptr<CataloguedSource> source_;
    // Without it, MakeSource declares no "DataPromote" item: the sources have none.
    bool declareDataPromote_ = true;
};

}  // namespace pallasite::testing

// Test support: the private MariaDB server that CTest starts for this build's tests (fixture
// "mariadb", scripts/test-mariadb.sh), connections of its administrator, databases of a test's
// own and catalogues on the server.
//
//   PALLASITE_REQUIRE_MARIADB();         // skips, saying why, on a machine without mariadbd
//   MariaDbCatalogue cat;                // a new database with the catalogue's tables
//   cat.AddHierarchy("P", "M", "E", "I", "ABC");
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue_fixture.h"

struct st_mysql;

namespace pallasite::testing {

// True when the build's server runs; false with the reason when this machine has no mariadbd.
// A machine with mariadbd whose server is not running is a failure (throws): the tests must not
// pass unseen. Points the client library at the server (MYSQL_UNIX_PORT, MYSQL_TCP_PORT), which
// it reads once, before its first connection in the process.
bool MariaDbAvailable(std::string *why);

#define PALLASITE_REQUIRE_MARIADB()                                   \
    do {                                                              \
        std::string pallasite_why_;                                   \
        if (!::pallasite::testing::MariaDbAvailable(&pallasite_why_)) \
            GTEST_SKIP() << pallasite_why_;                           \
    } while (0)

// A connection of the server's administrator (the account that runs the tests) through the
// socket, optionally with a database selected; throws std::runtime_error on any failure.
class MariaDbConnection {
  public:
    explicit MariaDbConnection(const std::string &database = "");
    ~MariaDbConnection();
    MariaDbConnection(const MariaDbConnection &) = delete;
    MariaDbConnection &operator=(const MariaDbConnection &) = delete;

    // Runs one or more statements, discarding their results.
    void Exec(const std::string &sql);
    // The rows of a query; a NULL column is nullopt.
    std::vector<std::vector<std::optional<std::string>>> Query(const std::string &sql);
    uint64_t LastInsertId();
    // A quoted string literal of the text, escaped for this connection.
    std::string Quote(const std::string &text);

  private:
    st_mysql *connection_ = nullptr;
};

// A database of the test's own (a name no other test process uses), dropped on destruction.
class MariaDbDatabase {
  public:
    MariaDbDatabase();
    ~MariaDbDatabase();
    MariaDbDatabase(const MariaDbDatabase &) = delete;
    MariaDbDatabase &operator=(const MariaDbDatabase &) = delete;
    const std::string &name() const { return name_; }

  private:
    std::string name_;
};

// The catalogue's DDL (schema.sql) as MariaDB takes it: hierarchy's key AUTO_INCREMENT, names
// as binary-collated VARCHAR(64), labels CHAR(200), archive dates that may be NULL.
std::string MariaDbCatalogueSchema();

// A catalogue on the server: a database of the test's own with the catalogue's tables.
class MariaDbCatalogue : public CatalogueFixture {
  public:
    MariaDbCatalogue();
    const std::string &databaseName() const { return database_.name(); }
    uint32_t AddHierarchy(const std::string &project, const std::string &mission,
                          const std::string &experiment, const std::string &instrument,
                          const std::string &virt) override;
    void Exec(const std::string &sql) override;
    MariaDbConnection &connection() { return connection_; }

  private:
    MariaDbDatabase database_;
    MariaDbConnection connection_;
};

// A TCP listener that takes connections and never answers: a stalled server, for the
// time-outs. On the address given and a free port (port 0) or the port given; closed on
// destruction. Throws std::runtime_error when it cannot listen.
class StalledServer {
  public:
    explicit StalledServer(const char *address = "127.0.0.1", int port = 0);
    ~StalledServer();
    StalledServer(const StalledServer &) = delete;
    StalledServer &operator=(const StalledServer &) = delete;
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// Time-outs of a second on every MySQL connection made while it lives (the catalogue's, the
// mirror's), put back on destruction; and the seconds since a moment, to bound the waits.
class ScopedShortTimeouts {
  public:
    ScopedShortTimeouts();
    ~ScopedShortTimeouts();
    ScopedShortTimeouts(const ScopedShortTimeouts &) = delete;
    ScopedShortTimeouts &operator=(const ScopedShortTimeouts &) = delete;

  private:
    unsigned saved_[3];
};
double SecondsSince(std::chrono::steady_clock::time_point start);

// Stops the build's server and starts it again on the same data, socket and port, ending every
// connection to it (scripts/test-mariadb.sh restart). Only for tests that run alone (RUN_SERIAL):
// the other tests' connections would end too. Throws std::runtime_error when it fails.
void RestartMariaDb();

// The TCP port of the build's server (MYSQL_TCP_PORT of its server.env).
int MariaDbPort();

// The id of the catalogue's own connection (dbQueryStore of CONNECTION_ID()), or 0.
unsigned long CatalogueConnectionId();
// Ends a connection of the server from a connection of the administrator (KILL CONNECTION), as
// a server that goes away ends it.
void KillConnection(unsigned long id);

}  // namespace pallasite::testing

/*
 * Connects the tests to the build's private MariaDB server. ServerEnvironment reads server.env
 * once per process and exports its settings, and MariaDbAvailable turns that outcome into true, a
 * reason to skip, or an exception. Every connection, RestartMariaDb and MariaDbPort call it first,
 * so the client library finds the server's settings before its first connection. MariaDbDatabase
 * creates a uniquely named database and drops it on destruction; MariaDbCatalogue opens a
 * connection to that database and runs the schema adapted by MariaDbCatalogueSchema.
 * StalledServer, ScopedShortTimeouts and KillConnection serve the tests of time-outs and lost
 * connections.
 */
#include "mariadb_server.h"

#include <arpa/inet.h>
#include <mysql.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "catalogue/catalogue.h"
#include "catalogue/mysql_backend.h"
#include "catalogue/schema.h"

#ifndef PALLASITE_MARIADB_DIR
#error "PALLASITE_MARIADB_DIR names the directory of the build's test server"
#endif

namespace pallasite::testing {

namespace {

// Decides between a skip and a failure: without mariadbd a missing server is a skip, with it a
// failure.
constexpr bool kHaveMariadbd = PALLASITE_HAVE_MARIADBD != 0;

// Reads <server directory>/server.env once and exports its settings to the process.
bool ServerEnvironment(std::string *why) {
    static std::once_flag once;
    static bool running = false;
    static std::string reason;
    // The outcome and the reason are worked out once; later calls give the same answer without
    // reading the file again, even after a failed first attempt.
    std::call_once(once, [] {
        if (!kHaveMariadbd) {
            reason = "mariadbd is not installed on this machine: no MariaDB server to test against";
            return;
        }
        const std::string file = std::string(PALLASITE_MARIADB_DIR) + "/server.env";
        std::ifstream in(file);
        if (!in) {
            reason = "the build's MariaDB server is not running (" + file +
                     " is missing): run the tests through ctest, whose fixture \"mariadb\" "
                     "starts it";
            return;
        }
        std::string line;
        // Each line splits at its first '=', so a value may itself hold '='; lines without one are
        // ignored. Overwrite is on, so "MYSQL_TCP_PORT=3307" replaces any earlier value with
        // "3307".
        while (std::getline(in, line)) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos)
                setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
        }
        running = true;
    });
    // On success the reason is empty, so *why is cleared.
    if (why)
        *why = reason;
    return running;
}

std::string Message(st_mysql *connection, const std::string &what) {
    return "MariaDB test server: " + what + ": " + mysql_error(connection);
}

}  // namespace

bool MariaDbAvailable(std::string *why) {
    std::string reason;
    if (ServerEnvironment(&reason))
        return true;
    // With mariadbd installed, an unreachable server throws rather than returning false, so
    // PALLASITE_REQUIRE_MARIADB cannot turn it into a skip.
    if (kHaveMariadbd)
        throw std::runtime_error(reason);
    if (why)
        *why = reason;
    return false;
}

MariaDbConnection::MariaDbConnection(const std::string &database) {
    std::string why;
    if (!MariaDbAvailable(&why))
        throw std::runtime_error(why);
    connection_ = mysql_init(nullptr);
    if (!connection_)
        throw std::runtime_error("MariaDB test server: mysql_init failed");
    // No host: the socket; the empty user: the account that runs the tests.
    if (!mysql_real_connect(connection_, nullptr, "", nullptr,
                            database.empty() ? nullptr : database.c_str(), 0, nullptr,
                            CLIENT_MULTI_STATEMENTS)) {
        // The message is taken before mysql_close, because mysql_error reads the handle that
        // mysql_close frees.
        const std::string text = Message(connection_, "connect");
        mysql_close(connection_);
        throw std::runtime_error(text);
    }
}

// connection_ is never null here, because the constructor throws on every failure.
MariaDbConnection::~MariaDbConnection() {
    mysql_close(connection_);
}

void MariaDbConnection::Exec(const std::string &sql) {
    if (mysql_query(connection_, sql.c_str()) != 0)
        throw std::runtime_error(Message(connection_, sql));
    // Every statement's result, so that a failure of a later statement is seen.
    for (;;) {
        if (MYSQL_RES *result = mysql_store_result(connection_))
            mysql_free_result(result);
        // mysql_next_result gives 0 when another result follows, -1 when none is left, and a
        // positive value when a later statement failed.
        const int next = mysql_next_result(connection_);
        if (next > 0)
            throw std::runtime_error(Message(connection_, sql));
        if (next < 0)
            break;
    }
}

std::vector<std::vector<std::optional<std::string>>> MariaDbConnection::Query(
    const std::string &sql) {
    if (mysql_query(connection_, sql.c_str()) != 0)
        throw std::runtime_error(Message(connection_, sql));
    MYSQL_RES *result = mysql_store_result(connection_);
    std::vector<std::vector<std::optional<std::string>>> rows;
    // A statement that yields no result set gives no rows.
    if (!result)
        return rows;
    const unsigned columns = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        // The lengths keep columns that hold NUL bytes whole; a null row entry means SQL NULL.
        const unsigned long *lengths = mysql_fetch_lengths(result);
        auto &out = rows.emplace_back();
        for (unsigned i = 0; i < columns; ++i) {
            if (row[i])
                out.emplace_back(std::string(row[i], lengths[i]));
            else
                out.emplace_back(std::nullopt);
        }
    }
    mysql_free_result(result);
    return rows;
}

uint64_t MariaDbConnection::LastInsertId() {
    return mysql_insert_id(connection_);
}

std::string MariaDbConnection::Quote(const std::string &text) {
    // Escaping at most doubles each byte, plus a terminator; this is the buffer size the library
    // requires.
    std::string escaped(text.size() * 2 + 1, '\0');
    const unsigned long n =
        mysql_real_escape_string(connection_, escaped.data(), text.data(), text.size());
    // Trims the buffer to the escaped length, dropping the unused tail and the terminator.
    escaped.resize(n);
    return "'" + escaped + "'";
}

MariaDbDatabase::MariaDbDatabase() {
    static std::atomic<int> counter{0};
    // The pid keeps names apart across processes and the counter within one: the second database
    // of pid 4242 is "pallasite_4242_2".
    name_ = "pallasite_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    MariaDbConnection admin;
    // The drop clears a database left by an earlier process with the same pid. utf8mb4_bin
    // compares names byte for byte.
    admin.Exec("DROP DATABASE IF EXISTS " + name_ + "; CREATE DATABASE " + name_ +
               " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;");
}

MariaDbDatabase::~MariaDbDatabase() {
    try {
        MariaDbConnection admin;
        admin.Exec("DROP DATABASE IF EXISTS " + name_ + ";");
    } catch (const std::exception &) {
        // The server is thrown away after the tests; a database left behind harms nothing.
    }
}

std::string MariaDbCatalogueSchema() {
    std::string sql = dbCatalogueSchema();
    const std::pair<const char *, const char *> changes[] = {
        {"data_key INTEGER PRIMARY KEY,",
         "data_key INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"},
        {" TEXT NOT NULL", " VARCHAR(64) NOT NULL"},
        {"archive_label CHAR,", "archive_label CHAR(200),"},
        {"archive_date TIMESTAMP", "archive_date TIMESTAMP NULL"},
    };
    // Every occurrence of each pattern is replaced. Moving past the replacement is required
    // because "archive_date TIMESTAMP NULL" contains its own pattern and would otherwise be
    // matched again without end.
    for (const auto &[from, to] : changes) {
        const std::string f = from;
        size_t at = 0;
        bool found = false;
        while ((at = sql.find(f, at)) != std::string::npos) {
            sql.replace(at, f.size(), to);
            at += std::string(to).size();
            found = true;
        }
        // A pattern that schema.sql no longer contains fails loudly rather than leaving the
        // MariaDB form silently unadapted.
        if (!found)
            throw std::runtime_error("MariaDB catalogue schema: \"" + f + "\" not in schema.sql");
    }
    return sql;
}

// database_ is declared before connection_, so the database exists before the connection selects
// it by name.
MariaDbCatalogue::MariaDbCatalogue() : connection_(database_.name()) {
    connection_.Exec(MariaDbCatalogueSchema());
}

uint32_t MariaDbCatalogue::AddHierarchy(const std::string &project, const std::string &mission,
                                        const std::string &experiment,
                                        const std::string &instrument, const std::string &virt) {
    // NULL for the key lets AUTO_INCREMENT choose it, and LastInsertId then reads it back.
    connection_.Exec("INSERT INTO hierarchy VALUES (NULL, " + connection_.Quote(project) + ", " +
                     connection_.Quote(mission) + ", " + connection_.Quote(experiment) + ", " +
                     connection_.Quote(instrument) + ", " + connection_.Quote(virt) + ");");
    return static_cast<uint32_t>(connection_.LastInsertId());
}

void MariaDbCatalogue::Exec(const std::string &sql) {
    connection_.Exec(sql);
}

StalledServer::StalledServer(const char *address, int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0)
        throw std::runtime_error("stalled server: socket failed");
    // SO_REUSEADDR lets a fixed port be bound again while an earlier socket on it is still in
    // TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    // The listener never accepts: the kernel completes handshakes for up to the backlog, so
    // clients connect and then wait for a reply that never comes.
    if (::inet_pton(AF_INET, address, &where.sin_addr) != 1 ||
        ::bind(fd_, reinterpret_cast<sockaddr *>(&where), sizeof where) != 0 ||
        ::listen(fd_, 8) != 0) {
        ::close(fd_);
        throw std::runtime_error(std::string("stalled server: cannot listen on ") + address);
    }
    // Reads back the port the kernel chose when port 0 was given.
    socklen_t length = sizeof where;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&where), &length);
    port_ = ntohs(where.sin_port);
}

StalledServer::~StalledServer() {
    if (fd_ >= 0)
        ::close(fd_);
}

ScopedShortTimeouts::ScopedShortTimeouts() {
    const MySQLTimeouts t = MySQL_dbTimeouts();
    // The order connect, read, write matches the brace lists passed to
    // MySQL_dbSetTimeoutsForTesting here and in the destructor.
    saved_[0] = t.connect;
    saved_[1] = t.read;
    saved_[2] = t.write;
    MySQL_dbSetTimeoutsForTesting({1, 1, 1});
}

ScopedShortTimeouts::~ScopedShortTimeouts() {
    MySQL_dbSetTimeoutsForTesting({saved_[0], saved_[1], saved_[2]});
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RestartMariaDb() {
    std::string why;
    if (!MariaDbAvailable(&why))
        throw std::runtime_error(why);
    const std::string command = std::string("sh '") + PALLASITE_MARIADB_SCRIPT + "' restart '" +
                                PALLASITE_MARIADB_DIR + "'";
    // Any nonzero exit status of the script is a failure.
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("MariaDB test server: the restart failed: " + command);
}

int MariaDbPort() {
    std::string why;
    if (!MariaDbAvailable(&why))
        throw std::runtime_error(why);
    // MYSQL_TCP_PORT was exported from server.env by ServerEnvironment; 0 when it is not set.
    const char *port = std::getenv("MYSQL_TCP_PORT");
    return port ? std::atoi(port) : 0;
}

unsigned long CatalogueConnectionId() {
    // Goes through the catalogue's own connection rather than an administrator's, so the id is
    // that of the connection under test; 0 when no row comes back.
    DbResult result = dbQueryStore("SELECT CONNECTION_ID();");
    if (!result)
        return 0;
    DbRow row = dbFetchRow(result);
    const unsigned long id = row ? std::strtoul(row[0], nullptr, 10) : 0;
    dbFreeResult(result);
    return id;
}

// The kill comes from a separate administrator connection, so the killed connection sees only the
// loss.
void KillConnection(unsigned long id) {
    MariaDbConnection admin;
    admin.Exec("KILL CONNECTION " + std::to_string(id) + ";");
}

}  // namespace pallasite::testing

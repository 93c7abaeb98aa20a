// The MySQL back end: the catalogue in a database of a MySQL (or MariaDB) server, by default the
// local server reached as the anonymous user, over the MariaDB client library. The server must
// offer the catalogue's SQL functions between_times and compare_times itself (a loadable
// function library); a server that does not list them is refused.
//
// Results are kept in a registry, as the SQLite back end keeps its own: a fetched row is a copy
// of the library's row in which a NULL column reads as "", and a result that is unknown (already
// freed, or forgotten when the connection closed) is refused instead of being used.
#include "catalogue/mysql_backend.h"

#include <errmsg.h>
#include <mysql.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/backend.h"
#include "catalogue/sql_lookup.h"
#include "config/config.h"

namespace {

char g_emptyText[] = "";

struct MySQLResult {
    MYSQL_RES *result = nullptr;
    bool streamed = false;    // rows read from the server one by one (dbQuery)
    std::vector<char *> row;  // the row handed out by dbFetchRow

    ~MySQLResult() {
        if (result)
            mysql_free_result(result);
    }
};

// How the connection was made, so that a lost one is made again the same way.
enum class Origin {
    kNone,     // never opened, or closed by dbClose: nothing to make again
    kDefault,  // dbOpen: the local server as the anonymous user, the kept database selected
    kOwn,      // dbConnect with its own host, user, password, database and port
};

struct OwnArguments {
    std::optional<std::string> host, user, password, database;
    unsigned port = 0;
};

struct MySQLState {
    MYSQL *connection = nullptr;
    std::string name;  // empty: none kept yet
    int defaultDatabase = 1;
    std::map<DbResult, std::unique_ptr<MySQLResult>> registry;
    std::mutex mutex;  // held during a stored query
    Origin origin = Origin::kNone;
    OwnArguments own;
    std::string selected;            // the database selected after the connection was made
    bool lostInTransaction = false;  // the connection died inside a transaction not yet ended
    bool refused = false;            // the last statement was refused without reaching a server
};

MySQLState &State() {
    static MySQLState state;
    return state;
}

MySQLResult *Find(DbResult result) {
    auto it = State().registry.find(result);
    return it == State().registry.end() ? nullptr : it->second.get();
}

// Frees every result, then closes the connection, so that no result outlives it.
void CloseConnection() {
    MySQLState &s = State();
    s.registry.clear();
    if (s.connection) {
        mysql_close(s.connection);
        s.connection = nullptr;
    }
}

// Hands out a library result as a registered DbResult (null stays null).
DbResult Register(MYSQL_RES *result, bool streamed = false) {
    if (!result)
        return nullptr;
    auto record = std::make_unique<MySQLResult>();
    record->result = result;
    record->streamed = streamed;
    auto handle = reinterpret_cast<DbResult>(record.get());
    State().registry[handle] = std::move(record);
    return handle;
}

const char *ServerMessage() {
    MySQLState &s = State();
    return s.connection ? mysql_error(s.connection) : "no connection to the catalogue server";
}

MySQLTimeouts g_timeouts;

const char *Text(const std::optional<std::string> &text) {
    return text ? text->c_str() : nullptr;
}

// mysql_init with the time-outs and a connection: 1 with the connection kept, or 0 with the
// error text (the library's) and no connection.
int Connect(const char *host, const char *user, const char *password, const char *database,
            unsigned port) {
    MySQLState &s = State();
    MYSQL *connection = mysql_init(nullptr);
    if (!connection) {
        dbSetError("dbInitialize - Out of memory?");
        return 0;
    }
    MySQL_dbSetTimeouts(connection);
    if (!mysql_real_connect(connection, host, user, password, database, port, nullptr, 0)) {
        dbSetError(mysql_error(connection));
        mysql_close(connection);
        return 0;
    }
    s.connection = connection;
    s.selected = database ? database : "";
    return 1;
}

// The connection of dbOpen (no host: the local server; the empty user; no password, database,
// port, socket or flags): 1, or 0 with the error text and no connection.
int ConnectDefault() {
    return Connect(nullptr, "", nullptr, nullptr, 0);
}

bool SelectDatabase(const std::string &name) {
    MySQLState &s = State();
    if (mysql_select_db(s.connection, name.c_str()) != 0) {
        const std::string text = "mysql_select_db: " + name + " does not exist!";
        dbSetError(text.c_str());
        return false;
    }
    s.selected = name;
    return true;
}

// The open path of dbOpen: connect, select the kept database, check the functions; a connection
// that fails any step is not kept.
int OpenDefault() {
    MySQLState &s = State();
    const std::string name = MySQL_dbGetDatabaseName();
    if (!ConnectDefault())
        return 0;
    // A server without the catalogue's functions cannot answer the look-ups: the connection is
    // not kept, so that a later open tries again instead of answering 1 for it.
    if (!SelectDatabase(name) || !MySQL_dbCheckFunctions()) {
        CloseConnection();
        return 0;
    }
    s.origin = Origin::kDefault;
    return 1;
}

// A lost connection made again the way it was first made: dbOpen's path, or dbConnect's own
// arguments (and the database selected since) and no others.
int Reconnect() {
    MySQLState &s = State();
    CloseConnection();
    if (s.origin == Origin::kDefault)
        return OpenDefault();
    if (s.origin != Origin::kOwn)
        return 0;
    const std::string selected = s.selected;
    const OwnArguments &a = s.own;
    if (!Connect(Text(a.host), Text(a.user), Text(a.password), Text(a.database), a.port))
        return 0;
    if (!selected.empty() && selected != s.selected && !SelectDatabase(selected)) {
        CloseConnection();
        return 0;
    }
    return 1;
}

bool InTransaction(MYSQL *connection) {
    unsigned int status = 0;
    if (!connection || mariadb_get_infov(connection, MARIADB_CONNECTION_SERVER_STATUS, &status))
        return false;
    return (status & SERVER_STATUS_IN_TRANS) != 0;
}

// The codes of a connection that the server no longer serves: gone between statements (2006),
// lost during one (2013), and the server's own words for it, sent before it closes the socket:
// killed (1927, MariaDB) and closed after wait_timeout (4031, MySQL 8).
bool ConnectionLost(unsigned code) {
    constexpr unsigned kConnectionKilled = 1927, kInactivityTimeout = 4031;
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == kConnectionKilled ||
           code == kInactivityTimeout;
}

// Whether a statement ends a transaction (COMMIT or ROLLBACK).
bool EndsTransaction(const char *sql) {
    std::string word;
    for (const char *p = sql ? sql : ""; *p; ++p) {
        if (std::isalpha(static_cast<unsigned char>(*p)))
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        else if (!word.empty() || !std::isspace(static_cast<unsigned char>(*p)))
            break;
    }
    return word == "COMMIT" || word == "ROLLBACK";
}

// Makes the connection ready for a statement: 1, or 0 with the error text. A connection that
// answers no ping (the server restarted, or closed it after its wait_timeout) is made again, but
// never while a transaction is open on it (a new connection would commit the rest of the
// transaction's statements alone) nor while a result is being read (its rows would end
// unseen); then the statement runs on the connection as it is and fails with the server's text.
// A connection lost inside a transaction refuses every statement until the transaction's end
// (COMMIT or ROLLBACK, which fails too: the server has discarded the transaction).
int Ready(const char *sql) {
    MySQLState &s = State();
    s.refused = false;
    if (s.lostInTransaction) {
        if (EndsTransaction(sql)) {
            s.lostInTransaction = false;
            CloseConnection();
        }
        dbSetError(
            "The connection to the catalogue server was lost inside a transaction: nothing of it "
            "was committed!");
        s.refused = true;
        return 0;
    }
    if (!s.connection) {
        if (s.origin != Origin::kNone && Reconnect())
            return 1;
        if (s.origin == Origin::kNone)
            dbSetError(ServerMessage());
        s.refused = true;
        return 0;
    }
    if (!s.registry.empty() || InTransaction(s.connection))
        return 1;
    if (mysql_ping(s.connection) == 0 || !ConnectionLost(mysql_errno(s.connection)))
        return 1;
    if (Reconnect())
        return 1;
    s.refused = true;
    return 0;
}

// Notes a statement that failed because the connection was lost: inside a transaction that it
// did not end, the transaction is marked lost; a connection whose transaction is over is closed,
// so that the next statement makes a new one.
void NoteFailure(const char *sql, bool inTransaction) {
    MySQLState &s = State();
    if (!s.connection || !ConnectionLost(mysql_errno(s.connection)) || !inTransaction)
        return;
    if (EndsTransaction(sql)) {
        if (s.registry.empty())
            CloseConnection();
    } else {
        s.lostInTransaction = true;
    }
}

// Runs a statement that the connection is ready for: true, or false with the server's text.
bool RunStatement(const char *sql) {
    MySQLState &s = State();
    const bool inTransaction = InTransaction(s.connection);
    if (mysql_query(s.connection, sql ? sql : "") == 0)
        return true;
    dbSetError(ServerMessage());
    NoteFailure(sql, inTransaction);
    return false;
}

class MySQLBackend : public SqlBackend {
  public:
    int isDefaultDatabase() override { return State().defaultDatabase; }
    int isReadOnly() override { return 0; }
    int open() override { return MySQL_dbOpen(); }
    int createDatabase(const char *name) override { return MySQL_dbCreateDatabase(name); }
    int initialize() override { return MySQL_dbInitialize(); }
    bool keepsDatabaseName() const override { return true; }
    void setDatabaseName(const char *name) override { MySQL_dbSetDatabaseName(name); }
    const char *getDatabaseName() override { return MySQL_dbGetDatabaseName(); }
    void close() override { MySQL_dbClose(); }
    DbResult query(const char *sql) override { return MySQL_dbQuery(sql); }
    DbResult queryStore(const char *sql) override { return MySQL_dbQueryStore(sql); }
    int queryExec(const char *sql) override { return MySQL_dbQueryExec(sql); }
    int badQuery() override { return MySQL_dbBadQuery(); }
    void freeResult(DbResult result) override { MySQL_dbFreeResult(result); }
    DbRow fetchRow(DbResult result) override { return MySQL_dbFetchRow(result); }
    int numRows(DbResult result) override {
        MySQLResult *r = Find(result);
        return r ? static_cast<int>(static_cast<uint32_t>(mysql_num_rows(r->result))) : 0;
    }
    int numFields(DbResult result) override {
        MySQLResult *r = Find(result);
        return r ? static_cast<int>(mysql_num_fields(r->result)) : 0;
    }
    const char *fieldName(DbResult result, int column) override {
        MySQLResult *r = Find(result);
        if (!r || column < 0 || static_cast<unsigned>(column) >= mysql_num_fields(r->result))
            return nullptr;
        return mysql_fetch_fields(r->result)[column].name;
    }
    int connect(const char *host, const char *user, const char *password, const char *database,
                int port) override {
        return MySQL_dbConnect(host, user, password, database, port);
    }
    int isOpen() override { return State().connection != nullptr; }
    std::string quote(const char *text) override { return MySQL_dbQuote(text); }
    std::string quoteIdentifier(const char *name) override { return MySQL_dbQuoteIdentifier(name); }
    void resetForTesting() override {
        MySQLState &s = State();
        CloseConnection();
        s.name.clear();
        s.defaultDatabase = 1;
        s.origin = Origin::kNone;
        s.own = OwnArguments();
        s.selected.clear();
        s.lostInTransaction = false;
        s.refused = false;
    }

  protected:
    const char *backendName() const override { return "MySQL"; }
};

}  // namespace

DbBackend &MySQLBackendInstance() {
    static MySQLBackend backend;
    return backend;
}

const char *MySQL_dbGetDatabaseName() {
    MySQLState &s = State();
    if (s.name.empty())
        s.name = dbDefaultName(nullptr);
    return s.name.c_str();
}

void MySQL_dbSetDatabaseName(const char *name) {
    State().name = name ? name : "";
}

int MySQL_dbCheckFunctions() {
    MySQLState &s = State();
    int count = 0;
    if (s.connection && mysql_query(s.connection, "SELECT * FROM mysql.func;") == 0) {
        if (MYSQL_RES *result = mysql_use_result(s.connection)) {
            while (MYSQL_ROW row = mysql_fetch_row(result)) {
                const std::string name = row[0] ? row[0] : "";
                if (name == "compare_times" || name == "between_times")
                    ++count;
            }
            mysql_free_result(result);
        }
    }
    if (count >= 2)
        return 1;
    const std::string text =
        std::string("Database is not configured with ORVE/QUARN functions!\n") + ServerMessage();
    dbSetError(text.c_str());
    return 0;
}

int MySQL_dbOpen() {
    MySQLState &s = State();
    // An existing connection is pinged, and made again when it was lost (when that is safe).
    if (s.connection)
        return Ready("");
    return OpenDefault();
}

int MySQL_dbInitialize() {
    if (MySQL_dbOpen())
        return 1;
    std::printf("dbInitialize: %s\n", dbErrorText());
    std::fflush(stdout);
    std::exit(255);
}

int MySQL_dbConnect(const char *host, const char *user, const char *password, const char *database,
                    int port) {
    MySQLState &s = State();
    if (!s.connection) {
        if (!Connect(host, user, password, database, static_cast<unsigned>(port)))
            return 0;
        // Kept, so that a lost connection is made again with these and no others.
        auto keep = [](const char *text) {
            return text ? std::optional<std::string>(text) : std::nullopt;
        };
        s.origin = Origin::kOwn;
        s.own = {keep(host), keep(user), keep(password), keep(database),
                 static_cast<unsigned>(port)};
    }
    s.defaultDatabase = 0;
    return 1;
}

int MySQL_dbCreateDatabase(const char *name) {
    MySQLState &s = State();
    if (!name || !*name) {
        dbSetError("dbCreateDatabase - no database name!");
        return 0;
    }
    if (!s.connection) {
        s.name = name;
        if (!ConnectDefault())
            return 0;
        if (!MySQL_dbCheckFunctions()) {
            CloseConnection();
            return 0;
        }
        s.origin = Origin::kDefault;
    }
    const std::string sql = "CREATE DATABASE " + MySQL_dbQuoteIdentifier(name) + ";";
    DbResult result = MySQL_dbQuery(sql.c_str());
    if (!result && MySQL_dbBadQuery()) {
        dbSetError(ServerMessage());
        return 0;
    }
    MySQL_dbFreeResult(result);
    // Later statements go to the new database, whose name the catalogue now keeps.
    return SelectDatabase(name) ? 1 : 0;
}

void MySQL_dbClose() {
    MySQLState &s = State();
    s.origin = Origin::kNone;
    s.lostInTransaction = false;
    if (!s.connection)
        return;
    CloseConnection();
    s.name.clear();
}

DbResult MySQL_dbQuery(const char *sql) {
    MySQLState &s = State();
    if (!Ready(sql) || !RunStatement(sql)) {
        std::printf("dbQuery: %s\n", dbErrorText());
        std::fflush(stdout);
        return nullptr;
    }
    return Register(mysql_use_result(s.connection), true);
}

namespace {

// A stored query: the result (null for a statement without rows), *failed when the statement or
// the transfer of its rows failed (the error text set).
DbResult StoreQuery(const char *sql, bool *failed) {
    MySQLState &s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    *failed = true;
    if (!Ready(sql) || !RunStatement(sql))
        return nullptr;
    MYSQL_RES *result = mysql_store_result(s.connection);
    if (!result && mysql_errno(s.connection) != 0) {
        dbSetError(ServerMessage());
        NoteFailure(sql, InTransaction(s.connection));
        return nullptr;
    }
    *failed = false;
    return Register(result);
}

}  // namespace

DbResult MySQL_dbQueryStore(const char *sql) {
    bool failed = false;
    return StoreQuery(sql, &failed);
}

int MySQL_dbQueryExec(const char *sql) {
    bool failed = false;
    DbResult result = StoreQuery(sql, &failed);
    MySQL_dbFreeResult(result);
    return failed ? 0 : 1;
}

int MySQL_dbBadQuery() {
    MySQLState &s = State();
    if (!s.connection || s.refused) {
        if (!s.refused)
            dbSetError(ServerMessage());
        return s.refused ? CR_SERVER_GONE_ERROR : 1;
    }
    if (const unsigned code = mysql_errno(s.connection))
        return static_cast<int>(code);
    if (mysql_affected_rows(s.connection) != 0)
        return 0;
    dbSetError("No rows affected by query!");
    return 1;
}

void MySQL_dbFreeResult(DbResult result) {
    if (result)
        State().registry.erase(result);
}

DbRow MySQL_dbFetchRow(DbResult result) {
    MySQLResult *r = Find(result);
    if (!r)
        return nullptr;
    MYSQL_ROW row = mysql_fetch_row(r->result);
    r->row.clear();
    if (!row) {
        // Rows read one by one end early when the connection is lost in the middle: that is a
        // failure with the server's text, not the end of the rows. (A stored result has all its
        // rows; the connection's code there belongs to a later statement.)
        MYSQL *connection = State().connection;
        if (r->streamed && connection && mysql_errno(connection) != 0) {
            const std::string text =
                std::string("ERROR: MySQL_dbFetchRow - mysql_fetch_row - ") + ServerMessage() + "!";
            dbSetError(text.c_str());
        }
        return nullptr;
    }
    const unsigned columns = mysql_num_fields(r->result);
    for (unsigned i = 0; i < columns; ++i)
        r->row.push_back(row[i] ? row[i] : g_emptyText);
    r->row.push_back(nullptr);
    return r->row.data();
}

void MySQL_dbSetTimeouts(st_mysql *connection) {
    mysql_options(connection, MYSQL_OPT_CONNECT_TIMEOUT, &g_timeouts.connect);
    mysql_options(connection, MYSQL_OPT_READ_TIMEOUT, &g_timeouts.read);
    mysql_options(connection, MYSQL_OPT_WRITE_TIMEOUT, &g_timeouts.write);
}

MySQLTimeouts MySQL_dbTimeouts() {
    return g_timeouts;
}

void MySQL_dbSetTimeoutsForTesting(const MySQLTimeouts &timeouts) {
    g_timeouts = timeouts;
}

std::string MySQL_dbQuoteIdentifier(const char *name) {
    return dbEnclose(name, '`');
}

std::string MySQL_dbQuote(const char *text) {
    const std::string value = text ? text : "";
    MYSQL *connection = State().connection;
    if (connection) {
        // Worst case: every character escaped, and the terminator.
        std::vector<char> escaped(value.size() * 2 + 1);
        const unsigned long length =
            mysql_real_escape_string(connection, escaped.data(), value.data(), value.size());
        if (length != static_cast<unsigned long>(-1))
            return "'" + std::string(escaped.data(), length) + "'";
    }
    // No connection to ask for its character set and mode (or a text it refused): the escapes
    // that a server reads in its default mode.
    std::string out = "'";
    for (char c : value) {
        switch (c) {
            case '\\':
            case '\'':
            case '"':
                out += '\\';
                out += c;
                break;
            default:
                out += c;
        }
    }
    return out + "'";
}

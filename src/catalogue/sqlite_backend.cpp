// The SQLite back end over the SQLite library. Results are either a prepared statement stepped
// row by row (dbQuery) or a whole table fetched at once (dbQueryStore); a registry keeps the
// bookkeeping of every handed-out result, so that a result that is unknown (already freed, or
// forgotten when the connection closed) is refused instead of being used.
#include "catalogue/sqlite_backend.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/backend.h"
#include "catalogue/sql_lookup.h"
#include "catalogue/timematch.h"
#include "config/config.h"
#include "util/utilities.h"

namespace {

char g_emptyText[] = "";

struct ResultRecord {
    bool stored = false;
    int columns = 0;
    // Stored results.
    int rows = 0;
    int next = 0;  // index in the table of the next row's first text (row 0 holds the names)
    char **table = nullptr;
    std::unique_ptr<char *[]> handle;  // the row handed out by dbFetchRow
    // Statements.
    sqlite3_stmt *statement = nullptr;
    bool done = false;               // stepped past the last row; fetches answer null
    std::vector<std::string> texts;  // copies of the current row
    std::vector<char *> row;

    ~ResultRecord() {
        if (table)
            sqlite3_free_table(table);
        if (statement)
            sqlite3_finalize(statement);
    }
};

struct SQLiteState {
    sqlite3 *connection = nullptr;
    std::string name;
    int readOnly = 0;
    int defaultDatabase = 1;
    std::map<DbResult, std::unique_ptr<ResultRecord>> registry;
    std::mutex mutex;
    char filePath[256] = "";
};

SQLiteState &State() {
    static SQLiteState state;
    return state;
}

ResultRecord *Find(DbResult result) {
    auto it = State().registry.find(result);
    return it == State().registry.end() ? nullptr : it->second.get();
}

// Closes the connection after finalising every statement and freeing every table, so that no
// result outlives it.
void CloseConnection() {
    SQLiteState &s = State();
    s.registry.clear();
    if (s.connection) {
        sqlite3_close(s.connection);
        s.connection = nullptr;
    }
}

class SQLiteBackend : public SqlBackend {
  public:
    int isDefaultDatabase() override { return State().defaultDatabase; }
    int isReadOnly() override { return State().readOnly; }
    int open() override { return SQLite_dbOpen(); }
    int pack() override { return SQLite_dbPack(); }
    int createDatabase(const char *name) override { return SQLite_dbCreateDatabase(name); }
    int initialize() override { return SQLite_dbInitialize(); }
    bool keepsDatabaseName() const override { return true; }
    void setDatabaseName(const char *name) override { SQLite_dbSetDatabaseName(name); }
    const char *getDatabaseName() override { return SQLite_dbGetDatabaseName(); }
    void close() override { SQLite_dbClose(); }
    DbResult query(const char *sql) override { return SQLite_dbQuery(sql); }
    DbResult queryStore(const char *sql) override { return SQLite_dbQueryStore(sql); }
    int queryExec(const char *sql) override { return SQLite_dbQueryExec(sql); }
    int badQuery() override { return State().connection ? sqlite3_errcode(State().connection) : 0; }
    void freeResult(DbResult result) override { SQLite_dbFreeResult(result); }
    DbRow fetchRow(DbResult result) override { return SQLite_dbFetchRow(result); }
    int numRows(DbResult result) override { return SQLite_dbNumRows(result); }
    int numFields(DbResult result) override { return SQLite_dbNumFields(result); }
    const char *fieldName(DbResult result, int column) override {
        return SQLite_dbFieldName(result, column);
    }
    int connect(const char *, const char *, const char *, const char *, int) override {
        State().defaultDatabase = 0;
        return 0;
    }
    int isOpen() override { return State().connection != nullptr; }
    void resetForTesting() override {
        SQLiteState &s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        CloseConnection();
        s.name.clear();
        s.readOnly = 0;
        s.defaultDatabase = 1;
        s.filePath[0] = '\0';
    }

  protected:
    const char *backendName() const override { return "SQLite"; }
};

}  // namespace

DbBackend &SQLiteBackendInstance() {
    static SQLiteBackend backend;
    return backend;
}

const char *SQLite_dbFilePath(const char *name) {
    SQLiteState &s = State();
    const char *data = GetEnv("QUARN_DATA");
    std::snprintf(s.filePath, sizeof s.filePath, "%s/%s.db3", data ? data : "", name ? name : "");
    return s.filePath;
}

namespace {

// The database file of a name, or "" with the reason in `why`. QUARN_DATA must name the
// directory: without it the file would be looked for (and created) at the filesystem root. A
// path that does not fit the file-path text is refused too: cut, it would name another file,
// which must never be opened or created.
std::string DatabaseFile(const char *name, std::string &why) {
    const char *data = GetEnv("QUARN_DATA");
    if (!data || !*data) {
        why = std::string("QUARN_DATA is not set: it names the directory of the catalogue file ") +
              (name ? name : "") + ".db3";
        return "";
    }
    const char *path = SQLite_dbFilePath(name);
    const size_t full = std::strlen(data) + 1 + std::strlen(name ? name : "") + 4;
    if (full != std::strlen(path)) {
        why = std::string(path) + "...: " + std::strerror(ENAMETOOLONG);
        return "";
    }
    return path;
}

}  // namespace

void SQLite_dbReportError(const char *operation, const char *message) {
    SQLiteState &s = State();
    const char *detail = message;
    if (!detail)
        detail = s.connection ? sqlite3_errmsg(s.connection) : "no database is open";
    std::string text = std::string("ERROR: ") + (operation ? operation : "") + " - " + detail + "!";
    dbSetError(text.c_str());
}

namespace {

// Reports a failing call with the message that SQLite returned, then releases the message.
void ReportWithMessage(const char *operation, char *message) {
    SQLite_dbReportError(operation, message);
    if (message)
        sqlite3_free(message);
}

}  // namespace

int SQLite_dbRegisterFunctions() {
    RegisterBetweenTimes(State().connection);
    return 1;
}

int SQLite_dbOpen() {
    SQLiteState &s = State();
    if (s.connection)
        return 1;
    const std::string name = s.name.empty() ? dbDefaultName(nullptr) : s.name;
    std::string why;
    const std::string path = DatabaseFile(name.c_str(), why);
    if (!path.empty() && access(path.c_str(), F_OK) != 0)
        why = path + ": " + std::strerror(errno);
    if (!why.empty()) {
        SQLite_dbReportError("Cannot find database file!", why.c_str());
        return 0;
    }
    s.readOnly = access(path.c_str(), W_OK) != 0 ? 1 : 0;
    sqlite3 *db = nullptr;
    // No CREATE flag: the file must be the catalogue that is there, never a new empty one.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        // SQLite reads the file lazily; a file that is no database is found out here.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    }
    // SQLite takes an empty file for an empty database; as a catalogue it holds nothing at all.
    struct stat st;
    const bool empty = rc == SQLITE_OK && ::stat(path.c_str(), &st) == 0 && st.st_size == 0;
    if (rc != SQLITE_OK || empty) {
        const std::string detail = path + ": " +
                                   (empty ? sqlite3_errstr(SQLITE_NOTADB)
                                    : db  ? sqlite3_errmsg(db)
                                          : sqlite3_errstr(rc));
        if (db)
            sqlite3_close(db);
        SQLite_dbReportError("Can not open ORVE database - sqlite3_open", detail.c_str());
        return 0;
    }
    s.connection = db;
    SQLite_dbRegisterFunctions();
    return 1;
}

int SQLite_dbInitialize() {
    if (SQLite_dbOpen())
        return 0;
    std::printf("SQLite_dbInitialize: %s\n", dbErrorText());
    std::printf(
        "\nCheck to make sure QUARN_DATA is set correctly and that the file (orve.db3) is "
        "readable!\nIf you need to create a SQLite database, use the catalog or run "
        "\"sqlite_db_create; sqlite_db_init\"\n");
    std::fflush(stdout);
    std::exit(-1);
}

int SQLite_dbCreateDatabase(const char *name) {
    SQLiteState &s = State();
    if (!name || !*name) {
        SQLite_dbReportError("Can not open database - sqlite3_open", "no database name");
        return 0;
    }
    std::string why;
    const std::string path = DatabaseFile(name, why);
    if (path.empty()) {
        SQLite_dbReportError("Can not open database - sqlite3_open", why.c_str());
        return 0;
    }
    MakeFileDir(path.c_str());
    sqlite3 *db = nullptr;
    int rc = sqlite3_open(path.c_str(), &db);
    if (rc != SQLITE_OK) {
        const std::string detail = path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        if (db)
            sqlite3_close(db);
        SQLite_dbReportError("Can not open database - sqlite3_open", detail.c_str());
        return 0;
    }
    if (sqlite3_enable_shared_cache(0) != SQLITE_OK) {
        const std::string detail = sqlite3_errmsg(db);
        sqlite3_close(db);
        SQLite_dbReportError("Can not share database - sqlite3_enable_shared_cache",
                             detail.c_str());
        return 0;
    }
    {
        // The connection that was open (another database) gives way to the new one.
        std::lock_guard<std::mutex> lock(s.mutex);
        CloseConnection();
        s.connection = db;
    }
    s.name = name;
    s.readOnly = access(path.c_str(), W_OK) != 0 ? 1 : 0;
    SQLite_dbRegisterFunctions();
    return 1;
}

void SQLite_dbClose() {
    SQLiteState &s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    CloseConnection();
}

void SQLite_dbSetDatabaseName(const char *name) {
    State().name = name ? name : "";
}

const char *SQLite_dbGetDatabaseName() {
    SQLiteState &s = State();
    if (s.name.empty())
        s.name = dbDefaultName(nullptr);
    return s.name.c_str();
}

DbResult SQLite_dbQuery(const char *sql) {
    SQLiteState &s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.connection) {
        SQLite_dbReportError("SQLite_dbQuery - sqlite3_prepare_v2", nullptr);
        return nullptr;
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(s.connection, sql ? sql : "", -1, &statement, nullptr) != SQLITE_OK) {
        SQLite_dbReportError("SQLite_dbQuery - sqlite3_prepare_v2", nullptr);
        if (statement)
            sqlite3_finalize(statement);
        return nullptr;
    }
    if (!statement) {  // the text holds no statement
        SQLite_dbReportError("SQLite_dbQuery - sqlite3_prepare_v2", "no SQL statement");
        return nullptr;
    }
    auto record = std::make_unique<ResultRecord>();
    record->statement = statement;
    auto handle = reinterpret_cast<DbResult>(statement);
    s.registry[handle] = std::move(record);
    return handle;
}

DbResult SQLite_dbQueryStore(const char *sql) {
    SQLiteState &s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.connection) {
        SQLite_dbReportError("SQLite_dbQueryStore - sqlite3_get_table", nullptr);
        return nullptr;
    }
    char **table = nullptr;
    int rows = 0, columns = 0;
    char *message = nullptr;
    if (sqlite3_get_table(s.connection, sql ? sql : "", &table, &rows, &columns, &message) !=
        SQLITE_OK) {
        if (table)
            sqlite3_free_table(table);
        ReportWithMessage("SQLite_dbQueryStore - sqlite3_get_table", message);
        return nullptr;
    }
    if (message)
        sqlite3_free(message);
    auto record = std::make_unique<ResultRecord>();
    record->stored = true;
    record->columns = columns;
    record->rows = rows;
    record->next = columns;
    record->table = table;
    record->handle.reset(new char *[columns > 0 ? columns : 1]());
    auto handle = reinterpret_cast<DbResult>(record->handle.get());
    s.registry[handle] = std::move(record);
    return handle;
}

DbRow SQLite_dbFetchRow(DbResult result) {
    SQLiteState &s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    ResultRecord *r = Find(result);
    if (!r) {
        SQLite_dbReportError("SQLite_dbFetchRow", "unknown result");
        return nullptr;
    }
    if (r->stored) {
        if (r->columns <= 0 || r->next / r->columns > r->rows)
            return nullptr;
        for (int i = 0; i < r->columns; ++i) {
            char *text = r->table[r->next + i];
            r->handle[i] = text ? text : g_emptyText;
        }
        r->next += r->columns;
        return r->handle.get();
    }
    // Past the last row the statement stays at its end (a further step would start it again
    // from the first row), as a stored result does.
    if (r->done)
        return nullptr;
    const int rc = sqlite3_step(r->statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        SQLite_dbReportError("SQLite_dbFetchRow - sqlite3_step", nullptr);
        return nullptr;
    }
    r->texts.clear();
    r->row.clear();
    if (rc == SQLITE_DONE) {
        r->done = true;
        return nullptr;
    }
    const int n = sqlite3_data_count(r->statement);
    r->columns = n;
    r->texts.reserve(n);
    for (int i = 0; i < n; ++i) {
        const unsigned char *text = sqlite3_column_text(r->statement, i);
        r->texts.emplace_back(text ? reinterpret_cast<const char *>(text) : "");
    }
    for (std::string &text : r->texts)
        r->row.push_back(text.data());
    r->row.push_back(nullptr);
    return r->row.data();
}

void SQLite_dbFreeResult(DbResult result) {
    SQLiteState &s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.registry.find(result);
    if (it == s.registry.end())
        return;
    ResultRecord *r = it->second.get();
    if (r->statement) {
        const int rc = sqlite3_finalize(r->statement);
        r->statement = nullptr;
        if (rc != SQLITE_OK)
            SQLite_dbReportError("SQLite_dbFreeResult - sqlite3_finalize", nullptr);
    }
    s.registry.erase(it);
}

int SQLite_dbNumRows(DbResult result) {
    SQLiteState &s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    ResultRecord *r = Find(result);
    if (!r)
        return 0;
    if (r->stored)
        return r->rows;
    // Count the rows that are left, then start again at the first row.
    if (r->done) {
        sqlite3_reset(r->statement);  // past the end: count from the first row again
        r->done = false;
    }
    int count = 0;
    int busy = 0;
    for (;;) {
        const int rc = sqlite3_step(r->statement);
        if (rc == SQLITE_ROW) {
            ++count;
        } else if (rc == SQLITE_BUSY && busy < 1000) {
            ++busy;
            sqlite3_sleep(5);
        } else {
            break;
        }
    }
    sqlite3_reset(r->statement);
    return count;
}

int SQLite_dbNumFields(DbResult result) {
    SQLiteState &s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    ResultRecord *r = Find(result);
    if (!r)
        return 0;
    return r->stored ? r->columns : sqlite3_column_count(r->statement);
}

const char *SQLite_dbFieldName(DbResult result, int column) {
    SQLiteState &s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    ResultRecord *r = Find(result);
    if (!r || column < 0)
        return nullptr;
    if (r->stored)
        return column < r->columns ? r->table[column] : nullptr;
    return sqlite3_column_name(r->statement, column);
}

namespace {

// sqlite3_exec of a text under the mutex: 1, or 0 with the operation's error text.
int ExecReporting(const char *operation, const char *sql) {
    SQLiteState &s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.connection) {
        SQLite_dbReportError(operation, nullptr);
        return 0;
    }
    char *message = nullptr;
    if (sqlite3_exec(s.connection, sql ? sql : "", nullptr, nullptr, &message) != SQLITE_OK) {
        ReportWithMessage(operation, message);
        return 0;
    }
    if (message)
        sqlite3_free(message);
    return 1;
}

}  // namespace

int SQLite_dbQueryExec(const char *sql) {
    return ExecReporting("SQLite_dbQueryExec - sqlite3_exec", sql);
}

int SQLite_dbExecOne(const char *sql) {
    SQLiteState &s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    const char *prepare = "SQLite_dbExecOne - sqlite3_prepare_v2";
    if (!s.connection) {
        SQLite_dbReportError(prepare, nullptr);
        return 0;
    }
    sqlite3_stmt *raw = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(s.connection, sql ? sql : "", -1, &raw, &tail) != SQLITE_OK) {
        SQLite_dbReportError(prepare, nullptr);
        return 0;
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(raw, sqlite3_finalize);
    if (!statement) {
        SQLite_dbReportError(prepare, "no SQL statement");
        return 0;
    }
    // Nothing may follow the statement but blanks and ';': the rest is refused before the
    // statement runs, so that nothing of the text is done.
    for (const char *p = tail; p && *p; ++p) {
        if (*p != ';' && !std::isspace(static_cast<unsigned char>(*p))) {
            SQLite_dbReportError(prepare, "text after the statement");
            return 0;
        }
    }
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        SQLite_dbReportError("SQLite_dbExecOne - sqlite3_step", nullptr);
        return 0;
    }
    if (sqlite3_finalize(statement.release()) != SQLITE_OK) {
        SQLite_dbReportError("SQLite_dbExecOne - sqlite3_finalize", nullptr);
        return 0;
    }
    return 1;
}

int SQLite_dbPack() {
    return ExecReporting("SQLite_dbPack - vacuum", "VACUUM");
}

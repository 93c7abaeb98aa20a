// Copies catalogue rows from a promotion server's MySQL catalogue into the local catalogue (SQLite
// or MySQL, through the db* operations): a query runs on the server, and each of its rows is
// written into a local table with "REPLACE INTO", so that a row copied again replaces itself.
// Failures are thrown as MirrorError with their texts; the constructor does not throw.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct st_mysql;
struct st_mysql_res;
struct st_mysql_field;

class MirrorError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The statements that make a local table from the text of MySQL's "SHOW CREATE TABLE": for a
// MySQL catalogue the text with the local name in place of the remote one; for SQLite the text
// rewritten (back-quoted names quoted as SQLite reads them, string literals in SQLite's form,
// operators kept whole, the local name in place, MySQL-only column attributes and index options
// left out, the text cut after its last ')', each KEY clause its own "CREATE INDEX" on the local
// table). Throws std::invalid_argument for a text that is no CREATE TABLE, and for one that the
// SQLite form cannot hold as single statements (a ';' or '[' outside strings, a NUL character).
std::vector<std::string> MySQLCreateStatements(const std::string &text, const std::string &local);
std::vector<std::string> SQLiteCreateStatements(const std::string &text, const std::string &local);

class MirrorDatabase {
  public:
    // Connects to the server host as "nobody" (no password) with the database selected, waiting
    // at most 10 seconds; an unreachable server leaves the mirror unconnected, with its message
    // on standard error.
    MirrorDatabase(const char *host, const char *database);
    ~MirrorDatabase();
    MirrorDatabase(const MirrorDatabase &) = delete;
    MirrorDatabase &operator=(const MirrorDatabase &) = delete;

    bool Connected() const { return _connection != nullptr; }
    const std::string &ErrorText() const { return _errorText; }

    // The remote table and the local one ("" or null: the remote name).
    void SetTables(const char *remote, const char *local);
    void SetRemoteQuery(const std::string &query) { _remoteQuery = query; }
    // A quoted string literal of the text for the remote server (its escapes, backslashes too).
    std::string RemoteQuote(const char *text) const;

    // Runs the remote query and fetches its first row.
    void RemoteExecute();
    unsigned long RemoteRowCount() const;
    unsigned int RemoteFieldCount() const;
    // Name of field i; text of field i of the current row: "" without fields or without a row,
    // null for an SQL NULL.
    const char *RemoteFieldName(unsigned int i) const;
    const char *RemoteValue(unsigned int i) const;
    // Whether field i of the remote result has a numeric MySQL type (IS_NUM: the integer and
    // decimal types, FLOAT, DOUBLE, YEAR; not TIMESTAMP); false without a result.
    bool RemoteFieldIsNumeric(unsigned int i) const;
    bool RemoteHasRow() const { return _row != nullptr; }
    void RemoteNextRow();
    void RemoteFreeResult();

    // The row to write: field names, and values (blanks, tabs, carriage returns and line feeds
    // removed at both ends; a null text is an SQL NULL).
    void AddField(const char *name);
    void AddValue(long number);
    void AddValue(const char *text);
    // Writes the collected row into the local table and empties the lists.
    void LocalAddRow();
    // Whether "SELECT * FROM table" succeeds locally.
    bool LocalTableExists(const char *table);
    // Whether the local table has the remote result's columns: as many, with the same names in
    // the same order. Needs a remote result (RemoteExecute); a local query that fails throws.
    bool SameSchemas(const char *localTable);
    // Creates the local table (local "" or null: the remote name) when it does not exist, from
    // the server's "SHOW CREATE TABLE" of the remote one: as it stands on a MySQL catalogue, and
    // rewritten for SQLite (the column types and keys that SQLite reads, each KEY its own
    // CREATE INDEX), where each statement runs alone (SQLite_dbExecOne: text after it is
    // refused) and the table and its indexes are made all or none. The second form drops an
    // existing local table first. Failures throw "MirrorDatabase::LocalAddTable() - " and the
    // reason.
    void LocalAddTable(const char *remote, const char *local);
    void LocalAddTable(const char *remote, const char *local, bool replace);

    // A transaction on the local catalogue, so that the rows of one copy are written all or none.
    // Failures are reported on standard error, not thrown; EndTransaction answers whether the
    // rows were committed. A rollback that the server could not complete (rows in tables that
    // are not transactional, warning 1196) is reported on standard error too.
    void BeginTransaction();
    bool EndTransaction();
    void RollbackTransaction();

  private:
    void Fail(const std::string &text);  // keeps the text and throws it

    st_mysql *_connection = nullptr;
    st_mysql_res *_remoteResult = nullptr;
    char **_row = nullptr;
    st_mysql_field *_fields = nullptr;
    std::string _remoteQuery;
    std::string _errorText;
    std::string _remoteTable;
    std::string _localTable;
    std::vector<std::string> _fieldNames;
    std::vector<std::optional<std::string>> _values;
    bool _inTransaction = false;
};

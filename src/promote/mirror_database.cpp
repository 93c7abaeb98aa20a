/*
 * Copies tables from a remote MySQL server into the local catalogue. The constructor opens the
 * remote connection; RemoteExecute runs _remoteQuery and keeps its stored result, current row and
 * field list, which RemoteValue, RemoteFieldName and RemoteNextRow then walk. AddField and
 * AddValue queue a row's names and values in matching order, and LocalAddRow writes them as one
 * REPLACE into the local table. LocalAddTable creates a missing local table from the server's SHOW
 * CREATE TABLE text. Most failures go through Fail, which keeps the text and throws MirrorError,
 * while the transaction calls print on standard error and return instead.
 */
#include "promote/mirror_database.h"

#include <mysql.h>

#include <cstdio>

#include "catalogue/catalogue.h"
#include "catalogue/mysql_backend.h"
#include "catalogue/sqlite_backend.h"

namespace {

std::string Trimmed(const std::string &text) {
    const char *blanks = " \t\r\n";
    // Blanks are space, tab, CR and LF: for "  ab \n", first is 2 and the last non-blank is 3,
    // giving substr(2, 2), which is "ab". All-blank text gives "".
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Runs a transaction statement on the local catalogue; reports a failure on standard error.
bool LocalTransactionStatement(const char *sql, const char *operation, const char *what) {
    // Returns true on success; otherwise it prints the operation, what failed and the catalogue's
    // last error.
    if (dbQueryExec(sql))
        return true;
    std::fprintf(stderr, "MirrorDatabase::%s - %s error: %s\n", operation, what, dbErrorMsg());
    return false;
}

}  // namespace

MirrorDatabase::MirrorDatabase(const char *host, const char *database) {
    // A failed init or connect leaves _connection null without throwing; every later remote call
    // then fails through Fail, and RemoteQuote returns ''.
    _connection = mysql_init(nullptr);
    if (!_connection) {
        std::fputs("MirrorDatabase::MirrorDatabase(): mysql_init - Out of memory?\n\n", stderr);
        return;
    }
    // Connect, read and write time-outs: a stalled server fails the copy instead of blocking.
    MySQL_dbSetTimeouts(_connection);
    // Connects as "nobody" with an empty password. On failure the text is kept in _errorText so
    // that RemoteExecute can print it again, and the handle is closed and nulled so the destructor
    // does not close it twice.
    if (!mysql_real_connect(_connection, host, "nobody", "", database, 0, nullptr, 0)) {
        _errorText = std::string("MirrorDatabase::MirrorDatabase(): mysql_real_connect - ") +
                     mysql_error(_connection) + "\n";
        std::fprintf(stderr, "%s\n", _errorText.c_str());
        mysql_close(_connection);
        _connection = nullptr;
    }
}

MirrorDatabase::~MirrorDatabase() {
    // The stored result is freed before its connection is closed.
    RemoteFreeResult();
    if (_connection)
        mysql_close(_connection);
}

void MirrorDatabase::Fail(const std::string &text) {
    // The text is stored before the throw, so a caller that catches MirrorError can also read it
    // from the object.
    _errorText = text;
    throw MirrorError(_errorText);
}

void MirrorDatabase::SetTables(const char *remote, const char *local) {
    _remoteTable = remote ? remote : "";
    // A null or empty local name makes the local table take the remote name.
    _localTable = local && *local ? local : _remoteTable;
}

std::string MirrorDatabase::RemoteQuote(const char *text) const {
    const std::string value = text ? text : "";
    if (!_connection)
        return "''";  // nothing can run on an unconnected mirror
    // The escape function may double every byte and adds a terminator, hence 2n+1 bytes; the
    // returned length trims it. For a'b the result is 'a\'b'. An error result of -1 gives ''.
    std::string escaped(value.size() * 2 + 1, '\0');
    const unsigned long length =
        mysql_real_escape_string(_connection, escaped.data(), value.data(), value.size());
    escaped.resize(length == static_cast<unsigned long>(-1) ? 0 : length);
    return "'" + escaped + "'";
}

void MirrorDatabase::RemoteExecute() {
    if (!_connection) {
        std::fprintf(stderr, "%s\n", _errorText.c_str());
        Fail("MirrorDatabase::RemoteExecute() - Database not connected\n");
    }
    RemoteFreeResult();
    // The previous result is freed first. A statement that returns no result set also fails here,
    // because storing its result gives null.
    if (mysql_query(_connection, _remoteQuery.c_str()) != 0 ||
        !(_remoteResult = mysql_store_result(_connection)))
        Fail(std::string("MirrorDatabase::RemoteExecute(): ") + mysql_error(_connection) + "\n");
    // The first row is already fetched, so callers read RemoteValue before the first
    // RemoteNextRow. An empty result leaves _row null.
    _row = mysql_fetch_row(_remoteResult);
    _fields = mysql_fetch_fields(_remoteResult);
}

unsigned long MirrorDatabase::RemoteRowCount() const {
    return _remoteResult ? static_cast<unsigned long>(mysql_num_rows(_remoteResult)) : 0;
}

unsigned int MirrorDatabase::RemoteFieldCount() const {
    return _remoteResult ? mysql_num_fields(_remoteResult) : 0;
}

const char *MirrorDatabase::RemoteFieldName(unsigned int i) const {
    if (!_fields || i >= RemoteFieldCount())
        return "";
    return _fields[i].name;
}

const char *MirrorDatabase::RemoteValue(unsigned int i) const {
    // Out-of-range indexes and a missing row give "". A column holding SQL NULL comes back as a
    // null pointer, which AddValue keeps as NULL.
    if (!_row || i >= RemoteFieldCount())
        return "";
    return _row[i];
}

void MirrorDatabase::RemoteNextRow() {
    // Past the last row, _row becomes null and RemoteValue then returns "".
    if (!_remoteResult)
        Fail("MirrorDatabase::RemoteNextRow() = _remote_result = NULL\n");
    _row = mysql_fetch_row(_remoteResult);
    _fields = mysql_fetch_fields(_remoteResult);
}

void MirrorDatabase::RemoteFreeResult() {
    if (_remoteResult)
        mysql_free_result(_remoteResult);
    _remoteResult = nullptr;
    _row = nullptr;
    _fields = nullptr;
}

void MirrorDatabase::AddField(const char *name) {
    _fieldNames.emplace_back(name ? name : "");
}

void MirrorDatabase::AddValue(long number) {
    _values.emplace_back(std::to_string(number));
}

void MirrorDatabase::AddValue(const char *text) {
    // An SQL NULL stays NULL: '' is no value of a number column, and a strict server refuses it.
    if (text)
        _values.emplace_back(Trimmed(text));
    else
        _values.emplace_back(std::nullopt);
}

void MirrorDatabase::LocalAddRow() {
    // On a mismatch the throw leaves the queued names and values in place, so they are still there
    // for the next row.
    if (_fieldNames.size() != _values.size())
        Fail(
            "MirrorDatabase::LocalAddRow() - There should be the same number of fields and "
            "values used.\n");
    std::string fields = "(";
    std::string values = "(";
    for (size_t i = 0; i < _fieldNames.size(); ++i) {
        const char *separator = i + 1 < _fieldNames.size() ? ", " : "";
        // The names come from the promotion server: quoted as identifiers, whatever they hold.
        fields += dbQuoteIdentifier(_fieldNames[i].c_str()) + separator;
        // Every text goes in as a literal quoted for the local catalogue, whatever it holds.
        values += (_values[i] ? dbQuote(_values[i]->c_str()) : std::string("NULL")) + separator;
    }
    // REPLACE overwrites a local row with the same key instead of failing on a duplicate.
    const std::string statement = "REPLACE INTO " + dbQuoteIdentifier(_localTable.c_str()) +
                                  fields + ") VALUES " + values + ");";
    // Both lists are cleared before the statement runs, so a failed write does not leave them
    // queued for the next row.
    _fieldNames.clear();
    _values.clear();
    if (!dbQueryExec(statement.c_str()) || dbBadQuery())
        Fail(std::string("MirrorDatabase::LocalAddRow() - ") + dbErrorMsg() + "\n");
}

bool MirrorDatabase::LocalTableExists(const char *table) {
    // LIMIT 0 tests the table without reading rows; any failed query, not only a missing table,
    // reads as "does not exist".
    const std::string sql = "SELECT * FROM " + dbQuoteIdentifier(table) + " LIMIT 0;";
    DbResult result = dbQueryStore(sql.c_str());
    if (!result)
        return false;
    dbFreeResult(result);
    return true;
}

void MirrorDatabase::BeginTransaction() {
    const char *sql = dbIsSQLite() ? "BEGIN TRANSACTION" : "START TRANSACTION";
    // The flag is set only when BEGIN succeeded, so EndTransaction and RollbackTransaction do
    // nothing after a failed begin.
    _inTransaction = LocalTransactionStatement(sql, "BeginTransaction", "begin transaction");
}

bool MirrorDatabase::EndTransaction() {
    if (!_inTransaction)
        return true;
    // A failed commit keeps the flag set, so a later RollbackTransaction still runs.
    if (!LocalTransactionStatement(dbIsSQLite() ? "COMMIT TRANSACTION" : "COMMIT", "EndTransaction",
                                   "end transaction"))
        return false;
    _inTransaction = false;
    return true;
}

void MirrorDatabase::RollbackTransaction() {
    if (!_inTransaction)
        return;
    // The flag is cleared before the rollback runs, so a failed rollback is not tried again.
    _inTransaction = false;
    if (!LocalTransactionStatement(dbIsSQLite() ? "ROLLBACK TRANSACTION" : "ROLLBACK",
                                   "RollbackTransaction", "rollback transaction") ||
        !dbIsMySQL())
        return;
    // Rows written into tables that are not transactional (MyISAM) stay: the server says so
    // with its warning 1196.
    DbResult warnings = dbQueryStore("SHOW WARNINGS;");
    if (!warnings)
        return;
    while (DbRow row = dbFetchRow(warnings)) {
        // SHOW WARNINGS lists level, code and message, so the code is column 1 and the message
        // column 2.
        if (dbNumFields(warnings) >= 3 && std::string(row[1]) == "1196")
            std::fprintf(stderr,
                         "MirrorDatabase::RollbackTransaction - warning: %s: the rows copied "
                         "before the failure stay in the local catalogue, whose tables must be "
                         "transactional (InnoDB)\n",
                         row[2]);
    }
    dbFreeResult(warnings);
}

bool MirrorDatabase::RemoteFieldIsNumeric(unsigned int i) const {
    if (!_fields || i >= RemoteFieldCount())
        return false;
    return IS_NUM(_fields[i].type);
}

bool MirrorDatabase::SameSchemas(const char *localTable) {
    // Compares only the field count and the names in order, not the types: local (a, b) against
    // remote (b, a) is not the same. The remote side is the current result, so RemoteExecute must
    // have run first.
    const std::string sql = "SELECT * FROM " + dbQuoteIdentifier(localTable) + " LIMIT 0;";
    DbResult result = dbQuery(sql.c_str());
    if (!result)
        Fail(std::string("MirrorDatabase::SameSchemas() - dbQuery: ") + dbErrorMsg() + "\n");
    const unsigned int count = RemoteFieldCount();
    bool same = dbNumFields(result) == static_cast<int>(count);
    for (unsigned int i = 0; same && i < count; ++i) {
        const char *name = dbFieldName(result, static_cast<int>(i));
        same = name && std::string(name) == RemoteFieldName(i);
    }
    dbFreeResult(result);
    return same;
}

void MirrorDatabase::LocalAddTable(const char *remote, const char *local) {
    const std::string localName = local && *local ? local : (remote ? remote : "");
    // An existing local table is used as it is, even when its columns differ from the remote one.
    if (LocalTableExists(localName.c_str()))
        return;
    const std::string fail = "MirrorDatabase::LocalAddTable() - ";
    if (!_connection)
        Fail(fail + "Database not connected\n");
    // The remote name is asked for, not the local one; the local name goes only into the converted
    // statements.
    const std::string show = "SHOW CREATE TABLE " + MySQL_dbQuoteIdentifier(remote) + ";";
    std::string text;
    if (mysql_query(_connection, show.c_str()) != 0)
        Fail(fail + mysql_error(_connection) + "\n");
    // The second column of SHOW CREATE TABLE holds the create statement; a missing row or column
    // leaves the text empty and fails below.
    if (MYSQL_RES *result = mysql_store_result(_connection)) {
        MYSQL_ROW row = mysql_fetch_row(result);
        if (row && mysql_num_fields(result) >= 2 && row[1])
            text = row[1];
        mysql_free_result(result);
    }
    if (text.empty())
        Fail(fail + "no table text for " + (remote ? remote : "") + "\n");
    std::vector<std::string> statements;
    try {
        // A text that the converter cannot handle raises invalid_argument, which is rethrown as
        // MirrorError.
        statements = dbIsSQLite() ? SQLiteCreateStatements(text, localName)
                                  : MySQLCreateStatements(text, localName);
    } catch (const std::invalid_argument &error) {
        Fail(fail + error.what() + "\n");
    }
    if (!dbIsSQLite()) {
        // On MySQL the statements run one by one, and those already run are not undone when a
        // later one fails.
        for (const std::string &statement : statements) {
            if (!dbQueryExec(statement.c_str()))
                Fail(fail + dbErrorMsg() + "\n");
        }
        return;
    }
    // On SQLite each statement made from the server's text runs alone (text after it is
    // refused), and the table and its indexes are made together or not at all.
    if (!SQLite_dbExecOne("SAVEPOINT mirror_add_table;"))
        Fail(fail + dbErrorMsg() + "\n");
    for (const std::string &statement : statements) {
        if (!SQLite_dbExecOne(statement.c_str())) {
            const std::string error = dbErrorMsg();
            // Rolls back to the savepoint and then releases it, so no savepoint is left open when
            // the error is thrown.
            SQLite_dbExecOne("ROLLBACK TO mirror_add_table;");
            SQLite_dbExecOne("RELEASE mirror_add_table;");
            Fail(fail + error + "\n");
        }
    }
    if (!SQLite_dbExecOne("RELEASE mirror_add_table;"))
        Fail(fail + dbErrorMsg() + "\n");
}

void MirrorDatabase::LocalAddTable(const char *remote, const char *local, bool replace) {
    const std::string localName = local && *local ? local : (remote ? remote : "");
    // The existing table is dropped before the new one is made, so if the creation then fails, the
    // local table is gone.
    if (replace && LocalTableExists(localName.c_str())) {
        const std::string drop = "DROP TABLE " + dbQuoteIdentifier(localName.c_str()) + ";";
        if (!dbQueryExec(drop.c_str()))
            Fail(std::string("MirrorDatabase::LocalAddTable() - ") + dbErrorMsg() + "\n");
    }
    LocalAddTable(remote, local);
}

// The public db* entry points: each forwards to the active back end's operation of the same
// slot, with the few exceptions that the entry points answer themselves.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue/backend.h"
#include "catalogue/catalogue_testing.h"
#include "catalogue/sql_lookup.h"
#include "config/config.h"

namespace {

// The selected back end, shared by every entry point through Active. It starts as Nalo and is
// changed only by SelectType, dbSwitchDatabase and dbResetForTesting.
int g_dbType = DB_TYPE_NALO;
// Process-wide error text filled by dbSetError; longer texts are cut to kDbErrorSize - 1
// characters.
char g_errorText[kDbErrorSize] = "";

// dbBackendFor answers null for a type it does not know, so the Nalo back end is used instead and
// no entry point dereferences null.
DbBackend &Active() {
    DbBackend *backend = dbBackendFor(g_dbType);
    return backend ? *backend : NaloBackendInstance();
}

// Chooses the back end from QUARN_DB_TYPE; an unknown word keeps the current one.
void SelectType() {
    // Runs at every dbOpen and dbInitialize, before the back end acts. A missing variable leaves
    // g_dbType unchanged, and the words are compared without regard to case.
    const char *type = GetEnv("QUARN_DB_TYPE");
    if (!type)
        return;
    if (strcasecmp(type, "Nalo") == 0)
        g_dbType = DB_TYPE_NALO;
    else if (strcasecmp(type, "MySQL") == 0)
        g_dbType = DB_TYPE_MYSQL;
    else if (strcasecmp(type, "SQLite") == 0)
        g_dbType = DB_TYPE_SQLITE;
    else
        std::fputs("Unknown database type defined in quarn.cfg!\n\n", stderr);
}

}  // namespace

// ---- shared helpers ----

const char *dbDefaultName(const char *name) {
    // An explicit name wins, then QUARN_DB_NAME, then the fixed "orve".
    if (name)
        return name;
    if (const char *env = GetEnv("QUARN_DB_NAME"))
        return env;
    return "orve";
}

// Copies at most size - 1 bytes and always terminates. With size 4 and "abcdef" the buffer holds
// "abc". A null or zero-size buffer is left alone, and a null text is copied as empty.
void dbCopyText(char *buffer, size_t size, const char *text) {
    if (!buffer || size == 0)
        return;
    if (!text)
        text = "";
    size_t n = std::strlen(text);
    if (n > size - 1)
        n = size - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

// Each quote character inside the text is doubled, so O'Neil with ' becomes 'O''Neil'. A null text
// gives two bare quotes.
std::string dbEnclose(const char *text, char quote) {
    std::string out(1, quote);
    for (const char *p = text ? text : ""; *p; ++p) {
        if (*p == quote)
            out += quote;
        out += *p;
    }
    out += quote;
    return out;
}

std::string DbBackend::quote(const char *text) {
    return dbEnclose(text, '\'');
}

std::string DbBackend::quoteIdentifier(const char *name) {
    return dbEnclose(name, '"');
}

// Null when there is no project list or the key's five names cannot be got; otherwise the names
// select the node in the configured projects.
StrHier *DbBackend::sourceNode(uint32_t key) {
    DbSourceNames n;
    LinkList *projects = CfgGetProjects();
    if (!projects || getSourceNames(key, n) != 1)
        return nullptr;
    return SourceByStr(projects, n[0].c_str(), n[1].c_str(), n[2].c_str(), n[3].c_str(),
                       n[4].c_str(), nullptr);
}

// Always answers 0, so a back end can end an operation it lacks with return unsupported(...).
int DbBackend::unsupported(const char *operation) {
    std::string text = std::string("ERROR: ") + operation + " - not offered by the " +
                       backendName() + " catalogue!";
    setError(text.c_str());
    return 0;
}

// Null for any other type; Active and dbSwitchDatabase each handle that case.
DbBackend *dbBackendFor(int type) {
    switch (type) {
        case DB_TYPE_SQLITE:
            return &SQLiteBackendInstance();
        case DB_TYPE_MYSQL:
            return &MySQLBackendInstance();
        case DB_TYPE_NALO:
            return &NaloBackendInstance();
        default:
            return nullptr;
    }
}

const char *dbSetError(const char *text) {
    dbCopyText(g_errorText, sizeof g_errorText, text);
    return g_errorText;
}

const char *dbErrorText() {
    return g_errorText;
}

std::string dbQuote(const char *text) {
    return Active().quote(text);
}

std::string dbQuoteIdentifier(const char *name) {
    return Active().quoteIdentifier(name);
}

// ---- type ----

int dbGetType() {
    return g_dbType;
}
int dbIsNaloStore() {
    return g_dbType == DB_TYPE_NALO;
}
int dbIsSQLite() {
    return g_dbType == DB_TYPE_SQLITE;
}
int dbIsMySQL() {
    return g_dbType == DB_TYPE_MYSQL;
}

// ---- slots ----

int dbIsDefaultDatabase() {
    // The Nalo store always counts as the default database without asking the back end.
    if (g_dbType == DB_TYPE_NALO)
        return 1;
    return Active().isDefaultDatabase();
}
int dbIsReadOnly() {
    return Active().isReadOnly();
}
int dbOpen() {
    SelectType();
    return Active().open();
}
int dbPack() {
    return Active().pack();
}
int dbCreateDatabase(const char *name) {
    // The name is recorded only after the back end has created the database.
    if (Active().createDatabase(name) == 0)
        return 0;
    dbSetDatabaseName(name);
    return 1;
}
int dbInitialize() {
    SelectType();
    return Active().initialize();
}
void dbSetDatabaseName(const char *name) {
    // Only a back end that keeps a database name stores it; for the others the name is dropped and
    // dbGetDatabaseName answers "".
    if (Active().keepsDatabaseName())
        Active().setDatabaseName(name);
}
const char *dbGetDatabaseName() {
    if (!Active().keepsDatabaseName())
        return "";
    return Active().getDatabaseName();
}
void dbClose() {
    Active().close();
}
DbResult dbQuery(const char *sql) {
    return Active().query(sql);
}
uint32_t dbKeyFromNames(const char *project, const char *mission, const char *experiment,
                        const char *instrument, const char *virt) {
    return Active().keyFromNames(project, mission, experiment, instrument, virt);
}
const char *dbVirtualName(uint32_t key) {
    return Active().virtualName(key);
}
int dbGetVirtualName(uint32_t key, char *buffer, int size) {
    return Active().getVirtualName(key, buffer, size);
}
int dbHierarchyNames(uint32_t key, char *project, char *mission, char *experiment, char *instrument,
                     char *virt) {
    return Active().hierarchyNames(key, project, mission, experiment, instrument, virt);
}
int dbGetHierarchyNames(uint32_t key, char *project, char *mission, char *experiment,
                        char *instrument, char *virt) {
    return Active().getHierarchyNames(key, project, mission, experiment, instrument, virt);
}
int dbGetVirtualNameText(uint32_t key, std::string &name) {
    return Active().getVirtualNameText(key, name);
}
int dbGetSourceNames(uint32_t key, DbSourceNames &names) {
    return Active().getSourceNames(key, names);
}
StrHier *dbSourceNode(uint32_t key) {
    return Active().sourceNode(key);
}
DbResult dbQueryStore(const char *sql) {
    return Active().queryStore(sql);
}
int dbQueryExec(const char *sql) {
    return Active().queryExec(sql);
}
int dbBadQuery() {
    return Active().badQuery();
}
void dbFreeResult(DbResult result) {
    Active().freeResult(result);
}
DbRow dbFetchRow(DbResult result) {
    return Active().fetchRow(result);
}
int dbNumRows(DbResult result) {
    return Active().numRows(result);
}
int dbNumFields(DbResult result) {
    return Active().numFields(result);
}
const char *dbFieldName(DbResult result, int column) {
    return Active().fieldName(result, column);
}
const char *dbErrorMsg() {
    return Active().errorMsg();
}
int dbConnect(const char *host, const char *user, const char *password, const char *database,
              int port) {
    return Active().connect(host, user, password, database, port);
}
int dbIsOpen() {
    return Active().isOpen();
}
int dbORVEGetFile(uint32_t key, int16_t beginYear, int16_t beginDay, int32_t beginMsec,
                  int16_t endYear, int16_t endDay, int32_t endMsec, unsigned kind,
                  const char *suffix, char *path, char *dataPath) {
    return Active().orveGetFile(key, beginYear, beginDay, beginMsec, endYear, endDay, endMsec, kind,
                                suffix, path, dataPath);
}

// ---- further operations ----

int dbSwitchDatabase(int type, const char *name) {
    // For an unknown type the error goes through the current back end, which stays selected and is
    // not closed.
    DbBackend *next = dbBackendFor(type);
    if (!next) {
        char text[64];
        std::snprintf(text, sizeof text, "ERROR: dbSwitchDatabase - unknown database type %d!",
                      type);
        Active().setError(text);
        return 0;
    }
    // dbClose works through Active, so the old back end is closed before g_dbType changes. The
    // name is then set after the switch so that it reaches the new back end, which opens last.
    dbClose();
    g_dbType = type;
    dbSetDatabaseName(name);
    return next->open();
}

const char *dbGetErrorMessage() {
    return dbErrorMsg();
}

// dbBackendFor is non-null for these three types. Each back end is closed and reset, then the Nalo
// default and an empty error text are restored along with the look-up caches.
void dbResetForTesting() {
    for (int type : {DB_TYPE_SQLITE, DB_TYPE_MYSQL, DB_TYPE_NALO}) {
        DbBackend *backend = dbBackendFor(type);
        backend->close();
        backend->resetForTesting();
    }
    g_dbType = DB_TYPE_NALO;
    g_errorText[0] = '\0';
    SqlLookupResetForTesting();
    DataKeyResetForTesting();
}

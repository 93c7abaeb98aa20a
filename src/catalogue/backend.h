// The catalogue's back-end interface: one implementation per back end, one virtual operation
// per slot of the public db* table (in slot order). The defaults are the "empty" slot: the back
// end does not offer the operation, so it fails cleanly (0, null, "") and says so in the back
// end's error text.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/catalogue.h"

struct StrHier;

class DbBackend {
  public:
    virtual ~DbBackend() = default;

    virtual int isDefaultDatabase() { return 1; }                                         // 0
    virtual int isReadOnly() { return 0; }                                                // 1
    virtual int open() { return unsupported("dbOpen"); }                                  // 2
    virtual int pack() { return unsupported("dbPack"); }                                  // 3
    virtual int createDatabase(const char *) { return unsupported("dbCreateDatabase"); }  // 4
    virtual int initialize() { return 0; }                                                // 5
    virtual bool keepsDatabaseName() const { return false; }  // slots 6 and 7 offered
    virtual void setDatabaseName(const char *) {}             // 6
    virtual const char *getDatabaseName() { return ""; }      // 7
    virtual void close() {}                                   // 8
    virtual DbResult query(const char *) {                    // 9
        unsupported("dbQuery");
        return nullptr;
    }
    virtual uint32_t keyFromNames(const char *, const char *, const char *, const char *,
                                  const char *) {  // 10
        unsupported("dbKeyFromNames");
        return 0;
    }
    virtual const char *virtualName(uint32_t) {  // 11
        unsupported("dbVirtualName");
        return "";
    }
    virtual int getVirtualName(uint32_t, char *, int) { return unsupported("dbGetVirtualName"); }
    virtual int hierarchyNames(uint32_t, char *, char *, char *, char *, char *) {  // 13
        return unsupported("dbHierarchyNames");
    }
    virtual int getHierarchyNames(uint32_t, char *, char *, char *, char *, char *) {  // 14
        return unsupported("dbGetHierarchyNames");
    }
    virtual DbResult queryStore(const char *) {  // 15
        unsupported("dbQueryStore");
        return nullptr;
    }
    virtual int queryExec(const char *) { return unsupported("dbQueryExec"); }  // 16
    virtual int badQuery() { return 0; }                                        // 17
    virtual void freeResult(DbResult) {}                                        // 18
    virtual DbRow fetchRow(DbResult) {                                          // 19
        unsupported("dbFetchRow");
        return nullptr;
    }
    virtual int numRows(DbResult) { return unsupported("dbNumRows"); }      // 20
    virtual int numFields(DbResult) { return unsupported("dbNumFields"); }  // 21
    virtual const char *fieldName(DbResult, int) {                          // 22
        unsupported("dbFieldName");
        return nullptr;
    }
    virtual const char *errorMsg() { return dbErrorText(); }                            // 23
    virtual int connect(const char *, const char *, const char *, const char *, int) {  // 24
        return unsupported("dbConnect");
    }
    virtual int isOpen() { return 0; }  // 25
    virtual int orveGetFile(uint32_t, int16_t, int16_t, int32_t, int16_t, int16_t, int32_t,
                            unsigned, const char *, char *, char *) {  // 26
        unsupported("dbORVEGetFile");
        return DB_QUERY_FAILED;
    }

    // Whole-name forms of slots 12 and 14 (1, or 0 as those; the virtual name -1 when the
    // catalogue could not be asked), and the source's node in the configuration tree (null when
    // the key names none), for the look-ups that must carry the names as they stand.
    virtual int getVirtualNameText(uint32_t, std::string &) {
        return unsupported("dbGetVirtualName");
    }
    virtual int getSourceNames(uint32_t, DbSourceNames &) {
        return unsupported("dbGetHierarchyNames");
    }
    virtual StrHier *sourceNode(uint32_t key);

    // Quoted SQL string literal of a text for this back end's dialect.
    virtual std::string quote(const char *text);
    // A name (table, column) as a quoted identifier of this back end's dialect: "name" with
    // every double quote doubled (SQL's own form, which SQLite reads).
    virtual std::string quoteIdentifier(const char *name);
    // Sets this back end's error text.
    virtual void setError(const char *text) { dbSetError(text); }
    // Back to the state of a new process (tests only).
    virtual void resetForTesting() {}

  protected:
    // Leaves "ERROR: <operation> - not offered by the <name> catalogue!" and returns 0.
    int unsupported(const char *operation);
    virtual const char *backendName() const = 0;
};

// The back end of a type (0 SQLite, 1 MySQL, 2 own store); null for any other number.
DbBackend *dbBackendFor(int type);

// Each back end's single instance, defined in its own source file.
DbBackend &SQLiteBackendInstance();
DbBackend &MySQLBackendInstance();
DbBackend &NaloBackendInstance();

// The own store's error text (at most 124 characters), set by its name look-ups.
void NaloSetError(const char *text);
// The node of a key in the configuration tree, walked by its decoded positions; null (and the
// own store's error text set) when a level is missing.
StrHier *Nalo_SourceNode(uint32_t key);
// The source's node through the active back end.
StrHier *dbSourceNode(uint32_t key);

// Process-wide state of the look-ups, back to a new process's (tests only).
void SqlLookupResetForTesting();
void DataKeyResetForTesting();

// The database name when given, else QUARN_DB_NAME, else "orve".
const char *dbDefaultName(const char *name);

// Copies text into a buffer of `size` bytes, cut to size - 1 characters; null reads as "".
void dbCopyText(char *buffer, size_t size, const char *text);
// text (null: empty) between two `quote` characters, every `quote` inside doubled: the SQL form
// of a string literal (') or an identifier (" or `).
std::string dbEnclose(const char *text, char quote);

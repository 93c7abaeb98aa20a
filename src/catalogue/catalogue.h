// The data catalogue: which ORVE files cover a period for a data source, and what a source is
// called. Every caller goes through the db* operations below; they forward to the active back
// end (SQLite file, MySQL server or the family's own dBase store), chosen once at start-up from
// QUARN_DB_TYPE by dbInitialize.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/datakey.h"

// ---- back-end type ----
enum DbTypeCode : int {
    DB_TYPE_SQLITE = 0,
    DB_TYPE_MYSQL = 1,
    DB_TYPE_NALO = 2,  // the family's own dBase store (the type before any selection)
};

// Process-wide active back end; set by dbInitialize / dbOpen and dbSwitchDatabase.
int dbGetType();
int dbIsNaloStore();
int dbIsSQLite();
int dbIsMySQL();

// ---- results ----
// Opaque result of dbQuery / dbQueryStore, released by dbFreeResult.
struct DbResultHandle;
using DbResult = DbResultHandle *;
// A fetched row: one NUL-terminated text per column (a NULL column reads as ""), owned by the
// result; valid until the next fetch on the same result or until the result is freed.
using DbRow = char **;

// ---- result codes ----
constexpr int DB_FOUND = 1;
constexpr int DB_NO_DATA = 1200;        // no catalogued file covers the period: promote
constexpr int DB_BAD_VIRTUAL = -1002;   // the key names no virtual instrument
constexpr int DB_QUERY_FAILED = -1010;  // the catalogue query failed
constexpr int DB_FIELD_FAILED = -1011;  // own store: a field of a record cannot be read
constexpr int DB_NO_PATH = -1170;       // no directory configured for the files

// File kinds of the data-file look-up.
constexpr unsigned _H_AND_D_ = 0;  // header path and data path
constexpr unsigned DB_KIND_HEADER = 1;
constexpr unsigned DB_KIND_DATA = 2;
constexpr unsigned DB_KIND_VIDF = 3;

// Size of the path buffers that callers hand to dbORVEGetFile / dbORVEGetRealTimeFile.
constexpr size_t kDbPathSize = 4096;
// Capacity of the shared database error text (including the terminator).
constexpr size_t kDbErrorSize = 1024;

// ---- the 27 operations, in slot order ----
int dbIsDefaultDatabase();                 // 0
int dbIsReadOnly();                        // 1
int dbOpen();                              // 2: selects the back end, then opens it
int dbPack();                              // 3
int dbCreateDatabase(const char *name);    // 4 (then keeps the name on success)
int dbInitialize();                        // 5: selects the back end, then initialises it
void dbSetDatabaseName(const char *name);  // 6
const char *dbGetDatabaseName();           // 7 ("" when the back end keeps none)
void dbClose();                            // 8
DbResult dbQuery(const char *sql);         // 9: rows read one by one
uint32_t dbKeyFromNames(const char *project, const char *mission, const char *experiment,
                        const char *instrument, const char *virt);  // 10: 0 when unknown
const char *dbVirtualName(uint32_t key);                            // 11: process-wide text, cached
int dbGetVirtualName(uint32_t key, char *buffer, int size);         // 12
// 13 (cached) and 14: buffers of kDbNameSize (four upper levels) and kDbVirtualNameSize bytes.
int dbHierarchyNames(uint32_t key, char *project, char *mission, char *experiment, char *instrument,
                     char *virt);
int dbGetHierarchyNames(uint32_t key, char *project, char *mission, char *experiment,
                        char *instrument, char *virt);
DbResult dbQueryStore(const char *sql);                // 15: all rows fetched at once
int dbQueryExec(const char *sql);                      // 16
int dbBadQuery();                                      // 17
void dbFreeResult(DbResult result);                    // 18
DbRow dbFetchRow(DbResult result);                     // 19
int dbNumRows(DbResult result);                        // 20
int dbNumFields(DbResult result);                      // 21
const char *dbFieldName(DbResult result, int column);  // 22
const char *dbErrorMsg();                              // 23
int dbConnect(const char *host, const char *user, const char *password, const char *database,
              int port);  // 24
int dbIsOpen();           // 25
// 26: the file of `kind` that covers the period. Codes: 1 found (path, and for kind 0 the data
// path, filled), 1200 no file covers the period, -1002 bad key, -1010 query failed, -1170 no
// directory configured. path and dataPath hold kDbPathSize bytes; dataPath may be null unless
// kind is 0. The suffix (may be null or "") selects the user data directory.
int dbORVEGetFile(uint32_t key, int16_t beginYear, int16_t beginDay, int32_t beginMsec,
                  int16_t endYear, int16_t endDay, int32_t endMsec, unsigned kind,
                  const char *suffix, char *path, char *dataPath);

// ---- further operations ----
// The catalogue row that a data-file look-up found: its begin and its end, as the row holds them
// (an end may be the first millisecond after its day, 86,400,000, or lie in its leap second).
struct DbFileRow {
    int32_t beginYear = 0, beginDay = 0, beginMsec = 0;
    int32_t endYear = 0, endDay = 0, endMsec = 0;
    bool operator==(const DbFileRow &) const = default;
};
// dbORVEGetFile (the same row, paths and codes on each back end) that also gives the found row's
// begin and end in *row (written on 1 only, and not for the own store's real-time names; row
// may be null).
int dbORVEGetFileRow(uint32_t key, int16_t beginYear, int16_t beginDay, int32_t beginMsec,
                     int16_t endYear, int16_t endDay, int32_t endMsec, unsigned kind,
                     const char *suffix, char *path, char *dataPath, DbFileRow *row);
// The header-and-data-file row that follows a begin time in the catalogue's begin order: the
// first row of the source whose begin is later than (afterYear, afterDay, afterMsec), also where
// an earlier row covers that row's begin, with the paths of its files named from its begin as
// dbORVEGetFile names them (kind 0: path the header file, dataPath the data file, both of
// kDbPathSize bytes; the suffix selects the user data directory as there) and the row's begin
// and end in *row (written on 1 only; row may be null). Codes as dbORVEGetFile: 1 found, 1200 no
// later row of the source, -1002 bad key, -1010 query failed (own store: its files cannot be
// opened), -1170 no directory configured; the own store also -1011 for a record or field it cannot
// read or a row's times it cannot trust.
int dbORVEGetNextFileRow(uint32_t key, int16_t afterYear, int16_t afterDay, int32_t afterMsec,
                         const char *suffix, char *path, char *dataPath, DbFileRow *row);
// Closes the active back end, makes `type` active, names its database and opens it.
int dbSwitchDatabase(int type, const char *name);
const char *dbGetErrorMessage();  // the same as dbErrorMsg
// The shared database error text of the SQL back ends (cut to kDbErrorSize - 1 characters).
const char *dbSetError(const char *text);
const char *dbErrorText();

// A quoted SQL string literal of the text for the active back end ('it''s'), for the few
// statements that must carry names; null reads as ''.
std::string dbQuote(const char *text);
// A table or column name as a quoted identifier of the active back end ("name" on SQLite,
// `name` on MySQL, the quote character doubled inside), for names from outside this host.
std::string dbQuoteIdentifier(const char *name);

// ---- data files ----
// "%s%04d%03d%02hd%02hd%c": virtual name, year, day, hour, minute, kind letter; cut to
// size - 1 characters. Returns buffer.
char *dbMakeFileName(const char *virt, uint16_t year, uint16_t day, int32_t msec, char letter,
                     char *buffer, size_t size);
// Real-time files of a source (no time in their names) in its "RealTimePath" directory.
// 1, or -1002 for a bad key or a source without "RealTimePath", -1010 when the catalogue query
// for the source's name failed.
int dbORVEGetRealTimeFile(uint32_t key, unsigned kind, const char *suffix, char *path,
                          char *dataPath);
// Begin of the source's first VIDF file: 1 when found; -1 (SQL) or the own store's codes.
int dbGetVidfBeginTime(uint32_t key, uint16_t *year, uint16_t *day, uint32_t *msec);

// ---- whole names ----
// The virtual instrument name / the five names of a key whole, as the configuration tree or the
// catalogue row holds them: 1, or 0 as dbGetVirtualName / dbGetHierarchyNames; the virtual name
// -1 when the catalogue query failed (a lost connection, a missing table: the database error
// text holds the server's text). For file names, item look-ups and program arguments, which must
// carry the names as they stand; the buffered look-ups refuse a name longer than their buffer.
int dbGetVirtualNameText(uint32_t key, std::string &name);
int dbGetSourceNames(uint32_t key, DbSourceNames &names);

// ---- configuration through a key ----
// Item value / completed path of the source's node (null when the source or the item are
// missing); texts owned by the configuration (path: its static buffer). The node is found with
// the source's whole names (own store: by the key's positions), however long they are.
const char *dbCfgGetItem(uint32_t key, const char *item, int index);
const char *dbCfgGetPath(uint32_t key, const char *item);
// Process-wide "project/mission/experiment/instrument/virtual" of the key, for messages; the
// previous names when the catalogue has no row for the key.
const char *dbHierarchyPath(uint32_t key);
// Key of the five names: 1 with the key, or -149 (and key 0) when the catalogue has none.
int dbGetDataKey(const char *project, const char *mission, const char *experiment,
                 const char *instrument, const char *virt, uint32_t *key);

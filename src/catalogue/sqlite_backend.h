// The SQLite back end: the catalogue in the file $QUARN_DATA/<name>.db3.
#pragma once

#include <string>

#include "catalogue/catalogue.h"

int SQLite_dbOpen();
int SQLite_dbInitialize();  // ends the process with status 255 when the file cannot be opened
int SQLite_dbCreateDatabase(const char *name);
void SQLite_dbClose();
void SQLite_dbSetDatabaseName(const char *name);
const char *SQLite_dbGetDatabaseName();
DbResult SQLite_dbQuery(const char *sql);
DbResult SQLite_dbQueryStore(const char *sql);
DbRow SQLite_dbFetchRow(DbResult result);
void SQLite_dbFreeResult(DbResult result);
int SQLite_dbNumRows(DbResult result);
int SQLite_dbNumFields(DbResult result);
const char *SQLite_dbFieldName(DbResult result, int column);
int SQLite_dbQueryExec(const char *sql);
// Runs exactly one statement (prepare, step to its end, finalize): 1, or 0 with the error text.
// Text after the statement other than blanks and ';' is refused before anything runs.
int SQLite_dbExecOne(const char *sql);
int SQLite_dbPack();
int SQLite_dbRegisterFunctions();
void SQLite_dbReportError(const char *operation, const char *message);
// "%s/%s.db3" of QUARN_DATA and the name (process-wide text of 256 bytes, cut to fit).
const char *SQLite_dbFilePath(const char *name);

// The MySQL back end: the catalogue in a database (default "orve") of a MySQL or MariaDB server.
#pragma once

#include <string>

#include "catalogue/catalogue.h"

int MySQL_dbOpen();
int MySQL_dbInitialize();  // ends the process with status 255 when the server cannot be used
int MySQL_dbConnect(const char *host, const char *user, const char *password, const char *database,
                    int port);
int MySQL_dbCreateDatabase(const char *name);
void MySQL_dbClose();
void MySQL_dbSetDatabaseName(const char *name);
const char *MySQL_dbGetDatabaseName();
DbResult MySQL_dbQuery(const char *sql);       // rows read from the server one by one
DbResult MySQL_dbQueryStore(const char *sql);  // all rows at once
int MySQL_dbQueryExec(const char *sql);
int MySQL_dbBadQuery();
void MySQL_dbFreeResult(DbResult result);
DbRow MySQL_dbFetchRow(DbResult result);
// 1 when the server lists both between_times and compare_times; else 0 with the error text.
int MySQL_dbCheckFunctions();
// A quoted string literal of the text, escaped for the connection (backslashes included).
std::string MySQL_dbQuote(const char *text);

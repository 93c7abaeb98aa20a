// The MySQL back end: the catalogue in a database (default "orve") of a MySQL or MariaDB server.
#pragma once

#include <string>

#include "catalogue/catalogue.h"

struct st_mysql;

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
// A name as a quoted identifier: `name`, with every back-quote doubled.
std::string MySQL_dbQuoteIdentifier(const char *name);

// Time-outs in seconds of every connection to a MySQL server (the catalogue's and the mirror's):
// connecting, and each read and write of the connection. A stalled server makes a statement
// fail with the client library's text instead of blocking; the client library may try a
// timed-out read again, so the wait can be a multiple of the read time-out. The read time-out
// lies far above the slowest catalogue query (an indexed look-up of one row, or the rows of one
// source and period for a mirror copy).
struct MySQLTimeouts {
    unsigned int connect = 10;
    unsigned int read = 60;
    unsigned int write = 60;
};
// Sets the time-outs on a handle before it connects.
void MySQL_dbSetTimeouts(st_mysql *connection);
MySQLTimeouts MySQL_dbTimeouts();
// Shorter time-outs for the tests of a stalled server.
void MySQL_dbSetTimeoutsForTesting(const MySQLTimeouts &timeouts);

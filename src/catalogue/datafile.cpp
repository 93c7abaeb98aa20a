// Which catalogued file covers a period, and where it lies: file names from begin times, the
// archive, user and real-time directories.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/backend.h"
#include "catalogue/catalogue.h"
#include "catalogue/datafile_paths.h"
#include "catalogue/nalo_store.h"
#include "catalogue/sql_lookup.h"

namespace dbfiles {

char KindLetter(unsigned kind) {
    switch (kind) {
        case _H_AND_D_:
        case DB_KIND_HEADER:
            return 'H';
        case DB_KIND_DATA:
            return 'D';
        default:
            return 'I';
    }
}

// Leaves the text where dbGetErrorMessage finds it: the database error text, and with the own
// store active also the own store's text.
int Fail(int code, const char *text) {
    dbSetError(text);
    if (dbIsNaloStore())
        NaloSetError(text);
    return code;
}

// The source's five names for a message, or its key when the catalogue has no names for it (the
// names of another source must never stand in).
std::string SourceText(uint32_t key) {
    DbSourceNames n;
    if (dbGetSourceNames(key, n) != 1)
        return "data key " + std::to_string(key);
    return n[0] + "/" + n[1] + "/" + n[2] + "/" + n[3] + "/" + n[4];
}

// "%s%04d%03d%02hd%02hd" of the whole virtual name and the begin time, without the kind letter
// (PutPaths adds the letter of each file).
std::string FileStem(const std::string &virt, long year, long day, long msec) {
    std::vector<char> name(virt.size() + 32);
    dbMakeFileName(virt.c_str(), static_cast<uint16_t>(year), static_cast<uint16_t>(day),
                   static_cast<int32_t>(msec), 'H', name.data(), name.size());
    std::string stem = name.data();
    stem.pop_back();
    return stem;
}

// The failure of a source without the directory item that its files need.
int NoDirectory(int code, const char *operation, const char *item, uint32_t key) {
    const std::string text = std::string("ERROR - ") + operation + " - No " + item +
                             " configured for " + SourceText(key) + "!";
    return Fail(code, text.c_str());
}

// Writes "<stem><kind letter><tail>" into path and, for kind 0, "<stem>D<tail>" into dataPath:
// the data file's 'D' stands where the header's 'H' does, also before a suffix. Writes nothing
// and answers false when a path does not fit a kDbPathSize buffer.
bool PutPaths(const std::string &stem, unsigned kind, const std::string &tail, char *path,
              char *dataPath) {
    const std::string headerPath = stem + KindLetter(kind) + tail;
    const std::string dataPathText = stem + 'D' + tail;
    if (headerPath.size() >= kDbPathSize ||
        (kind == _H_AND_D_ && dataPathText.size() >= kDbPathSize))
        return false;
    std::memcpy(path, headerPath.c_str(), headerPath.size() + 1);
    if (kind == _H_AND_D_)
        std::memcpy(dataPath, dataPathText.c_str(), dataPathText.size() + 1);
    return true;
}

// "ERROR - <operation> - Query failed! " and the text that the failed query left (the server's
// or the SQLite library's), with -1010.
int QueryFailed(const char *operation) {
    const std::string text =
        std::string("ERROR - ") + operation + " - Query failed! " + dbErrorText();
    return Fail(DB_QUERY_FAILED, text.c_str());
}

// The virtual name of a data-file look-up: 0 with virt set, or the failure's code: -1010 when the
// catalogue could not be asked, -1002 when it names no source.
int LookUpVirtualName(uint32_t key, std::string &virt, const char *operation) {
    const int named = dbGetVirtualNameText(key, virt);
    if (named == 1)
        return 0;
    if (named < 0)
        return QueryFailed(operation);
    const std::string text = std::string("ERROR - ") + operation + " - Bad virtual instrument...";
    return Fail(DB_BAD_VIRTUAL, text.c_str());
}

int RefusedRequest(unsigned kind, const char *path, const char *dataPath, const char *operation) {
    const std::string prefix = std::string("ERROR - ") + operation + " - ";
    if (kind > DB_KIND_VIDF) {
        const std::string text = prefix + "Unknown file kind " + std::to_string(kind) + "!";
        return Fail(DB_QUERY_FAILED, text.c_str());
    }
    if (!path || (kind == _H_AND_D_ && !dataPath)) {
        const std::string text = prefix + "No buffer for the path!";
        return Fail(DB_QUERY_FAILED, text.c_str());
    }
    return 0;
}

DbFileRow FileRowOf(const long begin[3], const long end[3]) {
    return DbFileRow{static_cast<int32_t>(begin[0]), static_cast<int32_t>(begin[1]),
                     static_cast<int32_t>(begin[2]), static_cast<int32_t>(end[0]),
                     static_cast<int32_t>(end[1]),   static_cast<int32_t>(end[2])};
}

int AnswerFromRow(uint32_t key, const std::string &virt, const long begin[3], const long end[3],
                  const FileRequest &request, const RowDirectories &directories,
                  const char *operation) {
    const std::string prefix = std::string("ERROR - ") + operation + " - ";
    const std::string tail = request.suffix ? request.suffix : "";
    std::string directory;
    if (!tail.empty()) {
        if (!directories.userData) {
            const std::string text =
                prefix + "Neither USER_DATA nor HOME is set for the user's data files!";
            return Fail(DB_NO_PATH, text.c_str());
        }
        directory = directories.userData;
    } else {
        if (!directories.postTimePath)
            return NoDirectory(DB_NO_PATH, operation, "PostTimePath", key);
        directory = directories.postTimePath;
    }
    const std::string stem = FileStem(virt, begin[0], begin[1], begin[2]);
    if (!PutPaths(directory + "/" + stem, request.kind, tail, request.path, request.dataPath)) {
        const std::string text = prefix + "File path too long!";
        return Fail(DB_QUERY_FAILED, text.c_str());
    }
    if (request.row)
        *request.row = FileRowOf(begin, end);
    return DB_FOUND;
}

}  // namespace dbfiles

using namespace dbfiles;

char *dbMakeFileName(const char *virt, uint16_t year, uint16_t day, int32_t msec, char letter,
                     char *buffer, size_t size) {
    if (!buffer || size == 0)
        return buffer;
    const short hour = static_cast<short>(msec / 3600000);
    const short minute = static_cast<short>((msec % 3600000) / 60000);
    std::snprintf(buffer, size, "%s%04d%03d%02hd%02hd%c", virt ? virt : "", year, day, hour, minute,
                  letter);
    return buffer;
}

std::string SQL_dbORVEGetFileQuery(uint32_t key, int16_t beginYear, int16_t beginDay,
                                   int32_t beginMsec, int16_t endYear, int16_t endDay,
                                   int32_t endMsec, unsigned kind, bool withEnd) {
    // Ordered by begin time, so that of several files that match, the one that holds the start
    // of the period comes back; the primary key's order makes this free.
    char sql[420];
    std::snprintf(sql, sizeof sql,
                  "SELECT b_yr, b_day, b_msec%s FROM %s WHERE data_key=%lu AND "
                  "BETWEEN_TIMES(b_yr, b_day, b_msec, e_yr, e_day, e_msec, %d, %d, %ld, %d, "
                  "%d, %ld) > 0 ORDER BY b_yr, b_day, b_msec LIMIT 1;",
                  withEnd ? ", e_yr, e_day, e_msec" : "",
                  kind == DB_KIND_VIDF ? "v_entries" : "hd_entries",
                  static_cast<unsigned long>(key), beginYear, beginDay,
                  static_cast<long>(beginMsec), endYear, endDay, static_cast<long>(endMsec));
    return sql;
}

namespace {

// The user data directory of the SQL catalogues' suffixed names: USER_DATA, else HOME; null
// when neither is set.
const char *UserDataDirectory() {
    const char *base = std::getenv("USER_DATA");
    return base ? base : std::getenv("HOME");
}

// A SQL file look-up: checks the key and the request, runs the statement, which selects the
// begin of at most one row and after it the row's end when the request wants the row, and
// answers with that row (1200 with `noRow` when there is none). `operation` names the look-up
// in the failure texts.
int AnswerFromQuery(uint32_t key, const std::string &sql, const FileRequest &request,
                    const char *operation, const char *noRow) {
    std::string virt;
    if (const int failed = LookUpVirtualName(key, virt, operation))
        return failed;
    if (const int refused = RefusedRequest(request.kind, request.path, request.dataPath, operation))
        return refused;
    DbResult result = dbQueryStore(sql.c_str());
    if (!result)
        return QueryFailed(operation);
    const int columns = request.row ? 6 : 3;
    long times[6] = {};
    while (DbRow row = dbFetchRow(result))
        for (int i = 0; i < columns; ++i)
            times[i] = std::strtol(row[i] ? row[i] : "0", nullptr, 10);
    const int rows = dbNumRows(result);
    dbFreeResult(result);
    if (rows == 0)
        return Fail(DB_NO_DATA, noRow);
    const RowDirectories directories{dbCfgGetPath(key, "PostTimePath"), UserDataDirectory()};
    return AnswerFromRow(key, virt, times, times + 3, request, directories, operation);
}

}  // namespace

int SQL_dbORVEGetFileRow(uint32_t key, int16_t beginYear, int16_t beginDay, int32_t beginMsec,
                         int16_t endYear, int16_t endDay, int32_t endMsec, unsigned kind,
                         const char *suffix, char *path, char *dataPath, DbFileRow *found) {
    const std::string sql = SQL_dbORVEGetFileQuery(key, beginYear, beginDay, beginMsec, endYear,
                                                   endDay, endMsec, kind, found != nullptr);
    return AnswerFromQuery(key, sql, FileRequest{kind, suffix, path, dataPath, found},
                           "dbORVEGetFile",
                           "ERROR - dbORVEGetFile - No data for requested time!  Must promote...");
}

std::string SQL_dbORVEGetNextFileQuery(uint32_t key, int16_t afterYear, int16_t afterDay,
                                       int32_t afterMsec) {
    // A begin later than the given one; the primary key's order gives the first of them. Each
    // server is given the form that it serves as a search starting at that begin in the primary
    // key: SQLite does so for the row value, but plans the comparison field by field as a range
    // on b_yr alone, passing over the year's earlier rows on every call; MariaDB does so for the
    // comparison field by field, but searches the row value by data_key alone.
    char sql[400];
    if (dbIsSQLite()) {
        std::snprintf(sql, sizeof sql,
                      "SELECT b_yr, b_day, b_msec, e_yr, e_day, e_msec FROM hd_entries WHERE "
                      "data_key=%lu AND (b_yr, b_day, b_msec) > (%d, %d, %ld) "
                      "ORDER BY b_yr, b_day, b_msec LIMIT 1;",
                      static_cast<unsigned long>(key), afterYear, afterDay,
                      static_cast<long>(afterMsec));
        return sql;
    }
    std::snprintf(sql, sizeof sql,
                  "SELECT b_yr, b_day, b_msec, e_yr, e_day, e_msec FROM hd_entries WHERE "
                  "data_key=%lu AND (b_yr > %d OR (b_yr = %d AND (b_day > %d OR (b_day = %d AND "
                  "b_msec > %ld)))) ORDER BY b_yr, b_day, b_msec LIMIT 1;",
                  static_cast<unsigned long>(key), afterYear, afterYear, afterDay, afterDay,
                  static_cast<long>(afterMsec));
    return sql;
}

int SQL_dbORVEGetNextFileRow(uint32_t key, int16_t afterYear, int16_t afterDay, int32_t afterMsec,
                             const char *suffix, char *path, char *dataPath, DbFileRow *row) {
    return AnswerFromQuery(key, SQL_dbORVEGetNextFileQuery(key, afterYear, afterDay, afterMsec),
                           FileRequest{_H_AND_D_, suffix, path, dataPath, row},
                           "dbORVEGetNextFileRow",
                           "ERROR - dbORVEGetNextFileRow - No later file is catalogued!");
}

int SQL_dbORVEGetFile(uint32_t key, int16_t beginYear, int16_t beginDay, int32_t beginMsec,
                      int16_t endYear, int16_t endDay, int32_t endMsec, unsigned kind,
                      const char *suffix, char *path, char *dataPath) {
    return SQL_dbORVEGetFileRow(key, beginYear, beginDay, beginMsec, endYear, endDay, endMsec, kind,
                                suffix, path, dataPath, nullptr);
}

int dbORVEGetFileRow(uint32_t key, int16_t beginYear, int16_t beginDay, int32_t beginMsec,
                     int16_t endYear, int16_t endDay, int32_t endMsec, unsigned kind,
                     const char *suffix, char *path, char *dataPath, DbFileRow *row) {
    if (dbIsNaloStore())
        return Nalo_dbORVEGetFileRow(key, beginYear, beginDay, beginMsec, endYear, endDay, endMsec,
                                     kind, suffix, path, dataPath, row);
    return SQL_dbORVEGetFileRow(key, beginYear, beginDay, beginMsec, endYear, endDay, endMsec, kind,
                                suffix, path, dataPath, row);
}

int dbORVEGetNextFileRow(uint32_t key, int16_t afterYear, int16_t afterDay, int32_t afterMsec,
                         const char *suffix, char *path, char *dataPath, DbFileRow *row) {
    if (dbIsNaloStore())
        return Nalo_dbORVEGetNextFileRow(key, afterYear, afterDay, afterMsec, suffix, path,
                                         dataPath, row);
    return SQL_dbORVEGetNextFileRow(key, afterYear, afterDay, afterMsec, suffix, path, dataPath,
                                    row);
}

int dbORVEGetRealTimeFile(uint32_t key, unsigned kind, const char *suffix, char *path,
                          char *dataPath) {
    std::string virt;
    if (const int failed = LookUpVirtualName(key, virt, "dbORVEGetRealTimeFile"))
        return failed;
    const char *directory = dbCfgGetPath(key, "RealTimePath");
    if (!directory)
        return NoDirectory(DB_BAD_VIRTUAL, "dbORVEGetRealTimeFile", "RealTimePath", key);
    if (kind > DB_KIND_VIDF) {
        char text[80];
        std::snprintf(text, sizeof text, "ERROR - dbORVEGetRealTimeFile - Unknown file kind %u!",
                      kind);
        return Fail(DB_BAD_VIRTUAL, text);
    }
    if (!path || (kind == _H_AND_D_ && !dataPath))
        return Fail(DB_BAD_VIRTUAL, "ERROR - dbORVEGetRealTimeFile - No buffer for the path!");
    if (!PutPaths(std::string(directory) + "/" + virt, kind, suffix ? suffix : "", path, dataPath))
        return Fail(DB_BAD_VIRTUAL, "ERROR - dbORVEGetRealTimeFile - File path too long!");
    return DB_FOUND;
}

int dbGetVidfBeginTime(uint32_t key, uint16_t *year, uint16_t *day, uint32_t *msec) {
    if (dbIsNaloStore())
        return Nalo_dbGetVidfBeginTime(key, year, day, msec);
    // The first VIDF of the source: ordered by begin time.
    const std::string sql =
        "SELECT b_yr, b_day, b_msec FROM v_entries WHERE data_key=" + std::to_string(key) +
        " ORDER BY b_yr, b_day, b_msec LIMIT 1;";
    DbResult result = dbQueryStore(sql.c_str());
    if (!result)
        return -1;
    bool found = false;
    while (DbRow row = dbFetchRow(result)) {
        if (year)
            *year = static_cast<uint16_t>(std::strtoul(row[0] ? row[0] : "0", nullptr, 10));
        if (day)
            *day = static_cast<uint16_t>(std::strtoul(row[1] ? row[1] : "0", nullptr, 10));
        if (msec)
            *msec = static_cast<uint32_t>(std::strtoul(row[2] ? row[2] : "0", nullptr, 10));
        found = true;
    }
    dbFreeResult(result);
    return found ? 1 : -1;
}

// The own store's look-ups in its dBase catalogue files: each instrument has
// <DatabasePath>/P/M/E/Database/<instrument>.HD.DBF/.NDX for its header and data files and
// .I.DBF/.I.NDX for its VIDF files, indexed by virtual name and begin time.
#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/backend.h"
#include "catalogue/catalogue.h"
#include "catalogue/datafile_paths.h"
#include "catalogue/datakey.h"
#include "catalogue/dbf.h"
#include "catalogue/nalo_store.h"
#include "config/config.h"
#include "util/result_text.h"
#include "util/strhier.h"

using namespace dbfiles;

namespace {

constexpr char kBadVirtual[] = "ERROR - dbORVEGetFile - Bad virtual instrument...";
constexpr char kNoData[] = "ERROR - dbORVEGetFile - No data for requested time!  Must promote...";

// The failure of a dBase file or field, with the library's text.
int DbfFail(int code, const char *operation) {
    const std::string text = std::string("ERROR - ") + operation + " - " + DbfErrorText();
    return Fail(code, text.c_str());
}

// A table and its index, open together and closed together.
class StoreTable {
  public:
    StoreTable() = default;
    StoreTable(const StoreTable &) = delete;
    StoreTable &operator=(const StoreTable &) = delete;
    ~StoreTable() {
        if (index_)
            CloseNdx(table_, index_);
        if (table_)
            CloseDbf(table_);
    }
    // Opens "<base>.<kind>.DBF" and "<base>.<kind>.NDX": true, or false with the code left.
    bool Open(const std::string &base, const char *kind) {
        const std::string stem = base + "." + kind;
        if (!OpenDbf(&table_, (stem + ".DBF").c_str(), O_RDONLY)) {
            table_ = 0;
            return false;
        }
        if (!OpenNdx(table_, (stem + ".NDX").c_str(), &index_)) {
            index_ = 0;
            return false;
        }
        // The search key is the store's fixed 23 characters: an index on anything else would
        // answer "no data" for periods that have files.
        return DbfCheckStoreIndex(table_, index_) == 1;
    }
    int table() const { return table_; }
    int index() const { return index_; }

  private:
    int table_ = 0;
    int index_ = 0;
};

// The directory of the user's own files: USER_DATA, else the home directory.
const char *UserDataDirectory() {
    if (const char *dir = std::getenv("USER_DATA"))
        return dir;
    return GetHomeDir();
}

// Reads B_YR, B_DAY, B_MSEC of the current record, refusing a begin outside a day of a year.
bool ReadBegin(int table, long &year, long &day, long &msec) {
    long begin[3] = {};
    if (!DbfStoreBegin(table, begin))
        return false;
    year = begin[0];
    day = begin[1];
    msec = begin[2];
    return true;
}

// A virtual name longer than the store's 8 characters would be cut to another source's name or
// none: -1010 with a text that names it.
int NameTooLong(const char *operation, const std::string &virt) {
    const std::string text =
        std::string("ERROR - ") + operation + " - The virtual instrument name " + virt +
        " is longer than the own store's " + std::to_string(kDbfStoreNameLength) + " characters!";
    return Fail(DB_QUERY_FAILED, text.c_str());
}

pallasite::ResultText g_timeFileName;
pallasite::ResultText g_databaseDir;

}  // namespace

const char *DbfTimeFileName(const char *virt, long year, long day, long msec, char letter) {
    char name[128];
    std::snprintf(name, sizeof name, "%s%04ld%03ld%02hd%02hd%c", virt ? virt : "", year, day,
                  static_cast<short>(msec / 3600000), static_cast<short>((msec % 3600000) / 60000),
                  letter);
    return g_timeFileName.Set(name);
}

int get_file_name(uint32_t key, long beginYear, long beginDay, long beginMsec, long endYear,
                  long endDay, long endMsec, unsigned kind, const char *suffix, char *path,
                  char *dataPath, DbFileRow *row) {
    StrHier *node = Nalo_SourceNode(key);
    if (!node)
        return Fail(DB_BAD_VIRTUAL, kBadVirtual);
    const std::string virt = node->name;
    const std::string tail = suffix ? suffix : "";

    if (beginYear == -1 || beginYear == -2) {
        const char *directory = CfgPath(node, "RealTimePath", 4);
        if (!directory)
            return NoDirectory(DB_NO_PATH, "dbORVEGetFile", "RealTimePath", key);
        if (!PutPaths(std::string(directory) + "/" + virt, kind, "", path, dataPath))
            return Fail(DB_QUERY_FAILED, "ERROR - dbORVEGetFile - File path too long!");
        return DB_FOUND;
    }

    const char *base = CfgDatabasePath(node);
    if (!base)
        return NoDirectory(DB_NO_PATH, "dbORVEGetFile", "DatabasePath", key);
    if (!DbfStoreNameFits(virt))
        return NameTooLong("dbORVEGetFile", virt);
    StoreTable store;
    if (!store.Open(base, kind == DB_KIND_VIDF ? "I" : "HD"))
        return DbfFail(DB_QUERY_FAILED, "dbORVEGetFile");
    const int found = DbfIndexKey(store.table(), store.index(), DbfStoreName(virt), beginYear,
                                  beginDay, beginMsec, endYear, endDay, endMsec, 1);
    if (found < 0)
        return DbfFail(DB_FIELD_FAILED, "dbORVEGetFile");
    if (found == 0)
        return Fail(DB_NO_DATA, kNoData);
    // The begin names the file; a caller that asks for the row gets its end too, checked as the
    // store's times are (an end outside a day or before the begin is refused).
    long begin[3] = {}, end[3] = {};
    if (!(row ? DbfStoreTimes(store.table(), begin, end) : DbfStoreBegin(store.table(), begin)))
        return DbfFail(DB_FIELD_FAILED, "dbORVEGetFile");
    const long year = begin[0], day = begin[1], msec = begin[2];

    std::string directory;
    if (tail.empty()) {
        const char *post = CfgPath(node, "PostTimePath", 4);
        if (!post)
            return NoDirectory(DB_NO_PATH, "dbORVEGetFile", "PostTimePath", key);
        directory = post;
    } else {
        const char *user = UserDataDirectory();
        if (!user)
            return Fail(DB_NO_PATH,
                        "ERROR - dbORVEGetFile - Neither USER_DATA nor HOME is set for the "
                        "user's data files!");
        directory = user;
    }
    if (!PutPaths(directory + "/" + FileStem(virt, year, day, msec), kind, tail, path, dataPath))
        return Fail(DB_QUERY_FAILED, "ERROR - dbORVEGetFile - File path too long!");
    if (row)
        *row = DbFileRow{static_cast<int32_t>(year),   static_cast<int32_t>(day),
                         static_cast<int32_t>(msec),   static_cast<int32_t>(end[0]),
                         static_cast<int32_t>(end[1]), static_cast<int32_t>(end[2])};
    return DB_FOUND;
}

int Nalo_dbORVEGetFileRow(uint32_t key, int16_t beginYear, int16_t beginDay, int32_t beginMsec,
                          int16_t endYear, int16_t endDay, int32_t endMsec, unsigned kind,
                          const char *suffix, char *path, char *dataPath, DbFileRow *row) {
    if (!Nalo_IsInitialised()) {
        std::printf("You need to call dbInitialize!\n");
        std::fflush(stdout);
    }
    if (const int refused = RefusedRequest(kind, path, dataPath))
        return refused;
    return get_file_name(key, beginYear, beginDay, beginMsec, endYear, endDay, endMsec, kind,
                         suffix, path, dataPath, row);
}

int Nalo_dbORVEGetFile(uint32_t key, int16_t beginYear, int16_t beginDay, int32_t beginMsec,
                       int16_t endYear, int16_t endDay, int32_t endMsec, unsigned kind,
                       const char *suffix, char *path, char *dataPath) {
    return Nalo_dbORVEGetFileRow(key, beginYear, beginDay, beginMsec, endYear, endDay, endMsec,
                                 kind, suffix, path, dataPath, nullptr);
}

int Nalo_dbRealTimeFile(uint32_t key, unsigned kind, const char *suffix, char *path,
                        char *dataPath) {
    return Nalo_dbORVEGetFile(key, -1, -1, -1, -1, -1, -1, kind, suffix, path, dataPath);
}

int Nalo_dbGetVidfBeginTime(uint32_t key, uint16_t *year, uint16_t *day, uint32_t *msec) {
    StrHier *node = Nalo_SourceNode(key);
    if (!node)
        return Fail(DB_BAD_VIRTUAL, "ERROR - dbGetVidfBeginTime - Bad virtual instrument...");
    const char *base = CfgDatabasePath(node);
    if (!base)
        return NoDirectory(DB_NO_PATH, "dbGetVidfBeginTime", "DatabasePath", key);
    if (!DbfStoreNameFits(node->name))
        return NameTooLong("dbGetVidfBeginTime", node->name);
    StoreTable store;
    if (!store.Open(base, "I"))
        return DbfFail(DB_QUERY_FAILED, "dbGetVidfBeginTime");
    // The source's first entry in index order: the earliest begin. The key of begin 0 lies
    // before every entry of the name.
    const std::string name = DbfStoreName(node->name);
    const int found = dbFind(store.table(), store.index(), DbfStoreKey(name, 0, 0, 0).c_str(), 1);
    if (found == DBF_FIND_UNREAD || found == DBF_FIND_BAD)
        return DbfFail(DB_FIELD_FAILED, "dbGetVidfBeginTime");
    if (found == DBF_FIND_NONE)
        return Fail(DB_NO_DATA, "ERROR - dbGetVidfBeginTime - No VIDF is catalogued!");
    std::string recordName;
    if (!FieldGetText(store.table(), "V_INST", recordName))
        return DbfFail(DB_FIELD_FAILED, "dbGetVidfBeginTime");
    if (found == DBF_FIND_BEFORE && DbfStoreName(recordName) != name) {
        if (!Skip(store.table(), store.index(), 1)) {
            if (DbfErrorCode() != DBF_RECORD_HIGH)
                return DbfFail(DB_FIELD_FAILED, "dbGetVidfBeginTime");
            return Fail(DB_NO_DATA, "ERROR - dbGetVidfBeginTime - No VIDF is catalogued!");
        }
        if (!FieldGetText(store.table(), "V_INST", recordName))
            return DbfFail(DB_FIELD_FAILED, "dbGetVidfBeginTime");
    }
    if (DbfStoreName(recordName) != name)
        return Fail(DB_NO_DATA, "ERROR - dbGetVidfBeginTime - No VIDF is catalogued!");
    long y = 0, d = 0, m = 0;
    if (!ReadBegin(store.table(), y, d, m))
        return DbfFail(DB_FIELD_FAILED, "dbGetVidfBeginTime");
    if (year)
        *year = static_cast<uint16_t>(y);
    if (day)
        *day = static_cast<uint16_t>(d);
    if (msec)
        *msec = static_cast<uint32_t>(m);
    return DB_FOUND;
}

char *Nalo_dbDatabasePath(uint32_t key, char *buffer, size_t size) {
    StrHier *node = Nalo_SourceNode(key);
    const char *base = node ? CfgDatabasePath(node) : nullptr;
    if (!base || !buffer || std::strlen(base) >= size)
        return nullptr;
    std::memcpy(buffer, base, std::strlen(base) + 1);
    return buffer;
}

const char *Nalo_dbDatabaseDir(uint32_t key) {
    StrHier *node = Nalo_SourceNode(key);
    const char *base = node ? CfgDatabasePath(node) : nullptr;
    return base ? g_databaseDir.Set(base) : nullptr;
}

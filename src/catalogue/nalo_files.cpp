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

namespace {

// Says so when the store is asked before dbInitialize, and goes on.
void WarnUninitialised() {
    if (!Nalo_IsInitialised()) {
        std::printf("You need to call dbInitialize!\n");
        std::fflush(stdout);
    }
}

// Opens the source's store files of `kind` ("HD" or "I") for `operation`: 0, or the failure's
// code with its text (-1170 no "DatabasePath"; -1010 a virtual name longer than the store keeps,
// or files that cannot be opened).
int OpenSourceStore(uint32_t key, const StrHier &node, const char *kind, const char *operation,
                    StoreTable &store) {
    const char *base = CfgDatabasePath(&node);
    if (!base)
        return NoDirectory(DB_NO_PATH, operation, "DatabasePath", key);
    if (!DbfStoreNameFits(node.name))
        return NameTooLong(operation, node.name);
    if (!store.Open(base, kind))
        return DbfFail(DB_QUERY_FAILED, operation);
    return 0;
}

// Answers a look-up with the store record it found (the user data directory is USER_DATA, else
// the home directory).
int AnswerFromRecord(uint32_t key, StrHier *node, const long begin[3], const long end[3],
                     const FileRequest &request, const char *operation) {
    const RowDirectories directories{CfgPath(node, "PostTimePath", 4), UserDataDirectory()};
    return AnswerFromRow(key, node->name, begin, end, request, directories, operation);
}

}  // namespace

int get_file_name(uint32_t key, long beginYear, long beginDay, long beginMsec, long endYear,
                  long endDay, long endMsec, unsigned kind, const char *suffix, char *path,
                  char *dataPath, DbFileRow *row) {
    StrHier *node = Nalo_SourceNode(key);
    if (!node)
        return Fail(DB_BAD_VIRTUAL, kBadVirtual);
    const std::string virt = node->name;

    if (beginYear == -1 || beginYear == -2) {
        const char *directory = CfgPath(node, "RealTimePath", 4);
        if (!directory)
            return NoDirectory(DB_NO_PATH, "dbORVEGetFile", "RealTimePath", key);
        if (!PutPaths(std::string(directory) + "/" + virt, kind, "", path, dataPath))
            return Fail(DB_QUERY_FAILED, "ERROR - dbORVEGetFile - File path too long!");
        return DB_FOUND;
    }

    StoreTable store;
    if (const int failed =
            OpenSourceStore(key, *node, kind == DB_KIND_VIDF ? "I" : "HD", "dbORVEGetFile", store))
        return failed;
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
    return AnswerFromRecord(key, node, begin, end, FileRequest{kind, suffix, path, dataPath, row},
                            "dbORVEGetFile");
}

int Nalo_dbORVEGetFileRow(uint32_t key, int16_t beginYear, int16_t beginDay, int32_t beginMsec,
                          int16_t endYear, int16_t endDay, int32_t endMsec, unsigned kind,
                          const char *suffix, char *path, char *dataPath, DbFileRow *row) {
    WarnUninitialised();
    if (const int refused = RefusedRequest(kind, path, dataPath, "dbORVEGetFile"))
        return refused;
    return get_file_name(key, beginYear, beginDay, beginMsec, endYear, endDay, endMsec, kind,
                         suffix, path, dataPath, row);
}

int Nalo_dbORVEGetNextFileRow(uint32_t key, int16_t afterYear, int16_t afterDay, int32_t afterMsec,
                              const char *suffix, char *path, char *dataPath, DbFileRow *row) {
    constexpr char kOperation[] = "dbORVEGetNextFileRow";
    WarnUninitialised();
    if (const int refused = RefusedRequest(_H_AND_D_, path, dataPath, kOperation))
        return refused;
    StrHier *node = Nalo_SourceNode(key);
    if (!node)
        return Fail(DB_BAD_VIRTUAL, "ERROR - dbORVEGetNextFileRow - Bad virtual instrument...");
    StoreTable store;
    if (const int failed = OpenSourceStore(key, *node, "HD", kOperation, store))
        return failed;
    long begin[3] = {}, end[3] = {};
    const int found = DbfNextStoreRecord(store.table(), store.index(), DbfStoreName(node->name),
                                         afterYear, afterDay, afterMsec, begin, end);
    if (found < 0)
        return DbfFail(DB_FIELD_FAILED, kOperation);
    if (found == 0)
        return Fail(DB_NO_DATA, "ERROR - dbORVEGetNextFileRow - No later file is catalogued!");
    return AnswerFromRecord(key, node, begin, end,
                            FileRequest{_H_AND_D_, suffix, path, dataPath, row}, kOperation);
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
    StoreTable store;
    if (const int failed = OpenSourceStore(key, *node, "I", "dbGetVidfBeginTime", store))
        return failed;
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

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_testing.h"
#include "catalogue/sql_lookup.h"
#include "catalogue_backends.h"
#include "catalogue_fixture.h"
#include "config_fixture.h"
#include "test_env.h"

namespace {

using pallasite::testing::CatalogueBackend;
using pallasite::testing::CatalogueBackendTest;
using pallasite::testing::CataloguedSource;
using pallasite::testing::CatalogueTime;
using pallasite::testing::ConfigFixture;
using pallasite::testing::ExpectNextRow;
using pallasite::testing::ExpectRowLookUp;
using pallasite::testing::NextRowCase;
using pallasite::testing::NextRowCases;
using pallasite::testing::RowBegin;
using pallasite::testing::RowEnd;
using pallasite::testing::RowLookUpCase;
using pallasite::testing::ScopedEnv;

constexpr int kHour = 3600000;
constexpr int kLastMsec = 86399999;
const char kNoData[] = "ERROR - dbORVEGetFile - No data for requested time!  Must promote...";
const char kBadVirtual[] = "ERROR - dbORVEGetFile - Bad virtual instrument...";

TEST(FileNameTest, NameFromBeginTime) {
    struct Case {
        const char *virt;
        uint16_t year, day;
        int32_t msec;
        char letter;
        size_t size;
        const char *name;
    };
    const Case cases[] = {
        {"ABC", 2007, 45, 47110000, 'H', 100, "ABC20070451305H"},
        {"ABC", 2007, 45, kLastMsec, 'D', 100, "ABC20070452359D"},
        {"ABC", 2007, 1, 0, 'I', 100, "ABC20070010000I"},
        {"V", 999, 7, 60000 - 1, 'H', 100, "V09990070000H"},  // seconds are not named
        {"ABC", 2007, 45, 47110000, 'H', 8, "ABC2007"},       // cut to the buffer
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[128];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_STREQ(dbMakeFileName(c.virt, c.year, c.day, c.msec, c.letter, buffer, c.size),
                     c.name);
        EXPECT_EQ(buffer[c.size], '#');  // nothing written past the given size
    }
}

// ABC's catalogue: adjacent files on day 45 (entered latest first), a whole day 46, a gap on
// day 47, a file that begins in the last millisecond of day 48, and one VIDF for the year.
class GetFileTest : public CatalogueBackendTest {
  protected:
    void SetUp() override {
        PALLASITE_SKIP_UNLESS_AVAILABLE(src_);
        src_.AddHd({2007, 45, 50000000}, {2007, 45, 60000000});
        src_.AddHd({2007, 45, 47110000}, {2007, 45, 50000000});
        src_.AddHd({2007, 46, 0}, {2007, 46, kLastMsec});
        src_.AddHd({2007, 48, kLastMsec}, {2007, 49, kHour});
        src_.AddV({2007, 1, 0}, {2008, 1, 0});
    }
    int Get(uint32_t key, CatalogueTime b, CatalogueTime e, unsigned kind,
            const char *suffix = "") {
        return dbORVEGetFile(key, static_cast<int16_t>(b.year), static_cast<int16_t>(b.day), b.msec,
                             static_cast<int16_t>(e.year), static_cast<int16_t>(e.day), e.msec,
                             kind, suffix, path_, data_);
    }
    CataloguedSource src_{Options()};
    ScopedEnv userData_{"USER_DATA", std::nullopt};
    char path_[kDbPathSize] = "untouched";
    char data_[kDbPathSize] = "untouched";
};
PALLASITE_INSTANTIATE_FOR_CATALOGUES(GetFileTest);

TEST_P(GetFileTest, CoveringFileForEachKindAndPeriod) {
    struct Case {
        const char *what;
        CatalogueTime begin, end;
        unsigned kind;
        int code;
        const char *path;
        const char *dataPath;
    };
    const Case cases[] = {
        {"inside one file, header",
         {2007, 45, 48000000},
         {2007, 45, 49000000},
         1,
         1,
         "/data/P/M/E/I/ABC20070451305H",
         "untouched"},
        {"inside one file, data",
         {2007, 45, 48000000},
         {2007, 45, 49000000},
         2,
         1,
         "/data/P/M/E/I/ABC20070451305D",
         "untouched"},
        {"inside one file, pair",
         {2007, 45, 48000000},
         {2007, 45, 49000000},
         0,
         1,
         "/data/P/M/E/I/ABC20070451305H",
         "/data/P/M/E/I/ABC20070451305D"},
        {"spanning two files: the earlier",
         {2007, 45, 40000000},
         {2007, 45, 55000000},
         1,
         1,
         "/data/P/M/E/I/ABC20070451305H",
         "untouched"},
        {"starting at the later file's begin",
         {2007, 45, 50000000},
         {2007, 45, 55000000},
         1,
         1,
         "/data/P/M/E/I/ABC20070451353H",
         "untouched"},
        {"whole day",
         {2007, 46, 12 * kHour},
         {2007, 46, 13 * kHour},
         1,
         1,
         "/data/P/M/E/I/ABC20070460000H",
         "untouched"},
        {"last millisecond of a day",
         {2007, 48, kLastMsec},
         {2007, 48, kLastMsec},
         1,
         1,
         "/data/P/M/E/I/ABC20070482359H",
         "untouched"},
        {"VIDF",
         {2007, 100, 0},
         {2007, 101, 0},
         3,
         1,
         "/data/P/M/E/I/ABC20070010000I",
         "untouched"},
        {"in a gap", {2007, 47, 0}, {2007, 47, kHour}, 1, DB_NO_DATA, "untouched", "untouched"},
        {"VIDF not covering", {2009, 1, 0}, {2009, 2, 0}, 3, DB_NO_DATA, "untouched", "untouched"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::strcpy(path_, "untouched");
        std::strcpy(data_, "untouched");
        EXPECT_EQ(Get(src_.key(), c.begin, c.end, c.kind), c.code) << dbErrorMsg();
        EXPECT_STREQ(path_, c.path);
        EXPECT_STREQ(data_, c.dataPath);
        if (c.code == DB_NO_DATA) {
            EXPECT_STREQ(dbErrorMsg(), kNoData);
        }
    }
}

// The row look-up finds the row dbORVEGetFile finds, with the same paths and codes, and gives
// that row's begin and end as stored: a day's end of 86,400,000 ms stays as it is, and a request
// that starts at a row's end finds the next row (the end belongs to the next row).
TEST_P(GetFileTest, RowLookUpGivesTheFoundRowsBeginAndEnd) {
    src_.AddHd({2007, 50, 0}, {2007, 50, 86400000});
    const RowLookUpCase cases[] = {
        {"inside one file", {2007, 45, 48000000}, {2007, 45, 49000000}, 0, 1,
         {2007, 45, 47110000, 2007, 45, 50000000}},
        {"at the first file's end: the next file", {2007, 45, 50000000}, {2007, 45, 55000000}, 1,
         1, {2007, 45, 50000000, 2007, 45, 60000000}},
        {"a day ending at 86,400,000 ms", {2007, 50, 3600000}, {2007, 51, 0}, 2, 1,
         {2007, 50, 0, 2007, 50, 86400000}},
        {"VIDF", {2007, 100, 0}, {2007, 101, 0}, 3, 1, {2007, 1, 0, 2008, 1, 0}},
        {"in a gap", {2007, 47, 0}, {2007, 47, kHour}, 1, DB_NO_DATA},
    };
    for (const RowLookUpCase &c : cases)
        ExpectRowLookUp(src_.key(), c);
}

TEST_P(GetFileTest, BadKeysAndKinds) {
    EXPECT_EQ(Get(999999, {2007, 45, 48000000}, {2007, 45, 49000000}, 1), DB_BAD_VIRTUAL);
    EXPECT_STREQ(dbErrorMsg(), kBadVirtual);
    EXPECT_EQ(Get(0, {2007, 45, 48000000}, {2007, 45, 49000000}, 1), DB_BAD_VIRTUAL);
    EXPECT_EQ(Get(src_.key(), {2007, 45, 48000000}, {2007, 45, 49000000}, 4), DB_QUERY_FAILED);
    EXPECT_STREQ(dbErrorMsg(), "ERROR - dbORVEGetFile - Unknown file kind 4!");
    EXPECT_STREQ(path_, "untouched");
}

TEST_P(GetFileTest, MissingPathBuffersAreRefused) {
    const char kNoBuffer[] = "ERROR - dbORVEGetFile - No buffer for the path!";
    EXPECT_EQ(
        dbORVEGetFile(src_.key(), 2007, 45, 48000000, 2007, 45, 49000000, 1, "", nullptr, data_),
        DB_QUERY_FAILED);
    EXPECT_STREQ(dbErrorMsg(), kNoBuffer);
    // Kind 0 needs the data path's buffer too.
    EXPECT_EQ(
        dbORVEGetFile(src_.key(), 2007, 45, 48000000, 2007, 45, 49000000, 0, "", path_, nullptr),
        DB_QUERY_FAILED);
    EXPECT_STREQ(dbErrorMsg(), kNoBuffer);
    EXPECT_STREQ(path_, "untouched");
    // Other kinds do without it.
    EXPECT_EQ(
        dbORVEGetFile(src_.key(), 2007, 45, 48000000, 2007, 45, 49000000, 1, "", path_, nullptr),
        1);
    EXPECT_STREQ(path_, "/data/P/M/E/I/ABC20070451305H");
}

TEST_P(GetFileTest, RealTimeFailures) {
    const std::string longSuffix(kDbPathSize, 's');
    struct Case {
        unsigned kind;
        const char *suffix;
        bool withPath, withData;
        const char *text;
    };
    const Case cases[] = {
        {4, "", true, true, "ERROR - dbORVEGetRealTimeFile - Unknown file kind 4!"},
        {1, "", false, true, "ERROR - dbORVEGetRealTimeFile - No buffer for the path!"},
        {0, "", true, false, "ERROR - dbORVEGetRealTimeFile - No buffer for the path!"},
        {0, longSuffix.c_str(), true, true, "ERROR - dbORVEGetRealTimeFile - File path too long!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::strcpy(path_, "untouched");
        std::strcpy(data_, "untouched");
        EXPECT_EQ(dbORVEGetRealTimeFile(src_.key(), c.kind, c.suffix, c.withPath ? path_ : nullptr,
                                        c.withData ? data_ : nullptr),
                  DB_BAD_VIRTUAL);
        EXPECT_STREQ(dbErrorMsg(), c.text);
        EXPECT_STREQ(path_, "untouched");
        EXPECT_STREQ(data_, "untouched");
    }
}

// A failed query is -1010 with "Query failed!" and the text of the server (or of the SQLite
// library), which names what went wrong; also when the query that failed is the one for the
// source's name, which must not read as "Bad virtual instrument" (-1002).
TEST_P(GetFileTest, QueryFailure) {
    struct Case {
        const char *table;
        bool realTime;
        const char *prefix;
    };
    const Case cases[] = {
        {"hd_entries", false, "ERROR - dbORVEGetFile - Query failed! "},
        {"hierarchy", false, "ERROR - dbORVEGetFile - Query failed! "},
        {"hierarchy", true, "ERROR - dbORVEGetRealTimeFile - Query failed! "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + (c.realTime ? " real-time" : ""));
        src_.catalogue().Exec(std::string("DROP TABLE IF EXISTS ") + c.table + ";");
        dbSetError("");
        const int code = c.realTime
                             ? dbORVEGetRealTimeFile(src_.key(), 0, "", path_, data_)
                             : Get(src_.key(), {2007, 45, 48000000}, {2007, 45, 49000000}, 1);
        EXPECT_EQ(code, DB_QUERY_FAILED);
        const std::string text = dbErrorMsg();
        EXPECT_EQ(text.rfind(c.prefix, 0), 0u) << text;
        EXPECT_NE(text.find(c.table), std::string::npos) << text;
        EXPECT_STREQ(path_, "untouched");
    }
}

TEST_P(GetFileTest, SuffixedNamesLieInTheUserDataDirectory) {
    struct Case {
        std::optional<std::string> userData, home;
        int code;
        const char *path;
        const char *dataPath;
    };
    const Case cases[] = {
        {"/u", "/h", 1, "/u/ABC20070451305H.x", "/u/ABC20070451305D.x"},
        {std::nullopt, "/h", 1, "/h/ABC20070451305H.x", "/h/ABC20070451305D.x"},
        {std::nullopt, std::nullopt, DB_NO_PATH, "untouched", "untouched"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        ScopedEnv userData("USER_DATA", c.userData);
        ScopedEnv home("HOME", c.home);
        std::strcpy(path_, "untouched");
        std::strcpy(data_, "untouched");
        // The data path puts its 'D' where the header's 'H' stands, not at the suffix's end.
        EXPECT_EQ(Get(src_.key(), {2007, 45, 48000000}, {2007, 45, 49000000}, 0, ".x"), c.code);
        EXPECT_STREQ(path_, c.path);
        EXPECT_STREQ(data_, c.dataPath);
    }
    EXPECT_STREQ(dbErrorMsg(),
                 "ERROR - dbORVEGetFile - Neither USER_DATA nor HOME is set for the user's data "
                 "files!");
}

TEST_P(GetFileTest, PathThatDoesNotFitIsRefused) {
    const std::string suffix(kDbPathSize, 's');
    ScopedEnv userData("USER_DATA", "/u");
    EXPECT_EQ(Get(src_.key(), {2007, 45, 48000000}, {2007, 45, 49000000}, 0, suffix.c_str()),
              DB_QUERY_FAILED);
    EXPECT_STREQ(path_, "untouched");
    EXPECT_STREQ(dbErrorMsg(), "ERROR - dbORVEGetFile - File path too long!");
}

TEST_P(GetFileTest, RealTimeNames) {
    struct Case {
        unsigned kind;
        const char *suffix;
        const char *path;
        const char *dataPath;
    };
    const Case cases[] = {
        {0, "", "/rt/P/M/E/I/ABCH", "/rt/P/M/E/I/ABCD"},
        {1, "", "/rt/P/M/E/I/ABCH", "untouched"},
        {2, "", "/rt/P/M/E/I/ABCD", "untouched"},
        {3, "", "/rt/P/M/E/I/ABCI", "untouched"},
        {0, ".x", "/rt/P/M/E/I/ABCH.x", "/rt/P/M/E/I/ABCD.x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::strcpy(path_, "untouched");
        std::strcpy(data_, "untouched");
        EXPECT_EQ(dbORVEGetRealTimeFile(src_.key(), c.kind, c.suffix, path_, data_), 1);
        EXPECT_STREQ(path_, c.path);
        EXPECT_STREQ(data_, c.dataPath);
    }
    EXPECT_EQ(dbORVEGetRealTimeFile(999999, 1, "", path_, data_), DB_BAD_VIRTUAL);
    EXPECT_STREQ(dbErrorMsg(), "ERROR - dbORVEGetRealTimeFile - Bad virtual instrument...");
}

TEST_P(GetFileTest, FirstVidfBeginTime) {
    src_.AddV({2006, 200, 5000}, {2007, 1, 0});  // entered after a later one
    uint16_t year = 0, day = 0;
    uint32_t msec = 0;
    EXPECT_EQ(dbGetVidfBeginTime(src_.key(), &year, &day, &msec), 1);
    EXPECT_EQ(year, 2006);
    EXPECT_EQ(day, 200);
    EXPECT_EQ(msec, 5000u);
    EXPECT_EQ(dbGetVidfBeginTime(src_.key() + 1, &year, &day, &msec), -1);
    // A failed query finds nothing either and leaves the outputs alone.
    src_.catalogue().Exec("DROP TABLE v_entries;");
    EXPECT_EQ(dbGetVidfBeginTime(src_.key(), &year, &day, &msec), -1);
    EXPECT_EQ(year, 2006);
    EXPECT_EQ(day, 200);
    EXPECT_EQ(msec, 5000u);
}

// ABC's rows A to G (catalogue_backends.h), entered latest first, beside XYZ's: one inside A
// before B begins, and one after every row of ABC.
class NextFileRowTest : public CatalogueBackendTest {
  protected:
    void SetUp() override {
        PALLASITE_SKIP_UNLESS_AVAILABLE(src_);
        const uint32_t xyz = src_.catalogue().AddHierarchy("P", "M", "E", "I", "XYZ");
        src_.catalogue().AddHdEntry(xyz, {2007, 45, 37800000}, {2007, 45, 39000000});
        src_.catalogue().AddHdEntry(xyz, {2008, 100, 0}, {2008, 100, kHour});
        namespace R = pallasite::testing::next_rows;
        for (const DbFileRow &r : {R::G, R::F, R::E, R::D, R::C, R::B, R::A})
            src_.AddHd(RowBegin(r), RowEnd(r));
    }
    CataloguedSource src_{Options()};
    ScopedEnv userData_{"USER_DATA", std::nullopt};
};
PALLASITE_INSTANTIATE_FOR_CATALOGUES(NextFileRowTest);

// The first row of the source with a later begin, whichever row covers the time, in begin order
// across minutes, gaps, days and years; XYZ's rows are never given.
TEST_P(NextFileRowTest, FirstRowWithALaterBegin) {
    for (const NextRowCase &c : NextRowCases())
        ExpectNextRow(src_.key(), c);
    // The time look-up at B's begin gives A, which covers it.
    char path[kDbPathSize], data[kDbPathSize];
    DbFileRow row;
    EXPECT_EQ(dbORVEGetFileRow(src_.key(), 2007, 45, 39600000, 2007, 45, 39600000, 0, "", path,
                               data, &row),
              DB_FOUND);
    EXPECT_EQ(row, pallasite::testing::next_rows::A);
}

// The failures and the user data directory, after A's begin (B is the next row); the query's
// failure last, as it takes the table away.
TEST_P(NextFileRowTest, FailuresAndSuffixedNames) {
    const std::string kPrefix = "ERROR - dbORVEGetNextFileRow - ";
    struct Case {
        const char *what;
        uint32_t key;
        const char *suffix;
        bool withData;
        std::optional<std::string> userData, home;
        int code;
        const char *path, *dataPath;
        std::string text;
    };
    const uint32_t key = src_.key();
    const Case cases[] = {
        {"unknown key", 999999, "", true, "/u", "/h", DB_BAD_VIRTUAL, "untouched", "untouched",
         kPrefix + "Bad virtual instrument..."},
        {"key 0", 0, "", true, "/u", "/h", DB_BAD_VIRTUAL, "untouched", "untouched",
         kPrefix + "Bad virtual instrument..."},
        {"no buffer for the data path", key, "", false, "/u", "/h", DB_QUERY_FAILED, "untouched",
         "untouched", kPrefix + "No buffer for the path!"},
        {"suffix: USER_DATA", key, ".x", true, "/u", "/h", DB_FOUND, "/u/ABC20070451100H.x",
         "/u/ABC20070451100D.x", ""},
        {"suffix: HOME", key, ".x", true, std::nullopt, "/h", DB_FOUND, "/h/ABC20070451100H.x",
         "/h/ABC20070451100D.x", ""},
        {"suffix: neither", key, ".x", true, std::nullopt, std::nullopt, DB_NO_PATH, "untouched",
         "untouched", kPrefix + "Neither USER_DATA nor HOME is set for the user's data files!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv userData("USER_DATA", c.userData);
        ScopedEnv home("HOME", c.home);
        char path[kDbPathSize] = "untouched", data[kDbPathSize] = "untouched";
        DbFileRow row{-7, -7, -7, -7, -7, -7};
        dbSetError("");
        EXPECT_EQ(dbORVEGetNextFileRow(c.key, 2007, 45, 36000000, c.suffix, path,
                                       c.withData ? data : nullptr, &row),
                  c.code)
            << dbErrorMsg();
        EXPECT_STREQ(path, c.path);
        EXPECT_STREQ(data, c.dataPath);
        const DbFileRow untouched{-7, -7, -7, -7, -7, -7};
        EXPECT_EQ(row, c.code == DB_FOUND ? pallasite::testing::next_rows::B : untouched);
        if (c.code != DB_FOUND) {
            EXPECT_EQ(dbErrorMsg(), c.text);
        }
    }
    src_.catalogue().Exec("DROP TABLE hd_entries;");
    char path[kDbPathSize] = "untouched", data[kDbPathSize] = "untouched";
    EXPECT_EQ(dbORVEGetNextFileRow(key, 2007, 45, 36000000, "", path, data, nullptr),
              DB_QUERY_FAILED);
    const std::string text = dbErrorMsg();
    EXPECT_EQ(text.rfind(kPrefix + "Query failed! ", 0), 0u) << text;
    EXPECT_NE(text.find("hd_entries"), std::string::npos) << text;
    EXPECT_STREQ(path, "untouched");
}

// The next-row query must start its search in the primary key at the given begin, all three
// begin columns at once, so that a call late in a year does not pass over the year's earlier
// rows. SQLite: the plan's index constraint names b_yr, b_day and b_msec, and a call after the
// last of 216 hourly rows of days 2 to 10 does no more work (virtual machine steps) than a call
// after the first. MariaDB serves its form of the query as a range over the whole primary key:
// key_len 11 = data_key INT 4 + b_yr YEAR 1 + b_day SMALLINT 2 + b_msec INT 4.
TEST_P(NextFileRowTest, QueryStartsAtTheBeginInThePrimaryKey) {
    const bool sqlite = GetParam() == CatalogueBackend::kSQLite;
    const std::string statement = SQL_dbORVEGetNextFileQuery(src_.key(), 2007, 45, 36000000);
    SCOPED_TRACE(statement);
    const std::string explain = (sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + statement;
    DbResult result = dbQueryStore(explain.c_str());
    ASSERT_NE(result, nullptr) << dbErrorMsg();
    std::vector<std::vector<std::string>> plan;
    while (DbRow row = dbFetchRow(result))
        plan.emplace_back(row, row + (sqlite ? 4 : 10));
    dbFreeResult(result);
    ASSERT_EQ(plan.size(), 1u);
    if (!sqlite) {
        // type, key, key_len
        EXPECT_EQ(plan[0][3], "range");
        EXPECT_EQ(plan[0][5], "PRIMARY");
        EXPECT_EQ(plan[0][6], "11");
        return;
    }
    // "SEARCH hd_entries USING INDEX <name> (<constraint>)"
    const std::string &detail = plan[0][3];
    const size_t index = detail.find("USING INDEX ");
    ASSERT_EQ(detail.rfind("SEARCH hd_entries ", 0), 0u) << detail;
    ASSERT_NE(index, std::string::npos) << detail;
    const std::string constraint = detail.substr(detail.find('(', index));
    for (const char *column : {"data_key=?", "b_yr", "b_day", "b_msec"})
        EXPECT_NE(constraint.find(column), std::string::npos) << column << " in " << detail;

    for (int day = 2; day <= 10; ++day)
        for (int hour = 0; hour < 24; ++hour)
            src_.AddHd({2007, day, hour * kHour}, {2007, day, (hour + 1) * kHour});
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(src_.catalogue().path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    // The query after a begin: the next row's begin day and msec, and the steps it took.
    const auto run = [&](int day, int msec, int *steps) {
        const std::string sql =
            SQL_dbORVEGetNextFileQuery(src_.key(), 2007, static_cast<int16_t>(day), msec);
        sqlite3_stmt *stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
        std::pair<int, int> next{-1, -1};
        while (sqlite3_step(stmt) == SQLITE_ROW)
            next = {sqlite3_column_int(stmt, 1), sqlite3_column_int(stmt, 2)};
        *steps = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 0);
        sqlite3_finalize(stmt);
        return next;
    };
    int early = 0, late = 0;
    // After the first row (day 2 00:00): day 2 01:00. After the last (day 10 23:00): A.
    EXPECT_EQ(run(2, 0, &early), std::pair(2, kHour));
    EXPECT_EQ(run(10, 23 * kHour, &late), std::pair(45, 36000000));
    // Each row passed over costs about 11 steps (a plan that starts at the year's first row takes
    // some 2,450 steps late against some 50 early), so the late call may differ from the early
    // one by a few steps of its seek, but not by a row.
    EXPECT_LE(late, early + 10);
    sqlite3_close(db);
}

class GetFileConfigTest : public CatalogueBackendTest {};
PALLASITE_INSTANTIATE_FOR_CATALOGUES(GetFileConfigTest);

TEST_P(GetFileConfigTest, MissingDirectoryItems) {
    CataloguedSource::Options options = Options();
    options.postTimePath = "";
    options.realTimePath = "";
    CataloguedSource src(options);
    PALLASITE_SKIP_UNLESS_AVAILABLE(src);
    src.AddHd({2007, 45, 0}, {2007, 46, 0});
    char path[kDbPathSize] = "untouched";
    char data[kDbPathSize] = "untouched";
    EXPECT_EQ(dbORVEGetFile(src.key(), 2007, 45, 10, 2007, 45, 20, 0, "", path, data), DB_NO_PATH);
    EXPECT_STREQ(dbErrorMsg(),
                 "ERROR - dbORVEGetFile - No PostTimePath configured for P/M/E/I/ABC!");
    EXPECT_EQ(dbORVEGetRealTimeFile(src.key(), 0, "", path, data), DB_BAD_VIRTUAL);
    EXPECT_STREQ(dbErrorMsg(),
                 "ERROR - dbORVEGetRealTimeFile - No RealTimePath configured for P/M/E/I/ABC!");
    EXPECT_STREQ(path, "untouched");
    EXPECT_STREQ(data, "untouched");
}

TEST_P(GetFileConfigTest, MessageNamesTheSourceThatWasAskedFor) {
    // NOROW has a packed key but no catalogue names, so its directory cannot be found; the
    // message must not borrow the names of the source looked up before.
    CataloguedSource::Options options = Options();
    options.configure = [](ConfigFixture &cfg) { cfg.AddSource({"P", "M", "E", "I", "NOROW"}); };
    CataloguedSource src(options);
    PALLASITE_SKIP_UNLESS_AVAILABLE(src);
    EXPECT_STREQ(dbHierarchyPath(src.key()), "P/M/E/I/ABC");
    const uint32_t packed = dbKeyFromNames("P", "M", "E", "I", "NOROW");
    ASSERT_NE(packed, 0u);
    char path[kDbPathSize] = "untouched";
    char data[kDbPathSize] = "untouched";
    EXPECT_EQ(dbORVEGetRealTimeFile(packed, 0, "", path, data), DB_BAD_VIRTUAL);
    EXPECT_EQ(dbErrorMsg(),
              "ERROR - dbORVEGetRealTimeFile - No RealTimePath configured for data key " +
                  std::to_string(packed) + "!");
    src.catalogue().AddHdEntry(packed, {2007, 45, 0}, {2007, 46, 0});
    EXPECT_EQ(dbORVEGetFile(packed, 2007, 45, 10, 2007, 45, 20, 0, "", path, data), DB_NO_PATH);
    EXPECT_EQ(dbErrorMsg(), "ERROR - dbORVEGetFile - No PostTimePath configured for data key " +
                                std::to_string(packed) + "!");
    EXPECT_STREQ(path, "untouched");
}

TEST_P(GetFileConfigTest, PathItemEndingInPercentIsUsedAsItIs) {
    CataloguedSource::Options options = Options();
    options.postTimePath = "/flat%";
    CataloguedSource src(options);
    PALLASITE_SKIP_UNLESS_AVAILABLE(src);
    src.AddHd({2007, 45, 0}, {2007, 46, 0});
    char path[kDbPathSize];
    EXPECT_EQ(dbORVEGetFile(src.key(), 2007, 45, 10, 2007, 45, 20, 1, nullptr, path, nullptr), 1);
    EXPECT_STREQ(path, "/flat/ABC20070450000H");
}

TEST(GetFileOwnStoreTest, RealTimeNamesNeedNoStoreFiles) {
    dbResetForTesting();
    ConfigFixture cfg;
    cfg.AddSource({"P", "M", "E", "I", "V"}).AddItem("PostTimePath", {"/data"});
    cfg.Load();
    ScopedEnv type("QUARN_DB_TYPE", std::nullopt);
    dbInitialize();
    const uint32_t key = dbKeyFromNames("P", "M", "E", "I", "V");
    ASSERT_NE(key, 0u);
    char path[kDbPathSize] = "untouched";
    char data[kDbPathSize] = "untouched";
    // The failure's text is the own store's message.
    EXPECT_EQ(dbORVEGetRealTimeFile(key, 1, "", path, data), DB_BAD_VIRTUAL);  // no item
    EXPECT_STREQ(dbGetErrorMessage(),
                 "ERROR - dbORVEGetRealTimeFile - No RealTimePath configured for P/M/E/I/V!");
    EXPECT_EQ(dbORVEGetRealTimeFile(key + 1, 1, "", path, data), DB_BAD_VIRTUAL);
    EXPECT_STREQ(dbGetErrorMessage(), "ERROR - dbORVEGetRealTimeFile - Bad virtual instrument...");
    dbResetForTesting();
}

}  // namespace

namespace {

TEST_P(GetFileTest, LookUpSearchesThePrimaryKeyWithoutSorting) {
    // The look-ups (by time, and the next row after a begin) must stay one indexed search on
    // data_key that stops at the first match; the order by begin time must come from the key,
    // not from a sort of all matching rows.
    const bool sqlite = GetParam() == CatalogueBackend::kSQLite;
    std::vector<std::string> statements;
    for (const auto &[kind, withEnd] : {std::pair{1u, false}, {3u, false}, {1u, true}})
        statements.push_back(
            SQL_dbORVEGetFileQuery(src_.key(), 2007, 45, 0, 2007, 46, 0, kind, withEnd));
    statements.push_back(SQL_dbORVEGetNextFileQuery(src_.key(), 2007, 45, 0));
    for (const std::string &statement : statements) {
        SCOPED_TRACE(statement);
        const std::string sql = (sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + statement;
        DbResult result = dbQueryStore(sql.c_str());
        ASSERT_NE(result, nullptr) << dbErrorMsg();
        std::string plan;
        while (DbRow row = dbFetchRow(result)) {
            // SQLite: the detail column. MariaDB: the columns key (5) and Extra (9).
            plan += sqlite ? std::string(row[3]) : std::string(row[5]) + " | " + row[9];
            plan += "\n";
        }
        dbFreeResult(result);
        if (sqlite) {
            EXPECT_NE(plan.find("SEARCH"), std::string::npos) << plan;
            // The next-row look-up may bound the year too: (data_key=? AND b_yr>?).
            EXPECT_NE(plan.find("(data_key=?"), std::string::npos) << plan;
            EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
        } else {
            EXPECT_EQ(plan.rfind("PRIMARY |", 0), 0u) << plan;
            EXPECT_EQ(plan.find("filesort"), std::string::npos) << plan;
        }
    }
}

}  // namespace

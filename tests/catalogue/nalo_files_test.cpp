#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/nalo_store.h"
#include "config/config.h"
#include "catalogue_backends.h"
#include "dbase_writer.h"
#include "stdout_capture.h"
#include "test_env.h"

namespace {

using pallasite::testing::CatalogueTime;
using pallasite::testing::DbaseCorruption;
using pallasite::testing::DbaseWriter;
using pallasite::testing::ExpectNextRow;
using pallasite::testing::ExpectRowLookUp;
using pallasite::testing::NextRowCase;
using pallasite::testing::NextRowCases;
using pallasite::testing::OwnStoreSource;
using pallasite::testing::RowBegin;
using pallasite::testing::RowEnd;
using pallasite::testing::RowLookUpCase;
using pallasite::testing::ScopedEnv;
using pallasite::testing::StdoutCapture;

constexpr int kHour = 3600000;
const char kNoData[] = "ERROR - dbORVEGetFile - No data for requested time!  Must promote...";

// ABC's files of day 10 and day 11 (00:00 to 12:00 each), entered latest first, beside the
// files of AB and ABCD, whose names begin like ABC's or extend it; one VIDF for the year.
DbaseWriter HdRows() {
    DbaseWriter rows;
    rows.Add("ABC", {2007, 11, 0}, {2007, 11, 12 * kHour})
        .Add("AB", {2007, 10, 0}, {2007, 12, 0})
        .Add("ABCD", {2007, 10, 0}, {2007, 12, 0})
        .Add("ABC", {2007, 10, 0}, {2007, 10, 12 * kHour});
    return rows;
}

DbaseWriter VRows() {
    DbaseWriter rows;
    rows.Add("ABC", {2007, 1, 0}, {2008, 1, 0});
    return rows;
}

TEST(OwnStoreFileTest, FileLookUps) {
    const std::string longSuffix(kDbPathSize, 's');
    struct Case {
        const char *what;
        CatalogueTime begin, end;
        unsigned kind;
        const char *suffix;
        int code;
        const char *path;
        const char *dataPath;
        OwnStoreSource::Options options = {};
        DbaseCorruption corruption = {};
        bool writeFiles = true;
        bool badKey = false;
        const char *text = nullptr;  // the error text, when it matters
    };
    OwnStoreSource::Options flat;
    flat.postTimePath = "/flat%";
    OwnStoreSource::Options noDatabasePath;
    noDatabasePath.databasePath = false;
    OwnStoreSource::Options noPostTimePath;
    noPostTimePath.postTimePath = "";
    OwnStoreSource::Options noRealTimePath;
    noRealTimePath.realTimePath = "";
    DbaseCorruption badDay10Msec;
    badDay10Msec.badNumberRow = 4;
    DbaseCorruption badDay11End;
    badDay11End.badNumberRow = 1;
    badDay11End.badNumberField = "E_MSEC";

    const Case cases[] = {
        {"inside the day-10 file",
         {2007, 10, 6 * kHour},
         {2007, 10, 7 * kHour},
         1,
         "",
         1,
         "/data/P/M/E/I/ABC20070100000H",
         "untouched"},
        {"in the gap after it",
         {2007, 10, 13 * kHour},
         {2007, 10, 14 * kHour},
         1,
         "",
         DB_NO_DATA,
         "untouched",
         "untouched",
         {},
         {},
         true,
         false,
         kNoData},
        {"from the gap into day 11",
         {2007, 10, 13 * kHour},
         {2007, 11, kHour},
         1,
         "",
         1,
         "/data/P/M/E/I/ABC20070110000H",
         "untouched"},
        {"before the first file",
         {2007, 9, 0},
         {2007, 10, kHour},
         2,
         "",
         1,
         "/data/P/M/E/I/ABC20070100000D",
         "untouched"},
        {"after the last file",
         {2007, 11, 13 * kHour},
         {2007, 12, 0},
         1,
         "",
         DB_NO_DATA,
         "untouched",
         "untouched"},
        {"starting in one file, ending in the next",
         {2007, 10, 11 * kHour},
         {2007, 11, kHour},
         1,
         "",
         1,
         "/data/P/M/E/I/ABC20070100000H",
         "untouched"},
        {"exact begin, its end unread",
         {2007, 11, 0},
         {2007, 11, kHour},
         1,
         "",
         1,
         "/data/P/M/E/I/ABC20070110000H",
         "untouched",
         {},
         badDay11End},
        {"kind 0",
         {2007, 10, 6 * kHour},
         {2007, 10, 7 * kHour},
         0,
         "",
         1,
         "/data/P/M/E/I/ABC20070100000H",
         "/data/P/M/E/I/ABC20070100000D"},
        {"VIDF",
         {2007, 100, 0},
         {2007, 101, 0},
         3,
         "",
         1,
         "/data/P/M/E/I/ABC20070010000I",
         "untouched"},
        {"real time, year -1, kind 0",
         {-1, -1, -1},
         {-1, -1, -1},
         0,
         "",
         1,
         "/rt/P/M/E/I/ABCH",
         "/rt/P/M/E/I/ABCD"},
        {"real time, year -2, kind 3",
         {-2, 0, 0},
         {-2, 0, 0},
         3,
         "",
         1,
         "/rt/P/M/E/I/ABCI",
         "untouched",
         {},
         {},
         false},
        {"suffix: the D where the H stands",
         {2007, 10, 6 * kHour},
         {2007, 10, 7 * kHour},
         0,
         ".x",
         1,
         "/u/ABC20070100000H.x",
         "/u/ABC20070100000D.x"},
        {"path item ending in %",
         {2007, 10, 6 * kHour},
         {2007, 10, 7 * kHour},
         1,
         "",
         1,
         "/flat/ABC20070100000H",
         "untouched",
         flat},
        {"path too long",
         {2007, 10, 6 * kHour},
         {2007, 10, 7 * kHour},
         0,
         longSuffix.c_str(),
         DB_QUERY_FAILED,
         "untouched",
         "untouched",
         {},
         {},
         true,
         false,
         "ERROR - dbORVEGetFile - File path too long!"},
        {"unknown key",
         {2007, 10, 6 * kHour},
         {2007, 10, 7 * kHour},
         1,
         "",
         DB_BAD_VIRTUAL,
         "untouched",
         "untouched",
         {},
         {},
         true,
         true,
         "ERROR - dbORVEGetFile - Bad virtual instrument..."},
        {"no store files",
         {2007, 10, 6 * kHour},
         {2007, 10, 7 * kHour},
         1,
         "",
         DB_QUERY_FAILED,
         "untouched",
         "untouched",
         {},
         {},
         false},
        {"corrupt index",
         {2007, 10, 6 * kHour},
         {2007, 10, 7 * kHour},
         1,
         "",
         DB_QUERY_FAILED,
         "untouched",
         "untouched",
         {},
         [] {
             DbaseCorruption c;
             c.entryCountDelta = 5;
             return c;
         }()},
        {"a begin that is no number",
         {2007, 10, 6 * kHour},
         {2007, 10, 7 * kHour},
         1,
         "",
         DB_FIELD_FAILED,
         "untouched",
         "untouched",
         {},
         badDay10Msec,
         true,
         false,
         "ERROR - dbORVEGetFile - dbf: field value error, 'B_MSEC' in "},
        // A begin of 24:00 (86,400,000 ms) is no begin within a day: refused, naming the record,
        // where it read before as a file beginning after the period (no data).
        {"a begin at 24:00",
         {2007, 10, 6 * kHour},
         {2007, 10, 7 * kHour},
         1,
         "",
         DB_FIELD_FAILED,
         "untouched",
         "untouched",
         {},
         [] {
             DbaseCorruption c;
             c.badNumberRow = 4;
             c.badNumber = "86400000";
             return c;
         }(),
         true,
         false,
         "ERROR - dbORVEGetFile - dbf: field value error, 'B_MSEC' 86400000 of record 4 in "},
        // The search key is the store's fixed 23 characters: an index on other fields, or out of
        // order, would answer "no data" for periods that have files.
        {"an index on the end times",
         {2007, 10, 6 * kHour},
         {2007, 10, 7 * kHour},
         1,
         "",
         DB_QUERY_FAILED,
         "untouched",
         "untouched",
         {},
         [] {
             DbaseCorruption c;
             c.keyLayout = {0, 4, 5, 6};
             return c;
         }(),
         true,
         false,
         "ERROR - dbORVEGetFile - dbf: index key is not V_INST C8, B_YR N4, B_DAY N3, B_MSEC N8, "
         "'"},
        {"an index out of order",
         {2007, 10, 6 * kHour},
         {2007, 10, 7 * kHour},
         1,
         "",
         DB_QUERY_FAILED,
         "untouched",
         "untouched",
         {},
         [] {
             DbaseCorruption c;
             c.unsorted = true;
             return c;
         }(),
         true,
         false,
         "ERROR - dbORVEGetFile - dbf: index entries out of order, '"},
        {"no DatabasePath",
         {2007, 10, 6 * kHour},
         {2007, 10, 7 * kHour},
         1,
         "",
         DB_NO_PATH,
         "untouched",
         "untouched",
         noDatabasePath,
         {},
         false,
         false,
         "ERROR - dbORVEGetFile - No DatabasePath configured for P/M/E/I/ABC!"},
        {"no PostTimePath",
         {2007, 10, 6 * kHour},
         {2007, 10, 7 * kHour},
         1,
         "",
         DB_NO_PATH,
         "untouched",
         "untouched",
         noPostTimePath,
         {},
         true,
         false,
         "ERROR - dbORVEGetFile - No PostTimePath configured for P/M/E/I/ABC!"},
        {"no RealTimePath",
         {-1, 0, 0},
         {-1, 0, 0},
         1,
         "",
         DB_NO_PATH,
         "untouched",
         "untouched",
         noRealTimePath,
         {},
         false,
         false,
         "ERROR - dbORVEGetFile - No RealTimePath configured for P/M/E/I/ABC!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OwnStoreSource src(c.options);
        ASSERT_NE(src.key(), 0u);
        if (c.writeFiles) {
            src.WriteHd(HdRows(), c.corruption);
            src.WriteV(VRows());
        }
        ScopedEnv userData("USER_DATA", "/u");
        char path[kDbPathSize] = "untouched";
        char data[kDbPathSize] = "untouched";
        EXPECT_EQ(
            dbORVEGetFile(c.badKey ? src.key() + 1 : src.key(), static_cast<int16_t>(c.begin.year),
                          static_cast<int16_t>(c.begin.day), c.begin.msec,
                          static_cast<int16_t>(c.end.year), static_cast<int16_t>(c.end.day),
                          c.end.msec, c.kind, c.suffix, path, data),
            c.code)
            << dbGetErrorMessage();
        EXPECT_STREQ(path, c.path);
        EXPECT_STREQ(data, c.dataPath);
        if (c.code != 1) {
            EXPECT_STRNE(dbGetErrorMessage(), "");
        }
        if (c.text) {
            EXPECT_EQ(std::string(dbGetErrorMessage()).rfind(c.text, 0), 0u) << dbGetErrorMessage();
        }
    }
}

// What the look-up cannot trust is refused, not read as "no data": an index without exactly one
// entry per record (-1010), an end outside a day or before its begin (-1011). And only the
// source's own records are read for their times: a damaged neighbour does not fail ABC.
// HdRows in index order: AB (record 2), ABC day 10 (4), ABC day 11 (1), ABCD (3).
TEST(OwnStoreFileTest, StoreThatCannotBeTrustedIsRefused) {
    struct Case {
        const char *what;
        DbaseWriter rows;
        DbaseCorruption corruption;
        CatalogueTime begin, end;
        int code;
        const char *path;
        const char *text;  // the start of the error text
    };
    auto corrupt = [](auto change) {
        DbaseCorruption c;
        change(c);
        return c;
    };
    // ABC's day-10 file with another end; AB before it, ABC's day 11 after it.
    auto day10Ending = [](CatalogueTime end) {
        DbaseWriter rows;
        rows.Add("ABC", {2007, 11, 0}, {2007, 11, 12 * kHour})
            .Add("AB", {2007, 10, 0}, {2007, 12, 0})
            .Add("ABC", {2007, 10, 0}, end);
        return rows;
    };
    // ABC's day-11 file after AB's in index order.
    DbaseWriter abcAfterAb;
    abcAfterAb.Add("ABC", {2007, 11, 0}, {2007, 11, 12 * kHour})
        .Add("AB", {2007, 10, 0}, {2007, 12, 0});
    const CatalogueTime six{2007, 10, 6 * kHour}, seven{2007, 10, 7 * kHour};
    const Case cases[] = {
        // Without the entry of ABC's day-10 file the file was invisible: "no data".
        {"an entry left out", HdRows(), corrupt([](auto &c) { c.droppedEntry = 2; }), six, seven,
         DB_QUERY_FAILED, "untouched",
         "ERROR - dbORVEGetFile - dbf: index does not hold one entry per record, '"},
        {"a record named twice", HdRows(), corrupt([](auto &c) { c.repeatedEntry = 3; }), six,
         seven, DB_QUERY_FAILED, "untouched",
         "ERROR - dbORVEGetFile - dbf: index does not hold one entry per record, '"},
        // A header count one below the entries stopped every step before ABC's day-11 file,
        // the last in index order: a period from day 10 into day 11 did not find it, "no data".
        {"an entry count below the entries", abcAfterAb,
         corrupt([](auto &c) { c.entryCountDelta = -1; }), {2007, 10, 23 * kHour},
         {2007, 11, kHour}, DB_QUERY_FAILED, "untouched",
         "ERROR - dbORVEGetFile - dbf: index does not hold one entry per record, '"},
        {"an end of year -1", day10Ending({-1, 10, 0}), {}, six, seven, DB_FIELD_FAILED,
         "untouched", "ERROR - dbORVEGetFile - dbf: field value error, 'E_YR' -1 of record 3 in "},
        {"an end on day 0", day10Ending({2007, 0, 0}), {}, six, seven, DB_FIELD_FAILED,
         "untouched", "ERROR - dbORVEGetFile - dbf: field value error, 'E_DAY' 0 of record 3 in "},
        {"an end past the day's leap second", day10Ending({2007, 10, 86401001}), {}, six, seven,
         DB_FIELD_FAILED, "untouched",
         "ERROR - dbORVEGetFile - dbf: field value error, 'E_MSEC' 86401001 of record 3 in "},
        {"an end before the begin", day10Ending({2007, 9, 0}), {}, six, seven, DB_FIELD_FAILED,
         "untouched",
         "ERROR - dbORVEGetFile - dbf: field value error, end before begin of record 3 in "},
        // AB's record before ABC's day-10 file is looked at for its name only.
        {"a damaged neighbour before", HdRows(), corrupt([](auto &c) { c.badNumberRow = 2; }), six,
         seven, 1, "/data/P/M/E/I/ABC20070100000H", nullptr},
        // After ABC's day-11 file (ending 12:00) comes ABCD's: not ABC's, so no data.
        {"a damaged neighbour after", HdRows(), corrupt([](auto &c) { c.badNumberRow = 3; }),
         {2007, 11, 13 * kHour}, {2007, 11, 14 * kHour}, DB_NO_DATA, "untouched", kNoData},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OwnStoreSource src;
        src.WriteHd(c.rows, c.corruption);
        char path[kDbPathSize] = "untouched";
        EXPECT_EQ(dbORVEGetFile(src.key(), static_cast<int16_t>(c.begin.year),
                                static_cast<int16_t>(c.begin.day), c.begin.msec,
                                static_cast<int16_t>(c.end.year), static_cast<int16_t>(c.end.day),
                                c.end.msec, 1, "", path, nullptr),
                  c.code)
            << dbGetErrorMessage();
        EXPECT_STREQ(path, c.path);
        if (c.text) {
            EXPECT_EQ(std::string(dbGetErrorMessage()).rfind(c.text, 0), 0u) << dbGetErrorMessage();
        }
    }
}

// The own store's row look-up: the record dbORVEGetFile chooses (the same paths and codes) with
// its B_ and E_ fields. The store's records hold their end (a request at day 10 12:00 still
// chooses the day-10 file); a record may end at 86,400,000 ms, or in the day's leap second
// (86,400,500 ms = 23:59:60.500) as the SQL catalogues' rows may.
TEST(OwnStoreFileTest, RowLookUpGivesTheChosenRecordsBeginAndEnd) {
    OwnStoreSource src;
    ASSERT_NE(src.key(), 0u);
    src.WriteHd(DbaseWriter(HdRows())
                    .Add("ABC", {2007, 20, 0}, {2007, 20, 86400000})
                    .Add("ABC", {2007, 30, 0}, {2007, 30, 86400500}));
    src.WriteV(VRows());
    const RowLookUpCase cases[] = {
        {"inside the day-10 file", {2007, 10, 6 * kHour}, {2007, 10, 7 * kHour}, 0, 1,
         {2007, 10, 0, 2007, 10, 12 * kHour}},
        {"at the day-10 file's end", {2007, 10, 12 * kHour}, {2007, 10, 13 * kHour}, 1, 1,
         {2007, 10, 0, 2007, 10, 12 * kHour}},
        {"from the gap into day 11", {2007, 10, 13 * kHour}, {2007, 11, kHour}, 2, 1,
         {2007, 11, 0, 2007, 11, 12 * kHour}},
        {"a day ending at 86,400,000 ms", {2007, 20, kHour}, {2007, 21, 0}, 1, 1,
         {2007, 20, 0, 2007, 20, 86400000}},
        {"a file ending in its day's leap second", {2007, 30, kHour}, {2007, 30, 2 * kHour}, 0, 1,
         {2007, 30, 0, 2007, 30, 86400500}},
        {"VIDF", {2007, 100, 0}, {2007, 101, 0}, 3, 1, {2007, 1, 0, 2008, 1, 0}},
        {"between the day-20 and day-30 files", {2007, 21, 0}, {2007, 22, 0}, 1, DB_NO_DATA},
    };
    for (const RowLookUpCase &c : cases)
        ExpectRowLookUp(src.key(), c);
}

// A record found by its exact begin is named from the begin alone, so the plain look-up reads
// no end; the row look-up hands its end on, and checks it first: an E_YR of -1 (or an end before
// the begin) is refused with -1011, not given to the caller as the row's end.
TEST(OwnStoreFileTest, RowLookUpRefusesAnEndItCannotTrust) {
    for (const CatalogueTime end : {CatalogueTime{-1, 20, 0}, CatalogueTime{2007, 19, 0}}) {
        SCOPED_TRACE(end.year);
        OwnStoreSource src;
        ASSERT_NE(src.key(), 0u);
        src.WriteHd(DbaseWriter(HdRows()).Add("ABC", {2007, 20, 0}, end));
        char path[kDbPathSize] = "", data[kDbPathSize] = "";
        EXPECT_EQ(dbORVEGetFile(src.key(), 2007, 20, 0, 2007, 20, kHour, 0, "", path, data), 1);
        DbFileRow row{-7, -7, -7, -7, -7, -7};
        EXPECT_EQ(dbORVEGetFileRow(src.key(), 2007, 20, 0, 2007, 20, kHour, 0, "", path, data,
                                   &row),
                  DB_FIELD_FAILED);
        EXPECT_EQ(row, (DbFileRow{-7, -7, -7, -7, -7, -7}));
        EXPECT_EQ(std::string(dbGetErrorMessage())
                      .rfind("ERROR - dbORVEGetFile - dbf: field value error, ", 0),
                  0u)
            << dbGetErrorMessage();
    }
}

namespace next_rows = pallasite::testing::next_rows;

// ABC's rows A to G (catalogue_backends.h) between AB's row, which stands before them in index
// order, and ABCD's, which stands after them (the last entry), each beginning after all of
// ABC's. Records: 1 AB, 2 G, 3 F, 4 E, 5 D, 6 C, 7 B (or the row given), 8 A, 9 ABCD.
DbaseWriter NextRows(const DbFileRow &b = next_rows::B) {
    DbaseWriter rows;
    rows.Add("AB", {2010, 1, 0}, {2010, 1, kHour});
    for (const DbFileRow &r :
         {next_rows::G, next_rows::F, next_rows::E, next_rows::D, next_rows::C, b, next_rows::A})
        rows.Add("ABC", RowBegin(r), RowEnd(r));
    rows.Add("ABCD", {2009, 1, 0}, {2009, 1, kHour});
    return rows;
}

OwnStoreSource::Options WithAbcd() {
    OwnStoreSource::Options options;
    options.configure = [](pallasite::testing::ConfigFixture &cfg) {
        cfg.AddSource({"P", "M", "E", "I", "ABCD"});
    };
    return options;
}

// The next row is found with the index at the key of the given begin and by stepping on in
// index order: the same rows as the SQL catalogues give. The walk ends where the source's
// entries end (ABCD's row after G is later, but another source's) or where the index does.
// The time look-up at B's begin finds B's own key here.
TEST(OwnStoreFileTest, NextRowAfterABegin) {
    OwnStoreSource src(WithAbcd());
    ASSERT_NE(src.key(), 0u);
    src.WriteHd(NextRows());
    for (const NextRowCase &c : NextRowCases())
        ExpectNextRow(src.key(), c);
    const uint32_t abcd = dbKeyFromNames("P", "M", "E", "I", "ABCD");
    ASSERT_NE(abcd, 0u);
    ExpectNextRow(abcd, {"ABCD: its row",
                         {2008, 1, 0},
                         DB_FOUND,
                         {2009, 1, 0, 2009, 1, kHour},
                         "/data/P/M/E/I/ABCD20090010000H"});
    ExpectNextRow(abcd, {"ABCD: past its row, the index's end", {2009, 1, 0}, DB_NO_DATA});
}

// The found record's times are read with the look-ups' checks; the record at the given begin
// is passed over by its begin alone, and another source's record is read for its name only.
// The store's and the request's failures. After A's begin unless said (B is the next row).
TEST(OwnStoreFileTest, NextRowChecksAndFailures) {
    const std::string kPrefix = "ERROR - dbORVEGetNextFileRow - ";
    const char *bPath = "/data/P/M/E/I/ABC20070451100H";
    const DbFileRow leapB{2007, 45, 39600000, 2007, 45, 86400500};
    OwnStoreSource::Options noDatabasePath;
    noDatabasePath.databasePath = false;
    OwnStoreSource::Options noPostTimePath;
    noPostTimePath.postTimePath = "";
    struct Case {
        const char *what = "";
        DbaseWriter rows = NextRows();
        DbaseCorruption corruption = {};
        OwnStoreSource::Options options = {};
        bool writeFiles = true;
        bool badKey = false;
        CatalogueTime after = RowBegin(next_rows::A);
        const char *suffix = "";
        int code = DB_FOUND;
        DbFileRow row{-7, -7, -7, -7, -7, -7};
        const char *path = "untouched";
        std::string text = "";  // the start of the error text
    };
    auto damaged = [](size_t record, const char *field) {
        DbaseCorruption c;
        c.badNumberRow = record;
        c.badNumberField = field;
        return c;
    };
    const Case cases[] = {
        {.what = "B ending in its day's leap second",
         .rows = NextRows(leapB),
         .row = leapB,
         .path = bPath},
        {.what = "B ending past its day's leap second",
         .rows = NextRows({2007, 45, 39600000, 2007, 45, 86401001}),
         .code = DB_FIELD_FAILED,
         .text = kPrefix + "dbf: field value error, 'E_MSEC' 86401001 of record 7 in "},
        {.what = "B ending before its begin",
         .rows = NextRows({2007, 45, 39600000, 2007, 44, 0}),
         .code = DB_FIELD_FAILED,
         .text = kPrefix + "dbf: field value error, end before begin of record 7 in "},
        {.what = "B's end no number",
         .corruption = damaged(7, "E_MSEC"),
         .code = DB_FIELD_FAILED,
         .text = kPrefix + "dbf: field value error, 'E_MSEC' in "},
        {.what = "A's end no number: A is passed over by its begin",
         .corruption = damaged(8, "E_MSEC"),
         .row = next_rows::B,
         .path = bPath},
        {.what = "ABCD's begin no number: read for its name only",
         .corruption = damaged(9, "B_MSEC"),
         .after = RowBegin(next_rows::G),
         .code = DB_NO_DATA,
         .text = kPrefix + "No later file is catalogued!"},
        {.what = "suffix: the user data directory",
         .suffix = ".x",
         .row = next_rows::B,
         .path = "/u/ABC20070451100H.x"},
        {.what = "unknown key",
         .badKey = true,
         .code = DB_BAD_VIRTUAL,
         .text = kPrefix + "Bad virtual instrument..."},
        {.what = "no store files", .writeFiles = false, .code = DB_QUERY_FAILED},
        {.what = "no DatabasePath",
         .options = noDatabasePath,
         .writeFiles = false,
         .code = DB_NO_PATH,
         .text = kPrefix + "No DatabasePath configured for P/M/E/I/ABC!"},
        {.what = "no PostTimePath",
         .options = noPostTimePath,
         .code = DB_NO_PATH,
         .text = kPrefix + "No PostTimePath configured for P/M/E/I/ABC!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OwnStoreSource src(c.options);
        ASSERT_NE(src.key(), 0u);
        if (c.writeFiles)
            src.WriteHd(c.rows, c.corruption);
        ScopedEnv userData("USER_DATA", "/u");
        char path[kDbPathSize] = "untouched", data[kDbPathSize] = "untouched";
        DbFileRow row{-7, -7, -7, -7, -7, -7};
        EXPECT_EQ(dbORVEGetNextFileRow(
                      c.badKey ? src.key() + 1 : src.key(), static_cast<int16_t>(c.after.year),
                      static_cast<int16_t>(c.after.day), c.after.msec, c.suffix, path, data, &row),
                  c.code)
            << dbGetErrorMessage();
        EXPECT_EQ(row, c.row);
        EXPECT_STREQ(path, c.path);
        if (c.code != DB_FOUND) {
            EXPECT_STRNE(dbGetErrorMessage(), "");
            EXPECT_EQ(std::string(dbGetErrorMessage()).rfind(c.text, 0), 0u) << dbGetErrorMessage();
        }
    }
}

// A file catalogued twice with one begin (the store's index orders by name and begin only, so
// it may hold both): the next-row look-up answers, of the entries of the first later begin, the
// one that ends latest, in whichever order they stand, so that a walk that passes over a row by
// its end, and asks again from its begin, never loses the longer one. A further entry of that
// begin whose times are refused (its end before its begin) is left out of the choice; standing
// first, it is refused as any row whose times are refused. After A's begin, with B (11:00 to
// 11:59:31) and entries of B's begin ending at 11:30 (short), 11:10 (shorter) or day 44
// (damaged):
//   short before B, short after B, shorter, B, short: B;
//   B, then damaged: B; damaged, then B: refused, naming the damaged entry (record 3);
//   after B's begin: C, past every entry of that begin.
TEST(OwnStoreFileTest, NextRowOfABeginCataloguedTwiceIsTheEntryEndingLatest) {
    static constexpr const char *bPath = "/data/P/M/E/I/ABC20070451100H";
    static constexpr const char *cPath = "/data/P/M/E/I/ABC20070461000H";
    const DbFileRow shorter{2007, 45, 39600000, 2007, 45, 40200000};
    const DbFileRow short_{2007, 45, 39600000, 2007, 45, 41400000};
    const DbFileRow damaged{2007, 45, 39600000, 2007, 44, 0};
    struct Case {
        const char *what;
        std::vector<DbFileRow> entries;  // of B's begin, in record order
        CatalogueTime after = RowBegin(next_rows::A);
        int code = DB_FOUND;
        DbFileRow row = next_rows::B;
        const char *path = bPath;
    };
    const Case cases[] = {
        {"the short entry first", {short_, next_rows::B}},
        {"the short entry last", {next_rows::B, short_}},
        {"the longest between two shorter", {shorter, next_rows::B, short_}},
        {"a damaged entry last", {next_rows::B, damaged}},
        {"a damaged entry first",
         {damaged, next_rows::B},
         RowBegin(next_rows::A),
         DB_FIELD_FAILED,
         {-7, -7, -7, -7, -7, -7},
         "untouched"},
        {"after their begin", {short_, next_rows::B}, RowBegin(next_rows::B), DB_FOUND,
         next_rows::C, cPath},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OwnStoreSource src;
        ASSERT_NE(src.key(), 0u);
        // AB's row, ABC's A, the entries of B's begin, C to G, ABCD's row: records 1, 2, 3....
        DbaseWriter rows;
        rows.Add("AB", {2010, 1, 0}, {2010, 1, kHour}).Add("ABC", RowBegin(next_rows::A),
                                                            RowEnd(next_rows::A));
        for (const DbFileRow &r : c.entries)
            rows.Add("ABC", RowBegin(r), RowEnd(r));
        for (const DbFileRow &r :
             {next_rows::C, next_rows::D, next_rows::E, next_rows::F, next_rows::G})
            rows.Add("ABC", RowBegin(r), RowEnd(r));
        rows.Add("ABCD", {2009, 1, 0}, {2009, 1, kHour});
        src.WriteHd(rows);
        char path[kDbPathSize] = "untouched", data[kDbPathSize] = "untouched";
        DbFileRow row{-7, -7, -7, -7, -7, -7};
        EXPECT_EQ(dbORVEGetNextFileRow(src.key(), static_cast<int16_t>(c.after.year),
                                       static_cast<int16_t>(c.after.day), c.after.msec, "", path,
                                       data, &row),
                  c.code)
            << dbGetErrorMessage();
        EXPECT_EQ(row, c.row);
        EXPECT_STREQ(path, c.path);
        if (c.code != DB_FOUND) {
            EXPECT_NE(std::string(dbGetErrorMessage()).find("end before begin of record 3 in "),
                      std::string::npos)
                << dbGetErrorMessage();
        }
    }
}

TEST(OwnStoreFileTest, NamesAreComparedWhole) {
    // AB's file covers days 10 and 11; ABC's file of day 11 must not stand in for AB, nor AB's
    // for ABC, nor ABCD's for ABC.
    OwnStoreSource::Options options;
    options.configure = [](pallasite::testing::ConfigFixture &cfg) {
        cfg.AddSource({"P", "M", "E", "I", "AB"});
    };
    OwnStoreSource src(options);
    DbaseWriter rows;
    rows.Add("ABC", {2007, 11, 0}, {2007, 11, 12 * kHour})
        .Add("AB", {2007, 10, 0}, {2007, 11, 0})
        .Add("ABCD", {2007, 10, 0}, {2007, 12, 0});
    src.WriteHd(rows);
    const uint32_t ab = dbKeyFromNames("P", "M", "E", "I", "AB");
    char path[kDbPathSize] = "";
    EXPECT_EQ(dbORVEGetFile(src.key(), 2007, 10, 0, 2007, 10, kHour, 1, "", path, nullptr),
              DB_NO_DATA);
    EXPECT_EQ(dbORVEGetFile(ab, 2007, 11, kHour, 2007, 11, 2 * kHour, 1, "", path, nullptr),
              DB_NO_DATA);
    EXPECT_EQ(dbORVEGetFile(ab, 2007, 10, kHour, 2007, 10, 2 * kHour, 1, "", path, nullptr), 1);
    EXPECT_STREQ(path, "/data/P/M/E/I/AB20070100000H");
}

// The store holds names of up to 8 characters: LONGNAME12 and LONGNAME13 would both be looked
// up as LONGNAME and share its records, so a longer name is refused, naming it. The real-time
// names, which do not come from the store, carry the whole name.
TEST(OwnStoreFileTest, VirtualNamesLongerThanTheStoreKeepsAreRefused) {
    OwnStoreSource::Options options;
    options.names = {"P", "M", "E", "I", "LONGNAME12"};
    OwnStoreSource src(options);
    DbaseWriter rows;
    rows.Add("LONGNAME", {2007, 1, 0}, {2007, 11, 0});
    src.WriteHd(rows);
    src.WriteV(rows);
    char path[kDbPathSize] = "untouched";
    EXPECT_EQ(dbORVEGetFile(src.key(), 2007, 10, kHour, 2007, 10, 2 * kHour, 1, "", path, nullptr),
              DB_QUERY_FAILED);
    EXPECT_STREQ(dbGetErrorMessage(),
                 "ERROR - dbORVEGetFile - The virtual instrument name LONGNAME12 is longer than "
                 "the own store's 8 characters!");
    EXPECT_STREQ(path, "untouched");
    uint16_t year = 9, day = 9;
    uint32_t msec = 9;
    EXPECT_EQ(dbGetVidfBeginTime(src.key(), &year, &day, &msec), DB_QUERY_FAILED);
    EXPECT_STREQ(dbGetErrorMessage(),
                 "ERROR - dbGetVidfBeginTime - The virtual instrument name LONGNAME12 is longer "
                 "than the own store's 8 characters!");
    EXPECT_EQ(year, 9);
    char data[kDbPathSize] = "";
    EXPECT_EQ(Nalo_dbRealTimeFile(src.key(), 0, "", path, data), 1);
    EXPECT_STREQ(path, "/rt/P/M/E/I/LONGNAME12H");
    EXPECT_STREQ(data, "/rt/P/M/E/I/LONGNAME12D");
}

TEST(OwnStoreFileTest, SuffixWithoutAnyUserDirectory) {
    OwnStoreSource src;
    src.WriteHd(HdRows());
    ScopedEnv userData("USER_DATA", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    char path[kDbPathSize] = "untouched";
    char data[kDbPathSize] = "untouched";
    const int code =
        dbORVEGetFile(src.key(), 2007, 10, kHour, 2007, 10, 2 * kHour, 0, ".x", path, data);
    if (const char *home = GetHomeDir()) {
        // The password entry still names a home directory.
        EXPECT_EQ(code, 1);
        EXPECT_EQ(std::string(path), std::string(home) + "/ABC20070100000H.x");
    } else {
        EXPECT_EQ(code, DB_NO_PATH);
        EXPECT_STREQ(path, "untouched");
    }
}

TEST(OwnStoreFileTest, UninitialisedStoreSaysSoAndGoesOn) {
    OwnStoreSource src;
    src.WriteHd(HdRows());
    dbClose();
    char path[kDbPathSize] = "";
    StdoutCapture capture;
    const int code =
        dbORVEGetFile(src.key(), 2007, 10, kHour, 2007, 10, 2 * kHour, 1, "", path, nullptr);
    EXPECT_EQ(capture.Finish(), "You need to call dbInitialize!\n");
    EXPECT_EQ(code, 1);
}

TEST(OwnStoreFileTest, RefusesUnknownKindsAndMissingBuffers) {
    OwnStoreSource src;
    src.WriteHd(HdRows());
    char path[kDbPathSize] = "untouched";
    EXPECT_EQ(dbORVEGetFile(src.key(), 2007, 10, 0, 2007, 10, kHour, 4, "", path, path),
              DB_QUERY_FAILED);
    EXPECT_STREQ(dbGetErrorMessage(), "ERROR - dbORVEGetFile - Unknown file kind 4!");
    EXPECT_EQ(dbORVEGetFile(src.key(), 2007, 10, 0, 2007, 10, kHour, 0, "", path, nullptr),
              DB_QUERY_FAILED);
    EXPECT_STREQ(dbGetErrorMessage(), "ERROR - dbORVEGetFile - No buffer for the path!");
    EXPECT_STREQ(path, "untouched");
}

TEST(OwnStoreFileTest, FirstVidfBeginTime) {
    struct Case {
        const char *what;
        bool writeFiles;
        DbaseCorruption corruption;
        bool databasePath;
        bool badKey;
        int code;
        uint16_t year, day;
        uint32_t msec;
    };
    DbaseCorruption badFirst;
    badFirst.badNumberRow = 2;  // the earliest of ABC
    const Case cases[] = {
        {"earliest in index order, not record 1", true, {}, true, false, 1, 2007, 5, 17},
        {"unknown key", true, {}, true, true, DB_BAD_VIRTUAL, 9, 9, 9},
        {"no DatabasePath", false, {}, false, false, DB_NO_PATH, 9, 9, 9},
        {"no store files", false, {}, true, false, DB_QUERY_FAILED, 9, 9, 9},
        {"begin unreadable", true, badFirst, true, false, DB_FIELD_FAILED, 9, 9, 9},
        {"begin at 24:00", true,
         [] {
             DbaseCorruption c = {};
             c.badNumberRow = 2;
             c.badNumber = "86400000";
             return c;
         }(),
         true, false, DB_FIELD_FAILED, 9, 9, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OwnStoreSource::Options options;
        options.databasePath = c.databasePath;
        OwnStoreSource src(options);
        if (c.writeFiles) {
            DbaseWriter rows;
            rows.Add("ABC", {2007, 50, 0}, {2007, 60, 0})
                .Add("ABC", {2007, 5, 17}, {2007, 50, 0})
                .Add("AB", {2006, 1, 0}, {2008, 1, 0})
                .Add("ABCD", {2006, 2, 0}, {2008, 1, 0});
            src.WriteV(rows, c.corruption);
        }
        uint16_t year = 9, day = 9;
        uint32_t msec = 9;
        EXPECT_EQ(dbGetVidfBeginTime(c.badKey ? src.key() + 1 : src.key(), &year, &day, &msec),
                  c.code)
            << dbGetErrorMessage();
        EXPECT_EQ(year, c.year);
        EXPECT_EQ(day, c.day);
        EXPECT_EQ(msec, c.msec);
    }
    // A store without ABC's VIDFs.
    OwnStoreSource src;
    DbaseWriter others;
    others.Add("AB", {2006, 1, 0}, {2008, 1, 0}).Add("ABCD", {2006, 2, 0}, {2008, 1, 0});
    src.WriteV(others);
    uint16_t year = 0, day = 0;
    uint32_t msec = 0;
    EXPECT_EQ(dbGetVidfBeginTime(src.key(), &year, &day, &msec), DB_NO_DATA);
    src.WriteV(DbaseWriter());
    EXPECT_EQ(dbGetVidfBeginTime(src.key(), &year, &day, &msec), DB_NO_DATA);
}

TEST(OwnStoreFileTest, StoreDirectoryFollowsDatabasePath) {
    // A "DatabasePath" ending in '%' names the same directory as the look-ups use.
    for (const char *value : {"/db", "/db%"}) {
        SCOPED_TRACE(value);
        OwnStoreSource::Options options;
        options.databasePath = false;
        options.configure = [value](pallasite::testing::ConfigFixture &cfg) {
            cfg.AddItem("DatabasePath", {value});
        };
        OwnStoreSource src(options);
        const std::string expected =
            std::string(value) == "/db" ? "/db/P/M/E/Database/I" : "/db/Database/I";
        EXPECT_STREQ(Nalo_dbDatabaseDir(src.key()), expected.c_str());
        char buffer[64];
        EXPECT_STREQ(Nalo_dbDatabasePath(src.key(), buffer, sizeof buffer), expected.c_str());
        EXPECT_EQ(Nalo_dbDatabasePath(src.key(), buffer, expected.size()), nullptr);
        EXPECT_EQ(Nalo_dbDatabaseDir(src.key() + 1), nullptr);
    }
    EXPECT_STREQ(DbfTimeFileName("ABC", 2007, 45, 47110000, 'I'), "ABC20070451305I");
}

}  // namespace

#include "catalogue/dbf.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "dbase_writer.h"
#include "test_env.h"

namespace {

using pallasite::testing::CatalogueTime;
using pallasite::testing::DbaseCorruption;
using pallasite::testing::DbaseWriter;
using pallasite::testing::TempDirectory;

constexpr int kHour = 3600000;

class DbfTest : public ::testing::Test {
  protected:
    void SetUp() override { DbfResetForTesting(); }
    void TearDown() override { DbfResetForTesting(); }

    // Writes the rows and opens table and index; false when either fails.
    bool Open(const DbaseWriter &rows, const DbaseCorruption &c = {}, int flags = O_RDONLY) {
        rows.Write(stem_, c);
        table_ = index_ = 0;
        if (!OpenDbf(&table_, (stem_ + ".DBF").c_str(), flags))
            return false;
        return OpenNdx(table_, (stem_ + ".NDX").c_str(), &index_) == 1;
    }
    std::string Name() {
        std::string name;
        EXPECT_EQ(FieldGetText(table_, "V_INST", name), 1) << DbfErrorText();
        return name;
    }
    long Number(const char *field) {
        long value = -1;
        EXPECT_EQ(FieldGetLong(table_, field, value), 1) << DbfErrorText();
        return value;
    }

    TempDirectory dir_;
    std::string stem_ = dir_.file("I.HD");
    int table_ = 0;
    int index_ = 0;
};

// ABC's three files of day 10, 11 and 12, entered out of order, and one of XY.
DbaseWriter ThreeFiles() {
    DbaseWriter rows;
    rows.Add("ABC", {2007, 11, 0}, {2007, 11, 12 * kHour})
        .Add("XY", {2007, 10, 0}, {2007, 12, 0})
        .Add("ABC", {2007, 10, 0}, {2007, 10, 12 * kHour})
        .Add("ABC", {2007, 12, 0}, {2007, 12, 12 * kHour});
    return rows;
}

TEST_F(DbfTest, ReadsRecordsAndFields) {
    ASSERT_TRUE(Open(ThreeFiles())) << DbfErrorText();
    EXPECT_EQ(DbfRecordCount(table_), 4);
    EXPECT_EQ(DbfRecordNumber(table_), 1);  // record 1 is read at open
    EXPECT_EQ(Name(), "ABC");
    EXPECT_EQ(Number("B_DAY"), 11);
    EXPECT_EQ(Number("E_MSEC"), 12 * kHour);

    // 'C' fields keep their blanks and need room for them and the terminator.
    char text[9];
    EXPECT_EQ(FieldGet(table_, "V_INST", text, sizeof text), 1);
    EXPECT_STREQ(text, "ABC     ");
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(FieldGet(table_, "V_INST", text, 8), 0);
    EXPECT_EQ(DbfErrorCode(), DBF_FIELD_VALUE);
    EXPECT_EQ(text[0], '#');
    long value = 0;
    EXPECT_EQ(FieldGet(table_, "B_YR", &value, sizeof value), 1);
    EXPECT_EQ(value, 2007);
    EXPECT_EQ(FieldGet(table_, "B_YR", &value, 2), 0);  // no room for a long

    // Field names: FieldNo upper-cases, dbField does not.
    EXPECT_EQ(FieldNo(table_, "v_inst"), 0);
    EXPECT_EQ(FieldNo(table_, "E_MSEC"), 6);
    EXPECT_EQ(dbField(table_, "v_inst"), nullptr);
    EXPECT_EQ(DbfErrorCode(), DBF_UNKNOWN_FIELD);
    EXPECT_STREQ(DbfErrorText(), ("dbf: unknown field, 'v_inst' in '" + stem_ + ".DBF'").c_str());
    EXPECT_EQ(DbfErrorCode(), 0);  // the text clears the code
    ASSERT_NE(dbField(table_, "B_MSEC"), nullptr);
    EXPECT_EQ(dbField(table_, "B_MSEC")->offset, 16u);
    EXPECT_EQ(FieldNo(table_, "NONE"), -1);
    EXPECT_EQ(DbfErrorCode(), DBF_FIELD);
    EXPECT_EQ(FieldGet(table_, "NONE", &value, sizeof value), 0);

    // Records by number.
    EXPECT_EQ(GoTo(table_, 3), 1);
    EXPECT_EQ(Number("B_DAY"), 10);
    EXPECT_EQ(GoTo(table_, 0), 0);
    EXPECT_EQ(DbfErrorCode(), DBF_RECORD_LOW);
    EXPECT_EQ(GoTo(table_, 5), 0);
    EXPECT_EQ(DbfErrorCode(), DBF_RECORD_HIGH);
    EXPECT_EQ(DbfRecordNumber(table_), 3);  // a failed move stays
    EXPECT_EQ(Skip(table_, -1, 1), 1);      // record order
    EXPECT_EQ(DbfRecordNumber(table_), 4);

    // Entries in key order.
    EXPECT_EQ(ItoR(table_, index_, 1), 3);
    EXPECT_EQ(ItoR(table_, index_, 4), 2);
    EXPECT_EQ(ItoR(table_, index_, 5), 0);
    EXPECT_EQ(CloseNdx(table_, index_), 1);
    EXPECT_EQ(CloseDbf(table_), 1);
}

TEST_F(DbfTest, FindAndSkipInIndexOrder) {
    ASSERT_TRUE(Open(ThreeFiles())) << DbfErrorText();
    struct Case {
        const char *key;
        int nearFlag;
        int result;
        long position;  // -1: not looked at
    };
    const Case cases[] = {
        {"ABC     2007 10       0", 1, DBF_FIND_EXACT, 1},
        {"ABC     2007 11       0", 0, DBF_FIND_EXACT, 2},
        {"ABC     2007 11       1", 0, DBF_FIND_NONE, -1},
        {"ABC     2007 11       1", 1, DBF_FIND_BEFORE, 2},  // on the last entry before
        {"ABC     2007 10     100", 1, DBF_FIND_BEFORE, 1},
        {"AAA", 1, DBF_FIND_AFTER, 1},   // below every entry: on entry 1
        {"ZZZ", 1, DBF_FIND_BEFORE, 4},  // above every entry: on the last
        {"XY ", 0, DBF_FIND_EXACT, 4},   // the key's own length is compared
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(dbFind(table_, index_, c.key, c.nearFlag), c.result);
        if (c.position >= 0) {
            EXPECT_EQ(NdxPosition(table_, index_), c.position);
            EXPECT_EQ(DbfRecordNumber(table_), ItoR(table_, index_, c.position));
        }
    }
    // Skip by -1 at position 1 stays there and reads its record again.
    ASSERT_EQ(dbFind(table_, index_, "AAA", 1), DBF_FIND_AFTER);
    ASSERT_EQ(GoTo(table_, 2), 1);
    EXPECT_EQ(Skip(table_, index_, -1), 1);
    EXPECT_EQ(NdxPosition(table_, index_), 1);
    EXPECT_EQ(DbfRecordNumber(table_), 3);
    // Forward to the end, and no further.
    EXPECT_EQ(Skip(table_, index_, 3), 1);
    EXPECT_EQ(Name(), "XY");
    EXPECT_EQ(Skip(table_, index_, 1), 0);
    EXPECT_EQ(DbfErrorCode(), DBF_RECORD_HIGH);
    EXPECT_EQ(NdxPosition(table_, index_), 4);
    // Unknown handles and indexes.
    EXPECT_EQ(dbFind(table_ + 7, index_, "ABC", 1), DBF_FIND_BAD);
    EXPECT_EQ(DbfErrorCode(), DBF_UNKNOWN_HANDLE);
    EXPECT_STREQ(dbf_msg(), "dbf: unknown handle");
    EXPECT_EQ(Skip(table_, index_ + 1, 1), 0);
    EXPECT_EQ(DbfErrorCode(), DBF_UNKNOWN_HANDLE);
}

TEST_F(DbfTest, EmptyTableOpensAndFindsNothing) {
    ASSERT_TRUE(Open(DbaseWriter())) << DbfErrorText();
    EXPECT_EQ(DbfRecordCount(table_), 0);
    EXPECT_EQ(DbfRecordNumber(table_), 0);
    EXPECT_EQ(dbFind(table_, index_, "ABC", 1), DBF_FIND_NONE);
    EXPECT_EQ(Skip(table_, index_, 1), 0);
    EXPECT_EQ(Skip(table_, index_, -1), 0);  // no first entry to stay on
    EXPECT_EQ(DbfErrorCode(), DBF_RECORD_HIGH);
}

TEST_F(DbfTest, ThousandsOfRowsAreFoundByBisection) {
    DbaseWriter rows;
    // Entered latest first, so that record order and index order differ.
    for (int day = 365; day >= 1; --day)
        for (int hour = 23; hour >= 0; --hour)
            rows.Add(day % 2 ? "ABC" : "ABD", {2007, day, hour * kHour},
                     {2007, day, hour * kHour + kHour - 1});
    ASSERT_TRUE(Open(rows)) << DbfErrorText();
    for (int day : {1, 2, 100, 365}) {
        for (int hour : {0, 13, 23}) {
            char key[32];
            std::snprintf(key, sizeof key, "%-8s%04d%3d%8d", day % 2 ? "ABC" : "ABD", 2007, day,
                          hour * kHour);
            SCOPED_TRACE(key);
            ASSERT_EQ(dbFind(table_, index_, key, 0), DBF_FIND_EXACT);
            EXPECT_EQ(Number("B_DAY"), day);
            EXPECT_EQ(Number("B_MSEC"), hour * kHour);
        }
    }
}

TEST_F(DbfTest, FieldTextThatIsNoNumberFails) {
    DbaseCorruption c;
    c.badNumberRow = 1;
    ASSERT_TRUE(Open(ThreeFiles(), c)) << DbfErrorText();
    long value = 7;
    EXPECT_EQ(FieldGet(table_, "B_MSEC", &value, sizeof value), 0);
    EXPECT_EQ(DbfErrorCode(), DBF_FIELD_VALUE);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(FieldGetLong(table_, "B_MSEC", value), 0);
    EXPECT_EQ(DbfErrorCode(), DBF_FIELD_VALUE);
    c.badNumber = "        ";  // blank: no value either
    ASSERT_TRUE(Open(ThreeFiles(), c));
    EXPECT_EQ(FieldGetLong(table_, "B_MSEC", value), 0);
    EXPECT_EQ(FieldGetLong(table_, "B_DAY", value), 1);
}

TEST_F(DbfTest, RecordThatCannotBeReadFailsTheStep) {
    ASSERT_TRUE(Open(ThreeFiles())) << DbfErrorText();
    ASSERT_EQ(dbFind(table_, index_, "AAA", 1), DBF_FIND_AFTER);
    // The file loses its last records after opening: a step onto one fails and stays.
    ASSERT_EQ(truncate((stem_ + ".DBF").c_str(), 257 + 39 * 2), 0);
    EXPECT_EQ(Skip(table_, index_, 1), 1);  // entry 2 is record 1
    EXPECT_EQ(Skip(table_, index_, 1), 0);  // entry 3 is record 4
    EXPECT_EQ(DbfErrorCode(), DBF_READ);
    EXPECT_EQ(NdxPosition(table_, index_), 2);
    EXPECT_EQ(DbfRecordNumber(table_), 1);
    EXPECT_EQ(dbFind(table_, index_, "ABC     2007 12       0", 0), DBF_FIND_UNREAD);
}

TEST_F(DbfTest, CorruptFilesFailWithACode) {
    struct Case {
        const char *what;
        DbaseCorruption c;
        bool tableOpens;
        int code;
        const char *stderrText;
    };
    auto make = [](auto change) {
        DbaseCorruption c;
        change(c);
        return c;
    };
    const Case cases[] = {
        {"version byte 0x83", make([](auto &c) { c.version = 0x83; }), false, DBF_NOT_DBASE,
         "File Type: UNKNOWN\n"},
        {"dBase II", make([](auto &c) { c.version = 2; }), false, DBF_NOT_DBASE,
         "File Type: Dbase II\n"},
        {"record count above the file", make([](auto &c) { c.recordCountDelta = 1; }), false,
         DBF_NOT_DBASE, ""},
        {"record count far above the file", make([](auto &c) { c.recordCountDelta = 0x7fffffff; }),
         false, DBF_NOT_DBASE, ""},
        {"no byte 13", make([](auto &c) { c.noTerminator = true; }), false, DBF_NOT_DBASE, ""},
        {"a field past the record", make([](auto &c) { c.recordLengthDelta = -1; }), false,
         DBF_NOT_DBASE, ""},
        {"record length 0", make([](auto &c) { c.recordLengthDelta = -39; }), false, DBF_NOT_DBASE,
         ""},
        {"unknown field type", make([](auto &c) { c.lastFieldType = 'X'; }), false, DBF_FIELD_TYPE,
         ""},
        {"short table", make([](auto &c) { c.cutDbf = 60; }), false, DBF_NOT_DBASE, ""},
        {"table cut in its header", make([](auto &c) { c.cutDbf = 39 * 4 + 1 + 100; }), false,
         DBF_NOT_DBASE, "Not A Dbase File\n"},
        {"entry count above the entries", make([](auto &c) { c.entryCountDelta = 1; }), true,
         DBF_NOT_DBASE, ""},
        // Moving in index order stops at the header's count while a search reads every entry:
        // the records past that count would be hidden from a walk.
        {"entry count below the entries", make([](auto &c) { c.entryCountDelta = -1; }), true,
         DBF_INDEX_COUNT, ""},
        {"stored count above the file", make([](auto &c) { c.storedCountDelta = 1; }), true,
         DBF_READ, ""},
        {"stored count far above the file", make([](auto &c) { c.storedCountDelta = 0x7ffffff0; }),
         true, DBF_READ, ""},
        {"six key fields", make([](auto &c) { c.keyFields = 6; }), true, DBF_NOT_DBASE, ""},
        {"no key field", make([](auto &c) { c.keyFields = 0; }), true, DBF_NOT_DBASE, ""},
        {"key field the table lacks", make([](auto &c) { c.firstKeyName = "V_NAME"; }), true,
         DBF_UNKNOWN_FIELD, ""},
        {"an entry naming a missing record", make([](auto &c) { c.badRecordEntry = 2; }), true,
         DBF_RECORD_HIGH, ""},
        // One entry per record: 4 records want 4 entries, each naming another record.
        {"an entry left out (3 entries)", make([](auto &c) { c.droppedEntry = 2; }), true,
         DBF_INDEX_COUNT, ""},
        {"counts of 3, the 4 entries there", make([](auto &c) {
             c.storedCountDelta = -1;
             c.entryCountDelta = -1;
         }),
         true, DBF_INDEX_COUNT, ""},
        {"a record named twice, one not at all", make([](auto &c) { c.repeatedEntry = 3; }), true,
         DBF_INDEX_COUNT, ""},
        {"short index", make([](auto &c) { c.cutNdx = 3; }), true, DBF_READ, ""},
        {"entries out of order", make([](auto &c) { c.unsorted = true; }), true, DBF_NOT_SORTED,
         ""},
        {"index without its header", make([](auto &c) { c.cutNdx = 1000; }), true, DBF_READ, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Open(ThreeFiles(), c.c));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(DbfErrorCode(), c.code) << dbf_msg();
        EXPECT_EQ(err, c.stderrText);
        EXPECT_EQ(table_ != 0, c.tableOpens);
        if (table_) {
            EXPECT_EQ(CloseDbf(table_), 1);
        }
    }
    // The count's text names the index.
    DbaseCorruption dropped, shortHeader;
    dropped.droppedEntry = 1;
    shortHeader.entryCountDelta = -1;
    for (const DbaseCorruption &c : {dropped, shortHeader}) {
        EXPECT_FALSE(Open(ThreeFiles(), c));
        EXPECT_STREQ(
            DbfErrorText(),
            ("dbf: index does not hold one entry per record, '" + stem_ + ".NDX'").c_str());
        EXPECT_EQ(CloseDbf(table_), 1);
    }
    // A missing file.
    EXPECT_EQ(OpenDbf(&table_, dir_.file("none.DBF").c_str(), O_RDONLY), 0);
    EXPECT_STREQ(DbfErrorText(), ("dbf: file open error, '" + dir_.file("none.DBF") + "'").c_str());
}

// The order check compares as the search does: equal keys side by side are in order, and a
// key whose bytes are above 0x7f sorts after the ASCII ones (unsigned bytes).
TEST_F(DbfTest, EqualKeysAndHighBytesAreInOrder) {
    DbaseWriter rows;
    rows.Add("ABC", {2007, 10, 0}, {2007, 10, kHour})
        .Add("\xe9T", {2007, 10, 0}, {2007, 10, kHour})
        .Add("ABC", {2007, 10, 0}, {2007, 10, 2 * kHour});
    ASSERT_TRUE(Open(rows)) << DbfErrorText();
    EXPECT_EQ(ItoR(table_, index_, 1), 1);
    EXPECT_EQ(ItoR(table_, index_, 2), 3);
    EXPECT_EQ(ItoR(table_, index_, 3), 2);
}

// The own store searches with the fixed 23-character key V_INST B_YR B_DAY B_MSEC: an index on
// anything else is refused by the store's check (OpenNdx itself takes it: other callers may use
// other keys).
TEST_F(DbfTest, StoreIndexMustHaveTheStoreKey) {
    struct Case {
        const char *what;
        std::vector<size_t> layout;
        int result;
    };
    const Case cases[] = {
        {"the store's key", {0, 1, 2, 3}, 1},
        {"on the end time", {0, 4, 5, 6}, 0},  // 23 characters too, other fields
        {"without B_MSEC", {0, 1, 2}, 0},
        {"fields in another order", {1, 2, 3, 0}, 0},
        {"V_INST alone", {0}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DbfResetForTesting();
        DbaseCorruption layout;
        layout.keyLayout = c.layout;
        ASSERT_TRUE(Open(ThreeFiles(), layout)) << DbfErrorText();
        EXPECT_EQ(DbfCheckStoreIndex(table_, index_), c.result);
        if (c.result == 0) {
            EXPECT_STREQ(DbfErrorText(),
                         ("dbf: index key is not V_INST C8, B_YR N4, B_DAY N3, B_MSEC N8, '" +
                          stem_ + ".NDX'")
                             .c_str());
        }
    }
}

// A store record's begin lies inside a day of a year: B_YR from 0, B_DAY 1-366, B_MSEC 0 to
// 86,399,999 (24 h x 3,600,000 ms - 1). DbfStoreBegin reads the begin alone.
TEST_F(DbfTest, StoreBeginOutsideADayIsRefusedNamingTheRecord) {
    struct Case {
        CatalogueTime begin;
        const char *refused;  // the detail, or null when accepted
    };
    const Case cases[] = {
        {{2007, 366, 86399999}, nullptr},
        {{0, 1, 0}, nullptr},
        {{2007, 0, 0}, "'B_DAY' 0 of record 3"},
        {{2007, 367, 0}, "'B_DAY' 367 of record 4"},
        {{2007, 1, 86400000}, "'B_MSEC' 86400000 of record 5"},
        {{-1, 1, 0}, "'B_YR' -1 of record 6"},
    };
    DbaseWriter rows;
    for (const Case &c : cases)
        rows.Add("ABC", c.begin, {2008, 1, 0});
    ASSERT_TRUE(Open(rows)) << DbfErrorText();
    long n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refused ? c.refused : "accepted");
        ASSERT_EQ(GoTo(table_, ++n), 1);
        long begin[3] = {-9, -9, -9};
        EXPECT_EQ(DbfStoreBegin(table_, begin), c.refused ? 0 : 1);
        if (c.refused) {
            EXPECT_EQ(std::string(DbfErrorText()), std::string("dbf: field value error, ") +
                                                       c.refused + " in '" + stem_ + ".DBF'");
        } else {
            EXPECT_EQ(begin[0], c.begin.year);
            EXPECT_EQ(begin[1], c.begin.day);
            EXPECT_EQ(begin[2], c.begin.msec);
        }
    }
}

// The end is checked as the begin is (E_YR from 0, E_DAY 1-366), but for its millisecond, which
// may also be the day's end (86,400,000 = 24 h x 3,600,000 ms: a file that runs to midnight) or
// lie in the day's leap second, up to its end (86,400,000 + 1,000 = 86,401,000: a file whose last
// record is stamped 23:59:60.xxx runs to there), and may not lie before the begin (equal is a
// file of one instant).
TEST_F(DbfTest, StoreEndOutsideADayOrBeforeItsBeginIsRefused) {
    const CatalogueTime begin{2007, 10, 1000};
    struct Case {
        CatalogueTime end;
        const char *refused;  // the detail, or null when accepted
    };
    const Case cases[] = {
        {{2007, 10, 1000}, nullptr},
        {{2007, 366, 86399999}, nullptr},
        {{2008, 1, 0}, nullptr},
        {{-1, 10, 0}, "'E_YR' -1 of record 4"},
        {{2007, 0, 0}, "'E_DAY' 0 of record 5"},
        {{2007, 367, 0}, "'E_DAY' 367 of record 6"},
        {{2007, 10, 86400000}, nullptr},
        {{2016, 366, 86400500}, nullptr},
        {{2007, 10, 999}, "end before begin of record 9"},
        {{2006, 365, 5000}, "end before begin of record 10"},
        {{2007, 10, 86400001}, nullptr},
        {{2007, 10, 86401000}, nullptr},
        {{2007, 10, 86401001}, "'E_MSEC' 86401001 of record 13"},
    };
    DbaseWriter rows;
    for (const Case &c : cases)
        rows.Add("ABC", begin, c.end);
    ASSERT_TRUE(Open(rows)) << DbfErrorText();
    long n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refused ? c.refused : "accepted");
        ASSERT_EQ(GoTo(table_, ++n), 1);
        long b[3] = {-9, -9, -9}, e[3] = {-9, -9, -9};
        EXPECT_EQ(DbfStoreTimes(table_, b, e), c.refused ? 0 : 1);
        if (c.refused) {
            EXPECT_EQ(std::string(DbfErrorText()), std::string("dbf: field value error, ") +
                                                       c.refused + " in '" + stem_ + ".DBF'");
        } else {
            EXPECT_EQ(b[0] * 1000 + b[1], 2007010);
            EXPECT_EQ(b[2], 1000);
            EXPECT_EQ(e[0], c.end.year);
            EXPECT_EQ(e[1], c.end.day);
            EXPECT_EQ(e[2], c.end.msec);
        }
    }
}

// ---- the write side, as a library caller uses it ----

// The bytes of a file, read by this test alone (not by the library's reader).
std::string Bytes(const std::string &path) {
    return pallasite::testing::ReadFile(path);
}

uint32_t Le32At(const std::string &b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// The local date of a file's modification: year - 1900, month 0-11, day of month.
struct tm ModifiedDate(const std::string &path) {
    struct stat st = {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    struct tm date = {};
    localtime_r(&st.st_mtime, &date);
    return date;
}

// A new store written through the write side: three records appended to an empty table (each
// way of appending: PutDbfRecord, the next DbfNewRecord, CloseNdx), then record 1 rewritten with
// a new begin, which moves it in the index. Read back by the library and byte by byte.
TEST_F(DbfTest, WrittenStoreReadsBackThroughBothReaders) {
    DbaseWriter().Write(stem_);  // an empty table and index with the store's layout
    ASSERT_EQ(OpenDbf(&table_, (stem_ + ".DBF").c_str(), O_RDWR), 1) << DbfErrorText();
    ASSERT_EQ(OpenNdx(table_, (stem_ + ".NDX").c_str(), &index_), 1) << DbfErrorText();
    ASSERT_EQ(DbfRecordCount(table_), 0);
    auto fill = [&](const char *name, CatalogueTime b, CatalogueTime e) {
        ASSERT_EQ(DbfNewRecord(table_), 1) << DbfErrorText();
        ASSERT_EQ(FieldPut(table_, "V_INST", name), 1) << DbfErrorText();
        const std::pair<const char *, long> numbers[] = {{"B_YR", b.year},   {"B_DAY", b.day},
                                                         {"B_MSEC", b.msec}, {"E_YR", e.year},
                                                         {"E_DAY", e.day},   {"E_MSEC", e.msec}};
        for (const auto &[field, value] : numbers)
            ASSERT_EQ(FieldPutLong(table_, field, value), 1) << field << DbfErrorText();
    };
    fill("ABC", {2007, 11, 0}, {2007, 11, 12 * kHour});
    ASSERT_EQ(PutDbfRecord(table_, 99), 1) << DbfErrorText();  // above the count: appended as 1
    EXPECT_EQ(DbfRecordCount(table_), 1);
    EXPECT_EQ(DbfRecordNumber(table_), 1);
    fill("XY", {2007, 10, 0}, {2007, 12, 0});            // appended by the next DbfNewRecord
    fill("ABC", {2007, 10, 0}, {2007, 10, 12 * kHour});  // appended when the index is closed
    EXPECT_EQ(DbfRecordCount(table_), 2);
    // Record 1's begin becomes 01:00 and its end 50,000,000: written when record 2 is read.
    ASSERT_EQ(CloseNdx(table_, index_), 1) << DbfErrorText();
    ASSERT_EQ(OpenNdx(table_, (stem_ + ".NDX").c_str(), &index_), 1) << DbfErrorText();
    ASSERT_EQ(GoTo(table_, 1), 1);
    ASSERT_EQ(FieldPutLong(table_, "B_MSEC", kHour), 1);
    ASSERT_EQ(FieldPutLong(table_, "E_MSEC", 50000000), 1);
    ASSERT_EQ(GoTo(table_, 2), 1);
    EXPECT_EQ(Name(), "XY");
    ASSERT_EQ(CloseNdx(table_, index_), 1) << DbfErrorText();
    ASSERT_EQ(CloseDbf(table_), 1) << DbfErrorText();

    // Through the library's reader: three records, the index in key order (record 3's day 10,
    // record 1's day 11, then XY), and the searches of the store.
    ASSERT_EQ(OpenDbf(&table_, (stem_ + ".DBF").c_str(), O_RDONLY), 1) << DbfErrorText();
    ASSERT_EQ(OpenNdx(table_, (stem_ + ".NDX").c_str(), &index_), 1) << DbfErrorText();
    EXPECT_EQ(DbfCheckStoreIndex(table_, index_), 1);
    EXPECT_EQ(DbfRecordCount(table_), 3);
    EXPECT_EQ(ItoR(table_, index_, 1), 3);
    EXPECT_EQ(ItoR(table_, index_, 2), 1);
    EXPECT_EQ(ItoR(table_, index_, 3), 2);
    EXPECT_EQ(dbFind(table_, index_, "ABC     2007 11 3600000", 0), DBF_FIND_EXACT);
    EXPECT_EQ(DbfRecordNumber(table_), 1);
    EXPECT_EQ(Number("E_MSEC"), 50000000);
    EXPECT_EQ(DbfIndexKey(table_, index_, "ABC", 2007, 10, 6 * kHour, 2007, 10, 7 * kHour, 1), 1);
    EXPECT_EQ(DbfRecordNumber(table_), 3);
    ASSERT_EQ(CloseDbf(table_), 1);

    // Byte by byte. Header: 32 bytes, 7 descriptors of 32 and the byte 13 = 257; a record: the
    // deletion flag and 8 + 4 + 3 + 8 + 4 + 3 + 8 = 38 characters = 39; the file: 257 + 3 x 39
    // and the end-of-file mark = 375 bytes.
    const std::string dbf = Bytes(stem_ + ".DBF");
    ASSERT_EQ(dbf.size(), 375u);
    const struct tm dbfDate = ModifiedDate(stem_ + ".DBF");
    EXPECT_EQ(dbf[0], 3);
    EXPECT_EQ(static_cast<unsigned char>(dbf[1]), dbfDate.tm_year);     // year - 1900
    EXPECT_EQ(static_cast<unsigned char>(dbf[2]), dbfDate.tm_mon + 1);  // 1-12
    EXPECT_EQ(static_cast<unsigned char>(dbf[3]), dbfDate.tm_mday);
    EXPECT_EQ(Le32At(dbf, 4), 3u);
    EXPECT_EQ(static_cast<unsigned char>(dbf[8]) | static_cast<unsigned char>(dbf[9]) << 8, 257);
    EXPECT_EQ(static_cast<unsigned char>(dbf[10]) | static_cast<unsigned char>(dbf[11]) << 8, 39);
    EXPECT_EQ(dbf.substr(257, 39), " ABC     2007 11 36000002007 1150000000");
    EXPECT_EQ(dbf.substr(296, 39), " XY      2007 10       02007 12       0");
    EXPECT_EQ(dbf.substr(335, 39), " ABC     2007 10       02007 1043200000");
    EXPECT_EQ(dbf[374], '\x1a');

    // Index: the 96-byte header, then entries of the 23-character key, one zero byte to 24 and
    // the record number: 28 bytes each, 96 + 3 x 28 = 180 bytes.
    const std::string ndx = Bytes(stem_ + ".NDX");
    ASSERT_EQ(ndx.size(), 180u);
    const struct tm ndxDate = ModifiedDate(stem_ + ".NDX");
    EXPECT_EQ(ndx[0], 0);
    EXPECT_EQ(static_cast<unsigned char>(ndx[1]), ndxDate.tm_year);
    EXPECT_EQ(static_cast<unsigned char>(ndx[2]), ndxDate.tm_mon);  // 0-11
    EXPECT_EQ(static_cast<unsigned char>(ndx[3]), ndxDate.tm_mday);
    EXPECT_EQ(Le32At(ndx, 4), 3u);
    EXPECT_EQ(Le32At(ndx, 8), 3u);
    EXPECT_EQ(Le32At(ndx, 12), 4u);
    const std::pair<std::string, int> keys[] = {
        {std::string("V_INST\0\0\0\0C\x08", 12), 0},
        {std::string("B_YR\0\0\0\0\0\0N\x04", 12), 1},
        {std::string("B_DAY\0\0\0\0\0N\x03", 12), 2},
        {std::string("B_MSEC\0\0\0\0N\x08", 12), 3},
    };
    for (const auto &[bytes, i] : keys) {
        EXPECT_EQ(ndx.substr(16 + 16 * i, 12), bytes) << i;
        EXPECT_EQ(ndx.substr(28 + 16 * i, 4), std::string(4, '\0')) << i;
    }
    EXPECT_EQ(ndx.substr(96, 28), std::string("ABC     2007 10       0\0\x03\0\0\0", 28));
    EXPECT_EQ(ndx.substr(124, 28), std::string("ABC     2007 11 3600000\0\x01\0\0\0", 28));
    EXPECT_EQ(ndx.substr(152, 28), std::string("XY      2007 10       0\0\x02\0\0\0", 28));
}

// Values that the record layout cannot hold are refused and leave the buffer as it was; a file
// opened read-only takes no change at all, and stays readable.
TEST_F(DbfTest, WritesThatCannotBeDone) {
    ASSERT_TRUE(Open(ThreeFiles(), {}, O_RDWR)) << DbfErrorText();
    struct Case {
        const char *field;
        const char *value;
        int code;
    };
    const Case cases[] = {
        {"V_INST", "ABCDEFGHI", DBF_FIELD_VALUE},  // 9 characters in C 8
        {"B_DAY", "1000", DBF_FIELD_VALUE},        // 4 digits in N 3
        {"B_DAY", "1x", DBF_FIELD_VALUE},          // no number
        {"NONE", "1", DBF_FIELD},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.value);
        EXPECT_EQ(FieldPut(table_, c.field, c.value), 0);
        EXPECT_EQ(DbfErrorCode(), c.code);
        EXPECT_EQ(Name(), "ABC");
        EXPECT_EQ(Number("B_DAY"), 11);
    }
    EXPECT_EQ(PutDbfRecord(table_, 0), 0);
    EXPECT_EQ(DbfErrorCode(), DBF_RECORD_LOW);
    ASSERT_EQ(CloseDbf(table_), 1);

    // Read-only: each change is refused (507) before the record buffer is touched, so that the
    // reads that follow do not try to write it (they failed with "write error" before).
    ASSERT_TRUE(Open(ThreeFiles())) << DbfErrorText();
    EXPECT_EQ(FieldPut(table_, "V_INST", "XYZ"), 0);
    EXPECT_EQ(DbfErrorCode(), DBF_WRITE);
    EXPECT_EQ(FieldPutLong(table_, "B_DAY", 12), 0);
    EXPECT_EQ(DbfErrorCode(), DBF_WRITE);
    EXPECT_EQ(DbfNewRecord(table_), 0);
    EXPECT_EQ(DbfErrorCode(), DBF_WRITE);
    EXPECT_EQ(PutDbfRecord(table_, 1), 0);
    EXPECT_EQ(DbfErrorCode(), DBF_WRITE);
    EXPECT_EQ(Name(), "ABC");
    EXPECT_EQ(Number("B_DAY"), 11);
    ASSERT_EQ(GoTo(table_, 2), 1) << DbfErrorText();
    EXPECT_EQ(Name(), "XY");
    ASSERT_EQ(dbFind(table_, index_, "ABC     2007 12       0", 0), DBF_FIND_EXACT);
    EXPECT_EQ(DbfRecordNumber(table_), 4);
    EXPECT_EQ(CloseNdx(table_, index_), 1);
    EXPECT_EQ(CloseDbf(table_), 1) << DbfErrorText();
    EXPECT_EQ(Bytes(stem_ + ".DBF"), ThreeFiles().DbfBytes());
    EXPECT_EQ(Bytes(stem_ + ".NDX"), ThreeFiles().NdxBytes());
}

// A number is stored as dBase keeps it, right-justified without blanks: the form of the index
// keys and of the store's search keys. B_DAY is N 3 at bytes 13-15 of a record (the deletion
// flag, V_INST 8 and B_YR 4 before it); B_MSEC N 8 at bytes 16-23.
TEST_F(DbfTest, NumbersPutWithBlanksAreStoredRightJustified) {
    struct Case {
        const char *field;
        const char *value;
        size_t at, length;
        const char *stored;
    };
    const Case cases[] = {
        {"B_DAY", "12 ", 13, 3, " 12"},  {"B_DAY", " 7 ", 13, 3, "  7"},
        {"B_DAY", "  5", 13, 3, "  5"},  {"B_DAY", "   ", 13, 3, "   "},
        {"B_DAY", "12", 13, 3, " 12"},   {"B_MSEC", "3600000 ", 16, 8, " 3600000"},
        {"B_DAY", " 120 ", 13, 3, "120"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + "='" + c.value + "'");
        DbfResetForTesting();
        ASSERT_TRUE(Open(ThreeFiles(), {}, O_RDWR)) << DbfErrorText();
        ASSERT_EQ(FieldPut(table_, c.field, c.value), 1) << DbfErrorText();
        ASSERT_EQ(PutDbfRecord(table_, 1), 1) << DbfErrorText();
        ASSERT_EQ(CloseDbf(table_), 1) << DbfErrorText();
        EXPECT_EQ(Bytes(stem_ + ".DBF").substr(257 + c.at, c.length), c.stored);
    }
    // "1000 " is 4 digits for N 3: refused, as "1000" is.
    ASSERT_TRUE(Open(ThreeFiles(), {}, O_RDWR)) << DbfErrorText();
    EXPECT_EQ(FieldPut(table_, "B_DAY", "1000 "), 0);
    EXPECT_EQ(DbfErrorCode(), DBF_FIELD_VALUE);
    // Record 1 moved to day 12 is found by the store's key of day 12 (with "12 " stored as it
    // came, the key text would be "200712 ", which no search key has).
    ASSERT_EQ(FieldPut(table_, "B_DAY", "12 "), 1);
    ASSERT_EQ(PutDbfRecord(table_, 1), 1);
    EXPECT_EQ(dbFind(table_, index_, DbfStoreKey("ABC", 2007, 12, 0).c_str(), 0), DBF_FIND_EXACT);
    EXPECT_EQ(DbfRecordNumber(table_), 1);
    ASSERT_EQ(CloseDbf(table_), 1) << DbfErrorText();
}

// An append needs a loaded index to take the new record: without one the index file would lack
// its entry, the record would be invisible to the store's searches, and the index would be
// refused at its next open. The file and the index stay as they were.
TEST_F(DbfTest, AppendWithoutALoadedIndexIsRefused) {
    ThreeFiles().Write(stem_);
    ASSERT_EQ(OpenDbf(&table_, (stem_ + ".DBF").c_str(), O_RDWR), 1) << DbfErrorText();
    EXPECT_EQ(DbfNewRecord(table_), 0);
    EXPECT_STREQ(DbfErrorText(), ("dbf: index does not hold one entry per record, '" + stem_ +
                                  ".DBF' (no index loaded)")
                                     .c_str());
    EXPECT_EQ(Name(), "ABC");  // the buffer is record 1 still
    ASSERT_EQ(FieldPut(table_, "V_INST", "NEW"), 1);
    EXPECT_EQ(PutDbfRecord(table_, 5), 0);
    EXPECT_EQ(DbfErrorCode(), DBF_INDEX_COUNT);
    EXPECT_EQ(DbfRecordCount(table_), 4);
    ASSERT_EQ(GoTo(table_, 1), 1);  // the change is record 1's, written in place
    EXPECT_EQ(Name(), "NEW");
    ASSERT_EQ(FieldPut(table_, "V_INST", "ABC"), 1);
    EXPECT_EQ(CloseDbf(table_), 1) << DbfErrorText();
    EXPECT_EQ(Bytes(stem_ + ".DBF"), ThreeFiles().DbfBytes());

    // With the index loaded the append is taken; after the index is closed a new record is
    // refused again, and what was written opens whole.
    ASSERT_EQ(OpenDbf(&table_, (stem_ + ".DBF").c_str(), O_RDWR), 1) << DbfErrorText();
    ASSERT_EQ(OpenNdx(table_, (stem_ + ".NDX").c_str(), &index_), 1) << DbfErrorText();
    ASSERT_EQ(DbfNewRecord(table_), 1) << DbfErrorText();
    ASSERT_EQ(FieldPut(table_, "V_INST", "AAA"), 1);
    ASSERT_EQ(PutDbfRecord(table_, 5), 1) << DbfErrorText();
    ASSERT_EQ(CloseNdx(table_, index_), 1) << DbfErrorText();
    EXPECT_EQ(DbfNewRecord(table_), 0);
    EXPECT_EQ(DbfErrorCode(), DBF_INDEX_COUNT);
    ASSERT_EQ(CloseDbf(table_), 1) << DbfErrorText();
    ASSERT_EQ(OpenDbf(&table_, (stem_ + ".DBF").c_str(), O_RDONLY), 1) << DbfErrorText();
    ASSERT_EQ(OpenNdx(table_, (stem_ + ".NDX").c_str(), &index_), 1) << DbfErrorText();
    EXPECT_EQ(DbfRecordCount(table_), 5);
    EXPECT_EQ(ItoR(table_, index_, 1), 5);  // "AAA" sorts first
}

TEST(DbfTextTest, MessagesAndTrims) {
    EXPECT_STREQ(DbfErrorText(), "dbf: unknown error or warning code, ");
    char right[] = "AB  ";
    EXPECT_STREQ(DbfTrimRight(right), "AB");
    char blank[] = "   ";
    EXPECT_STREQ(DbfTrimRight(blank), " ");  // never the first character
    char left[] = "  AB ";
    EXPECT_STREQ(DbfTrimLeft(left), "AB ");
    char upper[] = "v_inst9";
    DbfUpper(upper);
    EXPECT_STREQ(upper, "V_INST9");
    EXPECT_EQ(DbfStoreName("ABCDEFGHIJ"), "ABCDEFGH");
    EXPECT_EQ(DbfStoreKey("ABC", 2007, 10, 5), "ABC     2007 10       5");
}

}  // namespace

#include "catalogue/dbf.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "dbase_writer.h"
#include "test_env.h"

namespace {

using pallasite::testing::DbaseCorruption;
using pallasite::testing::DbaseWriter;
using pallasite::testing::TempDirectory;

constexpr int kHour = 3600000;

class DbfTest : public ::testing::Test {
  protected:
    void SetUp() override { DbfResetForTesting(); }
    void TearDown() override { DbfResetForTesting(); }

    // Writes the rows and opens table and index; false when either fails.
    bool Open(const DbaseWriter &rows, const DbaseCorruption &c = {}) {
        rows.Write(stem_, c);
        table_ = index_ = 0;
        if (!OpenDbf(&table_, (stem_ + ".DBF").c_str(), O_RDONLY))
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
        {"short index", make([](auto &c) { c.cutNdx = 3; }), true, DBF_READ, ""},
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
    // A missing file.
    EXPECT_EQ(OpenDbf(&table_, dir_.file("none.DBF").c_str(), O_RDONLY), 0);
    EXPECT_STREQ(DbfErrorText(), ("dbf: file open error, '" + dir_.file("none.DBF") + "'").c_str());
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

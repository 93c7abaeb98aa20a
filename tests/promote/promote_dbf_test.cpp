#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/dbf.h"
#include "dbase_writer.h"
#include "promote/promote.h"
#include "promote_standins.h"
#include "test_env.h"

namespace {

using pallasite::testing::CatalogueTime;
using pallasite::testing::ConfigFixture;
using pallasite::testing::DbaseCorruption;
using pallasite::testing::DbaseWriter;
using pallasite::testing::MetaPromoteBehaviour;
using pallasite::testing::OwnStoreBase;
using pallasite::testing::PromoteSourceTest;
using Args = std::vector<std::string>;

constexpr int kHour = 3600000;

// Sources P/M/E/I/ABC and P/M/E/I/AB whose catalogue is the own store (its files under the
// fixture's "DatabasePath"), with the stand-in promotion programs. ABC's header/data table:
//   r1 2001/005 00:00 - 08:00, r2 08:00 - 16:00, r3 16:00 - 2001/006 00:00,
// beside AB's file 2001/004 - 2001/007 and ABCD's of the same period; one VIDF of ABC.
class PromoteDbfTest : public PromoteSourceTest {
  protected:
    void SetUp() override {
        PromoteSourceTest::SetUp();
        MakeSource({"srv1"}, [this](ConfigFixture &cfg) {
            cfg.AddSource({"P", "M", "E", "I", "AB"});
            cfg.AddItem("DatabasePath", {files_.file("db")});
            cfg.AddItem("MetaPromote", {files_.file("meta-promote.sh")});
        });
        WriteMeta({});
        DbfResetForTesting();
        dbSwitchDatabase(2, "");
        ASSERT_EQ(dbGetType(), 2);
        abc_ = dbKeyFromNames("P", "M", "E", "I", "ABC");
        ab_ = dbKeyFromNames("P", "M", "E", "I", "AB");
        ASSERT_NE(abc_, 0u);
        ASSERT_NE(ab_, 0u);
    }
    void TearDown() override {
        DbfResetForTesting();
        PromoteSourceTest::TearDown();
    }
    void WriteMeta(std::vector<std::pair<std::string, std::string>> copies) {
        MetaPromoteBehaviour b;
        b.catalogue = source_->catalogue().path();
        b.copies = std::move(copies);
        standins_.WriteMetaPromote(b);
    }
    std::string Base() const { return OwnStoreBase(files_.file("db"), {"P", "M", "E", "I"}); }
    static DbaseWriter StandardRows() {
        DbaseWriter rows;
        rows.Add("ABCD", {2001, 4, 0}, {2001, 7, 0})
            .Add("ABC", {2001, 5, 16 * kHour}, {2001, 6, 0})
            .Add("ABC", {2001, 5, 0}, {2001, 5, 8 * kHour})
            .Add("AB", {2001, 4, 0}, {2001, 7, 0})
            .Add("ABC", {2001, 5, 8 * kHour}, {2001, 5, 16 * kHour});
        return rows;
    }
    void WriteStore(const DbaseWriter &hd, const DbaseCorruption &c = {}) {
        hd.Write(Base() + ".HD", c);
        DbaseWriter v;
        v.Add("ABC", {2001, 1, 0}, {2002, 1, 0});
        v.Write(Base() + ".I");
    }
    std::unique_ptr<Promote> NewPromote(uint32_t key, CatalogueTime start, CatalogueTime end) {
        auto promote = std::make_unique<Promote>("t", 0);
        promote->SetStartTime(start.year, start.day, start.msec);
        promote->SetEndTime(end.year, end.day, end.msec);
        promote->AddSource(key);
        return promote;
    }
    static std::vector<std::string> Names(const Promote &promote) {
        std::vector<std::string> names;
        for (unsigned i = 0; i < promote.EntryCount(); ++i) {
            const std::string path = promote.GetEntry(i)->Path();
            names.push_back(path.substr(path.rfind('/') + 1));
        }
        return names;
    }
    uint32_t abc_ = 0;
    uint32_t ab_ = 0;
};

TEST_F(PromoteDbfTest, WalksTheRecordsOfTheSourceThatOverlapTheRange) {
    WriteStore(StandardRows());
    struct Case {
        const char *what;
        CatalogueTime start, end;
        std::vector<std::string> names;
        int status;
    };
    const Case cases[] = {
        {"start inside r2", {2001, 5, 10 * kHour}, {2001, 5, 11 * kHour}, {"ABC20010050800H"}, 0},
        {"start at r2's begin", {2001, 5, 8 * kHour}, {2001, 5, 9 * kHour}, {"ABC20010050800H"}, 0},
        {"over r1 and r2",
         {2001, 5, 7 * kHour},
         {2001, 5, 9 * kHour},
         {"ABC20010050000H", "ABC20010050800H"},
         0},
        {"up to the next source", {2001, 5, 17 * kHour}, {2001, 9, 0}, {"ABC20010051600H"}, 0},
        {"the whole day",
         {2001, 5, 0},
         {2001, 5, 23 * kHour},
         {"ABC20010050000H", "ABC20010050800H", "ABC20010051600H"},
         0},
        {"before every record", {2001, 1, 0}, {2001, 5, kHour}, {"ABC20010050000H"}, 0},
        {"after every record", {2001, 6, kHour}, {2001, 6, 2 * kHour}, {}, kListNoData},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto promote = NewPromote(abc_, c.start, c.end);
        promote->SetMetaPromotion(0);
        EXPECT_EQ(promote->BuildDBList(kEntryHeader, 2, 1000), static_cast<int>(c.names.size()));
        EXPECT_EQ(Names(*promote), c.names);
        EXPECT_EQ(promote->ListStatus(), c.status);
        if (c.status == kListNoData) {
            EXPECT_STREQ(promote->ErrorText(), "No data available for : ABC");
        }
    }
}

TEST_F(PromoteDbfTest, StartInAGapListsTheNextRecordAndAnOverlappingOneBeforeIsTaken) {
    DbaseWriter rows;
    rows.Add("ABC", {2001, 4, 0}, {2001, 5, 23 * kHour})  // overlaps everything, not listed
        .Add("ABC", {2001, 5, 0}, {2001, 5, 12 * kHour})
        .Add("ABC", {2001, 5, 6 * kHour}, {2001, 5, 18 * kHour})
        .Add("ABC", {2001, 7, 0}, {2001, 7, kHour});
    WriteStore(rows);
    // From 10:00 the search lands on the 06:00 record; the 00:00 one before it covers 10:00
    // too and is taken, the one before that is not.
    auto promote = NewPromote(abc_, {2001, 5, 10 * kHour}, {2001, 5, 11 * kHour});
    EXPECT_EQ(promote->BuildDBList(kEntryHeader, 2, 1000), 2);
    EXPECT_EQ(Names(*promote), (std::vector<std::string>{"ABC20010050000H", "ABC20010050600H"}));
    // In the gap of day 6: the day-7 record.
    auto gap = NewPromote(abc_, {2001, 6, 0}, {2001, 7, 0});
    EXPECT_EQ(gap->BuildDBList(kEntryHeader, 2, 1000), 1);
    EXPECT_EQ(Names(*gap), (std::vector<std::string>{"ABC20010070000H"}));
}

TEST_F(PromoteDbfTest, NamesThatBeginAlikeAreOtherSources) {
    WriteStore(StandardRows());
    auto ab = NewPromote(ab_, {2001, 5, 0}, {2001, 5, 23 * kHour});
    EXPECT_EQ(ab->BuildDBList(kEntryHeader, 2, 1000), 1);
    EXPECT_EQ(Names(*ab), (std::vector<std::string>{"AB20010040000H"}));
    auto abc = NewPromote(abc_, {2001, 4, 0}, {2001, 5, 23 * kHour});
    EXPECT_EQ(abc->BuildDBList(kEntryHeader, 2, 1000), 3);
    EXPECT_EQ(Names(*abc),
              (std::vector<std::string>{"ABC20010050000H", "ABC20010050800H", "ABC20010051600H"}));
}

TEST_F(PromoteDbfTest, PairsPidfAfterAndTheLimitPerWalk) {
    WriteStore(StandardRows());
    pallasite::testing::WriteFile(DataFile("ABC20010050000H"), "on line");
    auto all = NewPromote(abc_, {2001, 5, 0}, {2001, 5, 23 * kHour});
    // Filter 1: the header on line is left out, its data twin is listed.
    EXPECT_EQ(all->BuildDBList(kEntryPidf | kEntryVidf | kEntryHeaderData, 1, 1000), 7);
    EXPECT_EQ(Names(*all),
              (std::vector<std::string>{"ABC.pidf.v2", "ABC20010010000I", "ABC20010050000D",
                                        "ABC20010050800H", "ABC20010050800D", "ABC20010051600H",
                                        "ABC20010051600D"}));
    // The limit ends each walk, not the list: one VIDF, then one pair.
    auto limited = NewPromote(abc_, {2001, 5, 0}, {2001, 5, 23 * kHour});
    EXPECT_EQ(limited->BuildDBList(kEntryVidf | kEntryHeaderData, 2, 2), 3);
    EXPECT_EQ(Names(*limited),
              (std::vector<std::string>{"ABC20010010000I", "ABC20010050000H", "ABC20010050000D"}));
    // Data files alone.
    auto data = NewPromote(abc_, {2001, 5, 10 * kHour}, {2001, 5, 11 * kHour});
    EXPECT_EQ(data->BuildDBList(kEntryData, 2, 1000), 1);
    EXPECT_EQ(Names(*data), (std::vector<std::string>{"ABC20010050800D"}));
}

TEST_F(PromoteDbfTest, UnreadableRecordStopsTheWalk) {
    DbaseCorruption c;
    c.badNumberRow = 5;  // r2's begin
    WriteStore(StandardRows(), c);
    auto promote = NewPromote(abc_, {2001, 5, 0}, {2001, 5, 23 * kHour});
    testing::internal::CaptureStderr();
    EXPECT_EQ(promote->BuildDBList(kEntryHeader, 2, 1000), 1);
    const std::string text =
        "Error with database! dbf: field value error, 'B_MSEC' in '" + Base() + ".HD.DBF'";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), text + "\n");
    EXPECT_EQ(Names(*promote), (std::vector<std::string>{"ABC20010050000H"}));
    EXPECT_EQ(promote->ListStatus(), kListError);
    EXPECT_EQ(promote->ErrorText(), text);
}

// A record whose begin lies outside a day (B_MSEC 86,400,000 = 24:00) is refused, naming it:
// the list fails instead of leaving the record out or reading it as a file after the period.
TEST_F(PromoteDbfTest, BeginOutsideADayFailsTheListNamingTheRecord) {
    struct Case {
        const char *what;
        size_t row;  // r2 is record 5, r1 record 3
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"met by the walk", 5, {"ABC20010050000H"}},
        {"met by the search", 3, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DbaseCorruption bad;
        bad.badNumberRow = c.row;
        bad.badNumber = "86400000";
        WriteStore(StandardRows(), bad);
        auto promote = NewPromote(abc_, {2001, 5, 0}, {2001, 5, 23 * kHour});
        promote->SetMetaPromotion(0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(promote->BuildDBList(kEntryHeader, 2, 1000), static_cast<int>(c.names.size()));
        const std::string text =
            "Error with database! dbf: field value error, 'B_MSEC' 86400000 "
            "of record " +
            std::to_string(c.row) + " in '" + Base() + ".HD.DBF'";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), text + "\n");
        EXPECT_EQ(Names(*promote), c.names);
        EXPECT_EQ(promote->ListStatus(), kListError);
        EXPECT_EQ(promote->ErrorText(), text);
    }
}

// The walk searches with the store's fixed key: a store whose index is on other fields is a
// catalogue error, not a list without files.
TEST_F(PromoteDbfTest, IndexOnAnotherKeyIsACatalogueError) {
    DbaseCorruption c;
    c.keyLayout = {0, 4, 5, 6};
    WriteStore(StandardRows(), c);
    auto promote = NewPromote(abc_, {2001, 5, 10 * kHour}, {2001, 5, 11 * kHour});
    testing::internal::CaptureStderr();
    EXPECT_EQ(promote->BuildDBList(kEntryHeader, 2, 1000), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error while opening database index: dbf: index key is not V_INST C8, B_YR N4, "
              "B_DAY N3, B_MSEC N8, '" +
                  Base() + ".HD.NDX'\n");
    EXPECT_EQ(promote->ListStatus(), kListError);
    EXPECT_TRUE(standins_.Calls().empty());
}

// What the list cannot trust is a catalogue error (status 2), not a shorter list: an index without
// exactly one entry per record, an end outside a day. And only ABC's own records are read for
// their times: a damaged neighbour ends the walk as any other source's record does.
// StandardRows in index order: AB (record 4), ABC 00:00 (3), 08:00 (5), 16:00 (2), ABCD (1).
TEST_F(PromoteDbfTest, ListsRefuseWhatTheyCannotTrust) {
    // ABC's three files with the ends given to r3 (00:00) and r5 (08:00).
    auto withEnds = [](CatalogueTime r3End, CatalogueTime r5End) {
        DbaseWriter rows;
        rows.Add("ABCD", {2001, 4, 0}, {2001, 7, 0})
            .Add("ABC", {2001, 5, 16 * kHour}, {2001, 6, 0})
            .Add("ABC", {2001, 5, 0}, r3End)
            .Add("AB", {2001, 4, 0}, {2001, 7, 0})
            .Add("ABC", {2001, 5, 8 * kHour}, r5End);
        return rows;
    };
    auto corrupt = [](auto change) {
        DbaseCorruption c;
        change(c);
        return c;
    };
    // ABC's three files without ABCD's: r2 (16:00) comes last in index order.
    auto abcLast = [] {
        DbaseWriter rows;
        rows.Add("AB", {2001, 4, 0}, {2001, 7, 0})
            .Add("ABC", {2001, 5, 16 * kHour}, {2001, 6, 0})
            .Add("ABC", {2001, 5, 0}, {2001, 5, 8 * kHour})
            .Add("ABC", {2001, 5, 8 * kHour}, {2001, 5, 16 * kHour});
        return rows;
    };
    const std::vector<std::string> all = {"ABC20010050000H", "ABC20010050800H", "ABC20010051600H"};
    const std::string index = "Error while opening database index: dbf: index does not hold one "
                              "entry per record, '" +
                              Base() + ".HD.NDX'";
    const std::string field = "Error with database! dbf: field value error, ";
    const std::string dbf = " in '" + Base() + ".HD.DBF'";
    struct Case {
        const char *what;
        DbaseWriter rows;
        DbaseCorruption corruption;
        CatalogueTime start;
        std::vector<std::string> names;
        int status;
        std::string error;  // on standard error and as the error text; "" for none
    };
    const Case cases[] = {
        // Without the entry of r5 the list was r3 and r2, status 0.
        {"an entry left out", StandardRows(), corrupt([](auto &c) { c.droppedEntry = 3; }),
         {2001, 5, 0}, {}, kListError, index},
        {"a record named twice", StandardRows(), corrupt([](auto &c) { c.repeatedEntry = 3; }),
         {2001, 5, 0}, {}, kListError, index},
        // A header count one below the entries, ABC's 16:00 file last in index order: the walk
        // stopped before it, and the list was r3 and r5, status 0.
        {"an entry count below the entries", abcLast(),
         corrupt([](auto &c) { c.entryCountDelta = -1; }), {2001, 5, 0}, {}, kListError, index},
        // r5's end of year -1 was compared as a year far ahead: r5 was listed.
        {"an end of year -1", withEnds({2001, 5, 8 * kHour}, {-1, 5, 0}), {}, {2001, 5, 0},
         {"ABC20010050000H"}, kListError, field + "'E_YR' -1 of record 5" + dbf},
        // r3's end on day 0 lay before the period: the list came out empty with status 0.
        {"an end on day 0", withEnds({2001, 0, 0}, {2001, 5, 16 * kHour}), {}, {2001, 5, 0}, {},
         kListError, field + "'E_DAY' 0 of record 3" + dbf},
        {"an end before its begin", withEnds({2001, 4, 0}, {2001, 5, 16 * kHour}), {},
         {2001, 5, 0}, {}, kListError,
         field + "end before begin of record 3" + dbf},
        // ABCD's damaged begin, after r2, ended the list with status 2 though it was whole.
        {"a damaged neighbour after", StandardRows(), corrupt([](auto &c) { c.badNumberRow = 1; }),
         {2001, 5, 0}, all, kListOk, ""},
        // AB's, before r3, failed the search (the record before the first overlap is looked at).
        {"a damaged neighbour before", StandardRows(),
         corrupt([](auto &c) { c.badNumberRow = 4; }), {2001, 5, kHour}, all, kListOk, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteStore(c.rows, c.corruption);
        auto promote = NewPromote(abc_, c.start, {2001, 5, 23 * kHour});
        promote->SetMetaPromotion(0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(promote->BuildDBList(kEntryHeader, 2, 1000), static_cast<int>(c.names.size()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error.empty() ? "" : c.error + "\n");
        EXPECT_EQ(Names(*promote), c.names);
        EXPECT_EQ(promote->ListStatus(), c.status);
        if (!c.error.empty()) {
            EXPECT_EQ(promote->ErrorText(), c.error);
        }
    }
}

// A file whose last record lies in its day's leap second ends there: r1 2001/005 00:00 to
// 86,400,500 ms (23:59:60.500), r2 2001/006 00:00 - 01:00. From 2001/005 01:00 to 2001/006 00:30
// both overlap (r1's end 2001/005 86,400,500 >= the start; r2's begin 2001/006 0 <= the end), so
// both are listed, status 0.
TEST_F(PromoteDbfTest, RecordEndingInALeapSecondIsListed) {
    DbaseWriter rows;
    rows.Add("ABC", {2001, 6, 0}, {2001, 6, kHour}).Add("ABC", {2001, 5, 0}, {2001, 5, 86400500});
    WriteStore(rows);
    auto promote = NewPromote(abc_, {2001, 5, kHour}, {2001, 6, kHour / 2});
    promote->SetMetaPromotion(0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(promote->BuildDBList(kEntryHeader, 2, 1000), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Names(*promote), (std::vector<std::string>{"ABC20010050000H", "ABC20010060000H"}));
    EXPECT_EQ(promote->ListStatus(), kListOk);
}

TEST_F(PromoteDbfTest, MetaPromotionBringsNewStoreFilesWhichTheRetryReads) {
    // The store has ABC's files, but none of day 5; the meta-promotion copies in new ones.
    DbaseWriter old;
    old.Add("ABC", {2001, 1, 0}, {2001, 2, 0});
    WriteStore(old);
    const std::string fresh = files_.file("fresh");
    StandardRows().Write(fresh);
    WriteMeta({{fresh + ".DBF", Base() + ".HD.DBF"}, {fresh + ".NDX", Base() + ".HD.NDX"}});
    auto promote = NewPromote(abc_, {2001, 5, 10 * kHour}, {2001, 5, 11 * kHour});
    EXPECT_EQ(promote->BuildDBList(kEntryHeader, 2, 1000), 1);
    EXPECT_EQ(Names(*promote), (std::vector<std::string>{"ABC20010050800H"}));
    EXPECT_EQ(promote->ListStatus(), kListOk);
    EXPECT_EQ(standins_.Calls(),
              (std::vector<Args>{{"meta", "srv1", "2001:005:10:00:00", "2001:005:11:00:00", "P",
                                  "M", "E", "I", "ABC"}}));
}

TEST_F(PromoteDbfTest, MissingStoreFilesAreMetaPromotedOnce) {
    const std::string fresh = files_.file("fresh");
    StandardRows().Write(fresh);
    WriteMeta({{fresh + ".DBF", Base() + ".HD.DBF"}, {fresh + ".NDX", Base() + ".HD.NDX"}});
    pallasite::testing::WriteFile(Base() + ".keep", "");  // the directory exists
    auto promote = NewPromote(abc_, {2001, 5, 10 * kHour}, {2001, 5, 11 * kHour});
    testing::internal::CaptureStderr();
    EXPECT_EQ(promote->BuildDBList(kEntryHeader, 2, 1000), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Error while opening database: dbf: file open error, '", 0), 0u) << err;
    EXPECT_EQ(Names(*promote), (std::vector<std::string>{"ABC20010050800H"}));
    EXPECT_EQ(standins_.Calls().size(), 1u);

    // Without meta-promotion, or when the files stay missing, the list fails.
    std::remove((Base() + ".I.DBF").c_str());
    auto vidf = NewPromote(abc_, {2001, 5, 10 * kHour}, {2001, 5, 11 * kHour});
    vidf->SetMetaPromotion(0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(vidf->BuildDBList(kEntryVidf, 2, 1000), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(vidf->ListStatus(), kListError);
}

TEST_F(PromoteDbfTest, EmptyTableIsMetaPromotedAndThenUsed) {
    WriteStore(DbaseWriter());
    auto promote = NewPromote(abc_, {2001, 5, 10 * kHour}, {2001, 5, 11 * kHour});
    testing::internal::CaptureStderr();
    EXPECT_EQ(promote->BuildDBList(kEntryHeader, 2, 1000), 0);
    testing::internal::GetCapturedStderr();
    // Promoted at open and, finding nothing, once more by the walk; then no data.
    EXPECT_EQ(standins_.Calls().size(), 2u);
    EXPECT_EQ(promote->ListStatus(), kListError);
}

TEST_F(PromoteDbfTest, CorruptIndexIsACatalogueError) {
    DbaseCorruption c;
    c.keyFields = 6;
    WriteStore(StandardRows(), c);
    auto promote = NewPromote(abc_, {2001, 5, 10 * kHour}, {2001, 5, 11 * kHour});
    testing::internal::CaptureStderr();
    EXPECT_EQ(promote->BuildDBList(kEntryHeader, 2, 1000), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error while opening database index: dbf: not a xbase type file, '" + Base() +
                  ".HD.NDX'\n");
    EXPECT_EQ(promote->ListStatus(), kListError);
}

// A virtual name longer than the store's 8 characters would be listed under another source's
// records (LONGNAME12 and LONGNAME13 both as LONGNAME): the list fails, naming it.
TEST_F(PromoteDbfTest, NameLongerThanTheStoreKeepsFailsTheList) {
    source_.reset();
    MakeSource({"srv1"}, [this](ConfigFixture &cfg) {
        cfg.AddSource({"P", "M", "E", "I", "LONGNAME12"});
        cfg.AddItem("DatabasePath", {files_.file("db")});
    });
    DbfResetForTesting();
    dbSwitchDatabase(2, "");
    const uint32_t key = dbKeyFromNames("P", "M", "E", "I", "LONGNAME12");
    ASSERT_NE(key, 0u);
    DbaseWriter rows;
    rows.Add("LONGNAME", {2001, 5, 0}, {2001, 6, 0});
    WriteStore(rows);
    auto promote = NewPromote(key, {2001, 5, 10 * kHour}, {2001, 5, 11 * kHour});
    testing::internal::CaptureStderr();
    EXPECT_EQ(promote->BuildDBList(kEntryHeader, 2, 1000), 0);
    const std::string text =
        "Error with database! The virtual instrument name LONGNAME12 is longer than the own "
        "store's 8 characters!";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), text + "\n");
    EXPECT_EQ(promote->ErrorText(), text);
    EXPECT_EQ(promote->ListStatus(), kListError);
}

// A source whose configuration has no "DatabasePath": the list fails, naming the source by its
// five names as the catalogue's own texts do.
class PromoteDbfWithoutStoreTest : public PromoteSourceTest {};

TEST_F(PromoteDbfWithoutStoreTest, MissingDatabasePathNamesTheSource) {
    MakeSource({"srv1"});
    DbfResetForTesting();
    dbSwitchDatabase(2, "");
    const uint32_t key = dbKeyFromNames("P", "M", "E", "I", "ABC");
    ASSERT_NE(key, 0u);
    auto promote = std::make_unique<Promote>("t", 0);
    promote->SetStartTime(2001, 5, 0);
    promote->SetEndTime(2001, 5, kHour);
    promote->AddSource(key);
    promote->SetMetaPromotion(0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(promote->BuildDBList(kEntryHeader, 2, 1000), 0);
    const char *text = "Error while opening database: No DatabasePath configured for P/M/E/I/ABC!";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(text) + "\n");
    EXPECT_STREQ(promote->ErrorText(), text);
    EXPECT_EQ(promote->ListStatus(), kListError);
}

}  // namespace

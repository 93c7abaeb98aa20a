// Opening, positioning, reading, next file, reset and release on data sets written to disk and
// found through a real SQLite catalogue.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "describe/vidf.h"
#include "describe/vidf_testing.h"
#include "orve/orve.h"
#include "orve/orve_errors.h"
#include "orve/orve_testing.h"
#include "orve_dataset.h"
#include "orve_test_util.h"

namespace {

using pallasite::testing::CataloguedSource;
using pallasite::testing::CatalogueTime;
using pallasite::testing::OrveDataFile;
using pallasite::testing::OrveDataRecord;
using pallasite::testing::OrveDataSet;
using pallasite::testing::OrveHeader;
using pallasite::testing::OrveHeaderFile;
using pallasite::testing::OrveLayout;
using pallasite::testing::VidfModel;

constexpr OrveLayout kLayout{.max_nss = 1, .data_len = 32, .nano = false, .width = 8};
constexpr int kSampleMs = 1000;  // each sample spans one second; records every two seconds
constexpr int kRecordStep = 2000;

// Two 8-bit sensors, two steps per sweep; every sensor of a record is sampled over the same
// second (sen_mode 3), so a sample is [record time, record time + 1 s].
VidfModel Model(std::vector<int32_t> offsets = {0, 0}, const OrveLayout &layout = kLayout) {
    return orve_test::TwoSensorModel(layout, std::move(offsets));
}

OrveHeader Header(uint16_t year, uint16_t day) {
    OrveHeader h;
    h.Year(year).Day(day).Times(kSampleMs, 0, 0, 0).Steps({3, 5}).Sensors({0, 1}).Quality({7, 8});
    return h;
}

// The raw value of sensor s, step j of the record with tag r.
uint32_t Value(int r, int s, int j) {
    return static_cast<uint32_t>((r * 4 + s * 2 + j) % 256);
}

OrveDataRecord Record(uint32_t header, uint32_t ms, int tag) {
    OrveDataRecord r;
    r.Time(ms).Offsets({header}).AddSet(
        {.samples = {Value(tag, 0, 0), Value(tag, 0, 1), Value(tag, 1, 0), Value(tag, 1, 1)}});
    return r;
}

// A record at `ms` of one set per header offset, the sets tagged from `first_tag` on.
OrveDataRecord SetsRecord(uint32_t ms, const std::vector<uint32_t> &offsets, int first_tag) {
    OrveDataRecord r;
    r.Time(ms).Offsets(offsets);
    for (int tag = first_tag; tag < first_tag + static_cast<int>(offsets.size()); ++tag)
        r.AddSet(
            {.samples = {Value(tag, 0, 0), Value(tag, 0, 1), Value(tag, 1, 0), Value(tag, 1, 1)}});
    return r;
}

// A file of `count` records every two seconds from `first_ms` on day (year, day), tagged from
// `first_tag`, ended by a NEXT_FILE indicator record unless told otherwise.
struct Files {
    OrveHeaderFile headers;
    OrveDataFile data{kLayout};
};
Files Series(uint16_t year, uint16_t day, uint32_t first_ms, int count, int first_tag,
             bool next_file = true) {
    Files f;
    const uint32_t h = f.headers.Add(Header(year, day));
    for (int i = 0; i < count; ++i)
        f.data.Add(Record(h, first_ms + i * kRecordStep, first_tag + i));
    if (next_file)
        f.data.Add(OrveDataRecord::NextFile());
    return f;
}

// Two files of `count` records each: tags from 0 at 01:00:00 and from 5 at 01:01:00 (file names
// hold the minute); the catalogue rows end with the last sample.
void AddTwoFiles(OrveDataSet *set, int count) {
    for (int file = 0; file < 2; ++file) {
        const int first = 3600000 + 60000 * file;
        Files f = Series(2001, 10, first, count, 5 * file);
        set->AddFile({2001, 10, first}, {2001, 10, first + kRecordStep * (count - 1) + kSampleMs},
                     f.headers, f.data);
    }
}

// One sample as read: record tag, sensor and begin/end time.
struct Sample {
    int tag, sensor;
    uint32_t bsec, bnsec, esec, ensec;
};

class DataAccessTest : public orve_test::OrveDiskTest {
  protected:
    void TearDown() override {
        OrveDiskTest::TearDown();
        SetOrveRealTimePollingForTesting(100, {});
    }

    ORVE_STATUS Open(uint32_t key, uint16_t version, int32_t bsec, int32_t bnsec, int32_t esec,
                     uint8_t mode = 0, int16_t day = 10, int16_t year = 2001) {
        return file_open(key, "", version, year, day, bsec, bnsec, year, day, esec, 0, mode);
    }
    ORVE_STATUS Pos(uint32_t key, uint16_t version, int32_t bsec, uint32_t bnsec, int32_t esec,
                    int16_t day = 10, int16_t year = 2001) {
        return file_pos(key, "", version, d_, year, day, bsec, bnsec, year, day,
                        static_cast<uint32_t>(esec), 0);
    }
    ORVE_STATUS Read(uint32_t key, int16_t sensor, int8_t advance, uint16_t version = 0) {
        return read_drec(key, "", version, d_, sensor, advance, 0);
    }

    // Checks that d holds sensor s of the record tagged `tag` taken at `ms` of the day.
    void ExpectSample(int tag, int s, uint32_t ms) {
        ASSERT_EQ(d_->num_sample, 2);
        EXPECT_EQ(d_->sen_data[0], Value(tag, s, 0)) << "tag " << tag << " sensor " << s;
        EXPECT_EQ(d_->sen_data[1], Value(tag, s, 1)) << "tag " << tag << " sensor " << s;
        EXPECT_EQ(d_->bsec, ms / 1000);
        EXPECT_EQ(d_->bnsec, (ms % 1000) * 1000000);
        EXPECT_EQ(d_->esec, (ms + kSampleMs) / 1000);
        EXPECT_EQ(d_->d_qual, s == 0 ? 7 : 8);
        EXPECT_EQ(d_->num_swp, 2);
        EXPECT_EQ(static_cast<int32_t>(d_->swp_data[1]), 5);
    }

    // A sample read (its sensor, begin day and millisecond) and the own time of its record.
    struct OwnTime {
        int16_t sensor;
        uint16_t day;
        uint32_t begin;
        uint16_t record_day;
        uint32_t record_ms;
    };
    // d holds the sample with its record's own time (2001; the nanoseconds of both).
    void ExpectOwnTime(const OwnTime &e, uint32_t ns) {
        SCOPED_TRACE("sensor " + std::to_string(e.sensor) + " at " + std::to_string(e.begin));
        EXPECT_EQ(d_->sensor, e.sensor);
        EXPECT_EQ(d_->bday, e.day);
        EXPECT_EQ(d_->bmilli, e.begin);
        EXPECT_EQ(d_->bnano, ns);
        EXPECT_EQ(d_->ryear, 2001);
        EXPECT_EQ(d_->rday, e.record_day);
        EXPECT_EQ(d_->rmilli, e.record_ms);
        EXPECT_EQ(d_->rnano, ns);
    }

    // Reads both sensors of every record up to the NEXT_FILE indicator: the samples in order.
    std::vector<Sample> ReadToNextFile(uint32_t key) {
        std::vector<Sample> got;
        for (int guard = 0; guard < 100; ++guard) {
            for (int16_t s = 0; s < 2; ++s) {
                ORVE_STATUS r = Read(key, s, s == 1);
                if (d_->filled_data)
                    got.push_back({static_cast<int>(d_->sen_data[0] / 4), s, d_->bsec, d_->bnsec,
                                   d_->esec, d_->ensec});
                if (r == ORVE_NEXT_FILE)
                    return got;
                EXPECT_EQ(r, 1);
                if (r != 1)
                    return got;
            }
        }
        ADD_FAILURE() << "no NEXT_FILE indicator";
        return got;
    }

};

// ---------------------------------------------------------------------------------------------

TEST_F(DataAccessTest, ReadsAcrossTwoFilesFromTheMiddleOfTheFirst) {
    OrveDataSet set(Model(), kLayout);
    AddTwoFiles(&set, 5);
    uint16_t version = 0;
    get_vnum(&version);

    ASSERT_EQ(Open(set.key(), version, 3604, 500000000, 3700), 1);
    ASSERT_EQ(Pos(set.key(), version, 3604, 500000000, 3700), 1);
    std::vector<Sample> first = ReadToNextFile(set.key());
    ASSERT_EQ(first.size(), 6u);  // tags 2, 3 and 4, both sensors
    for (size_t i = 0; i < first.size(); ++i) {
        const int tag = 2 + static_cast<int>(i / 2);
        EXPECT_EQ(first[i].tag, tag);
        EXPECT_EQ(first[i].bsec, 3600u + 2u * tag);
        EXPECT_EQ(first[i].esec, 3601u + 2u * tag);
    }

    uint16_t y = 0, dd = 0;
    uint32_t sec = 0, nsec = 0;
    ASSERT_EQ(next_file_start_time(set.key(), "", version, 0, &y, &dd, &sec, &nsec), 1);
    EXPECT_EQ(y, 2001);
    EXPECT_EQ(dd, 10);
    EXPECT_EQ(sec, 3609u);
    EXPECT_EQ(nsec, 1000000u);
    ASSERT_EQ(reset_experiment_info(set.key(), "", version, 2001, 10, sec, nsec, 2001, 10, 3700, 0),
              1);
    EXPECT_EQ(ex_info_table.current->positioned, 0);
    ASSERT_EQ(Pos(set.key(), version, static_cast<int32_t>(sec), nsec, 3700), 1);

    // The rest, sample by sample with their values and times.
    for (int tag = 5; tag < 10; ++tag) {
        for (int16_t s = 0; s < 2; ++s) {
            ORVE_STATUS r = Read(set.key(), s, s == 1);
            ExpectSample(tag, s, 3660000 + 2000 * (tag - 5));
            ASSERT_EQ(r, tag == 9 && s == 1 ? ORVE_NEXT_FILE : 1);
        }
    }
    EXPECT_EQ(Read(set.key(), 0, 0), ORVE_NEXT_FILE);
}

TEST_F(DataAccessTest, PositionsEachPeriodAtItsFirstSample) {
    OrveDataSet set(Model(), kLayout);
    Files f = Series(2001, 10, 3600000, 5, 0);
    // The row reaches a second past the last sample.
    set.AddFile({2001, 10, 3600000}, {2001, 10, 3610000}, f.headers, f.data);
    struct Case {
        const char *name;
        int32_t sec;
        uint32_t nsec;
        ORVE_STATUS status;
        int tag;  // of the first sample read
    };
    const Case cases[] = {
        {"before all data", 3599, 0, 1, 0},
        {"at a sample's begin", 3604, 0, 1, 2},
        {"inside a sample", 3604, 500000000, 1, 2},
        {"at a sample's end (ends included)", 3605, 0, 1, 2},
        {"in a gap", 3605, 500000000, 1, 3},
        {"at the last sample", 3608, 999000000, 1, 4},
        {"after the data", 3609, 500000000, -41, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OrveResetForTesting();
        init_orve();
        ASSERT_EQ(create_data_structure(&d_), 1);
        ASSERT_EQ(Open(set.key(), 0, c.sec, static_cast<int32_t>(c.nsec), 3610), 1);
        ASSERT_EQ(Pos(set.key(), 0, c.sec, c.nsec, 3610), c.status);
        if (c.status != 1)
            continue;
        ASSERT_EQ(Read(set.key(), 0, 0), 1);
        ExpectSample(c.tag, 0, 3600000 + 2000 * c.tag);
        ASSERT_EQ(Read(set.key(), 1, 1), c.tag == 4 ? ORVE_NEXT_FILE : 1);
        ExpectSample(c.tag, 1, 3600000 + 2000 * c.tag);
    }
}

TEST_F(DataAccessTest, FindsTheBeginTimeInDataThatCrossNewYear) {
    OrveDataSet set(Model(), kLayout);
    Files f;
    const uint32_t old_year = f.headers.Add(Header(2001, 365));
    const uint32_t new_year = f.headers.Add(Header(2002, 1));
    f.data.Add(Record(old_year, 86396000, 0)).Add(Record(old_year, 86398000, 1));
    for (int i = 0; i < 3; ++i)
        f.data.Add(Record(new_year, 2000 * i, 2 + i));
    f.data.Add(OrveDataRecord::NextFile());
    set.AddFile({2001, 365, 86396000}, {2002, 1, 5000}, f.headers, f.data);

    ASSERT_EQ(file_open(set.key(), "", 0, 2002, 1, 1, 500000000, 2002, 1, 10, 0, 0), 1);
    ASSERT_EQ(file_pos(set.key(), "", 0, d_, 2002, 1, 1, 500000000, 2002, 1, 10, 0), 1);
    ASSERT_EQ(Read(set.key(), 0, 0), 1);
    EXPECT_EQ(d_->byear, 2002);
    EXPECT_EQ(d_->bday, 1);
    ExpectSample(3, 0, 2000);
}

TEST_F(DataAccessTest, ReturnsEverySetOfARecordBeforeTheNext) {
    constexpr OrveLayout two{.max_nss = 2, .data_len = 40, .nano = false, .width = 8};
    OrveDataSet set(Model({0, 0}, two), two);
    OrveHeaderFile headers;
    const uint32_t h = headers.Add(Header(2001, 10));
    OrveDataFile data(two);
    for (int r = 0; r < 2; ++r)
        data.Add(SetsRecord(3600000 + 4000 * r, {h, h}, 2 * r));
    data.Add(OrveDataRecord::NextFile());
    set.AddFile({2001, 10, 3600000}, {2001, 10, 3606000}, headers, data);
    ASSERT_EQ(Open(set.key(), 0, 3600, 0, 3606), 1);
    // Opening again finds the record and keeps its files.
    const int fd = ex_info_table.current->fdh;
    ASSERT_EQ(Open(set.key(), 0, 3600, 0, 3606), 1);
    EXPECT_EQ(ex_info_table.current->fdh, fd);
    EXPECT_EQ(ex_info_table.count, 1);
    ASSERT_EQ(Pos(set.key(), 0, 3600, 0, 3606), 1);
    // The second set of a record starts when the first set's second ends.
    const uint32_t starts[] = {3600000, 3601000, 3604000, 3605000};
    for (int tag = 0; tag < 4; ++tag) {
        SCOPED_TRACE(tag);
        ASSERT_EQ(Read(set.key(), 0, 0), 1);
        ExpectSample(tag, 0, starts[tag]);
        ASSERT_EQ(Read(set.key(), 1, 1), tag == 3 ? ORVE_NEXT_FILE : 1);
        ExpectSample(tag, 1, starts[tag]);
    }
}

// Every sample carries the own time of its record: the year and day of the header of the
// record's first set, its time word and its nanosecond word, in whatever later set, sensor or
// header day the sample lies, and still after the read that moved on to the next record.
// Two sets per record, each with its own header, and a nanosecond word of 250: record 0 at
// 86,399,000 ms of day 10 (23:59:59.000) under headers of day 10 and day 11; its second set
// begins a second later, 00:00:00.000 of day 11 (the set offset 1,000 ms less the day the header
// moved on), yet the record's time is day 10, 86,399,000 ms. Record 1 at 2,000 ms of day 11
// (00:00:02), both sets under the day-11 header.
TEST_F(DataAccessTest, EachSampleOfASetAfterTheFirstCarriesItsRecordsOwnTime) {
    constexpr OrveLayout two{.max_nss = 2, .data_len = 48, .nano = true, .width = 8};
    VidfModel m = Model({0, 0}, two);
    m.nano_defined = 1;
    OrveDataSet set(m, two);
    OrveHeaderFile headers;
    const uint32_t h10 = headers.Add(Header(2001, 10)), h11 = headers.Add(Header(2001, 11));
    OrveDataFile data(two);
    data.Add(SetsRecord(86399000, {h10, h11}, 0).Nano(250));
    data.Add(SetsRecord(2000, {h11, h11}, 2).Nano(250));
    data.Add(OrveDataRecord::NextFile());
    set.AddFile({2001, 10, 86399000}, {2001, 11, 4000}, headers, data);
    ASSERT_EQ(file_open(set.key(), "", 0, 2001, 10, 86399, 0, 2001, 11, 4, 0, 0), 1);
    ASSERT_EQ(file_pos(set.key(), "", 0, d_, 2001, 10, 86399, 0, 2001, 11, 4, 0), 1);
    // Per set: sensor 0, then sensor 1 with the advance (the last set's read of record 0 loads
    // record 1, that of record 1 meets the next-file indicator).
    const OwnTime sets[] = {{0, 10, 86399000, 10, 86399000},
                            {0, 11, 0, 10, 86399000},
                            {0, 11, 2000, 11, 2000},
                            {0, 11, 3000, 11, 2000}};
    for (size_t k = 0; k < std::size(sets); ++k) {
        ASSERT_EQ(Read(set.key(), 0, 0), 1);
        ExpectOwnTime(sets[k], 250);
        OwnTime second = sets[k];
        second.sensor = 1;
        ASSERT_EQ(Read(set.key(), 1, 1), k + 1 == std::size(sets) ? ORVE_NEXT_FILE : 1);
        ExpectOwnTime(second, 250);
    }
}

// Sensor mode 1 samples anode 1 a second after anode 0: the record of 01:00:00 gives sensor 0 at
// 01:00:00 and sensor 1 at 01:00:01, both of the record of 01:00:00; the record of 01:00:02 the
// same a second later each. Each pair of reads is a converter's chunk: sensor 0, then sensor 1
// with the advance; at the cursor's first sensor sensor 1 is not in the record, at its second
// sensor 0 is not.
TEST_F(DataAccessTest, EachSampleOfASensorAfterTheFirstCarriesItsRecordsOwnTime) {
    VidfModel m = Model();
    m.sen_mode = 1;
    OrveDataSet set(m, kLayout);
    Files f = Series(2001, 10, 3600000, 2, 0);
    set.AddFile({2001, 10, 3600000}, {2001, 10, 3603000}, f.headers, f.data);
    ASSERT_EQ(Open(set.key(), 0, 3600, 0, 3604), 1);
    ASSERT_EQ(Pos(set.key(), 0, 3600, 0, 3604), 1);
    const OwnTime samples[] = {{0, 10, 3600000, 10, 3600000},
                               {1, 10, 3601000, 10, 3600000},
                               {0, 10, 3602000, 10, 3602000},
                               {1, 10, 3603000, 10, 3602000}};
    for (size_t k = 0; k < std::size(samples); ++k) {
        const OwnTime &e = samples[k];
        ASSERT_EQ(Read(set.key(), 0, 0), e.sensor == 0 ? 1 : ORVE_NOT_IN_RECORD);
        if (e.sensor == 0)
            ExpectOwnTime(e, 0);
        ASSERT_EQ(Read(set.key(), 1, 1), e.sensor == 0
                                             ? ORVE_NOT_IN_RECORD
                                             : (k + 1 == std::size(samples) ? ORVE_NEXT_FILE : 1));
        if (e.sensor == 1)
            ExpectOwnTime(e, 0);
    }
}

TEST_F(DataAccessTest, ShortAndEmptyDataFiles) {
    OrveDataSet set(Model(), kLayout);
    // One record and no NEXT_FILE indicator: record 0 is probed and read; past it the file
    // simply ends.
    Files one = Series(2001, 10, 3600000, 1, 0, false);
    set.AddFile({2001, 10, 3600000}, {2001, 10, 3601000}, one.headers, one.data);
    ASSERT_EQ(Open(set.key(), 0, 3600, 0, 3601), 1);
    ASSERT_EQ(Pos(set.key(), 0, 3600, 0, 3601), 1);
    ASSERT_EQ(Read(set.key(), 0, 0), 1);
    ExpectSample(0, 0, 3600000);
    EXPECT_EQ(Read(set.key(), 1, 1), -49);

    Files empty;
    empty.headers.Add(Header(2001, 10));
    set.AddFile({2001, 10, 7200000}, {2001, 10, 7201000}, empty.headers, empty.data);
    ASSERT_EQ(Open(set.key(), 1, 7200, 0, 7201), 1);
    EXPECT_EQ(Pos(set.key(), 1, 7200, 0, 7201), -36);
}

TEST_F(DataAccessTest, LossOfSignalAndSensorsNotInTheRecord) {
    OrveDataSet set(Model(), kLayout);
    Files f;
    const uint32_t h = f.headers.Add(Header(2001, 10));
    f.data.Add(Record(h, 3600000, 0)).Add(Record(h, 3602000, 1)).Add(OrveDataRecord::Los());
    f.data.Add(Record(h, 3606000, 3)).Add(OrveDataRecord::NextFile());
    set.AddFile({2001, 10, 3600000}, {2001, 10, 3605000}, f.headers, f.data);
    ASSERT_EQ(Open(set.key(), 0, 3600, 0, 3605), 1);
    ASSERT_EQ(Pos(set.key(), 0, 3600, 0, 3605), 1);
    // Sensor 3 is not in the header: 2 with quality -1 and no values.
    EXPECT_EQ(Read(set.key(), 3, 0), ORVE_NOT_IN_RECORD);
    EXPECT_EQ(d_->d_qual, -1);
    EXPECT_EQ(d_->filled_data, 0);
    ASSERT_EQ(Read(set.key(), 0, 0), 1);
    ExpectSample(0, 0, 3600000);
    ASSERT_EQ(Read(set.key(), 1, 1), 1);
    EXPECT_EQ(Read(set.key(), 1, 1), ORVE_LOS);
    EXPECT_EQ(Read(set.key(), 0, 0), ORVE_LOS);
}

// A data record's time is a millisecond of its header's day (0 to 86,399,999) or of the day's
// leap second (86,400,000 to 86,400,999): a record with any other time is damaged, refused by the
// positioning probe and by the read that reaches it; the indicator records carry no time and may
// hold any.
TEST_F(DataAccessTest, RefusesADataRecordWhoseTimeIsNotAMillisecondOfDay) {
    struct Case {
        const char *name;
        int bad;          // index of the damaged record among the three
        uint32_t time;    // its time
        ORVE_STATUS pos;  // positioning at 01:00:00
        int good_reads;   // samples read before the damaged record is reached
    };
    const Case cases[] = {
        {"first record 0xFFFFFFFF", 0, 0xFFFFFFFFu, ORVE_BAD_RECORD_TIME, 0},
        {"first record one day and one second", 0, 86401000u, ORVE_BAD_RECORD_TIME, 0},
        // Sensors 0 and 1 of record 0 and sensor 0 of record 1 are read; sensor 1 of record 1
        // advances onto the third record and is refused.
        {"third record one day and one second", 2, 86401000u, 1, 3},
        // 23:59:59.999 is a time of the day: five samples, and the sixth advances onto the LOS
        // record.
        {"third record the last millisecond", 2, 86399999u, 1, 5},
        // 23:59:60.999 is the last millisecond of a leap second: read like the one before.
        {"third record the leap second's last millisecond", 2, 86400999u, 1, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        orve_test::OrveDiskTest::TearDown();
        orve_test::OrveDiskTest::SetUp();
        OrveDataSet set(Model(), kLayout);
        Files f;
        const uint32_t h = f.headers.Add(Header(2001, 10));
        for (int i = 0; i < 3; ++i)
            f.data.Add(Record(h, i == c.bad ? c.time : 3600000 + 2000 * i, i));
        // An LOS record whose time word holds 0xFFFFFFFF, then the end of the file.
        OrveDataRecord los = OrveDataRecord::Los();
        los.Time(0xFFFFFFFFu);
        f.data.Add(los).Add(OrveDataRecord::NextFile());
        set.AddFile({2001, 10, 3600000}, {2001, 10, 3605000}, f.headers, f.data);
        ASSERT_EQ(Open(set.key(), 0, 3600, 0, 3605), 1);
        ASSERT_EQ(Pos(set.key(), 0, 3600, 0, 3605), c.pos);
        if (c.pos != 1)
            continue;
        int reads = 0;
        ORVE_STATUS r = 1;
        for (int guard = 0; guard < 10 && r == 1; ++guard)
            for (int16_t s = 0; s < 2 && r == 1; ++s)
                if ((r = Read(set.key(), s, s == 1)) == 1)
                    ++reads;
        EXPECT_EQ(reads, c.good_reads);
        EXPECT_EQ(r, c.time < 86401000u ? ORVE_LOS : ORVE_BAD_RECORD_TIME);
    }
}

// Positioning finds a record timed in a leap second like any other. 2016 day 366 ends in a leap
// second; its records are 1 s samples at 23:59:58, 23:59:59 and 86,400,000 ms (23:59:60), the last
// dated 2017-001T00:00:00.000 to 00:00:01.000. A begin inside a sample selects it: 23:59:59.500
// the second record, 2017-001T00:00:00.500 the leap second's.
TEST_F(DataAccessTest, PositionsOnARecordOfTheLeapSecond) {
    struct Case {
        int16_t year, day;
        int32_t sec;  // begin: second of day, and 500 ms
        int tag;      // the record selected
        uint16_t byear, bday;
        uint32_t bmilli;  // its begin
    };
    const Case cases[] = {
        {2016, 366, 86399, 1, 2016, 366, 86399000},
        {2017, 1, 0, 2, 2017, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.day << " " << c.sec << ".5 s");
        orve_test::OrveDiskTest::TearDown();
        orve_test::OrveDiskTest::SetUp();
        OrveDataSet set(Model(), kLayout);
        Files f;
        const uint32_t h = f.headers.Add(Header(2016, 366));
        for (int i = 0; i < 3; ++i)
            f.data.Add(Record(h, static_cast<uint32_t>(86398000 + 1000 * i), i));
        f.data.Add(OrveDataRecord::NextFile());
        set.AddFile({2016, 366, 86398000}, {2017, 1, 1000}, f.headers, f.data);
        ASSERT_EQ(file_open(set.key(), "", 0, c.year, c.day, c.sec, 500000000, 2017, 1, 10, 0, 0),
                  1);
        ASSERT_EQ(file_pos(set.key(), "", 0, d_, c.year, c.day, c.sec, 500000000, 2017, 1, 10, 0),
                  1);
        ASSERT_EQ(Read(set.key(), 0, 0), 1);
        EXPECT_EQ(d_->sen_data[0], Value(c.tag, 0, 0));
        EXPECT_EQ(d_->byear, c.byear);
        EXPECT_EQ(d_->bday, c.bday);
        EXPECT_EQ(d_->bmilli, c.bmilli);
    }
}

// The second record's header is refused (five steps where the description allows four): every
// later read refuses it again, never returning a sample under the first header's layout with a
// quality byte of the refused one.
TEST_F(DataAccessTest, ARefusedHeaderStaysRefused) {
    OrveDataSet set(Model(), kLayout);
    Files f;
    const uint32_t good = f.headers.Add(Header(2001, 10));
    OrveHeader bad = Header(2001, 10);
    bad.Steps({1, 2, 3, 4, 5}).Quality({1, 2});
    const uint32_t refused = f.headers.Add(bad);
    f.data.Add(Record(good, 3600000, 0)).Add(Record(refused, 3602000, 1));
    f.data.Add(OrveDataRecord::NextFile());
    set.AddFile({2001, 10, 3600000}, {2001, 10, 3603000}, f.headers, f.data);
    ASSERT_EQ(Open(set.key(), 0, 3600, 0, 3603), 1);
    ASSERT_EQ(Pos(set.key(), 0, 3600, 0, 3603), 1);
    ASSERT_EQ(Read(set.key(), 0, 0), 1);
    ExpectSample(0, 0, 3600000);
    // Sensor 1 of record 0 is returned; moving on reads record 1 and its header.
    EXPECT_EQ(Read(set.key(), 1, 1), ORVE_BAD_HEADER);
    ExpectSample(0, 1, 3600000);
    for (int retry = 0; retry < 3; ++retry) {
        SCOPED_TRACE(retry);
        EXPECT_EQ(Read(set.key(), 0, 0), ORVE_BAD_HEADER);
        EXPECT_EQ(d_->filled_data, 0);
    }
}

// Loss-of-signal records inside a file are stepped over by positioning: the data after a mark
// are found. Records are one-second samples (tags as below, at 01:00:00 + 2 s x tag); 'L' is a
// loss-of-signal record, 'N' the NEXT_FILE record.
TEST_F(DataAccessTest, PositioningStepsOverLossOfSignalRecords) {
    struct Case {
        const char *records;  // digits: data records by tag
        uint32_t begin_ms;    // of 01:00:00 on
        ORVE_STATUS pos;
        int tag;  // the first sample read after positioning
    };
    const Case cases[] = {
        // Just after the sample of tag 1 (which ends at 3 s): the search finds tag 3 past the
        // mark, steps back over the mark to tag 1, and the forward search passes the mark.
        {"01L3N", 3001, 1, 3},
        {"01L3N", 5000, 1, 3},
        // Inside tag 1's sample [2 s, 3 s]: that sample.
        {"01L3N", 2500, 1, 1},
        // Two marks in a row; a mark before the first record.
        {"0LL3N", 1500, 1, 3},
        {"L12N", 0, 1, 1},
        // A run of marks that the bisection probes into from above and from below.
        {"0LLLLL6N", 1500, 1, 6},
        {"0LLLLLLN", 1500, -41, -1},
        // After the last sample: the forward search reaches the NEXT_FILE record.
        {"01L3N", 7500, -41, -1},
        // No data after the mark: NEXT_FILE follows it (-41), or the file ends (-40).
        {"01LN", 3001, -41, -1},
        {"01L", 3001, -40, -1},
        {"LN", 0, -41, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " from " << c.begin_ms << " ms");
        orve_test::OrveDiskTest::TearDown();
        orve_test::OrveDiskTest::SetUp();
        OrveDataSet set(Model(), kLayout);
        Files f;
        const uint32_t h = f.headers.Add(Header(2001, 10));
        for (const char *k = c.records; *k; ++k) {
            if (*k == 'L')
                f.data.Add(OrveDataRecord::Los());
            else if (*k == 'N')
                f.data.Add(OrveDataRecord::NextFile());
            else
                f.data.Add(Record(h, 3600000 + 2000 * (*k - '0'), *k - '0'));
        }
        set.AddFile({2001, 10, 3600000}, {2001, 10, 3608000}, f.headers, f.data);
        ASSERT_EQ(Open(set.key(), 0, 3600, 0, 3608), 1);
        const uint32_t ms = 3600000 + c.begin_ms;
        ASSERT_EQ(Pos(set.key(), 0, static_cast<int32_t>(ms / 1000), (ms % 1000) * 1000000, 3608),
                  c.pos);
        if (c.pos != 1)
            continue;
        ASSERT_EQ(Read(set.key(), 0, 0), 1);
        ExpectSample(c.tag, 0, static_cast<uint32_t>(3600000 + 2000 * c.tag));
    }
}

// After a read that answered the loss-of-signal indicator on a whole mark of the DATA file, the
// run goes on with the data record after the mark in the file's order, whatever its time. Every
// file begins with the records tagged 0 and 1 (01:00:00 and 01:00:02) and goes on with the case's
// records: 'L' a loss-of-signal record, 'N' the NEXT_FILE record, digit t the data record tagged
// t at times[t - 2] ms of the day, 'H' a data record (01:00:04, tag 9) whose header offset leads
// to a loss-of-signal mark of the HEADER file, 'C' a loss-of-signal record cut short at the
// file's end after its header offset word (16 of its 32 bytes). The run is positioned at
// 00:58:20, before every record, so that it starts at record 0 whatever the times after the mark,
// and reads as the converter does (sensor 0, then sensor 1 moving on): moving on from tag 1
// answers 9.
TEST_F(DataAccessTest, PosAfterLosGoesOnWithTheRecordAfterTheMarkInTheFile) {
    struct Case {
        const char *name;
        const char *tail;
        uint32_t times[2];      // of tags 2 and 3
        ORVE_STATUS status;     // of pos_after_los
        std::vector<int> tags;  // read after it in order; moving on from the last answers 12
    };
    const Case cases[] = {
        // Tag 2 at 00:59:50 (its first sample [3590 s, 3591 s]), before both records read, then
        // tag 3 at 01:00:04.
        {"a record dated back before the earlier ones", "L23N", {3590000, 3604000}, 1, {2, 3}},
        // Tag 2 at 02:00:00 ([7200 s, 7201 s]), then tag 3 dated back again at 01:00:04: the
        // file's order, not the times'.
        {"a record dated forward", "L23N", {7200000, 3604000}, 1, {2, 3}},
        // Three marks stepped over to tag 2 at 01:00:06 ([3606 s, 3607 s]).
        {"marks in a row, then a record", "LLL2N", {3606000, 0}, 1, {2}},
        // Nothing but marks up to the NEXT_FILE record (-41) or the file's end (-40).
        {"a mark, then the next-file record", "LN", {}, -41, {}},
        {"marks, then the next-file record", "LLN", {}, -41, {}},
        {"a mark at the file's end", "L", {}, -40, {}},
        {"marks up to the file's end", "LL", {}, -40, {}},
        // Not on a whole loss-of-signal record of the DATA file: 0, and nothing moves (the next
        // read stands on the same mark; the record tagged 2 after it is not taken).
        {"a mark of the HEADER file", "H2N", {3606000, 0}, 0, {}},
        {"a loss-of-signal record cut short", "C", {}, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        orve_test::OrveDiskTest::TearDown();
        orve_test::OrveDiskTest::SetUp();
        OrveDataSet set(Model(), kLayout);
        Files f;
        const uint32_t h = f.headers.Add(Header(2001, 10));
        const uint32_t header_mark = f.headers.Los();
        auto at = [&c](int tag) {
            return tag < 2 ? static_cast<uint32_t>(3600000 + 2000 * tag) : c.times[tag - 2];
        };
        f.data.Add(Record(h, at(0), 0)).Add(Record(h, at(1), 1));
        for (const char *k = c.tail; *k; ++k) {
            if (*k == 'L')
                f.data.Add(OrveDataRecord::Los());
            else if (*k == 'N')
                f.data.Add(OrveDataRecord::NextFile());
            else if (*k == 'H')
                f.data.Add(Record(header_mark, 3604000, 9));
            else if (*k == 'C')
                f.data.AddPartial(OrveDataRecord::Los(), 16);
            else
                f.data.Add(Record(h, at(*k - '0'), *k - '0'));
        }
        set.AddFile({2001, 10, 3500000}, {2001, 10, 7300000}, f.headers, f.data);
        ASSERT_EQ(Open(set.key(), 0, 3500, 0, 7300), 1);
        ASSERT_EQ(Pos(set.key(), 0, 3500, 0, 7300), 1);
        for (int tag = 0; tag < 2; ++tag) {
            ASSERT_EQ(Read(set.key(), 0, 0), 1);
            ExpectSample(tag, 0, at(tag));
            ASSERT_EQ(Read(set.key(), 1, 1), tag == 1 ? ORVE_LOS : 1);
            ExpectSample(tag, 1, at(tag));
        }

        ASSERT_EQ(ir_locate_ex(set.key(), "", 0, 0), 1);
        EX_INFO *ex = ex_info_table.current;
        const off_t data_at = lseek(ex->fdd, 0, SEEK_CUR), header_at = lseek(ex->fdh, 0, SEEK_CUR);
        // Cleared, so that the call is seen to set it as file_pos does.
        ex->positioned = 0;
        ASSERT_EQ(pos_after_los(set.key(), "", 0, d_), c.status);
        ex = ex_info_table.current;
        if (c.status == 0) {
            EXPECT_EQ(ex->positioned, 0);
            EXPECT_EQ(lseek(ex->fdd, 0, SEEK_CUR), data_at);
            EXPECT_EQ(lseek(ex->fdh, 0, SEEK_CUR), header_at);
            EXPECT_EQ(Read(set.key(), 0, 0), ORVE_LOS);
            EXPECT_EQ(Read(set.key(), 1, 1), ORVE_LOS);
        }
        if (c.status != 1)
            continue;
        EXPECT_EQ(ex->positioned, 1);
        // The record's first sample is in d already.
        ExpectSample(c.tags[0], 0, at(c.tags[0]));
        // Its header is processed again by the next read.
        d_->hdr_change = 0;
        for (size_t i = 0; i < c.tags.size(); ++i) {
            const int tag = c.tags[i];
            SCOPED_TRACE(testing::Message() << "tag " << tag);
            ASSERT_EQ(Read(set.key(), 0, 0), 1);
            if (i == 0) {
                EXPECT_EQ(d_->hdr_change, 1);
            }
            ExpectSample(tag, 0, at(tag));
            ASSERT_EQ(Read(set.key(), 1, 1), i + 1 == c.tags.size() ? ORVE_NEXT_FILE : 1);
            ExpectSample(tag, 1, at(tag));
        }
    }
}

TEST_F(DataAccessTest, RefusesAHeaderWhoseTimesPassThreeDays) {
    OrveDataSet set(Model(), kLayout);
    Files f;
    OrveHeader h = Header(2001, 10);
    h.Exponent(100);  // 1000 x 10^100 seconds per sample
    const uint32_t at = f.headers.Add(h);
    f.data.Add(Record(at, 3600000, 0)).Add(OrveDataRecord::NextFile());
    set.AddFile({2001, 10, 3600000}, {2001, 10, 3601000}, f.headers, f.data);
    ASSERT_EQ(Open(set.key(), 0, 3600, 0, 3601), 1);
    EXPECT_EQ(Pos(set.key(), 0, 3600, 0, 3601), ORVE_BAD_HEADER);
}

TEST_F(DataAccessTest, SelectSensorRejectsANumberOutsideTheDataSet) {
    OrveDataSet set(Model(), kLayout);
    Files f = Series(2001, 10, 3600000, 2, 0);
    set.AddFile({2001, 10, 3600000}, {2001, 10, 3603000}, f.headers, f.data);
    ASSERT_EQ(Open(set.key(), 0, 3600, 0, 3603), 1);
    EXPECT_EQ(select_sensor(set.key(), "", 0, 2), ORVE_BAD_SENSOR);
    EXPECT_EQ(select_sensor(set.key(), "", 0, -1), ORVE_BAD_SENSOR);
    EXPECT_EQ(select_sensor(set.key(), "", 9, 0), -19);
    // The first valid call clears the other marks.
    ASSERT_EQ(select_sensor(set.key(), "", 0, 1), 1);
    EXPECT_EQ(ex_info_table.current->sensor_flags, (std::vector<uint8_t>{0, 1}));
    char text[256];
    err_msg(ORVE_BAD_SENSOR, text, sizeof text);
    EXPECT_STREQ(text,
                 "SELECT_SENSOR: THE EX_INFO STRUCTURE BEING REQUESTED HAS NEVER BEEN ALLOCATED.");
}

TEST_F(DataAccessTest, ModeFlagOneOpensAndResetsTheTwin) {
    OrveDataSet set(Model(), kLayout);
    AddTwoFiles(&set, 3);
    uint16_t version = 0;
    get_vnum(&version);
    ASSERT_EQ(Open(set.key(), version, 3600, 0, 3700, 1), 1);
    ASSERT_EQ(ex_info_table.count, 2);
    EX_INFO *main = ex_info_table.current;
    EXPECT_EQ(main->version, version);
    EXPECT_EQ(main->role, 1);
    const uint16_t twin = main->mode_version;
    EXPECT_NE(twin, version);
    ASSERT_EQ(ir_locate_ex(set.key(), "", twin, 0), 1);
    EXPECT_EQ(ex_info_table.current->role, 2);
    EXPECT_GE(ex_info_table.current->fdh, 0);

    ASSERT_EQ(Pos(set.key(), version, 3600, 0, 3700), 1);
    EXPECT_EQ(ex_info_table.current, main);
    ASSERT_EQ(ir_locate_ex(set.key(), "", twin, 0), 1);
    EXPECT_EQ(ex_info_table.current->positioned, 1);

    ASSERT_EQ(reset_experiment_info(set.key(), "", version, 2001, 10, 3610, 0, 2001, 10, 3700, 0),
              1);
    EXPECT_EQ(ex_info_table.count, 2);
    EXPECT_EQ(ex_info_table.current, main);
    EXPECT_EQ(main->mode_version, twin);
    EXPECT_EQ(main->role, 1);
    ASSERT_EQ(Pos(set.key(), version, 3610, 0, 3700), 1);
    ASSERT_EQ(Read(set.key(), 0, 0), 1);
    ExpectSample(5, 0, 3660000);
    uint16_t y, dd;
    uint32_t s, ns;
    EXPECT_EQ(next_file_start_time(set.key(), "", version, 1, &y, &dd, &s, &ns), 1);
    ASSERT_EQ(ir_locate_ex(set.key(), "", twin, 0), 1);
    EXPECT_EQ(ex_info_table.current->role, 2);
    EXPECT_EQ(next_file_start_time(set.key(), "", twin, 1, &y, &dd, &s, &ns), -205);
    EXPECT_EQ(next_file_start_time(set.key(), "", 77, 0, &y, &dd, &s, &ns), -204);
}

TEST_F(DataAccessTest, CatalogueStatusesPassThrough) {
    {
        OrveDataSet set(Model(), kLayout);
        Files f = Series(2001, 10, 3600000, 2, 0);
        set.AddFile({2001, 10, 3600000}, {2001, 10, 3603000}, f.headers, f.data);
        // No file covers the period: 1200, no files, no twin even when asked for one.
        EXPECT_EQ(Open(set.key(), 0, 7200, 0, 7300, 1), ORVE_NO_DATA);
        EXPECT_EQ(ex_info_table.count, 1);
        EXPECT_EQ(ex_info_table.current->fdh, -1);
        EXPECT_EQ(ex_info_table.current->header_name, "");
        EXPECT_EQ(ex_info_table.current->role, 0);
        EXPECT_EQ(reset_experiment_info(set.key(), "", 0, 2001, 10, 8000, 0, 2001, 10, 8100, 0),
                  ORVE_NO_DATA);
    }
    OrveResetForTesting();
    init_orve();
    CataloguedSource::Options no_post;
    no_post.postTimePath = "";
    OrveDataSet set(Model(), kLayout, no_post);
    set.source().AddHd({2001, 10, 0}, {2001, 10, 86399999});
    EXPECT_EQ(Open(set.key(), 0, 3600, 0, 3700), -1170);
}

TEST_F(DataAccessTest, AFailedDataFileOpenClosesTheHeaderToo) {
    OrveDataSet set(Model(), kLayout);
    Files f = Series(2001, 10, 3600000, 2, 0);
    set.AddFile({2001, 10, 3600000}, {2001, 10, 3603000}, f.headers, f.data);
    const std::string data = set.PlaybackFile({2001, 10, 3600000}, 'D');
    std::filesystem::rename(data, data + ".away");
    EXPECT_EQ(Open(set.key(), 0, 3600, 0, 3603), -121);
    EXPECT_EQ(ex_info_table.current->fdh, -1);
    EXPECT_EQ(ex_info_table.current->fdd, -1);
    EXPECT_EQ(ex_info_table.current->data_name, data);
    // A retry opens both once the file is back.
    std::filesystem::rename(data + ".away", data);
    ASSERT_EQ(Open(set.key(), 0, 3600, 0, 3603), 1);
    EXPECT_GE(ex_info_table.current->fdd, 0);
    ASSERT_EQ(Pos(set.key(), 0, 3600, 0, 3603), 1);
    ASSERT_EQ(Read(set.key(), 0, 0), 1);
}

TEST_F(DataAccessTest, NextStartCountsTheSensorOffsets) {
    OrveDataSet set(Model({0, -500}), kLayout);
    Files f = Series(2001, 10, 3600000, 2, 0);
    set.AddFile({2001, 10, 3600000}, {2001, 10, 3603000}, f.headers, f.data);
    ASSERT_EQ(Open(set.key(), 0, 3600, 0, 3603), 1);
    ASSERT_EQ(Pos(set.key(), 0, 3600, 0, 3603), 1);
    EXPECT_EQ(ex_info_table.current->time_off, (std::vector<int32_t>{0, -500}));
    uint16_t y, dd;
    uint32_t s, ns;
    // No sensor read yet: its offset counts as 0, so the largest offset is added in full.
    ex_info_table.current->emilli = 3600000;
    ASSERT_EQ(next_file_start_time(set.key(), "", 0, 0, &y, &dd, &s, &ns), 1);
    EXPECT_EQ(s, 3600u);
    EXPECT_EQ(ns, 501000000u);
    // Sensor 1's offset is negative: the largest is added.
    ASSERT_EQ(Read(set.key(), 1, 0), 1);
    ASSERT_EQ(next_file_start_time(set.key(), "", 0, 0, &y, &dd, &s, &ns), 1);
    EXPECT_EQ(ex_info_table.current->emilli, 3600500);
    EXPECT_EQ(s, 3601u);
    EXPECT_EQ(ns, 1000000u);
}

TEST_F(DataAccessTest, NextStartAfterASampleCarriedBackBeforeMidnight) {
    // Both sensors 2000 ms early. The first file's only record is 00:00:00.500 of day 11: its
    // samples are [23:59:58.500, 23:59:59.500] of day 10. The second file's records are at
    // 00:01:02.500 and 00:01:04.500 of day 11 (samples from 00:01:00.500).
    OrveDataSet set(Model({-2000, -2000}), kLayout);
    Files first = Series(2001, 11, 500, 1, 0);
    set.AddFile({2001, 11, 500}, {2001, 11, 1500}, first.headers, first.data);
    Files second = Series(2001, 11, 62500, 2, 5);
    set.AddFile({2001, 11, 62500}, {2001, 11, 65500}, second.headers, second.data);
    ASSERT_EQ(file_open(set.key(), "", 0, 2001, 10, 86398, 0, 2001, 11, 100, 0, 0), 1);
    ASSERT_EQ(file_pos(set.key(), "", 0, d_, 2001, 10, 86398, 0, 2001, 11, 100, 0), 1);
    ASSERT_EQ(ReadToNextFile(set.key()).size(), 2u);
    EXPECT_EQ(d_->eday, 10);
    // The last sensor's offset is negative, so the largest, 2000, is added to the last end:
    // 23:59:59.500 + 2000 ms + 1 ms = 00:00:01.501 of day 11.
    uint16_t y = 0, dd = 0;
    uint32_t sec = 0, nsec = 0;
    ASSERT_EQ(next_file_start_time(set.key(), "", 0, 0, &y, &dd, &sec, &nsec), 1);
    EXPECT_EQ(y, 2001);
    EXPECT_EQ(dd, 11);
    EXPECT_EQ(sec, 1u);
    EXPECT_EQ(nsec, 501000000u);
    ASSERT_EQ(reset_experiment_info(set.key(), "", 0, 2001, 11, sec, nsec, 2001, 11, 100, 0), 1);
    ASSERT_EQ(
        file_pos(set.key(), "", 0, d_, 2001, 11, static_cast<int32_t>(sec), nsec, 2001, 11, 100, 0),
        1);
    ASSERT_EQ(Read(set.key(), 0, 0), 1);
    EXPECT_EQ(d_->sen_data[0], Value(5, 0, 0));
    EXPECT_EQ(d_->bday, 11);
    EXPECT_EQ(d_->bmilli, 60500u);
}

TEST_F(DataAccessTest, SensorOffsetsTheDescriptionLeavesOutAreZero) {
    OrveDataSet set(Model({250, 400}), kLayout);
    Files f = Series(2001, 10, 3600000, 2, 0);
    const std::string stem =
        set.AddFile({2001, 10, 3600000}, {2001, 10, 3603000}, f.headers, f.data);
    // The second sensor's offset is taken out of the description.
    std::string text = pallasite::testing::ReadFile(stem + "V.v3");
    const size_t at = text.find("INT time_offset = 400;");
    ASSERT_NE(at, std::string::npos);
    text.erase(at, std::string("INT time_offset = 400;").size());
    pallasite::testing::WriteFile(stem + "V.v3", text);
    ASSERT_EQ(Open(set.key(), 0, 3600, 0, 3603), 1);
    ASSERT_EQ(Pos(set.key(), 0, 3600, 0, 3603), 1);
    EXPECT_EQ(ex_info_table.current->time_off, (std::vector<int32_t>{250, 0}));
    ASSERT_EQ(Read(set.key(), 1, 0), 1);
    ExpectSample(0, 1, 3600000);
}

// ---- real-time files ----

class RealTimeTest : public DataAccessTest {
  protected:
    static void Replace(const std::string &path, const std::string &bytes) {
        const std::string tmp = path + ".new";
        std::ofstream(tmp, std::ios::binary) << bytes;
        std::filesystem::rename(tmp, path);
    }
    static void Append(const std::string &path, const std::string &bytes) {
        std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
    }
    ORVE_STATUS OpenRealTime(uint32_t key) { return Open(key, 0, -1, 0, 86399); }
};

TEST_F(RealTimeTest, AnIncompleteRecordIsReadAgainOnceComplete) {
    OrveDataSet set(Model(), kLayout);
    Files f = Series(2001, 10, 3600000, 1, 0, false);
    const std::string second = Record(0, 3602000, 1).Bytes(kLayout);
    f.data.AddPartial(Record(0, 3602000, 1), 10);
    set.WriteRealTime(f.headers, f.data, {2001, 10, 0}, {2001, 10, 86399999});
    SetOrveRealTimePollingForTesting(2, [] {});

    ASSERT_EQ(OpenRealTime(set.key()), 1);
    ASSERT_EQ(Pos(set.key(), 0, -1, 0, 86399), 1);
    ASSERT_EQ(Read(set.key(), 0, 0), 1);
    ExpectSample(0, 0, 3600000);
    // The value is returned, but the next record is still being written.
    EXPECT_EQ(Read(set.key(), 1, 1), ORVE_NO_RECORD_AFTER);
    ExpectSample(0, 1, 3600000);
    EXPECT_EQ(Read(set.key(), 0, 0), ORVE_NO_RECORD_YET);
    Append(set.RealTimeFile('D'), second.substr(10));
    ASSERT_EQ(Read(set.key(), 0, 0), 1);
    ExpectSample(1, 0, 3602000);
}

TEST_F(RealTimeTest, AnIncompleteHeaderIsReadAgainOnceComplete) {
    OrveDataSet set(Model(), kLayout);
    Files f;
    const uint32_t first = f.headers.Add(Header(2001, 10));
    const std::string next = Header(2001, 10).Quality({9, 9}).Bytes();
    const uint32_t second = static_cast<uint32_t>(f.headers.Bytes().size());
    f.headers.Raw(next.substr(0, 12));
    f.data.Add(Record(first, 3600000, 0)).Add(Record(second, 3602000, 1));
    set.WriteRealTime(f.headers, f.data, {2001, 10, 0}, {2001, 10, 86399999});
    SetOrveRealTimePollingForTesting(1, [] {});

    ASSERT_EQ(OpenRealTime(set.key()), 1);
    ASSERT_EQ(Pos(set.key(), 0, -1, 0, 86399), 1);
    ASSERT_EQ(Read(set.key(), 0, 0), 1);
    EXPECT_EQ(Read(set.key(), 1, 1), ORVE_NO_RECORD_AFTER);
    EXPECT_EQ(Read(set.key(), 0, 0), ORVE_NO_RECORD_YET);
    Append(set.RealTimeFile('H'), next.substr(12));
    ASSERT_EQ(Read(set.key(), 0, 0), 1);
    EXPECT_EQ(d_->hdr_change, 1);
    EXPECT_EQ(d_->d_qual, 9);
    // The record's first set, at its own time.
    EXPECT_EQ(d_->sen_data[0], Value(1, 0, 0));
    EXPECT_EQ(d_->sen_data[1], Value(1, 0, 1));
    EXPECT_EQ(d_->bsec, 3602u);
    EXPECT_EQ(d_->bnsec, 0u);
}

TEST_F(RealTimeTest, LastRecordAndEmptyFile) {
    OrveDataSet set(Model(), kLayout);
    Files f = Series(2001, 10, 3600000, 3, 0, false);
    set.WriteRealTime(f.headers, f.data, {2001, 10, 0}, {2001, 10, 86399999});
    SetOrveRealTimePollingForTesting(1, [] {});
    ASSERT_EQ(Open(set.key(), 0, -2, 0, 86399), 1);
    ASSERT_EQ(Pos(set.key(), 0, -2, 0, 86399), 1);
    ASSERT_EQ(Read(set.key(), 0, 0), 1);
    ExpectSample(2, 0, 3604000);

    Files empty;
    empty.headers.Add(Header(2001, 10));
    Replace(set.RealTimeFile('H'), empty.headers.Bytes());
    Replace(set.RealTimeFile('D'), "");
    ASSERT_EQ(reset_experiment_info(set.key(), "", 0, 2001, 10, static_cast<uint32_t>(-2), 0, 2001,
                                    10, 86399, 0),
              1);
    EXPECT_EQ(Pos(set.key(), 0, -2, 0, 86399), 0);
    EXPECT_EQ(ex_info_table.current->drec_pending, 1);
}

TEST_F(RealTimeTest, PollingWaitsForANewerFileWithTheTimerSuspended) {
    OrveDataSet set(Model(), kLayout);
    Files f = Series(2001, 10, 3600000, 2, 0, false), g = Series(2001, 10, 3700000, 2, 5, false);
    set.WriteRealTime(f.headers, f.data, {2001, 10, 0}, {2001, 10, 86399999});

    struct sigaction handler = {}, old = {};
    handler.sa_handler = [](int) {};
    ASSERT_EQ(sigaction(SIGALRM, &handler, &old), 0);
    struct itimerval one_shot = {{0, 0}, {100, 0}}, off = {};
    ASSERT_EQ(setitimer(ITIMER_REAL, &one_shot, nullptr), 0);

    int pauses = 0;
    bool suspended = true, replace = true;
    SetOrveRealTimePollingForTesting(5, [&] {
        struct itimerval now;
        getitimer(ITIMER_REAL, &now);
        suspended = suspended && now.it_value.tv_sec == 0 && now.it_value.tv_usec == 0;
        // The writer replaces both files during the second pause.
        if (++pauses == 2 && replace) {
            Replace(set.RealTimeFile('H'), g.headers.Bytes());
            Replace(set.RealTimeFile('D'), g.data.Bytes());
        }
    });
    ASSERT_EQ(OpenRealTime(set.key()), 1);
    EXPECT_EQ(pauses, 0);
    // The same files again: polled until they are replaced.
    ASSERT_EQ(reset_experiment_info(set.key(), "", 0, 2001, 10, static_cast<uint32_t>(-1), 0, 2001,
                                    10, 86399, 0),
              1);
    EXPECT_EQ(pauses, 2);
    EXPECT_TRUE(suspended);
    ASSERT_EQ(Pos(set.key(), 0, -1, 0, 86399), 1);
    ASSERT_EQ(Read(set.key(), 0, 0), 1);
    ExpectSample(5, 0, 3700000);

    // Nothing newer comes: -10 after the attempts, nothing left open.
    pauses = 0;
    replace = false;
    EXPECT_EQ(reset_experiment_info(set.key(), "", 0, 2001, 10, static_cast<uint32_t>(-1), 0, 2001,
                                    10, 86399, 0),
              -10);
    EXPECT_EQ(pauses, 4);
    EXPECT_EQ(ex_info_table.current->fdh, -1);
    EXPECT_EQ(ex_info_table.current->fdd, -1);

    // The one-shot timer is back with its time left and still no interval.
    struct itimerval now;
    getitimer(ITIMER_REAL, &now);
    EXPECT_GT(now.it_value.tv_sec, 0);
    EXPECT_LE(now.it_value.tv_sec, 100);
    EXPECT_EQ(now.it_interval.tv_sec, 0);
    EXPECT_EQ(now.it_interval.tv_usec, 0);
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
}

// ---- growth and release ----

TEST_F(DataAccessTest, EachArrayGrowsToTheHeaderByItsOwnSize) {
    orve_test::Shape shape;
    shape.n_sensors = 2;
    EX_INFO *ex = NewRecord(shape);
    ASSERT_NE(ex, nullptr);
    OrveHeader h = Header(2001, 10);
    h.Steps({1, 2, 3}).Modes({4, 5});
    ASSERT_EQ(LoadHeader(h), 1);
    // The raw values are already big enough; the spin angles are not.
    d_->sen_data.assign(64, 0);
    ASSERT_EQ(ir_check_dependent_on_header(d_), 1);
    EXPECT_GE(d_->start_az.size(), 3u);
    EXPECT_GE(d_->stop_az.size(), 3u);
    EXPECT_GE(d_->swp_data.size(), 3u);
    EXPECT_GE(d_->mode_data.size(), 2u);
    EXPECT_EQ(d_->num_modes, 2);
    // An unchanged header grows nothing.
    const float *angles = d_->start_az.data();
    ASSERT_EQ(ir_check_dependent_on_header(d_), 1);
    EXPECT_EQ(d_->start_az.data(), angles);

    h.Steps({}).StepCount(0);
    ASSERT_EQ(LoadHeader(h), 1);
    EXPECT_EQ(ir_check_dependent_on_header(d_), -56);
    IDF_DATA foreign;
    foreign.kind = 2;
    EXPECT_EQ(ir_check_dependent_on_header(&foreign), -340);
}

TEST_F(DataAccessTest, NextStartRollsOverTheYear) {
    orve_test::Shape shape;
    EX_INFO *ex = NewRecord(shape);
    ASSERT_NE(ex, nullptr);
    ex->info->year = 2001;
    ex->info->day = 365;
    ex->emilli = 86399999;
    ex->enano = 500000;
    uint16_t y, dd;
    uint32_t s, ns;
    ASSERT_EQ(next_file_start_time(7, "AB", 0, 0, &y, &dd, &s, &ns), 1);
    EXPECT_EQ(y, 2002);
    EXPECT_EQ(dd, 1);
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(ns, 500000u);
}

TEST_F(DataAccessTest, FreeExReleasesEverythingAndTwiceIsHarmless) {
    OrveDataSet set(Model(), kLayout);
    Files f = Series(2001, 10, 3600000, 2, 0);
    set.AddFile({2001, 10, 3600000}, {2001, 10, 3603000}, f.headers, f.data);
    ASSERT_EQ(Open(set.key(), 0, 3600, 0, 3603), 1);
    ASSERT_EQ(Pos(set.key(), 0, 3600, 0, 3603), 1);
    ASSERT_EQ(Read(set.key(), 0, 1), 1);
    EXPECT_GT(VIDFEntryCount(), 0);
    const int fd = ex_info_table.current->fdd;

    IDF_DATA own;
    own.sen_data.assign(4, 9);
    free_idf(&own);  // not the library's: left alone
    EXPECT_EQ(own.sen_data.size(), 4u);
    free_idf(d_);
    EXPECT_TRUE(d_->sen_data.empty());

    free_ex();
    EXPECT_EQ(VIDFEntryCount(), 0);
    EXPECT_EQ(ex_info_table.count, 0);
    EXPECT_TRUE(ex_info_table.idf_data.empty());
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // the files are closed
    free_ex();
    init_orve();
    EXPECT_EQ(ex_info_table.guard, kOrveInitGuard);
}

}  // namespace

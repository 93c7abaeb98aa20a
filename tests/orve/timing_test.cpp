#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "orve/orve.h"
#include "orve_test_util.h"
#include "orve_writer.h"

namespace {

using orve_test::OrveTest;
using orve_test::Shape;
using pallasite::testing::OrveDataRecord;
using pallasite::testing::OrveHeader;

TEST(RecordTiming, InstrumentTimeUnits) {
    struct Case {
        int32_t value;
        int8_t exponent;
        int64_t ms, ns;
    };
    const Case cases[] = {
        {1234567, -6, 1234, 567000},   // microseconds
        {1234, -3, 1234, 0},           // milliseconds
        {5, 0, 5000, 0},               // seconds
        {7, 1, 70000, 0},              // tens of seconds
        {3, 10, 30000000000000, 0},    // beyond 32 bits
        {123456789, -9, 123, 456789},  // nanoseconds
        {1234567891, -12, 1, 234567},  // picoseconds: divided down, not multiplied
        {2000000000, -15, 0, 2000},    // femtoseconds
        {2000000000, -25, 0, 0},       // nothing reaches a nanosecond
        {-1500, -6, -2, 500000},       // -1.5 ms: the nanoseconds borrow a millisecond
        {-1000, -6, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << "e" << int{c.exponent});
        int64_t ms = -1, ns = -1;
        inst_time(c.value, c.exponent, &ms, &ns);
        EXPECT_EQ(ms, c.ms);
        EXPECT_EQ(ns, c.ns);
    }
}

TEST(RecordTiming, DayAndYearSteps) {
    struct Case {
        uint16_t year, day;
        int back;
        uint16_t to_year, to_day;
    };
    const Case cases[] = {
        {2001, 365, 0, 2002, 1}, {2000, 365, 0, 2000, 366}, {2000, 366, 0, 2001, 1},
        {1900, 365, 0, 1901, 1}, {2001, 1, 1, 2000, 366},   {2002, 1, 1, 2001, 365},
        {2101, 1, 1, 2100, 365}, {2001, 40, 1, 2001, 39},
    };
    for (const Case &c : cases) {
        uint16_t y = c.year, d = c.day;
        adj_yr_day(&y, &d, c.back);
        EXPECT_EQ(std::make_tuple(y, d), std::make_tuple(c.to_year, c.to_day))
            << c.year << "/" << c.day << (c.back ? " back" : " forward");
    }
}

TEST(RecordTiming, AdjustTime) {
    struct Case {
        uint16_t year, day;
        int32_t time;
        int unit;
        uint16_t to_year, to_day;
        int32_t to_time;
    };
    const Case cases[] = {
        {2001, 1, -1, 1, 2000, 366, 86399},          {2001, 1, 86400, 1, 2001, 2, 0},
        {2001, 365, 86400, 1, 2002, 1, 0},           {2000, 365, 86400, 1, 2000, 366, 0},
        {2000, 366, 86400000, 0, 2001, 1, 0},        {2004, 1, -86400001, 0, 2003, 364, 86399999},
        {2001, 100, 3 * 86400 + 7, 1, 2001, 103, 7}, {2001, 100, 86399, 1, 2001, 100, 86399},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "/" << c.day << " " << c.time);
        uint16_t y = c.year, d = c.day;
        int32_t t = c.time;
        adjust_time(&y, &d, &t, c.unit);
        EXPECT_EQ(y, c.to_year);
        EXPECT_EQ(d, c.to_day);
        EXPECT_EQ(t, c.to_time);
    }
}

class TimingTest : public OrveTest {
  protected:
    // A data record whose sample begins and ends on the given day, with the record's sample
    // times put into it.
    static IDF_DATA *TimesOn(uint16_t year, uint16_t day) {
        IDF_DATA *d = nullptr;
        EXPECT_EQ(create_data_structure(&d), 1);
        d->byear = d->eyear = year;
        d->bday = d->eday = day;
        read_drec_times(d);
        return d;
    }
};

// A record of 2 sensors x 3 steps, t1 = 10 ms, t2 = 2 ms, t3 = 5 ms, t4 = 7 ms (S = 12 ms),
// record time 1000 ms; the sample is sensor index 1, step 1. Every time below is worked out by
// hand from the increments of each sensor mode.
TEST_F(TimingTest, SensorModes) {
    struct Case {
        uint8_t mode;
        int64_t step_inc, sensor_inc;
        int64_t begin, end;  // the sample
        int64_t duration;    // of the sensor set
        int64_t set_end;
    };
    const Case cases[] = {
        {0, 12, 41, 1053, 1077, 89, 1089}, {1, 0, 17, 1017, 1029, 41, 1041},
        {2, 12, 0, 1012, 1036, 48, 1048},  {3, 0, 0, 1000, 1012, 24, 1024},
        {4, 29, 12, 1041, 1099, 94, 1094}, {5, 0, 12, 1012, 1024, 36, 1036},
        {6, 17, 0, 1017, 1051, 58, 1058},  {7, 0, 0, 1000, 1012, 24, 1024},
    };
    uint16_t version = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "sen_mode " << int{c.mode});
        const Shape shape{.sen_mode = c.mode, .data_len = 64, .n_sensors = 2};
        EX_INFO *ex = NewRecord(shape, version++);
        ASSERT_EQ(
            LoadHeader(
                OrveHeader().Year(2001).Day(9).Times(10, 2, 5, 7).Steps({0, 1, 2}).Sensors({0, 1})),
            1);
        ASSERT_EQ(LoadData(OrveDataRecord().Time(1000).Bytes(shape.Layout())), 1);
        time_comp();
        EXPECT_EQ(ex->samp_ms, 12);
        EXPECT_EQ(ex->swp_inc_ms, c.step_inc);
        EXPECT_EQ(ex->sen_inc_ms, c.sensor_inc);

        ex->info->step_index = 1;
        ex->info->sensor_index = 1;
        IDF_DATA *d = nullptr;
        ASSERT_EQ(create_data_structure(&d), 1);
        set_time(d, 0, 1, 1);
        EXPECT_EQ(ex->bmilli, c.begin);
        EXPECT_EQ(ex->emilli, c.end);
        EXPECT_EQ(d->t_ms[0], 10u);
        EXPECT_EQ(d->t_ms[3], 7u);

        sen_set_time(d);
        EXPECT_EQ(d->sbmilli, 1000u);
        EXPECT_EQ(d->semilli, static_cast<uint32_t>(c.set_end));
        EXPECT_EQ(d->sbday, 9);

        reset_set();
        EXPECT_EQ(ex->set_off_ms, c.duration);
        EXPECT_EQ(ex->bit_offset, 48u);  // 6 samples of 8 bits
        // The next set's sample starts after the first set's duration.
        set_time(d, 0, 1, 1);
        EXPECT_EQ(ex->bmilli, c.begin + c.duration);
    }
}

// How the cursor moves through a record of 2 sensors x 3 steps, as (step, sensor, set) after
// each advance, until the set changes.
TEST_F(TimingTest, CursorMoves) {
    using Pos = std::tuple<uint32_t, uint16_t, int16_t>;
    struct Case {
        uint8_t mode, smp_id;
        int8_t full;
        std::vector<Pos> moves;
    };
    const Case cases[] = {
        {0, 1, 0, {{0, 1, 0}, {0, 0, 1}}},
        {0, 2, 0, {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 0, 1}}},
        {0, 2, 1, {{0, 1, 0}, {0, 0, 1}}},
        {1, 1, 0, {{0, 1, 0}, {0, 0, 1}}},
        {5, 2, 0, {{0, 1, 0}, {0, 0, 1}}},
        {2, 1, 0, {{0, 0, 1}}},
        {6, 2, 0, {{1, 0, 0}, {2, 0, 0}, {0, 0, 1}}},
        {2, 2, 1, {{0, 0, 1}}},
        {3, 2, 0, {{0, 0, 1}}},
        {7, 1, 0, {{0, 0, 1}}},
        {4, 1, 0, {{0, 1, 0}, {0, 0, 1}}},
        {4, 2, 0, {{0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}, {0, 0, 1}}},
    };
    uint16_t version = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "sen_mode " << int{c.mode} << ", smp_id "
                                        << int{c.smp_id} << ", full " << int{c.full});
        EX_INFO *ex =
            NewRecord({.smp_id = c.smp_id, .sen_mode = c.mode, .n_sensors = 2}, version++);
        ASSERT_EQ(LoadHeader(OrveHeader()
                                 .StepCount(3)
                                 .Steps(c.smp_id == 2 ? std::vector<uint16_t>{0}
                                                      : std::vector<uint16_t>{0, 1, 2})
                                 .Sensors({0, 1})),
                  1);
        PTR_REC &p = *ex->info;
        p.step_index = 0;
        p.sensor_index = 0;
        p.set_index = 0;
        for (size_t i = 0; i < c.moves.size(); ++i) {
            SCOPED_TRACE(i);
            p.new_set = 0;
            adv_tm_ptrs(c.full);
            EXPECT_EQ(Pos(p.step_index, p.sensor_index, p.set_index), c.moves[i]);
            EXPECT_EQ(p.new_set, i + 1 == c.moves.size() ? 1 : 0);
        }
    }
}

// Nanoseconds from microsecond header times: increments keep their nanosecond parts and the
// sample times move whole milliseconds out of them.
TEST_F(TimingTest, NanosecondParts) {
    const Shape shape{.data_len = 64, .nano = true, .n_sensors = 1};
    EX_INFO *ex = NewRecord(shape);
    ASSERT_EQ(LoadHeader(OrveHeader().Exponent(-6).Times(10500, 0, 0, 0).Steps({0, 1, 2, 3})), 1);
    ASSERT_EQ(LoadData(OrveDataRecord().Time(1000).Nano(700000).Bytes(shape.Layout())), 1);
    time_comp();
    EXPECT_EQ(ex->t_ms[0], 10);
    EXPECT_EQ(ex->t_ns[0], 500000);
    EXPECT_EQ(ex->swp_inc_ns, 500000);
    EXPECT_EQ(ex->sen_inc_ms, 40);
    EXPECT_EQ(ex->sen_inc_ns, 2000000);
    samp_time(1, 0, 3, 0);
    EXPECT_EQ(ex->bmilli, 1032);
    EXPECT_EQ(ex->bnano, 200000);
    EXPECT_EQ(ex->emilli, 1042);
    EXPECT_EQ(ex->enano, 700000);

    const IDF_DATA *d = TimesOn(2001, 20);
    EXPECT_EQ(d->bmilli, 1032u);
    EXPECT_EQ(d->bnano, 200000u);
    EXPECT_EQ(d->bsec, 1u);
    EXPECT_EQ(d->bnsec, 32200000u);
}

// A negative header time finer than a millisecond: t1 = -1500 us = -2 ms + 500000 ns, so a
// sample from 1000 ms ends at 1000 - 1.5 = 998.5 ms (998 ms and 500000 ns), and so does its set
// (one sensor, every step the whole sample: no increments).
TEST_F(TimingTest, NegativeTimesFinerThanAMillisecond) {
    const Shape shape{.sen_mode = 3, .n_sensors = 1};
    EX_INFO *ex = NewRecord(shape);
    ASSERT_EQ(LoadHeader(OrveHeader().Exponent(-6).Times(-1500, 0, 0, 0).Steps({0})), 1);
    ASSERT_EQ(LoadData(OrveDataRecord().Time(1000).Bytes(shape.Layout())), 1);
    time_comp();
    samp_time(1, 0, 0, 0);
    EXPECT_EQ(ex->emilli, 998);
    EXPECT_EQ(ex->enano, 500000);
    IDF_DATA *d = TimesOn(2001, 20);
    EXPECT_EQ(d->emilli, 998u);
    EXPECT_EQ(d->enano, 500000u);
    EXPECT_EQ(d->esec, 0u);
    EXPECT_EQ(d->ensec, 998500000u);
    sen_set_time(d);
    EXPECT_EQ(d->semilli, 998u);
    EXPECT_EQ(d->senano, 500000u);
}

// Long sweeps of fine time units: the sums of the increments pass 32 bits.
TEST_F(TimingTest, SumsBeyondThirtyTwoBits) {
    const Shape shape{
        .smp_id = 2, .data_width = 1, .data_len = 8300, .max_packing = 32767, .n_sensors = 2};
    EX_INFO *ex = NewRecord(shape);
    ex->data_lat_units = -9;
    ASSERT_EQ(LoadHeader(OrveHeader().Times(0, 999999999, 0, 0).StepCount(32767).Sensors({0, 1})),
              1);
    ASSERT_EQ(LoadData(OrveDataRecord().Bytes(shape.Layout())), 1);
    time_comp();
    EXPECT_EQ(ex->sen_inc_ms, 32767 * 999);
    EXPECT_EQ(ex->sen_inc_ns, int64_t{32767} * 999999);
    samp_time(1, 0, 0, 1);
    // 32767 x 999.999999 ms = 32766999.967233 ms
    EXPECT_EQ(ex->bmilli, 32766999);
    EXPECT_EQ(ex->bnano, 967233);
}

// A sample that begins before midnight of its record's day is dated on the day before; the end
// rolls forward again.
TEST_F(TimingTest, SamplesAcrossMidnight) {
    const Shape shape{.sen_mode = 3, .n_sensors = 1};
    EX_INFO *ex = NewRecord(shape);
    ex->time_off[0] = -5;
    ASSERT_EQ(LoadHeader(OrveHeader().Year(2001).Day(1).Times(10, 0, 0, 0)), 1);
    ASSERT_EQ(LoadData(OrveDataRecord().Time(0).Bytes(shape.Layout())), 1);
    time_comp();
    samp_time(1, 0, 0, 0);
    EXPECT_EQ(ex->bmilli, 86399995);
    EXPECT_EQ(ex->bday_back, 1);
    const IDF_DATA *d = TimesOn(2001, 1);
    EXPECT_EQ(std::make_tuple(d->byear, d->bday, d->bmilli), std::make_tuple(2000, 366, 86399995u));
    EXPECT_EQ(d->bsec, 86399u);
    EXPECT_EQ(d->bnsec, 995000000u);
    EXPECT_EQ(std::make_tuple(d->eyear, d->eday, d->emilli), std::make_tuple(2001, 1, 5u));

    // The last sample's times, without year and day.
    IDF_DATA *last = nullptr;
    ASSERT_EQ(create_data_structure(&last), 1);
    ex->emilli = 86400005;
    last_time_val(last);
    EXPECT_EQ(last->bmilli, 86399995u);
    EXPECT_EQ(last->emilli, 5u);
    EXPECT_EQ(last->esec, 0u);
    EXPECT_EQ(last->ensec, 5000000u);
}

TEST_F(TimingTest, SweepTimes) {
    struct Case {
        uint8_t mode;
        std::vector<int64_t> begins, ends;
        uint8_t ends_given, same_time;
    };
    // 1 sensor x 3 steps, S = 12 ms, t3 = 5 ms, record time 1000, step 0.
    const Case cases[] = {
        {0, {1000, 1012, 1024}, {1012, 1024, 1036}, 0, 0},
        {3, {1000, 1000, 1000}, {1012, 1012, 1012}, 1, 1},
        {4, {1000, 1017, 1034}, {1051, 1051, 1051}, 1, 0},
    };
    uint16_t version = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "sen_mode " << int{c.mode});
        const Shape shape{.sen_mode = c.mode, .n_sensors = 1};
        EX_INFO *ex = NewRecord(shape, version++);
        ASSERT_EQ(LoadHeader(OrveHeader().Times(10, 2, 5, 0).Steps({0, 1, 2})), 1);
        ASSERT_EQ(LoadData(OrveDataRecord().Time(1000).Bytes(shape.Layout())), 1);
        time_comp();
        ex->info->step_index = 0;
        samp_time(3, 0, 0, 0);
        const int64_t begin = ex->bmilli, end = ex->emilli;
        ASSERT_EQ(ir_compute_sweep_times(0, 3), 1);
        EXPECT_EQ(ex->swp_bms, c.begins);
        EXPECT_EQ(ex->swp_ems, c.ends);
        EXPECT_EQ(ex->swp_ends_given, c.ends_given);
        EXPECT_EQ(ex->swp_same_time, c.same_time);
        EXPECT_EQ(ex->bmilli, begin);  // the sample's own times are kept
        EXPECT_EQ(ex->emilli, end);
    }
}

}  // namespace

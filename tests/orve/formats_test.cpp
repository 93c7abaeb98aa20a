/*
 * Tests the record formats: the indicator values of header lengths and offsets, the big-endian
 * bytes the test writer produces, and sample widths. It also checks where header fields and
 * calibration arrays lie, and which headers and data records are refused. Most tests describe a
 * data set with a Shape and make it the current record through NewRecord. They then load bytes
 * built by OrveHeader or OrveDataRecord and check the decoded PTR_REC fields.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orve/orve.h"
#include "orve_test_util.h"
#include "orve_writer.h"

namespace {

using orve_test::CalSet;
using orve_test::OrveTest;
using orve_test::Shape;
using pallasite::testing::OrveBe16;
using pallasite::testing::OrveDataRecord;
using pallasite::testing::OrveHeader;

using FormatTest = OrveTest;

TEST(RecordFormat, Indicators) {
    // Only the two highest 16-bit and 32-bit values are indicators. Every other offset, zero
    // included, gives 1, while a header length of 0 gives 0.
    EXPECT_EQ(header_length_indicator(0xFFFF), 9);
    EXPECT_EQ(header_length_indicator(0xFFFE), 12);
    EXPECT_EQ(header_length_indicator(0), 0);
    EXPECT_EQ(header_length_indicator(40), 1);
    EXPECT_EQ(header_offset_indicator(0xFFFFFFFFu), 9);
    EXPECT_EQ(header_offset_indicator(0xFFFFFFFEu), 12);
    EXPECT_EQ(header_offset_indicator(0), 1);
    EXPECT_EQ(header_offset_indicator(0xFFFFFFFDu), 1);
}

// The files are big-endian whatever the host: the writer's bytes, read by hand.
TEST(RecordFormat, WriterBytes) {
    const std::string h = OrveHeader()
                              .Year(2001)
                              .Day(300)
                              .Exponent(-6)
                              .Times(1, 2, 3, -4)
                              .Steps({7})
                              .Sensors({9})
                              .Quality({5})
                              .Modes({6})
                              .Bytes();
    // The 16-bit length 0x22 = 34 covers the whole header. Eight bytes hold the length, year 2001,
    // day 300 and exponent -6. Four 32-bit times follow, then two 16-bit fields of 1, then the
    // step, sensor, quality and mode values.
    const std::string expect_h = std::string("\x00\x22\x07\xd1\x01\x2c\xfa\x01", 8) +
                                 std::string("\0\0\0\x01\0\0\0\x02\0\0\0\x03\xff\xff\xff\xfc", 16) +
                                 std::string("\0\x01\0\x01\0\x07\0\x09\x05\x06", 10);
    EXPECT_EQ(h, expect_h);

    const pallasite::testing::OrveLayout layout{
        .max_nss = 2, .data_len = 32, .nano = true, .width = 16};
    const std::string r = OrveDataRecord()
                              .Time(0x01020304)
                              .SpinPeriod(-2)
                              .Word3(5)
                              .Offsets({0x10})
                              .Nano(7)
                              .AddSet({.samples = {0xABCD}})
                              .Bytes(layout);
    // With max_nss 2, the record holds the time, spin period -2 and word 3, then two 32-bit header
    // offsets and the set count 1. The nanosecond word sits at 24 and the 16-bit sample at 28,
    // with two zero bytes padding it to data_len 32.
    const std::string expect_r = std::string("\x01\x02\x03\x04\xff\xff\xff\xfe\0\0\0\x05", 12) +
                                 std::string("\0\0\0\x10\0\0\0\0\0\0\0\x01\0\0\0\x07\xab\xcd", 18) +
                                 std::string(2, '\0');
    EXPECT_EQ(r, expect_r);
    EXPECT_EQ(pallasite::testing::OrveHeaderFile().Los(), 0u);
}

TEST(RecordFormat, SampleWidthFromDataWidth) {
    const int expect[34] = {0,  1,  2,  4,  4,  8,  8,  8,  8,  16, 16, 16, 16, 16, 16, 16, 16,
                            32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32};
    // Widths round up to 1, 2, 4, 8, 16 or 32 bits. Width 0 stays 0, and anything above 16 gives
    // 32.
    for (int d = 0; d < 34; ++d)
        EXPECT_EQ(sample_width(d), expect[d]) << "data width " << d;
}

// Header layouts: where the sensor numbers, quality and mode bytes lie, and the decoded fields.
TEST_F(FormatTest, HeaderLayouts) {
    struct Case {
        const char *name;
        uint8_t format, smp_id;
        OrveHeader header;
        size_t sensors_at;
        std::vector<uint16_t> steps;
        uint16_t m;
    };
    // Steps start at byte 28, two bytes each, so three steps put the sensors at 34 and one step
    // puts them at 30. The tensor header places 20 bytes there instead, the counts and four 32-bit
    // indices, which gives 48. Two sensors, two quality bytes and two mode bytes follow, so
    // quality lies 4 bytes after the sensors, modes 6 and the end 8.
    const Case cases[] = {
        {"scalar, smp_id 1",
         1,
         1,
         OrveHeader().Steps({10, 20, 30}).Sensors({4, 7}).Quality({1, 2}).Modes({9, 8}),
         34,
         {10, 20, 30},
         3},
        {"scalar, smp_id 2: one step value",
         1,
         2,
         OrveHeader().StepCount(5).Steps({11}).Sensors({4, 7}).Quality({1, 2}).Modes({9, 8}),
         30,
         {11},
         5},
        {"tensor",
         2,
         3,
         OrveHeader().Tensor(2, {{0, 1}, {1, 2}}).Sensors({4, 7}).Quality({1, 2}).Modes({9, 8}),
         48,
         {},
         0},
    };
    uint16_t version = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EX_INFO *ex = NewRecord({.header_format = c.format, .smp_id = c.smp_id}, version++);
        OrveHeader h = c.header;
        h.Year(2001).Day(45).Exponent(-6).Times(1, -2, 3, 4);
        ASSERT_EQ(LoadHeader(h), 1);
        const PTR_REC &p = *ex->info;
        EXPECT_EQ(p.sensor_off, c.sensors_at);
        EXPECT_EQ(p.quality_off, c.sensors_at + 4);
        EXPECT_EQ(p.mode_off, c.sensors_at + 6);
        EXPECT_EQ(p.h_size, c.sensors_at + 8);
        EXPECT_EQ(p.year, 2001);
        EXPECT_EQ(p.day, 45);
        EXPECT_EQ(p.time_exp, -6);
        EXPECT_EQ(p.time[1], -2);
        EXPECT_EQ(p.time[3], 4);
        EXPECT_EQ(p.n_sensors, 2);
        EXPECT_EQ(p.sensors, (std::vector<uint16_t>{4, 7}));
        EXPECT_EQ(p.Quality(ex->header, 1), 2);
        EXPECT_EQ(p.Quality(ex->header, 2), 0);  // beyond N
        EXPECT_EQ(p.n_modes, 2);
        EXPECT_EQ(p.Mode(ex->header, 0), 9);
        EXPECT_EQ(p.Mode(ex->header, 1), 8);
        EXPECT_EQ(p.Mode(ex->header, 2), 0);  // beyond Q
        EXPECT_EQ(p.steps, c.steps);
        EXPECT_EQ(p.n_steps, c.m);
        if (c.format == 2) {
            EXPECT_EQ(p.rank, 2);
            EXPECT_EQ(p.n_elements, 2u);
            EXPECT_EQ(p.indices, (std::vector<uint32_t>{0, 1, 1, 2}));
            EXPECT_EQ(p.sample_bytes, 0u);
        }
    }
}

// Headers whose fields overrun their length, whose step count exceeds what the data set's
// buffers are sized for, or whose sets cannot lie inside a data record are refused.
TEST_F(FormatTest, HeadersThatDoNotFitAreRefused) {
    struct Case {
        const char *name;
        Shape shape;
        std::string bytes;
        ORVE_STATUS expect;
    };
    const Shape small{.data_len = 36, .swp_len = 4};  // 16 bytes of samples
    // The small shape leaves room for 16 one-byte samples. Four steps by four sensors fit, but
    // four by five do not, nor do calibration values added on top. A header of length 20 is
    // shorter than the 28 bytes before the steps. With smp_id 2 the step count is checked against
    // max_packing rather than swp_len.
    const Case cases[] = {
        {"fits", small, OrveHeader().Steps({0, 1, 2, 3}).Sensors({0, 1, 2, 3}).Bytes(), 1},
        {"more sensors than written", small, OrveHeader().Sensors({0}).SensorCount(3).Bytes(), -45},
        {"more mode bytes than written", small, OrveHeader().ModeCount(4).Bytes(), -45},
        {"shorter than its fixed fields", small, OrveBe16(20) + std::string(18, '\0'), -45},
        {"M above swp_len", small, OrveHeader().Steps({0, 1, 2, 3, 4}).Bytes(), -45},
        {"M above max_packing (smp_id 2)",
         {.smp_id = 2, .max_packing = 3},
         OrveHeader().StepCount(4).Steps({0}).Bytes(),
         -45},
        {"M up to max_packing (smp_id 2)",
         {.smp_id = 2, .swp_len = 1, .max_packing = 4},
         OrveHeader().StepCount(4).Steps({0}).Bytes(),
         1},
        {"samples overrun the record", small,
         OrveHeader().Steps({0, 1, 2, 3}).Sensors({0, 1, 2, 3, 4}).Bytes(), -45},
        {"calibration values overrun the record",
         {.data_len = 36, .swp_len = 4, .cal_sets = {{.use = 4}}},
         OrveHeader().Steps({0, 1, 2, 3}).Sensors({0, 1, 2, 3}).Bytes(),
         -45},
        {"tensor counts beyond any length",
         {.header_format = 2},
         OrveHeader().Tensor(2, {}).Bytes().replace(28, 4, "\xff\xff\xff\xff"),
         -45},
    };
    uint16_t version = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NewRecord(c.shape, version++);
        EXPECT_EQ(LoadHeaderBytes(c.bytes), c.expect);
    }
}

TEST_F(FormatTest, DataRecordFields) {
    // The fixed 12 bytes, two offset words and the set count put the nanosecond word at 12 + 8 + 4
    // = 24 and the samples at 28.
    const Shape shape{.max_nss = 2, .data_len = 40, .nano = true};
    EX_INFO *ex = NewRecord(shape);
    const PTR_REC &p = *ex->info;
    EXPECT_EQ(p.data_start, 28u);
    EXPECT_EQ(p.nano_off, 24u);
    OrveDataRecord r;
    r.Time(86399999).SpinPeriod(-6000).Word3(31000).Offsets({100, 200}).SetCount(-2).Nano(999);
    ASSERT_EQ(LoadData(r.Bytes(shape.Layout())), 1);
    EXPECT_EQ(p.time_ms, 86399999u);
    EXPECT_EQ(p.word2, -6000);
    EXPECT_EQ(p.word3, 31000u);
    EXPECT_EQ(p.hdr_off, (std::vector<uint32_t>{100, 200}));
    EXPECT_EQ(p.set_count, -2);
    EXPECT_EQ(p.nano, 999u);
    // The rate is 360 degrees over the period: 360 / -6000 = -0.06. A negative period leaves
    // positive at 0.
    EXPECT_FLOAT_EQ(p.deg_per_ms, -0.06f);
    EXPECT_EQ(p.positive, 0);

    ASSERT_EQ(LoadData(OrveDataRecord().SpinPeriod(6000).Bytes(shape.Layout())), 1);
    EXPECT_FLOAT_EQ(p.deg_per_ms, 0.06f);
    EXPECT_EQ(p.positive, 1);
    // No period: no rate, and no division by zero.
    ASSERT_EQ(LoadData(OrveDataRecord().SpinPeriod(0).Bytes(shape.Layout())), 1);
    EXPECT_EQ(p.deg_per_ms, 0.0f);
    EXPECT_EQ(p.positive, 0);

    // Without the nanosecond word the samples start four bytes earlier.
    EX_INFO *plain = NewRecord({.max_nss = 2, .data_len = 40}, 1);
    EXPECT_EQ(plain->info->data_start, 24u);
    EXPECT_FALSE(plain->info->has_nano);
}

TEST_F(FormatTest, SetCountBeyondTheRecordIsRefused) {
    const Shape shape{.max_nss = 2, .data_len = 40};
    NewRecord(shape);
    auto load = [&](const OrveDataRecord &r) { return LoadData(r.Bytes(shape.Layout())); };
    // With max_nss 2, a set count of up to 2 either way is accepted. The most negative 32-bit
    // value is refused as well.
    EXPECT_EQ(load(OrveDataRecord().SetCount(2)), 1);
    EXPECT_EQ(load(OrveDataRecord().SetCount(-2)), 1);
    EXPECT_EQ(load(OrveDataRecord().SetCount(3)), ORVE_BAD_SET_COUNT);
    EXPECT_EQ(load(OrveDataRecord().SetCount(-3)), ORVE_BAD_SET_COUNT);
    EXPECT_EQ(load(OrveDataRecord().SetCount(INT32_MIN)), ORVE_BAD_SET_COUNT);
    // Indicator records carry no sets.
    EXPECT_EQ(load(OrveDataRecord::Los().SetCount(99)), 1);
    // A Los record is marked in hdr_off[1] and a NextFile record in hdr_off[0]. Neither has its
    // set count of 99 checked.
    EXPECT_EQ(header_offset_indicator(ex_info_table.current->info->hdr_off[1]), ORVE_LOS);
    EXPECT_EQ(load(OrveDataRecord::NextFile().SetCount(99)), 1);
    EXPECT_EQ(header_offset_indicator(ex_info_table.current->info->hdr_off[0]), ORVE_NEXT_FILE);
}

TEST_F(FormatTest, RecordTooSmallForItsFixedFields) {
    ASSERT_EQ(ir_locate_ex(7, "AB", 0, 1), 1);
    EX_INFO *ex = ex_info_table.current;
    ex->max_nss = 20;  // 96 bytes before the first sample
    // Twelve fixed bytes, twenty offset words and the set count make 96. A d_size of 96 passes but
    // leaves no room for samples.
    ex->info->d_size = 64;
    EXPECT_EQ(assign_ptrs(0, 1), ORVE_RECORD_TOO_SMALL);
    ex->info->d_size = 96;
    EXPECT_EQ(assign_ptrs(0, 1), 1);
    ex->data.assign(95, 0);  // a buffer shorter than the record size is never read past
    EXPECT_EQ(network(0, 1), ORVE_RECORD_TOO_SMALL);
}

// Calibration arrays follow the samples from the next whole byte, bit-contiguous.
TEST_F(FormatTest, CalibrationArrayPositions) {
    struct Case {
        const char *name;
        uint8_t data_width;
        std::vector<CalSet> sets;
        uint16_t m, n;
        uint32_t count[4], byte[4];
        uint8_t bit[4];
    };
    // Positions are counted from the first sample. Three 4-bit samples take 12 bits, so the arrays
    // start at byte 2, and array 1 starts at bit 4 of byte 3, after three 4-bit values. With 1-bit
    // data, six samples fill only byte 0, and arrays of 3, 2 and 2 bits start at bits 0, 3, 5 and
    // 7 of byte 1. Width 12 rounds to 16 bits: 4 by 3 samples take 24 bytes, and six 16-bit values
    // end at 36.
    const Case cases[] = {
        {"two arrays of three 4-bit values",
         4,
         {{.use = 1, .target = 1}, {.use = 1, .target = 2}},
         3,
         1,
         {3, 3, 0, 0},
         {2, 3, 0, 0},
         {0, 4, 0, 0}},
        {"all four arrays, 1-bit data",
         1,
         {{.use = 1}, {.use = 2, .target = 2}, {.use = 3, .scope = 0}, {.scope = 0, .target = 0}},
         3,
         2,
         {3, 2, 2, 2},
         {1, 1, 1, 1},
         {0, 3, 5, 7}},
        {"per-sensor arrays of 16-bit data",
         12,
         {{.use = 2, .scope = 0}, {.use = 1, .scope = 0, .target = 3}},
         4,
         3,
         {0, 0, 6, 12},
         {0, 0, 24, 36},
         {0, 0, 0, 0}},
    };
    uint16_t version = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EX_INFO *ex =
            NewRecord({.data_width = c.data_width, .data_len = 128, .cal_sets = c.sets}, version++);
        std::vector<uint16_t> steps(c.m), sensors(c.n);
        ASSERT_EQ(LoadHeader(OrveHeader().Steps(steps).Sensors(sensors)), 1);
        const PTR_REC &p = *ex->info;
        for (int a = 0; a < 4; ++a) {
            SCOPED_TRACE(a);
            EXPECT_EQ(p.cal_count[a], c.count[a]);
            EXPECT_EQ(p.cal_present[a], c.count[a] != 0);
            EXPECT_EQ(p.cal_byte[a], c.byte[a]);
            EXPECT_EQ(p.cal_bit[a], c.bit[a]);
        }
    }
}

// The first set must fit at the first sample; a later set is checked where the set advance puts
// it.
TEST_F(FormatTest, LaterSetsMustFitTheRecord) {
    // Two steps by two one-byte sensors make four bytes a set. Three sets fill the 12 bytes, and a
    // fourth would start at byte 12.
    const Shape shape{.max_nss = 3, .data_len = 40, .swp_len = 4};  // 12 bytes of samples
    EX_INFO *ex = NewRecord(shape);
    ASSERT_EQ(LoadHeader(OrveHeader().Steps({0, 1}).Sensors({0, 1})), 1);
    EXPECT_EQ(chk_set_fits(), 1);
    ex->info->set_index = 0;
    // reset_set advances bit_offset by one set, which is 32 bits here.
    reset_set();
    EXPECT_EQ(ex->bit_offset, 32u);
    EXPECT_EQ(chk_set_fits(), 1);  // bytes 4 to 7
    reset_set();
    EXPECT_EQ(chk_set_fits(), 1);  // bytes 8 to 11
    reset_set();
    EXPECT_EQ(chk_set_fits(), ORVE_BAD_HEADER);
    // Nothing of such a set is read.
    IDF_DATA *d = nullptr;
    ASSERT_EQ(create_data_structure(&d), 1);
    EXPECT_EQ(fill_darray(0, 0, d), ORVE_BAD_HEADER);
    EXPECT_EQ(fill_cal_byte(0, d), ORVE_BAD_HEADER);
    EXPECT_EQ(d->num_sample, 0);
}

TEST_F(FormatTest, CalibrationElementCounts) {
    struct Case {
        int16_t use;
        uint16_t elements;
    };
    // With M = 10 and N = 2, use 1 gives M elements, use 3 gives four and use 5 gives two. Every
    // other value tried gives one.
    const Case cases[] = {{3, 4}, {0, 1}, {5, 2}, {10, 1}, {1, 10}, {11, 1}, {-2, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.use);
        // Each case starts from an empty table, so its single set is the only one counted.
        OrveResetForTesting();
        init_orve();
        EX_INFO *ex = NewRecord({.cal_sets = {{.use = c.use}}});
        uint32_t t[4];
        // A null data record is accepted, and only the counts are returned.
        EXPECT_EQ(num_of_cal(&t[0], &t[1], &t[2], &t[3], 10, 2, nullptr), 1);
        EXPECT_EQ(ex->cal_set_info.elements, std::vector<uint16_t>{c.elements});
        EXPECT_EQ(t[0], c.elements);
    }

    // Two per-record sets (targets 1 and 2) and one per-sensor set, M = 8, N = 3.
    OrveResetForTesting();
    init_orve();
    NewRecord({.cal_sets = {{.use = 1}, {.use = 2, .target = 2}, {.use = 4, .scope = 0}}});
    IDF_DATA *d = nullptr;
    ASSERT_EQ(create_data_structure(&d), 1);
    uint32_t t[4];
    // The per-record sets give 8 and 4 values. The per-sensor set gives 6, two for each of the
    // three sensors.
    EXPECT_EQ(num_of_cal(&t[0], &t[1], &t[2], &t[3], 8, 3, d), 1);
    EXPECT_EQ(t[0], 8u);
    EXPECT_EQ(t[1], 4u);
    EXPECT_EQ(t[2], 6u);
    EXPECT_EQ(t[3], 0u);
    EXPECT_EQ(d->cal_data.size(), 14u);  // 8 + 4 + 2 values of one sensor

    // The caller's array grows and never shrinks.
    EXPECT_EQ(num_of_cal(&t[0], &t[1], &t[2], &t[3], 2, 3, d), 1);
    EXPECT_EQ(d->cal_data.size(), 14u);
    // chk_cal_size leaves an array that is already large enough unchanged.
    EXPECT_EQ(chk_cal_size(d), 1);
    EXPECT_EQ(d->cal_data.size(), 14u);
}

}  // namespace

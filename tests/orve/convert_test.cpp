// Unit conversion through chains of operator codes: validation, the per-kind converters on
// records filled by hand and by the record writer with the unpacking, the buffers' lifetime and
// the growth of a caller's record for the header.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "orve/orve.h"
#include "orve_test_util.h"
#include "orve_vidf_fixture.h"
#include "orve_writer.h"
#include "vidf_writer.h"

namespace {

using orve_test::OrveTest;
using orve_test::Shape;
using pallasite::testing::OrveDataRecord;
using pallasite::testing::OrveHeader;
using pallasite::testing::OrveSensorSet;
using pallasite::testing::VidfModel;
using pallasite::testing::VidfTable;

constexpr float kFill = ORVE_FILL_VALUE;
constexpr float kPreset = 3.4e38f;
constexpr float kUntouched = 12345.0f;

uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

// A data set of two sensors (only sensor 0 requested, 8-bit unsigned), sweep length 8, two
// calibration sets (use 2 and use 0), with tables added by the tests to sensor 0's combination.
class ConvertTest : public OrveTest {
  protected:
    void SetUp() override {
        OrveTest::SetUp();
        Shape s;
        s.swp_len = 8;
        s.max_packing = 8;
        s.n_sensors = 2;
        s.cal_sets = {{.use = 2}, {.use = 0}};
        ex_ = NewRecord(s);
        ASSERT_NE(ex_, nullptr);
        ex_->d_type = {0, 0};
        ex_->tdw_len = {8, 8};
        ex_->cal_set_info.d_type = {0, 1};
        ex_->cal_set_info.word_len = {8, 4};
        ex_->combo_index = {0, -1};
        ex_->sensor_combo.resize(1);
        ASSERT_EQ(create_data_structure(&d_), 1);
    }

    // Adds a table to sensor 0's combination; returns its number. Format 0 is a polynomial,
    // any other a look-up table.
    int8_t AddTable(const std::vector<float> &values, int8_t format, int8_t var, uint8_t type = 0) {
        INST_TBL_INFO info;
        info.tbl_type = type;
        info.tbl_var = var;
        const uint8_t raw = var == 1 || var == 3 ? 0 : 1;
        info.sen_raw = info.swp_raw = info.cal_raw = info.pot_raw = raw;
        info.mode_raw = var == 4 ? 1 : 0;
        ex_->tbl_info.push_back(info);
        SENSOR_COMBO &c = ex_->sensor_combo[0];
        c.tbl_start.push_back(c.tbl_values.size());
        c.tbl_ptr.push_back(c.tbl_values.size());
        c.tbl_values.insert(c.tbl_values.end(), values.begin(), values.end());
        c.tbl_size.push_back(static_cast<int32_t>(values.size()));
        // A look-up table as the loader leaves it (read whole, expand flag 1); a polynomial
        // keeps its coefficients as stored (format = their number, expand flag 0).
        c.tbl_expand.push_back(format != 0 ? 1 : 0);
        c.tbl_fmt.push_back(format != 0 ? 0 : static_cast<int8_t>(values.size()));
        c.n_tbls = static_cast<uint8_t>(c.tbl_size.size());
        ex_->n_tbls = c.n_tbls;
        return static_cast<int8_t>(c.n_tbls - 1);
    }

    // Table 0 of the sensor and two mode tables of status byte 1: table 1 of the raw mode value
    // (100, 101, 102, 103) and table 2 (of mode variable 0); the record's mode values 0 and 2.
    void ModeTables() {
        AddTable({1}, 1, 0);
        INST_TBL_INFO mode_info;
        mode_info.tbl_var = 4;
        mode_info.mode_raw = 1;
        ex_->tbl_info.push_back(mode_info);  // table 1: a mode table
        ex_->tbl_info.push_back(mode_info);  // table 2: also, but for mode variable 0 below
        ex_->n_tbls = 3;
        ex_->mode_tbl_info.resize(2);
        MODE_TBL_INFO &m = ex_->mode_tbl_info[1];
        m.Reset(2);
        m.tbl_values = {100, 101, 102, 103, 0};
        m.tbl_start = {0, 4};
        m.tbl_ptr = {0, 4};
        m.tbl_size = {4, 1};
        m.tbl_fmt = {0, 0};
        m.tbl_expand = {1, 1};
        m.tbl_num = {1, 2};
        m.tbl_var = {4, 0};
        d_->mode_data = {0, 2};
        d_->num_modes = 2;
    }

    void SensorValues(const std::vector<uint32_t> &raw) {
        d_->sen_data = raw;
        d_->num_sample = static_cast<uint16_t>(raw.size());
    }

    // convert_to_units of data set (7, "AB", 0) into out_, preset to kUntouched.
    ORVE_STATUS Convert(int8_t type, const std::vector<int8_t> &tables,
                        const std::vector<int32_t> &codes, int16_t sensor = 0, int8_t cal = 0,
                        int8_t fill_flag = 0, int32_t fill = 0, uint32_t key = 7) {
        EXPECT_EQ(tables.size(), codes.size());
        out_.assign(ex_->swp_len, kUntouched);
        return convert_to_units(key, "AB", 0, d_, sensor, type, cal,
                                static_cast<int8_t>(tables.size()), tables.data(), codes.data(),
                                out_.data(), fill_flag, fill);
    }
    std::vector<float> Out(size_t n) const { return {out_.begin(), out_.begin() + n}; }

    EX_INFO *ex_ = nullptr;
    IDF_DATA *d_ = nullptr;
    std::vector<float> out_;
};

TEST_F(ConvertTest, ValidationRefusesBeforeWritingAnything) {
    AddTable({0, 1, 2, 3}, 1, 0);
    AddTable({5, 6, 7, 8}, 1, 0);
    AddTable({1, 2}, 0, 1);
    SensorValues({1, 2});
    d_->num_modes = 1;
    d_->mode_data = {0};
    struct Row {
        int8_t type;
        std::vector<int8_t> tables;
        std::vector<int32_t> codes;
        ORVE_STATUS expected;
        int16_t sensor = 0;
        int8_t cal = 0;
    };
    const Row rows[] = {
        {1, {0}, {2000}, -226},
        {1, {0}, {10000}, -226},
        {1, {0}, {100000}, -226},
        {1, {0}, {-1}, -226},
        {1, {0, 0}, {1000, 2010}, -226},  // combine digit 0
        {1, {0, 0}, {1000, 2016}, -226},  // no combine operation 6
        {1, {0, 0}, {1000, 13200}, -226},
        {1, {0, 0}, {1000, 13007}, -226},
        {1, {3}, {0}, -229},  // equal to n_tbls
        {1, {-1}, {0}, -229},
        {1, {static_cast<int8_t>(200)}, {0}, -229},  // unsigned 200 turns negative
        {1, {0, 0}, {3000, 2001}, -227},             // a 3xxx step does not fill buffer 1
        {1, {0, 0}, {1000, 12001}, -443},
        {1, {0, 0}, {1000, 21001}, -443},
        {1, {0, 0}, {1000, 11001}, -444},
        {1, {0, 0}, {1000, 41001}, -442},  // buffer 4 is never filled
        {10, {0}, {0}, -291},
        {1, {0}, {0}, -383, 1},  // sensor 1 was not requested
        {2, {0}, {0}, -383, 2},  // no sensor 2
        {9, {0}, {0}, -383, -1},
        {3, {0}, {0}, -495, 0, 2},  // no calibration set 2
        {3, {0}, {0}, -495, 0, -1},
        {4, {0}, {0}, -241, 1},  // one mode only
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "type " << int{r.type} << " first code " << r.codes[0]
                                        << " last code " << r.codes.back());
        EXPECT_EQ(Convert(r.type, r.tables, r.codes, r.sensor, r.cal), r.expected);
        EXPECT_EQ(Out(out_.size()), std::vector<float>(out_.size(), kUntouched));
    }
    // The data set must exist.
    EXPECT_EQ(Convert(1, {0}, {0}, 0, 0, 0, 0, 99), -65);
    EXPECT_EQ(ex_info_table.located, 0);

    // Accepted: advanced step with its source filled; a function number above 30 does nothing;
    // data types 0 and below convert nothing.
    EXPECT_EQ(Convert(1, {0, 1}, {1000, 13001}), 1);
    EXPECT_EQ(Convert(1, {1}, {310}), 1);
    EXPECT_EQ(Out(2), (std::vector<float>{6, 7}));
    for (int8_t type : {0, -3}) {
        EXPECT_EQ(Convert(type, {0}, {0}), 1);
        EXPECT_EQ(Out(out_.size()), std::vector<float>(out_.size(), kUntouched));
    }
}

TEST_F(ConvertTest, CountsAboveTheSweepLengthAreRefused) {
    AddTable({0, 1, 2, 3}, 1, 0);
    struct Row {
        int8_t type;
        void (*setup)(IDF_DATA *);
    };
    const Row rows[] = {
        {1, [](IDF_DATA *d) { d->sen_data.assign(9, 0), d->num_sample = 9; }},
        {2, [](IDF_DATA *d) { d->swp_data.assign(9, 0), d->num_swp = 9; }},
        {9, [](IDF_DATA *d) { d->potential.assign(9, 0), d->num_pot = 9; }},
        {3,
         [](IDF_DATA *d) {
             d->cal_data.assign(9, 0), d->cal_size = {9, 0};
         }},
        {6, [](IDF_DATA *d) { d->pitch_angles.assign(9, 0), d->num_pitch = 9; }},
        {7,
         [](IDF_DATA *d) { d->start_az.assign(9, 0), d->stop_az.assign(9, 0), d->num_angle = 9; }},
        // A count the record's array does not hold.
        {1, [](IDF_DATA *d) { d->sen_data.assign(2, 0), d->num_sample = 3; }},
    };
    for (const Row &r : rows) {
        *d_ = IDF_DATA();
        r.setup(d_);
        SCOPED_TRACE(int{r.type});
        EXPECT_EQ(Convert(r.type, {0}, {0}), -494);
        EXPECT_EQ(Out(out_.size()), std::vector<float>(out_.size(), kUntouched));
    }
    // With `smp_id` 2 the packing is the limit when it is larger.
    *d_ = IDF_DATA();
    SensorValues(std::vector<uint32_t>(12, 1));
    ex_->smp_id = 2;
    ex_->max_packing = 12;
    out_.assign(12, 0);
    const int8_t t = 0;
    const int32_t code = 0;
    EXPECT_EQ(convert_to_units(7, "AB", 0, d_, 0, 1, 0, 1, &t, &code, out_.data(), 0, 0), 1);
    EXPECT_EQ(out_, std::vector<float>(12, 1));
}

TEST_F(ConvertTest, SensorChains) {
    const int8_t look = AddTable({10, 11, 12, 13, 14}, 1, 0);
    const int8_t poly_raw = AddTable({1, 2}, 0, 0);         // 1 + 2 raw
    const int8_t poly_done = AddTable({0.5f, 0, 1}, 0, 1);  // 0.5 + x^2 of the values so far
    const int8_t mask = AddTable({6}, 1, 2);                // by step value: one entry
    const int8_t shift = AddTable({3, 3, 3, 3, 3}, 1, 0);
    SensorValues({1, 1, 3, 4});
    d_->swp_data = {0, 0, 0, 0};
    d_->num_swp = 4;

    // Look-up with repeats in the raw values.
    ASSERT_EQ(Convert(1, {look}, {0}), 1);
    EXPECT_EQ(Out(4), (std::vector<float>{11, 11, 13, 14}));
    EXPECT_EQ(out_[4], kUntouched);
    // Polynomial on raw input, times into the decoded values; then one on the processed values.
    ASSERT_EQ(Convert(1, {poly_raw, poly_done}, {3, 0}), 1);
    EXPECT_EQ(Out(4), (std::vector<float>{9.5f, 9.5f, 441.5f, 1296.5f}));
    // Integer operations: and with 6 of the step-value table, then shift left by 3.
    ASSERT_EQ(Convert(1, {look, mask, shift}, {0, 5, 8}), 1);
    EXPECT_EQ(Out(4), (std::vector<float>{16, 16, 32, 48}));
    // A table of another variable keeps the input of the step before (here the raw values);
    // as the first step it reads the values processed so far.
    const int8_t other = AddTable({1, 2}, 0, 6);
    ex_->tbl_info[other].sen_raw = 0;
    ASSERT_EQ(Convert(1, {other}, {0}), 1);
    EXPECT_EQ(Out(4), (std::vector<float>{3, 3, 7, 9}));
    ex_->tbl_info[other].sen_raw = 1;
    ASSERT_EQ(Convert(1, {look, other}, {0, 0}), 1);
    EXPECT_EQ(Out(4), (std::vector<float>{3, 3, 7, 9}));
    // A look-up, then math function 4 (log10) in the same code.
    ASSERT_EQ(Convert(1, {look}, {40}), 1);
    EXPECT_EQ(Bits(out_[0]), Bits(static_cast<float>(std::log10(11.0))));
}

TEST_F(ConvertTest, BufferSteps) {
    const int8_t look = AddTable({5, 6, 7, 8}, 1, 0);
    const int8_t ones = AddTable({1, 1, 1, 1}, 1, 0);
    SensorValues({1, 2});
    // 1000 puts the table values into buffer 1; 2011 adds it into the values and applies exp.
    ASSERT_EQ(Convert(1, {look, look}, {1000, 2011}), 1);
    EXPECT_EQ(Bits(out_[0]), Bits(static_cast<float>(std::exp(double{1 + 6}))));
    EXPECT_EQ(Bits(out_[1]), Bits(static_cast<float>(std::exp(double{2 + 7}))));
    // 1001 adds the table values into buffer 1 as preset (+3.4e38).
    ASSERT_EQ(Convert(1, {look, look}, {1001, 2001}), 1);
    EXPECT_EQ(Bits(out_[0]), Bits(static_cast<float>(double{1} + double{kPreset} + 6)));
    // 3010 replaces buffer 3 by table values and applies exp; 30001 adds buffer 3 into the values.
    ASSERT_EQ(Convert(1, {look, look}, {3010, 30001}), 1);
    EXPECT_EQ(Bits(out_[0]), Bits(static_cast<float>(1.0 + static_cast<float>(std::exp(6.0)))));
    // Advanced steps only: buffers 1 and 3 are preset although no table step names them, so
    // the stale table values of the call before do not leak in.
    ASSERT_EQ(Convert(1, {ones, ones, ones}, {30001, 13001, 31001}), 1);
    EXPECT_EQ(Bits(out_[0]), Bits(static_cast<float>(1.0 + double{kPreset})));
    EXPECT_FALSE(ex_info_table.conv_buffers.empty());
    free_ex();
    EXPECT_TRUE(ex_info_table.conv_buffers.empty());
    EXPECT_TRUE(ex_info_table.conv_buffers.capacity() == 0);
}

TEST_F(ConvertTest, FillCheckOnTheRawWord) {
    const int8_t look = AddTable({10, 11, 12, 13}, 1, 0);
    SensorValues({1, 3, 2});
    ASSERT_EQ(Convert(1, {look}, {0}, 0, 0, 1, 3), 1);
    EXPECT_EQ(Out(3), (std::vector<float>{11, kFill, 12}));
    ASSERT_EQ(Convert(1, {look}, {0}, 0, 0, 0, 3), 1);
    EXPECT_EQ(Out(3), (std::vector<float>{11, 13, 12}));
}

TEST_F(ConvertTest, SweepRunningCount) {
    const int8_t by_step = AddTable({100, 101, 102, 103}, 1, 2);
    const int8_t by_raw = AddTable({0, 1, 2, 3}, 1, 0);
    d_->swp_data = {3, 1};
    d_->num_swp = 2;
    SensorValues({2, 2, 2});
    ASSERT_EQ(Convert(2, {}, {}), 1);
    EXPECT_EQ(Out(3), (std::vector<float>{3, 1, kUntouched}));
    ASSERT_EQ(Convert(2, {by_step}, {1}), 1);
    EXPECT_EQ(Out(3), (std::vector<float>{106, 102, kUntouched}));
    // A raw-sensor input makes the count the sensor values.
    ASSERT_EQ(Convert(2, {by_raw}, {0}), 1);
    EXPECT_EQ(Out(4), (std::vector<float>{2, 2, 2, kUntouched}));
}

TEST_F(ConvertTest, CalibrationSpreadByUse) {
    SensorValues({0, 0, 0, 0, 0});
    d_->cal_data = {10, 20, 30, 0xF};
    d_->cal_size = {3, 1};
    // Set 0: three values, each used for two sensor values.
    ASSERT_EQ(Convert(3, {}, {}, 0, 0), 1);
    EXPECT_EQ(Out(6), (std::vector<float>{10, 10, 20, 20, 30, kUntouched}));
    // Set 1: use 0 spreads its one (4-bit signed) value over every sensor value.
    ASSERT_EQ(Convert(3, {}, {}, 0, 1), 1);
    EXPECT_EQ(Out(6), (std::vector<float>{-1, -1, -1, -1, -1, kUntouched}));
    // A table of the first set (variable -1) converting that set: value for value, x^2.
    const int8_t of_set0 = AddTable({0, 0, 1}, 0, -1);
    ASSERT_EQ(Convert(3, {of_set0}, {0}, 0, 0), 1);
    EXPECT_EQ(Out(5), (std::vector<float>{100, 100, 400, 400, 900}));
    // The first set's table converting the second (one value, the first holds three): -118.
    EXPECT_EQ(Convert(3, {of_set0}, {0}, 0, 1), -118);
    // Raw-sensor and step inputs do not fit a calibration set.
    const int8_t raw_tbl = AddTable({1}, 1, 0);
    EXPECT_EQ(Convert(3, {raw_tbl}, {0}, 0, 0), -118);
    // Fill check on the raw calibration value.
    ASSERT_EQ(Convert(3, {}, {}, 0, 0, 1, 20), 1);
    EXPECT_EQ(Out(5), (std::vector<float>{10, 10, kFill, kFill, 30}));
}

TEST_F(ConvertTest, CalibrationSetLongerThanTheSensorValues) {
    SensorValues({0, 0});
    d_->cal_data = {1, 2, 3, 4, 5, 6, 7, 9};
    d_->cal_size = {7, 1};
    const int8_t of_set0 = AddTable({0, 1}, 0, -1);
    ASSERT_EQ(Convert(3, {of_set0}, {1}, 0, 0), 1);
    EXPECT_EQ(Out(3), (std::vector<float>{2, 2, kUntouched}));
}

TEST_F(ConvertTest, ModeData) {
    ModeTables();
    ASSERT_EQ(Convert(4, {}, {}, 1), 1);
    EXPECT_EQ(Out(2), (std::vector<float>{2, kUntouched}));
    ASSERT_EQ(Convert(4, {1}, {0}, 1), 1);
    EXPECT_EQ(Out(2), (std::vector<float>{102, kUntouched}));
    EXPECT_EQ(Convert(4, {0}, {0}, 1), -242);  // table 0 is no table of the mode
    EXPECT_EQ(Convert(4, {2}, {0}, 1), -32);
    EXPECT_EQ(Convert(4, {1}, {0}, 0), -242);  // status byte 0 has no mode tables
    EXPECT_EQ(Convert(4, {1}, {0}, 2), -241);
}

// A description with a sweep length of 0 still gives every intermediate buffer room for the one
// value of a mode chain.
TEST_F(ConvertTest, ModeChainThroughABufferWithSweepLengthZero) {
    ModeTables();
    ex_->swp_len = 0;
    ex_->max_packing = 0;
    std::vector<float>().swap(ex_info_table.conv_buffers);
    // Mode value 2 looked up into buffer 1 (102), then buffer 1 added to it: 2 + 102 = 104.
    const int8_t tables[] = {1, 1};
    const int32_t codes[] = {1000, 2001};
    float out = kUntouched;
    ASSERT_EQ(convert_to_units(7, "AB", 0, d_, 1, 4, 0, 2, tables, codes, &out, 0, 0), 1);
    EXPECT_EQ(out, 104.0f);
}

TEST_F(ConvertTest, QualityAnglesAndPotential) {
    const int8_t pot = AddTable({0, 2}, 0, 3);  // 2 x the potential
    SensorValues({0, 0, 0});
    d_->d_qual = -1;
    ASSERT_EQ(Convert(5, {}, {}), 1);
    EXPECT_EQ(Out(2), (std::vector<float>{-1.0f, kUntouched}));
    ASSERT_EQ(Convert(6, {}, {}), 1);
    EXPECT_EQ(Out(4), (std::vector<float>{kFill, kFill, kFill, kUntouched}));
    d_->pitch_angles = {10, 20};
    d_->num_pitch = 2;
    ASSERT_EQ(Convert(6, {}, {}), 1);
    EXPECT_EQ(Out(3), (std::vector<float>{10, 20, kUntouched}));
    d_->start_az = {1, 2};
    d_->stop_az = {3, 4};
    d_->num_angle = 2;
    ASSERT_EQ(Convert(7, {}, {}), 1);
    EXPECT_EQ(Out(3), (std::vector<float>{1, 2, kUntouched}));
    ASSERT_EQ(Convert(8, {}, {}), 1);
    EXPECT_EQ(Out(3), (std::vector<float>{3, 4, kUntouched}));
    // Potential: none gives fill per sensor value; present, the chain runs on its values.
    ASSERT_EQ(Convert(9, {pot}, {0}), 1);
    EXPECT_EQ(Out(4), (std::vector<float>{kFill, kFill, kFill, kUntouched}));
    d_->potential = {1.5f, -2};
    d_->num_pot = 2;
    ASSERT_EQ(Convert(9, {pot}, {0}), 1);
    EXPECT_EQ(Out(3), (std::vector<float>{3, -4, kUntouched}));
    // A sensor chain with a potential table reads the potential values.
    SensorValues({7, 7});
    ASSERT_EQ(Convert(1, {pot}, {1}), 1);
    EXPECT_EQ(Out(3), (std::vector<float>{10, 3, kUntouched}));
}

// Values unpacked from a data record written by the record writer, converted with a look-up and
// a polynomial.
TEST_F(ConvertTest, UnpackedRecord) {
    Shape shape;
    shape.swp_len = 8;
    shape.n_sensors = 2;
    OrveTest::TearDown();
    OrveTest::SetUp();
    ex_ = NewRecord(shape);
    ASSERT_NE(ex_, nullptr);
    ex_->d_type = {0, 1};
    ex_->tdw_len = {8, 8};
    ex_->combo_index = {-1, 0};
    ex_->sensor_combo.resize(1);
    ASSERT_EQ(create_data_structure(&d_), 1);
    std::vector<float> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<float>(i) * 0.5f;
    // Signed 8-bit data: the table expanded around its middle.
    const int8_t look = AddTable(table, 1, 0);
    ex_->sensor_combo[0].tbl_ptr[0] = 128;
    const int8_t poly = AddTable({1, 0.25f}, 0, 1);
    OrveSensorSet set;
    set.samples = {1, 2, 3, 0x80, 0xFF, 0x7F};
    ASSERT_EQ(LoadHeader(OrveHeader().Steps({0, 1, 2}).Sensors({0, 1}), d_), 1);
    ASSERT_EQ(LoadData(OrveDataRecord().AddSet(set).Bytes(shape.Layout())), 1);
    ex_->info->step_index = 0;
    ex_->info->set_index = 0;
    ex_->bit_offset = 0;
    ASSERT_EQ(fill_darray(1, 0, d_), 1);
    ASSERT_EQ(d_->num_sample, 3);
    ASSERT_EQ(Convert(1, {look, poly}, {0, 0}, 1), 1);
    // -128 -> table[0], -1 -> table[127], 127 -> table[255]; then 1 + x / 4.
    EXPECT_EQ(Out(4), (std::vector<float>{1, 1 + 63.5f / 4, 1 + 127.5f / 4, kUntouched}));
}

TEST_F(ConvertTest, CheckIdfDataMemoryGrowsForTheHeader) {
    EXPECT_EQ(check_idf_data_memory(99, "AB", 0, d_), -122);
    ex_->cal_set_info.elements = {3, 2};
    ex_->info->n_steps = 6;
    ex_->info->n_modes = 2;
    ASSERT_EQ(check_idf_data_memory(7, "AB", 0, d_), 1);
    EXPECT_GE(d_->sen_data.size(), 6u);
    EXPECT_GE(d_->start_az.size(), 6u);
    EXPECT_GE(d_->stop_az.size(), 6u);
    EXPECT_GE(d_->swp_data.size(), 6u);
    EXPECT_GE(d_->mode_data.size(), 2u);
    EXPECT_EQ(d_->num_modes, 2);
    EXPECT_EQ(d_->cal_size.size(), 2u);
    EXPECT_GE(d_->cal_data.size(), 5u);
    ex_->info->n_steps = 0;
    EXPECT_EQ(check_idf_data_memory(7, "AB", 0, d_), -56);
}

// Tables loaded from a VIDF for a signed and an unsigned 2-bit sensor, converted with a chain in
// the form the PIDF gives it (table numbers as bytes, operators as 32-bit codes).
class ConvertVidfTest : public orve_test::OrveVidfTest {};

TEST_F(ConvertVidfTest, TablesFromTheDescription) {
    VidfModel m;
    m.sensors = {{"S0", 1, 2, 0, 0, {}}, {"S1", 0, 2, 0, 0, {}}};
    m.swp_len = 4;
    m.smp_id = 3;
    auto numeric = [](int var, int format, std::vector<int32_t> values) {
        VidfTable t;
        t.var = var;
        t.format.assign(2, format);
        t.offset.assign(2, 0);
        t.values = std::move(values);
        t.ele_sz = static_cast<int32_t>(t.values.size());
        return t;
    };
    // Format 0 of the raw data: a look-up table of 2^width values, read whole.
    VidfTable look = numeric(0, 0, {10, 20, 30, 40});
    VidfTable line = numeric(0, 2, {1, 2});  // 1 + 2x, expanded over the raw range
    line.expand = 1;
    // Format 2 not expanded: two coefficients stored as float bits, 3 x the raw value.
    VidfTable triple = numeric(0, 2, {std::bit_cast<int32_t>(0.0f), std::bit_cast<int32_t>(3.0f)});
    m.tables = {look, line, triple};
    // Both sensors requested together, as a conversion requests every sensor of a data set: the
    // expanded table is built and looked up per signedness.
    EX_INFO *ex = Use(m);
    ASSERT_NE(ex, nullptr);
    ASSERT_EQ(ReadOnce(), 1);
    ex->sensor_flags.assign(ex->n_sensors, 1);
    const OrvePeriod &p = orve_test::kPeriod;
    ASSERT_EQ(ir_sensor_combo(p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec, p.ensec),
              1);
    EXPECT_EQ(ex->combo_index, (std::vector<int16_t>{0, 1}));
    IDF_DATA *d = nullptr;
    ASSERT_EQ(create_data_structure(&d), 1);
    d->sen_data = {2, 3, 0, 1};  // signed: -2, -1, 0, 1
    d->num_sample = 4;
    auto convert = [&](int16_t sensor, std::vector<uint8_t> tables, std::vector<uint32_t> opers) {
        std::vector<float> out(ex->swp_len, kUntouched);
        std::vector<int8_t> t(tables.begin(), tables.end());
        std::vector<int32_t> o(opers.begin(), opers.end());
        EXPECT_EQ(
            convert_to_units(7, "AB", 0, d, sensor, 1, 0, static_cast<int8_t>(t.size()), t.data(),
                             o.data(), out.data(), ex->fill_flag, static_cast<int32_t>(ex->fill)),
            1);
        return out;
    };
    // The expanded line looked up, times the polynomial of the raw value.
    EXPECT_EQ(convert(1, {1, 2}, {0, 3}), (std::vector<float>{30, 63, 0, 9}));
    EXPECT_EQ(convert(0, {1, 2}, {0, 3}), (std::vector<float>{18, 3, 0, 9}));
    EXPECT_EQ(convert(1, {0}, {0}), (std::vector<float>{30, 40, 10, 20}));
    // Signed indices below a table that was not expanded lie outside it.
    EXPECT_EQ(convert(0, {0}, {0}), (std::vector<float>{kFill, kFill, 10, 20}));
}

}  // namespace

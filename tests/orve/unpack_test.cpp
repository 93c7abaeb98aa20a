#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "orve/orve.h"
#include "orve_test_util.h"
#include "orve_writer.h"

namespace {

using orve_test::CalSet;
using orve_test::OrveTest;
using orve_test::Shape;
using pallasite::testing::OrveDataRecord;
using pallasite::testing::OrveHeader;
using pallasite::testing::OrveSensorSet;

class UnpackTest : public OrveTest {
  protected:
    // A current record holding one header and one data record, the cursor at its start.
    EX_INFO *Load(const Shape &shape, const OrveHeader &header, const OrveDataRecord &record,
                  uint16_t version = 0) {
        EX_INFO *ex = NewRecord(shape, version);
        EXPECT_EQ(LoadHeader(header, Data()), 1);
        EXPECT_EQ(LoadData(record.Bytes(shape.Layout())), 1);
        PTR_REC &p = *ex->info;
        p.step_index = 0;
        p.sensor_index = 0;
        p.set_index = 0;
        ex->bit_offset = 0;
        return ex;
    }
    IDF_DATA *Data() {
        if (d_ == nullptr) {
            EXPECT_EQ(create_data_structure(&d_), 1);
        }
        return d_;
    }
    std::vector<uint32_t> Values() const {
        return {d_->sen_data.begin(), d_->sen_data.begin() + d_->num_sample};
    }
    std::vector<uint32_t> Cal() const {
        return {d_->cal_data.begin(), d_->cal_data.begin() + d_->num_cal};
    }

    IDF_DATA *d_ = nullptr;
};

// The top d bits of a well-mixed word: a value that fills every bit position of width d.
uint32_t Pattern(int d, uint32_t k) {
    uint32_t v = 0x9E3779B9u * (k + 1);
    return d == 32 ? v : v >> (32 - d);
}

// Every data width from 1 to 32: the samples of the second sensor come back as written.
TEST_F(UnpackTest, EveryWidth) {
    for (int d = 1; d <= 32; ++d) {
        SCOPED_TRACE(testing::Message() << d << "-bit data");
        OrveResetForTesting();
        init_orve();
        d_ = nullptr;
        const Shape shape{.data_width = static_cast<uint8_t>(d), .data_len = 64, .n_sensors = 2};
        OrveSensorSet set;
        for (uint32_t k = 0; k < 10; ++k)
            set.samples.push_back(Pattern(d, k));
        Load(shape, OrveHeader().Steps({0, 1, 2, 3, 4}).Sensors({0, 1}),
             OrveDataRecord().AddSet(set));
        ASSERT_EQ(fill_darray(1, 0, Data()), 1);
        EXPECT_EQ(Values(), std::vector<uint32_t>(set.samples.begin() + 5, set.samples.end()));

        // From step 2 on, and a single step with `smp_id` 2.
        ex_info_table.current->info->step_index = 2;
        ASSERT_EQ(fill_darray(0, 0, Data()), 1);
        EXPECT_EQ(Values(),
                  std::vector<uint32_t>(set.samples.begin() + 2, set.samples.begin() + 5));
        ex_info_table.current->smp_id = 2;
        ASSERT_EQ(fill_darray(1, 0, Data()), 1);
        EXPECT_EQ(Values(), std::vector<uint32_t>{set.samples[7]});
    }
}

// 1-bit data, 10 steps: the second sensor's values are bits 10 to 19 of the set, most
// significant bit of each byte first.
TEST_F(UnpackTest, OneBitSamples) {
    const Shape shape{.data_width = 1, .data_len = 64, .n_sensors = 2};
    EX_INFO *ex = Load(shape, OrveHeader().Steps(std::vector<uint16_t>(10)).Sensors({0, 1}),
                       OrveDataRecord());
    const size_t p = ex->info->data_start;
    ex->data[p + 1] = 0x2A;  // bits 8-15: 0 0 1 0 1 0 1 0
    ex->data[p + 2] = 0xC1;  // bits 16-23: 1 1 0 0 0 0 0 1
    ASSERT_EQ(fill_darray(1, 0, Data()), 1);
    EXPECT_EQ(Values(), (std::vector<uint32_t>{1, 0, 1, 0, 1, 0, 1, 1, 0, 0}));
}

// 3-bit data sits in 4-bit slots whose top bit is ignored.
TEST_F(UnpackTest, ThreeBitSlots) {
    const Shape shape{.data_width = 3, .data_len = 64, .n_sensors = 1};
    EX_INFO *ex = Load(shape, OrveHeader().Steps({0, 1}), OrveDataRecord());
    ex->data[ex->info->data_start] = 0xFD;  // slots 1111 and 1101
    ASSERT_EQ(fill_darray(0, 0, Data()), 1);
    EXPECT_EQ(Values(), (std::vector<uint32_t>{7, 5}));
}

// Per-record arrays serve every sensor; per-sensor arrays are read from the sensor's own part.
TEST_F(UnpackTest, CalibrationArrays) {
    for (uint8_t width : {4, 16}) {
        SCOPED_TRACE(testing::Message() << int{width} << "-bit data");
        OrveResetForTesting();
        init_orve();
        d_ = nullptr;
        const Shape shape{.data_width = width,
                          .data_len = 96,
                          .n_sensors = 3,
                          .cal_sets = {{.use = 2},                             // array 1
                                       {.use = 4, .scope = 0, .target = 0},    // array 4
                                       {.use = 1, .scope = 0, .target = 1}}};  // array 3
        OrveSensorSet set;
        set.samples = std::vector<uint32_t>(12, 1);
        set.cal[0] = {11, 12};
        set.cal[2] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        set.cal[3] = {13, 14, 15};
        Load(shape, OrveHeader().Steps({0, 1, 2, 3}).Sensors({0, 1, 2}),
             OrveDataRecord().AddSet(set));
        ORVE_STATUS r = width < 8 ? fill_cal_bit(2, Data()) : fill_cal_byte(2, Data());
        ASSERT_EQ(r, 1);
        EXPECT_EQ(Cal(), (std::vector<uint32_t>{11, 12, 15, 9, 10, 11, 12}));
        EXPECT_EQ(d_->cal_size, (std::vector<uint16_t>{2, 1, 4}));
        ASSERT_EQ(fill_cal_byte(0, Data()), 1);
        EXPECT_EQ(Cal(), (std::vector<uint32_t>{11, 12, 13, 1, 2, 3, 4}));
    }
}

// Each sensor set's calibration arrays follow that set's own samples.
TEST_F(UnpackTest, SecondSetCalibration) {
    const Shape shape{.max_nss = 2, .data_len = 64, .n_sensors = 1, .cal_sets = {{.use = 2}}};
    EX_INFO *ex = Load(shape, OrveHeader().Steps({0, 1}),
                       OrveDataRecord()
                           .AddSet({.samples = {1, 2}, .cal = {{{3}}}})
                           .AddSet({.samples = {4, 5}, .cal = {{{6}}}}));
    ASSERT_EQ(fill_darray(0, 0, Data()), 1);
    EXPECT_EQ(Values(), (std::vector<uint32_t>{1, 2}));
    ASSERT_EQ(fill_cal_byte(0, Data()), 1);
    EXPECT_EQ(Cal(), std::vector<uint32_t>{3});

    reset_set();
    EXPECT_EQ(ex->bit_offset, 24u);
    ASSERT_EQ(chk_set_fits(), 1);
    ASSERT_EQ(fill_darray(0, 0, Data()), 1);
    EXPECT_EQ(Values(), (std::vector<uint32_t>{4, 5}));
    ASSERT_EQ(fill_cal_byte(0, Data()), 1);
    EXPECT_EQ(Cal(), std::vector<uint32_t>{6});
}

// Where a set's samples end inside a byte and calibration values follow, the set advance
// ((samples + calibration values) x width, rounded up) is shorter than the layout of the set
// itself; the next set starts where the advance puts it, and the writer puts it there too.
TEST_F(UnpackTest, SetAdvanceWithNarrowCalibration) {
    const Shape shape{
        .data_width = 4, .max_nss = 2, .data_len = 64, .n_sensors = 1, .cal_sets = {{.use = 1}}};
    OrveDataRecord record;
    record.AddSet({.samples = {9}, .cal = {{{0}}}}).AddSet({.samples = {7}, .cal = {{{0}}}});
    EX_INFO *ex = Load(shape, OrveHeader().Steps({0}), record);
    EXPECT_EQ(ex->info->sample_bytes, 1u);
    EXPECT_EQ(ex->info->cal_byte[0], 1u);
    reset_set();
    EXPECT_EQ(ex->bit_offset, 8u);
    EXPECT_EQ(ex->SetBase(), record.SetStart(shape.Layout(), 1));
    ASSERT_EQ(fill_darray(0, 0, Data()), 1);
    EXPECT_EQ(Values(), std::vector<uint32_t>{7});
}

TEST_F(UnpackTest, SpinAngles) {
    struct Case {
        const char *name;
        uint8_t sen_mode, phi_method;
        int32_t period;
        uint32_t word3;
        std::vector<float> start, stop;
    };
    // 1 sensor x 3 steps, S = 12 ms, base angle 10, start-of-spin offset 100 ms.
    const Case cases[] = {
        {"constants of the phi method", 3, 1, 1000, 0, {21, 21, 21}, {22, 22, 22}},
        {"no period: word 3 in hundredths",
         3,
         0,
         0,
         4550,
         {55.5f, 55.5f, 55.5f},
         {55.5f, 55.5f, 55.5f}},
        {"one angle per sample", 3, 0, 1000, 0, {46, 46, 46}, {50.32f, 50.32f, 50.32f}},
        {"negative period", 3, 0, -1000, 0, {334, 334, 334}, {329.68f, 329.68f, 329.68f}},
        {"one angle per step", 0, 0, 1000, 0, {46, 50.32f, 54.64f}, {50.32f, 54.64f, 58.96f}},
        {"many turns", 3, 0, 1, 0, {10, 10, 10}, {10, 10, 10}},
    };
    uint16_t version = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Shape shape{.sen_mode = c.sen_mode, .n_sensors = 1};
        EX_INFO *ex =
            Load(shape, OrveHeader().Times(10, 2, 0, 0).Steps({0, 1, 2}),
                 OrveDataRecord().Time(5000).SpinPeriod(c.period).Word3(c.word3), version++);
        ex->phi_method = c.phi_method;
        ex->const_slots = 6;
        ex->constants = {10, -1, -1, -1, 21, 22};
        ex->spin_time_off[0] = 100;
        time_comp();
        samp_time(3, 0, 0, 0);
        ASSERT_EQ(fill_aarray(1, 0, Data()), 1);
        ASSERT_EQ(d_->num_angle, 3);
        for (int s = 0; s < 3; ++s) {
            EXPECT_NEAR(d_->start_az[s], c.start[s], 1e-3) << "step " << s;
            EXPECT_NEAR(d_->stop_az[s], c.stop[s], 1e-3) << "step " << s;
        }
    }
}

TEST_F(UnpackTest, TensorValues) {
    const Shape shape{.header_format = 2, .smp_id = 3, .sen_mode = 3, .n_sensors = 1};
    EX_INFO *ex = Load(shape, OrveHeader().Tensor(2, {{0, 1}, {1, 2}, {1, 0}, {2, 0}}),
                       OrveDataRecord().AddSet({.samples = {7, 8, 9, 10}}));
    ex->tensor_rank = 2;
    ex->tensor_dims[0] = 2;
    ex->tensor_dims[1] = 3;
    ex->fill = 0xEE;
    TENSOR_DATA t;
    ASSERT_EQ(fill_tensor_darray(&t), 1);
    EXPECT_EQ(t.rank, 2);
    EXPECT_EQ(t.dims, (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(t.total, 6u);
    // The fourth element lies outside the first dimension and is not stored.
    EXPECT_EQ(t.data, (std::vector<uint32_t>{0xEE, 7, 0xEE, 9, 0xEE, 8}));
}

}  // namespace

// Shared set-up of the ORVE tests: a fresh library per test and a current record whose
// description fields (those the VIDF gives a data set) are set directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "describe/vidf_testing.h"
#include "orve/orve.h"
#include "orve/orve_testing.h"
#include "orve_writer.h"
#include "vidf_writer.h"

namespace orve_test {

// The description of the data sets the reading tests write to disk: two 8-bit unsigned
// sensors with the given time offsets, two steps per sweep in a sweep of four, every sensor of a
// record sampled over the same period (sen_mode 3), header times in milliseconds.
inline pallasite::testing::VidfModel TwoSensorModel(const pallasite::testing::OrveLayout &layout,
                                                    std::vector<int32_t> offsets = {0, 0}) {
    pallasite::testing::VidfModel m;
    m.sensors = {{"S0", 0, 8, 0, offsets[0], {}}, {"S1", 0, 8, 0, offsets[1], {}}};
    m.smp_id = 1;
    m.sen_mode = 3;
    m.da_method = 0;
    m.swp_len = 4;
    m.max_nss = layout.max_nss;
    m.data_len = static_cast<int32_t>(layout.data_len);
    m.header_format = 1;
    m.max_packing = 4;
    m.nano_defined = 0;
    m.phi_method = 0;
    m.data_lat_units = -3;
    m.swp_reset_units = -3;
    m.sen_reset_units = -3;
    return m;
}

// A calibration set of the description.
struct CalSet {
    int16_t use = 0;
    uint8_t scope = 1, target = 1;
};

// The description of a data set as the VIDF gives it.
struct Shape {
    uint8_t header_format = 1;
    uint8_t smp_id = 1;
    uint8_t sen_mode = 0;
    uint8_t da_method = 0;
    uint8_t data_width = 8;  // largest word length in bits
    int16_t max_nss = 1;
    uint32_t data_len = 64;
    bool nano = false;
    uint16_t swp_len = 16;
    int16_t max_packing = 16;
    uint16_t n_sensors = 4;
    int8_t time_units[3] = {-3, -3, -3};  // exponents of header times 2, 3, 4
    std::vector<CalSet> cal_sets = {};

    pallasite::testing::OrveLayout Layout() const {
        return {.max_nss = max_nss,
                .data_len = data_len,
                .nano = nano,
                .width = sample_width(data_width)};
    }
};

class OrveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        OrveResetForTesting();
        init_orve();
    }
    void TearDown() override { OrveResetForTesting(); }

    // Creates the record (key 7, "AB", version 0 unless given), makes it current and sets the
    // description fields and the data record positions as opening a data set does.
    EX_INFO *NewRecord(const Shape &s, uint16_t version = 0) {
        if (ir_locate_ex(7, "AB", version, 1) != 1)
            return nullptr;
        EX_INFO *ex = ex_info_table.current;
        ex->header_format = s.header_format;
        ex->smp_id = s.smp_id;
        ex->SetSenMode(s.sen_mode);
        ex->da_method = s.da_method;
        ex->data_width = s.data_width;
        ex->max_nss = s.max_nss;
        ex->nano_defined = s.nano ? 1 : 0;
        ex->swp_len = s.swp_len;
        ex->max_packing = s.max_packing;
        ex->n_sensors = s.n_sensors;
        ex->data_lat_units = s.time_units[0];
        ex->swp_reset_units = s.time_units[1];
        ex->sen_reset_units = s.time_units[2];
        ex->n_cal_sets = static_cast<uint8_t>(s.cal_sets.size());
        for (const CalSet &c : s.cal_sets) {
            ex->cal_set_info.use.push_back(static_cast<uint16_t>(c.use));
            ex->cal_set_info.scope.push_back(c.scope);
            ex->cal_set_info.target.push_back(c.target);
        }
        ex->time_off.assign(s.n_sensors, 0);
        ex->spin_time_off.assign(s.n_sensors, 0);
        ex->info->d_size = s.data_len;
        ex->data.assign(s.data_len, 0);
        EXPECT_EQ(assign_ptrs(0, 1), 1);
        return ex;
    }

    // Puts a header record into the current record's buffer and takes its fields.
    ORVE_STATUS LoadHeader(const pallasite::testing::OrveHeader &h, IDF_DATA *d = nullptr) {
        return LoadHeaderBytes(h.Bytes(), d);
    }
    ORVE_STATUS LoadHeaderBytes(const std::string &bytes, IDF_DATA *d = nullptr) {
        EX_INFO *ex = ex_info_table.current;
        ex->header.assign(bytes.begin(), bytes.end());
        ORVE_STATUS r = fix_ptrs(d);
        return r == 1 ? network(1, 0) : r;
    }

    // Puts a data record into the current record's buffer and takes its fields.
    ORVE_STATUS LoadData(const std::string &bytes) {
        EX_INFO *ex = ex_info_table.current;
        ex->data.assign(bytes.begin(), bytes.end());
        ex_info_table.record_read = 1;
        return network(0, 1);
    }
};

// Tests of data sets written to disk: a fresh VIDF table around each test and one IDF_DATA.
class OrveDiskTest : public OrveTest {
  protected:
    void SetUp() override {
        OrveTest::SetUp();
        ResetVIDFForTesting();
        ASSERT_EQ(create_data_structure(&d_), 1);
    }
    void TearDown() override {
        OrveTest::TearDown();
        ResetVIDFForTesting();
    }

    IDF_DATA *d_ = nullptr;
};

}  // namespace orve_test

// Unit conversion end to end: records read from a catalogued data set on disk, converted with the
// tables its VIDF describes through the chain its PIDF gives a sensor's unit, as the converter
// calls it (table numbers as bytes, operators as 32-bit codes).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "describe/pidf.h"
#include "describe/pidf_testing.h"
#include "describe/vidf_testing.h"
#include "orve/orve.h"
#include "orve_dataset.h"
#include "orve_test_util.h"
#include "pidf_writer.h"
#include "test_env.h"

namespace {

using pallasite::testing::OrveDataFile;
using pallasite::testing::OrveDataRecord;
using pallasite::testing::OrveDataSet;
using pallasite::testing::OrveHeader;
using pallasite::testing::OrveHeaderFile;
using pallasite::testing::OrveLayout;
using pallasite::testing::PidfWriter;
using pallasite::testing::ScopedEnv;
using pallasite::testing::TempDirectory;
using pallasite::testing::VidfModel;
using pallasite::testing::VidfTable;

constexpr OrveLayout kLayout{.max_nss = 1, .data_len = 32, .nano = false, .width = 8};
constexpr int32_t kUnit = 3;
constexpr uint32_t kSection = 1;  // sensors

// Sensor 0's stretch of the look-up table: entry i is (3i + 1) scaled by 10^1; sensor 1's
// stretch (offset 256): entry i is 1000 - i, scaled by 10^0.
int32_t Entry(int sensor, int i) {
    return sensor == 0 ? 3 * i + 1 : 1000 - i;
}

// Two 8-bit unsigned sensors, two values per sample. Table 0: a look-up table of the raw values
// read whole (format 0), one stretch per sensor, one exponent per sensor. Table 1: the
// polynomial 0.5 + 2x + 0.25x^2 of the values looked up (three coefficients stored as float
// bits, not expanded).
VidfModel Model() {
    VidfModel m = orve_test::TwoSensorModel(kLayout);

    VidfTable look;
    look.var = 0;
    look.format = {0, 0};
    look.offset = {0, 256};
    look.sca_sz = -2;
    look.scale = {1, 0};
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 256; ++i)
            look.values.push_back(Entry(s, i));
    look.ele_sz = static_cast<int32_t>(look.values.size());

    VidfTable poly;
    poly.var = 1;
    poly.format = {3, 3};
    poly.offset = {0, 0};
    poly.values = {std::bit_cast<int32_t>(0.5f), std::bit_cast<int32_t>(2.0f),
                   std::bit_cast<int32_t>(0.25f)};
    poly.ele_sz = 3;
    m.tables = {look, poly};
    return m;
}

// Raw value j of sensor s in record r.
uint32_t Raw(int r, int s, int j) {
    return static_cast<uint32_t>(10 * r + 4 * s + j + (s == 1 ? 200 : 0));
}

// The expected physical value of a raw value, by hand: look-up, then the polynomial.
float Expected(int s, uint32_t raw) {
    const double x =
        s == 0 ? 10.0 * Entry(0, static_cast<int>(raw)) : Entry(1, static_cast<int>(raw));
    return static_cast<float>(0.5 + 2.0 * x + 0.25 * x * x);
}

class ConvertEndToEndTest : public orve_test::OrveTest {
  protected:
    void SetUp() override {
        OrveTest::SetUp();
        ResetVIDFForTesting();
        PidfResetForTesting();
        ASSERT_EQ(create_data_structure(&d_), 1);
    }
    void TearDown() override {
        OrveTest::TearDown();
        ResetVIDFForTesting();
        PidfResetForTesting();
    }

    // The chain of the sensor's unit as the PIDF gives it.
    void Chain(uint32_t key, int16_t sensor, std::vector<int8_t> *tables,
               std::vector<int32_t> *codes) {
        uint8_t n = 0;
        uint8_t t[8] = {};
        uint32_t o[8] = {};
        ASSERT_EQ(get_app_oper(key, "", kSection, sensor, kUnit, &n, t, o), 1);
        ASSERT_EQ(n, 2);
        tables->clear();
        codes->clear();
        for (uint8_t i = 0; i < n; ++i) {
            tables->push_back(static_cast<int8_t>(t[i]));
            codes->push_back(static_cast<int32_t>(o[i]));
        }
    }

    TempDirectory home_;
    ScopedEnv home_env_{"HOME", home_.path()};
    IDF_DATA *d_ = nullptr;
};

TEST_F(ConvertEndToEndTest, ReadRecordsConvertThroughTheUnitsChain) {
    // The first values of each sensor worked out on paper: sensor 0 raw 0 and 1 look up 10 and
    // 40; sensor 1 raw 204 looks up 796.
    EXPECT_EQ(Expected(0, 0), 45.5f);        // 0.5 + 20 + 25
    EXPECT_EQ(Expected(0, 1), 480.5f);       // 0.5 + 80 + 400
    EXPECT_EQ(Expected(1, 204), 159996.5f);  // 0.5 + 1592 + 158404

    OrveDataSet set(Model(), kLayout);
    // Two files of two records each; every record holds both sensors.
    for (int file = 0; file < 2; ++file) {
        OrveHeaderFile headers;
        OrveDataFile data(kLayout);
        OrveHeader h;
        h.Year(2001).Day(10).Times(1000, 0, 0, 0).Steps({3, 5}).Sensors({0, 1}).Quality({7, 8});
        const uint32_t hi = headers.Add(h);
        const int first = 3600000 + 60000 * file;
        for (int i = 0; i < 2; ++i) {
            const int r = 2 * file + i;
            OrveDataRecord rec;
            rec.Time(static_cast<uint32_t>(first + 2000 * i))
                .Offsets({hi})
                .AddSet({.samples = {Raw(r, 0, 0), Raw(r, 0, 1), Raw(r, 1, 0), Raw(r, 1, 1)}});
            data.Add(rec);
        }
        data.Add(OrveDataRecord::NextFile());
        set.AddFile({2001, 10, first}, {2001, 10, first + 3000}, headers, data);
    }
    // Both sensors name unit 3: look-up (table 0, code 0), then the polynomial replacing the
    // values (table 1, code 0).
    PidfWriter pidf("ABC");
    pidf.AddUnit(kUnit, {.tables = {0, 1}, .operators = {0, 0}});
    pidf.AddSensor({.name = "S0", .units = {kUnit}});
    pidf.AddSensor({.name = "S1", .units = {kUnit}});
    pidf.Write(home_.path() + "/SCF/ABC.pidf.v2");

    const uint32_t key = set.key();
    uint16_t version = 0;
    get_vnum(&version);
    ASSERT_EQ(file_open(key, "", version, 2001, 10, 3600, 0, 2001, 10, 3700, 0, 0), 1);
    ASSERT_EQ(file_pos(key, "", version, d_, 2001, 10, 3600, 0, 2001, 10, 3700, 0), 1);

    std::vector<int8_t> tables;
    std::vector<int32_t> codes;
    int converted = 0;
    for (int r = 0; r < 4; ++r) {
        for (int16_t s = 0; s < 2; ++s) {
            SCOPED_TRACE(testing::Message() << "record " << r << " sensor " << s);
            const ORVE_STATUS status = read_drec(key, "", version, d_, s, s == 1, 0);
            ASSERT_EQ(status, s == 1 && r % 2 == 1 ? ORVE_NEXT_FILE : 1);
            ASSERT_EQ(d_->num_sample, 2);
            ASSERT_EQ(d_->sen_data[0], Raw(r, s, 0));
            ASSERT_EQ(d_->sen_data[1], Raw(r, s, 1));
            ASSERT_NO_FATAL_FAILURE(Chain(key, s, &tables, &codes));
            std::vector<float> out(4, -7.0f);
            ASSERT_EQ(
                convert_to_units(key, "", version, d_, s, 1, 0, static_cast<int8_t>(tables.size()),
                                 tables.data(), codes.data(), out.data(), 0, 0),
                1);
            EXPECT_EQ(out, (std::vector<float>{Expected(s, Raw(r, s, 0)), Expected(s, Raw(r, s, 1)),
                                               -7.0f, -7.0f}));
            ++converted;
        }
        if (r == 1) {
            uint16_t y = 0, day = 0;
            uint32_t sec = 0, nsec = 0;
            ASSERT_EQ(next_file_start_time(key, "", version, 0, &y, &day, &sec, &nsec), 1);
            ASSERT_EQ(
                reset_experiment_info(key, "", version, 2001, 10, sec, nsec, 2001, 10, 3700, 0), 1);
            ASSERT_EQ(file_pos(key, "", version, d_, 2001, 10, static_cast<int32_t>(sec), nsec,
                               2001, 10, 3700, 0),
                      1);
        }
    }
    EXPECT_EQ(converted, 8);
}

}  // namespace

// A new data item's attributes from the source's PIDF.
#include <gtest/gtest.h>

#include "convert/att_data.h"
#include "pidf_fixture.h"

namespace pallasite::testing {
namespace {

class AttDataPidfTest : public PidfFixture {
  protected:
    // Sensors 0 and 2 in group 0, sensor 1 in group 1; units 3 and 5; sensor 0 has a scan of
    // two units.
    PidfWriter Writer(int32_t dataTypeMask, int32_t instrumentDep) {
        PidfWriter w("ABC");
        w.Float("version", 2.0f).Int("data_type_mask", dataTypeMask);
        w.AddUnit(3, {}).AddUnit(5, {});
        w.AddSensor({.group = 0, .units = {3, 5}, .scan_block = 0});
        w.AddSensor({.group = 1, .units = {3}});
        w.AddSensor({.group = 0, .units = {5}});
        w.AddScan({{.units_index = 3}, {.units_index = 5}});
        w.AddGroup("g0").AddGroup("g1");
        w.Int("instrument_dep", instrumentDep);
        return w;
    }
};

TEST_F(AttDataPidfTest, NewItemTakesFirstSensorLastUnitsAndOfferedKinds) {
    Writer(64 + 2, 0).Write(HomeCopy());
    Att_Data a;
    a.setSlope(4.0f);
    a.setOverridePotential(1);
    a.setLowerCutoff(1.0f);
    ASSERT_EQ(a.initFromPidf(key_), 1);
    EXPECT_EQ(a.sensorGroup(), 1);
    EXPECT_EQ(a.sensorComponent(), 1);
    EXPECT_EQ(a.sensorNumber(), 0);
    EXPECT_EQ(a.dataUnit(), 2);
    EXPECT_EQ(a.dataUnitId(), 5u);
    EXPECT_EQ(a.scanUnit(), -1);  // bit 0x1 of instrument_dep clear: no scan
    EXPECT_EQ(a.scanUnitId(), 0xffffffffu);
    EXPECT_EQ(a.ancillaryData(), 0x11);
    EXPECT_EQ(a.typesMask(), 0x11);
    EXPECT_EQ(a.lowerCutoff(), -3e38f);
    EXPECT_EQ(a.overridePotential(), 0);
    EXPECT_EQ(a.slope(), 4.0f);  // left as it was
}

TEST_F(AttDataPidfTest, KindBitsAndScanUnits) {
    // Every offered PIDF bit maps to its kind; data quality (1) and sensor (0x10) to none.
    Writer(0xff, 1).Write(HomeCopy());
    Att_Data a;
    ASSERT_EQ(a.initFromPidf(key_), 1);
    EXPECT_EQ(a.ancillaryData(), 0x3f);
    EXPECT_EQ(a.typesMask(), 0x3f);
    EXPECT_EQ(a.scanUnit(), 2);
    EXPECT_EQ(a.scanUnitId(), 5u);
    std::vector<int32_t> units;
    int32_t section = 0, sensor = 0;
    ASSERT_EQ(a.dataUnitList(&units, key_, &section, &sensor), 1);
    EXPECT_EQ(section, 1);
    EXPECT_EQ(sensor, 0);
    EXPECT_EQ(units, (std::vector<int32_t>{3, 5}));
}

TEST_F(AttDataPidfTest, LookupSensorChecksTheMember) {
    Writer(0, 0).Write(HomeCopy());
    struct Case {
        int group, component, status, sensor;
    };
    const Case cases[] = {
        {0, 0, 1, 0},      {0, 1, 1, 2},
        {1, 0, 1, 1},      {0, 2, -557, -1},  // past the group's members
        {0, -1, -557, -1},                    // negative member index
        {5, 0, -557, -1},                     // a group without members
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.group << "/" << c.component);
        int32_t sensor = 77;
        EXPECT_EQ(Att_Data::lookupSensor(key_, c.group, c.component, &sensor), c.status);
        EXPECT_EQ(sensor, c.sensor);
    }
}

TEST_F(AttDataPidfTest, FailureAfterTheSensorKeepsWhatWasSet) {
    // No data_type_mask: the last query fails after the sensor and its units were set.
    PidfWriter w("ABC");
    w.Float("version", 2.0f).AddUnit(3, {});
    w.AddSensor({.group = 0, .units = {3}});
    w.AddGroup("g0").Int("instrument_dep", 0);
    w.Write(HomeCopy());
    Att_Data a;
    const int status = a.initFromPidf(key_);
    EXPECT_LT(status, 0);
    EXPECT_EQ(a.sensorGroup(), 1);
    EXPECT_EQ(a.sensorNumber(), 0);
    EXPECT_EQ(a.dataUnitId(), 3u);
    // Without any PIDF the first query fails and the sensor stays unset.
    PidfResetForTesting();
    std::remove(HomeCopy().c_str());
    Att_Data none;
    EXPECT_LT(none.initFromPidf(key_), 0);
    EXPECT_EQ(none.sensorNumber(), -1);
}

}  // namespace
}  // namespace pallasite::testing

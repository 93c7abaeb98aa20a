// The attributes of one data item: which PIDF sensor it is (group and component), the units
// its values and its scan are converted to, the cut-offs of its values, the kinds of companion
// data that go with it, and an optional straight line in place of the spacecraft-potential
// polynomial. Every field has a one-line getter and setter; the setters store unchecked.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

class PlxReader;

// Bits of ancillaryData (kinds chosen) and typesMask (kinds the sensor offers).
enum AncillaryKind : int8_t {
    kAncillaryStartAzimuth = 0x01,
    kAncillaryStopAzimuth = 0x02,
    kAncillaryPitchAngle = 0x04,
    kAncillaryCalibration = 0x08,
    kAncillaryMode = 0x10,
    kAncillaryScan = 0x20,
};

// Defaults of the cut-offs (the single-precision values nearest to -3e38 and 3e38).
inline constexpr float kDefaultLowerCutoff = -3e38f;
inline constexpr float kDefaultUpperCutoff = 3e38f;

class Att_Data {
  public:
    Att_Data() = default;

    int16_t sensorGroup() const { return _sensorGroup; }
    int16_t sensorComponent() const { return _sensorComponent; }
    int16_t sensorNumber() const { return _sensorNumber; }
    int16_t dataUnit() const { return _dataUnit; }
    uint32_t dataUnitId() const { return _dataUnitId; }
    int16_t scanUnit() const { return _scanUnit; }
    uint32_t scanUnitId() const { return _scanUnitId; }
    float lowerCutoff() const { return _lowerCutoff; }
    float upperCutoff() const { return _upperCutoff; }
    int8_t ancillaryData() const { return _ancillaryData; }
    uint8_t scanUnitChanged() const { return _scanUnitChanged; }
    uint8_t sensorChanged() const { return _sensorChanged; }
    int8_t typesMask() const { return _typesMask; }
    int8_t overridePotential() const { return _overridePotential; }
    float slope() const { return _slope; }
    float intercept() const { return _intercept; }

    void setSensorGroup(int16_t v) { _sensorGroup = v; }
    void setSensorComponent(int16_t v) { _sensorComponent = v; }
    void setSensorNumber(int16_t v) { _sensorNumber = v; }
    void setDataUnit(int16_t v) { _dataUnit = v; }
    void setDataUnitId(uint32_t v) { _dataUnitId = v; }
    void setScanUnit(int16_t v) { _scanUnit = v; }
    void setScanUnitId(uint32_t v) { _scanUnitId = v; }
    void setLowerCutoff(float v) { _lowerCutoff = v; }
    void setUpperCutoff(float v) { _upperCutoff = v; }
    void setAncillaryData(int8_t v) { _ancillaryData = v; }
    void setScanUnitChanged(uint8_t v) { _scanUnitChanged = v; }
    void setSensorChanged(uint8_t v) { _sensorChanged = v; }
    void setTypesMask(int8_t v) { _typesMask = v; }
    void setOverridePotential(int8_t v) { _overridePotential = v; }
    void setSlope(float v) { _slope = v; }
    void setIntercept(float v) { _intercept = v; }

    // The attribute block of the document file ("DATA_ATTRIBUTES_V3" ... "END_ATTRIBUTES"),
    // indented by `depth` blanks (entries by depth + 3).
    void write(FILE *stream, uint16_t depth) const;
    // Reads an attribute block of any version; false (the reader holds "file:line: what") on a
    // missing, misplaced or malformed line. Fields are set only as their lines are read.
    bool read(PlxReader &in);

    // The PIDF sensor number of member `componentIndex` (0-based) of group `groupIndex`
    // (0-based): 1, or the PIDF status (-557 when the group has no such member). *sensor is -1
    // unless 1 is returned.
    static int lookupSensor(uint32_t dataKey, int groupIndex, int componentIndex, int32_t *sensor);
    // The data-unit numbers of the item's PIDF sensor: 1 with the list (never empty), or the
    // PIDF status. *section := 1 (sensor) and *sensor := sensorNumber.
    int dataUnitList(std::vector<int32_t> *units, uint32_t dataKey, int32_t *section,
                     int32_t *sensor) const;
    // The scan-unit numbers of the item's PIDF sensor: 1 with the list, or the PIDF status.
    int scanUnitList(std::vector<int32_t> *units, uint32_t dataKey) const;
    // A new item from the PIDF: group 1, component 1, its sensor, the last data unit, the last
    // scan unit (or -1 without a scan), every companion kind the source offers chosen, default
    // cut-offs, no override. 1, or the first failing PIDF status (fields set so far stay).
    int initFromPidf(uint32_t dataKey);

  private:
    int16_t _sensorGroup = 0;
    int16_t _sensorComponent = 0;
    int16_t _sensorNumber = -1;
    int16_t _dataUnit = 0;
    uint32_t _dataUnitId = 0;
    int16_t _scanUnit = 0;
    uint32_t _scanUnitId = 0;
    float _lowerCutoff = kDefaultLowerCutoff;
    float _upperCutoff = kDefaultUpperCutoff;
    int8_t _ancillaryData = 0;
    uint8_t _scanUnitChanged = 0;
    uint8_t _sensorChanged = 0;
    int8_t _typesMask = 0;
    int8_t _overridePotential = 0;
    float _slope = 1.0f;
    float _intercept = 0.0f;
};

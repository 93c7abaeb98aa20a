/*
 * Reads and writes the attribute block of one data item, and fills a new item from the PIDF.
 * initFromPidf chains the PIDF lookups in a fixed order: the first member of the first group, that
 * sensor's data units, the instrument dependency that decides whether a scan unit exists, then the
 * offered data types, each step stopping at the first failing status. read accepts blocks of any
 * version and fills in what older versions left implicit. write always emits the version-3 form.
 */
#include "convert/att_data.h"

#include <cstdint>

#include "convert/plx_file.h"
#include "describe/pidf.h"

namespace {

// PIDF sections and items that the item attributes ask for.
constexpr uint32_t kSectionSensor = 1;
constexpr uint32_t kSectionGroups = 101;
constexpr uint32_t kSectionDependency = 112;
// All bits set: the -1 section as an unsigned number.
constexpr uint32_t kSectionTop = static_cast<uint32_t>(-1);
constexpr uint32_t kItemDataTypeMask = 7;
constexpr uint32_t kItemGroupSize = 26;
constexpr uint32_t kItemInstrumentDep = 27;
constexpr uint32_t kInstrumentDepScan = 0x1;
// Returned by lookupSensor when the component index is outside the group's count or its number
// list.
constexpr int kInvalidSensor = -557;  // the group has no such member

// PIDF data_type_mask bits and the companion kinds they offer.
struct KindBit {
    int32_t pidf;
    int8_t kind;
};
// Maps PIDF mask bits to AncillaryKind bits; for example, an offered mask of 66 (64 | 2) gives
// StartAzimuth | Mode = 0x11.
constexpr KindBit kKindBits[] = {
    {64, kAncillaryStartAzimuth}, {128, kAncillaryStopAzimuth}, {32, kAncillaryPitchAngle},
    {4, kAncillaryCalibration},   {2, kAncillaryMode},          {8, kAncillaryScan},
};

}  // namespace

void Att_Data::write(FILE *stream, uint16_t depth) const {
    const int d = depth;
    // Entries sit three blanks deeper than the block words; "%*s" with "" prints exactly that many
    // blanks.
    const int e = depth + 3;
    std::fprintf(stream, "%*sDATA_ATTRIBUTES_V3\n", d, "");
    std::fprintf(stream, "%*sSENSOR_GROUP %d\n", e, "", _sensorGroup);
    std::fprintf(stream, "%*sSENSOR_COMPONENT %d\n", e, "", _sensorComponent);
    std::fprintf(stream, "%*sPIDF_SENSOR %d\n", e, "", _sensorNumber);
    std::fprintf(stream, "%*sDATA_UNIT %d\n", e, "", _dataUnit);
    std::fprintf(stream, "%*sSCAN_UNIT %d\n", e, "", _scanUnit);
    // The floats are widened for printf; "%.2e" keeps three significant digits, so the default
    // lower cut-off prints as -3.00e+38.
    std::fprintf(stream, "%*sLOWER_CUTOFF %.2e\n", e, "", static_cast<double>(_lowerCutoff));
    std::fprintf(stream, "%*sUPPER_CUTOFF %.2e\n", e, "", static_cast<double>(_upperCutoff));
    std::fprintf(stream, "%*sANCILLARY_DATA %d\n", e, "", _ancillaryData);
    std::fprintf(stream, "%*sTYPES_MASK %d\n", e, "", _typesMask);
    std::fprintf(stream, "%*sOVERRIDE_POTENTIAL %d\n", e, "", _overridePotential);
    std::fprintf(stream, "%*sSLOPE %.2e\n", e, "", static_cast<double>(_slope));
    std::fprintf(stream, "%*sINTERCEPT %.2e\n", e, "", static_cast<double>(_intercept));
    std::fprintf(stream, "%*sEND_ATTRIBUTES\n", d, "");
}

int Att_Data::lookupSensor(uint32_t dataKey, int groupIndex, int componentIndex, int32_t *sensor) {
    *sensor = -1;
    int32_t members = 0;
    // The member count comes from the groups section; the sensor numbers come from the sensor
    // section.
    int status = PidfReadInt(dataKey, kSectionGroups, groupIndex, -1, kItemGroupSize, &members);
    if (status != PIDF_OK)
        return status;
    std::vector<int32_t> numbers;
    status = PidfReadInts(dataKey, kSectionSensor, groupIndex, -1, PIDF_GROUP_PIDF_NUMS, &numbers);
    if (status != PIDF_OK)
        return status;
    // Only a member that both the group's count and its list hold is taken.
    if (componentIndex < 0 || componentIndex >= members ||
        static_cast<size_t>(componentIndex) >= numbers.size())
        return kInvalidSensor;
    *sensor = numbers[static_cast<size_t>(componentIndex)];
    return PIDF_OK;
}

int Att_Data::dataUnitList(std::vector<int32_t> *units, uint32_t dataKey, int32_t *section,
                           int32_t *sensor) const {
    *section = static_cast<int32_t>(kSectionSensor);
    *sensor = _sensorNumber;
    return PidfUnitNumbers(dataKey, kSectionSensor, _sensorNumber, units);
}

int Att_Data::scanUnitList(std::vector<int32_t> *units, uint32_t dataKey) const {
    return PidfScanUnitNumbers(dataKey, _sensorNumber, units);
}

int Att_Data::initFromPidf(uint32_t dataKey) {
    _sensorGroup = 1;
    _sensorComponent = 1;
    int32_t sensor = -1;
    // The stored group and component are 1-based (1, 1), while the lookup takes 0-based indexes
    // (0, 0); both name the first member. The sensor is stored even on failure, so it is then -1.
    int status = lookupSensor(dataKey, 0, 0, &sensor);
    _sensorNumber = static_cast<int16_t>(sensor);
    if (status != PIDF_OK)
        return status;

    std::vector<int32_t> units;
    int32_t section = 0, unitSensor = 0;
    status = dataUnitList(&units, dataKey, &section, &unitSensor);
    if (status != PIDF_OK)
        return status;
    // The unit field holds the number of units, and the id holds the last unit's number; for
    // example, units {3, 7, 9} give 3 and 9.
    _dataUnit = static_cast<int16_t>(units.size());
    _dataUnitId = static_cast<uint32_t>(units.back());

    int32_t dependency = 0;
    status = PidfReadInt(dataKey, kSectionDependency, -1, -1, kItemInstrumentDep, &dependency);
    if (status != PIDF_OK)
        return status;
    // A scan exists only when bit 0x1 of the instrument dependency is set; otherwise the unit and
    // its id are both -1.
    if (dependency & kInstrumentDepScan) {
        std::vector<int32_t> scans;
        status = scanUnitList(&scans, dataKey);
        if (status != PIDF_OK)
            return status;
        _scanUnit = static_cast<int16_t>(scans.size());
        _scanUnitId = static_cast<uint32_t>(scans.back());
    } else {
        _scanUnit = -1;
        _scanUnitId = static_cast<uint32_t>(-1);
    }

    int32_t offered = 0;
    status = PidfReadInt(dataKey, kSectionTop, -1, -1, kItemDataTypeMask, &offered);
    if (status != PIDF_OK)
        return status;
    int8_t kinds = 0;
    for (const KindBit &bit : kKindBits)
        if (offered & bit.pidf)
            kinds = static_cast<int8_t>(kinds | bit.kind);
    _ancillaryData = kinds;
    // Every offered kind is also chosen.
    _typesMask = kinds;

    _lowerCutoff = kDefaultLowerCutoff;
    _upperCutoff = kDefaultUpperCutoff;
    _overridePotential = 0;
    return PIDF_OK;
}

bool Att_Data::read(PlxReader &in) {
    int version = 0;
    // The fields are read in a fixed order; the first entry that fails returns false, and the
    // fields read before it keep their new values.
    if (!in.blockStart("DATA_ATTRIBUTES", &version))
        return false;
    if (!in.shortEntry("SENSOR_GROUP", &_sensorGroup) ||
        !in.shortEntry("SENSOR_COMPONENT", &_sensorComponent) ||
        !in.shortEntry("PIDF_SENSOR", &_sensorNumber) || !in.shortEntry("DATA_UNIT", &_dataUnit) ||
        !in.shortEntry("SCAN_UNIT", &_scanUnit) || !in.floatEntry("LOWER_CUTOFF", &_lowerCutoff) ||
        !in.floatEntry("UPPER_CUTOFF", &_upperCutoff) ||
        !in.byteEntry("ANCILLARY_DATA", &_ancillaryData) ||
        !in.byteEntry("TYPES_MASK", &_typesMask))
        return false;

    // Sets the kind in both the offered and the chosen mask.
    const auto addKind = [this](int8_t kind) {
        _typesMask = static_cast<int8_t>(_typesMask | kind);
        _ancillaryData = static_cast<int8_t>(_ancillaryData | kind);
    };
    // A negative version marks the oldest block.
    if (version < 0) {
        // The oldest block: no potential override; mode data, and scan data for a sensor with
        // a scan, were always offered and chosen.
        _overridePotential = 0;
        _slope = 1.0f;
        _intercept = 0.0f;
        addKind(kAncillaryMode);
        if (_scanUnit >= 0)
            addKind(kAncillaryScan);
    } else {
        // Only versions 0 to 3 carry the override, slope and intercept lines.
        if (version <= 3) {
            if (!in.byteEntry("OVERRIDE_POTENTIAL", &_overridePotential) ||
                !in.floatEntry("SLOPE", &_slope) || !in.floatEntry("INTERCEPT", &_intercept))
                return false;
        }
        if (version == 1)
            addKind(kAncillaryMode);
        // For example, version 2 with a scan unit of 0 gains Scan but not Mode, while version 1
        // with a scan gains both.
        if (version < 3 && _scanUnit >= 0)
            addKind(kAncillaryScan);
    }
    // The block must close with its end word.
    return in.endWord("END_ATTRIBUTES");
}

// Test support: PIDF version 2 files made from a small description.
//
//   PidfWriter w("ABC");                          // block "v2_ABC"
//   w.AddUnit(3, {.long_description = "counts", .tables = {1}, .operators = {2}});
//   w.AddSensor({.name = "S0", .component = "X", .group = 1, .units = {3}});
//   w.AddGroup("ions");
//   w.Int("data_type_mask", 0x10);               // any member by its dotted path
//   w.Write(home + "/SCF/ABC.pidf.v2");
//
// The Add* helpers number their entries in order (Sensor0, Sensor1, ...) and the counts
// ("num_sensors", "num_scan", "num_cals", "num_modes", "num_units", "num_groups" with
// "group_name") are written for every kind that has entries, unless Counts(false).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desc_writer.h"

namespace pallasite::testing {

// A 50-character text, longer than any text answer of the reader.
inline const std::string kPidfSampleLongText = "0123456789012345678901234567890123456789ABCDEFGHIJ";

struct PidfUnitDesc {
    float min = 0.0f;
    float max = 100.0f;
    int32_t scaling = 0;
    std::string short_description = "short";
    std::string long_description = "long";
    std::string label = "label";
    int32_t id = 0;
    std::vector<int32_t> tables = {};     // "tbl_app_flag"; "num_tables" is their number
    std::vector<int32_t> operators = {};  // "tbl_app_oper"
};

struct PidfSensorDesc {
    int32_t pidf_num = -1;  // -1: the sensor's index
    int32_t vidf_num = -1;  // -1: the sensor's index
    std::string name = "sensor";
    std::string component = "component";
    int32_t group = 0;
    int32_t display = 1;
    std::vector<int32_t> units = {};
    std::optional<int32_t> scan_block = {};
    char source = 0;                // 0: no "source"
    std::string scf_filename = {};  // "": none
};

struct PidfScanUnitDesc {
    int32_t units_index = 0;
    std::optional<int32_t> var_units = {};
    std::optional<int32_t> var_units_ub = {};
    char spacing = 'F';
    std::optional<char> bin_location = {};
    std::optional<int32_t> scan_scf_sensor = {};
};

struct PidfCalSetDesc {
    int32_t pidf_num = -1;  // -1: the set's index
    int32_t vidf_num = -1;
    std::string name = "cal";
    std::string short_name = "c";
    std::vector<int32_t> sensors = {};  // "cal_based_on_sensor"; "number_cal_sensors" their number
    std::vector<int32_t> units = {};
    char source = 0;  // 0: no "source"
};

struct PidfModeDesc {
    int32_t pidf_num = -1;  // -1: the mode's index
    int32_t vidf_num = -1;
    std::string name = "mode";
    std::string short_name = "m";
    std::vector<int32_t> units = {};
};

// Members by dotted path: "num_sensors", "Sensor0.name", "Scan1.ScanUnit0.spacing" (Int, Ints,
// Float, Floats, String, Strings, Char, Raw).
class PidfWriter : public DescWriter<PidfWriter> {
  public:
    explicit PidfWriter(std::string vinst) : vinst_(std::move(vinst)) {}

    // Entries, numbered in the order they are added; units by their own number.
    PidfWriter &AddSensor(const PidfSensorDesc &sensor);
    PidfWriter &AddScan(const std::vector<PidfScanUnitDesc> &units);
    PidfWriter &AddCalSet(const PidfCalSetDesc &set);
    PidfWriter &AddMode(const PidfModeDesc &mode);
    PidfWriter &AddUnit(int32_t number, const PidfUnitDesc &unit);
    PidfWriter &AddGroup(const std::string &name);
    PidfWriter &Counts(bool write);

    std::string Text() const;
    void Write(const std::string &file) const;

    // The instrument "ABC" of the PIDF tests: three sensors in groups 1, 2, 1; two scans; two
    // calibration sets; two modes; units 3 and 5 (unit 5 described by kPidfSampleLongText); every
    // section with some member.
    static PidfWriter Sample();

  private:
    std::string vinst_ = {};
    int sensors_ = 0, scans_ = 0, cals_ = 0, modes_ = 0, units_ = 0;
    std::vector<std::string> groups_;
    bool counts_ = true;
};

}  // namespace pallasite::testing

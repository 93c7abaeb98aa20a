// Test support: VIDF files made from a description.
//
// VidfTextWriter writes a text-format file from dotted member paths:
//   VidfTextWriter w;
//   w.Int("n_sensors", 2).Strings("Sensor0.name", {"A"}).Ints("Table0.values", {1, 2});
//   w.Write(dir.file("XV.v3"));
//
// VidfBinaryBuilder lays out a binary file field by field, with knobs that corrupt its lengths,
// counts and offsets.
//
// VidfModel is one instrument description that both writers can express, so that a test can load
// the same description in either format.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desc_writer.h"

namespace pallasite::testing {

// Members by dotted path relative to the root: "n_sensors", "Sensor0.d_type",
// "Table1.CriticalAction.table" (Int, Ints, Float, Floats, String, Strings, Char, Raw).
class VidfTextWriter : public DescWriter<VidfTextWriter> {
  public:
    // The name after the keyword (default "test").
    VidfTextWriter &Name(const std::string &name);

    std::string Text() const;
    void Write(const std::string &file) const;

  private:
    std::string name_ = "test";
};

class VidfBinaryBuilder {
  public:
    // Bytes of a general field (codes 0 to 51), a table field (52 to 66) or a constant field
    // (67 to 71). Unset fields are empty.
    VidfBinaryBuilder &General(int code, const std::string &bytes);
    VidfBinaryBuilder &Table(int table, int code, const std::string &bytes);
    VidfBinaryBuilder &Constant(int constant, int code, const std::string &bytes);
    VidfBinaryBuilder &Tables(int count);     // number of tables (default: highest used + 1)
    VidfBinaryBuilder &Constants(int count);  // number of constants

    // Corruption knobs.
    VidfBinaryBuilder &Tag(const std::string &eight_bytes);
    VidfBinaryBuilder &GeneralLength(uint32_t bytes);         // L1 as written (the block stays)
    VidfBinaryBuilder &TableCount(uint32_t count);            // T as written
    VidfBinaryBuilder &TableLength(uint32_t bytes);           // L2 as written
    VidfBinaryBuilder &ConstantLength(uint32_t bytes);        // L3 as written
    VidfBinaryBuilder &DataLength(uint32_t bytes);            // L4 as written
    VidfBinaryBuilder &GeneralOffset(int i, uint32_t value);  // overwrite one general offset
    VidfBinaryBuilder &TableOffset(int i, uint32_t value);
    VidfBinaryBuilder &ExtraGeneralOffsets(int count);  // more than the 72 offsets
    VidfBinaryBuilder &TruncateAt(size_t size);         // cut the file

    std::string Build() const;
    void Write(const std::string &file) const;

    // Little-endian encoders for field bytes.
    static std::string U8(const std::vector<int> &values);
    static std::string I16(const std::vector<int> &values);
    static std::string I32(const std::vector<int32_t> &values);
    static std::string Records(const std::vector<std::string> &texts, size_t width);

  private:
    std::map<int, std::string> general_;
    std::map<std::pair<int, int>, std::string> tables_;
    std::map<std::pair<int, int>, std::string> constants_;
    std::optional<int> table_count_, constant_count_;
    std::string tag_ = std::string("V2.1\0\0\0\0", 8);
    std::optional<uint32_t> l1_, t_, l2_, l3_, l4_;
    std::map<int, uint32_t> general_offsets_, table_offsets_;
    int extra_general_ = 0;
    std::optional<size_t> truncate_;
};

struct VidfSensor {
    std::string name;
    int d_type = 0, tdw_len = 0, status = 0;
    int32_t time_offset = 0;
    std::optional<int32_t> spin_time_offset = std::nullopt;  // text format only
};

struct VidfCalSet {
    std::string name;
    int use = 0, word_len = 0, target = 0;
    std::optional<int> scope = std::nullopt, d_type = std::nullopt;  // text format only
};

struct VidfStatus {
    std::string name;
    int state = 0;
};

struct VidfTable {
    int32_t sca_sz = 0, ele_sz = 0;
    int type = 0, var = 0, expand = 0;
    std::vector<int> crit_status, crit_offset;
    std::vector<int32_t> crit_table;  // crit_act_sz = its size
    std::vector<int> format;
    std::vector<int32_t> offset;
    std::vector<int> scale;
    std::vector<int32_t> values;     // numeric table
    std::vector<std::string> texts;  // text table (type 1)
};

struct VidfConstant {
    int id = 0;
    std::vector<int> scale;
    std::vector<int32_t> values;
};

struct VidfPitchAngle {
    int format = 1;
    std::string project, mission, experiment, instrument, vinstrument;
    int bx = 0, by = 0, bz = 0;
    std::vector<int> tbls;
    std::vector<int> opers;
    std::optional<int> num_tbls;  // as written (default: the number of tables)
};

// A companion-source block of the text format: "PMI" (Euler angles), "PotentialSource" or
// "StartOfSpin". A binary file has none of them.
struct VidfCompanion {
    int format = 1;  // not written for StartOfSpin
    std::string project = "P", mission = "M", experiment = "E", instrument = "I", vinstrument = "V";
    int sensor = 0;
    std::vector<int> tbls, opers;
    // "PMI.sensors" as a list (else the one sensor), "PMI.num_angles" and "PMI.rot_axis".
    std::vector<int> sensors;
    std::optional<int> num_angles;
    std::vector<int> rot_axis;
    std::optional<float> constant_value;      // "PotentialSource.constant_value"
    std::optional<int> msec_adj, nsec_adj;  // "StartOfSpin.msec_adj", ".nsec_adj"
};

struct VidfTensor {
    int rank = 1;
    std::vector<int32_t> rank_lengths;
};

struct VidfModel {
    std::string mission = "MISSION", spacecraft = "CRAFT", experiment = "EXP", instrument = "INST";
    std::vector<std::string> contact = {"Contact Person", "Some Institute"};
    int s_year = 2000, s_day = 1;
    int32_t s_msec = 0;
    int s_usec = 0;
    int e_year = 2030, e_day = 365;
    int32_t e_msec = 86399999;
    int e_usec = 0;
    int smp_id = 2, sen_mode = 3, fill_flag = 1, da_method = 0;
    int swp_len = 16, max_nss = 4;
    int32_t data_len = 1024, fill = 255;
    std::vector<std::string> qual_names = {"GOOD", "BAD"};
    std::vector<VidfSensor> sensors;
    std::vector<VidfCalSet> cal_sets;
    std::vector<VidfStatus> statuses;
    std::vector<VidfTable> tables;
    std::vector<VidfConstant> constants;
    std::optional<VidfPitchAngle> pitch_angle;
    // Keys of the text format only; a binary file answers them with fixed values.
    std::optional<int> header_format, max_packing, nano_defined, phi_method;
    std::optional<int> data_lat_units, swp_reset_units, sen_reset_units;  // codes 79, 80, 81
    std::optional<VidfTensor> tensor;
    std::optional<VidfCompanion> pmi, potential, start_of_spin;

    // A small instrument: 3 sensors, 2 calibration sets, 2 statuses, 2 tables (one of text), one
    // constant and a pitch-angle block.
    static VidfModel Sample();

    VidfTextWriter ToText() const;
    VidfBinaryBuilder ToBinary() const;
};

}  // namespace pallasite::testing

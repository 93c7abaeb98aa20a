/*
 * Builds PIDF version 2 description text for tests on top of DescWriter's member-by-path calls.
 * Each Add* helper turns a description struct into dotted-path members under a numbered prefix and
 * advances that kind's counter. Text then builds a fresh writer that holds the count members,
 * appends the collected members after them, and renders the block named "PIDF v2_" plus vinst.
 * Members keep their call order, so the counts come first and everything else stays in the order
 * it was added.
 */
#include "pidf_writer.h"

#include <utility>

#include "test_env.h"

namespace pallasite::testing {

namespace {

// Entry "<block><index>." begins with its two numbers (-1: the entry's index) and its name;
// returns the entry's path prefix.
std::string EntryHead(PidfWriter &w, const std::string &block, const std::string &kind, int index,
                      int32_t pidf_num, int32_t vidf_num, const std::string &name) {
    // For example, block "Sensor" with index 2 gives the prefix "Sensor2." and the members
    // "Sensor2.pidf_sensor_num", "Sensor2.vidf_sensor_num" and "Sensor2.name".
    const std::string p = block + std::to_string(index) + ".";
    // A negative number, the default of -1 in the descs, is replaced by the entry's index, so
    // entries left at their defaults are numbered 0, 1, 2 and so on.
    w.Int(p + "pidf_" + kind + "_num", pidf_num < 0 ? index : pidf_num);
    w.Int(p + "vidf_" + kind + "_num", vidf_num < 0 ? index : vidf_num);
    w.String(p + "name", name);
    return p;
}

// A count and, unless it is 0, the list it counts.
void CountedList(PidfWriter &w, const std::string &count, const std::string &list,
                 const std::vector<int32_t> &values) {
    // The count is written even when it is 0; the list is written only when it is non-empty, so an
    // empty list leaves just the count member.
    w.Int(count, static_cast<int32_t>(values.size()));
    if (!values.empty())
        w.Ints(list, values);
}

}  // namespace

PidfWriter &PidfWriter::AddSensor(const PidfSensorDesc &s) {
    const std::string p =
        EntryHead(*this, "Sensor", "sensor", sensors_++, s.pidf_num, s.vidf_num, s.name);
    String(p + "component", s.component);
    Int(p + "group_num", s.group);
    Int(p + "display_flag", s.display);
    CountedList(*this, p + "num_units", p + "unit_number", s.units);
    // Optional members are written only when they are present: scan_block when it has a value,
    // source when it is nonzero, and scf_filename when it is non-empty.
    if (s.scan_block)
        Int(p + "scan_block_info", *s.scan_block);
    if (s.source)
        Char(p + "source", s.source);
    if (!s.scf_filename.empty())
        String(p + "scf_filename", s.scf_filename);
    return *this;
}

PidfWriter &PidfWriter::AddScan(const std::vector<PidfScanUnitDesc> &units) {
    // Scans get no numbers or name, and the prefix has no trailing dot because ".num_units" and
    // ".ScanUnitj." follow it.
    const std::string p = "Scan" + std::to_string(scans_++);
    Int(p + ".num_units", static_cast<int32_t>(units.size()));
    for (size_t j = 0; j < units.size(); ++j) {
        const PidfScanUnitDesc &u = units[j];
        const std::string q = p + ".ScanUnit" + std::to_string(j) + ".";
        Int(q + "units_index", u.units_index);
        Char(q + "spacing", u.spacing);
        if (u.var_units)
            Int(q + "var_units", *u.var_units);
        if (u.var_units_ub)
            Int(q + "var_units_ub", *u.var_units_ub);
        if (u.bin_location)
            Char(q + "bin_location", *u.bin_location);
        if (u.scan_scf_sensor)
            Int(q + "scan_scf_sensor", *u.scan_scf_sensor);
    }
    return *this;
}

PidfWriter &PidfWriter::AddCalSet(const PidfCalSetDesc &c) {
    const std::string p =
        EntryHead(*this, "CalSet", "cal", cals_++, c.pidf_num, c.vidf_num, c.name);
    String(p + "short_name", c.short_name);
    CountedList(*this, p + "number_cal_sensors", p + "cal_based_on_sensor", c.sensors);
    CountedList(*this, p + "num_units", p + "unit_number", c.units);
    if (c.source)
        Char(p + "source", c.source);
    return *this;
}

PidfWriter &PidfWriter::AddMode(const PidfModeDesc &m) {
    const std::string p =
        EntryHead(*this, "Mode", "mode", modes_++, m.pidf_num, m.vidf_num, m.name);
    String(p + "short_name", m.short_name);
    CountedList(*this, p + "num_units", p + "unit_number", m.units);
    return *this;
}

PidfWriter &PidfWriter::AddUnit(int32_t number, const PidfUnitDesc &u) {
    // Units are keyed by the caller's number, not by their order, and units_ counts calls. Adding
    // the same number twice therefore counts 2 while writing the same paths twice.
    ++units_;
    const std::string p = "Unit" + std::to_string(number) + ".";
    Float(p + "min", u.min);
    Float(p + "max", u.max);
    Int(p + "unit_scaling", u.scaling);
    String(p + "short_description", u.short_description);
    String(p + "long_description", u.long_description);
    String(p + "unit_label", u.label);
    Int(p + "id", u.id);
    // num_tables is the size of tables; tbl_app_oper is written on its own and may differ from it
    // in length.
    CountedList(*this, p + "num_tables", p + "tbl_app_flag", u.tables);
    if (!u.operators.empty())
        Ints(p + "tbl_app_oper", u.operators);
    return *this;
}

PidfWriter &PidfWriter::AddGroup(const std::string &name) {
    // Groups are only collected here. Text writes them as num_groups and group_name, and only
    // while counts_ is true.
    groups_.push_back(name);
    return *this;
}

PidfWriter &PidfWriter::Counts(bool write) {
    counts_ = write;
    return *this;
}

std::string PidfWriter::Text() const {
    // The counts come first, then the members in the order they were added.
    PidfWriter all(vinst_);
    if (counts_) {
        const std::pair<const char *, int> kinds[] = {{"num_sensors", sensors_},
                                                      {"num_scan", scans_},
                                                      {"num_cals", cals_},
                                                      {"num_modes", modes_},
                                                      {"num_units", units_}};
        // A kind with no entries gets no count member. Sample, for example, yields num_sensors 3,
        // num_scan 2, num_cals 2, num_modes 2 and num_units 2.
        for (auto [name, count] : kinds)
            if (count > 0)
                all.Int(name, count);
        if (!groups_.empty()) {
            all.Int("num_groups", static_cast<int32_t>(groups_.size()));
            all.Strings("group_name", groups_);
        }
    }
    all.members_.Append(members_);
    // The appended members follow the counts, and the whole set is rendered under the block name
    // built from vinst_.
    return all.members_.Text("PIDF v2_" + vinst_);
}

void PidfWriter::Write(const std::string &file) const {
    WriteFile(file, Text());
}

// A fixed instrument that uses every Add* helper together with hand-written members for the
// remaining sections. Unit 5 keeps the PidfUnitDesc defaults except for its long text and label.
PidfWriter PidfWriter::Sample() {
    PidfWriter w("ABC");
    w.Float("version", 2.0f)
        .String("institution", "SwRI")
        .String("project", "P")
        .String("mission", "M")
        .String("experiment", "E")
        .String("instrument", "I")
        .String("vinst", "ABC")
        .Int("data_type_mask", 0x1f)
        .Int("plot_avail_flag", 1)
        .Char("flow_into", 'n');
    // Unit 3 sets every field, including two tables and two operators, so num_tables is 2.
    w.AddUnit(3, {.min = 1.0f,
                  .max = 99.5f,
                  .scaling = 2,
                  .short_description = "cts",
                  .long_description = "counts per second",
                  .label = "c/s",
                  .id = 7,
                  .tables = {4, 255},
                  .operators = {10, 20}});
    w.AddUnit(5, {.long_description = kPidfSampleLongText, .label = "eV"});
    w.AddSensor({.name = "Alpha",
                 .component = "Ax",
                 .group = 1,
                 .units = {3, 5},
                 .scan_block = 0,
                 .source = 'S',
                 .scf_filename = "alpha.scf"});
    // Beta gives scan_block 1 but no source or scf_filename, so those two members are absent for
    // Sensor1.
    w.AddSensor({.name = "Beta", .component = "Bx", .group = 2, .units = {3}, .scan_block = 1});
    w.AddSensor({.name = "Gamma", .component = "Gx", .group = 1, .units = {5}});
    w.AddScan({{.units_index = 3,
                .var_units = 11,
                .spacing = 'V',
                .bin_location = 'C',
                .scan_scf_sensor = 4},
               {.units_index = 5, .spacing = 'F'}});
    w.AddScan({{.units_index = 5, .var_units = 12, .var_units_ub = 13, .spacing = 'F'}});
    // The -1 in sensors is written as it stands as a cal_based_on_sensor value; the index
    // substitution applies only to pidf_num and vidf_num.
    w.AddCalSet({.name = "gain", .sensors = {-1}, .units = {3}, .source = 'A'});
    w.AddCalSet({.name = "offset", .sensors = {0, 2}, .source = 'x'});
    // These numbers are explicit, so Mode0 gets pidf_mode_num 10 and vidf_mode_num 20 instead of
    // its index.
    w.AddMode({.pidf_num = 10, .vidf_num = 20, .name = "m0"});
    w.AddMode({.pidf_num = 11, .vidf_num = 21, .name = "m1"});
    w.AddGroup("ions").AddGroup("electrons").AddGroup("neutrals");
    // Members written by path are not counted by Text, so counts such as num_bin_sets are written
    // by hand here.
    w.Ints("Group0", {2, 0, -1, 1});
    w.String("DataQual.name", "dq").Int("DataQual.num_units", 1).Ints("DataQual.unit_number", {3});
    w.String("PitchAngle.name", "pa").String("SpinAngle.name", "spin");
    w.String("SCPotential.name", "scp")
        .Int("SCPotential.num_units_use_potential", 2)
        .Ints("SCPotential.used_in_unit_number", {3, 5});
    w.Int("instrument_dep", 1)
        .Float("mass_min", 1.5f)
        .Float("mass_max", 2.5f)
        .Float("charge_max", -4.0f)
        .Char("cyclic", 'Y');
    w.Int("num_bin_sets", 2).Float("Bin2.min", 0.5f).Int("Bin2.num_bins", 16);
    w.Int("Image.num_lat_longs", 1)
        .Char("Image.format", 'A')
        .Int("Image.LatLong1.lat_num", 9)
        .String("Image.LatLong1.lat_def", "north");
    w.Float("Moments.moment_mass", 1.0f);
    w.Int("Tensor.rank", 2)
        .String("Tensor.TensorDimension0.name", "d0")
        .Int("Tensor.TensorDimension0.length", 3)
        .Ints("Tensor.TensorDimension0.values", {1, 2, 3});
    // An empty scf_filename for Sensor1 is written directly, because AddSensor skips empty names.
    w.String("Sensor1.scf_filename", "");
    return w;
}

}  // namespace pallasite::testing

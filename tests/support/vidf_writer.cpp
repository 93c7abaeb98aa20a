/*
 * Builds VIDF test files in two forms. VidfTextWriter turns its members into keyed text under
 * "VIDF " plus its name. VidfBinaryBuilder lays out a binary file from byte fields filed by code
 * (general 0–51, per table 52–66, per constant 67–71) and can override counts, lengths and offsets
 * or truncate the result to make damaged files. VidfModel holds one description and produces
 * either builder, so a test can write the same content both ways; Sample gives a filled model to
 * start from. Setters return *this so calls can be chained.
 */
#include "vidf_writer.h"

#include <algorithm>

#include "test_env.h"

namespace pallasite::testing {

namespace {

// Little-endian: 0x01020304 is appended as the bytes 04 03 02 01.
void Put32(std::string *out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

VidfTextWriter &VidfTextWriter::Name(const std::string &name) {
    name_ = name;
    return *this;
}

std::string VidfTextWriter::Text() const {
    return members_.Text("VIDF " + name_);
}

void VidfTextWriter::Write(const std::string &file) const {
    WriteFile(file, Text());
}

// ---------------------------------------------------------------------------------------------

VidfBinaryBuilder &VidfBinaryBuilder::General(int code, const std::string &bytes) {
    // Filing a field for a code again replaces the earlier bytes.
    general_[code] = bytes;
    return *this;
}
VidfBinaryBuilder &VidfBinaryBuilder::Table(int table, int code, const std::string &bytes) {
    // Keyed by (table index, field code); the table count follows from the highest index unless
    // Tables sets it.
    tables_[{table, code}] = bytes;
    return *this;
}
VidfBinaryBuilder &VidfBinaryBuilder::Constant(int constant, int code, const std::string &bytes) {
    constants_[{constant, code}] = bytes;
    return *this;
}
VidfBinaryBuilder &VidfBinaryBuilder::Tables(int count) {
    table_count_ = count;
    return *this;
}
VidfBinaryBuilder &VidfBinaryBuilder::Constants(int count) {
    constant_count_ = count;
    return *this;
}
// Always exactly 8 bytes: "AB" is padded with six NUL bytes, a longer string is cut to eight.
VidfBinaryBuilder &VidfBinaryBuilder::Tag(const std::string &eight_bytes) {
    tag_ = eight_bytes;
    tag_.resize(8, '\0');
    return *this;
}
VidfBinaryBuilder &VidfBinaryBuilder::GeneralLength(uint32_t bytes) {
    // Overrides only the length word written before the general offsets; the offsets themselves
    // are unchanged.
    l1_ = bytes;
    return *this;
}
VidfBinaryBuilder &VidfBinaryBuilder::TableCount(uint32_t count) {
    t_ = count;
    return *this;
}
VidfBinaryBuilder &VidfBinaryBuilder::TableLength(uint32_t bytes) {
    l2_ = bytes;
    return *this;
}
VidfBinaryBuilder &VidfBinaryBuilder::ConstantLength(uint32_t bytes) {
    l3_ = bytes;
    return *this;
}
VidfBinaryBuilder &VidfBinaryBuilder::DataLength(uint32_t bytes) {
    l4_ = bytes;
    return *this;
}
VidfBinaryBuilder &VidfBinaryBuilder::GeneralOffset(int i, uint32_t value) {
    // The index is checked only when Build runs, against the 72 general offsets plus any extras.
    general_offsets_[i] = value;
    return *this;
}
VidfBinaryBuilder &VidfBinaryBuilder::TableOffset(int i, uint32_t value) {
    table_offsets_[i] = value;
    return *this;
}
VidfBinaryBuilder &VidfBinaryBuilder::ExtraGeneralOffsets(int count) {
    // Extra general offsets all point where general data ends, like codes 52–71.
    extra_general_ = count;
    return *this;
}
VidfBinaryBuilder &VidfBinaryBuilder::TruncateAt(size_t size) {
    // Only a size below the built length has an effect.
    truncate_ = size;
    return *this;
}

std::string VidfBinaryBuilder::Build() const {
    std::string data;
    // One offset per code 0–71 plus the extras. Codes 52 on are not general fields, so they and
    // the extras get the offset where general data ends: with only an 80-byte field at code 0,
    // general[0] is 0 and every later entry is 80.
    std::vector<uint32_t> general(72 + static_cast<size_t>(extra_general_), 0);
    // Each offset is the field's start in data; a code with no field gets the same offset as the
    // next one, which makes its length zero.
    for (int c = 0; c <= 51; ++c) {
        general[static_cast<size_t>(c)] = static_cast<uint32_t>(data.size());
        auto it = general_.find(c);
        if (it != general_.end())
            data += it->second;
    }
    for (size_t c = 52; c < general.size(); ++c)
        general[c] = static_cast<uint32_t>(data.size());

    // The fields of each table or constant (codes first to last) in turn, with one offset per
    // field and, when there is any, one more where the last field ends.
    auto per_item = [&data](const std::map<std::pair<int, int>, std::string> &fields,
                            std::optional<int> count_knob, int first, int last, int *count) {
        *count = 0;
        // The count is the highest item index plus one: fields for items 0 and 2 give 3 items,
        // item 1 with empty fields. A count knob replaces it, adding empty items or leaving out
        // filed ones.
        for (const auto &[key, bytes] : fields)
            *count = std::max(*count, key.first + 1);
        if (count_knob)
            *count = *count_knob;
        std::vector<uint32_t> offsets;
        for (int item = 0; item < *count; ++item) {
            for (int c = first; c <= last; ++c) {
                offsets.push_back(static_cast<uint32_t>(data.size()));
                auto it = fields.find({item, c});
                if (it != fields.end())
                    data += it->second;
            }
        }
        // With 2 tables there are 2 × 15 field offsets plus this end offset, 31 in all; with no
        // items there are no offsets at all.
        if (*count)
            offsets.push_back(static_cast<uint32_t>(data.size()));
        return offsets;
    };
    int tcount = 0, kcount = 0;
    // Table fields follow all general data and constant fields follow the tables, so every offset
    // indexes the same data block.
    std::vector<uint32_t> tables = per_item(tables_, table_count_, 52, 66, &tcount);
    std::vector<uint32_t> constants = per_item(constants_, constant_count_, 67, 71, &kcount);

    // A knob naming an offset the file does not have is a mistake of the test: at() reports it.
    for (auto [i, v] : general_offsets_)
        general.at(static_cast<size_t>(i)) = v;
    for (auto [i, v] : table_offsets_)
        tables.at(static_cast<size_t>(i)) = v;

    // Layout: the 8-byte tag; L1 and the general offsets; the table count, L2 and table offsets;
    // the constant count, L3 and constant offsets; L4; then the data.
    std::string out = tag_;
    // Defaults to 4 bytes per offset: 72 offsets give 288.
    Put32(&out, l1_.value_or(static_cast<uint32_t>(4 * general.size())));
    for (uint32_t v : general)
        Put32(&out, v);
    Put32(&out, t_.value_or(static_cast<uint32_t>(tcount)));
    Put32(&out, l2_.value_or(static_cast<uint32_t>(4 * tables.size())));
    for (uint32_t v : tables)
        Put32(&out, v);
    // The constant count is always the computed count; no knob overrides it.
    Put32(&out, static_cast<uint32_t>(kcount));
    Put32(&out, l3_.value_or(static_cast<uint32_t>(4 * constants.size())));
    for (uint32_t v : constants)
        Put32(&out, v);
    // Defaults to the actual data size.
    Put32(&out, l4_.value_or(static_cast<uint32_t>(data.size())));
    out += data;
    if (truncate_ && *truncate_ < out.size())
        out.resize(*truncate_);
    return out;
}

void VidfBinaryBuilder::Write(const std::string &file) const {
    WriteFile(file, Build());
}

// Keeps the low 8 bits of each value: 300 becomes 44.
std::string VidfBinaryBuilder::U8(const std::vector<int> &values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v & 0xff));
    return s;
}

// Low byte first, bits above 16 dropped: -200 gives 0x38 0xFF.
std::string VidfBinaryBuilder::I16(const std::vector<int> &values) {
    std::string s;
    for (int v : values) {
        s.push_back(static_cast<char>(v & 0xff));
        s.push_back(static_cast<char>((v >> 8) & 0xff));
    }
    return s;
}

std::string VidfBinaryBuilder::I32(const std::vector<int32_t> &values) {
    std::string s;
    for (int32_t v : values)
        Put32(&s, static_cast<uint32_t>(v));
    return s;
}

// Fixed-width records, each cut to width or padded with NUL bytes: "CAL A" at width 80 becomes 5
// letters and 75 NULs.
std::string VidfBinaryBuilder::Records(const std::vector<std::string> &texts, size_t width) {
    std::string s;
    for (const std::string &t : texts) {
        std::string r = t.substr(0, width);
        r.resize(width, '\0');
        s += r;
    }
    return s;
}

// ---------------------------------------------------------------------------------------------

VidfModel VidfModel::Sample() {
    // Three sensors, two calibration sets, two statuses, a numeric and a text table, one constant
    // and a pitch-angle block; every other field keeps its default.
    VidfModel m;
    m.sensors = {{"S0", 1, 8, 1, 0, {}}, {"S1", 2, 12, 0, 100, {}}, {"S2", 3, 16, 1, -200, {}}};
    m.cal_sets = {{"CAL A", 1, 8, 0, {}, {}}, {"CAL B", 2, 16, 1, {}, {}}};
    m.statuses = {{"MODE", 1}, {"GAIN", 4}};
    VidfTable numeric;
    numeric.sca_sz = -2;
    numeric.ele_sz = 5;
    numeric.var = 3;
    numeric.crit_status = {1, 0, 1};
    numeric.crit_offset = {0, 1, 2};
    numeric.crit_table = {7, 8};
    numeric.format = {1, 2, 3};
    numeric.offset = {10, 20, 30};
    numeric.scale = {1, 2};
    numeric.values = {100, -200, 300, 40000, -5};
    VidfTable text;
    text.type = 1;
    text.var = 5;
    text.ele_sz = 3;
    text.crit_status = {0, 0, 0};
    text.crit_offset = {0, 0, 0};
    text.format = {4, 5};
    text.offset = {1, 2};
    text.texts = {"LOW", "MID", "HIGH"};
    m.tables = {numeric, text};
    m.constants = {{9, {1, 1, 1}, {11, 22, 33}}};
    VidfPitchAngle pa;
    pa.format = 2;
    pa.project = "P";
    pa.mission = "M";
    pa.experiment = "E";
    pa.instrument = "I";
    pa.vinstrument = "PA";
    pa.bx = 1;
    pa.by = 2;
    pa.bz = 3;
    pa.tbls = {0, 1};
    pa.opers = {-1, 5};
    m.pitch_angle = pa;
    return m;
}

// Writes keys in a fixed order. The n_ counts come from the sizes of the lists, so they always
// match the entries written; optional fields appear only when set.
VidfTextWriter VidfModel::ToText() const {
    VidfTextWriter w;
    // Converts int lists to the int32_t lists that Ints takes.
    auto ints = [](const std::vector<int> &v) { return std::vector<int32_t>(v.begin(), v.end()); };
    w.String("mission", mission).String("spacecraft", spacecraft);
    w.String("experiment", experiment).String("instrument", instrument);
    if (!contact.empty())
        w.Strings("contact", contact);
    // The version key is always 2.1, whatever the model holds.
    w.Float("version", 2.1f);
    w.Int("s_year", s_year).Int("s_day", s_day).Int("s_msec", s_msec).Int("s_usec", s_usec);
    w.Int("e_year", e_year).Int("e_day", e_day).Int("e_msec", e_msec).Int("e_usec", e_usec);
    w.Int("smp_id", smp_id).Int("sen_mode", sen_mode);
    w.Int("n_qual", static_cast<int32_t>(qual_names.size()));
    w.Int("n_cal_sets", static_cast<int32_t>(cal_sets.size()));
    w.Int("n_tbls", static_cast<int32_t>(tables.size()));
    w.Int("n_consts", static_cast<int32_t>(constants.size()));
    w.Int("n_status", static_cast<int32_t>(statuses.size()));
    w.Int("n_sensors", static_cast<int32_t>(sensors.size()));
    w.Int("swp_len", swp_len).Int("max_nss", max_nss).Int("data_len", data_len);
    w.Int("fill_flag", fill_flag).Int("fill", fill).Int("da_method", da_method);
    if (!qual_names.empty())
        w.Strings("qual_names", qual_names);
    for (size_t i = 0; i < statuses.size(); ++i) {
        std::string p = "Status" + std::to_string(i) + ".";
        w.String(p + "name", statuses[i].name).Int(p + "state", statuses[i].state);
    }
    for (size_t i = 0; i < sensors.size(); ++i) {
        std::string p = "Sensor" + std::to_string(i) + ".";
        const VidfSensor &s = sensors[i];
        w.String(p + "name", s.name).Int(p + "d_type", s.d_type).Int(p + "tdw_len", s.tdw_len);
        w.Int(p + "status", s.status).Int(p + "time_offset", s.time_offset);
        if (s.spin_time_offset)
            w.Int(p + "spin_time_offset", *s.spin_time_offset);
    }
    for (size_t i = 0; i < cal_sets.size(); ++i) {
        std::string p = "CalSet" + std::to_string(i) + ".";
        const VidfCalSet &c = cal_sets[i];
        // The calibration-set name is written as a one-element string list.
        w.Strings(p + "name", {c.name}).Int(p + "use", c.use).Int(p + "word_len", c.word_len);
        w.Int(p + "target", c.target);
        if (c.scope)
            w.Int(p + "scope", *c.scope);
        if (c.d_type)
            w.Int(p + "d_type", *c.d_type);
    }
    if (pitch_angle) {
        const VidfPitchAngle &pa = *pitch_angle;
        w.Int("PitchAngle.format", pa.format).String("PitchAngle.project", pa.project);
        w.String("PitchAngle.mission", pa.mission).String("PitchAngle.experiment", pa.experiment);
        w.String("PitchAngle.instrument", pa.instrument);
        w.String("PitchAngle.vinstrument", pa.vinstrument);
        w.Int("PitchAngle.bx", pa.bx).Int("PitchAngle.by", pa.by).Int("PitchAngle.bz", pa.bz);
        // num_tbls defaults to the length of tbls but can be set apart from it, giving a count
        // that disagrees with the list.
        w.Int("PitchAngle.num_tbls", pa.num_tbls.value_or(static_cast<int>(pa.tbls.size())));
        if (!pa.tbls.empty())
            w.Ints("PitchAngle.tbls", ints(pa.tbls));
        if (!pa.opers.empty())
            w.Ints("PitchAngle.opers", ints(pa.opers));
    }
    auto optional_int = [&w](const char *key, const std::optional<int> &v) {
        if (v)
            w.Int(key, *v);
    };
    optional_int("header_format", header_format);
    optional_int("max_packing", max_packing);
    optional_int("nano_defined", nano_defined);
    optional_int("phi_method", phi_method);
    optional_int("data_lat_units", data_lat_units);
    optional_int("swp_reset_units", swp_reset_units);
    optional_int("sen_reset_units", sen_reset_units);
    if (tensor) {
        w.Int("TensorDefinition.rank", tensor->rank);
        if (!tensor->rank_lengths.empty())
            w.Ints("TensorDefinition.rank_lengths", tensor->rank_lengths);
    }
    // The five names, the sensor under its key and the tables of a companion block.
    auto companion = [&](const std::string &block, const VidfCompanion &c, bool format,
                         const std::string &sensor_key) {
        const std::string p = block + ".";
        if (format)
            w.Int(p + "format", c.format);
        w.String(p + "project", c.project).String(p + "mission", c.mission);
        w.String(p + "experiment", c.experiment).String(p + "instrument", c.instrument);
        w.String(p + "vinstrument", c.vinstrument);
        // A single value is written when no sensor list is given, otherwise the list.
        if (c.sensors.empty())
            w.Int(p + sensor_key, c.sensor);
        else
            w.Ints(p + sensor_key, ints(c.sensors));
        if (c.num_angles)
            w.Int(p + "num_angles", *c.num_angles);
        if (!c.rot_axis.empty())
            w.Ints(p + "rot_axis", ints(c.rot_axis));
        if (c.constant_value)
            w.Float(p + "constant_value", *c.constant_value);
        if (c.msec_adj)
            w.Int(p + "msec_adj", *c.msec_adj);
        if (c.nsec_adj)
            w.Int(p + "nsec_adj", *c.nsec_adj);
        // The blocks with a format have a table list, empty or not.
        if (format)
            w.Int(p + "num_tbls", static_cast<int32_t>(c.tbls.size()));
        if (!c.tbls.empty())
            w.Ints(p + "tbls", ints(c.tbls));
        if (!c.opers.empty())
            w.Ints(p + "opers", ints(c.opers));
    };
    // PMI and PotentialSource have a format and always a num_tbls key; StartOfSpin has neither.
    if (pmi)
        companion("PMI", *pmi, true, "sensors");
    if (potential)
        companion("PotentialSource", *potential, true, "potential_sensor");
    if (start_of_spin)
        companion("StartOfSpin", *start_of_spin, false, "sensor");
    for (size_t i = 0; i < tables.size(); ++i) {
        std::string p = "Table" + std::to_string(i) + ".";
        const VidfTable &t = tables[i];
        w.Int(p + "tbl_sca_sz", t.sca_sz).Int(p + "tbl_ele_sz", t.ele_sz);
        w.Int(p + "tbl_type", t.type).Int(p + "tbl_var", t.var).Int(p + "tbl_expand", t.expand);
        // crit_act_sz is the length of the critical-action table list.
        w.Int(p + "crit_act_sz", static_cast<int32_t>(t.crit_table.size()));
        if (!t.crit_status.empty())
            w.Ints(p + "CriticalAction.status", ints(t.crit_status));
        if (!t.crit_offset.empty())
            w.Ints(p + "CriticalAction.offset", ints(t.crit_offset));
        if (!t.crit_table.empty())
            w.Ints(p + "CriticalAction.table", t.crit_table);
        if (!t.format.empty())
            w.Ints(p + "format", ints(t.format));
        if (!t.offset.empty())
            w.Ints(p + "offset", t.offset);
        if (!t.scale.empty())
            w.Ints(p + "scale", ints(t.scale));
        if (!t.values.empty())
            w.Ints(p + "values", t.values);
        // A text table writes its strings under the same "values" key a numeric table uses for
        // numbers.
        if (!t.texts.empty())
            w.Strings(p + "values", t.texts);
    }
    for (size_t i = 0; i < constants.size(); ++i) {
        std::string p = "Constant" + std::to_string(i) + ".";
        const VidfConstant &k = constants[i];
        w.Int(p + "id", k.id);
        if (!k.scale.empty())
            w.Ints(p + "scale", ints(k.scale));
        if (!k.values.empty())
            w.Ints(p + "values", k.values);
    }
    return w;
}

// Files each model field under its code in a VidfBinaryBuilder; codes given no field here (5 and 6
// among the general ones) come out zero-length.
VidfBinaryBuilder VidfModel::ToBinary() const {
    using B = VidfBinaryBuilder;
    B b;
    b.General(0, B::Records({mission}, 80)).General(1, B::Records({spacecraft}, 80));
    b.General(2, B::Records({experiment}, 80)).General(3, B::Records({instrument}, 80));
    // Contact lines go in groups of five 80-byte records: two lines get three blank ones, 400
    // bytes in all; no lines give no records.
    std::vector<std::string> lines = contact;
    while (lines.size() % 5)
        lines.push_back("");
    b.General(4, B::Records(lines, 80));
    // Years, days and microseconds are 16-bit, milliseconds 32-bit.
    b.General(7, B::I16({s_year})).General(8, B::I16({s_day})).General(9, B::I32({s_msec}));
    b.General(10, B::I16({s_usec})).General(11, B::I16({e_year})).General(12, B::I16({e_day}));
    b.General(13, B::I32({e_msec})).General(14, B::I16({e_usec}));
    b.General(15, B::U8({smp_id})).General(16, B::U8({sen_mode}));
    b.General(17, B::U8({static_cast<int>(qual_names.size())}));
    b.General(18, B::U8({static_cast<int>(cal_sets.size())}));
    b.General(19, B::U8({static_cast<int>(tables.size())}));
    b.General(20, B::U8({static_cast<int>(constants.size())}));
    b.General(21, B::U8({static_cast<int>(statuses.size())}));
    // Code 22 holds 1 when a pitch-angle block is present, else 0.
    b.General(22, B::U8({pitch_angle ? 1 : 0}));
    b.General(23, B::I16({static_cast<int>(sensors.size())}));
    b.General(24, B::I16({swp_len})).General(25, B::I16({max_nss}));
    b.General(26, B::I32({data_len})).General(27, B::U8({fill_flag}));
    b.General(28, B::I32({fill})).General(29, B::U8({da_method}));
    std::vector<std::string> names;
    std::vector<int> states;
    // Statuses are split into parallel lists: names as 80-byte records at code 30, states as
    // 16-bit values at code 31.
    for (const VidfStatus &s : statuses) {
        names.push_back(s.name);
        states.push_back(s.state);
    }
    b.General(30, B::Records(names, 80)).General(31, B::I16(states));
    names.clear();
    std::vector<int> d_type, tdw, status;
    std::vector<int32_t> time_offset;
    // Only these five sensor fields go into the binary form: names at 32, then codes 45–48.
    for (const VidfSensor &s : sensors) {
        names.push_back(s.name);
        d_type.push_back(s.d_type);
        tdw.push_back(s.tdw_len);
        status.push_back(s.status);
        time_offset.push_back(s.time_offset);
    }
    b.General(32, B::Records(names, 80)).General(45, B::U8(d_type)).General(46, B::U8(tdw));
    b.General(47, B::U8(status)).General(48, B::I32(time_offset));
    names.clear();
    std::vector<int> use, word_len, target;
    for (const VidfCalSet &c : cal_sets) {
        names.push_back(c.name);
        use.push_back(c.use);
        word_len.push_back(c.word_len);
        target.push_back(c.target);
    }
    b.General(33, B::Records(names, 80)).General(49, B::I16(use));
    b.General(50, B::U8(word_len)).General(51, B::U8(target));
    b.General(34, B::Records(qual_names, 80));
    // Codes 35–44 get fields only with a pitch-angle block; without one they are zero-length. Its
    // names are 21-byte records.
    if (pitch_angle) {
        const VidfPitchAngle &pa = *pitch_angle;
        b.General(35, B::I16({pa.format})).General(36, B::Records({pa.project}, 21));
        b.General(37, B::Records({pa.mission}, 21)).General(38, B::Records({pa.experiment}, 21));
        b.General(39, B::Records({pa.instrument}, 21));
        b.General(40, B::Records({pa.vinstrument}, 21));
        b.General(41, B::I16({pa.bx, pa.by, pa.bz}));
        b.General(42, B::I16({pa.num_tbls.value_or(static_cast<int>(pa.tbls.size()))}));
        b.General(43, B::I16(pa.tbls)).General(44, B::I16(pa.opers));
    }
    // Table codes 55 and 56 get no field, so each table has zero-length fields there.
    for (size_t i = 0; i < tables.size(); ++i) {
        int t = static_cast<int>(i);
        const VidfTable &x = tables[i];
        b.Table(t, 52, B::I32({x.sca_sz})).Table(t, 53, B::I32({x.ele_sz}));
        b.Table(t, 54, B::U8({x.type})).Table(t, 57, B::U8({x.var}));
        b.Table(t, 58, B::U8({x.expand}));
        b.Table(t, 59, B::I32({static_cast<int32_t>(x.crit_table.size())}));
        b.Table(t, 60, B::U8(x.crit_status)).Table(t, 61, B::I16(x.crit_offset));
        b.Table(t, 62, B::I32(x.crit_table)).Table(t, 63, B::U8(x.format));
        b.Table(t, 64, B::I32(x.offset)).Table(t, 65, B::U8(x.scale));
        // A text table stores 21-byte records instead of 32-bit values: "LOW", "MID", "HIGH" take
        // 63 bytes.
        b.Table(t, 66, x.texts.empty() ? B::I32(x.values) : B::Records(x.texts, 21));
    }
    for (size_t i = 0; i < constants.size(); ++i) {
        int k = static_cast<int>(i);
        // Constant codes 68 and 69 get no field and so have zero length.
        b.Constant(k, 67, B::U8({constants[i].id})).Constant(k, 70, B::U8(constants[i].scale));
        b.Constant(k, 71, B::I32(constants[i].values));
    }
    return b;
}

}  // namespace pallasite::testing

#include "pidf_writer.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "test_env.h"

namespace pallasite::testing {

namespace {

std::string RealLiteral(float f) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    std::string s = buf;
    if (s.find_first_of(".eE") == std::string::npos)
        s += ".0";
    return s;
}

std::string StringLiteral(const std::string &s) {
    char q = s.find('"') == std::string::npos ? '"' : '\'';
    return q + s + q;
}

std::vector<std::string> Split(const std::string &path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = path.find('.', start);
        parts.push_back(path.substr(start, dot - start));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

// A structure of the file with its members and substructures in first-mention order.
struct Node {
    std::string name;
    std::vector<std::unique_ptr<Node>> structs;
    std::vector<std::string> declarations;
    std::vector<std::pair<bool, size_t>> order;  // (is a structure, position)

    Node *Child(const std::string &n) {
        for (auto &c : structs)
            if (c->name == n)
                return c.get();
        structs.push_back(std::make_unique<Node>());
        structs.back()->name = n;
        order.emplace_back(true, structs.size() - 1);
        return structs.back().get();
    }
    void Print(std::string *out, int depth) const {
        std::string pad(static_cast<size_t>(depth) * 2, ' ');
        for (auto [is_struct, i] : order) {
            if (is_struct) {
                *out += pad + "STRUCT " + structs[i]->name + " {\n";
                structs[i]->Print(out, depth + 1);
                *out += pad + "};\n";
            } else {
                *out += pad + declarations[i] + ";\n";
            }
        }
    }
};

}  // namespace

PidfWriter &PidfWriter::Add(const std::string &path, const std::string &type,
                            const std::vector<std::string> &literals, bool array) {
    std::string decl = type + " " + Split(path).back();
    if (array) {
        decl += "[" + std::to_string(literals.size()) + "] = {";
        for (size_t i = 0; i < literals.size(); ++i)
            decl += (i ? ", " : "") + literals[i];
        decl += "}";
    } else {
        decl += " = " + literals[0];
    }
    members_.push_back({path, decl});
    return *this;
}

PidfWriter &PidfWriter::Int(const std::string &path, int32_t value) {
    return Add(path, "INT", {std::to_string(value)}, false);
}

PidfWriter &PidfWriter::Ints(const std::string &path, const std::vector<int32_t> &values) {
    std::vector<std::string> l;
    for (int32_t v : values)
        l.push_back(std::to_string(v));
    return Add(path, "INT", l, true);
}

PidfWriter &PidfWriter::Float(const std::string &path, float value) {
    return Add(path, "FLOAT", {RealLiteral(value)}, false);
}

PidfWriter &PidfWriter::String(const std::string &path, const std::string &value) {
    return Add(path, "STRING", {StringLiteral(value)}, false);
}

PidfWriter &PidfWriter::Strings(const std::string &path, const std::vector<std::string> &values) {
    std::vector<std::string> l;
    for (const std::string &v : values)
        l.push_back(StringLiteral(v));
    return Add(path, "STRING", l, true);
}

PidfWriter &PidfWriter::Char(const std::string &path, char value) {
    return Add(path, "CHAR", {StringLiteral(std::string(1, value))}, false);
}

PidfWriter &PidfWriter::Raw(const std::string &path, const std::string &declaration) {
    members_.push_back({path, declaration});
    return *this;
}

PidfWriter &PidfWriter::AddSensor(const PidfSensorDesc &s) {
    const int n = sensors_++;
    const std::string p = "Sensor" + std::to_string(n) + ".";
    Int(p + "pidf_sensor_num", s.pidf_num < 0 ? n : s.pidf_num);
    Int(p + "vidf_sensor_num", s.vidf_num < 0 ? n : s.vidf_num);
    String(p + "name", s.name);
    String(p + "component", s.component);
    Int(p + "group_num", s.group);
    Int(p + "display_flag", s.display);
    Int(p + "num_units", static_cast<int32_t>(s.units.size()));
    if (!s.units.empty())
        Ints(p + "unit_number", s.units);
    if (s.scan_block)
        Int(p + "scan_block_info", *s.scan_block);
    if (s.source)
        Char(p + "source", s.source);
    if (!s.scf_filename.empty())
        String(p + "scf_filename", s.scf_filename);
    return *this;
}

PidfWriter &PidfWriter::AddScan(const std::vector<PidfScanUnitDesc> &units) {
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
    const int n = cals_++;
    const std::string p = "CalSet" + std::to_string(n) + ".";
    Int(p + "pidf_cal_num", c.pidf_num < 0 ? n : c.pidf_num);
    Int(p + "vidf_cal_num", c.vidf_num < 0 ? n : c.vidf_num);
    String(p + "name", c.name);
    String(p + "short_name", c.short_name);
    Int(p + "number_cal_sensors", static_cast<int32_t>(c.sensors.size()));
    if (!c.sensors.empty())
        Ints(p + "cal_based_on_sensor", c.sensors);
    Int(p + "num_units", static_cast<int32_t>(c.units.size()));
    if (!c.units.empty())
        Ints(p + "unit_number", c.units);
    if (c.source)
        Char(p + "source", c.source);
    return *this;
}

PidfWriter &PidfWriter::AddMode(const PidfModeDesc &m) {
    const int n = modes_++;
    const std::string p = "Mode" + std::to_string(n) + ".";
    Int(p + "pidf_mode_num", m.pidf_num < 0 ? n : m.pidf_num);
    Int(p + "vidf_mode_num", m.vidf_num < 0 ? n : m.vidf_num);
    String(p + "name", m.name);
    String(p + "short_name", m.short_name);
    Int(p + "num_units", static_cast<int32_t>(m.units.size()));
    if (!m.units.empty())
        Ints(p + "unit_number", m.units);
    return *this;
}

PidfWriter &PidfWriter::AddUnit(int32_t number, const PidfUnitDesc &u) {
    ++units_;
    const std::string p = "Unit" + std::to_string(number) + ".";
    Float(p + "min", u.min);
    Float(p + "max", u.max);
    Int(p + "unit_scaling", u.scaling);
    String(p + "short_description", u.short_description);
    String(p + "long_description", u.long_description);
    String(p + "unit_label", u.label);
    Int(p + "id", u.id);
    Int(p + "num_tables", static_cast<int32_t>(u.tables.size()));
    if (!u.tables.empty())
        Ints(p + "tbl_app_flag", u.tables);
    if (!u.operators.empty())
        Ints(p + "tbl_app_oper", u.operators);
    return *this;
}

PidfWriter &PidfWriter::AddGroup(const std::string &name) {
    groups_.push_back(name);
    return *this;
}

PidfWriter &PidfWriter::Counts(bool write) {
    counts_ = write;
    return *this;
}

std::string PidfWriter::Text() const {
    Node root;
    auto place = [&root](const Member &m) {
        std::vector<std::string> parts = Split(m.path);
        Node *n = &root;
        for (size_t i = 0; i + 1 < parts.size(); ++i)
            n = n->Child(parts[i]);
        n->declarations.push_back(m.declaration);
        n->order.emplace_back(false, n->declarations.size() - 1);
    };
    if (counts_) {
        PidfWriter counts(vinst_);
        const std::pair<const char *, int> kinds[] = {{"num_sensors", sensors_},
                                                      {"num_scan", scans_},
                                                      {"num_cals", cals_},
                                                      {"num_modes", modes_},
                                                      {"num_units", units_}};
        for (auto [name, count] : kinds)
            if (count > 0)
                counts.Int(name, count);
        if (!groups_.empty()) {
            counts.Int("num_groups", static_cast<int32_t>(groups_.size()));
            counts.Strings("group_name", groups_);
        }
        for (const Member &m : counts.members_)
            place(m);
    }
    for (const Member &m : members_)
        place(m);
    std::string out = "PIDF v2_" + vinst_ + " {\n";
    root.Print(&out, 1);
    out += "}\n";
    return out;
}

void PidfWriter::Write(const std::string &file) const {
    WriteFile(file, Text());
}

}  // namespace pallasite::testing

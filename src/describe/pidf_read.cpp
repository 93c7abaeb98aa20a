// The PIDF query: which key an item of a section names, how its values are copied out, the
// code of a missing item, and the routing of the combined answers. The sections, items and
// codes are kept as tables below.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "describe/pidf.h"
#include "describe/pidf_internal.h"

namespace pidf_detail {
namespace {

// Value kind of a field.
enum class Kind { Float, Int, Text, Char, List, TextList };

// Which indices fill a key's part.
enum class Idx { None, N, NU, U };

// One field that a section (or the unit fields) defines: the item, the part of the key before
// the field ("" for the top level) and which indices fill it, the field, its kind.
struct Field {
    // Matched by FindField with a linear scan. The first entry in a list with this item wins, so a
    // later duplicate in the same list is never read.
    uint32_t item;
    // A printf format filled by Part with up to two indices, chosen by idx; "" puts the field
    // straight under the "v2_<name>" prefix.
    const char *part;
    Idx idx;
    // nullptr only for the group member list, whose key KeyOf builds as "Group<index1>" instead of
    // part plus field.
    const char *field;
    Kind kind;
};

// How a section treats the items it does not define.
enum class Undefined { NoSection, UnknownItem, UnknownSection };

// A section may answer to several codes (SpinAngle serves 7 and 8); FindSection returns the first
// section that lists the asked code.
struct Section {
    std::vector<uint32_t> codes;
    std::vector<Field> fields;
    bool unit_fields;     // falls back to the "Unit%d" fields
    Undefined undefined;  // the answer for an item it does not define
};

// Items read at the top level whatever the section.
const Field kTopLevel[] = {
    {0, "", Idx::None, "version", Kind::Float},   {1, "", Idx::None, "institution", Kind::Text},
    {2, "", Idx::None, "project", Kind::Text},    {3, "", Idx::None, "mission", Kind::Text},
    {4, "", Idx::None, "experiment", Kind::Text}, {5, "", Idx::None, "instrument", Kind::Text},
    {6, "", Idx::None, "vinst", Kind::Text},      {7, "", Idx::None, "data_type_mask", Kind::Int},
    {16, "", Idx::None, "num_units", Kind::Int},  {28, "", Idx::None, "plot_avail_flag", Kind::Int},
    {88, "", Idx::None, "flow_into", Kind::Char},
};

// The fields of a unit, "Unit%d" numbered by index 2.
const Field kUnitFields[] = {
    {34, "Unit%d", Idx::U, "max", Kind::Float},
    {35, "Unit%d", Idx::U, "min", Kind::Float},
    {36, "Unit%d", Idx::U, "unit_scaling", Kind::Int},
    {37, "Unit%d", Idx::U, "short_description", Kind::Text},
    {38, "Unit%d", Idx::U, "long_description", Kind::Text},
    {39, "Unit%d", Idx::U, "unit_label", Kind::Text},
    {40, "Unit%d", Idx::U, "tbl_app_flag", Kind::List},
    {41, "Unit%d", Idx::U, "id", Kind::Int},
    {46, "Unit%d", Idx::U, "num_tables", Kind::Int},
    {47, "Unit%d", Idx::U, "tbl_app_oper", Kind::List},
};

// Sections 5 to 9: one structure of the file, `part`, with the fields they share and `more`.
Section NamedEntry(std::vector<uint32_t> codes, const char *part, std::vector<Field> more = {}) {
    // Items 21 and 23 both name the "name" key: 21 reads its first value as one text, 23 reads
    // every value as a list of texts. For example, section 6 item 23 reads
    // "v2_<name>.PitchAngle.name" as Texts.
    std::vector<Field> fields = {
        {17, part, Idx::None, "num_units", Kind::Int},
        {19, part, Idx::None, "unit_number", Kind::List},
        {21, part, Idx::None, "name", Kind::Text},
        {22, part, Idx::None, "short_name", Kind::Text},
        {23, part, Idx::None, "name", Kind::TextList},
    };
    // `more` goes after the shared fields. Because FindField returns the first match, a `more`
    // field that reused a shared item number would never be found.
    fields.insert(fields.end(), more.begin(), more.end());
    // These sections fall back to the unit fields, and an undefined item answers
    // PIDF_UNKNOWN_ITEM.
    return {std::move(codes), std::move(fields), true, Undefined::UnknownItem};
}

// Sections 11 to 15: an averaging range at the top level, its bounds named `min` and `max`.
Section Averaging(uint32_t code, const char *min, const char *max) {
    // The bounds sit at the top level, not under a part. For example, Averaging(12, "phi_min",
    // "phi_max") makes item 29 read "v2_<name>.phi_min". There are no unit fields, and any other
    // item answers PIDF_UNKNOWN_SECTION.
    return {{code},
            {{27, "", Idx::None, "instrument_dep", Kind::Int},
             {29, "", Idx::None, min, Kind::Float},
             {30, "", Idx::None, max, Kind::Float},
             {45, "", Idx::None, "cyclic", Kind::Char}},
            false,
            Undefined::UnknownSection};
}

// Searched in order by FindSection. KeyOf checks kTopLevel before this table, so items such as 16
// or 28 read the same top-level key in every section, including those not listed here.
const Section kSections[] = {
    {{1},
     {{8, "Sensor%d", Idx::N, "pidf_sensor_num", Kind::Int},
      {9, "Sensor%d", Idx::N, "vidf_sensor_num", Kind::Int},
      {12, "Sensor%d", Idx::N, "scf_filename", Kind::Text},
      {14, "Sensor%d", Idx::N, "binning_index", Kind::List},
      {17, "Sensor%d", Idx::N, "num_units", Kind::Int},
      {19, "Sensor%d", Idx::N, "unit_number", Kind::List},
      {20, "Sensor%d", Idx::N, "component", Kind::Text},
      {21, "Sensor%d", Idx::N, "name", Kind::Text},
      {33, "Sensor%d", Idx::N, "display_flag", Kind::Int},
      {42, "Sensor%d", Idx::N, "group_num", Kind::Int},
      {73, "Sensor%d", Idx::N, "scan_block_info", Kind::Int},
      {82, "Sensor%d", Idx::N, "source", Kind::Char},
      {24, "", Idx::None, "num_sensors", Kind::Int}},
     true,
     Undefined::UnknownItem},
    {{2},
     {{17, "Scan%d", Idx::N, "num_units", Kind::Int},
      {24, "", Idx::None, "num_scan", Kind::Int},
      {18, "Scan%d.ScanUnit%d", Idx::NU, "units_index", Kind::Int},
      {48, "Scan%d.ScanUnit%d", Idx::NU, "var_units", Kind::Int},
      {50, "Scan%d.ScanUnit%d", Idx::NU, "var_units_ub", Kind::Int},
      {52, "Scan%d.ScanUnit%d", Idx::NU, "spacing", Kind::Char},
      {54, "Scan%d.ScanUnit%d", Idx::NU, "bin_location", Kind::Char},
      {79, "Scan%d.ScanUnit%d", Idx::NU, "scan_scf_sensor", Kind::Int},
      {80, "Scan%d.ScanUnit%d", Idx::NU, "v_scan_scf_sensor", Kind::Int},
      {81, "Scan%d.ScanUnit%d", Idx::NU, "v_scan_ub_scf_sensor", Kind::Int}},
     true,
     Undefined::UnknownItem},
    {{3},
     {{8, "CalSet%d", Idx::N, "pidf_cal_num", Kind::Int},
      {9, "CalSet%d", Idx::N, "vidf_cal_num", Kind::Int},
      {15, "CalSet%d", Idx::N, "cal_based_on_sensor", Kind::List},
      {17, "CalSet%d", Idx::N, "num_units", Kind::Int},
      {19, "CalSet%d", Idx::N, "unit_number", Kind::List},
      {21, "CalSet%d", Idx::N, "name", Kind::Text},
      {22, "CalSet%d", Idx::N, "short_name", Kind::Text},
      {25, "CalSet%d", Idx::N, "number_cal_sensors", Kind::Int},
      {56, "CalSet%d", Idx::N, "cal_modify_flag", Kind::Char},
      {82, "CalSet%d", Idx::N, "source", Kind::Char},
      {24, "", Idx::None, "num_cals", Kind::Int}},
     true,
     Undefined::UnknownItem},
    {{4},
     {{8, "Mode%d", Idx::N, "pidf_mode_num", Kind::Int},
      {9, "Mode%d", Idx::N, "vidf_mode_num", Kind::Int},
      {17, "Mode%d", Idx::N, "num_units", Kind::Int},
      {19, "Mode%d", Idx::N, "unit_number", Kind::List},
      {21, "Mode%d", Idx::N, "name", Kind::Text},
      {22, "Mode%d", Idx::N, "short_name", Kind::Text},
      {24, "", Idx::None, "num_modes", Kind::Int}},
     true,
     Undefined::UnknownItem},
    NamedEntry({5}, "DataQual"),
    NamedEntry({6}, "PitchAngle"),
    NamedEntry({7, 8}, "SpinAngle"),
    NamedEntry({9}, "SCPotential",
               {{89, "SCPotential", Idx::None, "num_units_use_potential", Kind::Int},
                {90, "SCPotential", Idx::None, "used_in_unit_number", Kind::List}}),
    Averaging(11, "mass_min", "mass_max"),
    Averaging(12, "phi_min", "phi_max"),
    Averaging(13, "scan_min", "scan_max"),
    Averaging(14, "theta_min", "theta_max"),
    Averaging(15, "charge_min", "charge_max"),
    {{112},
     {{27, "", Idx::None, "instrument_dep", Kind::Int}, {45, "", Idx::None, "cyclic", Kind::Char}},
     false,
     Undefined::UnknownSection},
    {{101},
     {{23, "", Idx::None, "group_name", Kind::TextList},
      {24, "", Idx::None, "num_groups", Kind::Int},
      {43, "", Idx::None, nullptr, Kind::List}},  // "Group%d" of index 1
     false,
     Undefined::UnknownItem},
    {{102}, {}, true, Undefined::UnknownItem},
    {{113},
     {{24, "Bin%d", Idx::N, "num_bins", Kind::Int},
      {25, "", Idx::None, "num_bin_sets", Kind::Int},
      {44, "", Idx::None, "num_bin_sets", Kind::Int},
      {29, "Bin%d", Idx::N, "min", Kind::Float},
      {30, "Bin%d", Idx::N, "max", Kind::Float},
      {31, "Bin%d", Idx::N, "bin_scaling", Kind::Int},
      {32, "Bin%d", Idx::N, "method", Kind::Int}},
     false,
     Undefined::UnknownItem},
    {{114},
     {{24, "Image", Idx::None, "num_lat_longs", Kind::Int},
      {57, "Image", Idx::None, "format", Kind::Char},
      {58, "Image", Idx::None, "type", Kind::Char},
      {65, "Image", Idx::None, "bin_type", Kind::Char},
      {66, "Image", Idx::None, "lat_min", Kind::Float},
      {67, "Image", Idx::None, "lat_max", Kind::Float},
      {68, "Image", Idx::None, "lat_delta", Kind::Float},
      {69, "Image", Idx::None, "long_min", Kind::Float},
      {70, "Image", Idx::None, "long_max", Kind::Float},
      {71, "Image", Idx::None, "long_delta", Kind::Float},
      {72, "Image", Idx::None, "num_sweeps", Kind::Int},
      {76, "Image", Idx::None, "storage", Kind::Text},
      {59, "Image.LatLong%d", Idx::N, "lat_loc", Kind::Char},
      {60, "Image.LatLong%d", Idx::N, "long_loc", Kind::Char},
      {61, "Image.LatLong%d", Idx::N, "lat_num", Kind::Int},
      {62, "Image.LatLong%d", Idx::N, "lat_unit", Kind::Int},
      {63, "Image.LatLong%d", Idx::N, "long_num", Kind::Int},
      {64, "Image.LatLong%d", Idx::N, "long_unit", Kind::Int},
      {74, "Image.LatLong%d", Idx::N, "lat_def", Kind::Text},
      {75, "Image.LatLong%d", Idx::N, "long_def", Kind::Text}},
     false,
     Undefined::UnknownItem},
    {{115},
     {{83, "Moments", Idx::None, "moment_mass", Kind::Float},
      {84, "Moments", Idx::None, "velocity_unit", Kind::Int},
      {85, "Moments", Idx::None, "vel_diff_fun_unit", Kind::Int},
      {86, "Moments", Idx::None, "moment_charge", Kind::Int}},
     true,
     Undefined::UnknownItem},
    {{116},
     {{92, "Tensor", Idx::None, "rank", Kind::Int},
      {17, "Tensor.TensorDimension%d", Idx::N, "num_units", Kind::Int},
      {19, "Tensor.TensorDimension%d", Idx::N, "unit_number", Kind::List},
      {93, "Tensor.TensorDimension%d", Idx::N, "name", Kind::Text},
      {94, "Tensor.TensorDimension%d", Idx::N, "id", Kind::Int},
      {95, "Tensor.TensorDimension%d", Idx::N, "length", Kind::Int},
      {96, "Tensor.TensorDimension%d", Idx::N, "values", Kind::List}},
     true,
     Undefined::UnknownItem},
};

// Highest image lat/long index.
constexpr int32_t kMaxLatLong = 8;

// Code of a missing item, by item number (0 to 96); items 29, 30 and 82 depend on the section.
const int32_t kMissing[97] = {
    -550, -503, -504, -505, -506, -507, -508, -511, -589, -590,  // 0-9
    -553, -562, -561, -524, -563, -556, -549, -538, -558, -558,  // 10-19
    -553, -595, -536, -596, -593, -594, -509, -512, -518, -548,  // 20-29
    -548, -520, -522, -527, -534, -534, -560, -536, -552, -535,  // 30-39
    -537, -583, -526, -549, -521, -567, -568, -569, -591, -549,  // 40-49
    -609, -549, -598, -549, -592, -549, -597, -570, -571, -572,  // 50-59
    -574, -573, -576, -575, -577, -585, -576, -576, -576, -577,  // 60-69
    -577, -577, -578, -580, -576, -577, -587, -549, -549, -599,  // 70-79
    -600, -610, -548, -603, -604, -605, -606, -602, -607, -611,  // 80-89
    -612, -613, -614, -615, -616, -617, -618,                    // 90-96
};

// Gives the code an item answers with when its key is absent or holds the wrong sort of value.
// Example: section 14 with PIDF_MAX gives -515, and item 12 gives kMissing[12] = -561.
int32_t MissingCode(uint32_t section, uint32_t item) {
    // Only the five averaging sections have their own min/max codes. Every other section,
    // including the bins section whose bins carry min and max, gets PIDF_UNKNOWN_SECTION here.
    if (item == PIDF_MIN || item == PIDF_MAX) {
        switch (section) {
            case 11:
                return -513;
            case 12:
                return -514;
            case 13:
                return -516;
            case 14:
                return -515;
            case 15:
                return -517;
            default:
                return PIDF_UNKNOWN_SECTION;
        }
    }
    // The source item has a code only for sensors (section 1) and calibration sets (section 3).
    if (item == PIDF_SOURCE) {
        if (section == 1)
            return -601;
        if (section == 3)
            return -608;
        return PIDF_UNKNOWN_SECTION;
    }
    // kMissing holds 97 entries, so items 0 to 96 index it and anything above falls to
    // PIDF_UNKNOWN_ITEM.
    if (item < std::size(kMissing))
        return kMissing[item];
    return PIDF_UNKNOWN_ITEM;
}

const Field *FindField(std::span<const Field> fields, uint32_t item) {
    for (const Field &f : fields)
        if (f.item == item)
            return &f;
    return nullptr;
}

const Section *FindSection(uint32_t section) {
    for (const Section &s : kSections)
        for (uint32_t code : s.codes)
            if (code == section)
                return &s;
    return nullptr;
}

// Fills the part's format from the table with the indices its Idx names. For example,
// "Scan%d.ScanUnit%d" with index1 2 and index2 3 gives "Scan2.ScanUnit3", while Idx::U numbers
// "Unit%d" by index2 alone. snprintf cuts a result longer than 63 characters.
std::string Part(const Field &f, int32_t index1, int32_t index2) {
    char buffer[64];
    switch (f.idx) {
        case Idx::N:
            std::snprintf(buffer, sizeof buffer, f.part, index1);
            return buffer;
        case Idx::NU:
            std::snprintf(buffer, sizeof buffer, f.part, index1, index2);
            return buffer;
        case Idx::U:
            std::snprintf(buffer, sizeof buffer, f.part, index2);
            return buffer;
        case Idx::None:
            break;
    }
    // Idx::None uses the part as written, which may be "" for top-level fields.
    return f.part;
}

// The field of (section, item) and the key that names it, or the code of the rejection.
int KeyOf(uint32_t section, int32_t index1, int32_t index2, uint32_t item,
          const std::string &prefix, std::string *key, Kind *kind) {
    // Top-level items are resolved before the section is even looked up, so they never depend on
    // section or indices.
    if (const Field *top = FindField(kTopLevel, item)) {
        *key = prefix + "." + top->field;
        *kind = top->kind;
        return 1;
    }
    const Section *s = FindSection(section);
    if (!s) {
        // No part of its own: only the bare prefix, which holds no values.
        *key = prefix;
        *kind = Kind::Int;
        // The caller still performs the look-up on this key, and MissingCode supplies the answer
        // when nothing is found.
        return 1;
    }
    // Checked before the field is chosen, so index1 of 9 or more rejects every image item, even
    // those under "Image" that ignore the index. Negative indices are not rejected here.
    if (section == PIDF_IMAGE && index1 > kMaxLatLong)
        return PIDF_IMAGE_INDEX;
    const Field *f = FindField(s->fields, item);
    // The section's own fields shadow the unit fields, so a section can redefine a unit item
    // number.
    if (!f && s->unit_fields)
        f = FindField(kUnitFields, item);
    if (!f) {
        return s->undefined == Undefined::UnknownSection ? PIDF_UNKNOWN_SECTION : PIDF_UNKNOWN_ITEM;
    }
    // Example: index1 4 gives "v2_<name>.Group4", whose values are the group's members.
    if (!f->field) {  // the member list of a group
        *key = prefix + ".Group" + std::to_string(index1);
    } else {
        // For example, section 1, index1 3, item 21 gives "v2_<name>.Sensor3.name"; an empty part
        // gives "v2_<name>.<field>".
        std::string part = Part(*f, index1, index2);
        *key = part.empty() ? prefix + "." + f->field : prefix + "." + part + "." + f->field;
    }
    *kind = f->kind;
    return 1;
}

// Cuts to kPidfTextLength characters; shorter texts are returned whole.
std::string Cut(const std::string &text) {
    return text.substr(0, kPidfTextLength);
}

// The count item that a list item's answer is bounded by, or 0 for none.
uint32_t CountItemOf(uint32_t section, uint32_t item) {
    // Each list item maps to the count item that a caller would have sized its table by. Items
    // without such a count return 0, which ListBound turns into PIDF_UNKNOWN_ITEM.
    switch (item) {
        case PIDF_BINNING_INDEX:
        case PIDF_UNIT_NUMBERS:
            return PIDF_NUM_UNITS;
        case PIDF_CAL_SENSORS:
            return PIDF_NUM_SETS;
        case PIDF_TBL_APP_FLAG:
        case PIDF_TBL_APP_OPER:
            return PIDF_NUM_TABLES;
        case PIDF_USED_IN_UNIT_NUMBER:
            return PIDF_NUM_UNITS_USE_POTENTIAL;
        case PIDF_DIM_VALUES:
            return PIDF_DIM_LENGTH;
        case PIDF_NAMES:
            // The names list is bounded by a count only in the group section; elsewhere it has
            // none.
            return section == PIDF_GROUP ? static_cast<uint32_t>(PIDF_NUM_ENTRIES) : 0u;
        default:
            return 0;
    }
}

}  // namespace

// Reads one key only and never consults the combined answers. The answer is reset first, so any
// failure leaves the default Int shape with word 0, except for lists, which set their shape before
// their checks.
int ItemRead(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2, uint32_t item,
             Answer *answer) {
    *answer = Answer{};
    std::string name;
    // A negative value is IntroPIDF's failure code and is passed back unchanged; otherwise it is
    // the cache entry that Lookup reads.
    int index = Intro(data_key, &name);
    if (index < 0)
        return index;
    std::string key;
    Kind kind = Kind::Int;
    int r = KeyOf(section, index1, index2, item, "v2_" + name, &key, &kind);
    if (r != 1)
        return r;
    DescValueList values;
    // Worked out before the look-up because every failure below (absent key, wrong sort, list too
    // long) answers with this same code.
    const int32_t missing = MissingCode(section, item);
    // A true return means the key holds at least one value, which is what makes values[0] below
    // valid.
    if (!Lookup(index, key, &values))
        return missing;
    // A value of the wrong sort (a number where a text is asked, or a text where a number is)
    // counts as missing: it has no answer of the item's kind.
    auto is_text = [](const DescValue &v) { return v.kind == DescValueKind::String; };
    switch (kind) {
        case Kind::Float:
        case Kind::Int:
            if (is_text(values[0]))
                return missing;
            // The four bytes are copied as stored, so a Float keeps its bit pattern and the shape
            // tells the caller how to read it.
            answer->shape = kind == Kind::Float ? Shape::Float : Shape::Int;
            answer->word = values[0].word;
            return 1;
        // A character accepts either sort: the first character of a text ('\0' for an empty text),
        // or the low byte of a number.
        case Kind::Char:
            answer->shape = Shape::Char;
            if (is_text(values[0]))
                answer->character = values[0].text.empty() ? '\0' : values[0].text[0];
            else
                answer->character = static_cast<char>(values[0].word & 0xff);
            return 1;
        case Kind::Text:
            if (!is_text(values[0]))
                return missing;
            answer->shape = Shape::Text;
            answer->text = Cut(values[0].text);
            return 1;
        // A list with a value of the wrong sort is missing as a whole: nothing of it is handed
        // back (its length need not match any count the caller sized a table by).
        case Kind::List: {
            // The shape and item_list are set before the checks, so a failed list still reports a
            // list shape with an empty list. Ask and Deliver both handle list shapes differently
            // on failure.
            answer->shape = Shape::Ints;
            answer->item_list = true;
            // 1048576 values are accepted; one more makes the whole list missing.
            if (values.size() > static_cast<size_t>(kMaxListLength))
                return missing;
            std::vector<int32_t> ints;
            for (const DescValue &v : values) {
                if (is_text(v))
                    return missing;
                ints.push_back(v.AsInt());
            }
            answer->ints = std::move(ints);
            return 1;
        }
        case Kind::TextList: {
            answer->shape = Shape::Texts;
            answer->item_list = true;
            if (values.size() > static_cast<size_t>(kMaxListLength))
                return missing;
            std::vector<std::string> texts;
            for (const DescValue &v : values) {
                if (!is_text(v))
                    return missing;
                texts.push_back(Cut(v.text));
            }
            answer->texts = std::move(texts);
            return 1;
        }
    }
    // Every Kind returns inside the switch; this is reached only for a value outside the enum.
    return missing;
}

// Group members are bounded by the fixed group table size, not by a count item. Any other list
// item without a count item gives bound 0 and PIDF_UNKNOWN_ITEM.
int ListBound(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2, uint32_t item,
              int32_t *bound) {
    if (item == PIDF_GROUP_MEMBERS) {
        *bound = kPidfGroupTableSize;
        return 1;
    }
    uint32_t count_item = CountItemOf(section, item);
    if (count_item == 0) {
        *bound = 0;
        return PIDF_UNKNOWN_ITEM;
    }
    Answer count;
    // Goes through Query, so a count that is one of the combined answers is answered the same way
    // a caller would get it.
    int r = Query(data_key, section, index1, index2, count_item, &count);
    if (r != 1)
        return r;
    *bound = std::max<int32_t>(0, static_cast<int32_t>(count.word));
    return 1;
}

// The combined answers are tried first and, when one matches, their code is final. `result` is
// only meaningful when Combined returns true.
int Query(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2, uint32_t item,
          Answer *answer) {
    int result = 0;
    if (Combined(data_key, section, index1, index2, item, answer, &result))
        return result;
    return ItemRead(data_key, section, index1, index2, item, answer);
}

}  // namespace pidf_detail

using pidf_detail::Answer;
using pidf_detail::Shape;

namespace {

// `out` needs room for kPidfTextLength characters plus the terminating NUL. A longer text is cut
// there and still terminated.
void CopyText(const std::string &text, char *out) {
    size_t n = std::min(text.size(), kPidfTextLength);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Writes the answer into the caller's buffer; lists up to `capacity` elements.
void CopyOut(const Answer &a, void *out, size_t capacity) {
    switch (a.shape) {
        case Shape::Float:
        case Shape::Int:
            std::memcpy(out, &a.word, sizeof a.word);
            break;
        case Shape::Char:
            *static_cast<char *>(out) = a.character;
            break;
        case Shape::Text:
            CopyText(a.text, static_cast<char *>(out));
            break;
        case Shape::Ints: {
            size_t n = std::min(a.ints.size(), capacity);
            // Skipped when empty, so data() of an empty vector never reaches memcpy.
            if (n)
                std::memcpy(out, a.ints.data(), n * sizeof(int32_t));
            break;
        }
        case Shape::Bytes: {
            size_t n = std::min(a.bytes.size(), capacity);
            if (n)
                std::memcpy(out, a.bytes.data(), n);
            break;
        }
        case Shape::Texts: {
            size_t n = std::min(a.texts.size(), capacity);
            // Here `out` is an array of the caller's text buffers, one per element and each sized
            // for CopyText.
            char **buffers = static_cast<char **>(out);
            for (size_t i = 0; i < n; ++i)
                CopyText(a.texts[i], buffers[i]);
            break;
        }
    }
}

bool IsList(Shape shape) {
    return shape == Shape::Ints || shape == Shape::Bytes || shape == Shape::Texts;
}

// Scalars count as one element, and lists report their own length.
size_t Size(const Answer &a) {
    switch (a.shape) {
        case Shape::Ints:
            return a.ints.size();
        case Shape::Bytes:
            return a.bytes.size();
        case Shape::Texts:
            return a.texts.size();
        default:
            return 1;
    }
}

// Copies the answer into the caller's raw buffer. A null `out` just returns the code. A scalar is
// written only on success or when word_on_failure is set, which is how the bins count reaches the
// caller despite a failing read.
int Deliver(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2, uint32_t item,
            const Answer &a, int result, void *out, int32_t capacity) {
    if (!out)
        return result;
    if (!IsList(a.shape)) {
        if (result == 1 || a.word_on_failure)
            CopyOut(a, out, 1);
        return result;
    }
    // By default a list fills its own length; for example, a combined list read with capacity -1
    // copies every element.
    size_t room = Size(a);
    if (capacity >= 0) {
        room = static_cast<size_t>(capacity);
    } else if (a.item_list && result == 1) {
        // The caller sized its table by the matching count item.
        int32_t bound = 0;
        // Example: the item read found 10 unit numbers but num_units says 4, so only 4 are copied;
        // a count of 12 copies all 10. If the count itself fails, its code replaces the successful
        // result.
        int r = pidf_detail::ListBound(data_key, section, index1, index2, item, &bound);
        if (r != 1)
            return r;
        room = static_cast<size_t>(bound);
    }
    CopyOut(a, out, room);
    return result;
}

}  // namespace

// The scope spans both the query and the count look-up inside Deliver, so the file is examined for
// a change once for the whole call. The extension argument is not used.
int ReadPidfArray(uint32_t data_key, const char *, uint32_t section, int32_t index1, int32_t index2,
                  uint32_t item, void *out, int32_t capacity) {
    pidf_detail::QueryScope scope;
    Answer a;
    int result = pidf_detail::Query(data_key, section, index1, index2, item, &a);
    return Deliver(data_key, section, index1, index2, item, a, result, out, capacity);
}

int ReadPidf(uint32_t data_key, const char *extension, uint32_t section, int32_t index1,
             int32_t index2, uint32_t item, void *out) {
    // A capacity of -1 lets Deliver size the list from its count item.
    return ReadPidfArray(data_key, extension, section, index1, index2, item, out, -1);
}

// Reads the single item, so combined answers are never used here. The scope still covers the count
// look-up.
int ReadPidfItem(uint32_t data_key, const char *, uint32_t section, int32_t index1, int32_t index2,
                 uint32_t item, void *out) {
    pidf_detail::QueryScope scope;
    Answer a;
    int result = pidf_detail::ItemRead(data_key, section, index1, index2, item, &a);
    return Deliver(data_key, section, index1, index2, item, a, result, out, -1);
}

// ---- sized forms ----

namespace {

// The answer when it has the wanted shape; -549 for a question whose answer has another shape.
int Ask(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2, uint32_t item,
        std::initializer_list<Shape> shapes, Answer *a) {
    // The scope makes each sized form one question, so the file is examined for a change once per
    // call.
    pidf_detail::QueryScope scope;
    int r = pidf_detail::Query(data_key, section, index1, index2, item, a);
    // A failed scalar keeps its code. A failed list falls through with its shape so the shape
    // check below can still run.
    if (r != 1 && !IsList(a->shape))
        return r;
    if (std::find(shapes.begin(), shapes.end(), a->shape) == shapes.end())
        return r == 1 ? PIDF_UNKNOWN_ITEM : r;
    return r;
}

}  // namespace

int PidfReadInt(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2, uint32_t item,
                int32_t *out) {
    Answer a;
    int r = Ask(data_key, section, index1, index2, item, {Shape::Int, Shape::Float}, &a);
    // word_on_failure carries a value past a failing code (the bin set count), so the caller
    // receives it along with the code.
    if (r == 1 || a.word_on_failure)
        *out = static_cast<int32_t>(a.word);
    return r;
}

int PidfReadFloat(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2,
                  uint32_t item, float *out) {
    Answer a;
    int r = Ask(data_key, section, index1, index2, item, {Shape::Int, Shape::Float}, &a);
    // The four bytes are copied unconverted, so the caller gets the stored bit pattern.
    if (r == 1)
        std::memcpy(out, &a.word, sizeof *out);
    return r;
}

int PidfReadText(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2, uint32_t item,
                 std::string *out) {
    Answer a;
    int r = Ask(data_key, section, index1, index2, item, {Shape::Text}, &a);
    if (r == 1)
        *out = a.text;
    return r;
}

int PidfReadChar(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2, uint32_t item,
                 char *out) {
    Answer a;
    int r = Ask(data_key, section, index1, index2, item, {Shape::Char}, &a);
    if (r == 1)
        *out = a.character;
    return r;
}

int PidfReadInts(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2, uint32_t item,
                 std::vector<int32_t> *out) {
    Answer a;
    int r = Ask(data_key, section, index1, index2, item, {Shape::Ints}, &a);
    // Assigned even on failure: empty, or the values met before a list stopped part-way.
    out->assign(a.ints.begin(), a.ints.end());
    return r;
}

int PidfReadBytes(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2,
                  uint32_t item, std::vector<char> *out) {
    Answer a;
    int r = Ask(data_key, section, index1, index2, item, {Shape::Bytes}, &a);
    // Only combined answers produce Bytes, since ItemRead never builds this shape; otherwise the
    // result stays empty.
    out->assign(a.bytes.begin(), a.bytes.end());
    return r;
}

int PidfReadTexts(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2,
                  uint32_t item, std::vector<std::string> *out) {
    Answer a;
    int r = Ask(data_key, section, index1, index2, item, {Shape::Texts}, &a);
    // Each text has already been cut to kPidfTextLength characters.
    out->assign(a.texts.begin(), a.texts.end());
    return r;
}

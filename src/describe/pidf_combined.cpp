// PIDF answers built from several item reads: the members of a sensor group, the names of a
// section's entries, bins, scan units reached through a sensor, calibration-set answers, flags
// with defaults, unit lists and the table chain of a unit.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "describe/desc_language.h"
#include "describe/pidf.h"
#include "describe/pidf_internal.h"

namespace pidf_detail {
namespace {

// Longest list that a count read from a file can ask for; larger counts are cut to it.
constexpr int32_t kMaxCount = kMaxListLength;

int32_t Clamp(int32_t count) {
    return std::clamp<int32_t>(count, 0, kMaxCount);
}

int ReadInt(uint32_t key, uint32_t section, int32_t i1, int32_t i2, uint32_t item, int32_t *out) {
    Answer a;
    int r = ItemRead(key, section, i1, i2, item, &a);
    if (r == 1)
        *out = static_cast<int32_t>(a.word);
    return r;
}

int ReadText(uint32_t key, uint32_t section, int32_t i1, int32_t i2, uint32_t item,
             std::string *out) {
    Answer a;
    int r = ItemRead(key, section, i1, i2, item, &a);
    if (r == 1)
        *out = a.text;
    return r;
}

int ReadChar(uint32_t key, uint32_t section, int32_t i1, int32_t i2, uint32_t item, char *out) {
    Answer a;
    int r = ItemRead(key, section, i1, i2, item, &a);
    if (r == 1)
        *out = a.character;
    return r;
}

// The character of an item read when it is one of `allowed`, else `fallback`.
char LetterOr(uint32_t key, uint32_t section, int32_t index, uint32_t item, const char *allowed,
              char fallback) {
    char c = 0;
    if (ReadChar(key, section, index, -1, item, &c) != 1 || c == '\0' || !std::strchr(allowed, c))
        return fallback;
    return c;
}

// The sensor indices of a group: the stored "Group%d" list up to its first -1, else every
// sensor whose "group_num" is the group. `store` keeps a list found by the scan under
// "Group%d"; it is stored only once it is whole. When the scan fails part-way, `members` holds
// the members found before the failure (the answers built on it give those first).
int GroupMembers(uint32_t key, int32_t group, bool store, std::vector<int32_t> *members) {
    members->clear();
    Answer list;
    if (ItemRead(key, PIDF_GROUP, group, -1, PIDF_GROUP_MEMBERS, &list) == 1) {
        for (int32_t m : list.ints) {
            if (m == -1)
                break;
            members->push_back(m);
        }
        return 1;
    }
    int32_t sensors = 0;
    int r = ReadInt(key, PIDF_SENSOR, -1, -1, PIDF_NUM_ENTRIES, &sensors);
    if (r != 1)
        return r;
    std::vector<int32_t> found;
    for (int32_t i = 0; i < Clamp(sensors); ++i) {
        int32_t g = 0;
        r = ReadInt(key, PIDF_SENSOR, i, -1, PIDF_GROUP_NUM, &g);
        if (r != 1) {
            *members = std::move(found);
            return r;
        }
        if (g == group)
            found.push_back(i);
    }
    if (store && !found.empty()) {
        r = AddInts(key, "Group" + std::to_string(group), found);
        if (r != 1)
            return r;
    }
    *members = std::move(found);
    return 1;
}

// Items 10, 13, 26.
int GroupAnswer(uint32_t key, int32_t group, uint32_t item, Answer *a) {
    a->shape = item == PIDF_GROUP_SIZE ? Shape::Int : Shape::Texts;
    std::vector<int32_t> members;
    const int scan = GroupMembers(key, group, true, &members);
    if (item == PIDF_GROUP_SIZE) {
        if (scan == 1)
            a->word = static_cast<uint32_t>(members.size());
        return scan;
    }
    // The texts of the members met before a failing scan are answered, as each member's text
    // is read when the scan meets it; the first failure met is the result.
    const uint32_t field = item == PIDF_GROUP_COMPONENTS ? PIDF_COMPONENT : PIDF_NAME;
    for (int32_t m : members) {
        std::string text;
        int r = ReadText(key, PIDF_SENSOR, m, -1, field, &text);
        if (r != 1)
            return r;
        a->texts.push_back(text);
    }
    return scan;
}

// Items 77, 78: the sensor numbers of a group, or the mode numbers of every mode.
int GroupNumbers(uint32_t key, uint32_t section, int32_t group, uint32_t item, Answer *a) {
    a->shape = Shape::Ints;
    const uint32_t field = item == PIDF_GROUP_PIDF_NUMS ? PIDF_PIDF_NUM : PIDF_VIDF_NUM;
    const uint32_t used = section == PIDF_MODE ? PIDF_MODE : PIDF_SENSOR;
    std::vector<int32_t> entries;
    // The result of finding the entries; the numbers of the members met before a failing scan
    // are answered first.
    int found = 1;
    if (used == PIDF_MODE) {
        int32_t modes = 0;
        int r = ReadInt(key, PIDF_MODE, -1, -1, PIDF_NUM_ENTRIES, &modes);
        if (r != 1)
            return r;
        for (int32_t i = 0; i < Clamp(modes); ++i)
            entries.push_back(i);
    } else {
        found = GroupMembers(key, group, false, &entries);
    }
    for (int32_t e : entries) {
        int32_t value = 0;
        int r = ReadInt(key, used, e, -1, field, &value);
        if (r != 1)
            return r;
        a->ints.push_back(value);
    }
    return found;
}

// Item 23 outside the groups: the name of every entry of the section.
int SectionNames(uint32_t key, uint32_t section, Answer *a) {
    a->shape = Shape::Texts;
    int32_t count = 0;
    int r = ReadInt(key, section, -1, -1, PIDF_NUM_ENTRIES, &count);
    if (r != 1)
        return r;
    for (int32_t i = 0; i < Clamp(count); ++i) {
        std::string name;
        r = ReadText(key, section, i, -1, PIDF_NAME, &name);
        if (r != 1)
            return r;
        a->texts.push_back(name);
    }
    return 1;
}

// Item 44: the number of bin sets, and when there are any, the scan units of the sensor's scan.
int Bins(uint32_t key, int32_t sensor, Answer *a) {
    a->shape = Shape::Int;
    int32_t value = 0;
    int r = ReadInt(key, PIDF_BIN, -1, -1, PIDF_NUM_SETS, &value);
    if (r != 1 || value == 0) {
        a->word = static_cast<uint32_t>(value);
        return r;
    }
    a->word = static_cast<uint32_t>(value);
    a->word_on_failure = true;
    int32_t block = 0;
    r = ReadInt(key, PIDF_SENSOR, sensor, -1, PIDF_SCAN_BLOCK, &block);
    if (r != 1)
        return r;
    r = ReadInt(key, PIDF_SCAN, block, -1, PIDF_NUM_UNITS, &value);
    if (r == 1)
        a->word = static_cast<uint32_t>(value);
    return r;
}

// The shape of a scan answer: bytes per scan unit (53, 55), a number per scan unit (19, 49, 51),
// or one number (17, 79 to 81).
Shape ScanShape(uint32_t item) {
    switch (item) {
        case PIDF_SCAN_SPACING:
        case PIDF_SCAN_BIN_LOCATION:
            return Shape::Bytes;
        case PIDF_UNIT_NUMBERS:
        case PIDF_SCAN_VAR_UNITS:
        case PIDF_SCAN_VAR_UNITS_UB:
            return Shape::Ints;
        default:
            return Shape::Int;
    }
}

// The scan answers of scan block `block`; `unit` is index 2 for items 79 to 81.
int ScanAnswer(uint32_t key, int32_t block, int32_t unit, uint32_t item, Answer *a) {
    a->shape = ScanShape(item);
    if (a->shape == Shape::Int) {
        int32_t value = 0;
        int r = item == PIDF_NUM_UNITS ? ReadInt(key, PIDF_SCAN, block, -1, PIDF_NUM_UNITS, &value)
                                       : ReadInt(key, PIDF_SCAN, block, unit, item, &value);
        if (r == 1)
            a->word = static_cast<uint32_t>(value);
        return r;
    }
    int32_t count = 0;
    int r = ReadInt(key, PIDF_SCAN, block, -1, PIDF_NUM_UNITS, &count);
    if (r != 1)
        return r;
    for (int32_t j = 0; j < Clamp(count); ++j) {
        switch (item) {
            case PIDF_UNIT_NUMBERS: {
                int32_t v = 0;
                r = ReadInt(key, PIDF_SCAN, block, j, PIDF_UNITS_INDEX, &v);
                if (r != 1)
                    return r;
                a->ints.push_back(v);
                break;
            }
            case PIDF_SCAN_VAR_UNITS:
            case PIDF_SCAN_VAR_UNITS_UB: {
                // A scan unit without the value gives 0.
                int32_t v = 0;
                uint32_t field = item == PIDF_SCAN_VAR_UNITS ? PIDF_VAR_UNITS : PIDF_VAR_UNITS_UB;
                if (ReadInt(key, PIDF_SCAN, block, j, field, &v) != 1)
                    v = 0;
                a->ints.push_back(v);
                break;
            }
            case PIDF_SCAN_SPACING: {
                char c = 0;
                r = ReadChar(key, PIDF_SCAN, block, j, PIDF_SPACING, &c);
                if (r != 1)
                    return r;
                a->bytes.push_back(c);
                break;
            }
            default: {  // PIDF_SCAN_BIN_LOCATION; a scan unit without the value gives 0
                char c = 0;
                if (ReadChar(key, PIDF_SCAN, block, j, PIDF_BIN_LOCATION, &c) != 1)
                    c = 0;
                a->bytes.push_back(c);
                break;
            }
        }
    }
    return 1;
}

// Scan answers reached through a sensor: the sensor's scan block, then the scan answer.
int ScanOfSensor(uint32_t key, int32_t sensor, int32_t unit, uint32_t item, Answer *a) {
    a->shape = ScanShape(item);  // also when the sensor's scan block cannot be read
    int32_t block = 0;
    int r = ReadInt(key, PIDF_SENSOR, sensor, -1, PIDF_SCAN_BLOCK, &block);
    if (r != 1)
        return r;
    return ScanAnswer(key, block, unit, item, a);
}

// A scan answer through sensor `index` (section 2) or for scan `index` itself (section 99, or
// any section but 2 when `any_section`); false for another section.
bool ScanRoute(uint32_t key, uint32_t section, int32_t index, int32_t unit, uint32_t item,
               bool any_section, Answer *a, int *result) {
    if (section == PIDF_SCAN)
        *result = ScanOfSensor(key, index, unit, item, a);
    else if (section == PIDF_SCAN_NUMBER || any_section)
        *result = ScanAnswer(key, index, unit, item, a);
    else
        return false;
    return true;
}

// Calibration set answers: items 25, 15, 82.
int CalSet(uint32_t key, int32_t set, uint32_t item, Answer *a) {
    if (item == PIDF_SOURCE) {
        a->shape = Shape::Char;
        a->character = LetterOr(key, PIDF_CAL_SET, set, PIDF_SOURCE, "VSAvsa", 'V');
        return 1;
    }
    if (item == PIDF_NUM_SETS) {
        a->shape = Shape::Int;
        int32_t n = 0;
        int r = ReadInt(key, PIDF_CAL_SET, set, -1, PIDF_NUM_SETS, &n);
        if (r != 1)
            return r;
        if (n == 1) {
            Answer based;
            if (ItemRead(key, PIDF_CAL_SET, set, -1, PIDF_CAL_SENSORS, &based) == 1 &&
                !based.ints.empty() && based.ints[0] == -1) {
                r = ReadInt(key, PIDF_SENSOR, -1, -1, PIDF_NUM_ENTRIES, &n);
                if (r != 1)
                    return r;
            }
        }
        a->word = static_cast<uint32_t>(n);
        return 1;
    }
    // PIDF_CAL_SENSORS: the set's sensors; a set naming sensor -1 applies to every sensor.
    a->shape = Shape::Ints;
    Answer based;
    int r = ItemRead(key, PIDF_CAL_SET, set, -1, PIDF_CAL_SENSORS, &based);
    if (r != 1)
        return r;
    if (!based.ints.empty() && based.ints[0] == -1) {
        int32_t n = 0;
        r = ReadInt(key, PIDF_SENSOR, -1, -1, PIDF_NUM_ENTRIES, &n);
        if (r != 1)
            return r;
        for (int32_t i = 0; i < Clamp(n); ++i)
            a->ints.push_back(i);
    } else {
        a->ints = std::move(based.ints);
    }
    a->item_list = true;  // bounded by item 25 like the file's own list
    return 1;
}

}  // namespace

bool Combined(uint32_t key, uint32_t section, int32_t index1, int32_t index2, uint32_t item,
              Answer *a, int *result) {
    *a = Answer{};
    switch (item) {
        case PIDF_GROUP_COMPONENTS:
        case PIDF_GROUP_NAMES_OF_SENSORS:
        case PIDF_GROUP_SIZE:
            *result = GroupAnswer(key, index1, item, a);
            return true;
        case PIDF_CAL_SENSORS:
        case PIDF_NUM_SETS:
        case PIDF_SOURCE:
            if (section != PIDF_CAL_SET)
                return false;
            *result = CalSet(key, index1, item, a);
            return true;
        case PIDF_NUM_UNITS:
        case PIDF_UNIT_NUMBERS:
            return ScanRoute(key, section, index1, -1, item, false, a, result);
        case PIDF_NAMES:
            if (section == PIDF_GROUP)
                return false;
            *result = SectionNames(key, section, a);
            return true;
        case PIDF_NUM_BINS:
            *result = Bins(key, index1, a);
            return true;
        case PIDF_SCAN_VAR_UNITS:  // the sensor or scan is index 2
        case PIDF_SCAN_VAR_UNITS_UB:
            return ScanRoute(key, section, index2, -1, item, false, a, result);
        case PIDF_SCAN_SPACING:
        case PIDF_SCAN_BIN_LOCATION:
        case PIDF_SCAN_SCF_SENSOR:
        case PIDF_V_SCAN_SCF_SENSOR:
        case PIDF_V_SCAN_UB_SCF_SENSOR:
            return ScanRoute(key, section, index1, index2, item, true, a, result);
        case PIDF_GROUP_PIDF_NUMS:
        case PIDF_GROUP_VIDF_NUMS:
            *result = GroupNumbers(key, section, index1, item, a);
            return true;
        case PIDF_FLOW_INTO:
            a->shape = Shape::Char;
            a->character = LetterOr(key, PIDF_TOP_LEVEL, -1, PIDF_FLOW_INTO, "NYny", 'Y');
            *result = 1;
            return true;
        case PIDF_MOMENTS_DEFINED:
        case PIDF_TENSOR_DEFINED: {
            a->shape = Shape::Int;
            Answer scratch;
            int r = item == PIDF_MOMENTS_DEFINED
                        ? ItemRead(key, PIDF_MOMENTS, -1, -1, PIDF_MOMENT_MASS, &scratch)
                        : ItemRead(key, PIDF_TENSOR, -1, -1, PIDF_TENSOR_RANK, &scratch);
            a->word = r == 1 ? 1 : 0;
            *result = 1;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace pidf_detail

// ---- unit lists and table chains ----

namespace {

// The table chain of a unit: the number of tables (item 46), written to *number_of_tables once
// it is read and within 0 to 255 (else -568), then as many table numbers (item 40; a number
// outside 0 to 255 is a format error of the file, -537, and no table numbers are given) and
// operator codes (item 47). Without operators the table numbers read so far stay.
int TableChain(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2,
               uint8_t *number_of_tables, std::vector<uint8_t> *table_numbers,
               std::vector<uint32_t> *operators) {
    pidf_detail::QueryScope scope;
    table_numbers->clear();
    operators->clear();
    int32_t n = 0;
    int r = PidfReadInt(data_key, section, index1, index2, PIDF_NUM_TABLES, &n);
    if (r != 1)
        return r;
    if (n < 0 || n > 255)
        return PIDF_BAD_NUM_TABLES;
    *number_of_tables = static_cast<uint8_t>(n);
    if (n == 0)
        return 1;
    std::vector<int32_t> values;
    r = PidfReadInts(data_key, section, index1, index2, PIDF_TBL_APP_FLAG, &values);
    if (r != 1)
        return r;
    values.resize(static_cast<size_t>(n), 0);
    // A number that does not fit the byte would select another table.
    if (std::any_of(values.begin(), values.end(), [](int32_t v) { return v < 0 || v > 255; }))
        return PIDF_BAD_TABLE_NUMBERS;
    for (int32_t v : values)
        table_numbers->push_back(static_cast<uint8_t>(v));
    r = PidfReadInts(data_key, section, index1, index2, PIDF_TBL_APP_OPER, &values);
    if (r != 1)
        return r;
    values.resize(static_cast<size_t>(n), 0);
    for (int32_t v : values)
        operators->push_back(static_cast<uint32_t>(v));
    return 1;
}

}  // namespace

int PidfTableChain(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2,
                   std::vector<uint8_t> *table_numbers, std::vector<uint32_t> *operators) {
    uint8_t number_of_tables = 0;
    return TableChain(data_key, section, index1, index2, &number_of_tables, table_numbers,
                      operators);
}

int get_app_oper(uint32_t data_key, const char *, uint32_t section, int32_t index1, int32_t index2,
                 uint8_t *number_of_tables, uint8_t *table_numbers, uint32_t *operators) {
    std::vector<uint8_t> tables;
    std::vector<uint32_t> opers;
    int r = TableChain(data_key, section, index1, index2, number_of_tables, &tables, &opers);
    // The table numbers are written once they are read, also when the operators are missing.
    std::copy(tables.begin(), tables.end(), table_numbers);
    std::copy(opers.begin(), opers.end(), operators);
    return r;
}

namespace {

// The unit count of entry `index` of the section (item 17) into *count, and when it is above 0
// the unit numbers (item 19) as many as it says; slots the file left empty read 0. A count of 0
// or below, or above the largest list a description can hold (a one-line file would otherwise
// ask for gigabytes), is the file's fault: -538, the format error of the unit count.
int UnitList(uint32_t data_key, uint32_t section, int32_t index, int32_t *count,
             std::vector<int32_t> *units) {
    pidf_detail::QueryScope scope;
    units->clear();
    int r = PidfReadInt(data_key, section, index, -1, PIDF_NUM_UNITS, count);
    if (r != 1)
        return r;
    if (*count <= 0)
        return PIDF_BAD_NUM_UNITS;
    if (*count > pidf_detail::kMaxListLength)
        return PIDF_BAD_NUM_UNITS;
    std::vector<int32_t> values;
    r = PidfReadInts(data_key, section, index, -1, PIDF_UNIT_NUMBERS, &values);
    if (r != 1)
        return r;
    values.resize(static_cast<size_t>(*count), 0);
    *units = std::move(values);
    return 1;
}

}  // namespace

int PidfUnitNumbers(uint32_t data_key, uint32_t section, int32_t index,
                    std::vector<int32_t> *units) {
    int32_t count = 0;
    return UnitList(data_key, section, index, &count, units);
}

int PidfScanUnitNumbers(uint32_t data_key, int32_t sensor, std::vector<int32_t> *units) {
    return PidfUnitNumbers(data_key, PIDF_SCAN, sensor, units);
}

namespace {

int32_t *MallocCopy(const std::vector<int32_t> &values) {
    auto *array = static_cast<int32_t *>(std::malloc(values.size() * sizeof(int32_t)));
    if (array)
        std::copy(values.begin(), values.end(), array);
    return array;
}

}  // namespace

int32_t *max_dunits(uint32_t data_key, const char *, uint32_t section, int32_t index,
                    int32_t *status, int32_t *count) {
    *count = 0;
    std::vector<int32_t> units;
    int r = UnitList(data_key, section, index, count, &units);
    if (r != 1) {
        *status = r;
        return nullptr;
    }
    int32_t *array = MallocCopy(units);
    *status = array ? 1 : 0;
    return array;
}

int max_swp(uint32_t data_key, const char *, int32_t sensor, int32_t *last_unit, int32_t **units,
            int32_t *count) {
    *units = nullptr;
    *count = 0;
    std::vector<int32_t> list;
    int r = UnitList(data_key, PIDF_SCAN, sensor, count, &list);
    if (r != 1)
        return r;
    int32_t *array = MallocCopy(list);
    if (!array)
        return 0;
    *units = array;
    *last_unit = list.back();
    return 1;
}

int TensorDef(uint32_t data_key, const char *extension, int32_t *out) {
    return ReadPidf(data_key, extension, PIDF_TOP_LEVEL, -1, -1, PIDF_TENSOR_DEFINED, out);
}

// The PIDF choice lists. Every answer comes through the sized PIDF questions (describe/pidf.h),
// so a list in the file longer than the caller's 255 entries is cut, never written past.
#include "convert/pidf_get.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "convert/orve_hier.h"
#include "describe/pidf.h"

namespace {

// Thrown inside a list by the first question that does not answer 1; PidfGet turns it into
// PidfGetError's result.
struct ListFailure {
    int status;
};

void Check(int r) {
    if (r != 1)
        throw ListFailure{r};
}

// Copies a name into a choice buffer, cut at 99 characters.
void PutName(char *buffer, std::string_view name) {
    const size_t n = std::min(name.size(), kChoiceNameSize - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
}

// A count read from the file, cut to the room of the list (0 for a negative count) and to the
// length of each answer that the list takes its entries from: a file whose lists are shorter
// than its count ends the list there.
int Room(int64_t count, std::initializer_list<size_t> answers = {}) {
    int64_t n = std::clamp<int64_t>(count, 0, kChoiceCount);
    for (size_t a : answers)
        n = std::min(n, static_cast<int64_t>(a));
    return static_cast<int>(n);
}

class Lists {
  public:
    Lists(const PidfChoiceSource &source, char **names, int32_t *numbers)
        : src_(source), key_(source.dataKey), names_(names), numbers_(numbers) {}

    int32_t Int(uint32_t section, int32_t i1, int32_t i2, uint32_t item) const {
        int32_t v = 0;
        Check(PidfReadInt(key_, section, i1, i2, item, &v));
        return v;
    }
    std::string Text(uint32_t section, int32_t i1, int32_t i2, uint32_t item) const {
        std::string v;
        Check(PidfReadText(key_, section, i1, i2, item, &v));
        return v;
    }
    std::vector<int32_t> Ints(uint32_t section, int32_t i1, uint32_t item) const {
        std::vector<int32_t> v;
        Check(PidfReadInts(key_, section, i1, -1, item, &v));
        return v;
    }
    std::vector<std::string> Texts(uint32_t section, int32_t i1, uint32_t item) const {
        std::vector<std::string> v;
        Check(PidfReadTexts(key_, section, i1, -1, item, &v));
        return v;
    }

    void Put(int i, std::string_view name, int32_t number) {
        PutName(names_[i], name);
        numbers_[i] = number;
    }

    int PlotAvailability() const {
        return (Int(PIDF_TOP_LEVEL, -1, -1, PIDF_PLOT_AVAIL) & 0x2) ? 2 : 0;
    }

    int DataTypes() {
        struct Bit {
            uint32_t mask;
            int32_t code;
            const char *name;
        };
        static constexpr Bit kTypes[] = {
            {0x10, 1, "Sensor"},
            {0x08, 2, "Sweep"},
            {0x04, 3, "Calibration"},
            {0x02, 4, "Mode"},
            {0x01, 5, "Quality"},
            {0x20, 6, "Pitch Angle"},
            {0x40, 7, "Start Spin Angle"},
            {0x80, 8, "Stop Spin Angle"},
            {0x100, 9, "Spacecraft Potential"},
        };
        const auto mask = static_cast<uint32_t>(Int(PIDF_TOP_LEVEL, -1, -1, PIDF_DATA_TYPE_MASK));
        std::fill_n(numbers_, 5, -1);
        int k = 0;
        for (const Bit &b : kTypes)
            if (mask & b.mask)
                Put(k++, b.name, b.code);
        return k;
    }

    // The sensors of the record's group with their PIDF numbers. The three answers come from
    // the same member list; a shorter answer than the count ends the list there.
    int GroupSensors() {
        const int32_t g = src_.group;
        const int32_t count = Int(PIDF_GROUP, g, -1, PIDF_GROUP_SIZE);
        const std::vector<std::string> names = Texts(PIDF_GROUP, g, PIDF_GROUP_NAMES_OF_SENSORS);
        const std::vector<int32_t> numbers = Ints(PIDF_GROUP, g, PIDF_GROUP_PIDF_NUMS);
        const int n = Room(count, {names.size(), numbers.size()});
        for (int i = 0; i < n; ++i)
            Put(i, names[i], numbers[i]);
        return n;
    }

    int SensorVidfNumber() {
        numbers_[0] = Int(PIDF_SENSOR, src_.sensor, -1, PIDF_VIDF_NUM);
        return 1;
    }

    int SensorScf() {
        char source = 0;
        Check(PidfReadChar(key_, PIDF_SENSOR, src_.sensor, -1, PIDF_SOURCE, &source));
        if (source == 'S' || source == 's')
            Put(0, Text(PIDF_SENSOR, src_.sensor, -1, PIDF_SCF_FILENAME), 1);
        else
            Put(0, "", -1);
        return 1;
    }

    int Units(int32_t section, int32_t entry) {
        const int32_t count = Int(section, entry, -1, PIDF_NUM_UNITS);
        if (count < 1)
            return 0;  // an entry without units has no unit list to read
        const std::vector<int32_t> units = Ints(section, entry, PIDF_UNIT_NUMBERS);
        std::vector<char> spacing;
        if (section == PIDF_SCAN)
            Check(PidfReadBytes(key_, PIDF_SCAN, entry, -1, PIDF_SCAN_SPACING, &spacing));
        const int n = Room(count, {units.size()});
        for (int k = 0; k < n; ++k) {
            const int32_t u = units[k];
            std::string name = Text(section, entry, u, PIDF_UNIT_LONG_DESC);
            name += " (" + Text(section, entry, u, PIDF_UNIT_LABEL) + ")";
            if (section == PIDF_SCAN && static_cast<size_t>(k) < spacing.size() &&
                spacing[k] == 'V')
                name += " (Var. banded)";
            Put(k, name, u);
        }
        return n;
    }

    int Dependencies() {
        static constexpr const char *kNames[] = {"CHARGE", "MASS", "PHI", "THETA", "SCAN"};
        static constexpr uint32_t kBits[] = {0x10, 0x08, 0x04, 0x02, 0x01};
        const auto dep = static_cast<uint32_t>(Int(PIDF_AVG_FLAGS, -1, -1, PIDF_INSTRUMENT_DEP));
        for (int i = 0; i < 5; ++i)
            Put(i, (dep & kBits[i]) ? kNames[i] : "", (dep & kBits[i]) ? 1 : 0);
        return 5;
    }

    // Calibration sets (number: PIDF calibration number) or modes (number: position).
    int SectionEntries(int32_t section) {
        const int n = Room(Int(section, -1, -1, PIDF_NUM_ENTRIES));
        for (int i = 0; i < n; ++i) {
            const int32_t number =
                section == PIDF_CAL_SET ? Int(PIDF_CAL_SET, i, -1, PIDF_PIDF_NUM) : i;
            Put(i, Text(section, i, -1, PIDF_NAME), number);
        }
        return n;
    }

    // The sensors of calibration set c (item 15 cut to its count, item 25); none without
    // asking for the list when the set counts none.
    std::vector<int32_t> CalSensors(int32_t c) const {
        const int32_t n = Int(PIDF_CAL_SET, c, -1, PIDF_NUM_SETS);
        if (n < 1)
            return {};
        std::vector<int32_t> sensors = Ints(PIDF_CAL_SET, c, PIDF_CAL_SENSORS);
        if (static_cast<size_t>(n) < sensors.size())
            sensors.resize(static_cast<size_t>(n));
        return sensors;
    }

    // The distinct groups of the calibration set's sensors, in the order met. A group number
    // that names no group of the file is passed over.
    int CalGroups() {
        const std::vector<int32_t> sensors = CalSensors(src_.calSet);
        const std::vector<std::string> groups = Texts(PIDF_GROUP, -1, PIDF_NAMES);
        int k = 0;
        for (int32_t s : sensors) {
            if (k == kChoiceCount)
                break;
            const int32_t g = Int(PIDF_SENSOR, s, -1, PIDF_GROUP_NUM);
            if (g < 0 || static_cast<size_t>(g) >= groups.size())
                continue;
            if (std::find(numbers_, numbers_ + k, g) != numbers_ + k)
                continue;
            Put(k++, groups[static_cast<size_t>(g)], g);
        }
        return k;
    }

    // The positions in the record's group of the sensors that its calibration set covers; the
    // whole group when the set has no sensors.
    int CalGroupSensors() {
        const int32_t g = src_.group;
        const int32_t count = Int(PIDF_GROUP, g, -1, PIDF_GROUP_SIZE);
        const std::vector<int32_t> pidf = Ints(PIDF_GROUP, g, PIDF_GROUP_PIDF_NUMS);
        const std::vector<std::string> components = Texts(PIDF_GROUP, g, PIDF_GROUP_COMPONENTS);
        // Positions in the group: the whole group is looked at, the list is cut at 255.
        const int n = static_cast<int>(
            std::min<int64_t>({std::max<int64_t>(count, 0), static_cast<int64_t>(pidf.size()),
                               static_cast<int64_t>(components.size())}));
        const int32_t m = Int(PIDF_CAL_SET, src_.calSet, -1, PIDF_NUM_SETS);
        if (m < 1) {
            const int all = std::min(n, kChoiceCount);
            for (int i = 0; i < all; ++i)
                Put(i, components[i], i);
            return all;
        }
        const std::vector<int32_t> set = CalSensors(src_.calSet);
        int k = 0;
        for (int i = 0; i < n && k < kChoiceCount; ++i)
            if (std::find(set.begin(), set.end(), pidf[i]) != set.end())
                Put(k++, components[i], i);
        return k;
    }

    int AllGroups() {
        const int32_t count = Int(PIDF_GROUP, -1, -1, PIDF_NUM_ENTRIES);
        const std::vector<std::string> groups = Texts(PIDF_GROUP, -1, PIDF_NAMES);
        const int n = Room(count, {groups.size()});
        for (int i = 0; i < n; ++i)
            Put(i, groups[i], i);
        return n;
    }

    int GroupComponents() {
        const int32_t count = Int(PIDF_GROUP, src_.group, -1, PIDF_GROUP_SIZE);
        const std::vector<std::string> components =
            Texts(PIDF_GROUP, src_.group, PIDF_GROUP_COMPONENTS);
        const int n = Room(count, {components.size()});
        for (int i = 0; i < n; ++i)
            Put(i, components[i], i);
        return n;
    }

    int Range(int32_t section) {
        for (int i = 0; i < 2; ++i) {
            float v = 0;
            Check(PidfReadFloat(key_, section, -1, -1, i == 0 ? PIDF_MIN : PIDF_MAX, &v));
            char text[32];
            std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
            PutName(names_[i], text);
        }
        return 2;
    }

    int DisplaySensors() {
        const int32_t count = Int(PIDF_SENSOR, -1, -1, PIDF_NUM_ENTRIES);
        int k = 0;
        for (int32_t i = 0; i < count && k < kChoiceCount; ++i)
            if (Int(PIDF_SENSOR, i, -1, PIDF_DISPLAY_FLAG) != 0)
                Put(k++, Text(PIDF_SENSOR, i, -1, PIDF_COMPONENT), i);
        return k;
    }

  private:
    const PidfChoiceSource &src_;
    uint32_t key_;
    char **names_;
    int32_t *numbers_;
};

int Run(const PidfChoiceSource &source, unsigned what, char **names, int32_t *numbers,
        int32_t units_section, int32_t units_entry) {
    Lists l(source, names, numbers);
    try {
        switch (what) {
            case PIDF_LIST_PLOT_AVAIL:
                return l.PlotAvailability();
            case PIDF_LIST_DATA_TYPES:
                return l.DataTypes();
            case PIDF_LIST_GROUP_SENSORS:
                return l.GroupSensors();
            case PIDF_LIST_SENSOR_VIDF:
                return l.SensorVidfNumber();
            case PIDF_LIST_SENSOR_SCF:
                return l.SensorScf();
            case PIDF_LIST_UNITS:
                return l.Units(units_section, units_entry);
            case PIDF_LIST_DEPENDENCIES:
                return l.Dependencies();
            case PIDF_LIST_CAL_SETS:
                return l.SectionEntries(PIDF_CAL_SET);
            case PIDF_LIST_CAL_GROUPS:
                return l.CalGroups();
            case PIDF_LIST_CAL_GROUP_SENSORS:
                return l.CalGroupSensors();
            case PIDF_LIST_SENSOR_GROUPS:
                return l.AllGroups();
            case PIDF_LIST_GROUP_COMPONENTS:
                return l.GroupComponents();
            case PIDF_LIST_CHARGE_RANGE:
                return l.Range(PIDF_AVG_CHARGE);
            case PIDF_LIST_SCAN_RANGE:
                return l.Range(PIDF_AVG_SCAN);
            case PIDF_LIST_THETA_RANGE:
                return l.Range(PIDF_AVG_THETA);
            case PIDF_LIST_PHI_RANGE:
                return l.Range(PIDF_AVG_PHI);
            case PIDF_LIST_MASS_RANGE:
                return l.Range(PIDF_AVG_MASS);
            case PIDF_LIST_DISPLAY_SENSORS:
                return l.DisplaySensors();
            case PIDF_LIST_MODE_NAMES:
                return l.SectionEntries(PIDF_MODE);
            default:
                std::printf("Unknown What %d\n", static_cast<int>(what));
                std::fflush(stdout);
                return 0;
        }
    } catch (const ListFailure &f) {
        return PidfGetError(f.status);
    }
}

}  // namespace

ChoiceList::ChoiceList() : text{}, names{}, numbers{} {
    SetChoiceStr(text, names);
}

int PidfGet(const OrveSensorSource *record, unsigned what, char **names, int32_t *numbers) {
    PidfChoiceSource source;
    source.dataKey = record->source.dataKey;
    source.dataType = record->sensor[SENSOR_PART_DATA_TYPE].value;
    source.group = record->sensor[SENSOR_PART_SENSOR_GROUP].value;
    source.sensor = record->sensor[SENSOR_PART_SENSOR].value;
    source.calSet = record->sensor[SENSOR_PART_CAL_SET].value;
    return PidfGetList(source, what, names, numbers);
}

int PidfGetList(const PidfChoiceSource &source, unsigned what, char **names, int32_t *numbers) {
    // Units of the record's entry: the calibration set or mode of CAL_SET, else the sensor.
    const bool by_set = source.dataType == PIDF_CAL_SET || source.dataType == PIDF_MODE;
    return Run(source, what, names, numbers, source.dataType,
               by_set ? source.calSet : source.sensor);
}

int PidfGetUnits(uint32_t data_key, int32_t section, int32_t entry, char **names,
                 int32_t *numbers) {
    PidfChoiceSource source;
    source.dataKey = data_key;
    return Run(source, PIDF_LIST_UNITS, names, numbers, section, entry);
}

int PidfGetError(int status) {
    std::printf("%s\n", PidfErrorText(status).c_str());
    std::fflush(stdout);
    return status == 0 ? -999 : status;
}

// The selection hierarchy's level table, node operations and sensor-source record.
#include "convert/orve_hier.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "config/config.h"
#include "convert/pidf_get.h"
#include "describe/pidf.h"

namespace {

// Holds one row per level 0 to 19, indexed by level: the default next level, the record slot index
// that holds the level's choice, the plural and singular labels, and a number column.
struct LevelRow {
    int next;
    int slot;
    const char *plural;
    const char *singular;
    int number;
};

// The next level of level 5 is chosen by the data type (OrveHierNextLevel).
constexpr LevelRow kLevels[kOrveHierLevels] = {
    {1, 0, "Projects:", "Project:", 1},
    {2, 1, "Satellites:", "Satellite:", 2},
    {3, 2, "Experiments:", "Experiment:", 3},
    {4, 3, "Instruments:", "Instrument:", 4},
    {5, 4, "Virtuals:", "Virtual:", 5},
    {kOrveHierLast, 5, "Data Types:", "Data Type:", 6},
    {7, 6, "Cal Sets:", "Cal Set:", 7},
    {8, 7, "Sensor Groups:", "Sensor Group:", 8},
    {kOrveHierLast, 8, "Sensors:", "Sensor:", 9},
    {kOrveHierLast, 9, "Elements:", "Element:", 10},
    {11, 7, "Sensor Groups:", "Sensor Group:", 11},
    {kOrveHierLast, 8, "Sensors:", "Sensor:", 12},
    {13, 6, "Cal Sets:", "Cal Set:", 13},
    {14, 7, "Sensor Groups:", "Sensor Group:", 14},
    {15, 8, "Sensors:", "Sensor:", 15},
    {kOrveHierLast, 9, "Elements:", "Element:", 16},
    {17, 7, "Sensor Groups:", "Sensor Group:", 17},
    {18, 8, "Sensors:", "Sensor:", 18},
    {kOrveHierLast, 9, "Elements:", "Element:", 19},
    {kOrveHierLast, 6, "Mode Name:", "Mode Name:", 1},
};

// Levels that the branch below a data-type node starts at.
constexpr int kCalibrationBranch = 12;
constexpr int kModeBranch = 19;
constexpr int kCompanionBranch = 16;
// Every data type not named in OrveHierNextLevel's switch takes this branch: sensor groups at 10,
// then sensors at 11.
constexpr int kSensorBranch = 10;

// The label returned for any value that is not a level.
constexpr const char *kNoLevel = "Item:";

// Status of a sensor component outside its group's list.
constexpr int kNoSuchComponent = -999;

// Negatives and kOrveHierLast (20) are not levels. This is how the look-ups below turn the end of
// a branch into -1, "Item:" or null.
bool IsLevel(int level) {
    return level >= 0 && level < kOrveHierLevels;
}

// The sensor part's slot of a record slot index 5 to 11.
constexpr int kPartOfSlot[] = {SENSOR_PART_DATA_TYPE,    SENSOR_PART_CAL_SET,
                               SENSOR_PART_SENSOR_GROUP, SENSOR_PART_SENSOR_COMPONENT,
                               SENSOR_PART_ELEM_NUM,     SENSOR_PART_SENSOR,
                               SENSOR_PART_SCF};

// Copies at most sizeof text - 1 bytes and always terminates, so a longer name is cut. The view
// carries its length, so the source need not be terminated.
void SetText(SdvData *slot, std::string_view text) {
    const size_t n = std::min(text.size(), sizeof slot->text - 1);
    std::memcpy(slot->text, text.data(), n);
    slot->text[n] = '\0';
}

// Returns a reference to one of the seven sensor slots by its OrveSensorPart position.
SdvData &Part(OrveSensorSource *r, int part) {
    return r->sensor[part];
}

}  // namespace

// ---- the level table ----

int OrveHierNextLevel(int level, int data_type) {
    // A negative level stands for the root above the projects, so the next level is the project
    // level 0.
    if (level < 0)
        return 0;
    // Level 5 has no single successor; the data type picks the branch. E.g. PIDF_SCAN leads to 16,
    // whose groups, sensors and elements use slots 7, 8 and 9.
    if (level == 5) {
        switch (data_type) {
            case PIDF_CAL_SET:
                return kCalibrationBranch;
            case PIDF_MODE:
                return kModeBranch;
            case PIDF_SCAN:
            case PIDF_PITCH_ANGLE:
            case PIDF_START_AZIMUTH:
            case PIDF_STOP_AZIMUTH:
            case PIDF_SC_POTENTIAL:
                return kCompanionBranch;
            default:
                return kSensorBranch;
        }
    }
    // Other levels follow the table. Any value past the table, kOrveHierLast included, stays at
    // kOrveHierLast.
    if (level < kOrveHierLevels)
        return kLevels[level].next;
    return kOrveHierLast;
}

int OrveHierSlotIndex(int level) {
    return IsLevel(level) ? kLevels[level].slot : -1;
}

const char *OrveHierLevelName(int level) {
    if (!IsLevel(level)) {
        // An out-of-range level is reported on stdout and flushed. OrveHierLevelLabel does the
        // same look-up without printing.
        std::printf("level: %d\n", level);
        std::fflush(stdout);
        return kNoLevel;
    }
    return kLevels[level].plural;
}

const char *OrveHierLevelLabel(int level) {
    return IsLevel(level) ? kLevels[level].plural : kNoLevel;
}

// Indices 0 to 4 are the source names. Indices 5 to 11 map through kPartOfSlot because the sensor
// part is stored in another order; e.g. OSS_SENSOR (10) becomes sensor[SENSOR_PART_SENSOR],
// position 3.
SdvData *OrveSensorSourceSlot(OrveSensorSource *record, OrveSensorSlot slot) {
    if (slot >= OSS_PROJECT && slot <= OSS_VIRTUAL_INSTRUMENT)
        return &record->source.slots[slot];
    if (slot >= OSS_DATA_TYPE && slot <= OSS_SCF)
        return &record->sensor[kPartOfSlot[slot - OSS_DATA_TYPE]];
    return nullptr;
}

// Reuses the non-const look-up, which only computes an address, and returns the slot as const.
const SdvData *OrveSensorSourceSlot(const OrveSensorSource *record, OrveSensorSlot slot) {
    return OrveSensorSourceSlot(const_cast<OrveSensorSource *>(record), slot);
}

// Maps the level to a slot by the table's slot column; e.g. level 13 has slot 7, so its choice
// lives in sensor[SENSOR_PART_SENSOR_GROUP].
SdvData *OrveHierSlot(OrveSensorSource *record, int level) {
    if (!IsLevel(level))
        return nullptr;
    return OrveSensorSourceSlot(record, static_cast<OrveSensorSlot>(kLevels[level].slot));
}

int OrveHierSlotLevel(const OrveSensorSource *record, const SdvData *slot) {
    // The level of record slot index i (0 to 9) is i: levels 0 to 9 hold slot indices 0 to 9.
    for (int i = OSS_PROJECT; i <= OSS_ELEM_NUM; ++i)
        if (OrveSensorSourceSlot(record, static_cast<OrveSensorSlot>(i)) == slot)
            return i;
    // Only addresses are compared, so a pointer into another record never matches, even when it
    // points at the same slot.
    return -1;
}

// Finds the slot's level by address, then takes the next level from the record's DATA_TYPE value.
// So the DATA_TYPE slot of a calibration record leads to level 12 and the CAL_SET slot, and the
// end of a branch gives kOrveHierLast, for which OrveHierSlot returns null.
SdvData *OrveHierNextSlot(OrveSensorSource *record, const SdvData *slot) {
    const int l = OrveHierSlotLevel(record, slot);
    if (l < 0)
        return nullptr;
    const int m = OrveHierNextLevel(l, record->sensor[SENSOR_PART_DATA_TYPE].value);
    if (m == l)
        return nullptr;
    return OrveHierSlot(record, m);
}

// ---- nodes ----

int OrveHierDataType(const StrHier *node) {
    // Climbs until depth 5 or a parentless node. That depth-5 node is the data-type node, whose
    // number is the data-type code; a shallower node returns its own number.
    if (!node)
        return -1;
    while (node->parent && StrHierDepth(node) >= 6)
        node = node->parent;
    return node->number;
}

int OrveHierNodeLevel(const StrHier *node) {
    if (!node)
        return -1;
    // Depths 0 to 5 are levels 0 to 5 directly. Deeper down, the branch is walked from 5 once per
    // extra depth; e.g. a depth-7 node under calibration data goes 5 to 12 to 13.
    const int depth = StrHierDepth(node);
    if (depth <= 5)
        return depth;
    const int data_type = OrveHierDataType(node);
    int level = 5;
    for (int i = 5; i < depth; ++i)
        level = OrveHierNextLevel(level, data_type);
    return level;
}

StrHier *OrveHierFind(StrHier *parent, const char *name) {
    // The parent's children are filled first, so that a parent reached without a look-up (a
    // node of a list) is searched as well as one that was found.
    auto *found = static_cast<StrHier *>(LinkFind(OrveHierExpand(parent), name, StrHierCmpName));
    // The found node is expanded as well, so its children are ready when it is returned.
    if (found)
        OrveHierExpand(found);
    return found;
}

LinkList *OrveHierExpand(StrHier *node) {
    if (!node)
        return CfgGetProjects();
    // Children are filled only once. A node that already has a list returns it without querying
    // the PIDF again.
    if (node->children)
        return node->children;
    const int dt = OrveHierDataType(node);
    // n is the level the children will have. A virtual instrument (level 4) gives n == 5 and
    // receives the data-type list.
    const int n = OrveHierNextLevel(OrveHierNodeLevel(node), dt);
    if (n == 5) {
        OrveHierAddChildren(node, PIDF_LIST_DATA_TYPES);
    } else if (dt == PIDF_CAL_SET) {
        // Calibration data fills cal sets at 12, then groups at 13, then a group's sensors at 14.
        // Elements at 15 get nothing here.
        if (n == 12) {
            OrveHierAddChildren(node, PIDF_LIST_CAL_SETS);
        } else if (n == 13) {
            OrveHierAddChildren(node, PIDF_LIST_CAL_GROUPS);
            // If the cal-group list adds no children, the plain sensor-group list is used instead.
            if (!node->children)
                OrveHierAddChildren(node, PIDF_LIST_SENSOR_GROUPS);
        } else if (n == 14) {
            OrveHierAddChildren(node, PIDF_LIST_CAL_GROUP_SENSORS);
        }
    } else if (dt == PIDF_MODE) {
        // Mode data has a single level below the data type: the mode names at 19.
        if (n == 19)
            OrveHierAddChildren(node, PIDF_LIST_MODE_NAMES);
    } else if (n == 10 || n == 13 || n == 16) {
        // For other data types, 10, 13 and 16 are sensor-group lists and 11, 14 and 17 are the
        // sensors of one group. Any other n adds nothing here.
        OrveHierAddChildren(node, PIDF_LIST_SENSOR_GROUPS);
    } else if (n == 11 || n == 14 || n == 17) {
        OrveHierAddChildren(node, PIDF_LIST_GROUP_COMPONENTS);
    }
    return node->children;
}

// Climbs while the node's level is at or past the wanted one, then expands the first ancestor
// below it. E.g. asking for level 5 from a sensor at level 11 passes 11, 10 and 5 and expands the
// virtual instrument; climbing past the root gives the projects.
LinkList *OrveHierExpandUpTo(StrHier *node, int level) {
    while (node && OrveHierNodeLevel(node) >= level)
        node = node->parent;
    return OrveHierExpand(node);
}

// A temporary record carries the node's whole path and is passed to the PIDF query. Entries are
// added in list order with their numbers, a negative count adds nothing, and the record is freed
// before returning.
void OrveHierAddChildren(StrHier *node, unsigned what) {
    OrveSensorSource *record = OrveHierToSensorSource(node);
    ChoiceList list;
    const int count = PidfGet(record, what, list.names, list.numbers);
    for (int i = 0; i < count; ++i)
        StrHierAddNumbered(node, list.names[i], list.numbers[i]);
    OrveSensorSourceFree(record);
}

OrveSensorSource *OrveHierToSensorSource(const StrHier *node) {
    OrveSensorSource *record = OrveSensorSourceCreate();
    // Walks from the node to the root, writing each node's number and name into the slot of its
    // level. A level of -1 ends the walk.
    for (const StrHier *n = node; n; n = n->parent) {
        const int level = OrveHierNodeLevel(n);
        if (level < 0)
            break;
        if (SdvData *slot = OrveHierSlot(record, level)) {
            slot->value = n->number;
            SetText(slot, n->name);
        }
    }
    // The key is derived from the five source names, so it can only be set after the walk has
    // written them.
    OrveSensorSourceSetKey(record);
    return record;
}

// ---- the sensor-source record ----

OrveSensorSource *OrveSensorSourceCreate() {
    // Uses plain new, so an allocation failure throws rather than returning null.
    auto *record = new OrveSensorSource{};
    SdvDataInit(record->source.slots, kSourceSlotCount);
    SdvDataInit(record->sensor, SENSOR_PART_COUNT);
    record->sensorVidfNumber = 0;
    record->calSetVidfNumber = 0;
    OrveSensorSourceSetKey(record);
    return record;
}

void OrveSensorSourceFree(OrveSensorSource *record) {
    delete record;
}

void OrveSensorSourceSetKey(OrveSensorSource *record) {
    OrveSourceSetKey(&record->source);
}

const FieldDesc *OrveSensorSourceKeywords() {
    // Offsets are OrveSensorPart positions. The writer follows this order and stops at END.
    static const FieldDesc kKeywords[] = {
        {"DATA_TYPE", SENSOR_PART_DATA_TYPE, SdvDataReadEntry},
        {"SENSOR_GROUP", SENSOR_PART_SENSOR_GROUP, SdvDataReadEntry},
        {"SENSOR_COMPONENT", SENSOR_PART_SENSOR_COMPONENT, SdvDataReadEntry},
        {"SENSOR", SENSOR_PART_SENSOR, SdvDataReadEntry},
        {"SCF", SENSOR_PART_SCF, SdvDataReadEntry},
        {"CAL_SET", SENSOR_PART_CAL_SET, SdvDataReadEntry},
        {"ELEM_NUM", SENSOR_PART_ELEM_NUM, SdvDataReadEntry},
        {"END", 0, nullptr},
        {nullptr, 0, nullptr},
    };
    return kKeywords;
}

void OrveSensorSourceWrite(FILE *stream, OrveSensorSource *record, int depth) {
    OrveSourceWrite(&record->source, stream, depth);
    std::fprintf(stream, "%*sOrveSensor\n", depth, "");
    SdvDataWriteTable(record->sensor, OrveSensorSourceKeywords(), stream, depth + 3);
    std::fprintf(stream, "%*sEND\n", depth, "");
}

void OrveSensorSourceRead(FILE *stream, OrveSensorSource *record) {
    // These six start unset, so any of them the stream leaves out stays -1 and the look-ups below
    // skip it. SCF is not reset.
    for (int part : {SENSOR_PART_DATA_TYPE, SENSOR_PART_CAL_SET, SENSOR_PART_SENSOR_GROUP,
                     SENSOR_PART_SENSOR_COMPONENT, SENSOR_PART_SENSOR, SENSOR_PART_ELEM_NUM})
        Part(record, part).value = -1;
    // Reading the source block also recomputes the data key that the look-ups below use.
    OrveSourceRead(stream, &record->source);
    ParseFields(stream, record->sensor, OrveSensorSourceKeywords());

    const uint32_t key = record->source.dataKey;
    const int32_t dt = Part(record, SENSOR_PART_DATA_TYPE).value;
    SdvData &cal = Part(record, SENSOR_PART_CAL_SET);
    SdvData &group = Part(record, SENSOR_PART_SENSOR_GROUP);
    SdvData &component = Part(record, SENSOR_PART_SENSOR_COMPONENT);
    SdvData &sensor = Part(record, SENSOR_PART_SENSOR);
    // Reads the calibration set's VIDF number under the data type. If the read does not return 1,
    // the cal-set number itself is used.
    if (cal.value != -1) {
        int32_t vidf = 0;
        record->calSetVidfNumber =
            PidfReadInt(key, static_cast<uint32_t>(dt), cal.value, -1, PIDF_VIDF_NUM, &vidf) == 1
                ? vidf
                : cal.value;
    }
    // Only the group number from the stream is used; its name is looked up again. Calibration data
    // tries its cal-group list first and falls back to sensor groups when that yields no entries.
    // If no entry has the number, the name stays as it was read.
    if (group.value != -1) {
        ChoiceList list;
        int n = -1;
        if (dt == PIDF_CAL_SET)
            n = PidfGet(record, PIDF_LIST_CAL_GROUPS, list.names, list.numbers);
        if (n <= 0)
            n = PidfGet(record, PIDF_LIST_SENSOR_GROUPS, list.names, list.numbers);
        for (int i = 0; i < n; ++i) {
            if (list.numbers[i] == group.value) {
                SetText(&group, list.names[i]);
                break;
            }
        }
    }
    // Reads the component text under the sensor number, and it replaces the stored text only on
    // status 1.
    if (component.value != -1) {
        std::string text;
        if (PidfReadText(key, PIDF_SENSOR, sensor.value, -1, PIDF_COMPONENT, &text) == 1)
            SetText(&component, text);
    }
    // Mode data keeps its sensor VIDF number. Other data takes the first entry of the sensor's
    // VIDF list, or the sensor number when that list is empty or the query fails.
    if (sensor.value != -1 && dt != PIDF_MODE) {
        ChoiceList list;
        record->sensorVidfNumber =
            PidfGet(record, PIDF_LIST_SENSOR_VIDF, list.names, list.numbers) >= 1 ? list.numbers[0]
                                                                                  : sensor.value;
    }
}

// Ignores its middle argument.
void OrveSensorSourceReadBlock(FILE *stream, void *, OrveSensorSource *record) {
    OrveSensorSourceRead(stream, record);
}

int OrveHierFillRecord(OrveSensorSource *record) {
    int r = 1;
    const int32_t dt = Part(record, SENSOR_PART_DATA_TYPE).value;
    const SdvData &group = Part(record, SENSOR_PART_SENSOR_GROUP);
    const SdvData &component = Part(record, SENSOR_PART_SENSOR_COMPONENT);
    SdvData &sensor = Part(record, SENSOR_PART_SENSOR);
    SdvData &scf = Part(record, SENSOR_PART_SCF);

    auto no_sensor = [&](int32_t number) {
        sensor.value = number;
        record->sensorVidfNumber = number;
        sensor.text[0] = '\0';
    };
    auto no_scf = [&] {
        scf.value = -1;
        scf.text[0] = '\0';
    };

    // Without both a group and a component there is no sensor: mode data gets 0, other data gets
    // -1, and SCF is cleared.
    if (group.value == -1 || component.value == -1) {
        no_sensor(dt == PIDF_MODE ? 0 : -1);
        no_scf();
    } else {
        ChoiceList list;
        // Fetches the group's sensor list; the component value is a position in this list.
        const int n = PidfGet(record, PIDF_LIST_GROUP_SENSORS, list.names, list.numbers);
        const int32_t c = component.value;
        // A failing list query passes its status on as the result, and SCF is not touched.
        if (n < 0) {
            no_sensor(-1);
            r = n;
        } else if (c < 0 || c >= n) {
            // The component must index the list. E.g. component 3 in a group of 3 sensors prints
            // this message and yields -999.
            std::printf("Sensor component %d is not in sensor group %d (%d sensors)\n", c,
                        group.value, n);
            std::fflush(stdout);
            no_sensor(-1);
            no_scf();
            r = kNoSuchComponent;
        } else {
            // Number and name are copied before the next query reuses list and overwrites it. By
            // then the record passed to that query already holds the new SENSOR.
            sensor.value = list.numbers[c];
            SetText(&sensor, list.names[c]);
            int s = PidfGet(record, PIDF_LIST_SENSOR_VIDF, list.names, list.numbers);
            if (s < 0) {
                record->sensorVidfNumber = -1;
                r = s;
            } else {
                // The first entry of the VIDF list is taken as the sensor's VIDF number.
                record->sensorVidfNumber = list.numbers[0];
            }
            s = PidfGet(record, PIDF_LIST_SENSOR_SCF, list.names, list.numbers);
            if (s < 0) {
                no_scf();
                r = s;
            } else {
                scf.value = list.numbers[0];
                // The name is kept only when the first number is 1, the value that marks an SCF
                // file; otherwise the text is empty.
                SetText(&scf, list.numbers[0] == 1 ? std::string_view(list.names[0]) : "");
            }
        }
    }

    const SdvData &cal = Part(record, SENSOR_PART_CAL_SET);
    // Only calibration and mode data read a VIDF number for CAL_SET. A status other than 1 gives
    // -1 and becomes the result, and all other data types get -1.
    if (dt == PIDF_CAL_SET || dt == PIDF_MODE) {
        int32_t vidf = 0;
        const int s = PidfReadInt(record->source.dataKey, static_cast<uint32_t>(dt), cal.value, -1,
                                  PIDF_VIDF_NUM, &vidf);
        record->calSetVidfNumber = s == 1 ? vidf : -1;
        if (s != 1)
            r = s;
    } else {
        record->calSetVidfNumber = -1;
    }
    // Each failure overwrites r, so the result is 1 only when no step failed.
    return r;
}

// Lays kChoiceCount name pointers over one flat buffer, kChoiceNameSize bytes apart; e.g.
// pointers[2] = buffer + 2 * kChoiceNameSize. The buffer must hold kChoiceCount * kChoiceNameSize
// bytes.
void SetChoiceStr(char *buffer, char **pointers) {
    for (int i = 0; i < kChoiceCount; ++i)
        pointers[i] = buffer + kChoiceNameSize * static_cast<size_t>(i);
}

// The selection hierarchy: the tree through which the user points at data. Levels 0 to 4 are
// the configuration's project tree (project, satellite, experiment, instrument, virtual
// instrument); below a virtual instrument the levels come from its PIDF choice lists (data
// types, calibration sets, sensor groups, sensors, elements, mode names) and are added to the
// same tree on first use, once per node, for the life of the process.
//
// The sensor-source record names one point of the tree (one value and one text per level) and
// is the argument of every PIDF choice list (pidf_get.h).
//
//   StrHier *v = OrveHierFind(OrveHierFind(... OrveHierFind(nullptr, "P") ...), "V");
//   LinkList *types = OrveHierExpand(v);       // filled from the PIDF on first use
//   OrveSensorSource *r = OrveHierToSensorSource(node);
//   OrveSensorSourceFree(r);
#pragma once

#include <cstdint>
#include <cstdio>

#include "convert/orve_source.h"
#include "util/linklist.h"
#include "util/strhier.h"
#include "util/utilities.h"

// Levels of the hierarchy (0 to 19); 20 follows the last level of a branch.
inline constexpr int kOrveHierLevels = 20;
inline constexpr int kOrveHierLast = 20;

// The slots of a sensor-source record by record slot index (0 to 9 have a level), then the two
// that have none.
enum OrveSensorSlot : int {
    OSS_PROJECT = 0,
    OSS_SATELLITE = 1,
    OSS_EXPERIMENT = 2,
    OSS_INSTRUMENT = 3,
    OSS_VIRTUAL_INSTRUMENT = 4,
    OSS_DATA_TYPE = 5,
    OSS_CAL_SET = 6,
    OSS_SENSOR_GROUP = 7,
    OSS_SENSOR_COMPONENT = 8,
    OSS_ELEM_NUM = 9,
    OSS_SENSOR = 10,
    OSS_SCF = 11,
};

// Positions of the sensor part's slots (the order of their keyword table).
enum OrveSensorPart : int {
    SENSOR_PART_DATA_TYPE = 0,
    SENSOR_PART_SENSOR_GROUP = 1,
    SENSOR_PART_SENSOR_COMPONENT = 2,
    SENSOR_PART_SENSOR = 3,
    SENSOR_PART_SCF = 4,
    SENSOR_PART_CAL_SET = 5,
    SENSOR_PART_ELEM_NUM = 6,
    SENSOR_PART_COUNT = 7,
};

// The sensor-source record: a whole data-source record first (so that the source part can be
// copied into an OrveSource unchanged), then the seven sensor slots:
//   DATA_TYPE: data-type code 1 to 9 and its name;
//   SENSOR_GROUP: the group's number as the group list gives it, and its name;
//   SENSOR_COMPONENT: the sensor's 0-based position in its group, and its component text;
//   SENSOR: the PIDF number of the sensor, and its name;
//   SCF: 1 with the SCF file name when the sensor's values come from an SCF file, else -1;
//   CAL_SET: the PIDF number of the calibration set (mode data: the mode's position), its name;
//   ELEM_NUM: the choice at an element level.
struct OrveSensorSource {
    OrveSource source;
    SdvData sensor[SENSOR_PART_COUNT];
    int32_t sensorVidfNumber;  // VIDF number of SENSOR
    int32_t calSetVidfNumber;  // VIDF number of the calibration set (or mode) of CAL_SET
};

// ---- the level table ----
int OrveHierNextLevel(int level, int data_type);
int OrveHierSlotIndex(int level);  // 0 to 19
// The plural label of a level; outside 0 to 19 "Item:", after printing "level: %d\n".
const char *OrveHierLevelName(int level);
// The plural label of a level; "Item:" outside 0 to 19.
const char *OrveHierLevelLabel(int level);
// The record's slot that holds the level's choice; null outside 0 to 19.
SdvData *OrveHierSlot(OrveSensorSource *record, int level);
// The level of one of the record's slots; -1 for SENSOR, SCF and a slot not of the record.
int OrveHierSlotLevel(const OrveSensorSource *record, const SdvData *slot);
// The slot of the level after the slot's level (data type: the record's DATA_TYPE value); null
// after the last level and for a slot without a level.
SdvData *OrveHierNextSlot(OrveSensorSource *record, const SdvData *slot);
// The record's slot by name.
SdvData *OrveSensorSourceSlot(OrveSensorSource *record, OrveSensorSlot slot);
const SdvData *OrveSensorSourceSlot(const OrveSensorSource *record, OrveSensorSlot slot);

// ---- nodes ----
int OrveHierNodeLevel(const StrHier *node);  // -1 for null
// The number of the node's data-type node (depth 5) for a node at depth 5 or deeper; the node's
// own number above; -1 for null.
int OrveHierDataType(const StrHier *node);
// The child of the parent (the project, for a null parent) with that name, expanded; null when
// there is none.
StrHier *OrveHierFind(StrHier *parent, const char *name);
// The node's children, filled from the PIDF on first use; the projects for null.
LinkList *OrveHierExpand(StrHier *node);
// The list in which the choice of `level` was made on the node's path.
LinkList *OrveHierExpandUpTo(StrHier *node, int level);
// Adds the entries of PIDF choice list `what` of the node's record as children.
void OrveHierAddChildren(StrHier *node, unsigned what);
// A new record naming the node and its ancestors (free with OrveSensorSourceFree).
OrveSensorSource *OrveHierToSensorSource(const StrHier *node);

// ---- the sensor-source record ----
// Every slot unset (value -1, empty text), extension empty, VIDF numbers 0, key 0.
OrveSensorSource *OrveSensorSourceCreate();
void OrveSensorSourceFree(OrveSensorSource *record);
// The key of the five source names (0 when the virtual instrument is not named).
void OrveSensorSourceSetKey(OrveSensorSource *record);
const FieldDesc *OrveSensorSourceKeywords();
// The source block, "OrveSensor", the set sensor slots (keyword, text or "nostring", value) and
// "END", each block keyword after `depth` blanks and each slot after depth + 3.
void OrveSensorSourceWrite(FILE *stream, OrveSensorSource *record, int depth);
// Reads what the writer wrote and resolves names and VIDF numbers from the PIDF; never fails.
void OrveSensorSourceRead(FILE *stream, OrveSensorSource *record);
// The reader with the argument list of the block readers that take a second argument.
void OrveSensorSourceReadBlock(FILE *stream, void *unused, OrveSensorSource *record);
// Completes SENSOR, SCF and the two VIDF numbers from the group, component and calibration set
// chosen: 1, or the status of the last failing step (a component outside its group: -999).
int OrveHierFillRecord(OrveSensorSource *record);

// Points pointers[i] at buffer + 100 * i for the 255 choice buffers of a PIDF choice list.
void SetChoiceStr(char *buffer, char **pointers);

// Choice lists made from the plot instrument description (PIDF) of one virtual instrument: the
// data types present, calibration sets, sensor groups, sensors, mode names, unit lists, value
// ranges and a few single values. Each list is asked for by its code ("what") and answered into
// the caller's 255 name buffers of 100 characters and 255 numbers (see SetChoiceStr in
// orve_hier.h, or ChoiceList below).
//
//   ChoiceList list;
//   int n = PidfGet(record, PIDF_LIST_SENSOR_GROUPS, list.names, list.numbers);
//   for (int i = 0; i < n; ++i) use(list.names[i], list.numbers[i]);
//
// Every list is cut at 255 entries and every name at 99 characters. A failing PIDF question ends
// the list: its text is printed on standard output (PidfGetError) and its status is returned.
#pragma once

#include <cstddef>
#include <cstdint>

struct OrveSensorSource;

// Room of a choice list: entries, and bytes of one name buffer (99 characters and the end).
inline constexpr int kChoiceCount = 255;
inline constexpr size_t kChoiceNameSize = 100;

// The list codes of PidfGet.
enum PidfListCode : unsigned {
    PIDF_LIST_PLOT_AVAIL = 0,          // 2 when the plot flag has bit 0x2, else 0
    PIDF_LIST_DATA_TYPES = 1,          // data types present: name, type code 1 to 9
    PIDF_LIST_GROUP_SENSORS = 2,       // sensors of the group: sensor name, PIDF sensor number
    PIDF_LIST_SENSOR_VIDF = 3,         // number 0: the sensor's VIDF number; result 1
    PIDF_LIST_SENSOR_SCF = 4,          // number 0: 1 and name 0 the SCF file, or -1; result 1
    PIDF_LIST_UNITS = 5,               // units of one section entry (PidfGetUnits)
    PIDF_LIST_DEPENDENCIES = 6,        // the five dependency dimensions; result 5
    PIDF_LIST_CAL_SETS = 8,            // calibration sets: name, PIDF calibration number
    PIDF_LIST_CAL_GROUPS = 11,         // groups of the calibration set's sensors: name, group
    PIDF_LIST_CAL_GROUP_SENSORS = 12,  // the group's sensors in the set: component, position
    PIDF_LIST_SENSOR_GROUPS = 13,      // all groups: name, 0-based index
    PIDF_LIST_GROUP_COMPONENTS = 14,   // the group's sensors: component, 0-based position
    PIDF_LIST_CHARGE_RANGE = 15,       // names 0 and 1: minimum and maximum ("%g"); result 2
    PIDF_LIST_SCAN_RANGE = 16,
    PIDF_LIST_THETA_RANGE = 17,
    PIDF_LIST_PHI_RANGE = 18,
    PIDF_LIST_MASS_RANGE = 19,
    PIDF_LIST_DISPLAY_SENSORS = 24,  // displayable sensors: component, sensor index
    PIDF_LIST_MODE_NAMES = 32,       // modes: name, 0-based index
};

// What the lists read of a sensor-source record.
struct PidfChoiceSource {
    uint32_t dataKey = 0;
    int32_t dataType = -1;  // DATA_TYPE value
    int32_t group = -1;     // SENSOR_GROUP value
    int32_t sensor = -1;    // SENSOR value
    int32_t calSet = -1;    // CAL_SET value
};

// One choice list on the stack: 255 names of 100 bytes each and 255 numbers.
struct ChoiceList {
    ChoiceList();
    ChoiceList(const ChoiceList &) = delete;
    ChoiceList &operator=(const ChoiceList &) = delete;

    char text[kChoiceCount * kChoiceNameSize];
    char *names[kChoiceCount];
    int32_t numbers[kChoiceCount];
};

// List `what` of the record's data key: the number of entries (0 or more), the single value of
// list 0, or a negative PIDF status. A code without a list prints "Unknown What %d\n" and
// gives 0. List 5 reads the section from DATA_TYPE and the entry from CAL_SET for calibration
// sets and modes (3, 4), else from SENSOR; PidfGetUnits takes them as arguments.
int PidfGet(const OrveSensorSource *record, unsigned what, char **names, int32_t *numbers);
// The same over the values that the lists read.
int PidfGetList(const PidfChoiceSource &source, unsigned what, char **names, int32_t *numbers);
// List 5: the units of entry `entry` of section `section` (for the scan section 2, the sensor
// whose scan is meant): unit number and "long description (label)", with " (Var. banded)" for a
// variably banded scan unit.
int PidfGetUnits(uint32_t data_key, int32_t section, int32_t entry, char **names, int32_t *numbers);

// Prints the status's text (message, " --> " and the PIDF path) and a newline on standard
// output; returns the status, or -999 for 0.
int PidfGetError(int status);

// The plot instrument description (PIDF version 2, "<name>.pidf.v2"): the sensors, scans,
// calibration sets, modes, units, groups and table applications of one virtual instrument.
//
// Every question goes through ReadPidf (data key, extension, section, index 1, index 2, item,
// out). The first question about a data key finds the file (home SCF copy, home SCF tree, the
// configured "PidfPath" directory, promoted when off line), parses it once and keeps its values
// in a process-wide cache of dotted keys ("v2_<vinst>.Sensor0.name"). A file that changed on
// disk since it was parsed is parsed again on the next question.
//
//   int32_t n;
//   if (ReadPidf(key, "", PIDF_SENSOR, -1, -1, PIDF_NUM_ENTRIES, &n) != 1) ...
//   std::vector<int32_t> units;
//   PidfReadInts(key, PIDF_SENSOR, 0, -1, PIDF_UNIT_NUMBERS, &units);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- sections (`PidfDataType`); 1 to 9 share their numbers with the ORVE data types ----
enum PidfDataType : int32_t {
    PIDF_TOP_LEVEL = -1,
    PIDF_SENSOR = 1,
    PIDF_SCAN = 2,
    PIDF_CAL_SET = 3,
    PIDF_MODE = 4,
    PIDF_DATA_QUALITY = 5,
    PIDF_PITCH_ANGLE = 6,
    PIDF_START_AZIMUTH = 7,
    PIDF_STOP_AZIMUTH = 8,
    PIDF_SC_POTENTIAL = 9,
    PIDF_AVG_MASS = 11,
    PIDF_AVG_PHI = 12,
    PIDF_AVG_SCAN = 13,
    PIDF_AVG_THETA = 14,
    PIDF_AVG_CHARGE = 15,
    PIDF_AVG_FLAGS = 112,
    PIDF_SCAN_NUMBER = 99,
    PIDF_GROUP = 101,
    PIDF_UNIT = 102,
    PIDF_BIN = 113,
    PIDF_IMAGE = 114,
    PIDF_MOMENTS = 115,
    PIDF_TENSOR = 116,
};

// ---- items (`PidfItem`) ----
enum PidfItem : uint32_t {
    PIDF_VERSION = 0,
    PIDF_INSTITUTION = 1,
    PIDF_PROJECT = 2,
    PIDF_MISSION = 3,
    PIDF_EXPERIMENT = 4,
    PIDF_INSTRUMENT = 5,
    PIDF_VINST = 6,
    PIDF_DATA_TYPE_MASK = 7,
    PIDF_PIDF_NUM = 8,
    PIDF_VIDF_NUM = 9,
    PIDF_GROUP_COMPONENTS = 10,
    PIDF_SOURCE_TYPE = 11,
    PIDF_SCF_FILENAME = 12,
    PIDF_GROUP_NAMES_OF_SENSORS = 13,
    PIDF_BINNING_INDEX = 14,
    PIDF_CAL_SENSORS = 15,
    PIDF_TOTAL_UNITS = 16,
    PIDF_NUM_UNITS = 17,
    PIDF_UNITS_INDEX = 18,
    PIDF_UNIT_NUMBERS = 19,
    PIDF_COMPONENT = 20,
    PIDF_NAME = 21,
    PIDF_SHORT_NAME = 22,
    PIDF_NAMES = 23,
    PIDF_NUM_ENTRIES = 24,
    PIDF_NUM_SETS = 25,
    PIDF_GROUP_SIZE = 26,
    PIDF_INSTRUMENT_DEP = 27,
    PIDF_PLOT_AVAIL = 28,
    PIDF_MIN = 29,
    PIDF_MAX = 30,
    PIDF_BIN_SCALING = 31,
    PIDF_BIN_METHOD = 32,
    PIDF_DISPLAY_FLAG = 33,
    PIDF_UNIT_MAX = 34,
    PIDF_UNIT_MIN = 35,
    PIDF_UNIT_SCALING = 36,
    PIDF_UNIT_SHORT_DESC = 37,
    PIDF_UNIT_LONG_DESC = 38,
    PIDF_UNIT_LABEL = 39,
    PIDF_TBL_APP_FLAG = 40,
    PIDF_UNIT_ID = 41,
    PIDF_GROUP_NUM = 42,
    PIDF_GROUP_MEMBERS = 43,
    PIDF_NUM_BINS = 44,
    PIDF_CYCLIC = 45,
    PIDF_NUM_TABLES = 46,
    PIDF_TBL_APP_OPER = 47,
    PIDF_VAR_UNITS = 48,
    PIDF_SCAN_VAR_UNITS = 49,
    PIDF_VAR_UNITS_UB = 50,
    PIDF_SCAN_VAR_UNITS_UB = 51,
    PIDF_SPACING = 52,
    PIDF_SCAN_SPACING = 53,
    PIDF_BIN_LOCATION = 54,
    PIDF_SCAN_BIN_LOCATION = 55,
    PIDF_CAL_MODIFY = 56,
    PIDF_IMAGE_FORMAT = 57,
    PIDF_IMAGE_TYPE = 58,
    PIDF_LAT_LOC = 59,
    PIDF_LONG_LOC = 60,
    PIDF_LAT_NUM = 61,
    PIDF_LAT_UNIT = 62,
    PIDF_LONG_NUM = 63,
    PIDF_LONG_UNIT = 64,
    PIDF_IMAGE_BIN_TYPE = 65,
    PIDF_LAT_MIN = 66,
    PIDF_LAT_MAX = 67,
    PIDF_LAT_DELTA = 68,
    PIDF_LONG_MIN = 69,
    PIDF_LONG_MAX = 70,
    PIDF_LONG_DELTA = 71,
    PIDF_IMAGE_NUM_SWEEPS = 72,
    PIDF_SCAN_BLOCK = 73,
    PIDF_LAT_DEF = 74,
    PIDF_LONG_DEF = 75,
    PIDF_IMAGE_STORAGE = 76,
    PIDF_GROUP_PIDF_NUMS = 77,
    PIDF_GROUP_VIDF_NUMS = 78,
    PIDF_SCAN_SCF_SENSOR = 79,
    PIDF_V_SCAN_SCF_SENSOR = 80,
    PIDF_V_SCAN_UB_SCF_SENSOR = 81,
    PIDF_SOURCE = 82,
    PIDF_MOMENT_MASS = 83,
    PIDF_VELOCITY_UNIT = 84,
    PIDF_VEL_DIFF_FUN_UNIT = 85,
    PIDF_MOMENT_CHARGE = 86,
    PIDF_MOMENTS_DEFINED = 87,
    PIDF_FLOW_INTO = 88,
    PIDF_NUM_UNITS_USE_POTENTIAL = 89,
    PIDF_USED_IN_UNIT_NUMBER = 90,
    PIDF_TENSOR_DEFINED = 91,
    PIDF_TENSOR_RANK = 92,
    PIDF_DIM_NAME = 93,
    PIDF_DIM_ID = 94,
    PIDF_DIM_LENGTH = 95,
    PIDF_DIM_VALUES = 96,
};

// ---- result codes (texts: pidf_err_str) ----
inline constexpr int PIDF_OK = 1;
inline constexpr int PIDF_NO_FILE = -588;            // "PIDF: Can't find PIDF file!"
inline constexpr int PIDF_IMAGE_INDEX = -586;        // image lat/long index above 8
inline constexpr int PIDF_UNKNOWN_ITEM = -549;       // "PIDF: Unknown What Field Specified"
inline constexpr int PIDF_UNKNOWN_SECTION = -548;    // "PIDF: Unknown Data Type in ReadPidf"
inline constexpr int PIDF_BAD_NUM_UNITS = -538;      // "... format error: Number of Units"
inline constexpr int PIDF_BAD_NUM_TABLES = -568;     // "... format error: num tbl apps"
inline constexpr int PIDF_BAD_TABLE_NUMBERS = -537;  // "... format error: Table Application Flags"

// Texts handed back by the item reads hold at most this many characters.
inline constexpr size_t kPidfTextLength = 39;
// Caller text buffers hold at least this many bytes.
inline constexpr size_t kPidfTextSize = 40;
// Room of the member table that callers of the group member list (item 43) provide.
inline constexpr int32_t kPidfGroupTableSize = 5000;
// Longest PIDF path (the path buffer holds one more byte).
inline constexpr size_t kPidfPathSize = 4096;

// ---- the query ----

// Item `item` of entry (index1, index2) of `section` for the data key's PIDF. 1, or a negative
// code. `extension` is not used. What `out` points to follows the item:
//   float / int item: one 4-byte value; text item: a buffer of at least 40 bytes (the text is
//   cut to 39 characters); character item: one byte; list item: an array of 4-byte values;
//   text list: an array of pointers to buffers of at least 40 bytes.
// Lists are written up to the count that the matching count item gives (item 17 for 19, 46 for
// 40 and 47, 89 for 90, 95 for 96, 24 for the group names, the answer's own count for the
// combined lists); the group member list (item 43) up to 5000 values.
int ReadPidf(uint32_t data_key, const char *extension, uint32_t section, int32_t index1,
             int32_t index2, uint32_t item, void *out);

// As ReadPidf, with the room of a list answer given in elements (4-byte values, bytes or text
// buffers); a capacity below 0 means as ReadPidf. Longer lists are cut to the capacity.
int ReadPidfArray(uint32_t data_key, const char *extension, uint32_t section, int32_t index1,
                  int32_t index2, uint32_t item, void *out, int32_t capacity);

// One item read (no combined answer): the key of the item in the section, its values copied by
// the item's kind. List items are bounded as in ReadPidf.
int ReadPidfItem(uint32_t data_key, const char *extension, uint32_t section, int32_t index1,
                 int32_t index2, uint32_t item, void *out);

// ---- sized forms of the same questions (every answer of ReadPidf) ----
// One 4-byte answer (float, int) as an integer word.
int PidfReadInt(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2, uint32_t item,
                int32_t *out);
int PidfReadFloat(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2,
                  uint32_t item, float *out);
// A text answer, cut to 39 characters.
int PidfReadText(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2, uint32_t item,
                 std::string *out);
int PidfReadChar(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2, uint32_t item,
                 char *out);
// A list answer of 4-byte values, every value the answer has. On a failure that stops a list
// part-way, `out` holds the values met before it.
int PidfReadInts(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2, uint32_t item,
                 std::vector<int32_t> *out);
// A list answer of bytes (items 53, 55).
int PidfReadBytes(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2,
                  uint32_t item, std::vector<char> *out);
// A list answer of texts, each cut to 39 characters.
int PidfReadTexts(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2,
                  uint32_t item, std::vector<std::string> *out);

// ---- unit lists and table chains ----

// The table application of unit index2 of entry index1 of the section: the number of tables
// (item 46), the table numbers (item 40) and the operator codes (item 47). The arrays must hold
// the number of tables; a number of tables below 0 or above 255 is -568, a table number outside
// 0 to 255 is -537 (no table numbers or operators are written).
int get_app_oper(uint32_t data_key, const char *extension, uint32_t section, int32_t index1,
                 int32_t index2, uint8_t *number_of_tables, uint8_t *table_numbers,
                 uint32_t *operators);
// Sized form of get_app_oper; when the operators cannot be read, the table numbers stay.
int PidfTableChain(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2,
                   std::vector<uint8_t> *table_numbers, std::vector<uint32_t> *operators);

// The unit numbers of entry `index` of the section, allocated with malloc (the caller frees
// it), or null with *status set: the PIDF code, -538 for a unit count of 0 or below or beyond
// the longest list a description holds, 0 when memory ran out. *count receives the unit count.
int32_t *max_dunits(uint32_t data_key, const char *extension, uint32_t section, int32_t index,
                    int32_t *status, int32_t *count);
// The scan-unit numbers of the sensor's scan block: 1 with *units allocated with malloc (the
// caller frees it) and *last_unit its last element; -538 when the scan block has no scan units;
// 0 when memory ran out; otherwise the PIDF code. *count receives the scan-unit count once it
// has been read.
int max_swp(uint32_t data_key, const char *extension, int32_t sensor, int32_t *last_unit,
            int32_t **units, int32_t *count);
// Sized forms: 1 with the list (never empty), -538, or the PIDF code.
int PidfUnitNumbers(uint32_t data_key, uint32_t section, int32_t index,
                    std::vector<int32_t> *units);
int PidfScanUnitNumbers(uint32_t data_key, int32_t sensor, std::vector<int32_t> *units);
// *out = 1 when the file has a tensor ("Tensor.rank"), else 0. Always 1.
int TensorDef(uint32_t data_key, const char *extension, int32_t *out);

// ---- error texts ----
// The code's text, " --> " and the path of the current PIDF, cut to size - 1 characters.
// Returns buffer.
char *pidf_err_str(int32_t code, char *buffer, size_t size);
// The same text as a string.
std::string PidfErrorText(int32_t code);
// The text of the code alone (no path); a text naming the code when it has none.
std::string PidfResultText(int32_t code);

// ---- the cache ----

// One value of a key-map element, and one node of the value lists of FindPidfValues.
struct PidfValue {
    union {
        float f;
        int32_t i;
        const char *text;  // owned by the key map
        char c;
    } value;
    int32_t kind;  // 0 float, 1 integer, 2 text, 3 character
    PidfValue *next;
};

enum PidfEntryState : int32_t { PIDF_LOADED = 0, PIDF_FAILED = 1, PIDF_TO_PARSE = 2 };

// The path of an available PIDF of the data key (name: its virtual instrument name) into path
// (size bytes): 1, or -1. The home directory's SCF copy, then its SCF tree, then the
// configured "PidfPath" directory, promoted when off line.
int FindPidf(uint32_t data_key, const char *name, char *path, size_t size);
// The data source's "PidfPath" directory, or null.
const char *FindPidfPath(uint32_t data_key);
// 1 when the path exists, else the result of PromotePidfFile (0: not brought on line).
int MkOnLine(uint32_t data_key, const char *path);
// The cache index of the data key's entry (found, loaded or refilled), or -588 when no PIDF can
// be had at the first look-up. *name (may be null) receives the entry's virtual instrument name.
int IntroPIDF(uint32_t data_key, const char **name);
// Parses the file into the current entry's key map: 1, or -1 when it cannot be read.
int ParsePidf(const char *path);
// Appends one node per value stored under key in entry `index` to *list (in order) and returns
// the head, or null (list untouched) when the key has no values, or more than 2^20 (array slots
// the file declared without values count, and read 0, 0.0 or ""). Free with FreePidfValues.
PidfValue *FindPidfValues(int index, const char *key, PidfValue **list);
void FreePidfValues(PidfValue **list);
// Adds the integer under "v2_<name>.<field>" in the data key's entry: 1, or IntroPIDF's code.
int SetPidfValue(uint32_t data_key, const char *field, int32_t value);
// Removes entry `index` from the cache (the entries after it move down one place).
void ClearPidfEntry(int index);
// Removes every entry; registered to run at process exit.
void FreeAllPidf();
// The path of the entry of the last look-up ("" before the first look-up). Valid until the
// next look-up.
const char *CurrentPidfPath();

// The ORVE data-access library: the table of open data sets, their records, the caller's data
// records, the header and data record formats, record timing, raw-sample unpacking and raw-value
// decoding.
//
// One record (`EX_INFO`) per open data set instance (data key, two-character extension,
// version), kept in the process-wide `ex_info_table`. Every operation works on the table's
// current record, which `ir_locate_ex` selects:
//
//   init_orve();
//   if (ir_locate_ex(key, "AB", version, 0) == 1) {
//       EX_INFO *ex = ex_info_table.current;   // read its fields directly
//   }
//   IDF_DATA *d;
//   create_data_structure(&d);                 // owned by the library until free_ex
//
// Header and data files are big-endian; the library decodes every field explicitly and never
// reads outside the record buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

typedef int16_t ORVE_STATUS;

// ---- statuses ----
inline constexpr ORVE_STATUS ORVE_SUCCESS = 1;
inline constexpr ORVE_STATUS ORVE_NOT_IN_RECORD = 2;    // record read, the sensor not in it
inline constexpr ORVE_STATUS ORVE_NO_RECORD_YET = 3;    // real-time: nothing complete yet
inline constexpr ORVE_STATUS ORVE_NO_RECORD_AFTER = 6;  // the same after a value was returned
inline constexpr ORVE_STATUS ORVE_LOS = 9;              // loss-of-signal indicator
inline constexpr ORVE_STATUS ORVE_NEXT_FILE = 12;       // next-file indicator
inline constexpr int ORVE_NO_DATA = 1200;               // no data files for the time range

// Failures built here (texts in the status table).
inline constexpr ORVE_STATUS ORVE_LOCATE_NOT_FOUND = -3;         // IR_LOCATE_EX: never allocated
inline constexpr ORVE_STATUS ORVE_LOCATE_NO_PTR_REC = -5;        // IR_LOCATE_EX: no PTR_REC memory
inline constexpr ORVE_STATUS ORVE_LOCATE_NO_EXPANSION = -6;      // IR_LOCATE_EX: no expansion
inline constexpr ORVE_STATUS ORVE_BAD_HEADER = -45;              // IR_READ_HEADER: bad header
inline constexpr ORVE_STATUS ORVE_NO_CAL_MEMORY = -124;          // NUMBER_OF_CAL_ELEMENTS
inline constexpr ORVE_STATUS ORVE_NO_IDF_DATA = -272;            // CREATE_DATA_STRUCTURE
inline constexpr ORVE_STATUS ORVE_NO_IDF_LIST = -273;            // CREATE_DATA_STRUCTURE
inline constexpr ORVE_STATUS ORVE_NO_IDF_LIST_EXPANSION = -274;  // CREATE_DATA_STRUCTURE
// A data record whose sensor-set count exceeds the number of sensor sets a record holds.
inline constexpr ORVE_STATUS ORVE_BAD_SET_COUNT = -450;
// A data record size too small for the record's fixed fields and sensor-set offsets.
inline constexpr ORVE_STATUS ORVE_RECORD_TOO_SMALL = -441;
// A VIDF whose number of sensor sets per data record is below one.
inline constexpr ORVE_STATUS ORVE_BAD_MAX_NSS = -440;
// A VIDF with a negative calibration-set use value.
inline constexpr ORVE_STATUS ORVE_BAD_CAL_USE = -439;
// A table that is a function of a calibration set the VIDF does not define.
inline constexpr ORVE_STATUS ORVE_BAD_TBL_CAL_SET = -386;
// The VIDF refresh for data past the loaded VIDF's validity found no VIDF for their time.
inline constexpr ORVE_STATUS ORVE_NO_IDF_UPDATE = -490;
// A data record (not an indicator) whose time is not a millisecond of day nor of the day's leap
// second (86,401,000 ms or more).
inline constexpr ORVE_STATUS ORVE_BAD_RECORD_TIME = -491;
// A VIDF file that could not be opened or read; its text names the file and the system's reason
// (orve_detail::VidfOpenFailure).
inline constexpr ORVE_STATUS ORVE_VIDF_NOT_OPENED = -496;
// Largest number of table values one combination or one status byte loads.
inline constexpr uint64_t kOrveMaxTableValues = uint64_t{1} << 24;
// Largest data record size a VIDF may give (bytes).
inline constexpr uint32_t kOrveMaxDataLen = uint32_t{1} << 28;

// The float written wherever no value exists; values below kOrveUndefined count as undefined.
inline constexpr float ORVE_FILL_VALUE = -3.4e38f;
inline constexpr float kOrveUndefined = -3.0e38f;

// ---- record formats ----
// Header record length word: loss of signal, next file; 0 is invalid.
inline constexpr uint16_t ORVE_HDR_LOS = 0xFFFF;
inline constexpr uint16_t ORVE_HDR_NEXT_FILE = 0xFFFE;
// Header offsets of a data record: loss of signal, next file.
inline constexpr uint32_t ORVE_DATA_LOS = 0xFFFFFFFFu;
inline constexpr uint32_t ORVE_DATA_NEXT_FILE = 0xFFFFFFFEu;

// Fixed offsets of a header record.
inline constexpr size_t kHdrYear = 2, kHdrDay = 4, kHdrTimeExp = 6, kHdrModeCount = 7,
                        kHdrTime1 = 8, kHdrTime2 = 12, kHdrTime3 = 16, kHdrTime4 = 20,
                        kHdrSensorCount = 24, kHdrFormatPart = 26;
// Format 1: step count M at 26, steps at 28. Format 2: rank at 26, elements at 28, indices at 32.
inline constexpr size_t kHdrSteps = 28, kHdrTensorElements = 28, kHdrTensorIndices = 32;
// Fixed offsets of a data record (the K header offsets follow the third word).
inline constexpr size_t kDataTime = 0, kDataWord2 = 4, kDataWord3 = 8, kDataHeaderOffsets = 12;

// 9 for ORVE_HDR_LOS, 12 for ORVE_HDR_NEXT_FILE, 0 for the invalid length 0, else 1.
int header_length_indicator(uint16_t length);
// 9 for ORVE_DATA_LOS, 12 for ORVE_DATA_NEXT_FILE, else 1.
int header_offset_indicator(uint32_t offset);
// Width in bits of one packed sample for a data width in bits: 1, 2, 4 as they are, 3 -> 4,
// 5-8 -> 8, 9-16 -> 16, 17 and more -> 32; 0 stays 0.
int sample_width(int data_width);

// ---- records ----
struct tab_data;  // the converter's data item; the library never touches one
struct IDF_DATA;
struct TENSOR_DATA;

// Where the fields of the current header and data records lie (byte offsets from the record
// start) and their decoded host-order values, the layout of one sensor set, and the cursor.
struct PTR_REC {
    uint32_t d_size = 0;      // data record size in bytes (`data_len`)
    uint16_t h_size = 65535;  // current header length; 65535 = no header buffer yet

    // Header record (host order).
    uint16_t year = 0, day = 0;
    int8_t time_exp = 0;     // exponent of time 1
    uint8_t n_modes = 0;     // Q
    int32_t time[4] = {};    // times 1 to 4, scaled
    uint16_t n_sensors = 0;  // N
    // Format 1.
    uint16_t n_steps = 0;         // M
    std::vector<uint16_t> steps;  // M values (one with `smp_id` 2)
    // Format 2.
    uint16_t rank = 0;              // n
    uint32_t n_elements = 0;        // m
    std::vector<uint32_t> indices;  // n x m, element-major
    // Both formats: the sensor numbers, and where they, the quality and the mode bytes lie.
    std::vector<uint16_t> sensors;                         // N sensor numbers
    size_t sensor_off = 0, quality_off = 0, mode_off = 0;  // S, S + 2N, S + 3N

    // Data record (host order).
    uint32_t time_ms = 0;  // word 1, millisecond of day
    int32_t word2 = 0;     // signed revolution period in ms (0 = none)
    uint32_t word3 = 0;
    std::vector<uint32_t> hdr_off;  // K header offsets
    int32_t set_count = 0;          // signed: |count| sets; positive = own header per set
    uint32_t nano = 0;              // nanosecond word (0 without one)
    bool has_nano = false;
    size_t nano_off = 0;      // position of the nanosecond word when present
    size_t data_start = 0;    // P, the first sample
    float deg_per_ms = 0.0f;  // 360 / word 2, only for a non-zero period
    uint8_t positive = 0;     // word 2 > 0

    // Sizes of one sensor set under the current header.
    int width = 0;               // w
    uint32_t sample_bytes = 0;   // ceil(N x M x w / 8) (format 2: 0)
    uint32_t cal_count[4] = {};  // element counts of the four calibration arrays
    uint32_t cal_byte[4] = {};   // start of each array, bytes from the set base
    uint8_t cal_bit[4] = {};     // and its first bit (0 = most significant)
    bool cal_present[4] = {};

    // Cursor.
    uint32_t step_index = 0;
    uint16_t sensor_index = 0;
    int16_t set_index = -1;  // 65535 initially
    int32_t cur_hdr_off = -1;
    uint8_t hdr_check = 0, new_set = 0, samp_returned = 0;
    // The year and day of the header of the loaded record's first sensor set: with the record's
    // time word and nanosecond word, the record's own time (a later set's header may lie on
    // another day).
    uint16_t rec_year = 0, rec_day = 0;

    // The sensor's quality byte and mode byte i of the current header (0 outside the record).
    uint8_t Quality(const std::vector<uint8_t> &header, size_t sensor_index) const;
    uint8_t Mode(const std::vector<uint8_t> &header, size_t i) const;
};

// The period a data set was opened for; every VIDF query of the data set is made over it.
struct OrvePeriod {
    int16_t byear = 0, bday = 0;
    int32_t bsec = 0, bnsec = 0;
    int16_t eyear = 0, eday = 0;
    int32_t esec = 0, ensec = 0;
};

// One table of the VIDF, in table order.
struct INST_TBL_INFO {
    int32_t tbl_sca_sz = 0;   // > 0 one exponent per value, < 0 one per sensor, 0 unscaled
    int32_t crit_act_sz = 0;  // 0: no critical action
    uint8_t tbl_type = 0;     // 1 text table, 0 and 2 numeric (2: one table per sweep step)
    int8_t tbl_var = 0;       // input: -k cal set k, 0 raw, 1 processed, 2 sweep, 3 potential,
                              // 4 raw mode, 5 processed mode
    uint8_t tbl_expand = 0;
    // Raw-input flags of the sensor, sweep, calibration, mode and potential conversions.
    uint8_t sen_raw = 0, swp_raw = 0, cal_raw = 0, mode_raw = 0, pot_raw = 0;

    bool ModeDependent() const { return tbl_var == 4 || tbl_var == 5; }
    // Neither a text table nor mode-dependent: a table of the sensor combinations.
    bool SensorTable() const { return tbl_type != 1 && !ModeDependent(); }
};

// A table with a critical action: the offsets it switches between as its status byte changes.
struct CRIT_ACTION_INFO {
    std::vector<int32_t> offsets;  // per state of the controlling status byte
    int32_t cur_offset = -1;
    uint16_t last_status = 65535;
    uint8_t status_index = 255;  // the controlling status byte; 255 none
    uint8_t tbl_num = 0;
};

// Tables loaded as floats, back to back in one block. A table's values start at its start;
// look-ups go through its pointer, which lies in the middle of a table expanded for signed
// data (so that a signed raw value indexes it directly).
struct ORVE_TBL_BLOCK {
    std::vector<float> tbl_values;
    std::vector<size_t> tbl_start;  // per table, index of its first value
    std::vector<size_t> tbl_ptr;    // per table, index its look-ups start from
    std::vector<int32_t> tbl_size;  // per table, number of values (0: not loaded)
    std::vector<uint8_t> tbl_expand;
    std::vector<int8_t> tbl_fmt;  // negative: the table does not apply
    uint8_t n_tbls = 0;

    // Table t's values from its look-up pointer; null when it holds none.
    const float *Table(size_t t) const;
    // Table t's stretch of the block from its start (empty when it holds none).
    std::span<float> Stretch(size_t t);
    // Sizes the per-table arrays for n tables, all empty.
    void Reset(size_t n);
};

// The tables of one combination of requested sensors that share every varying table offset and
// critical status.
struct SENSOR_COMBO : ORVE_TBL_BLOCK {
    uint8_t max_width = 0;                      // largest word length of its sensors, bits
    std::vector<CRIT_ACTION_INFO> crit_action;  // one per critical-action table
};

// The mode-dependent tables (variable 4 or 5) of one status byte.
struct MODE_TBL_INFO : ORVE_TBL_BLOCK {
    std::vector<int8_t> tbl_var;
    std::vector<uint8_t> tbl_num;  // table number in the VIDF
};

// The calibration sets of a data set, one element per set.
struct CAL_SET_INFO {
    std::vector<uint8_t> target, word_len, scope, d_type;
    std::vector<uint16_t> use;       // signed values
    std::vector<uint16_t> elements;  // calibration values per set (num_of_cal)
};

// One pixel timing entry: a base time and the same time advanced by the base offset; year -1
// when the entry is unused.
struct ORVE_TIMING {
    int16_t byear = -1, bday = 0;
    uint32_t bsec = 0, bnsec = 0;
    int16_t eyear = -1, eday = 0;
    uint32_t esec = 0, ensec = 0;
};

// ---- companion sources ----
// A data set may take pitch angles, the spacecraft potential and Euler angles from companion
// data sets (or from VIDF constants), and names a start-of-spin source. Each wanted kind has one
// record hung from the main EX_INFO; a source is itself an ordinary data set of the table.

// A version slot that no set-up has filled yet.
inline constexpr uint16_t kOrveVersionUnset = 65535;

// The begin and end of the source record last taken (year 0: none taken yet).
struct CompanionTimes {
    uint16_t byear = 0, bday = 0;
    uint32_t bmilli = 0, bnano = 0;
    uint16_t eyear = 0, eday = 0;
    uint32_t emilli = 0, enano = 0;
};

// What the pitch-angle, potential and Euler-angle records share: the source, its tables, the
// per-component reading state of the time-weighted average and the end of the main range.
struct CompanionSource {
    CompanionTimes rec;
    uint32_t key = 0;  // source data key
    char ext[3] = {};
    uint16_t version = 0;
    int16_t format = 0;  // 0 constants, 1 source
    int16_t status = 0;  // 1 usable, else the failure
    std::vector<int16_t> sensors;  // one per component
    int8_t n_tbls = 0;
    std::vector<int8_t> tbls;     // table numbers
    std::vector<int32_t> opers;   // operator codes
    std::vector<IDF_DATA *> idf;  // one per component (owned by the table's list)
    uint8_t fresh = 1;            // the next record's samples are new intervals
    // End of the main data set's requested range, for reopening after a loss of signal.
    int16_t eyear = 0, eday = 0;
    int32_t esec = 0, ensec = 0;
    // Per component: a new source record is needed, the sample interval is done.
    std::vector<uint8_t> need, done;
    float saved_frac = 0.0f;  // component 0's fraction of the current pass
    std::vector<float> work;  // one conversion's results (the source's value limit)
};

struct PITCH_INFO : CompanionSource {
    // Per sensor of the main data set: the aperture normal (3) and its length; with format 0 the
    // first array holds one constant pitch angle per sensor instead.
    std::vector<double> normals, norm_len;
    // Per sample step s and component k (index 3s + k): first start and stop spin angles, the
    // constants of identifiers 4 and 5, the field component; and the weight.
    std::vector<double> start_az, stop_az, const4, const5, field;
    std::vector<float> weight;
};

struct POT_INFO : CompanionSource {
    float constant = ORVE_FILL_VALUE;  // the VIDF constant, also the placeholder
    // Per sample step: value, weight and state (0 ordinary, 1 overlapped by fill values only,
    // 2 holding the constant as a placeholder).
    std::vector<double> value;
    std::vector<float> weight;
    std::vector<uint8_t> state;
};

struct EULER_INFO : CompanionSource {
    int16_t n_angles = 0;
    std::vector<float> value, weight;  // source: per step s and angle j, index s x n + j
    std::vector<uint16_t> axes;        // source: per angle; constants: angle-major per sensor
    std::vector<float> angles;         // constants: angle-major per sensor
};

struct SPIN_SRC_INFO {
    uint32_t key = 0;
    uint32_t msec_adj = 0, nsec_adj = 0;
    uint16_t version = 0;
    int16_t sensor = 0;
    int16_t status = 0;
    uint8_t unpositioned = 1;  // set at allocation
    uint8_t second_flag = 0;
    char ext[3] = {};
    IDF_DATA *idf = nullptr;
};

// The begin and end of a catalogue row of playback files (year, day, millisecond of day as the
// row holds them: 86,400,000 ends a day); all 0 until a row was found.
struct ORVE_ROW_TIMES {
    int32_t begin_year = 0, begin_day = 0, begin_msec = 0;
    int32_t end_year = 0, end_day = 0, end_msec = 0;
};

// A catalogue row of playback files: the header and data file paths and the row's times.
struct ORVE_FILE_ROW {
    std::string header_name, data_name;
    ORVE_ROW_TIMES times;
};

struct EX_INFO {
    // record buffers
    std::vector<uint8_t> header;    // the current header record, L bytes including the length
    std::vector<uint8_t> data;      // the current data record, `data_len` bytes
    std::unique_ptr<PTR_REC> info;  // positions, decoded fields and cursor of the two records
    // the converter's data items (never read, written or freed by the library)
    tab_data *tab_data_array = nullptr;
    tab_data *tab_data_current = nullptr;
    // companion sources: records, wanted flags, version slots (reused by a reset) and ready
    // flags; the pitch and Euler computations-on words
    std::unique_ptr<PITCH_INFO> pa_info;
    std::unique_ptr<EULER_INFO> euler_info;
    std::unique_ptr<SPIN_SRC_INFO> spin_info;
    std::unique_ptr<POT_INFO> pot_info;
    uint8_t pa_wanted = 0, spin_wanted = 0, pot_wanted = 0, euler_wanted = 0;
    uint16_t pa_version = kOrveVersionUnset, spin_version = kOrveVersionUnset,
             pot_version = kOrveVersionUnset, euler_version = kOrveVersionUnset;
    uint8_t pa_ready = 1, pot_ready = 0, euler_ready = 0;  // pitch angles usable, Euler not
    uint32_t pitch_on = 1, euler_on = 0;
    uint16_t spin_source = 2;
    uint8_t pot_override = 0;
    float pot_coef[2] = {};
    // VIDF-derived tables and arrays
    CAL_SET_INFO cal_set_info;
    std::vector<uint8_t> d_type, tdw_len;      // per sensor
    std::vector<int32_t> time_off;             // per sensor time offset, ms
    std::vector<int32_t> spin_time_off;        // per sensor start-of-spin offset, ms
    std::vector<uint8_t> sen_status;           // per sensor status flags
    std::vector<float> constants;              // per sensor `const_slots` values, sensor-major
    std::vector<INST_TBL_INFO> tbl_info;       // one per table
    std::vector<SENSOR_COMBO> sensor_combo;    // one per combination of requested sensors
    std::vector<int16_t> combo_index;          // per sensor its combination; -1 not requested
    uint8_t n_crit_action = 0;                 // tables with a critical action
    std::vector<MODE_TBL_INFO> mode_tbl_info;  // one per status byte
    int const_slots = 4;
    uint8_t n_consts = 0;
    uint8_t diff_offsets = 0;      // the sensors' time offsets differ
    uint8_t swp_times_needed = 0;  // sweep times to be computed for the next sample
    // End of the loaded VIDF's validity.
    uint16_t idf_end_year = 0, idf_end_day = 0, idf_end_usec = 0;
    uint32_t idf_end_msec = 0;
    // Sweep times of the current sample (companion values): begin/end ms and ns per step.
    std::vector<int64_t> swp_bms, swp_bns, swp_ems, swp_ens;
    uint8_t swp_ends_given = 0, swp_same_time = 0;
    // files
    int32_t fdh = -1, fdd = -1;
    uint64_t h_inode = 0, d_inode = 0;
    uint32_t data_key = 0;
    // time range asked for
    int32_t btime_sec = 0, btime_nsec = 0, etime_sec = 0, etime_nsec = 0;
    // begin and end of the sample last returned (ms may exceed a day until normalised)
    int64_t bmilli = 0, bnano = 0, emilli = 0, enano = 0;
    uint8_t bday_back = 0, eday_back = 0;  // the begin/end moved to the previous day
    // offsets of the current sensor set within the data record
    int64_t set_off_ms = 0, set_off_ns = 0;
    uint32_t bit_offset = 0;
    // positioning's stop set index; also the converter's data-item count
    int32_t tab_data_count = 0;
    // raw fill value and the time components of the current header
    uint32_t fill = 0;
    int64_t t_ms[4] = {}, t_ns[4] = {};      // t1 to t4
    int64_t swp_inc_ms = 0, swp_inc_ns = 0;  // step increment
    int64_t sen_inc_ms = 0, sen_inc_ns = 0;  // sensor increment
    int64_t samp_ms = 0, samp_ns = 0;        // S = t1 + t2
    // counts from the VIDF
    uint16_t swp_len = 0, hdr_steps = 0, n_sensors = 0;
    int16_t max_packing = 0, max_nss = 0;
    int16_t byear = 0, bday = 0, eyear = 0, eday = 0;
    uint16_t version = 0, mode_version = 32767;
    // file names (the two names of the status texts)
    std::string header_name, data_name;
    // the catalogue row that named the open playback files
    ORVE_ROW_TIMES row;
    // every header file opened for playback since the record was made: a change of file goes on
    // to a row whose files are not among them
    std::unordered_set<std::string> opened_files;
    // the row the next opening of the playback files takes instead of looking one up by time
    // (reset_experiment_row); cleared by that opening
    std::optional<ORVE_FILE_ROW> chosen_row;
    char ext[3] = {};
    // flags and VIDF values
    uint8_t positioned = 0, sensor_flags_needed = 1;
    int8_t fill_flag = 0;
    uint8_t n_tbls = 0;
    uint8_t data_width = 255;  // largest `tdw_len`; 255 = VIDF not read yet
    uint8_t n_cal_sets = 0;
    uint8_t smp_id = 0, sen_mode = 0;
    uint8_t sen_a = 0, sen_b = 0, sen_e = 0;  // sen_mode < 4, sen_mode % 4 < 2, even
    uint8_t drec_pending = 0, hrec_pending = 0;
    uint8_t da_method = 0, n_status = 0;
    uint8_t role = 0;  // 0 plain, 1 has a mode twin, 2 mode twin, 3-6 companion source
    uint8_t nano_defined = 0;
    int8_t data_lat_units = 0, swp_reset_units = 0, sen_reset_units = 0;
    uint16_t last_sensor = 65535;
    uint8_t header_format = 255;  // 1 scalar, 2 tensor
    uint8_t phi_method = 0;
    uint8_t clear_marks = 1;
    uint8_t los = 0;
    uint16_t tensor_rank = 65535;
    uint32_t tensor_dims[10] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::vector<uint8_t> sensor_flags;  // one per sensor, 1 = wanted
    std::vector<ORVE_TIMING> timing;    // pixel timing: one per sensor, or one when offsets agree
    std::vector<uint8_t> header_in;     // a header record being read, until it is whole

    // Stores `sen_mode` with its three derived flags.
    void SetSenMode(uint8_t mode);
    // The sensor's constant of one slot (0.0 when there is none).
    float SensorConstant(int sensor, int slot) const;
    // Base of the current sensor set: P plus the set's bit offset rounded up to bytes.
    size_t SetBase() const;
};

// What both kinds of the caller's record hold of a sample, filled alike by read_drec (IDF_DATA)
// and read_tensor_data (TENSOR_DATA): the data set and sensor read, the sample's and the sensor
// set's times, the header times, the data words, the mode bytes, the quality and the read flags.
struct OrveSampleRecord {
    uint32_t data_key = 0;
    uint16_t kind = 1;  // 1 for IDF_DATA, 2 for TENSOR_DATA
    int16_t sensor = 0;
    // begin and end of the sample
    uint16_t byear = 0, bday = 0;
    uint32_t bmilli = 0, bnano = 0, bsec = 0, bnsec = 0;
    uint16_t eyear = 0, eday = 0;
    uint32_t emilli = 0, enano = 0, esec = 0, ensec = 0;
    // the own time of the record the sample belongs to: the year and day of its first sensor
    // set's header, its time word (millisecond of day) and its nanosecond word (0 without one);
    // a sample's begin lies after it by the sensor's time offset and the sample's place in the
    // record
    uint16_t ryear = 0, rday = 0;
    uint32_t rmilli = 0, rnano = 0;
    // begin and end of the sensor set
    uint16_t sbyear = 0, sbday = 0;
    uint32_t sbmilli = 0, sbnano = 0;
    uint16_t seyear = 0, seday = 0;
    uint32_t semilli = 0, senano = 0;
    // header times, ms and ns
    uint32_t t_ms[4] = {}, t_ns[4] = {};
    uint32_t spin_word = 0;  // data word 3
    uint32_t rate_word = 0;  // data word 2
    std::vector<uint32_t> mode_data;
    int32_t d_qual = 0;
    uint8_t num_modes = 0, hdr_change = 0;
    char ext[3] = {};
    uint8_t filled_data = 0;
    uint16_t version = 0;
};

struct IDF_DATA : OrveSampleRecord {
    std::vector<float> start_az, stop_az;  // spin angles of each step
    float const4 = 0.0f, const5 = 0.0f;
    std::vector<float> pitch_angles, potential, euler_angles;
    std::vector<uint16_t> euler_axes;
    // counts
    uint16_t num_swp = 0, num_sample = 0;
    uint32_t num_cal = 0;
    uint16_t num_angle = 0, num_pitch = 0, num_pot = 0, num_euler = 0;
    // values (u32 each)
    std::vector<uint32_t> cal_data, sen_data, swp_data;
    std::vector<uint16_t> cal_size;  // element count per calibration set
    // Pitch-angle work record: per step three floats each of the unit field vector and of the
    // four side quantities (first start and stop spin angles, constants 4 and 5).
    std::vector<float> pa_unit, pa_start_az, pa_stop_az, pa_const4, pa_const5;
};

// Tensor values (kind tag 2): one sample of a header-format-2 data set. The whole tensor in
// row-major order (last dimension fastest), every cell the data set's raw fill value unless the
// record's element list places a value there.
struct TENSOR_DATA : OrveSampleRecord {
    TENSOR_DATA() { kind = 2; }
    uint16_t rank = 0;
    std::vector<uint32_t> dims;  // rank dimension lengths
    uint32_t total = 0;          // cells: the product of the lengths
    std::vector<uint32_t> data;  // the cells (`total` of them after a read)
};

// The process-wide table of open data sets.
struct EX_INFO_TABLE {
    // The block that init_struct clears.
    int16_t count = 0;
    uint16_t index = 0;
    // Records in creation order; each keeps its address for the life of the table.
    std::vector<std::unique_ptr<EX_INFO>> records;
    EX_INFO *current = nullptr;
    uint8_t located = 0;  // a public entry made the look-up for the operations it calls
    uint16_t next_version = 0;
    std::vector<std::unique_ptr<IDF_DATA>> idf_data;
    std::vector<std::unique_ptr<TENSOR_DATA>> tensor_data;

    // Outside the block.
    uint8_t resetting = 0;         // reset_experiment_info is re-opening a data set
    uint8_t record_read = 0;       // a data record was read and not yet taken into host order
    uint8_t new_header = 0;        // read_drec read a header record in this call
    uint8_t suppress_adv = 0;      // no advance after a call that read a new header
    std::vector<uint8_t> scratch;  // shared work buffer
    // Unit conversion: the nine intermediate buffers end to end (grown, never shrunk) and the
    // calibration working array, both kept between calls so that a conversion allocates nothing.
    std::vector<float> conv_buffers, conv_cal;
    uint8_t critical_check = 0;  // ir_check_critical_status is running
    uint32_t guard = 0;

    // Record i in creation order (null outside the table).
    EX_INFO *Record(int i) const;
};

extern EX_INFO_TABLE ex_info_table;
inline constexpr uint32_t kOrveInitGuard = 1234567890u;

// ---- table and records ----
void init_orve();
void init_struct();
void set_fd_limit();
ORVE_STATUS ir_locate_ex(uint32_t data_key, const char *ext, uint16_t version, uint8_t create);
void init_exper(int16_t index);
void get_vnum(uint16_t *version);
ORVE_STATUS create_data_structure(IDF_DATA **out);
// 1 when the record was made by create_data_structure and is still held, else 0.
int valid_idf_data(const IDF_DATA *d);
// Fills the operator tables of the unit conversion.
void oper_asgn();
// Releases every record, every IDF_DATA and the shared buffers; init_orve starts afresh.
void free_ex();

// Sets the already-located flag for the duration of one public call (when it was clear) and
// clears it on every return.
class OrveLocatedScope {
  public:
    OrveLocatedScope();
    ~OrveLocatedScope();
    OrveLocatedScope(const OrveLocatedScope &) = delete;
    OrveLocatedScope &operator=(const OrveLocatedScope &) = delete;
    // True when the flag was already set, so the caller skips its own look-up.
    bool inherited() const { return inherited_; }

  private:
    bool inherited_;
};

// ---- record formats (current record) ----
// Header flag: the fixed field positions of a new header buffer, then fix_ptrs. Data flag: the
// data record's field positions. 1, or the status of fix_ptrs / ORVE_RECORD_TOO_SMALL.
ORVE_STATUS assign_ptrs(uint8_t header, uint8_t data, IDF_DATA *d = nullptr);
// Positions that depend on the header's counts, and the calibration array layout. 1,
// ORVE_BAD_HEADER for a header that overruns its length, the data set's step limit or the data
// record, or the status of num_of_cal (which grows d's calibration array when d is given).
ORVE_STATUS fix_ptrs(IDF_DATA *d = nullptr);
// Decodes the header (flag) and data record (flag) fields into PTR_REC. 1, ORVE_BAD_HEADER or
// ORVE_BAD_SET_COUNT.
ORVE_STATUS network(uint8_t header, uint8_t data);
// Once per record read: clears the record-just-read flag (the samples are decoded big-endian
// where they are read).
void swap_data();
// 1 when the current sensor set (at the set's bit offset) with its samples and calibration
// arrays lies inside the data record, else ORVE_BAD_HEADER.
ORVE_STATUS chk_set_fits();

// ---- calibration sizes ----
ORVE_STATUS num_of_cal(uint32_t *swp_target1, uint32_t *swp_other, uint32_t *sen_target1,
                       uint32_t *sen_other, uint16_t n_steps, int16_t n_sensors, IDF_DATA *d);
ORVE_STATUS chk_cal_size(IDF_DATA *d);

// ---- timing (current record) ----
void inst_time(int32_t value, int8_t exponent, int64_t *ms, int64_t *ns);
void time_comp();
void adv_tm_ptrs(int8_t full_sweep);
void reset_set();
void samp_time(uint32_t n, int16_t sensor, uint32_t step, uint16_t sensor_index);
void set_time(OrveSampleRecord *d, int8_t full_sweep, int16_t sensor, uint16_t sensor_index);
void sen_set_time(OrveSampleRecord *d);
void read_drec_times(OrveSampleRecord *d);
ORVE_STATUS ir_compute_sweep_times(int16_t sensor, uint32_t n_steps);
void last_time_val(OrveSampleRecord *d);
void adj_yr_day(uint16_t *year, uint16_t *day, int back);
void adjust_time(uint16_t *year, uint16_t *day, int32_t *time, int unit);
// Steps a sensor set of the current header spans by `da_method` (one for a one-step header).
uint32_t da_steps();

// ---- unpacking (current record, current sensor set) ----
// Each returns ORVE_BAD_HEADER, reading nothing, when the set does not lie inside the record.
ORVE_STATUS fill_darray(uint16_t sensor_index, int8_t full_sweep, IDF_DATA *d);
ORVE_STATUS fill_cal_bit(uint16_t sensor_index, IDF_DATA *d);
ORVE_STATUS fill_cal_byte(uint16_t sensor_index, IDF_DATA *d);
ORVE_STATUS fill_aarray(int8_t full_sweep, int16_t sensor, IDF_DATA *d);
// The set's elements placed by the header's index lists into t's whole tensor, every other cell
// the raw fill value; -340 for a record of another kind, -382 for more elements than cells.
ORVE_STATUS fill_tensor_darray(TENSOR_DATA *t);
// One w-bit value at (byte, bit) of the data record; 0 outside it.
uint32_t fill_cal_bit_data(size_t byte, int bit);

// ---- decoding ----
float intfp(int32_t word, int8_t format);
float to_sign(int32_t word, int8_t width);
void trans_data(float *dest, const uint32_t *words, int32_t count, int8_t format, int8_t width,
                uint32_t start);
void trans_tdata(float *dest, const uint32_t *words, uint32_t count, int8_t format, int8_t width,
                 uint32_t fill);
float power_of_ten(int8_t exponent);
float poly_exp(float x, const float *coefficients, int32_t count);
// Stores the value at the row-major index of the coordinates in the current record's tensor
// shape. 1, or 0 (nothing stored) when a coordinate or the index lies outside the array.
int tinsert(uint32_t *array, size_t size, uint32_t value, const uint32_t *coordinates);

// ---- data-set description from the VIDF (current record) ----
// Everything the data set takes from its VIDF once: sizes, layout, per-sensor and
// per-calibration-set arrays, the table descriptions; ends with ir_read_idf_update. 1, 1200 (no
// VIDF for the period) or a negative status.
ORVE_STATUS ir_read_idf_once(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                             int16_t eyear, int16_t eday, int32_t esec, int32_t ensec);
// The values that may change from one VIDF of the instrument to the next; ends with
// ir_get_constants. 1 or a negative status: a period the catalogue has no VIDF for gives
// ORVE_NO_IDF_UPDATE (a reader of data records takes any status that is not negative as read).
ORVE_STATUS ir_read_idf_update(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                               int16_t eyear, int16_t eday, int32_t esec, int32_t ensec);
// The per-sensor constants (identifiers 2 to 5, and 9 and 10 with phi method 1).
ORVE_STATUS ir_get_constants(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                             int16_t eyear, int16_t eday, int32_t esec, int32_t ensec);

// ---- sensor table combinations and table loading (current record) ----
// Work areas of the set-up: per table the sensors' offsets and status indices, whether the
// requested sensors' offsets differ and the critical flag; per table the sensors' formats (code
// 63, the tables of the combinations), critical-action starts (code 61, the critical tables) and
// scale exponents (code 65, the tables with one exponent per sensor). Empty format, start or
// exponent rows count as equal for every sensor.
struct SENSOR_TBL_WORK {
    std::vector<std::vector<int32_t>> offsets;  // [table][sensor]
    std::vector<std::vector<uint8_t>> status;   // [table][sensor]
    std::vector<uint8_t> offsets_differ, critical;
    std::vector<std::vector<int8_t>> format;    // [table][sensor]
    std::vector<std::vector<int16_t>> start;    // [table][sensor]
    std::vector<std::vector<int8_t>> exponent;  // [table][sensor]
};

// Groups the requested sensors into combinations and loads each combination's tables.
ORVE_STATUS ir_sensor_combo(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec, int16_t eyear,
                            int16_t eday, int32_t esec, int32_t ensec);
ORVE_STATUS ir_get_sensor_tables(SENSOR_TBL_WORK *work, uint8_t *first_crit, const OrvePeriod &p);
// The number of combinations (the per-sensor indices are set), or a negative status.
int ir_count_combo(const SENSOR_TBL_WORK &work, uint8_t first_crit);
ORVE_STATUS ir_init_sensor_ptr(int16_t n_combos, const SENSOR_TBL_WORK &work, uint8_t first_crit,
                               const OrvePeriod &p);
ORVE_STATUS ir_get_tbl_info(int16_t sensor, int16_t combo, const OrvePeriod &p);
// Number of values of each table of the combination, and the total in bytes. 1,
// ORVE_BAD_TBL_CAL_SET or -67 (more values than kOrveMaxTableValues).
ORVE_STATUS tbl_size(int16_t combo, uint64_t *total_bytes);
// Loads one table (format 0: read in; above 0 with expand: built; above 0: its values) into
// dest, whose size is the table's number of values. Offset -1: the table's own for the sensor.
ORVE_STATUS ir_get_new_tbl(int16_t sensor, uint8_t table, uint8_t expand, int8_t format,
                           std::span<float> dest, int32_t offset, const OrvePeriod &p);
ORVE_STATUS ir_read_in_tbl(int16_t sensor, std::span<float> dest, int32_t offset, uint8_t table,
                           const OrvePeriod &p);
ORVE_STATUS ir_create_tbl(int16_t sensor, std::span<float> dest, int32_t table_size, uint8_t table,
                          uint8_t expand, int32_t offset, const OrvePeriod &p);
ORVE_STATUS ir_get_critical_info(uint8_t status_index, int16_t combo, int16_t sensor, uint8_t table,
                                 size_t item, const OrvePeriod &p);
// Reloads the tables whose critical status byte selects another offset in the current header.
ORVE_STATUS ir_check_critical_status(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                                     int16_t eyear, int16_t eday, int32_t esec, int32_t ensec);

// ---- mode tables (current record) ----
ORVE_STATUS get_mode_info(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec, int16_t eyear,
                          int16_t eday, int32_t esec, int32_t ensec);
ORVE_STATUS ir_get_mode_tbl(uint8_t status, const OrvePeriod &p);
ORVE_STATUS ir_mode_tbl_size(uint8_t status, uint64_t *total_bytes, const OrvePeriod &p);

// ---- unit conversion ----
// A call whose sensor, step, calibration or potential value count exceeds the data set's value
// limit (`swp_len`, or `max_packing` when larger for `smp_id` 2) is refused with this, as the
// intermediate buffers and the caller's arrays hold no more.
inline constexpr ORVE_STATUS ORVE_CONV_TOO_MANY = -494;
// A sensor outside the data set or one whose tables were not loaded (not requested).
inline constexpr ORVE_STATUS ORVE_CONV_BAD_SENSOR = -383;
// A calibration set (data type 3) that the data set does not define.
inline constexpr ORVE_STATUS ORVE_CONV_BAD_CAL_SET = -495;

// One table as the table operations see it: `size` values from `values`, looked up from
// `origin` (the middle of a table expanded for signed data, else 0). A look-up or polynomial row
// that falls outside the values gives ORVE_FILL_VALUE.
struct OrveTable {
    const float *values = nullptr;
    size_t size = 0;
    size_t origin = 0;
};

// The input of a table operation: raw 32-bit words or floats (whose bits are the words).
struct OrveInput {
    const uint32_t *words = nullptr;
    const float *floats = nullptr;
    size_t count = 0;
    uint32_t Word(size_t i) const;
};

// Folds one table into n destination values; see table_ops.cpp. Positions whose input word, step
// value, index or row lies outside what is given get ORVE_FILL_VALUE.
using ORVE_TBL_OP = void (*)(float *dest, const OrveInput &input, uint32_t start,
                             const OrveTable &table, int32_t entries, int32_t n, uint8_t format,
                             int8_t in_format, int32_t repeat, int8_t raw, int8_t width,
                             int8_t tbl_type, std::span<const uint32_t> steps, int16_t swp_len);
using ORVE_COMBINE_OP = void (*)(float *dest, const float *src, int32_t count);

// Filled by oper_asgn: table operations 0-9, combine operations 1-5 (0 and 6-9 stay null).
extern ORVE_TBL_OP tbl_oper[10];
extern ORVE_COMBINE_OP combine_oper[10];

void idf_look(float *dest, const OrveInput &input, uint32_t start, const OrveTable &table,
              int32_t entries, int32_t n, uint8_t format, int8_t in_format, int32_t repeat,
              int8_t raw, int8_t width, int8_t tbl_type, std::span<const uint32_t> steps,
              int16_t swp_len);
#define ORVE_DECLARE_TBL_OP(name)                                                                 \
    void name(float *, const OrveInput &, uint32_t, const OrveTable &, int32_t, int32_t, uint8_t, \
              int8_t, int32_t, int8_t, int8_t, int8_t, std::span<const uint32_t>, int16_t);
ORVE_DECLARE_TBL_OP(idf_add)
ORVE_DECLARE_TBL_OP(idf_sub)
ORVE_DECLARE_TBL_OP(idf_mult)
ORVE_DECLARE_TBL_OP(idf_div)
ORVE_DECLARE_TBL_OP(idf_and)
ORVE_DECLARE_TBL_OP(idf_or)
ORVE_DECLARE_TBL_OP(idf_shiftr)
ORVE_DECLARE_TBL_OP(idf_shiftl)
ORVE_DECLARE_TBL_OP(idf_mod)
#undef ORVE_DECLARE_TBL_OP

// Math function fn (1-30) on count values in place; other numbers do nothing. Functions 14 and 15
// use time 1 of the current header, 18 and 20 the spin angles of d (ORVE_FILL_VALUE for values
// beyond them).
void idf_ex_func(uint32_t fn, float *values, uint32_t count, const IDF_DATA *d);

void combine_add(float *dest, const float *src, int32_t count);
void combine_sub(float *dest, const float *src, int32_t count);
void combine_mult(float *dest, const float *src, int32_t count);
void combine_div(float *dest, const float *src, int32_t count);
void combine_pow(float *dest, const float *src, int32_t count);

// Turns one kind of d's values (data type 1-9) into units through the chain of table steps;
// results go to out, which holds the data set's value limit. 1 or a negative status.
ORVE_STATUS convert_to_units(uint32_t data_key, const char *ext, uint16_t version, IDF_DATA *d,
                             int16_t sensor, int8_t data_type, int8_t cal_set, int8_t n_steps,
                             const int8_t *tbl_nums, const int32_t *tbl_oper_codes, float *out,
                             int8_t fill_flag, int32_t fill);
// Makes d able to hold what the current header describes. 1, -122 or a growth failure.
ORVE_STATUS check_idf_data_memory(uint32_t data_key, const char *ext, uint16_t version,
                                  IDF_DATA *d);

// ---- opening a data set ----
// Mode flag of file_open: 0 plain, 1 also open the mode-data twin, 2 this call opens a twin.
ORVE_STATUS file_open(uint32_t data_key, const char *ext, uint16_t version, int16_t byear,
                      int16_t bday, int32_t bsec, int32_t bnsec, int16_t eyear, int16_t eday,
                      int32_t esec, uint32_t ensec, uint8_t mode_flag);
ORVE_STATUS ir_file_setup(uint32_t data_key, const char *ext, uint16_t version, int16_t byear,
                          int16_t bday, int32_t bsec, int32_t bnsec, int16_t eyear, int16_t eday,
                          int32_t esec, int32_t ensec);
ORVE_STATUS ir_playback_data_files(uint32_t data_key, int16_t byear, int16_t bday, int32_t bsec,
                                   int32_t bnsec, int16_t eyear, int16_t eday, int32_t esec,
                                   int32_t ensec, const char *ext);
ORVE_STATUS ir_realtime_data_files(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                                   int16_t eyear, int16_t eday, int32_t esec, int32_t ensec,
                                   uint32_t data_key, const char *ext);
ORVE_STATUS ir_alloc_exp_once(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                              int16_t eyear, int16_t eday, int32_t esec, int32_t ensec,
                              IDF_DATA *d);
ORVE_STATUS alloc_timing();

// ---- positioning ----
ORVE_STATUS file_pos(uint32_t data_key, const char *ext, uint16_t version, IDF_DATA *d,
                     int16_t byear, int16_t bday, int32_t bsec, uint32_t bnsec, int16_t eyear,
                     int16_t eday, uint32_t esec, uint32_t ensec);
ORVE_STATUS pos_pback(uint32_t data_key, const char *ext, uint16_t version, IDF_DATA *d,
                      int16_t byear, int16_t bday, int32_t bsec, uint32_t bnsec, int16_t eyear,
                      int16_t eday, uint32_t esec, uint32_t ensec);
ORVE_STATUS pos_rtime(int16_t byear, int16_t bday, int32_t bsec, uint32_t bnsec, int16_t eyear,
                      int16_t eday, uint32_t esec, uint32_t ensec, IDF_DATA *d);
ORVE_STATUS fine_search(uint32_t data_key, const char *ext, uint16_t version, IDF_DATA *d,
                        int16_t byear, int16_t bday, int32_t bsec, uint32_t bnsec);
// After a read that answered the loss-of-signal indicator (9) on a whole loss-of-signal record of
// the DATA file: loads the data record after it in the file's order (over any further marks),
// whatever its time, and leaves the data set as file_pos does (positioned at that record's first
// sample, read into d, its header to be processed again by the next read). The companion
// sources are set up again and positioned at that sample's begin, as after a new description
// but each with its own version, record and IDF_DATA (the table does not grow with the marks);
// the mode twin is not moved. 1; -41 when the next-file indicator, -40 when the file's end comes
// first; 0, with nothing moved, when the read did not stand on such a record (a mark of the
// HEADER file, a record cut short); another negative code when a read fails.
ORVE_STATUS pos_after_los(uint32_t data_key, const char *ext, uint16_t version, IDF_DATA *d);
// Marks a sensor (below `n_sensors`) as wanted; the first call after the record was made clears
// every mark first. 1, or -19 for no such data set and for a sensor number outside the data set
// (the operation's one code; the status table has no free code left for a text of its own).
ORVE_STATUS select_sensor(uint32_t data_key, const char *ext, uint16_t version, int16_t sensor);
inline constexpr ORVE_STATUS ORVE_BAD_SENSOR = -19;

// Orders two whole times (year, day, second, nanosecond): negative, 0 or positive.
int orve_cmp_time(int year1, int day1, int64_t sec1, int64_t nsec1, int year2, int day2,
                  int64_t sec2, int64_t nsec2);

// ---- reading ----
ORVE_STATUS read_drec(uint32_t data_key, const char *ext, uint16_t version, IDF_DATA *d,
                      int16_t sensor, int8_t advance, int8_t full_sweep);
ORVE_STATUS read_drec_adv(IDF_DATA *d, int16_t sensor, int8_t full_sweep, uint8_t returned);
ORVE_STATUS read_drec_data(IDF_DATA *d, int16_t sensor, int8_t advance, int8_t full_sweep,
                           uint16_t sensor_index);
ORVE_STATUS ir_new_data_record(uint8_t returned);
ORVE_STATUS ir_new_header_record(uint8_t returned, IDF_DATA *d);
ORVE_STATUS ir_read_header(IDF_DATA *d);
ORVE_STATUS ir_reset_header(IDF_DATA *d, int16_t sensor, int8_t full_sweep);
// Grows d's arrays (raw values, spin angles, modes, steps, calibration counts and, once they
// exist, the companion arrays) to what the current record's current header needs; each array is
// grown only when its own size is short, so an unchanged header allocates nothing. 1, -340,
// -362, -56, -57, -58, -54, -61, -1.
ORVE_STATUS ir_check_dependent_on_header(IDF_DATA *d);
ORVE_STATUS alloc_swp(uint32_t count, IDF_DATA *d);
ORVE_STATUS next_idf(uint32_t milli, uint32_t nano);
ORVE_STATUS new_idf(uint16_t year, uint16_t day, uint32_t sec, uint32_t nsec);
int valid_tensor_data(const TENSOR_DATA *t);

// ---- tensor data (header format 2), read into TENSOR_DATA records ----
// A data set of header format 2 is read only through a TENSOR_DATA, a scalar one only through an
// IDF_DATA (-362 otherwise); positioning in playback files reads too, so there the other kind of
// record gives -340:
//
//   TENSOR_DATA *t;
//   create_tensor_data_structure(&t);          // owned by the library until free_ex
//   file_open(key, ext, version, ...);
//   file_pos(key, ext, version, t, ...);
//   while (read_tensor_data(key, ext, version, t, sensor, 1) == 1)
//       ... t->data[0 .. t->total), t->bsec ...
//
// Largest number of cells (the product of the rank lengths) a tensor of a data set may have.
inline constexpr uint64_t kOrveMaxTensorCells = uint64_t{1} << 24;
// 1, -361 (no pointer list), -360 (the list cannot grow) or -359 (no record).
ORVE_STATUS create_tensor_data_structure(TENSOR_DATA **out);
ORVE_STATUS file_pos(uint32_t data_key, const char *ext, uint16_t version, TENSOR_DATA *t,
                     int16_t byear, int16_t bday, int32_t bsec, uint32_t bnsec, int16_t eyear,
                     int16_t eday, uint32_t esec, uint32_t ensec);
// The twin of read_drec: the sensor's tensor of the sample at the cursor (every cell the raw
// fill value unless the record places an element there), its times, modes and quality; then,
// with the advance flag, the cursor moves past the sample. The read_drec statuses 1, 2, 3, 6, 9,
// 12, with -340 (t is not a TENSOR_DATA), -363 (no such data set), -362 (not tensor data), -364
// (files closed), -365 and -368 to -370 (record and header reads), -371 to -374 (arrays), -382.
ORVE_STATUS read_tensor_data(uint32_t data_key, const char *ext, uint16_t version, TENSOR_DATA *t,
                             uint16_t sensor, int8_t advance);
// Moves the cursor past the whole element list, reading the next record and header as needed.
ORVE_STATUS read_tensor_adv(TENSOR_DATA *t, int16_t sensor, uint8_t returned);
// A new header for the current set: t's arrays grown to it, its times taken. 1, -340, -362,
// -371 to -374 or ORVE_BAD_HEADER.
ORVE_STATUS reset_thdr(TENSOR_DATA *t, int16_t sensor);
// Grows t's dimension, cell and mode arrays to the current header and description: 1, -340,
// -362, -373 / -374 (cells: none yet / growth; also for more than kOrveMaxTensorCells cells),
// -371 / -372 (modes).
ORVE_STATUS ir_check_dependent_on_tensor_header(TENSOR_DATA *t);
// The sample's and the sensor set's times of the sensor at `sensor_index` into t.
void read_tensor_times(TENSOR_DATA *t, int16_t sensor, uint16_t sensor_index);
// The twin of check_idf_data_memory: 1, -384 (no such data set) or a status of
// ir_check_dependent_on_tensor_header.
ORVE_STATUS ir_check_tensor_data_memory(uint32_t data_key, const char *ext, uint16_t version,
                                        TENSOR_DATA *t);

// ---- reset, next file and release ----
ORVE_STATUS next_file_start_time(uint32_t data_key, const char *ext, uint16_t version,
                                 int8_t mode_flag, uint16_t *year, uint16_t *day, uint32_t *sec,
                                 uint32_t *nsec);
ORVE_STATUS reset_experiment_info(uint32_t data_key, const char *ext, uint16_t version,
                                  int16_t byear, int16_t bday, uint32_t bsec, uint32_t bnsec,
                                  int16_t eyear, int16_t eday, uint32_t esec, uint32_t ensec);
// The catalogue's next row of playback files for the data set: the first row, in begin order,
// whose begin is later than that of the row its open files came from, whose header file the
// data set has not opened yet and whose end is not before the given time, before which the data
// need nothing (rows naming such a file, or ending before that time, are passed over without
// opening their files; a row whose end lies before its own begin is never passed over for its
// end). 1 with the row, ORVE_NO_DATA when none follows, -55 without such a data set, or the
// catalogue's code.
ORVE_STATUS next_file_row(uint32_t data_key, const char *ext, uint16_t version, int16_t pass_year,
                          int16_t pass_day, uint32_t pass_sec, uint32_t pass_nsec,
                          ORVE_FILE_ROW *row);
// reset_experiment_info that opens the files of `row` instead of the row a look-up by the begin
// time finds (the begin time still selects the description); a mode twin that the reset opens
// again (the data set's mode version differs from its version) opens `row` too.
ORVE_STATUS reset_experiment_row(uint32_t data_key, const char *ext, uint16_t version,
                                 const ORVE_FILE_ROW &row, int16_t byear, int16_t bday,
                                 uint32_t bsec, uint32_t bnsec, int16_t eyear, int16_t eday,
                                 uint32_t esec, uint32_t ensec);
void free_ex_str(EX_INFO *ex);
void free_idf(IDF_DATA *d);
void free_tensor(TENSOR_DATA *t);
void free_sen_tbls(EX_INFO *ex);
void free_mode_tbls(EX_INFO *ex);
void free_pa_data(EX_INFO *ex);
void free_pot_data(EX_INFO *ex);
void free_spin_src_data(EX_INFO *ex);
void free_euler_data(EX_INFO *ex);

// ---- companion sources (current record = the main data set) ----
// Each takes the begin and end of the range; 1 or a failure. The set-ups return 1 when the
// companion itself failed (its status holds why) and a code only for an allocation failure, an
// invalid format and (Euler) a failed read of the angle count or format.
ORVE_STATUS ir_get_pitch_info(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                              int16_t eyear, int16_t eday, int32_t esec, int32_t ensec);
ORVE_STATUS ir_get_potential_info(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                                  int16_t eyear, int16_t eday, int32_t esec, int32_t ensec);
ORVE_STATUS ir_get_spin_src_info(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                                 int16_t eyear, int16_t eday, int32_t esec, int32_t ensec);
ORVE_STATUS ir_get_euler_info(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                              int16_t eyear, int16_t eday, int32_t esec, int32_t ensec);
// The source's data key (0 when the VIDF names no source): 1, -149 or a translated VIDF code.
ORVE_STATUS pa_dsrc(uint32_t data_key, int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                    int16_t eyear, int16_t eday, int32_t esec, int32_t ensec, uint32_t *source);
ORVE_STATUS pot_dsrc(uint32_t data_key, int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                     int16_t eyear, int16_t eday, int32_t esec, int32_t ensec, uint32_t *source);
ORVE_STATUS euler_dsrc(uint32_t data_key, int16_t byear, int16_t bday, int32_t bsec,
                       int32_t bnsec, int16_t eyear, int16_t eday, int32_t esec, int32_t ensec,
                       uint32_t *source);
ORVE_STATUS spin_dsrc(uint32_t data_key, int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                      int16_t eyear, int16_t eday, int32_t esec, int32_t ensec, uint32_t *source);
// The table lists of the three averaged kinds.
ORVE_STATUS pitch_angle_tbl_info(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                                 int16_t eyear, int16_t eday, int32_t esec, int32_t ensec);
ORVE_STATUS ir_potential_tbl_info(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                                  int16_t eyear, int16_t eday, int32_t esec, int32_t ensec);
ORVE_STATUS ir_euler_angle_tbl_info(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                                    int16_t eyear, int16_t eday, int32_t esec, int32_t ensec);
ORVE_STATUS ir_alloc_pitch_info(int16_t eyear, int16_t eday, int32_t esec, int32_t ensec);
ORVE_STATUS ir_alloc_potential_info(int16_t eyear, int16_t eday, int32_t esec, int32_t ensec);
ORVE_STATUS ir_alloc_euler_info(int16_t eyear, int16_t eday, int32_t esec, int32_t ensec,
                                int16_t n_angles, int16_t format);
ORVE_STATUS ir_alloc_spin_src_info();
// VIDF constants: the aperture normals (identifiers 6, 7, 8), the constant pitch angles
// (identifier 11), the Euler angles and rotation axes (identifiers 12 and 13).
ORVE_STATUS get_unit_normals(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                             int16_t eyear, int16_t eday, int32_t esec, int32_t ensec);
ORVE_STATUS ir_get_pitch_angle_constants(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                                         int16_t eyear, int16_t eday, int32_t esec, int32_t ensec);
ORVE_STATUS ir_get_euler_angle_constants(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec,
                                         int16_t eyear, int16_t eday, int32_t esec, int32_t ensec);
// After new_idf freed the companions: set up again from the given begin to the main data set's
// end and position the source.
ORVE_STATUS new_idf_pa(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec);
ORVE_STATUS new_idf_pot(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec);
ORVE_STATUS new_idf_spin_src(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec);
ORVE_STATUS new_idf_euler(int16_t byear, int16_t bday, int32_t bsec, int32_t bnsec);
// Release of a companion: its source's files and tables, then the record.
void free_pa_info(EX_INFO *ex);
void free_pot_info(EX_INFO *ex);
void free_spin_src_info(EX_INFO *ex);
void free_euler_info(EX_INFO *ex);
// Class of the pitch-angle companion: 0 none, 1 usable (or constants), 2 catalogue error, 3 no
// data on line (the caller promotes the source's files), 4 any other failure. 1 or -207.
ORVE_STATUS pitch_angle_source_status(uint32_t data_key, const char *ext, uint16_t version,
                                      uint16_t *status_class, uint32_t *source);
// The VIDF constants of a record in place of a source (count 0 when the companion is unusable).
ORVE_STATUS constant_pa(int8_t full_sweep, int16_t sensor, IDF_DATA *d);
ORVE_STATUS constant_pot(int8_t full_sweep, int16_t sensor, IDF_DATA *d);
ORVE_STATUS constant_euler(int8_t full_sweep, int16_t sensor, IDF_DATA *d);
// Positions every companion source that is usable and has delivered nothing yet at d's sample.
ORVE_STATUS ir_position_companions(const IDF_DATA &d);

// ---- time-weighted averages of the sources over each sample ----
// Sample times (year, day, millisecond of day, nanosecond).
struct OrveInstant {
    int32_t year = 0, day = 0;
    int64_t milli = 0, nano = 0;
};
// The part of [sb, se] that [rb, re] covers, as a fraction of the sample (a point sample: 1.0
// inside the record); -1.0 when they do not overlap.
float orve_overlap_fraction(const OrveInstant &sb, const OrveInstant &se, const OrveInstant &rb,
                            const OrveInstant &re);
ORVE_STATUS fill_pitch_angles(uint8_t advance, int8_t full_sweep, uint16_t sensor, IDF_DATA *d);
ORVE_STATUS ir_orve_potential_values(uint8_t advance, int8_t full_sweep, uint16_t sensor,
                                     IDF_DATA *d);
ORVE_STATUS ir_orve_euler_angles(uint8_t advance, int8_t full_sweep, uint16_t sensor,
                                 IDF_DATA *d);
// The pitch angle of each of n steps for the sensor from the averaged field, into angles, with
// the unit field vector and the side quantities into d's work record. A field or normal of
// length 0 and an undefined field component give ORVE_FILL_VALUE.
void compute_pa(const PITCH_INFO &pa, float *angles, int16_t sensor, uint32_t n, IDF_DATA *d);
// After a loss-of-signal or next-file record of a companion source (any kind): when the record
// last read ends before the sample end se, the source is reopened from that end plus one
// millisecond to the end of the main range and positioned with the component's data src
// (*reopened set), its record taking the role given. The reopening's status becomes the
// companion's and is returned.
ORVE_STATUS pitch_los(CompanionSource *c, IDF_DATA *src, const OrveInstant &se, uint8_t role,
                      bool *reopened);
ORVE_STATUS override_potential_polynomial(uint32_t data_key, const char *ext, uint16_t version,
                                          float slope, float intercept);

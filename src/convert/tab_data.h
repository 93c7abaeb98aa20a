// The run entries of a conversion: one `tab_data` per converted quantity (a data item's sensor
// and, as its ANCILLARY_DATA bits ask, its start and stop azimuthal angle, pitch angle,
// calibration sets and scan), then one per mode value of the data set. The entries hang from the
// ORVE library's record of the data set (`EX_INFO::tab_data_array`, `tab_data_count`); the mode
// entries from the record of its mode twin. The run owns the arrays and frees them in free_exp.
//
// `Time_Block` is a time span (begin and end year, day, second of day and nanoseconds) that the
// playback loop fills per chunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orve/orve.h"

class Dsrc_Data;
class Pallasitedata;

// Bits of the kinds mask of a run (the same bits as ANCILLARY_DATA).
inline constexpr uint8_t kKindStartAz = 0x01, kKindStopAz = 0x02, kKindPitch = 0x04,
                         kKindCalibration = 0x08, kKindMode = 0x10, kKindScan = 0x20;

// Entry types (`ORVE_DATA_TYPE`).
inline constexpr int8_t kTypeSensor = 1, kTypeScan = 2, kTypeCalibration = 3, kTypeMode = 4,
                        kTypeQuality = 5, kTypePitch = 6, kTypeStartAz = 7, kTypeStopAz = 8;

// One unit chain: the table numbers and operator codes handed to convert_to_units.
struct UnitChain {
    std::vector<int32_t> oper;
    std::vector<int8_t> tbls;
    uint8_t num_tbls = 0;
};

// A time of the run (year, day of year, second of day, nanoseconds); year -1: none.
struct RunTime {
    int32_t year = -1, day = 0;
    int64_t sec = 0, nsec = 0;
    bool known() const { return year >= 0; }
};

struct tab_data {
    UnitChain chain;    // the entry's values
    UnitChain q_chain;  // the data-quality value (sensor entries with want_quality)
    Dsrc_Data *src = nullptr;  // the document's item (not owned)
    float *values = nullptr;   // num_samples converted values (inside value_buf)
    float quality = ORVE_FILL_VALUE;
    uint32_t stop_sec = 0, stop_nsec = 0;
    uint16_t start_samples = 0;  // first entry only: samples per record of the run's first read
    uint16_t num_samples = 0;
    int16_t stop_year = 0, stop_day = 0;
    uint16_t index = 0;  // PIDF sensor (types 1, 2), set index (3, 4), 0 (6, 7, 8)
    uint16_t vidf_num = 0;
    uint16_t vidf_sensor = 0;
    uint16_t read_status = 0;
    int8_t type = 0;  // negative until the units are set up
    std::string name, unit, short_name;  // at most 49, 49 and 5 characters
    uint8_t want_quality = 0;
    uint8_t advance = 0;
    uint8_t new_record = 0;  // first entry only
    // First entry only: the time the data set was last positioned from (a change of file moves
    // the next start no earlier than this).
    RunTime positioned_from;
    // First entry only: the latest sample end of the chunks written whose record begins inside
    // its file's catalogue row (not after the row's end); a continuation starts after it.
    RunTime converted_to;
    uint32_t num_rows = 0;   // MODE DATA rows written for a mode entry
    IDF_DATA *idf = nullptr;
    std::vector<float> value_buf;
};

class Time_Block {
  public:
    Time_Block() { reset(); }
    void reset() {
        _beginYear = _beginDay = _endYear = _endDay = -1;
        _beginSec = _beginNsec = _endSec = _endNsec = 0xFFFFFFFFu;
    }
    int16_t beginYear() const { return _beginYear; }
    int16_t beginDay() const { return _beginDay; }
    int16_t endYear() const { return _endYear; }
    int16_t endDay() const { return _endDay; }
    uint32_t beginSec() const { return _beginSec; }
    uint32_t beginNsec() const { return _beginNsec; }
    uint32_t endSec() const { return _endSec; }
    uint32_t endNsec() const { return _endNsec; }
    void setBeginYear(int16_t v) { _beginYear = v; }
    void setBeginDay(int16_t v) { _beginDay = v; }
    void setEndYear(int16_t v) { _endYear = v; }
    void setEndDay(int16_t v) { _endDay = v; }
    void setBeginSec(uint32_t v) { _beginSec = v; }
    void setBeginNsec(uint32_t v) { _beginNsec = v; }
    void setEndSec(uint32_t v) { _endSec = v; }
    void setEndNsec(uint32_t v) { _endNsec = v; }

  private:
    int16_t _beginYear, _beginDay, _endYear, _endDay;
    uint32_t _beginSec, _beginNsec, _endSec, _endNsec;
};

// True when the run's first entry has a stop time (its second of day is not negative) and the
// time given lies after it.
bool PastStop(const tab_data &first, int year, int day, int64_t sec, int64_t nsec);

// Times of the run: -1, 0 or 1 as a lies before, at or after b.
int CompareRunTime(const RunTime &a, const RunTime &b);
// A time of day moved into its day (seconds of 86,400 or more are a later day, negative ones an
// earlier day; nanoseconds out of 0 to 999,999,999 move into the seconds).
RunTime NormalisedRunTime(int32_t year, int32_t day, int64_t sec, int64_t nsec);
// The time and this many milliseconds, normalised.
RunTime RunTimePlusMs(const RunTime &t, int64_t ms);
// A catalogue row's time (year, day, millisecond of day, which may be 86,400,000 or more),
// normalised.
RunTime RowTime(int32_t year, int32_t day, int32_t msec);
// The run's start as the document gives it (get_time), normalised: an hour of 24 or more is a
// time of a later day.
RunTime RunStartTime(Pallasitedata *doc);
// The end of the catalogue row of a data set's open files.
RunTime RowEndTime(const EX_INFO &ex);
// The own time of the record a sample was read from, as the library hands it with the sample
// (its first set's header day, its time word and nanosecond word): the time a catalogue row's
// begin and end are given in. A sample's own begin lies later by its sensor's time offset and
// its place in the record (a later set, sensor or step).
RunTime RecordTime(const IDF_DATA &d);
// The record's own time in a catalogue row's whole milliseconds: its part below the millisecond
// dropped, as the library turns a time into a row's millisecond (second x 1000 + nanosecond /
// 1,000,000). A row that ends at its last record's time ends at this time.
RunTime RecordRowTime(const IDF_DATA &d);
// True when a record lies after the end of the catalogue row of the data set's open files: its
// own time in the row's whole milliseconds (RecordRowTime) is later than the row's end, so it is
// dated forward out of its row. A row whose end lies before its own begin is damaged and has no
// end to trust: every record of it counts as inside it.
bool RecordAfterRowEnd(const IDF_DATA &d, const EX_INFO &ex);
// The end of the sample read.
RunTime SampleEndTime(const IDF_DATA &d);

// The entries of the currently selected ORVE record.
inline tab_data *Entries(const EX_INFO *ex) { return ex->tab_data_array; }
inline int32_t EntryCount(const EX_INFO *ex) { return ex->tab_data_count; }

// Builds every entry of the run on the data set just opened; ORs the kinds of companion entries
// made into *kinds.
void PLX_allocate_data_orve(Pallasitedata *doc, int16_t stop_year, int16_t stop_day,
                            uint32_t stop_sec, uint32_t stop_nsec, uint8_t *kinds);
// Appends one entry to the currently selected record.
void PLX_alloc_orve_data_item(Pallasitedata *doc, int16_t stop_year, int16_t stop_day,
                              uint32_t stop_sec, uint32_t stop_nsec, Dsrc_Data *item, uint8_t type,
                              int16_t index, uint8_t want_quality, uint8_t advance,
                              IDF_DATA *record);
// Sets up the unit chains of the entries of `version`'s record whose type is still negative,
// then selects `select_after`'s record when it differs.
void set_units(Pallasitedata *doc, uint32_t data_key, const char *ext, uint16_t version,
               uint16_t select_after);
// Stores a chain (count tables); 1.
int PLX_set_units_structure(UnitChain *chain, uint8_t count, const uint8_t *tables,
                            const uint32_t *operators);
// The unit number of an entry of the given type.
void PLX_get_data_type_unit(Pallasitedata *doc, uint32_t *unit, int8_t type, int16_t index,
                            Dsrc_Data *item);
// Gives every entry of the selected record that has none a value buffer of `count` values, all
// ORVE_FILL_VALUE.
void PLX_last_sweep_values(Pallasitedata *doc, int32_t count);
// 1 when every selected sensor of the data set has the same scan values for the item's scan unit.
uint8_t PLX_same_scan(Pallasitedata *doc, Dsrc_Data *item, int16_t sensor);
// Releases the entries hung from one record (count back to 0).
void FreeEntries(EX_INFO *ex);

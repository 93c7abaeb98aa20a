// The selection records of the converter: the value slot SdvData, the data-source record
// OrveSource and the time-range record OrveTime, with their keyword blocks. Both records are
// plain structures made by a create function and released by a free function.
//
//   OrveTime *t = OrveTimeCreate();        // defaults; the document then calls OrveTimeSetNow
//   OrveTimeWrite(stream, t, 0);           // "ORVE_TIME", the set slots, "END"
//   OrveTimeRead(stream, t);               // keyword block back into the record
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "util/utilities.h"

// Room of a slot's text: 99 characters and the terminator.
inline constexpr size_t kSdvTextSize = 100;

// One value slot: value -1 means unset.
struct SdvData {
    int32_t value;
    char text[kSdvTextSize];
};

// Slots of the data-source record, in keyword order.
enum OrveSourceSlot {
    kSourceProject = 0,        // "PROJECT"
    kSourceSatellite,          // "SATELLITE"
    kSourceExperiment,         // "EXPERIMENT"
    kSourceInstrument,         // "INSTRUMENT"
    kSourceVirtualInstrument,  // "VIRTUAL_INSTRUMENT"
    kSourceSlotCount
};

// Room of the source's extension text: 263 characters and the terminator.
inline constexpr size_t kOrveExtensionSize = 264;

struct OrveSource {
    SdvData slots[kSourceSlotCount];
    uint32_t dataKey;                    // key of the named virtual instrument; 0 unknown
    char extension[kOrveExtensionSize];  // handed with the key to the data-access calls
};

// Slots of the time-range record, in keyword order.
enum OrveTimeSlot {
    kTimeStart = 0,          // "START_TIME": second of day; text "%04d%03d %02d %02d %02d"
    kTimeStartResidual,      // "START_TIME_SECONDS_RESIDUAL": in the unit of the next slot
    kTimeStartResidualUnit,  // "START_TIME_RESIDUAL_UNIT": 0 ns, 1 us, 2 ms; text its name
    kTimeStop,               // "STOP_TIME"
    kTimeStopResidual,       // "STOP_TIME_SECONDS_RESIDUAL"
    kTimeStopResidualUnit,   // "STOP_TIME_RESIDUAL_UNIT"
    kTimeSlotCount
};

// Residual unit codes.
enum OrveResidualUnit {
    kResidualNanoseconds = 0,
    kResidualMicroseconds = 1,
    kResidualMilliseconds = 2
};

struct OrveTime {
    SdvData slots[kTimeSlotCount];
    // Year and day of the start and stop; not written, recomputed from the texts when read.
    int32_t startYear;
    int32_t startDay;
    int32_t stopYear;
    int32_t stopDay;
};

// ---- slots and keyword tables ----

// Sets value -1 and an empty text in each of the n slots.
void SdvDataInit(SdvData *slots, int n);
// Writes a set slot as one line: `indent` blanks, keyword, text ("nostring" when empty), value.
// A text ending in a newline loses it, in the slot too. An unset slot writes nothing.
void SdvDataWriteEntry(SdvData *slot, FILE *stream, int indent, const char *keyword);
// Writes the slots that the table names, in table order, up to the first row "END" or
// "CONTINUE"; rows "DATA" are passed over. A null table writes nothing.
void SdvDataWriteTable(SdvData *slots, const FieldDesc *table, FILE *stream, int indent);
// ParseFields handler: fills slots[index] from the rest of the keyword's line: the last number
// on the line is the value, the text before it the text ("nostring" gives the empty text; a
// longer text is cut to 99 characters). A keyword without anything after it leaves the slot.
void *SdvDataReadEntry(FILE *stream, char *token, void *slots, int index);

// ---- data-source record ----

// A zeroed record: five set slots with value 0 and empty texts, key 0, empty extension. Null
// when memory cannot be had.
OrveSource *OrveSourceCreate();
void OrveSourceFree(OrveSource *source);
// dataKey := the catalogue's key of the five names (0 when the VIRTUAL_INSTRUMENT text is empty
// or the catalogue knows no such source).
void OrveSourceSetKey(OrveSource *source);
const FieldDesc *OrveSourceKeywords();
// Reads the keyword block up to its "END" line (or the end of the stream) and sets the key;
// an unknown source prints "\n Error restoring ORVE Data Source." on standard output and keeps
// the names with key 0. `count`, when given, receives what the block reader saw.
void OrveSourceRead(FILE *stream, OrveSource *source, ParseFieldsCount *count = nullptr);
// depth blanks and "OrveSource", the set slots indented by depth + 3, depth blanks and "END".
void OrveSourceWrite(OrveSource *source, FILE *stream, int depth);

// ---- time-range record ----

// A record with the defaults (start "0 00 00 00 00" value 1, stop "0 00 00 00 01" value 2,
// residuals 0 in nanoseconds, years and days 0); null when memory cannot be had.
OrveTime *OrveTimeCreate();
void OrveTimeFree(OrveTime *time);
// Start := now (local time, seconds dropped), stop := the same time two days later; values and
// texts both set, the stop day wrapping into the next year.
void OrveTimeSetNow(OrveTime *time);
// As OrveTimeSetNow for a given moment.
void OrveTimeSetAt(OrveTime *time, std::time_t when);
// Start/stop := the given year, day and second of day (texts and values).
void OrveTimeSetStart(OrveTime *time, int year, int day, int secondOfDay);
void OrveTimeSetStop(OrveTime *time, int year, int day, int secondOfDay);
const FieldDesc *OrveTimeKeywords();
// Reads the keyword block; then the start and stop year and day come from the texts, and a
// START_TIME or STOP_TIME value above 86400 is replaced by the second of day of its text.
void OrveTimeRead(FILE *stream, OrveTime *time, ParseFieldsCount *count = nullptr);
// Scans a START_TIME/STOP_TIME text: the number of the five fields (year, day, hour, minute,
// second) it holds; the others are 0.
int OrveTimeScanText(const char *text, int *year, int *day, int *hour, int *minute, int *second);
// depth blanks and "ORVE_TIME", the set slots indented by depth + 4, depth blanks and "END".
void OrveTimeWrite(FILE *stream, OrveTime *time, int depth);
// Residual in nanoseconds (computed in 64 bits; 0 for an unknown unit).
int64_t OrveTimeStartResidual(const OrveTime *time);
int64_t OrveTimeStopResidual(const OrveTime *time);
// Store the unit (0, 1 or 2; anything else stores 0) and the value; the unit text stays.
void OrveTimeSetStartResidual(OrveTime *time, int unit, int32_t value);
void OrveTimeSetStopResidual(OrveTime *time, int unit, int32_t value);

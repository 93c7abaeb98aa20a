/*
 * Stores and serialises two records built from SdvData slots, each a number and a text. A slot is
 * written as one line "KEYWORD text value" inside a block that opens with a keyword and closes
 * with END, by walking a FieldDesc table up to its END or CONTINUE row; reading parses the lines
 * back through the same tables. The data-source record holds five names and a data key that is
 * recomputed from them after every read. The time-range record keeps its start and stop in
 * "%04d%03d %02d %02d %02d" text, with the second of day as the value, plus residuals in a chosen
 * unit; after a read, year and day are recovered from that text.
 */
#include "convert/orve_source.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "catalogue/catalogue.h"

namespace {

constexpr int kSecondsPerDay = 86400;
// Empty text is written as this word so that every line keeps three fields; reading maps it back
// to empty.
constexpr const char *kNoString = "nostring";

// Offsets are source slot indices. Writing stops at the END row, and the null keyword row ends the
// table.
const FieldDesc kSourceKeywords[] = {
    {"PROJECT", kSourceProject, SdvDataReadEntry},
    {"SATELLITE", kSourceSatellite, SdvDataReadEntry},
    {"EXPERIMENT", kSourceExperiment, SdvDataReadEntry},
    {"INSTRUMENT", kSourceInstrument, SdvDataReadEntry},
    {"VIRTUAL_INSTRUMENT", kSourceVirtualInstrument, SdvDataReadEntry},
    {"END", 0, nullptr},
    {nullptr, 0, nullptr},
};

// The writer stops at CONTINUE, so only these six slots are ever written.
const FieldDesc kTimeKeywords[] = {
    {"START_TIME", kTimeStart, SdvDataReadEntry},
    {"START_TIME_SECONDS_RESIDUAL", kTimeStartResidual, SdvDataReadEntry},
    {"START_TIME_RESIDUAL_UNIT", kTimeStartResidualUnit, SdvDataReadEntry},
    {"STOP_TIME", kTimeStop, SdvDataReadEntry},
    {"STOP_TIME_SECONDS_RESIDUAL", kTimeStopResidual, SdvDataReadEntry},
    {"STOP_TIME_RESIDUAL_UNIT", kTimeStopResidualUnit, SdvDataReadEntry},
    {"CONTINUE", 0, nullptr},
    {"END", 0, nullptr},
    {nullptr, 0, nullptr},
};

// Copies text into a slot, cut to the slot's room.
void SetSlotText(SdvData *slot, const char *text) {
    // strncpy copies at most kSdvTextSize - 1 bytes and does not terminate a cut copy, so the last
    // byte is set explicitly.
    std::strncpy(slot->text, text, kSdvTextSize - 1);
    slot->text[kSdvTextSize - 1] = '\0';
}

void SetSlot(SdvData *slot, int32_t value, const char *text) {
    slot->value = value;
    SetSlotText(slot, text);
}

// A negative count writes nothing.
void WriteIndent(FILE *stream, int blanks) {
    std::fprintf(stream, "%*s", blanks > 0 ? blanks : 0, "");
}

// A century year is a leap year only when it is divisible by 400.
bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// "%04d%03d %02d %02d %02d" of a date and a second of day, into a slot.
void SetTimeSlot(SdvData *slot, int year, int day, int secondOfDay) {
    // The value is the second of day and the text holds date and clock; e.g. second 3725 gives the
    // clock part "01 02 05".
    char text[kSdvTextSize];
    std::snprintf(text, sizeof text, "%04d%03d %02d %02d %02d", year, day, secondOfDay / 3600,
                  secondOfDay / 60 % 60, secondOfDay % 60);
    SetSlot(slot, secondOfDay, text);
}

// Year and day from a START_TIME/STOP_TIME slot; a value above one day is replaced by the
// second of day its text gives.
void TimeFromText(SdvData *slot, int32_t *year, int32_t *day) {
    int y = 0, d = 0, h = 0, m = 0, s = 0;
    OrveTimeScanText(slot->text, &y, &d, &h, &m, &s);
    *year = y;
    *day = d;
    // A value above 86400 is rebuilt from the text's clock, e.g. "01 02 05" gives 3725. A value of
    // exactly 86400 is kept.
    if (slot->value > kSecondsPerDay)
        slot->value = h * 3600 + m * 60 + s;
}

// Converts to nanoseconds in 64 bits, because 5000 milliseconds is already 5,000,000,000 ns,
// beyond the 32-bit range. An unknown unit gives 0.
int64_t Residual(const SdvData &value, const SdvData &unit) {
    const int64_t v = value.value;
    switch (unit.value) {
        case kResidualNanoseconds:
            return v;
        case kResidualMicroseconds:
            return v * 1000;
        case kResidualMilliseconds:
            return v * 1000000;
        default:
            return 0;
    }
}

// A unit code outside the nanosecond-to-millisecond range falls back to nanoseconds. Only the unit
// slot's value is set, not its text.
void SetResidual(SdvData *value, SdvData *unit, int unitCode, int32_t residual) {
    unit->value = (unitCode >= kResidualNanoseconds && unitCode <= kResidualMilliseconds)
                      ? unitCode
                      : kResidualNanoseconds;
    value->value = residual;
}

}  // namespace

// ---- slots ----

void SdvDataInit(SdvData *slots, int n) {
    // Marks every slot unset: value -1 and empty text.
    for (int i = 0; i < n; ++i)
        SetSlot(&slots[i], -1, "");
}

void SdvDataWriteEntry(SdvData *slot, FILE *stream, int indent, const char *keyword) {
    // Unset slots are left out of the output entirely.
    if (slot->value == -1)
        return;
    // Bounds the text, terminates it in place and drops one trailing newline, which would
    // otherwise break the line before the value.
    const size_t length = strnlen(slot->text, kSdvTextSize - 1);
    slot->text[length] = '\0';
    if (length > 0 && slot->text[length - 1] == '\n')
        slot->text[length - 1] = '\0';
    WriteIndent(stream, indent);
    std::fprintf(stream, "%s %s %d\n", keyword, slot->text[0] ? slot->text : kNoString,
                 static_cast<int>(slot->value));
}

void SdvDataWriteTable(SdvData *slots, const FieldDesc *table, FILE *stream, int indent) {
    // A null table or a row with a null keyword ends the walk. END and CONTINUE stop it, and DATA
    // rows are skipped.
    for (const FieldDesc *row = table; row && row->keyword; ++row) {
        if (std::strcmp(row->keyword, "END") == 0 || std::strcmp(row->keyword, "CONTINUE") == 0)
            return;
        if (std::strcmp(row->keyword, "DATA") == 0)
            continue;
        SdvDataWriteEntry(&slots[row->offset], stream, indent, row->keyword);
    }
}

void *SdvDataReadEntry(FILE *, char *token, void *slots, int index) {
    SdvData *slot = static_cast<SdvData *>(slots) + index;
    // A null token only yields the slot's address and leaves the slot unchanged.
    if (!token)
        return slot;
    char *text = untok(token);
    // The value is atoi of what TrimEndNumber returns, which gives 0 when that is not a number.
    // The text is stored cut to the slot's room, with "nostring" mapped back to empty.
    const char *number = TrimEndNumber(text);
    slot->value = static_cast<int32_t>(std::atoi(number));
    SetSlotText(slot, std::strcmp(text, kNoString) == 0 ? "" : text);
    return slot;
}

// ---- data-source record ----

OrveSource *OrveSourceCreate() {
    // Returns null when allocation fails instead of throwing.
    OrveSource *source = new (std::nothrow) OrveSource{};
    if (source)
        OrveSourceSetKey(source);
    return source;
}

void OrveSourceFree(OrveSource *source) {
    delete source;
}

void OrveSourceSetKey(OrveSource *source) {
    // The key stays 0 whenever the virtual-instrument name is empty, whatever the other four names
    // hold.
    source->dataKey = 0;
    if (source->slots[kSourceVirtualInstrument].text[0] == '\0')
        return;
    source->dataKey =
        dbKeyFromNames(source->slots[kSourceProject].text, source->slots[kSourceSatellite].text,
                       source->slots[kSourceExperiment].text, source->slots[kSourceInstrument].text,
                       source->slots[kSourceVirtualInstrument].text);
}

const FieldDesc *OrveSourceKeywords() {
    return kSourceKeywords;
}

void OrveSourceRead(FILE *stream, OrveSource *source, ParseFieldsCount *count) {
    ParseFieldsCounted(stream, source->slots, kSourceKeywords, count);
    OrveSourceSetKey(source);
    // A 0 key is only reported; the record is still kept as it was read.
    if (source->dataKey == 0) {
        std::fputs("\n Error restoring ORVE Data Source.", stdout);
        std::fflush(stdout);
    }
}

void OrveSourceWrite(OrveSource *source, FILE *stream, int depth) {
    WriteIndent(stream, depth);
    std::fputs("OrveSource\n", stream);
    // Slots are indented three blanks past the block keywords.
    SdvDataWriteTable(source->slots, kSourceKeywords, stream, depth + 3);
    WriteIndent(stream, depth);
    std::fputs("END\n", stream);
}

// ---- time-range record ----

OrveTime *OrveTimeCreate() {
    // Defaults: start value 1 and stop value 2 with fixed texts, and both residuals 0 in
    // nanoseconds.
    OrveTime *time = new (std::nothrow) OrveTime{};
    if (!time)
        return nullptr;
    SetSlot(&time->slots[kTimeStart], 1, "0 00 00 00 00");
    SetSlot(&time->slots[kTimeStartResidual], 0, "");
    SetSlot(&time->slots[kTimeStartResidualUnit], kResidualNanoseconds, "Nanoseconds");
    SetSlot(&time->slots[kTimeStop], 2, "0 00 00 00 01");
    SetSlot(&time->slots[kTimeStopResidual], 0, "");
    SetSlot(&time->slots[kTimeStopResidualUnit], kResidualNanoseconds, "Nanoseconds");
    return time;
}

void OrveTimeFree(OrveTime *time) {
    delete time;
}

// The year and day fields are set together with the slot, since a read recovers them only from the
// slot text.
void OrveTimeSetStart(OrveTime *time, int year, int day, int secondOfDay) {
    time->startYear = year;
    time->startDay = day;
    SetTimeSlot(&time->slots[kTimeStart], year, day, secondOfDay);
}

void OrveTimeSetStop(OrveTime *time, int year, int day, int secondOfDay) {
    time->stopYear = year;
    time->stopDay = day;
    SetTimeSlot(&time->slots[kTimeStop], year, day, secondOfDay);
}

void OrveTimeSetAt(OrveTime *time, std::time_t when) {
    std::tm local{};
    // If local time cannot be computed, the record is left unchanged.
    if (!localtime_r(&when, &local))
        return;
    const int year = local.tm_year + 1900;
    const int day = local.tm_yday + 1;
    // Seconds are dropped, so the start is the current minute.
    const int second = local.tm_hour * 3600 + local.tm_min * 60;
    OrveTimeSetStart(time, year, day, second);
    int stopYear = year;
    // The stop falls two days later at the same second, wrapping into the next year: day 365 of a
    // non-leap year gives day 2, and day 365 of a leap year gives day 1.
    int stopDay = day + 2;
    const int daysInYear = IsLeapYear(year) ? 366 : 365;
    if (stopDay > daysInYear) {
        stopDay -= daysInYear;
        ++stopYear;
    }
    OrveTimeSetStop(time, stopYear, stopDay, second);
}

void OrveTimeSetNow(OrveTime *time) {
    OrveTimeSetAt(time, std::time(nullptr));
}

const FieldDesc *OrveTimeKeywords() {
    return kTimeKeywords;
}

int OrveTimeScanText(const char *text, int *year, int *day, int *hour, int *minute, int *second) {
    *year = *day = *hour = *minute = *second = 0;
    // All outputs start at 0, so fields sscanf does not match stay 0. The result counts the
    // matched fields, and EOF is returned as 0.
    const int n = std::sscanf(text, "%04d%03d %02d %02d %02d", year, day, hour, minute, second);
    return n < 0 ? 0 : n;
}

void OrveTimeRead(FILE *stream, OrveTime *time, ParseFieldsCount *count) {
    ParseFieldsCounted(stream, time->slots, kTimeKeywords, count);
    // Year and day exist only in the slot texts, so they are recovered after parsing; this also
    // normalises a value that is out of range.
    TimeFromText(&time->slots[kTimeStart], &time->startYear, &time->startDay);
    TimeFromText(&time->slots[kTimeStop], &time->stopYear, &time->stopDay);
}

void OrveTimeWrite(FILE *stream, OrveTime *time, int depth) {
    WriteIndent(stream, depth);
    std::fputs("ORVE_TIME\n", stream);
    // Time slots are indented four blanks, one more than in the source block.
    SdvDataWriteTable(time->slots, kTimeKeywords, stream, depth + 4);
    WriteIndent(stream, depth);
    std::fputs("END\n", stream);
}

// Both residual getters return nanoseconds through Residual.
int64_t OrveTimeStartResidual(const OrveTime *time) {
    return Residual(time->slots[kTimeStartResidual], time->slots[kTimeStartResidualUnit]);
}

int64_t OrveTimeStopResidual(const OrveTime *time) {
    return Residual(time->slots[kTimeStopResidual], time->slots[kTimeStopResidualUnit]);
}

void OrveTimeSetStartResidual(OrveTime *time, int unit, int32_t value) {
    SetResidual(&time->slots[kTimeStartResidual], &time->slots[kTimeStartResidualUnit], unit,
                value);
}

void OrveTimeSetStopResidual(OrveTime *time, int unit, int32_t value) {
    SetResidual(&time->slots[kTimeStopResidual], &time->slots[kTimeStopResidualUnit], unit, value);
}

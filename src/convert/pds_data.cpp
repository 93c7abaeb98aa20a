/*
 * Keeps a document's PDS label settings: fixed-width text fields filled through CutInto, the
 * description and note with their byte counts, the target-type table, and the run's product
 * streams and start time. init sets every default. write prints the settings block, and read takes
 * it back in the same keyword order, also accepting older block versions. inferFromSource refills
 * the producer and prefix fields from a source, asking first a VIDF (whose files Promote brings on
 * line) and then the PIDF.
 */
#include "convert/pds_data.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "convert/plx_file.h"
#include "convert/product_stream.h"
#include "describe/pidf.h"
#include "describe/vidf.h"
#include "orve/orve.h"
#include "promote/promote.h"

namespace {

// Indexed from 0, so index 7 holds "N/A", which is row 8 in the header's 1-based counting
// (kPdsTargetTypeNone). The spaced and underscored spellings are separate rows.
const char *const kTargetTypes[kPdsTargetTypeCount] = {
    "ASTEROID",
    "CALIBRATION",
    "COMET",
    "DUST",
    "METEORITE",
    "METEOROID STREAM",
    "METEOROID_STREAM",
    "N/A",
    "NEBULA",
    "PLANET",
    "PLANETARY SYSTEM",
    "PLANETARY_SYSTEM",
    "PLASMA CLOUD",
    "RING",
    "SATELLITE",
    "STAR",
    "SUN",
};

constexpr uint32_t kSectionTop = static_cast<uint32_t>(-1);
constexpr uint32_t kItemProducer = 4;
constexpr uint32_t kItemFilePrefix = 6;
constexpr unsigned kVidfProducerName = 4;
// Longest producer name taken from a VIDF (a full binary record has no terminator).
constexpr size_t kVidfProducerLength = 80;

// Copies text into a field of N bytes, keeping the first N - 1 characters.
template <size_t N>
void CutInto(char (&field)[N], const char *text) {
    // A null text is stored as empty. strnlen reads no further than N - 1 characters, so an
    // unterminated source is never read past the field's room. For example, N = 9 and "ABCDEFGHIJ"
    // store "ABCDEFGH".
    const char *source = text ? text : "";
    const size_t length = strnlen(source, N - 1);
    std::memcpy(field, source, length);
    field[length] = '\0';
}

// Whether the files of the source's first second are on line (promoted when needed).
bool BringOnLine(uint32_t dataKey, uint16_t year, uint16_t day, uint32_t msec, uint16_t endYear,
                 uint16_t endDay, uint32_t endMsec) {
    Promote promote("Pallasite", false);
    promote.AddSource(dataKey);
    promote.SetStartTime(year, day, msec);
    promote.SetEndTime(endYear, endDay, endMsec);
    promote.SetStatusWindow(0);
    // A positive count means files were listed and must be promoted. A count of 0 counts as on
    // line only when the list status is kListOk, and a negative count gives false.
    const int listed = promote.BuildDBList(1, 1, 1);
    if (listed > 0)
        return promote.PromoteFiles() != 0;
    return listed == 0 && promote.ListStatus() == kListOk;
}

// The producer's full name of the source's VIDF for the first second of its data; "" when it
// cannot be had.
std::string VidfProducerName(uint32_t dataKey) {
    uint16_t year = 0, day = 0;
    uint32_t msec = 0;
    if (dbGetVidfBeginTime(dataKey, &year, &day, &msec) != 1)
        return {};
    // Splits the begin time into whole seconds and nanoseconds. For example, msec 45123 gives
    // second 45 and nsec 123000000; the end is second 46 with the same 123 ms, so the window is
    // one second long.
    const int32_t second = static_cast<int32_t>(msec / 1000);
    const int32_t nsec = static_cast<int32_t>(msec % 1000) * 1000000;
    uint16_t endYear = year, endDay = day;
    int32_t endSecond = second + 1;
    // adjust_time is given the end's year, day and second before endMsec is formed from them.
    adjust_time(&endYear, &endDay, &endSecond, 1);
    const uint32_t endMsec = static_cast<uint32_t>(endSecond) * 1000 + msec % 1000;
    if (!BringOnLine(dataKey, year, day, msec, endYear, endDay, endMsec))
        return {};
    std::vector<const char *> names;
    const int status = ReadVIDFValues<const char *>(
        dataKey, static_cast<short>(year), static_cast<short>(day), second, nsec,
        static_cast<short>(endYear), static_cast<short>(endDay), endSecond, nsec, kVidfProducerName,
        0, 0, -1, &names);
    // Any failure gives "", which inferFromSource writes as "N/A".
    if (status < 0 || names.empty() || !names.front())
        return {};
    // At most 80 characters are taken because the record has no terminator. Trailing blanks are
    // then trimmed, and an all-blank name becomes "" because npos erases from 0.
    // setProducerFullName later cuts the result to 60 characters.
    std::string name(names.front(), strnlen(names.front(), kVidfProducerLength));
    const size_t end = name.find_last_not_of(' ');
    name.erase(end == std::string::npos ? 0 : end + 1);
    return name;
}

}  // namespace

PDS_Data::PDS_Data() {
    init();
}

// Resets every setting, including the target-type table. The two file pointers are only forgotten
// here; closeProductFiles is the call that closes them.
void PDS_Data::init() {
    _releaseId = 1;
    _revisionId = 0;
    _fileVersion = 1;
    _descriptionBytes = 0;
    // setDescription also sets the byte count: "Initial Release" gives 16, its length plus the
    // terminator.
    setDescription("Initial Release");
    _noteBytes = 0;
    setNote("Note Section");
    setDefaults();
    initTargetTypes();
    _labelFile = nullptr;
    _dataFile = nullptr;
    _startYear = -1;
    _startDay = -1;
    // All bits set marks the start time as not yet taken.
    _startSeconds = static_cast<uint32_t>(-1);
    _startNanoseconds = static_cast<uint32_t>(-1);
}

// Touches only the label texts. Target type, description, note and the numbers keep their values,
// which lets inferFromSource reuse this call without losing them.
void PDS_Data::setDefaults() {
    setTargetName("N/A");
    setInstrumentHostName("N/A");
    setInstrumentHostId("N/A");
    setInstrumentName("N/A");
    setInstrumentId("N/A");
    setMissionName("N/A");
    setProducerId("N/A");
    setProducerFullName("N/A");
    setDataSetId("Unknown");
    setFileNamePrefix("");
    setDataFormat("E13.6");
}

// Fills rows 0 to 16 from kTargetTypes and returns the chosen type to 8 ("N/A").
void PDS_Data::initTargetTypes() {
    for (int row = 0; row < kPdsTargetTypeCount; ++row)
        setTargetTypeName(row, kTargetTypes[row]);
    _targetType = kPdsTargetTypeNone;
}

const char *PDS_Data::targetTypeName(int row) const {
    if (row < 0 || row >= kPdsTargetTypeCount)
        return "N/A";
    return _targetTypes[row];
}

void PDS_Data::setTargetTypeName(int row, const char *text) {
    if (row < 0 || row >= kPdsTargetTypeCount)
        return;
    CutInto(_targetTypes[row], text);
}

void PDS_Data::setInstrumentHostName(const char *text) {
    CutInto(_instrumentHostName, text);
}
void PDS_Data::setInstrumentHostId(const char *text) {
    CutInto(_instrumentHostId, text);
}
void PDS_Data::setInstrumentName(const char *text) {
    CutInto(_instrumentName, text);
}
void PDS_Data::setInstrumentId(const char *text) {
    CutInto(_instrumentId, text);
}
void PDS_Data::setTargetName(const char *text) {
    CutInto(_targetName, text);
}
void PDS_Data::setMissionName(const char *text) {
    CutInto(_missionName, text);
}
void PDS_Data::setProducerId(const char *text) {
    CutInto(_producerId, text);
}
void PDS_Data::setProducerFullName(const char *text) {
    CutInto(_producerFullName, text);
}
void PDS_Data::setDataSetId(const char *text) {
    CutInto(_dataSetId, text);
}
void PDS_Data::setFileNamePrefix(const char *text) {
    CutInto(_fileNamePrefix, text);
}
void PDS_Data::setDataFormat(const char *text) {
    CutInto(_dataFormat, text);
}

void PDS_Data::setDescription(const char *text) {
    _description = text ? text : "";
    // The count includes the terminator: "abc" gives 4, and a null text gives 1.
    _descriptionBytes = static_cast<uint32_t>(_description.size() + 1);
}

void PDS_Data::setNote(const char *text) {
    _note = text ? text : "";
    _noteBytes = static_cast<uint32_t>(_note.size() + 1);
}

// The keyword order here must match the order read expects. For example, depth 2 puts the block
// keywords at 2 blanks and the entries at 5; the block is always written as version 1.
void PDS_Data::write(FILE *stream, uint16_t depth) const {
    const int d = depth;
    const int e = depth + 3;
    std::fprintf(stream, "%*sPDS_ATTRIBUTES_V1\n", d, "");
    std::fprintf(stream, "%*sTARGET_TYPE %ld\n", e, "", static_cast<long>(_targetType));
    std::fprintf(stream, "%*sTARGET_NAME %s\n", e, "", _targetName);
    std::fprintf(stream, "%*sINSTRUMENT_HOST_NAME %s\n", e, "", _instrumentHostName);
    std::fprintf(stream, "%*sINSTRUMENT_HOST_ID %s\n", e, "", _instrumentHostId);
    std::fprintf(stream, "%*sINSTRUMENT_NAME %s\n", e, "", _instrumentName);
    std::fprintf(stream, "%*sINSTRUMENT_ID %s\n", e, "", _instrumentId);
    std::fprintf(stream, "%*sMISSION_NAME %s\n", e, "", _missionName);
    std::fprintf(stream, "%*sFILE_VERSION %d\n", e, "", _fileVersion);
    std::fprintf(stream, "%*sPRODUCER_ID %s\n", e, "", _producerId);
    std::fprintf(stream, "%*sPRODUCER_FULL_NAME %s\n", e, "", _producerFullName);
    std::fprintf(stream, "%*sDATA_SET_ID %s\n", e, "", _dataSetId);
    std::fprintf(stream, "%*sDESCRIPTION_BYTES %ld\n", e, "", static_cast<long>(_descriptionBytes));
    std::fprintf(stream, "%*sDESCRIPTION %s\n", e, "", _description.c_str());
    std::fprintf(stream, "%*sEND_DESCRIPTION\n", e, "");
    std::fprintf(stream, "%*sNOTE_BYTES %ld\n", e, "", static_cast<long>(_noteBytes));
    std::fprintf(stream, "%*sNOTE %s\n", e, "", _note.c_str());
    std::fprintf(stream, "%*sEND_NOTE\n", e, "");
    std::fprintf(stream, "%*sRELEASE_ID %d\n", e, "", _releaseId);
    std::fprintf(stream, "%*sREVISION_ID %d\n", e, "", _revisionId);
    std::fprintf(stream, "%*sFILE_NAME_PREFIX %s\n", e, "", _fileNamePrefix);
    std::fprintf(stream, "%*sDATA_FORMAT %s\n", e, "", _dataFormat);
    std::fprintf(stream, "%*sEND_PDS\n", d, "");
}

int PDS_Data::inferFromSource(uint32_t dataKey) {
    // The defaults come first, so a failing PIDF read leaves the later fields at "N/A" or ""
    // rather than at values from an earlier source.
    setDefaults();
    const std::string producer = VidfProducerName(dataKey);
    // A VIDF failure is not fatal, unlike the PIDF reads below.
    setProducerFullName(producer.empty() ? "N/A" : producer.c_str());

    std::string text;
    // Indices -1, -1 address the top-level item. On failure the id and prefix stay at their
    // defaults and the status is returned.
    int status = PidfReadText(dataKey, kSectionTop, -1, -1, kItemProducer, &text);
    if (status != PIDF_OK)
        return status;
    // For example, "ABC" becomes "ABC TEAM". Text longer than 20 characters is cut by
    // setProducerId.
    setProducerId((text + " TEAM").c_str());

    status = PidfReadText(dataKey, kSectionTop, -1, -1, kItemFilePrefix, &text);
    if (status != PIDF_OK)
        return status;
    setFileNamePrefix(text.c_str());
    return PIDF_OK;
}

bool PDS_Data::read(PlxReader &in) {
    int version = 0;
    if (!in.blockStart("PDS_ATTRIBUTES", &version))
        return false;
    long v = 0;
    std::string text;
    // Reads one keyword line and passes its text to the given setter, so each field is cut to its
    // width exactly as a direct set would be.
    const auto readText = [&](const char *keyword, void (PDS_Data::*set)(const char *)) {
        if (!in.textEntry(keyword, &text))
            return false;
        (this->*set)(text.c_str());
        return true;
    };
    // Any target type is kept; the label names those outside the table "N/A".
    if (!in.intEntry("TARGET_TYPE", INT32_MIN, INT32_MAX, &v))
        return false;
    _targetType = static_cast<int32_t>(v);
    // Entries must come in write's order. A failure returns at once, leaving the fields already
    // read changed.
    if (!readText("TARGET_NAME", &PDS_Data::setTargetName) ||
        !readText("INSTRUMENT_HOST_NAME", &PDS_Data::setInstrumentHostName) ||
        !readText("INSTRUMENT_HOST_ID", &PDS_Data::setInstrumentHostId) ||
        !readText("INSTRUMENT_NAME", &PDS_Data::setInstrumentName) ||
        !readText("INSTRUMENT_ID", &PDS_Data::setInstrumentId) ||
        !readText("MISSION_NAME", &PDS_Data::setMissionName) ||
        !in.shortEntry("FILE_VERSION", &_fileVersion) ||
        !readText("PRODUCER_ID", &PDS_Data::setProducerId) ||
        !readText("PRODUCER_FULL_NAME", &PDS_Data::setProducerFullName) ||
        !readText("DATA_SET_ID", &PDS_Data::setDataSetId))
        return false;
    if (!in.longText("DESCRIPTION_BYTES", "DESCRIPTION", "END_DESCRIPTION", &text))
        return false;
    setDescription(text.c_str());
    if (!in.longText("NOTE_BYTES", "NOTE", "END_NOTE", &text))
        return false;
    setNote(text.c_str());
    if (!in.shortEntry("RELEASE_ID", &_releaseId) || !in.shortEntry("REVISION_ID", &_revisionId))
        return false;
    // Version 1 reads the prefix and format. A negative version sets them as below. Version 0 or
    // any version above 1 leaves both as they were before the read.
    if (version == 1) {
        if (!readText("FILE_NAME_PREFIX", &PDS_Data::setFileNamePrefix) ||
            !readText("DATA_FORMAT", &PDS_Data::setDataFormat))
            return false;
    } else if (version < 0) {
        // The oldest block: the default format, and a prefix that the document reader makes
        // from the virtual instrument's name.
        setDataFormat("E13.6");
        setFileNamePrefix("Wait");
    }
    // The block must close with END_PDS, or the whole read fails.
    return in.endWord("END_PDS");
}

void PDS_Data::closeProductFiles() {
    // Closes the data stream before the label stream. Each pointer is cleared even when it was
    // already null, so a second call does nothing.
    for (FILE **stream : {&_dataFile, &_labelFile}) {
        if (*stream != nullptr)
            CloseProductStream(*stream);
        *stream = nullptr;
    }
}

// The PDS label settings of a document: the descriptive fields of every label the converter
// writes, the table of target types offered to the user, and during a conversion the two open
// product files and the begin time of the first record written. Text setters cut their text to
// the field's width and never fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class PlxReader;

// Field widths in characters (each stored with its terminator).
inline constexpr size_t kPdsInstrumentHostNameWidth = 60;
inline constexpr size_t kPdsInstrumentHostIdWidth = 6;
inline constexpr size_t kPdsInstrumentNameWidth = 60;
inline constexpr size_t kPdsInstrumentIdWidth = 12;
inline constexpr size_t kPdsTargetNameWidth = 30;
inline constexpr size_t kPdsMissionNameWidth = 60;
inline constexpr size_t kPdsProducerIdWidth = 20;
inline constexpr size_t kPdsProducerFullNameWidth = 60;
inline constexpr size_t kPdsDataSetIdWidth = 40;
inline constexpr size_t kPdsFileNamePrefixWidth = 8;
inline constexpr size_t kPdsDataFormatWidth = 6;
inline constexpr size_t kPdsTargetTypeWidth = 20;
inline constexpr int kPdsTargetTypeCount = 17;
// Row (1-based) of "N/A" in the target-type table, the default target type.
inline constexpr int kPdsTargetTypeNone = 8;

class PDS_Data {
  public:
    PDS_Data();
    // Sets the defaults: release 1, revision 0, file version 1, "Initial Release", "Note
    // Section", the default texts, the target-type table, no files, start time unset.
    void init();
    // "N/A" into the target, host, instrument, mission and producer texts, "Unknown" into the
    // data set, "" into the prefix and "E13.6" into the data format.
    void setDefaults();
    // The 17 target-type rows; target type 8 ("N/A").
    void initTargetTypes();

    // ---- run fields ----
    void setLabelFile(FILE *f) { _labelFile = f; }
    void setDataFile(FILE *f) { _dataFile = f; }
    FILE *dataFile() const { return _dataFile; }
    FILE *labelFile() const { return _labelFile; }
    // Closes the product streams that are open and forgets them (after a failed run).
    void closeProductFiles();
    int16_t startYear() const { return _startYear; }
    int16_t startDay() const { return _startDay; }
    uint32_t startSeconds() const { return _startSeconds; }
    uint32_t startNanoseconds() const { return _startNanoseconds; }
    void setStartYear(int16_t v) { _startYear = v; }
    void setStartDay(int16_t v) { _startDay = v; }
    void setStartSeconds(uint32_t v) { _startSeconds = v; }
    void setStartNanoseconds(uint32_t v) { _startNanoseconds = v; }

    // ---- label texts ----
    const char *instrumentHostName() const { return _instrumentHostName; }
    const char *instrumentHostId() const { return _instrumentHostId; }
    const char *instrumentName() const { return _instrumentName; }
    const char *instrumentId() const { return _instrumentId; }
    const char *targetName() const { return _targetName; }
    const char *missionName() const { return _missionName; }
    const char *producerId() const { return _producerId; }
    const char *producerFullName() const { return _producerFullName; }
    const char *dataSetId() const { return _dataSetId; }
    const char *fileNamePrefix() const { return _fileNamePrefix; }
    const char *dataFormat() const { return _dataFormat; }
    void setInstrumentHostName(const char *text);
    void setInstrumentHostId(const char *text);
    void setInstrumentName(const char *text);
    void setInstrumentId(const char *text);
    void setTargetName(const char *text);
    void setMissionName(const char *text);
    void setProducerId(const char *text);
    void setProducerFullName(const char *text);
    void setDataSetId(const char *text);
    void setFileNamePrefix(const char *text);
    void setDataFormat(const char *text);

    // ---- target type: a 1-based row of the table; any number is kept ----
    int32_t targetType() const { return _targetType; }
    void setTargetType(int32_t v) { _targetType = v; }
    // Row by 0-based index; "N/A" outside the table.
    const char *targetTypeName(int row) const;
    // Cuts the text to 20 characters; a row outside the table is ignored.
    void setTargetTypeName(int row, const char *text);

    // ---- description and note: count = text length + 1 (0: none) ----
    uint32_t descriptionBytes() const { return _descriptionBytes; }
    const char *description() const { return _description.c_str(); }
    void setDescription(const char *text);
    void setDescriptionBytes(uint32_t v) { _descriptionBytes = v; }
    uint32_t noteBytes() const { return _noteBytes; }
    const char *note() const { return _note.c_str(); }
    void setNote(const char *text);
    void setNoteBytes(uint32_t v) { _noteBytes = v; }

    // ---- numbers ----
    int16_t fileVersion() const { return _fileVersion; }
    int16_t releaseId() const { return _releaseId; }
    int16_t revisionId() const { return _revisionId; }
    void setFileVersion(int16_t v) { _fileVersion = v; }
    void setReleaseId(int16_t v) { _releaseId = v; }
    void setRevisionId(int16_t v) { _revisionId = v; }

    // The label-settings block of the document file ("PDS_ATTRIBUTES_V1" ... "END_PDS"),
    // indented by `depth` blanks (entries by depth + 3).
    void write(FILE *stream, uint16_t depth) const;
    // Reads a label-settings block of any version; false (the reader holds "file:line: what")
    // on a missing, misplaced or malformed line.
    bool read(PlxReader &in);

    // Fills the producer and prefix fields from the chosen source: the defaults, the producer's
    // full name from the source's first VIDF (brought on line when needed; "N/A" when it cannot
    // be had), the producer id (PIDF item 4 and " TEAM") and the file-name prefix (PIDF item 6).
    // 1, or the first failing PIDF status.
    int inferFromSource(uint32_t dataKey);

  private:
    FILE *_labelFile = nullptr;
    FILE *_dataFile = nullptr;
    int16_t _startYear = -1;
    int16_t _startDay = -1;
    uint32_t _startSeconds = static_cast<uint32_t>(-1);
    uint32_t _startNanoseconds = static_cast<uint32_t>(-1);
    char _instrumentHostName[kPdsInstrumentHostNameWidth + 1] = {};
    char _instrumentHostId[kPdsInstrumentHostIdWidth + 1] = {};
    char _instrumentName[kPdsInstrumentNameWidth + 1] = {};
    char _instrumentId[kPdsInstrumentIdWidth + 1] = {};
    int32_t _targetType = kPdsTargetTypeNone;
    char _targetTypes[kPdsTargetTypeCount][kPdsTargetTypeWidth + 1] = {};
    char _targetName[kPdsTargetNameWidth + 1] = {};
    char _missionName[kPdsMissionNameWidth + 1] = {};
    char _producerId[kPdsProducerIdWidth + 1] = {};
    char _producerFullName[kPdsProducerFullNameWidth + 1] = {};
    char _dataSetId[kPdsDataSetIdWidth + 1] = {};
    uint32_t _descriptionBytes = 0;
    std::string _description;
    uint32_t _noteBytes = 0;
    std::string _note;
    int16_t _fileVersion = 1;
    int16_t _releaseId = 1;
    int16_t _revisionId = 0;
    char _fileNamePrefix[kPdsFileNamePrefixWidth + 1] = {};
    char _dataFormat[kPdsDataFormatWidth + 1] = {};
};

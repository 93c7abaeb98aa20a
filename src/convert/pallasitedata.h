// The converter's document: every record of one conversion job (time range, PDS label
// settings, data source, the ordered list of data items, the promotion object of a run), the
// flags and paths of a run, and its file (the ".PLX" document, also the answer file of a batch
// run). The window and the batch start-up each make one; the conversion reads everything it
// needs through the accessors.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "convert/document.h"
#include "convert/dsrc_data.h"
#include "convert/orve_source.h"
#include "convert/pds_data.h"
#include "util/linklist.h"

class Promote;

// Longest document and data-file path.
inline constexpr size_t kPallasitePathLength = 4095;

struct PallasiteErrorSite;

class Pallasitedata : public Document {
  public:
    Pallasitedata();
    ~Pallasitedata() override;

    // New: drops the items, the data key and the source choice; path "Untitled.PLX". The time,
    // PDS and source records keep their contents. 1.
    int newDocument() override;
    // Open: reads the whole file into copies of the records and a new item list, and only when
    // every part was read takes them over (the time, PDS and source objects stay the same
    // objects). -1 with the document unchanged when the file cannot be opened or is malformed
    // (readError() says why); 1 otherwise.
    int open(const char *path) override;
    // Save: the save callback, modified := 0; then -1 without a data key or items. Otherwise the
    // file is written whole next to the target and renamed over it (keeping the old file's
    // permissions); -1 with the old file intact when anything fails. 1 when saved.
    int save(const char *path) override;

    // The whole document file.
    void write(FILE *stream);
    // Reads a document file (`name` is used in messages) into copies; takes them over only when
    // the whole file was read. 1, or -1 with readError() set to "name:line: what".
    int read(FILE *stream, const char *name = "document");
    // Why the last read or open failed ("" after a success).
    const std::string &readError() const { return _readError; }

    // The error routine of a conversion (code, free-buffers flag): 0 for a code that is not
    // fatal; a fatal code removes the started product, releases the run and throws a
    // Pallasiteerror pointer (window) or prints the message and exits with -1 (batch). See
    // HandlePallasiteError (pallasite_error.h).
    int handleError(int16_t code, uint8_t freeBuffers);
    // What a run that ended by an exception other than its own error still holds is released
    // as the error routine releases it (ReleaseFailedRun, buffers included); nothing is thrown.
    void releaseFailedRun();

    // ---- records ----
    OrveTime *timeRecord() const { return _time.get(); }
    PDS_Data *pdsData() const { return _pds.get(); }
    OrveSource *source() const { return _source.get(); }
    // Address of the item list's head (a LinkList of Dsrc_Data*), so callers may change it.
    LinkList **sourceList() { return &_sources; }
    void clearSourceList() { _sources = nullptr; }

    // ---- fields ----
    uint32_t dataKey() const { return _dataKey; }
    void setDataKey(uint32_t key) { _dataKey = key; }
    uint16_t versionNumber() const { return _versionNumber; }
    void setVersionNumber(uint16_t v) { _versionNumber = v; }
    uint8_t sourceSelected() const { return _sourceSelected; }
    void setSourceSelected(uint8_t v) { _sourceSelected = v; }
    uint8_t interactive() const { return _interactive; }
    void setInteractive(uint8_t v) { _interactive = v; }
    const char *path() const { return _path.c_str(); }
    void setPath(const char *path);
    const char *dataFileName() const { return _dataFileName.c_str(); }
    void setDataFileName(const char *name);
    int8_t fileCreated() const { return _fileCreated; }
    void setFileCreated(int8_t v) { _fileCreated = v; }
    int8_t allSensors() const { return _allSensors; }
    void setAllSensors(int8_t v) { _allSensors = v; }
    // RETURN_DATA_QUALITY as stored: -1 when not given.
    int8_t returnDataQuality() const { return _returnDataQuality; }
    void setReturnDataQuality(int8_t v) { _returnDataQuality = v; }
    // Whether the data-quality column is written: any non-zero RETURN_DATA_QUALITY (the unset
    // -1 included). Every reader of the flag asks this.
    bool dataQualityOn() const { return _returnDataQuality != 0; }
    int16_t scfInputVar() const { return _scfInputVar; }
    void setScfInputVar(int16_t v) { _scfInputVar = v; }
    Promote *promote() const { return _promote; }
    // Forgets the promotion object without deleting it.
    void clearPromote() { _promote = nullptr; }

    // ---- item list and owned objects ----
    // head := null without deleting anything; allSensors := 0, returnDataQuality := -1.
    void resetSources();
    // Deletes every item and node; head := null, allSensors := 0, returnDataQuality := -1.
    void clearSources();
    // With allSensors set: deletes every item after the first.
    void freeExtraSources();
    void createTime();
    void createPdsData();
    void createSource();
    // A new promotion object ("Pallasite", true) for a run.
    void createPromote();
    // Removes what the promotion fetched (CleanUp 0) and deletes it.
    void deletePromote();
    // The number of items in the list.
    int itemCount() const { return LinkCount(_sources); }

  private:
    // The document's side of the error routine: its names, mode and the run's release steps.
    PallasiteErrorSite errorSite();
    struct TimeDeleter {
        void operator()(OrveTime *t) const { OrveTimeFree(t); }
    };
    struct SourceDeleter {
        void operator()(OrveSource *s) const { OrveSourceFree(s); }
    };

    std::unique_ptr<OrveTime, TimeDeleter> _time;
    std::unique_ptr<PDS_Data> _pds;
    std::unique_ptr<OrveSource, SourceDeleter> _source;
    LinkList *_sources = nullptr;
    uint32_t _dataKey = 0;
    uint16_t _versionNumber = 0;
    uint8_t _sourceSelected = 0;
    uint8_t _interactive = 0;
    std::string _path;
    std::string _dataFileName;
    int8_t _fileCreated = 0;
    int8_t _allSensors = 0;
    int8_t _returnDataQuality = -1;
    int16_t _scfInputVar = -1;
    Promote *_promote = nullptr;
    std::string _readError;
};

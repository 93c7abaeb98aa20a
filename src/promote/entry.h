// One file that a promotion may have to fetch: a VIDF, header, data, PIDF or SCF file of one
// data source, with its name parts, full path, on-line state and what the fetch program is told.
#pragma once

#include <memory>
#include <string>

#include "promote/promote_time.h"
#include "promote/promote_types.h"

// File-type bits of an entry.
enum EntryType {
    kEntryVidf = 1,        // VIDF file, binary form (name ending "I")
    kEntryHeader = 2,      // header file ("H")
    kEntryData = 4,        // data file ("D")
    kEntryHeaderData = 6,  // list request only: a header entry followed by its data twin
    kEntryPidf = 8,        // PIDF file
    kEntryScf = 16,        // SCF file
    kEntryVidfText = 32,   // VIDF file, text form (name ending "V.v3")
};

// Entry states.
enum EntryState {
    kEntryOnLine = 0,         // the file is readable
    kEntryOffLine = 1,        // the file is not readable: to be fetched
    kEntryNotConfigured = 3,  // the file's directory is not configured
};

// Where a PIDF or SCF file lives.
enum EntryLocation {
    kLocationConfigured = 0,  // the configured directory
    kLocationQuarnHome = 1,   // under $QUARN_HOME/SCF
    kLocationHome = 2,        // under the user's home directory, SCF
};

class Entry {
  public:
    Entry() = default;
    Entry(const Entry &other) = default;
    Entry &operator=(const Entry &other) = default;

    QUARN_ULONG DataKey() const { return _dataKey; }
    const char *Name() const { return _name.c_str(); }
    const PromoteTime &BeginTime() const { return _begin; }
    const PromoteTime &EndTime() const { return _end; }
    char FirstFlag() const { return _firstFlag; }
    char SecondFlag() const { return _secondFlag; }
    const char *Path() const { return _path.c_str(); }
    int State() const { return _state; }
    int ListedState() const { return _listedState; }
    int Location() const { return _location; }
    int Type() const { return _type; }
    // Whether a program run of this entry's promotion fetched the file (what CleanUp(0) removes).
    bool Fetched() const { return _fetched; }
    void SetFetched(bool fetched) { _fetched = fetched; }

    void SetDataKey(QUARN_ULONG key) { _dataKey = key; }
    // The whole name is kept (SQL catalogue names reach 33 characters).
    void SetName(const char *name) { _name = name ? name : ""; }
    void SetBeginTime(const PromoteTime &time) { _begin = time; }
    void SetEndTime(const PromoteTime &time) { _end = time; }
    void SetType(int type) { _type = type; }
    void SetState(int state) { _state = state; }

    // The catalogue file name of the entry for a header, data or VIDF type: name, begin time
    // "yyyydddhhmm" and the type's ending. One process-wide text, valid until the next call.
    const char *FileName(int type) const;
    // Sets path, state and type of a header, data or VIDF entry under the source's
    // "PostTimePath" directory.
    void DataPath(int type);
    // The same for a catalogue that is not on its default database: the bare file name.
    void DataPathBareName(int type);
    void SetPathAndType(int type, const char *path);
    // The source's directory of the item, or null (state 3, message) when it has none.
    const char *ConfigPath(const char *item);

    // PIDF entry of the source: 1, or -1 when its directory is unknown.
    int MakeSourcePIDFEntry(QUARN_ULONG key, int location);
    // The same with the bare file name (catalogue not on its default database).
    int MakeSourcePIDFEntryBareName(QUARN_ULONG key);
    int MakePIDFEntry(QUARN_ULONG key, int location, const char *path);
    // SCF entry of a file under $QUARN_HOME/SCF (1) or the home directory's SCF (2): 1, or -1.
    int MakeSCFEntry(const char *file, int location);

    // The header/data twin of this entry.
    std::unique_ptr<Entry> MakeTwin() const;
    // Whether the file can be read; an off-line VIDF entry whose text form exists switches to it.
    bool Exists();
    // For a VIDF entry: when the other form of the current path is readable, makes it the path
    // with state 0. Returns whether it switched.
    bool SwitchVidfForm();

  private:
    QUARN_ULONG _dataKey = 0;
    std::string _name;
    PromoteTime _begin;
    PromoteTime _end;
    char _firstFlag = '0';
    char _secondFlag = '0';
    std::string _path;
    int _state = kEntryOffLine;
    int _listedState = kEntryOffLine;
    int _location = kLocationConfigured;
    int _type = 0;
    bool _fetched = false;
};

// Promotion of off-line files: a Promote object gathers the VIDF, header, data and PIDF files
// that one or more data sources need for a time range, notes which are on line, fetches the
// missing ones from the sources' servers by running the configured promotion programs, and
// removes what it fetched on request. Progress goes to the status window or standard output.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "promote/entry.h"
#include "promote/promote_time.h"
#include "promote/promote_types.h"
#include "promote/server_list.h"

struct DbResultHandle;

// List status after BuildDBList.
enum PromoteListStatus {
    kListOk = 0,      // no problem
    kListNoData = 1,  // no data for the period
    kListError = 2,   // catalogue error
};

class Promote {
  public:
    Promote(const char *name, QUARN_BOOL option);
    virtual ~Promote();
    Promote(const Promote &) = delete;
    Promote &operator=(const Promote &) = delete;

    void SetStartTime(std::uint32_t year, std::uint32_t day, std::uint32_t msec);
    void SetEndTime(std::uint32_t year, std::uint32_t day, std::uint32_t msec);
    void SetStartTime(std::uint32_t year, std::uint32_t day, std::uint32_t hour,
                      std::uint32_t minute, std::uint32_t second, std::uint32_t msec);
    void SetEndTime(std::uint32_t year, std::uint32_t day, std::uint32_t hour, std::uint32_t minute,
                    std::uint32_t second, std::uint32_t msec);
    const PromoteTime &StartTime() const { return _startTime; }
    const PromoteTime &EndTime() const { return _endTime; }

    // Adds a source by data key (0 and keys already present are ignored) and reads its servers.
    void AddSource(QUARN_ULONG key);
    // Adds a source by its five names, inserting an unknown source into the catalogue first.
    void AddSource(const char *project, const char *mission, const char *experiment,
                   const char *instrument, const char *virtualName);
    void ReadServerList(int source);

    // Lists the entries of all sources: type bits of EntryType, state filter (2 all, else the
    // state an entry must have), limit per catalogue query. Number of entries added, -1 without
    // sources.
    int BuildDBList(int types, int filter, int limit);
    // Lists only the periods of the first source that overlap a period of another source.
    int MakeListMultiSource(int types, int filter, int limit);

    Entry *GetEntry(unsigned int i) const;
    unsigned int EntryCount() const { return static_cast<unsigned int>(_entryList.size()); }
    int EntrySource(unsigned int i) const { return _entrySource.at(i); }
    int ListStatus() const { return _listStatus; }
    // Removes the files that this object's program runs fetched (every listed file with force
    // 1); 1 when every removal attempted succeeded (a file already gone counts as removed); stops
    // at the first removal that fails.
    int CleanUp(int force);

    // Promotion (fetching the off-line entries).
    int PromoteFiles();
    int PromoteEntry(unsigned int i, Entry *entry, int source);
    int PromoteEntryFromServer(Entry *entry, const char *server);
    int MetaPromoteIfAllowed(QUARN_ULONG key);
    int PromoteMetaForSource(QUARN_ULONG key, int source);
    int RunMetaPromote(const char *server, QUARN_ULONG key);
    int PromoteMetaAll();

    // Result of copying a source's catalogue rows from a promotion server's MySQL catalogue.
    enum DBPromoteStatus {
        kMirrorCopied = 0,  // rows copied, header/data rows among them
        kMirrorNoRows = 1,  // the server has no header/data rows for the period
        kMirrorError = 2,   // nothing copied
    };
    // Copies the rows of the source and the object's range from the server's catalogue "orve"
    // into the local one, all or none: given either the local data key (names null) or the five
    // names (key 0).
    DBPromoteStatus PromoteMetaForSource_MYSQL(const char *server, QUARN_ULONG key,
                                               const char *project, const char *mission,
                                               const char *experiment, const char *instrument,
                                               const char *virtualName);

    // Status-window connection of this object.
    void StatusOpen(int count);
    void StatusSend(const char *line);
    void StatusClose();

    const char *ErrorText() const { return _errorText.c_str(); }
    const char *Name() const { return _name.c_str(); }
    int StatusWindow() const { return _statusWindow; }
    void SetStatusWindow(int flag) { _statusWindow = flag; }
    int MetaPromotion() const { return _metaPromotion; }
    void SetMetaPromotion(int flag) { _metaPromotion = flag; }
    QUARN_BOOL Option() const { return _option; }
    int CurrentSource() const { return _currentSource; }
    const std::vector<QUARN_ULONG> &Sources() const { return _sources; }
    ServerList *Servers(int source) const { return _serverLists.at(source).get(); }

  private:
    // One source's pass of the SQL list builders; the query is QueryEntryTimes or the
    // common-range query.
    using ListQuery = DbResultHandle *(Promote::*)(const char *table, int limit);
    int MakeListSQL(int types, int filter, int limit);
    int MakeListForSource(int types, int filter, int limit, ListQuery query);
    int MakeList(int type, int filter, int limit, ListQuery query);
    DbResultHandle *QueryEntryTimes(const char *table, int limit);
    DbResultHandle *QueryCommonTimes(const char *table, int limit);
    int MakeListDbf(int types, int filter, int limit);
    // The own store's lists (promote_dbf.cpp): a table and its index of the current source,
    // kind "I" or "HD".
    int OpenDbfIndex(const char *kind, int *table, int *index, bool metaPromote = true);
    void CloseDbfIndex(int table, int index);
    int SeekDbfIndex(int table, int index);
    int WalkDbfIndex(int *table, int *index, const char *kind, int type, int filter, int limit);
    // The record's V_INST as the store keeps it; then with its begin and end (checked).
    int ReadDbfName(int table, std::string &name);
    int ReadDbfRecord(int table, std::string &name, PromoteTime &begin, PromoteTime &end);
    int GetDbfField(int table, const char *field, long &value);
    // "Error with database!" and the dBase layer's text, as the error text and on standard error.
    void DatabaseError();
    int MakeListDbfKind(const char *kind, const std::vector<int> &types, int filter, int limit);
    // Appends the entry when it passes the filter, and for a header/data request its data twin
    // after it; the number appended.
    int AppendWithTwin(std::unique_ptr<Entry> entry, int type, int filter);

    void SetError(const std::string &text);
    void Append(std::unique_ptr<Entry> entry, int source);
    bool Passes(const Entry &entry, int filter) const {
        return filter == 2 || entry.State() == filter;
    }

    std::vector<std::unique_ptr<Entry>> _entryList;
    std::vector<int> _entrySource;
    std::string _errorText;
    std::vector<QUARN_ULONG> _sources;
    std::vector<std::unique_ptr<ServerList>> _serverLists;
    PromoteTime _startTime;
    PromoteTime _endTime;
    std::string _name;
    int _statusWindow = 1;
    int _currentSource = 0;
    int _connection = 0;
    int _metaPromotion = 1;
    QUARN_BOOL _option = 0;
    int _listStatus = kListOk;
};

/*
 * Builds the list of catalogue entries (file time spans) for a promotion and fetches their files
 * by running configured programs against the servers of each source. Sources are hierarchy data
 * keys, and each one gets a ServerList read from its NetID items, kept at the same index in
 * _serverLists. Each entry carries the index of its source in the parallel vector _entrySource.
 * BuildDBList or MakeListMultiSource fill the list; when a query finds no rows, the source may be
 * meta-promoted once and queried again. PromoteFiles then runs the DataPromote program for each
 * entry, moving on through the servers when one fails.
 */
#include "promote/promote.h"

#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalogue/catalogue.h"
#include "config/config.h"
#include "promote/program_runner.h"
#include "promote/promote_mirror.h"
#include "promote/promote_testing.h"
#include "promote/status_window.h"

namespace {

// Bounds error texts: SetError keeps at most 255 characters, leaving one for a terminator.
constexpr size_t kErrorTextSize = 256;

// The mirror that meta-promotion tries before the MetaPromote program. PromoteSetMirror can
// replace it, and a null mirror makes PromoteMetaForSource skip mirroring.
PromoteMirrorFunction g_mirror = PromoteMirrorFromMySQL;

std::string Printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Measures the formatted length on a copy of the argument list, because vsnprintf consumes the
// list it is given, then formats into a buffer one byte longer for the terminator and trims that
// byte. A negative length (a formatting failure) or a zero length gives "".
std::string Printf(const char *format, ...) {
    va_list list;
    va_start(list, format);
    va_list copy;
    va_copy(copy, list);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size(), format, list);
    va_end(list);
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return text;
}

// A null column (SQL NULL) reads as 0; otherwise the text is read as a decimal number, and text
// with no leading digits also gives 0.
std::uint32_t Column(char **row, int i) {
    return row[i] ? static_cast<std::uint32_t>(std::strtoul(row[i], nullptr, 10)) : 0;
}

// The five hierarchy names of a data key, whole: the programs are told the names as they stand,
// and the items are looked up with them.
struct HierarchyNames {
    DbSourceNames names;
    const std::string &project = names[0];
    const std::string &mission = names[1];
    const std::string &experiment = names[2];
    const std::string &instrument = names[3];
    const std::string &virtualName = names[4];

    // True only when dbGetSourceNames answers 1; the programs use the five names it fills in.
    bool Load(QUARN_ULONG key) { return dbGetSourceNames(key, names) == 1; }
    // The program an item names, or null when the item is missing or empty (an empty program
    // would run the first argument, the server name, as the command).
    const char *Program(const char *item) const {
        // The item is looked up with all five hierarchy names, followed by a null that ends the
        // list.
        const char *value =
            CfgGetItem(item, 0, project.c_str(), mission.c_str(), experiment.c_str(),
                       instrument.c_str(), virtualName.c_str(), nullptr);
        return value && *value ? value : nullptr;
    }
};

// The argument of the fetch program that names the entry's file type.
const char *TypeArgument(int type) {
    // An unknown type is reported and gives "", which is still passed to the program as a quoted
    // empty argument.
    switch (type) {
        case kEntryVidf:
            return "V";
        case kEntryHeader:
            return "H";
        case kEntryData:
            return "D";
        case kEntryPidf:
            return "P";
        case kEntryScf:
            return "S";
        case kEntryVidfText:
            return "V.v3";
        default:
            std::fprintf(stderr, "no type for %d\n", type);
            return "";
    }
}

}  // namespace

void PromoteSetMirror(PromoteMirrorFunction mirror) {
    g_mirror = mirror;
}
PromoteMirrorFunction PromoteGetMirror() {
    return g_mirror;
}

// A null name becomes "UNKNOWN", which is passed to the fetch programs as an argument. The assert
// requires the configuration to be loaded first.
Promote::Promote(const char *name, QUARN_BOOL option)
    : _name(name ? name : "UNKNOWN"), _option(option) {
    assert(CfgGetProjects() != nullptr);
}

Promote::~Promote() = default;

void Promote::SetStartTime(std::uint32_t year, std::uint32_t day, std::uint32_t msec) {
    _startTime.Set(year, day, msec);
}

void Promote::SetEndTime(std::uint32_t year, std::uint32_t day, std::uint32_t msec) {
    _endTime.Set(year, day, msec);
}

void Promote::SetStartTime(std::uint32_t year, std::uint32_t day, std::uint32_t hour,
                           std::uint32_t minute, std::uint32_t second, std::uint32_t msec) {
    // Folds the clock time into milliseconds of the day: for 1:02:03.004 that is 3600000 + 120000
    // + 3000 + 4 = 3723004.
    _startTime.Set(year, day, hour * 3600000 + minute * 60000 + second * 1000 + msec);
}

void Promote::SetEndTime(std::uint32_t year, std::uint32_t day, std::uint32_t hour,
                         std::uint32_t minute, std::uint32_t second, std::uint32_t msec) {
    _endTime.Set(year, day, hour * 3600000 + minute * 60000 + second * 1000 + msec);
}

void Promote::SetError(const std::string &text) {
    _errorText = text.substr(0, kErrorTextSize - 1);
}

void Promote::AddSource(QUARN_ULONG key) {
    // Key 0 (no hierarchy row) is ignored, and so is a key already added, so each source appears
    // once.
    if (key == 0)
        return;
    for (QUARN_ULONG known : _sources)
        if (known == key)
            return;
    _sources.push_back(key);
    // Reads the server list right after the push, so that _serverLists stays index for index with
    // _sources.
    ReadServerList(static_cast<int>(_sources.size()) - 1);
}

void Promote::AddSource(const char *project, const char *mission, const char *experiment,
                        const char *instrument, const char *virtualName) {
    QUARN_ULONG key = dbKeyFromNames(project, mission, experiment, instrument, virtualName);
    // An unknown hierarchy is inserted and looked up again. If the insert fails, the second lookup
    // can still give 0, and AddSource(key) then ignores it.
    if (key == 0) {
        const std::string statement = "INSERT INTO hierarchy VALUES (NULL, " + dbQuote(project) +
                                      ", " + dbQuote(mission) + ", " + dbQuote(experiment) + ", " +
                                      dbQuote(instrument) + ", " + dbQuote(virtualName) + ");";
        if (!dbQueryExec(statement.c_str())) {
            const std::string text =
                Printf("failed to insert %s, %s, %s, %s, %s\nPromote::AddSource - error: %s\n",
                       project, mission, experiment, instrument, virtualName, dbErrorMsg());
            SetError(text);
            std::fputs(text.c_str(), stderr);
        }
        key = dbKeyFromNames(project, mission, experiment, instrument, virtualName);
    }
    AddSource(key);
}

void Promote::ReadServerList(int source) {
    auto list = std::make_unique<ServerList>();
    const QUARN_ULONG key = _sources.at(source);
    // Reads NetID items 0, 1, 2, ... until the first missing one; an empty list makes every
    // promotion from this source fail at once.
    for (int index = 0;; ++index) {
        const char *server = dbCfgGetItem(key, "NetID", index);
        if (!server)
            break;
        list->Add(server);
    }
    _serverLists.push_back(std::move(list));
}

Entry *Promote::GetEntry(unsigned int i) const {
    assert(i < _entryList.size());
    // The assert catches a bad index in debug builds; in other builds it yields null.
    return i < _entryList.size() ? _entryList[i].get() : nullptr;
}

void Promote::Append(std::unique_ptr<Entry> entry, int source) {
    // The two pushes keep _entryList and _entrySource the same length.
    _entryList.push_back(std::move(entry));
    _entrySource.push_back(source);
}

int Promote::BuildDBList(int types, int filter, int limit) {
    // Without sources there is nothing to query; -1 marks the failure, unlike a count of 0.
    if (_sources.empty()) {
        std::fprintf(stderr, "libPromote/BuildDBList: Invalid source!\n");
        SetError("The data sources are not valid!");
        return -1;
    }
    if (dbIsNaloStore())
        return MakeListDbf(types, filter, limit);
    return MakeListSQL(types, filter, limit);
}

int Promote::MakeListSQL(int types, int filter, int limit) {
    int added = 0;
    // The limit is checked only between sources: each source's lists get the full limit, so the
    // total can exceed it.
    for (size_t s = 0; s < _sources.size() && added < limit; ++s) {
        _currentSource = static_cast<int>(s);
        added += MakeListForSource(types, filter, limit, &Promote::QueryEntryTimes);
    }
    return added;
}

int Promote::MakeListForSource(int types, int filter, int limit, ListQuery query) {
    _listStatus = kListOk;
    int added = 0;
    // A list is skipped once an earlier one has set kListError, for example when an entry is not
    // configured.
    if ((types & kEntryVidfText) && _listStatus != kListError)
        added += MakeList(kEntryVidfText, filter, limit, query);
    if ((types & kEntryVidf) && _listStatus != kListError)
        added += MakeList(kEntryVidf, filter, limit, query);
    // When types holds every bit of kEntryHeaderData, one combined list is made, and each header
    // entry brings its data twin. Otherwise header and data lists are made separately.
    if ((types & kEntryHeaderData) == kEntryHeaderData) {
        if (_listStatus != kListError)
            added += MakeList(kEntryHeaderData, filter, limit, query);
    } else {
        if ((types & kEntryHeader) && _listStatus != kListError)
            added += MakeList(kEntryHeader, filter, limit, query);
        if ((types & kEntryData) && _listStatus != kListError)
            added += MakeList(kEntryData, filter, limit, query);
    }
    if (types & kEntryPidf) {
        const QUARN_ULONG key = _sources[_currentSource];
        auto entry = std::make_unique<Entry>();
        // The default database gives the PIDF entry its configured location; any other database
        // gives the bare name.
        const int made = dbIsDefaultDatabase()
                             ? entry->MakeSourcePIDFEntry(key, kLocationConfigured)
                             : entry->MakeSourcePIDFEntryBareName(key);
        if (made == 1 && Passes(*entry, filter)) {
            // PIDF entries stand before every other entry.
            _entryList.insert(_entryList.begin(), std::move(entry));
            _entrySource.insert(_entrySource.begin(), _currentSource);
            ++added;
        }
    }
    return added;
}

DbResult Promote::QueryEntryTimes(const char *table, int limit) {
    // Selects the time spans of the current source's rows that BETWEEN_TIMES matches against the
    // promotion's start and end, at most limit rows.
    const std::string query = Printf(
        "SELECT b_yr, b_day, b_msec, e_yr, e_day, e_msec FROM %s WHERE data_key=%ld AND "
        "BETWEEN_TIMES(b_yr, b_day, b_msec, e_yr, e_day, e_msec, %d, %d, %ld, %d, %d, %ld) > 0 "
        "LIMIT %d;",
        table, static_cast<long>(_sources[_currentSource]), static_cast<int>(_startTime.Year()),
        static_cast<int>(_startTime.Day()), static_cast<long>(_startTime.Msec()),
        static_cast<int>(_endTime.Year()), static_cast<int>(_endTime.Day()),
        static_cast<long>(_endTime.Msec()), limit);
    return dbQueryStore(query.c_str());
}

DbResult Promote::QueryCommonTimes(const char *table, int limit) {
    const size_t count = _sources.size();
    // Builds temporary tables t0 .. t(n-1), one per source: that source's rows within the
    // promotion times, up to limit each.
    for (size_t i = 0; i < count; ++i) {
        dbQueryExec(
            Printf("CREATE TEMPORARY TABLE t%d AS SELECT data_key, b_yr, b_day, b_msec, e_yr, "
                   "e_day, e_msec, size, archive_label, archive_date FROM %s WHERE DATA_KEY=%ld "
                   "AND BETWEEN_TIMES(b_yr, b_day, b_msec, e_yr, e_day, e_msec, %d, %d, %ld, %d, "
                   "%d, %ld) > 0 LIMIT %d;",
                   static_cast<int>(i), table, static_cast<long>(_sources[i]),
                   static_cast<int>(_startTime.Year()), static_cast<int>(_startTime.Day()),
                   static_cast<long>(_startTime.Msec()), static_cast<int>(_endTime.Year()),
                   static_cast<int>(_endTime.Day()), static_cast<long>(_endTime.Msec()), limit)
                .c_str());
    }
    dbQueryExec(
        "CREATE TEMPORARY TABLE answer (data_key INT NOT NULL, b_yr YEAR NOT NULL, b_day SMALLINT "
        "UNSIGNED NOT NULL, b_msec INT UNSIGNED NOT NULL, e_yr YEAR NOT NULL, e_day SMALLINT "
        "UNSIGNED NOT NULL, e_msec INT UNSIGNED NOT NULL, size MEDIUMINT UNSIGNED, archive_label "
        "CHAR, archive_date TIMESTAMP, PRIMARY KEY (data_key, b_yr, b_day, b_msec) );");
    dbQueryExec("CREATE INDEX index_answer ON answer (data_key, b_yr, b_day, b_msec);");
    // Collects the rows of t0 that BETWEEN_TIMES matches against some row of each other source's
    // table, dropping each table once used. With a single source the loop does not run and answer
    // stays empty, which is why MakeListMultiSource requires two.
    for (size_t i = 1; i < count; ++i) {
        const int t = static_cast<int>(i);
        dbQueryExec(
            Printf("INSERT INTO answer SELECT DISTINCT t0.data_key, t0.b_yr, t0.b_day, t0.b_msec, "
                   "t0.e_yr, t0.e_day, t0.e_msec, t0.size, t0.archive_label, t0.archive_date FROM "
                   "t0,t%d WHERE BETWEEN_TIMES(t0.b_yr, t0.b_day, t0.b_msec, t0.e_yr, t0.e_day, "
                   "t0.e_msec,t%d.b_yr, t%d.b_day, t%d.b_msec, t%d.e_yr, t%d.e_day, t%d.e_msec) "
                   "> 0;",
                   t, t, t, t, t, t, t)
                .c_str());
        dbQueryExec(Printf("DROP TABLE t%d", t).c_str());
    }
    dbQueryExec("DROP TABLE t0");
    // The result is stored before answer is dropped, so its rows remain readable by the caller.
    DbResult result = dbQueryStore("SELECT b_yr, b_day, b_msec, e_yr, e_day, e_msec FROM answer;");
    dbQueryExec("DROP TABLE answer");
    dbQueryExec("DROP INDEX index_answer");
    return result;
}

int Promote::MakeListMultiSource(int types, int filter, int limit) {
    if (_sources.size() < 2) {
        std::fprintf(stderr, "You must choose more than one source!\n");
        return -1;
    }
    // The common spans are listed under the first source's key and servers.
    _currentSource = 0;
    return MakeListForSource(types, filter, limit, &Promote::QueryCommonTimes);
}

int Promote::MakeList(int type, int filter, int limit, ListQuery query) {
    const bool headerData = type == kEntryHeader || type == kEntryData || type == kEntryHeaderData;
    const char *table = headerData ? "hd_entries" : "v_entries";
    const QUARN_ULONG key = _sources[_currentSource];
    const std::string name = dbVirtualName(key);
    int added = 0;
    // Two passes at most. If the first query gives no rows, the source is meta-promoted when that
    // is allowed and queried again. If the second also gives no rows, the status is kListNoData.
    for (int pass = 0;; ++pass) {
        DbResult result = (this->*query)(table, limit);
        // A failed query ends this list with what was added, without setting a list status.
        if (!result) {
            std::fprintf(stderr, "Promote::MakeList: %s\n", dbErrorMsg());
            return added;
        }
        int rows = 0;
        while (char **row = dbFetchRow(result)) {
            ++rows;
            auto entry = std::make_unique<Entry>();
            entry->SetDataKey(key);
            entry->SetName(name.c_str());
            PromoteTime begin, end;
            begin.Set(Column(row, 0), Column(row, 1), Column(row, 2));
            end.Set(Column(row, 3), Column(row, 4), Column(row, 5));
            entry->SetBeginTime(begin);
            entry->SetEndTime(end);
            // Sets the entry's file path for the type: configured on the default database, bare
            // name otherwise.
            if (dbIsDefaultDatabase())
                entry->DataPath(type);
            else
                entry->DataPathBareName(type);
            // An unconfigured entry stops this list and, through kListError, the following ones.
            // Because rows is already above 0, the method returns what was added so far.
            if (entry->State() == kEntryNotConfigured) {
                _listStatus = kListError;
                break;
            }
            added += AppendWithTwin(std::move(entry), type, filter);
        }
        dbFreeResult(result);
        if (rows > 0)
            return added;
        if (pass > 0) {
            _listStatus = kListNoData;
            return added;
        }
        SetError(std::string("ERROR (no data, trying to promote it): ") + dbErrorMsg());
        if (!MetaPromoteIfAllowed(key)) {
            _listStatus = kListError;
            return added;
        }
    }
}

int Promote::AppendWithTwin(std::unique_ptr<Entry> entry, int type, int filter) {
    // The data twin of a header entry is listed by its own state, so that a data file missing
    // beside a present header file is fetched too.
    std::unique_ptr<Entry> twin;
    // The twin is made before the entry is moved into the list.
    if (type == kEntryHeaderData)
        twin = entry->MakeTwin();
    int added = 0;
    if (Passes(*entry, filter)) {
        Append(std::move(entry), _currentSource);
        ++added;
    }
    if (twin && Passes(*twin, filter)) {
        Append(std::move(twin), _currentSource);
        ++added;
    }
    return added;
}

int Promote::CleanUp(int force) {
    // Returns 0 at the first file that cannot be removed, leaving the later entries' files in
    // place. With force equal to 1, every entry's path is removed.
    for (const auto &entry : _entryList) {
        // Without force only what this object's own program runs fetched: a file that was on
        // line, or that another process fetched meanwhile, is not ours to remove.
        if (force != 1 && !entry->Fetched())
            continue;
        // A file already gone (removed for an earlier entry of the same path) counts as removed.
        if (unlink(entry->Path()) != 0 && errno != ENOENT)
            return 0;
    }
    return 1;
}

// ---- promotion ----

void Promote::StatusOpen(int count) {
    // Only _statusWindow equal to 1 opens a connection. A failed connect leaves _connection at 0,
    // so StatusSend sends nothing.
    if (_statusWindow != 1)
        return;
    const int connection = ConnectStatusWindow();
    _connection = connection > 0 ? connection : 0;
    StatusSend(Printf("PercentSetup %3d\n", count).c_str());
}

void Promote::StatusSend(const char *line) {
    if (_connection > 0 && line)
        StatusSendLine(_connection, line);
}

void Promote::StatusClose() {
    if (_connection > 0)
        close(_connection);
    _connection = 0;
}

int Promote::PromoteFiles() {
    // Announces how many entries will be handled; each PromoteEntry then sends PercentDec.
    StatusOpen(static_cast<int>(_entryList.size()));
    int result = 1;
    // Stops at the first entry that no server could supply. An empty list gives 1.
    for (size_t i = 0; i < _entryList.size() && result == 1; ++i)
        result = PromoteEntry(static_cast<unsigned int>(i), _entryList[i].get(), _entrySource[i]);
    StatusClose();
    return result;
}

int Promote::PromoteEntry(unsigned int i, Entry *entry, int source) {
    ServerList *servers = _serverLists.at(source).get();
    int index = servers->Current();
    int promoted = 0;
    // The error is set here, but the loop does not run, and the method returns 0.
    if (index == -1)
        SetError(Printf("Config files do not have a server defined for %s!", entry->Name()));
    const long pid = static_cast<long>(getpid());
    // Tries servers starting from the list's current one. Failure(index) and Next(index) move to
    // another server until one succeeds or Next answers -1.
    while (!promoted && index != -1) {
        // Copies: a failing server may leave the list, and the attempt may switch the path.
        const std::string server = servers->Name(index);
        const std::string path = entry->Path();
        // Sends a '+' line marking the start of the attempt, then a '-' line with C for a copy or
        // E for an error.
        StatusSend(StatusListLine(pid, i, path.c_str(), server.c_str(), '+', 'P').c_str());
        if (_statusWindow == 0) {
            std::printf("Promoting %s from %s...\n", path.c_str(), server.c_str());
            std::fflush(stdout);
        }
        promoted = PromoteEntryFromServer(entry, server.c_str());
        if (!promoted) {
            SetError(Printf("Could not promote %s from %s", path.c_str(), server.c_str()));
            servers->Failure(index);
            index = servers->Next(index);
        }
        StatusSend(StatusListLine(pid, i, path.c_str(), server.c_str(), '-', promoted ? 'C' : 'E')
                       .c_str());
    }
    StatusSend("PercentDec\n");
    return promoted;
}

// Returns 1 when the file already exists or the DataPromote program exits with 0; only the run
// marks the entry as fetched, which lets CleanUp remove its file later. The program lookup comes
// first, so an unconfigured hierarchy answers 0 even for a file that is present.
int Promote::PromoteEntryFromServer(Entry *entry, const char *server) {
    HierarchyNames names;
    if (!names.Load(entry->DataKey()))
        return 0;
    const char *configured = names.Program("DataPromote");
    if (!configured) {
        SetError(Printf("No DataPromote program is configured for %s", entry->Name()));
        return 0;
    }
    const std::string program = configured;
    const char *type = TypeArgument(entry->Type());
    const PromoteTime &begin = entry->BeginTime();
    if (entry->Exists())
        return 1;
    const std::vector<std::string> arguments = {
        server ? server : "",
        type,
        names.project,
        names.mission,
        names.experiment,
        names.instrument,
        names.virtualName,
        Printf("%d", static_cast<int>(begin.Year())),
        Printf("%d", static_cast<int>(begin.Day())),
        Printf("%ld", static_cast<long>(begin.Msec())),
        std::string(1, entry->FirstFlag()),
        std::string(1, entry->SecondFlag()),
        "xxx",
        _name,
        _option == 1 ? "1" : "0",
    };
    if (RunProgramArgs(program.c_str(), arguments) != 0)
        return 0;
    entry->SetFetched(true);
    return 1;
}

int Promote::MetaPromoteIfAllowed(QUARN_ULONG key) {
    // Without meta-promotion allowed, MakeList takes the missing data as an error.
    if (_metaPromotion != 1)
        return 0;
    // Each source is meta-promoted from its own servers.
    int source = _currentSource;
    // The source holding this key is used; a key among no sources falls back to the current
    // source.
    for (size_t s = 0; s < _sources.size(); ++s) {
        if (_sources[s] == key) {
            source = static_cast<int>(s);
            break;
        }
    }
    return PromoteMetaForSource(key, source);
}

int Promote::PromoteMetaForSource(QUARN_ULONG key, int source) {
    // A source index without a server list answers 0.
    if (source < 0 || static_cast<size_t>(source) >= _serverLists.size())
        return 0;
    ServerList *servers = _serverLists[source].get();
    int index = servers->Current();
    bool done = false;
    while (!done && index != -1) {
        const std::string server = servers->Name(index);
        bool mirrored = false;
        // The mirror is tried only when dbGetType() is not 2, the server's flag is not 1 and a
        // mirror is set. Any answer but 2 counts as done; otherwise the MetaPromote program runs
        // against the same server.
        if (dbGetType() != 2 && servers->Flag(index) != 1 && g_mirror)
            mirrored = g_mirror(*this, server.c_str(), key) != 2;
        done = mirrored || RunMetaPromote(server.c_str(), key) == 1;
        if (!done) {
            servers->Failure(index);
            index = servers->Next(index);
        }
    }
    return done ? 1 : 0;
}

int Promote::RunMetaPromote(const char *server, QUARN_ULONG key) {
    HierarchyNames names;
    if (!names.Load(key))
        return 0;
    const char *configured = names.Program("MetaPromote");
    if (!configured) {
        SetError(Printf("No MetaPromote program is configured for %s", names.virtualName.c_str()));
        return 0;
    }
    const std::string program = configured;
    // Start and end are passed in the Format(2) form, followed by the five hierarchy names.
    const std::string start = _startTime.Format(2);
    const std::string end = _endTime.Format(2);
    const std::vector<std::string> arguments = {
        server ? server : "",
        start,
        end,
        names.project,
        names.mission,
        names.experiment,
        names.instrument,
        names.virtualName,
    };
    // Exit status 0 from the program counts as success (1).
    return RunProgramArgs(program.c_str(), arguments) == 0 ? 1 : 0;
}

int Promote::PromoteMetaAll() {
    if (_sources.empty())
        return 0;
    // Sets _currentSource for each source, since the mirror and the programs run against that
    // source's server list. Stops with 0 at the first source that no server could meta-promote.
    for (size_t s = 0; s < _sources.size(); ++s) {
        _currentSource = static_cast<int>(s);
        if (!PromoteMetaForSource(_sources[s], _currentSource))
            return 0;
    }
    return 1;
}

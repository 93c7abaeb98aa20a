// Promotion lists from the family's own store: for each source, the store's VIDF table or
// header/data table is searched through its index for the first record that covers the start of
// the range, and walked forward while its records belong to the source and overlap the range.
#include <fcntl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/datafile_paths.h"
#include "catalogue/dbf.h"
#include "catalogue/nalo_store.h"
#include "promote/promote.h"

namespace {

constexpr char kDatabaseError[] = "Error with database!";

// "Error with database!" and what the dBase layer says (the field, record and file).
std::string DatabaseErrorText() {
    return std::string(kDatabaseError) + " " + DbfErrorText();
}

}  // namespace

int Promote::MakeListDbf(int types, int filter, int limit) {
    int added = 0;
    for (size_t s = 0; s < _sources.size() && added < limit; ++s) {
        _currentSource = static_cast<int>(s);
        _listStatus = kListOk;
        if (types & kEntryPidf) {
            auto entry = std::make_unique<Entry>();
            // Unlike the SQL lists, the PIDF entry follows the entries listed before.
            if (entry->MakeSourcePIDFEntry(_sources[s], kLocationConfigured) == 1 &&
                Passes(*entry, filter)) {
                Append(std::move(entry), _currentSource);
                ++added;
            }
        }
        if (types & kEntryVidfText)
            added += MakeListDbfKind("I", {kEntryVidfText}, filter, limit);
        if (types & kEntryVidf)
            added += MakeListDbfKind("I", {kEntryVidf}, filter, limit);
        if ((types & kEntryHeaderData) == kEntryHeaderData) {
            added += MakeListDbfKind("HD", {kEntryHeaderData}, filter, limit);
        } else if (types & kEntryHeaderData) {
            added += MakeListDbfKind("HD", {(types & kEntryHeader) ? kEntryHeader : kEntryData},
                                     filter, limit);
        }
    }
    return added;
}

int Promote::MakeListDbfKind(const char *kind, const std::vector<int> &types, int filter,
                             int limit) {
    // The store keeps names of up to 8 characters: a longer one, cut, could name another source.
    std::string virt;
    if (dbGetVirtualNameText(_sources[_currentSource], virt) == 1 && !DbfStoreNameFits(virt)) {
        SetError("Error with database! The virtual instrument name " + virt +
                 " is longer than the own store's " + std::to_string(kDbfStoreNameLength) +
                 " characters!");
        std::fprintf(stderr, "%s\n", _errorText.c_str());
        _listStatus = kListError;
        return 0;
    }
    int table = 0, index = 0;
    if (!OpenDbfIndex(kind, &table, &index)) {
        _listStatus = kListError;
        return 0;
    }
    int added = 0;
    for (int type : types)
        if (_listStatus != kListError)
            added += WalkDbfIndex(&table, &index, kind, type, filter, limit);
    CloseDbfIndex(table, index);
    return added;
}

int Promote::OpenDbfIndex(const char *kind, int *table, int *index, bool metaPromote) {
    const QUARN_ULONG key = _sources[_currentSource];
    const char *base = Nalo_dbDatabaseDir(key);
    if (!base) {
        // Named as the catalogue's own texts name a source (dbHierarchyPath asks the SQL
        // tables, which the own store does not have).
        SetError(std::string("Error while opening database: No DatabasePath configured for ") +
                 dbfiles::SourceText(key) + "!");
        std::fprintf(stderr, "%s\n", _errorText.c_str());
        return 0;
    }
    const std::string stem = std::string(base) + "." + kind;
    *table = *index = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (!OpenDbf(table, (stem + ".DBF").c_str(), O_RDONLY)) {
            *table = 0;
            SetError(std::string("Error while opening database: ") + DbfErrorText());
            std::fprintf(stderr, "%s\n", _errorText.c_str());
            if (pass > 0 || !metaPromote || !MetaPromoteIfAllowed(key))
                return 0;
            continue;
        }
        // The index must be on the store's key, which the search's fixed key assumes.
        if (!OpenNdx(*table, (stem + ".NDX").c_str(), index) ||
            !DbfCheckStoreIndex(*table, *index)) {
            SetError(std::string("Error while opening database index: ") + DbfErrorText());
            std::fprintf(stderr, "%s\n", _errorText.c_str());
            CloseDbfIndex(*table, *index);
            *table = *index = 0;
            return 0;
        }
        // An empty table gets one meta-promotion; the files are read again afterwards.
        if (pass == 0 && metaPromote && DbfRecordCount(*table) == 0) {
            CloseDbfIndex(*table, *index);
            *table = *index = 0;
            if (!MetaPromoteIfAllowed(key))
                return 0;
            continue;
        }
        return 1;
    }
    return 0;
}

void Promote::CloseDbfIndex(int table, int index) {
    if (index)
        CloseNdx(table, index);
    if (table)
        CloseDbf(table);
}

int Promote::SeekDbfIndex(int table, int index) {
    std::string virt;
    if (dbGetVirtualNameText(_sources[_currentSource], virt) != 1)
        return 0;
    return DbfIndexKey(table, index, DbfStoreName(virt), _startTime.Year(), _startTime.Day(),
                       _startTime.Msec(), _endTime.Year(), _endTime.Day(), _endTime.Msec(), 1);
}

int Promote::GetDbfField(int table, const char *field, long &value) {
    if (FieldGetLong(table, field, value))
        return 1;
    DatabaseError();
    return 0;
}

void Promote::DatabaseError() {
    SetError(DatabaseErrorText());
    std::fprintf(stderr, "%s\n", _errorText.c_str());
}

int Promote::ReadDbfName(int table, std::string &name) {
    if (!FieldGetText(table, "V_INST", name)) {
        DatabaseError();
        return 0;
    }
    name = DbfStoreName(name == " " ? "" : name);
    return 1;
}

int Promote::ReadDbfRecord(int table, std::string &name, PromoteTime &begin, PromoteTime &end) {
    long b[3] = {}, e[3] = {};
    if (!ReadDbfName(table, name))
        return 0;
    // A begin or an end outside a day of a year, or an end before its begin, is refused, naming
    // the record, not compared.
    if (!DbfStoreTimes(table, b, e)) {
        DatabaseError();
        return 0;
    }
    begin.Set(static_cast<std::uint32_t>(b[0]), static_cast<std::uint32_t>(b[1]),
              static_cast<std::uint32_t>(b[2]));
    end.Set(static_cast<std::uint32_t>(e[0]), static_cast<std::uint32_t>(e[1]),
            static_cast<std::uint32_t>(e[2]));
    return 1;
}

int Promote::WalkDbfIndex(int *table, int *index, const char *kind, int type, int filter,
                          int limit) {
    const QUARN_ULONG key = _sources[_currentSource];
    std::string virt;
    if (dbGetVirtualNameText(key, virt) != 1) {
        _listStatus = kListError;
        return 0;
    }
    const std::string storeName = DbfStoreName(virt);
    int found = SeekDbfIndex(*table, *index);
    if (found == 0) {
        if (!MetaPromoteIfAllowed(key)) {
            SetError("No data available for : " + virt);
            std::fprintf(stderr, "%s\n", _errorText.c_str());
            _listStatus = kListNoData;
            return 0;
        }
        // The index was read whole at open: read the promoted files again before the retry.
        CloseDbfIndex(*table, *index);
        *table = *index = 0;
        found = OpenDbfIndex(kind, table, index, false) ? SeekDbfIndex(*table, *index) : 0;
        if (found == 0) {
            _listStatus = kListError;
            return 0;
        }
    }
    if (found < 0) {
        DatabaseError();
        _listStatus = kListError;
        return 0;
    }

    int added = 0;
    for (;;) {
        std::string name;
        PromoteTime begin, end;
        // The name first: another source's record ends the walk, and its times are none of this
        // list's. A record of the source that cannot be read is not listed, and the walk cannot
        // go on past it.
        if (!ReadDbfName(*table, name)) {
            _listStatus = kListError;
            break;
        }
        if (name != storeName)
            break;
        if (!ReadDbfRecord(*table, name, begin, end)) {
            _listStatus = kListError;
            break;
        }
        if (_startTime.Compare(end) > 0 || _endTime.Compare(begin) < 0)
            break;
        auto entry = std::make_unique<Entry>();
        entry->SetDataKey(key);
        entry->SetName(virt.c_str());
        entry->SetBeginTime(begin);
        entry->SetEndTime(end);
        entry->DataPath(type);
        if (entry->State() == kEntryNotConfigured) {
            _listStatus = kListError;
            break;
        }
        added += AppendWithTwin(std::move(entry), type, filter);
        if (added >= limit)
            break;
        if (!Skip(*table, *index, 1)) {
            if (DbfErrorCode() != DBF_RECORD_HIGH) {
                DatabaseError();
                _listStatus = kListError;
            }
            break;
        }
    }
    return added;
}

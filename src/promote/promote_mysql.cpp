// Meta-data promotion by copying: the catalogue rows of a source and period are copied from a
// promotion server's MySQL catalogue (database "orve") into the local catalogue.
#include <cassert>
#include <cstdio>
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "promote/mirror_database.h"
#include "promote/promote.h"
#include "promote/promote_mirror.h"

// Passes only the key with every name null, so PromoteMetaForSource_MYSQL looks the names up from
// the key; the key must therefore be nonzero, and the DBPromoteStatus comes back as the int
// status.
int PromoteMirrorFromMySQL(Promote &promote, const char *server, QUARN_ULONG key) {
    return promote.PromoteMetaForSource_MYSQL(server, key, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
}

Promote::DBPromoteStatus Promote::PromoteMetaForSource_MYSQL(
    const char *server, QUARN_ULONG key, const char *project, const char *mission,
    const char *experiment, const char *instrument, const char *virtualName) {
    // A caller gives either a nonzero key or all five names, never both and never neither, as the
    // assert checks; giving some names but not all counts as the key path.
    const bool byNames = project && mission && experiment && instrument && virtualName;
    assert((key != 0) != byNames);
    DbSourceNames names;
    if (byNames) {
        names = {project, mission, experiment, instrument, virtualName};
        // When called by names, the key is worked out from them so that every copied row is stored
        // under the local key.
        key = dbKeyFromNames(project, mission, experiment, instrument, virtualName);
    } else if (dbGetSourceNames(key, names) != 1) {
        return kMirrorError;
    }

    // One transaction spans both tables, so the copies from both commit or roll back together.
    auto mirror = std::make_unique<MirrorDatabase>(server, "orve");
    mirror->BeginTransaction();
    try {
        unsigned long hdRows = 0;
        for (const char *table : {"v_entries", "hd_entries"}) {
            char range[160];
            // The range is the same for both tables; for example, a start of year 2004, day 12,
            // msec 3600000 and an end of 2004, 13, 0 give "2004, 12, 3600000, 2004, 13, 0".
            std::snprintf(range, sizeof range, "%d, %d, %ld, %d, %d, %ld",
                          static_cast<int>(_startTime.Year()), static_cast<int>(_startTime.Day()),
                          static_cast<long>(_startTime.Msec()), static_cast<int>(_endTime.Year()),
                          static_cast<int>(_endTime.Day()), static_cast<long>(_endTime.Msec()));
            const std::string t = table;
            // Joins hierarchy to the table on data_key, matches the five names through
            // RemoteQuote, and keeps only rows whose BETWEEN_TIMES test against the range is
            // positive.
            mirror->SetRemoteQuery(
                "SELECT b_yr, b_day, b_msec, e_yr, e_day, e_msec, size, archive_label, "
                "archive_date FROM hierarchy," +
                t + " WHERE hierarchy.data_key=" + t +
                ".data_key AND project=" + mirror->RemoteQuote(names[0].c_str()) +
                " AND mission=" + mirror->RemoteQuote(names[1].c_str()) +
                " AND experiment=" + mirror->RemoteQuote(names[2].c_str()) +
                " AND instrument=" + mirror->RemoteQuote(names[3].c_str()) +
                " AND virtual=" + mirror->RemoteQuote(names[4].c_str()) +
                " AND BETWEEN_TIMES(b_yr, b_day, b_msec, e_yr, e_day, e_msec, " + range + ") > 0;");
            mirror->SetTables(table, table);
            mirror->RemoteExecute();
            while (mirror->RemoteHasRow()) {
                // data_key is not in the remote select list, so each local row is keyed with the
                // local key first and then given every remote column by name.
                mirror->AddField("data_key");
                mirror->AddValue(static_cast<long>(key));
                for (unsigned int i = 0; i < mirror->RemoteFieldCount(); ++i) {
                    mirror->AddField(mirror->RemoteFieldName(i));
                    mirror->AddValue(mirror->RemoteValue(i));
                }
                mirror->LocalAddRow();
                mirror->RemoteNextRow();
            }
            // Overwritten on each pass, so after the loop it holds the count from hd_entries
            // alone; for example, 5 v_entries rows with 0 hd_entries rows give kMirrorNoRows.
            hdRows = mirror->RemoteRowCount();
            mirror->RemoteFreeResult();
        }
        // A failed commit is turned into a MirrorError so that the catch below rolls back.
        if (!mirror->EndTransaction())
            throw MirrorError("MirrorDatabase::EndTransaction() - the copy was not committed\n");
        return hdRows > 0 ? kMirrorCopied : kMirrorNoRows;
    } catch (const MirrorError &error) {
        // Nothing of a failed copy stays: the rows written before the failure are rolled back.
        std::fprintf(stderr, "PromoteMetaForSource_MySQL() Error: %s\n", error.what());
        mirror->RemoteFreeResult();
        mirror->RollbackTransaction();
        return kMirrorError;
    }
}

// Look-ups that the SQL back ends share: names and keys from the `hierarchy` table and the
// data-file look-up on `hd_entries` / `v_entries`, all run through the db* query operations.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/backend.h"

uint32_t SQL_dbKeyFromNames(const char *project, const char *mission, const char *experiment,
                            const char *instrument, const char *virt);
// Cached: one key with its five names. 0 for key 0, for a key without a row and for a name
// longer than its buffer (refused, with the database error text saying which).
int SQL_dbHierarchyNames(uint32_t key, char *project, char *mission, char *experiment,
                         char *instrument, char *virt);
int SQL_dbGetHierarchyNames(uint32_t key, char *project, char *mission, char *experiment,
                            char *instrument, char *virt);
// The five names whole (not cached): 1, or 0 for key 0 and a key without a row.
int SQL_dbSourceNames(uint32_t key, DbSourceNames &names);
// Cached, whole; falls back to the configuration tree for a packed key; "" when unknown.
const char *SQL_dbVirtualName(uint32_t key);
// Refuses a name that does not fit `size` bytes (0, nothing written).
int SQL_dbGetVirtualName(uint32_t key, char *buffer, int size);
// The virtual name whole, with the fall-back of SQL_dbGetVirtualName: 1; 0 when no source has
// the key; -1 when the catalogue query failed (the database error text holds the server's).
int SQL_dbGetVirtualNameText(uint32_t key, std::string &name);
// The statement of the data-file look-up: the earliest catalogued file of the key that
// matches the period (kinds 0-2 in hd_entries, 3 in v_entries); its begin, and with `withEnd`
// its end too.
std::string SQL_dbORVEGetFileQuery(uint32_t key, int16_t beginYear, int16_t beginDay,
                                   int32_t beginMsec, int16_t endYear, int16_t endDay,
                                   int32_t endMsec, unsigned kind, bool withEnd = false);
int SQL_dbORVEGetFile(uint32_t key, int16_t beginYear, int16_t beginDay, int32_t beginMsec,
                      int16_t endYear, int16_t endDay, int32_t endMsec, unsigned kind,
                      const char *suffix, char *path, char *dataPath);
// The same, with the found row's begin and end in *row when row is not null.
int SQL_dbORVEGetFileRow(uint32_t key, int16_t beginYear, int16_t beginDay, int32_t beginMsec,
                         int16_t endYear, int16_t endDay, int32_t endMsec, unsigned kind,
                         const char *suffix, char *path, char *dataPath, DbFileRow *row);
// The statement of the next-row look-up: the first row of the key in hd_entries whose begin is
// later than the given one, with its begin and end. Written for the active SQL back end: on
// SQLite the begin is compared as a row value, on MySQL column by column, so that each server
// searches the primary key from the given begin.
std::string SQL_dbORVEGetNextFileQuery(uint32_t key, int16_t afterYear, int16_t afterDay,
                                       int32_t afterMsec);
// dbORVEGetNextFileRow on the SQL catalogues.
int SQL_dbORVEGetNextFileRow(uint32_t key, int16_t afterYear, int16_t afterDay, int32_t afterMsec,
                             const char *suffix, char *path, char *dataPath, DbFileRow *row);

// Base of the SQL back ends: the shared slots 10 to 14 and 26.
class SqlBackend : public DbBackend {
  public:
    uint32_t keyFromNames(const char *project, const char *mission, const char *experiment,
                          const char *instrument, const char *virt) override {
        return SQL_dbKeyFromNames(project, mission, experiment, instrument, virt);
    }
    const char *virtualName(uint32_t key) override { return SQL_dbVirtualName(key); }
    int getVirtualName(uint32_t key, char *buffer, int size) override {
        return SQL_dbGetVirtualName(key, buffer, size);
    }
    int hierarchyNames(uint32_t key, char *project, char *mission, char *experiment,
                       char *instrument, char *virt) override {
        return SQL_dbHierarchyNames(key, project, mission, experiment, instrument, virt);
    }
    int getHierarchyNames(uint32_t key, char *project, char *mission, char *experiment,
                          char *instrument, char *virt) override {
        return SQL_dbGetHierarchyNames(key, project, mission, experiment, instrument, virt);
    }
    int getVirtualNameText(uint32_t key, std::string &name) override {
        return SQL_dbGetVirtualNameText(key, name);
    }
    int getSourceNames(uint32_t key, DbSourceNames &names) override {
        return SQL_dbSourceNames(key, names);
    }
    int orveGetFile(uint32_t key, int16_t beginYear, int16_t beginDay, int32_t beginMsec,
                    int16_t endYear, int16_t endDay, int32_t endMsec, unsigned kind,
                    const char *suffix, char *path, char *dataPath) override {
        return SQL_dbORVEGetFile(key, beginYear, beginDay, beginMsec, endYear, endDay, endMsec,
                                 kind, suffix, path, dataPath);
    }
};

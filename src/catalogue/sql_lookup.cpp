// Names and keys from the SQL catalogue's `hierarchy` table, with the one-key caches of the
// look-ups that the converter repeats, and the fall-back to the configuration tree for sources
// that the table does not list. dbHierarchyPath runs the same names query through whichever
// back end is active.
#include "catalogue/sql_lookup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/datakey.h"

namespace {

constexpr int kLevels = 5;

struct NameCache {
    uint32_t key = 0;
    char names[kLevels][kDbVirtualNameSize] = {};
};
NameCache g_hierarchyCache;

struct VirtualCache {
    uint32_t key = 0;
    char name[36] = "";
};
VirtualCache g_virtualCache;

// dbHierarchyPath's names of the last key that the catalogue knew, and its text.
char g_pathNames[kLevels][kDbVirtualNameSize] = {};
char g_hierarchyPath[1024] = "";

std::string NamesQuery(uint32_t key) {
    return "SELECT project, mission, experiment, instrument, virtual FROM hierarchy "
           "WHERE data_key=" +
           std::to_string(key) + ";";
}

std::string VirtualQuery(uint32_t key) {
    return "SELECT virtual FROM hierarchy WHERE data_key=" + std::to_string(key) + ";";
}

size_t LevelSize(int level) {
    return level == kLevels - 1 ? kDbVirtualNameSize : kDbNameSize;
}

// First row's five names into `out` (cut to their widths): 1, 0 for no row, -1 when the query
// failed.
int FetchNames(uint32_t key, char *out[kLevels]) {
    DbResult result = dbQueryStore(NamesQuery(key).c_str());
    if (!result)
        return -1;
    int found = 0;
    DbRow row = dbFetchRow(result);
    if (row && dbNumFields(result) >= kLevels) {
        for (int i = 0; i < kLevels; ++i)
            dbCopyText(out[i], LevelSize(i), row[i]);
        found = 1;
    }
    dbFreeResult(result);
    return found;
}

}  // namespace

uint32_t SQL_dbKeyFromNames(const char *project, const char *mission, const char *experiment,
                            const char *instrument, const char *virt) {
    // The names go into the statement as quoted literals, so that any character in a name,
    // a quote included, is matched as itself.
    std::string sql =
        "SELECT data_key FROM hierarchy WHERE project=" + dbQuote(project) +
        " AND mission=" + dbQuote(mission) + " AND experiment=" + dbQuote(experiment) +
        " AND instrument=" + dbQuote(instrument) + " AND virtual=" + dbQuote(virt) + ";";
    uint32_t key = 0;
    if (DbResult result = dbQueryStore(sql.c_str())) {
        while (DbRow row = dbFetchRow(result))
            key = static_cast<uint32_t>(std::strtoul(row[0] ? row[0] : "0", nullptr, 10));
        dbFreeResult(result);
    }
    if (key != 0)
        return key;
    return Nalo_dbKeyFromNames(project, mission, experiment, instrument, virt);
}

int SQL_dbHierarchyNames(uint32_t key, char *project, char *mission, char *experiment,
                         char *instrument, char *virt) {
    if (key == 0)
        return 0;  // no source
    if (key != g_hierarchyCache.key) {
        NameCache fresh;
        char *out[kLevels] = {fresh.names[0], fresh.names[1], fresh.names[2], fresh.names[3],
                              fresh.names[4]};
        if (FetchNames(key, out) != 1)
            return 0;
        fresh.key = key;
        g_hierarchyCache = fresh;
    }
    char *buffers[kLevels] = {project, mission, experiment, instrument, virt};
    for (int i = 0; i < kLevels; ++i)
        dbCopyText(buffers[i], LevelSize(i), g_hierarchyCache.names[i]);
    return 1;
}

int SQL_dbGetHierarchyNames(uint32_t key, char *project, char *mission, char *experiment,
                            char *instrument, char *virt) {
    if (key == 0)
        return 0;
    char *buffers[kLevels] = {project, mission, experiment, instrument, virt};
    return FetchNames(key, buffers) == 1 ? 1 : 0;
}

const char *SQL_dbVirtualName(uint32_t key) {
    if (key == 0)
        return "";
    if (key == g_virtualCache.key)
        return g_virtualCache.name;
    bool failed = true;
    bool found = false;
    char name[sizeof g_virtualCache.name] = "";
    if (DbResult result = dbQueryStore(VirtualQuery(key).c_str())) {
        failed = false;
        while (DbRow row = dbFetchRow(result)) {
            dbCopyText(name, sizeof name, row[0]);
            found = true;
        }
        dbFreeResult(result);
    }
    if (!found) {
        char fallback[kDbVirtualNameSize];
        if (Nalo_dbGetVirtualName(key, fallback, sizeof fallback) == 1)
            dbCopyText(name, sizeof name, fallback);
    }
    dbCopyText(g_virtualCache.name, sizeof g_virtualCache.name, name);
    g_virtualCache.key = failed ? 0 : key;
    return g_virtualCache.name;
}

int SQL_dbGetVirtualName(uint32_t key, char *buffer, int size) {
    if (key == 0 || !buffer || size <= 0)
        return 0;
    DbResult result = dbQueryStore(VirtualQuery(key).c_str());
    if (!result)
        return 0;
    bool found = false;
    while (DbRow row = dbFetchRow(result)) {
        dbCopyText(buffer, static_cast<size_t>(size), row[0]);
        found = true;
    }
    dbFreeResult(result);
    if (found)
        return 1;
    return Nalo_dbGetVirtualName(key, buffer, static_cast<size_t>(size));
}

const char *dbHierarchyPath(uint32_t key) {
    char *out[kLevels] = {g_pathNames[0], g_pathNames[1], g_pathNames[2], g_pathNames[3],
                          g_pathNames[4]};
    FetchNames(key, out);  // no row, or a failed query: the previous names stand
    std::snprintf(g_hierarchyPath, sizeof g_hierarchyPath, "%s/%s/%s/%s/%s", g_pathNames[0],
                  g_pathNames[1], g_pathNames[2], g_pathNames[3], g_pathNames[4]);
    return g_hierarchyPath;
}

void SqlLookupResetForTesting() {
    g_hierarchyCache = NameCache();
    g_virtualCache = VirtualCache();
    std::memset(g_pathNames, 0, sizeof g_pathNames);
    g_hierarchyPath[0] = '\0';
}

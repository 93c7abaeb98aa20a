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
#include "util/result_text.h"
#include "util/strhier.h"

namespace {

constexpr int kLevels = 5;
constexpr const char *kLevelNames[kLevels] = {"project", "mission", "experiment", "instrument",
                                              "virtual instrument"};

// One key with its five names, whole.
struct NameCache {
    uint32_t key = 0;
    DbSourceNames names;
};
NameCache g_hierarchyCache;

// One key with its virtual name, whole, in a text that stays readable for callers.
struct VirtualCache {
    uint32_t key = 0;
    pallasite::ResultText name;
};
VirtualCache g_virtualCache;

// dbHierarchyPath's names of the last key that the catalogue knew, and its text.
DbSourceNames g_pathNames;
pallasite::ResultText g_hierarchyPath;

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

// First row's five names, whole: 1, 0 for no row, -1 when the query failed.
int FetchNames(uint32_t key, DbSourceNames &names) {
    DbResult result = dbQueryStore(NamesQuery(key).c_str());
    if (!result)
        return -1;
    int found = 0;
    DbRow row = dbFetchRow(result);
    if (row && dbNumFields(result) >= kLevels) {
        for (int i = 0; i < kLevels; ++i)
            names[i] = row[i] ? row[i] : "";
        found = 1;
    }
    dbFreeResult(result);
    return found;
}

// Refuses a name that does not fit the caller's buffer of `size` bytes, never cuts it (a cut name
// names another source or none): false with the database error text saying which.
bool Fits(const std::string &name, size_t size, int level, const char *operation, uint32_t key) {
    if (name.size() < size)
        return true;
    const std::string text = std::string("ERROR - ") + operation + " - the " + kLevelNames[level] +
                             " name of data key " + std::to_string(key) + " is longer than " +
                             std::to_string(size ? size - 1 : 0) + " characters!";
    dbSetError(text.c_str());
    return false;
}

// The five names into the caller's buffers when all fit: 1, else 0 with nothing written.
int PutNames(const DbSourceNames &names, char *out[kLevels], const char *operation, uint32_t key) {
    for (int i = 0; i < kLevels; ++i) {
        if (!out[i] || !Fits(names[i], LevelSize(i), i, operation, key))
            return 0;
    }
    for (int i = 0; i < kLevels; ++i)
        std::memcpy(out[i], names[i].c_str(), names[i].size() + 1);
    return 1;
}

// The virtual name of a key, whole: 1 from the last row, else from the configuration tree for a
// packed key; 0 when neither knows the key; -1 when the query failed (the back end's text left).
int VirtualNameText(uint32_t key, std::string &name) {
    if (key == 0)
        return 0;
    DbResult result = dbQueryStore(VirtualQuery(key).c_str());
    if (!result)
        return -1;
    bool found = false;
    while (DbRow row = dbFetchRow(result)) {
        name = row[0] ? row[0] : "";
        found = true;
    }
    dbFreeResult(result);
    if (found)
        return 1;
    StrHier *node = Nalo_SourceNode(key);
    if (!node)
        return 0;
    name = node->name;
    return 1;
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
        if (FetchNames(key, fresh.names) != 1)
            return 0;
        fresh.key = key;
        g_hierarchyCache = fresh;
    }
    char *buffers[kLevels] = {project, mission, experiment, instrument, virt};
    return PutNames(g_hierarchyCache.names, buffers, "dbHierarchyNames", key);
}

int SQL_dbGetHierarchyNames(uint32_t key, char *project, char *mission, char *experiment,
                            char *instrument, char *virt) {
    DbSourceNames names;
    if (SQL_dbSourceNames(key, names) != 1)
        return 0;
    char *buffers[kLevels] = {project, mission, experiment, instrument, virt};
    return PutNames(names, buffers, "dbGetHierarchyNames", key);
}

int SQL_dbSourceNames(uint32_t key, DbSourceNames &names) {
    return key != 0 && FetchNames(key, names) == 1 ? 1 : 0;
}

const char *SQL_dbVirtualName(uint32_t key) {
    if (key == 0)
        return "";
    if (key == g_virtualCache.key)
        return g_virtualCache.name.c_str();
    std::string name;
    const bool failed = VirtualNameText(key, name) < 0;
    if (failed) {
        // A failed query falls back to the configuration tree too, but is not cached.
        if (StrHier *node = Nalo_SourceNode(key))
            name = node->name;
    }
    g_virtualCache.key = failed ? 0 : key;
    return g_virtualCache.name.Set(name);
}

int SQL_dbGetVirtualName(uint32_t key, char *buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    std::string name;
    if (VirtualNameText(key, name) != 1 ||
        !Fits(name, static_cast<size_t>(size), kLevels - 1, "dbGetVirtualName", key))
        return 0;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return 1;
}

int SQL_dbGetVirtualNameText(uint32_t key, std::string &name) {
    return VirtualNameText(key, name);
}

const char *dbHierarchyPath(uint32_t key) {
    DbSourceNames names;
    if (FetchNames(key, names) == 1)
        g_pathNames = names;  // no row, or a failed query: the previous names stand
    const DbSourceNames &n = g_pathNames;
    return g_hierarchyPath.Set(n[0] + "/" + n[1] + "/" + n[2] + "/" + n[3] + "/" + n[4]);
}

void SqlLookupResetForTesting() {
    g_hierarchyCache = NameCache();
    g_virtualCache.key = 0;
    g_virtualCache.name.Clear();
    g_pathNames = DbSourceNames();
    g_hierarchyPath.Clear();
}

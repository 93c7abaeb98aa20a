// Parameter files of "name value" lines (PROJECTS.cfg, DB.cfg): read into a table of symbols and
// bound to typed variables through descriptor tables, with an optional name prefix.
#pragma once

#include <cstddef>

struct ConfigFile;  // opaque: the parsed file

// Type codes of a descriptor.
enum ConfigType {
    PC_CHAR = 1,
    PC_SHORT = 2,
    PC_INT = 3,
    PC_FLOAT = 4,
    PC_DOUBLE = 5,
    PC_STRING = 6,        // copied into the caller buffer `value` of `size` bytes, cut to fit
    PC_ALLOC_STRING = 7,  // `value` receives a new char[] copy (free with delete[])
    PC_SHORT_ARRAY = 8,   // `value` is a short** that receives a new short[] (delete[])
    PC_INT_ARRAY = 9,
    PC_FLOAT_ARRAY = 10,
    PC_DOUBLE_ARRAY = 11,
    PC_STRING_LIST = 13,  // `value` receives a new char*[] of new char[] strings (FreeConfigList)
};

// One descriptor; a table ends with an entry whose name is null.
struct ConfigParam {
    const char *name;
    int type;
    void *value;      // see ConfigType
    int flag;         // 2 required, 1 or 0 optional, negative skip; positive flags negated on bind
    int count;        // elements bound (array and list types)
    size_t size = 0;  // capacity of the caller buffer for PC_STRING
};

ConfigFile *open_config(const char *path, int preprocess);
void close_config(ConfigFile *file);
void reset_config(ConfigFile *file);
int parse_config(ConfigFile *file, const char *prefix, ConfigParam *table);

// Frees a list bound by PC_STRING_LIST (count strings and the array).
void FreeConfigList(char **list, int count);

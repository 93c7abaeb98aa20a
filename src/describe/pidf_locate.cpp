// Where a PIDF is found: the SCF directory under the home directory (a copy named after the
// virtual instrument, then the project tree), else the source's configured "PidfPath"
// directory, brought on line through promotion when the file is not there.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "catalogue/catalogue.h"
#include "config/config.h"
#include "describe/pidf.h"
#include "promote/promote_api.h"

namespace {

// Writes the formatted path into path (size bytes). False when it does not fit: a cut path
// names some other file and is never tried.
bool FormatPath(char *path, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

bool FormatPath(char *path, size_t size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(path, size, format, args);
    va_end(args);
    return n >= 0 && static_cast<size_t>(n) < size;
}

bool Exists(const char *path) {
    return access(path, F_OK) == 0;
}

}  // namespace

const char *FindPidfPath(uint32_t data_key) {
    return dbCfgGetPath(data_key, "PidfPath");
}

int MkOnLine(uint32_t data_key, const char *path) {
    if (path && Exists(path))
        return 1;
    return PromotePidfFile(data_key);
}

int FindPidf(uint32_t data_key, const char *name, char *path, size_t size) {
    if (!path || size == 0 || !name)
        return -1;
    path[0] = '\0';
    // Without a home directory the two home candidates cannot be built and are skipped.
    const char *home = GetHomeDir();
    if (home && *home) {
        if (FormatPath(path, size, "%s/SCF/%s.pidf.v2", home, name) && Exists(path))
            return 1;
        DbSourceNames names;  // whole: they go into the path
        if (dbGetSourceNames(data_key, names) != 1) {
            std::printf("ERROR - can not use this data key!\n");
            return -1;
        }
        if (FormatPath(path, size, "%s/SCF/%s/%s/%s/%s/%s.pidf.v2", home, names[0].c_str(),
                       names[1].c_str(), names[2].c_str(), names[3].c_str(), names[4].c_str()) &&
            Exists(path))
            return 1;
    }
    const char *dir = FindPidfPath(data_key);
    if (!dir)
        return -1;
    if (!FormatPath(path, size, "%s/%s.pidf.v2", dir, name)) {
        std::printf("%s : path too long.\n", path);
        return -1;
    }
    if (MkOnLine(data_key, path))
        return 1;
    std::printf("%s : Is off-line, and can't be promoted.\n", path);
    return -1;
}

// The configuration's process-wide state, shared by its source files: the quarn.cfg environment
// table, the project tree and the static result buffers of the look-ups.
#pragma once

#include <cstdarg>
#include <string>
#include <utility>
#include <vector>

#include "util/linklist.h"
#include "util/strhier.h"

namespace pallasite::config_detail {

constexpr size_t kQuarnCfgMaxEntries = 20;

struct ConfigState {
    ConfigState();
    ~ConfigState();  // frees the project tree at process end
    ConfigState(const ConfigState &) = delete;
    ConfigState &operator=(const ConfigState &) = delete;

    // quarn.cfg entries in file order; reserved up front so that the texts GetEnv hands out
    // never move while the table is filled.
    std::vector<std::pair<std::string, std::string>> environment;
    LinkList *projects = nullptr;  // top-level StrHier nodes; null until CfgInit
    int ncp = 0;                   // "NCP" of DB.cfg when above 1; read by nothing else

    // Static result buffers: each call of the operation overwrites its own.
    std::string foundFile;     // CfgFindFile
    std::string tempDir;       // TempDir
    std::string userName;      // GetUserName
    std::string passwordHome;  // GetHomeDir from the password entry (changed only when it differs)
    std::string getPath;       // CfgGetPath
    std::string path;          // CfgPath
    std::string databasePath;  // CfgDatabasePath

    void FreeProjects();
};

ConfigState &State();

// Puts a text into a result buffer in place: a text handed out earlier keeps its storage and
// reads as the new result (moving a string in would free that storage instead).
inline const char *Overwrite(std::string &buffer, const std::string &text) {
    // Room for any path the system forms, so that a pointer handed out earlier stays in place.
    constexpr size_t kResultRoom = 4096;
    if (buffer.capacity() < kResultRoom)
        buffer.reserve(kResultRoom);
    buffer.assign(text.data(), text.size());
    return buffer.c_str();
}

// Walks from a list of top-level nodes by the names of a variadic call, ended by a null; null as
// soon as one is not found. More than five names find nothing: the tree has five levels.
StrHier *WalkByNameArgs(LinkList *list, va_list args);
constexpr size_t kTreeLevels = 5;

// Stops the process like a failed assertion when the project tree is not loaded (active in
// every build type: callers rely on it).
void RequireProjects(const char *function);

}  // namespace pallasite::config_detail

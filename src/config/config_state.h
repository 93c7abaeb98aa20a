// The configuration's process-wide state, shared by its source files: the quarn.cfg environment
// table, the project tree and the static result buffers of the look-ups.
#pragma once

#include <cstdarg>
#include <string>
#include <utility>
#include <vector>

#include "util/linklist.h"
#include "util/result_text.h"
#include "util/strhier.h"

namespace pallasite::config_detail {

using pallasite::ResultText;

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

    // Static result buffers: each call of the operation overwrites its own; texts handed out
    // earlier stay readable.
    ResultText foundFile;     // CfgFindFile
    ResultText tempDir;       // TempDir
    ResultText userName;      // GetUserName
    ResultText passwordHome;  // GetHomeDir from the password entry (changed only when it differs)
    ResultText getPath;       // CfgGetPath
    ResultText path;          // CfgPath
    ResultText databasePath;  // CfgDatabasePath

    void FreeProjects();
};

ConfigState &State();

// Walks from a list of top-level nodes by the names of a variadic call, ended by a null; null as
// soon as one is not found. More than five names find nothing: the tree has five levels.
StrHier *WalkByNameArgs(LinkList *list, va_list args);
constexpr size_t kTreeLevels = 5;

// Stops the process like a failed assertion when the project tree is not loaded (active in
// every build type: callers rely on it).
void RequireProjects(const char *function);

}  // namespace pallasite::config_detail

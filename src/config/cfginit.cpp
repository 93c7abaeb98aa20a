// Configuration start-up: locating the configuration files, the quarn.cfg environment table,
// the one-time load of the project tree and its items, and environment-derived values.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_state.h"
#include "config/config_testing.h"

namespace pallasite::config_detail {

namespace {
constexpr size_t kPathMax = 255;      // CfgFindFile and TempDir results are cut here
constexpr size_t kUserNameMax = 31;   // GetUserName results are cut here
constexpr int kQuarnLineSize = 1024;  // a longer quarn.cfg line is read as several lines

// Returns a copy of the text of at most max bytes.
std::string Cut(std::string text, size_t max) {
    if (text.size() > max)
        text.resize(max);
    return text;
}

// The password entry of a user id, read into owned storage (getpwuid's static entry would be
// overwritten by the next look-up).
struct PasswordEntry {
    std::string name;
    std::string home;
};

// The buffer starts at the sysconf hint, or 4096 bytes when there is none. It doubles on ERANGE
// until it reaches 1 MiB; an ERANGE at that size ends in nullopt, like a missing entry.
std::optional<PasswordEntry> LookUpPassword(uid_t uid) {
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 4096);
    for (;;) {
        passwd entry{};
        passwd *result = nullptr;
        int rc = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || !result)
            return std::nullopt;
        // A null name or home in the entry becomes an empty string.
        return PasswordEntry{result->pw_name ? result->pw_name : "",
                             result->pw_dir ? result->pw_dir : ""};
    }
}
}  // namespace

// GetEnv hands out c_str pointers into the table's strings. Reserving the cap that ReadQuarnCfg
// never exceeds keeps emplace_back from reallocating and moving them.
ConfigState::ConfigState() {
    environment.reserve(kQuarnCfgMaxEntries);
}

ConfigState::~ConfigState() {
    FreeProjects();
}

void ConfigState::FreeProjects() {
    StrHierFreeList(projects);
    // Nulling the pointer lets CfgInit load the tree again and makes RequireProjects stop the
    // process.
    projects = nullptr;
}

// A function-local static is built on first use, so every function reaches the same state without
// an order of static initialization.
ConfigState &State() {
    static ConfigState state;
    return state;
}

// Guard for functions that need the project tree. It returns when the tree is loaded and otherwise
// aborts.
void RequireProjects(const char *function) {
    if (State().projects)
        return;
    // Same report as a failed assert(), which NDEBUG builds would drop.
    std::fprintf(stderr, "%s: %s:%d: %s: Assertion `%s' failed.\n", program_invocation_short_name,
                 __FILE__, __LINE__, function, "Projects != ((void *)0)");
    std::fflush(stderr);
    std::abort();
}

}  // namespace pallasite::config_detail

using namespace pallasite::config_detail;

namespace {
// Puts a candidate path, cut at 255 characters, into CfgFindFile's buffer: the buffer's text when
// the process may read that file, else null.
const char *ReadableCandidate(const std::string &candidate) {
    // Every candidate overwrites the same buffer, so a pointer from an earlier CfgFindFile call
    // changes on the next call. This is why CfgInit copies each result into a std::string.
    const char *path = State().foundFile.Set(Cut(candidate, kPathMax));
    return access(path, R_OK) == 0 ? path : nullptr;
}
}  // namespace

// Looks only at the process environment, not the quarn.cfg table. With QUARN_CONFIG=/etc/q
// unreadable and QUARN_HOME=/opt/q, it tries /etc/q/file and then /opt/q/config/file.
const char *CfgFindFile(const char *file) {
    if (!file)
        return nullptr;
    if (const char *config = std::getenv("QUARN_CONFIG")) {
        if (const char *found = ReadableCandidate(std::string(config) + "/" + file))
            return found;
        std::fprintf(stderr, "Defaulting to $QUARN_HOME for %s.\n", file);
    }
    if (const char *home = std::getenv("QUARN_HOME"))
        return ReadableCandidate(std::string(home) + "/config/" + file);
    return nullptr;
}

// Runs only while the table is empty. A call that loaded nothing leaves the next call free to read
// again.
void ReadQuarnCfg(const char *path) {
    auto &table = State().environment;
    if (!table.empty())
        return;
    const size_t max = kQuarnCfgMaxEntries;
    bool sawConfigKey = false;
    FILE *in = path ? std::fopen(path, "r") : nullptr;
    if (in) {
        char line[kQuarnLineSize];
        // fgets keeps the newline. The value lies between the first quote after '=' and the last
        // quote of the line, so the newline is excluded, and A="x"y" yields x"y. The key is all
        // text before '=', blanks included. A blank line has no '=' and is reported.
        while (table.size() < max && std::fgets(line, sizeof line, in)) {
            const char *equal = std::strchr(line, '=');
            if (!equal) {
                std::fprintf(stderr, "Error reading quarn.cfg file - No equal sign!\n");
                continue;
            }
            std::string key(line, static_cast<size_t>(equal - line));
            // The key counts as seen even when its line is then refused for a missing quote, so no
            // default QUARN_CONFIG is added in that case.
            if (key == "QUARN_CONFIG")
                sawConfigKey = true;
            const char *first = std::strchr(equal + 1, '"');
            if (!first) {
                std::fprintf(stderr, "Error reading quarn.cfg file - no leading quote!\n");
                continue;
            }
            const char *last = std::strrchr(first + 1, '"');
            if (!last) {
                std::fprintf(stderr, "Error reading quarn.cfg file - no trailing quote!\n");
                continue;
            }
            table.emplace_back(std::move(key), std::string(first + 1, last));
        }
        std::fclose(in);
    }
    // The default QUARN_CONFIG entry needs a QUARN_HOME and a free slot in the table.
    if (!sawConfigKey && table.size() < max) {
        // Uses GetEnv, so a QUARN_HOME read from quarn.cfg also yields the default.
        if (const char *home = GetEnv("QUARN_HOME")) {
            std::string value = std::string(home) + "/config";
            table.emplace_back("QUARN_CONFIG", std::move(value));
        }
    }
}

// The process environment wins over the table, and the first table entry wins among duplicate
// keys. Table pointers stay valid until FreeQuarnCfg or a reset clears the table.
const char *GetEnv(const char *name) {
    if (!name)
        return nullptr;
    if (const char *value = std::getenv(name))
        return value;
    for (const auto &[key, value] : State().environment)
        if (key == name)
            return value.c_str();
    return nullptr;
}

// Returns the number of entries dropped. Afterwards ReadQuarnCfg reads the file again.
int FreeQuarnCfg() {
    auto &table = State().environment;
    int count = static_cast<int>(table.size());
    table.clear();
    return count;
}

// A TEMP that is set but empty gives an empty path rather than "/tmp".
const char *TempDir() {
    const char *temp = std::getenv("TEMP");
    return State().tempDir.Set(Cut(temp ? temp : "/tmp", kPathMax));
}

const char *GetUserName() {
    std::string name;
    if (const char *user = std::getenv("USER")) {
        name = user;
    } else if (auto entry = LookUpPassword(geteuid())) {
        name = entry->name;
    } else {
        name = "unknown";
    }
    return State().userName.Set(Cut(name, kUserNameMax));
}

const char *GetHomeDir() {
    if (const char *home = std::getenv("HOME"))
        return home;
    auto entry = LookUpPassword(getuid());
    if (!entry)
        return nullptr;
    ResultText &kept = State().passwordHome;
    // Set is called only when the home differs from the kept text, so repeated calls for the same
    // entry leave the kept buffer untouched.
    if (entry->home != kept.c_str())
        kept.Set(entry->home);
    return kept.c_str();
}

std::optional<std::string> EnvPrefixPath(const char *variable, const char *path) {
    const char *value = GetEnv(variable);
    if (!value) {
        std::fprintf(stderr, "%s not found in environment!\n", variable ? variable : "(null)");
        return std::nullopt;
    }
    // With X=/a, path "b" gives "/a/b". A null path leaves a trailing "/".
    return std::string(value) + "/" + (path ? path : "");
}

// An unset variable gives the text alone, with no separator and no message.
std::string EnvPrefixString(const char *variable, const char *text) {
    const char *value = GetEnv(variable);
    std::string result = value ? value : "";
    if (text)
        result += text;
    return result;
}

FILE *EnvOpenInPath(const char *variable, const char *file, const char *mode) {
    const char *value = GetEnv(variable);
    if (!value || !file || !mode)
        return nullptr;
    std::string list = value;  // the variable's value stays unchanged
    size_t pos = 0;
    // Walks the colon-separated list and returns the first candidate that opens. Empty elements
    // are skipped: "/a::/b" tries /a/file and then /b/file. After the last element, pos passes
    // size() and ends the loop.
    while (pos <= list.size()) {
        size_t end = list.find(':', pos);
        if (end == std::string::npos)
            end = list.size();
        if (end > pos) {
            std::string candidate = list.substr(pos, end - pos) + "/" + file;
            if (FILE *stream = std::fopen(candidate.c_str(), mode))
                return stream;
        }
        pos = end + 1;
    }
    return nullptr;
}

LinkList *CfgGetProjects() {
    return State().projects;
}

void CfgInit() {
    auto &state = State();
    if (state.projects)
        return;

    if (const char *quarn = CfgFindFile("quarn.cfg"))
        ReadQuarnCfg(std::string(quarn).c_str());

    const char *projects = CfgFindFile("PROJECTS.cfg");
    if (!projects) {
        std::fprintf(stderr, "Cannot read PROJECTS configuration [NULL]\nIs QUARN_HOME set?\n");
        std::exit(2);
    }
    // The path is copied away from CfgFindFile's shared buffer before parsing and for the error
    // report.
    const std::string projectsPath = projects;
    state.projects = P_Config(projectsPath.c_str());
    if (!state.projects) {
        // Without a project list every later look-up would stop the process: the file is as
        // unusable as one that cannot be opened.
        std::fprintf(stderr, "...No projects listed (\"Strings\") in %s\n", projectsPath.c_str());
        std::exit(3);
    }

    const char *db = CfgFindFile("DB.cfg");
    if (!db) {
        std::fprintf(stderr, "Cannot read DB configuration [%s]\n", "NULL");
        std::exit(2);
    }
    DB_Config(std::string(db).c_str(), state.projects);
}

// Returns every piece of state to its start, so CfgInit and ReadQuarnCfg load anew and no text
// from the previous run is kept.
void CfgResetForTesting() {
    auto &state = State();
    state.FreeProjects();
    state.environment.clear();
    state.ncp = 0;
    state.foundFile.Clear();
    state.tempDir.Clear();
    state.userName.Clear();
    state.passwordHome.Clear();
    state.getPath.Clear();
    state.path.Clear();
    state.databasePath.Clear();
}

// The process-wide PIDF cache: one entry per data key, holding the file's values under dotted
// keys. An entry is filled on the first look-up of its data key and refilled when its file's
// modification time differs from the one recorded when it was parsed.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "describe/desc_language.h"
#include "describe/pidf.h"
#include "describe/pidf_internal.h"
#include "describe/pidf_testing.h"

namespace {

struct PidfEntry {
    std::string path;
    uint32_t data_key = 0;
    // Key to its values in order (array elements in element order, added values after them);
    // unfilled array slots are kept as a count.
    std::map<std::string, DescValueList> keys;
    int32_t state = PIDF_TO_PARSE;
    std::string name;  // at most 33 characters
    bool has_time = false;
    struct timespec mtime = {};
};

struct PidfCache {
    std::mutex mutex;
    std::vector<std::unique_ptr<PidfEntry>> entries;
    int current = -1;
    std::string current_path;  // path of the entry of the last look-up
    DescErrorReporter reporter{DescDialect::Pidf()};
    int file_checks = 0;  // examinations of a loaded entry's file, for tests
};

PidfCache &Cache() {
    static PidfCache cache;
    return cache;
}

std::once_flag g_exit_handler;

bool SameTime(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void PrintSystemError(const std::string &what, int error) {
    std::fprintf(stderr, "%s: %s\n", what.c_str(), std::strerror(error));
}

void Walk(const DescNode &node, const std::string &prefix,
          std::map<std::string, DescValueList> *keys) {
    if (node.type == DescType::Struct || node.type == DescType::Block) {
        std::string inner = prefix + "." + node.name;
        for (const auto &member : node.members)
            Walk(*member, inner, keys);
        return;
    }
    if (node.values.empty())
        return;  // a CHAR array keeps no values: no key
    (*keys)[prefix + "." + node.name].Append(node.values);
}

// Flattens the tree: the block's name is the first part of every key.
void Flatten(const DescNode &root, std::map<std::string, DescValueList> *keys) {
    for (const auto &member : root.members)
        Walk(*member, root.name, keys);
}

// Reads and parses the entry's file into its key map; records the file's modification time
// first, so that any later change is seen. 1, or -1 when the file cannot be read.
int ParseLocked(PidfCache &cache, PidfEntry &entry) {
    entry.keys.clear();
    // Regular files only: a FIFO or device at the path would hold the PIDF mutex for ever.
    bool not_regular = false;
    FILE *stream = OpenRegularFile(entry.path.c_str(), &not_regular);
    if (!stream) {
        if (not_regular)
            std::fprintf(stderr, "ParsePidf: ERROR - opening PIDF %s: not a regular file\n",
                         entry.path.c_str());
        else
            PrintSystemError("ParsePidf: ERROR - opening PIDF " + entry.path, errno);
        return -1;
    }
    struct stat st;
    if (fstat(fileno(stream), &st) == 0) {
        entry.mtime = st.st_mtim;
        entry.has_time = true;
    } else {
        entry.has_time = false;
    }
    std::string text;
    if (!ReadDescStream(stream, &text)) {
        PrintSystemError("ParsePidf: ERROR - opening PIDF " + entry.path, errno);
        std::fclose(stream);
        return -1;
    }
    if (std::fclose(stream) != 0)
        PrintSystemError("ParsePidf: ERROR - closing PIDF", errno);
    std::unique_ptr<DescNode> root =
        ParseDescBuffer(text, entry.path, DescDialect::Pidf(), cache.reporter);
    if (root)
        Flatten(*root, &entry.keys);
    return 1;
}

// True when the loaded entry's file is no longer the one that was parsed.
bool FileChanged(PidfCache &cache, PidfEntry &entry) {
    ++cache.file_checks;
    struct stat st;
    if (stat(entry.path.c_str(), &st) != 0)
        return true;
    if (!entry.has_time) {
        entry.mtime = st.st_mtim;
        entry.has_time = true;
        return false;
    }
    return !SameTime(entry.mtime, st.st_mtim);
}

int IntroLocked(PidfCache &cache, uint32_t data_key) {
    int index = 0;
    const int count = static_cast<int>(cache.entries.size());
    while (index < count && cache.entries[index]->data_key != data_key)
        ++index;
    cache.current = index;
    int result = index;
    if (index < count) {
        PidfEntry &entry = *cache.entries[index];
        if (entry.state == PIDF_LOADED && FileChanged(cache, entry)) {
            entry.keys.clear();
            entry.state = PIDF_TO_PARSE;
        }
    } else {
        auto entry = std::make_unique<PidfEntry>();
        entry->data_key = data_key;
        // The name goes into file paths, so it is taken whole, however long.
        std::string name;
        char path[kPidfPathSize] = {};
        int found = -1;
        if (dbGetVirtualNameText(data_key, name) == 1) {
            found = FindPidf(data_key, name.c_str(), path, sizeof path);
        } else {
            // Without a name no candidate can be built; the entry is failed from the start.
            name.clear();
            std::printf("ERROR - can not use this data key!\n");
        }
        entry->name = name;
        entry->path = path;
        if (found != 1) {
            entry->state = PIDF_FAILED;
            result = PIDF_NO_FILE;
        }
        cache.entries.push_back(std::move(entry));
    }
    PidfEntry &entry = *cache.entries[index];
    cache.current_path = entry.path;
    if (entry.state == PIDF_TO_PARSE) {
        if (ParseLocked(cache, entry) == -1) {
            entry.state = PIDF_FAILED;
            result = PIDF_NO_FILE;
        } else {
            entry.state = PIDF_LOADED;
            result = index;
        }
    }
    return result;
}

void RegisterExitHandler() {
    std::call_once(g_exit_handler, [] {
        Cache();  // built before the handler is registered, so it outlives the handler
        std::atexit(FreeAllPidf);
    });
}

// The entry found by the first successful look-up of the question open on this thread.
struct PinnedEntry {
    int depth = 0;  // open QueryScopes
    bool valid = false;
    uint32_t data_key = 0;
    int index = -1;
    std::string name;
};

thread_local PinnedEntry t_pinned;

PidfEntry *EntryAt(PidfCache &cache, int index) {
    if (index < 0 || index >= static_cast<int>(cache.entries.size()))
        return nullptr;
    return cache.entries[index].get();
}

}  // namespace

int IntroPIDF(uint32_t data_key, const char **name) {
    RegisterExitHandler();
    PidfCache &cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    int result = IntroLocked(cache, data_key);
    if (name)
        *name = cache.entries[cache.current]->name.c_str();
    return result;
}

int ParsePidf(const char *path) {
    PidfCache &cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    PidfEntry *entry = EntryAt(cache, cache.current);
    if (!entry || !path)
        return -1;
    entry->path = path;
    cache.current_path = entry->path;
    return ParseLocked(cache, *entry);
}

PidfValue *FindPidfValues(int index, const char *key, PidfValue **list) {
    PidfCache &cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    PidfEntry *entry = EntryAt(cache, index);
    if (!entry || !key || !list)
        return nullptr;
    auto found = entry->keys.find(key);
    if (found == entry->keys.end() || found->second.size() > pidf_detail::kMaxListLength)
        return nullptr;
    PidfValue **tail = list;
    while (*tail)
        tail = &(*tail)->next;
    for (const DescValue &value : found->second) {
        auto *node = new PidfValue{};
        node->kind = static_cast<int32_t>(value.kind);
        switch (value.kind) {
            case DescValueKind::String:
                node->value.text = value.text.c_str();
                break;
            case DescValueKind::Char:
                node->value.c = static_cast<char>(value.word);
                break;
            default:
                node->value.i = value.AsInt();
                break;
        }
        *tail = node;
        tail = &node->next;
    }
    return *list;
}

void FreePidfValues(PidfValue **list) {
    if (!list)
        return;
    while (*list) {
        PidfValue *next = (*list)->next;
        delete *list;
        *list = next;
    }
}

int SetPidfValue(uint32_t data_key, const char *field, int32_t value) {
    if (!field)
        return PIDF_UNKNOWN_ITEM;
    return pidf_detail::AddInts(data_key, field, {value});
}

void ClearPidfEntry(int index) {
    PidfCache &cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!EntryAt(cache, index))
        return;
    cache.entries.erase(cache.entries.begin() + index);
    if (cache.current == index)
        cache.current = -1;
    else if (cache.current > index)
        --cache.current;
}

void FreeAllPidf() {
    PidfCache &cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    while (!cache.entries.empty())
        cache.entries.pop_back();
    cache.current = -1;
}

const char *CurrentPidfPath() {
    return Cache().current_path.c_str();
}

void PidfResetForTesting() {
    PidfCache &cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.entries.clear();
    cache.current = -1;
    cache.current_path.clear();
    cache.reporter.Reset();
    cache.file_checks = 0;
}

int PidfFileChecksForTesting() {
    PidfCache &cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return cache.file_checks;
}

int PidfEntryCountForTesting() {
    PidfCache &cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return static_cast<int>(cache.entries.size());
}

int PidfEntryStateForTesting(int index) {
    PidfCache &cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    PidfEntry *entry = EntryAt(cache, index);
    return entry ? entry->state : -1;
}

namespace pidf_detail {

QueryScope::QueryScope() {
    ++t_pinned.depth;
}

QueryScope::~QueryScope() {
    if (--t_pinned.depth == 0)
        t_pinned = PinnedEntry{};
}

int Intro(uint32_t data_key, std::string *name) {
    PinnedEntry &pin = t_pinned;
    if (pin.valid && pin.data_key == data_key) {
        if (name)
            *name = pin.name;
        return pin.index;
    }
    const char *entry_name = nullptr;
    int result = IntroPIDF(data_key, &entry_name);
    std::string found = entry_name ? entry_name : "";
    // Only an entry that was found is kept: a failed first look-up is answered by later reads
    // as the cache answers them (the entry then exists and its items are missing).
    if (pin.depth > 0 && result >= 0) {
        pin.valid = true;
        pin.data_key = data_key;
        pin.index = result;
        pin.name = found;
    }
    if (name)
        *name = std::move(found);
    return result;
}

bool Lookup(int index, const std::string &key, DescValueList *values) {
    PidfCache &cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    *values = DescValueList();
    PidfEntry *entry = EntryAt(cache, index);
    if (!entry)
        return false;
    auto found = entry->keys.find(key);
    if (found != entry->keys.end())
        *values = found->second;
    return !values->empty();
}

int AddInts(uint32_t data_key, const std::string &field, const std::vector<int32_t> &values) {
    std::string name;
    int index = Intro(data_key, &name);
    if (index < 0)
        return index;
    PidfCache &cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    PidfEntry *entry = EntryAt(cache, index);
    if (!entry || entry->data_key != data_key)
        return PIDF_NO_FILE;
    DescValueList &list = entry->keys["v2_" + name + "." + field];
    for (int32_t value : values)
        list.push_back(DescValue::Int(value));
    return 1;
}

}  // namespace pidf_detail

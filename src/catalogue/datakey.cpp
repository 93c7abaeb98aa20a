// Data keys packed from tree positions, the configuration-tree walks between names, numbers and
// keys, and the look-ups made through a key whatever the back end.
#include "catalogue/datakey.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue/backend.h"
#include "catalogue/catalogue.h"
#include "config/config.h"
#include "util/result_text.h"

namespace {

constexpr int kLevels = 5;
// Largest position that each field holds, top level first.
constexpr uint16_t kFieldMax[kLevels] = {511, 15, 63, 63, 127};
constexpr int kLevelCode[kLevels] = {SERVER_BAD_PROJECT, SERVER_BAD_MISSION, SERVER_BAD_EXPERIMENT,
                                     SERVER_BAD_INSTRUMENT, SERVER_BAD_VIRTUAL};
constexpr size_t kNaloErrorSize = 125;

char g_naloError[kNaloErrorSize] = "";
pallasite::ResultText g_naloVirtualName;
pallasite::ResultText g_naloHierarchyPath;

// Node of the first `depth` names, walked one level further than the previous call.
StrHier *NodeByNames(const char *const names[kLevels], int depth) {
    LinkList *projects = CfgGetProjects();
    return projects ? SourceByNames(projects, names, static_cast<size_t>(depth)) : nullptr;
}

StrHier *NodeByNumbers(const uint16_t numbers[kLevels], int depth) {
    LinkList *projects = CfgGetProjects();
    if (!projects)
        return nullptr;
    int n[kLevels];
    for (int i = 0; i < kLevels; ++i)
        n[i] = numbers[i];
    return SourceByNumbers(projects, n, static_cast<size_t>(depth));
}

// The walk by names: 0 with the five node numbers, or the code of the first missing level.
int WalkNames(const char *const names[kLevels], uint16_t numbers[kLevels]) {
    for (int level = 0; level < kLevels; ++level) {
        StrHier *node = names[level] ? NodeByNames(names, level + 1) : nullptr;
        // A position beyond 16 bits would wrap to another sibling's number.
        if (!node || node->number < 1 || node->number > 0xFFFF)
            return kLevelCode[level];
        numbers[level] = static_cast<uint16_t>(node->number);
    }
    return 0;
}

void SetNaloCodeError(int code) {
    char text[64];
    NaloSetError(server_err_str(code, text));
}

// The tree nodes of the five positions, top first: 1, or the code of the first missing level
// (the nodes above it are set). The own store's error text names that level.
int NodesOfNumbers(const uint16_t numbers[kLevels], StrHier *nodes[kLevels]) {
    for (int level = 0; level < kLevels; ++level) {
        // A 0 would end the walk early and answer the level above.
        nodes[level] = numbers[level] ? NodeByNumbers(numbers, level + 1) : nullptr;
        if (!nodes[level]) {
            SetNaloCodeError(kLevelCode[level]);
            return kLevelCode[level];
        }
    }
    return 1;
}

int NodesOfKey(uint32_t key, StrHier *nodes[kLevels]) {
    uint16_t n[kLevels];
    DataKeyDecode(key, &n[0], &n[1], &n[2], &n[3], &n[4]);
    return NodesOfNumbers(n, nodes);
}

// Copies the name of a level into a caller's buffer of `size` bytes. A name that does not fit is
// refused, never cut (a cut name names another source or none): false, nothing written, and the
// own store's error text says why.
bool PutName(char *buffer, size_t size, const std::string &name, int level) {
    if (!buffer || name.size() >= size) {
        char code[64];
        char text[kNaloErrorSize];
        std::snprintf(text, sizeof text, "%s Its name is longer than %zu characters.",
                      server_err_str(kLevelCode[level], code), size ? size - 1 : 0);
        NaloSetError(text);
        return false;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return true;
}

// An item of the source's node: its value, or with `path` its completed path; null when the
// node, the configuration tree or the item are missing.
const char *ItemOfNode(StrHier *node, const char *item, int index, bool path) {
    if (!node || !CfgGetProjects())
        return nullptr;
    return path ? CfgGetPathAt(node, item) : CfgItem(node, item, index);
}

}  // namespace

// The source's node in the configuration tree, walked by the decoded positions: the node that
// the key names, whatever its names hold.
StrHier *Nalo_SourceNode(uint32_t key) {
    StrHier *nodes[kLevels] = {};
    return NodesOfKey(key, nodes) == 1 ? nodes[kLevels - 1] : nullptr;
}

// ---- packing ----

int DataKeyEncode(uint16_t project, uint16_t mission, uint16_t experiment, uint16_t instrument,
                  uint16_t virt, uint32_t *key) {
    const uint16_t numbers[kLevels] = {project, mission, experiment, instrument, virt};
    if (key)
        *key = 0;
    for (int level = 0; level < kLevels; ++level) {
        // A position outside its field would pack into a neighbour's bits: another source.
        if (numbers[level] == 0 || numbers[level] > kFieldMax[level])
            return kLevelCode[level];
    }
    uint32_t packed = project;
    packed = packed * 16 + mission;
    packed = packed * 64 + experiment;
    packed = packed * 64 + instrument;
    packed = packed * 128 + virt;
    if (key)
        *key = packed;
    return 1;
}

void DataKeyDecode(uint32_t key, uint16_t *project, uint16_t *mission, uint16_t *experiment,
                   uint16_t *instrument, uint16_t *virt) {
    *project = static_cast<uint16_t>(key >> 23);
    *mission = static_cast<uint16_t>((key >> 19) & 0xF);
    *experiment = static_cast<uint16_t>((key >> 13) & 0x3F);
    *instrument = static_cast<uint16_t>((key >> 7) & 0x3F);
    *virt = static_cast<uint16_t>(key & 0x7F);
}

char *server_err_str(int code, char *buffer) {
    const char *text;
    switch (code) {
        case SERVER_BAD_PROJECT:
            text = "server: Invalid project!";
            break;
        case SERVER_BAD_MISSION:
            text = "server: Invalid mission!";
            break;
        case SERVER_BAD_EXPERIMENT:
            text = "server: Invalid experiment!";
            break;
        case SERVER_BAD_INSTRUMENT:
            text = "server: Invalid instrument!";
            break;
        case SERVER_BAD_VIRTUAL:
            text = "server: Invalid virtual instrument!";
            break;
        default:
            text = "server: Unknown error!";
            break;
    }
    std::strcpy(buffer, text);
    return buffer;
}

// ---- configuration-tree walks ----

int nalo_get_data_key(const char *project, const char *mission, const char *experiment,
                      const char *instrument, const char *virt, uint32_t *key) {
    const char *names[kLevels] = {project, mission, experiment, instrument, virt};
    uint16_t n[kLevels] = {};
    if (key)
        *key = 0;
    int code = WalkNames(names, n);
    if (code != 0)
        return code;
    return DataKeyEncode(n[0], n[1], n[2], n[3], n[4], key);
}

int DataKeyNames(uint16_t project, uint16_t mission, uint16_t experiment, uint16_t instrument,
                 uint16_t virt, char *projectName, char *missionName, char *experimentName,
                 char *instrumentName, char *virtName) {
    const uint16_t numbers[kLevels] = {project, mission, experiment, instrument, virt};
    char *buffers[kLevels] = {projectName, missionName, experimentName, instrumentName, virtName};
    StrHier *nodes[kLevels] = {};
    const int found = NodesOfNumbers(numbers, nodes);
    for (int level = 0; level < kLevels && nodes[level]; ++level) {
        if (!PutName(buffers[level], level == 4 ? kDbVirtualNameSize : kDbNameSize,
                     nodes[level]->name, level))
            return kLevelCode[level];
    }
    return found;
}

int DataKeyNumbers(const char *project, const char *mission, const char *experiment,
                   const char *instrument, const char *virt, uint16_t *projectNum,
                   uint16_t *missionNum, uint16_t *experimentNum, uint16_t *instrumentNum,
                   uint16_t *virtNum) {
    const char *names[kLevels] = {project, mission, experiment, instrument, virt};
    uint16_t n[kLevels] = {};
    int code = WalkNames(names, n);
    if (code != 0)
        return code;
    *projectNum = n[0];
    *missionNum = n[1];
    *experimentNum = n[2];
    *instrumentNum = n[3];
    *virtNum = n[4];
    return 0;
}

// ---- the own store's look-ups ----

uint32_t Nalo_dbKeyFromNames(const char *project, const char *mission, const char *experiment,
                             const char *instrument, const char *virt) {
    uint32_t key = 0;
    int code = nalo_get_data_key(project, mission, experiment, instrument, virt, &key);
    if (code != 1) {
        SetNaloCodeError(code);
        return 0;
    }
    return key;
}

int Nalo_dbGetHierarchyNames(uint32_t key, char *project, char *mission, char *experiment,
                             char *instrument, char *virt) {
    uint16_t n[kLevels];
    DataKeyDecode(key, &n[0], &n[1], &n[2], &n[3], &n[4]);
    return DataKeyNames(n[0], n[1], n[2], n[3], n[4], project, mission, experiment, instrument,
                        virt) == 1
               ? 1
               : 0;
}

int Nalo_dbSourceNames(uint32_t key, DbSourceNames &names) {
    StrHier *nodes[kLevels] = {};
    if (NodesOfKey(key, nodes) != 1)
        return 0;
    for (int level = 0; level < kLevels; ++level)
        names[level] = nodes[level]->name;
    return 1;
}

const char *Nalo_dbVirtualName(uint32_t key) {
    // A key that does not decode leaves the text as it was.
    if (StrHier *node = Nalo_SourceNode(key))
        return g_naloVirtualName.Set(node->name);
    return g_naloVirtualName.c_str();
}

int Nalo_dbGetVirtualName(uint32_t key, char *buffer, size_t size) {
    StrHier *node = Nalo_SourceNode(key);
    return node && PutName(buffer, size, node->name, kLevels - 1) ? 1 : 0;
}

const char *Nalo_dbHierarchyPath(uint32_t key) {
    DbSourceNames n;
    if (Nalo_dbSourceNames(key, n) != 1)
        return g_naloHierarchyPath.Set("");
    return g_naloHierarchyPath.Set(n[0] + "/" + n[1] + "/" + n[2] + "/" + n[3] + "/" + n[4]);
}

const char *Nalo_dbCfgGetItem(uint32_t key, const char *item, int index) {
    return ItemOfNode(Nalo_SourceNode(key), item, index, false);
}

const char *Nalo_dbCfgGetPath(uint32_t key, const char *item) {
    return ItemOfNode(Nalo_SourceNode(key), item, 0, true);
}

char **Nalo_dbListChildren(const char *const *names) {
    LinkList *level = CfgGetProjects();
    for (int i = 0; names && i < kLevels && names[i]; ++i) {
        auto *node = static_cast<StrHier *>(LinkFind(level, names[i], StrHierCmpName));
        if (!node)
            return nullptr;
        level = node->children;
    }
    int count = LinkCount(level);
    if (count == 0)
        return nullptr;
    char **list = new char *[count + 1];
    int i = 0;
    for (LinkList *item = level; item; item = item->next) {
        const std::string &name = static_cast<StrHier *>(item->data)->name;
        list[i] = new char[name.size() + 1];
        std::memcpy(list[i], name.c_str(), name.size() + 1);
        ++i;
    }
    list[i] = nullptr;
    return list;
}

void Nalo_dbFreeList(char **list) {
    if (!list)
        return;
    for (char **p = list; *p; ++p)
        delete[] * p;
    delete[] list;
}

void NaloSetError(const char *text) {
    dbCopyText(g_naloError, sizeof g_naloError, text);
}

const char *Nalo_dbErrorText() {
    return g_naloError;
}

// ---- through the active back end ----

int dbGetDataKey(const char *project, const char *mission, const char *experiment,
                 const char *instrument, const char *virt, uint32_t *key) {
    uint32_t found = dbKeyFromNames(project, mission, experiment, instrument, virt);
    if (key)
        *key = found;
    return found != 0 ? 1 : SERVER_BAD_VIRTUAL;
}

const char *dbCfgGetItem(uint32_t key, const char *item, int index) {
    return ItemOfNode(dbSourceNode(key), item, index, false);
}

const char *dbCfgGetPath(uint32_t key, const char *item) {
    return ItemOfNode(dbSourceNode(key), item, 0, true);
}

void DataKeyResetForTesting() {
    g_naloError[0] = '\0';
    g_naloVirtualName.Clear();
    g_naloHierarchyPath.Clear();
}

// Per-source configuration items of DB.cfg: item blocks hung on nodes of the project tree,
// looked up at a node and then at its ancestors, and the path items completed with the source's
// names.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_state.h"
#include "config/paramfile.h"

namespace pallasite::config_detail {
namespace {

// Caps a '$' variable name at 61 characters: after "$" and 70 name characters, the first 61 form
// the name and the other 9 stay as text after the replacement.
constexpr size_t kVariableNameMax = 61;  // a longer '$' name is cut here; the rest stays text

// A bound string list, owned.
struct StringList {
    std::vector<std::string> strings;
    // False when nothing was bound: the symbol was missing or held no well-formed quoted string.
    bool present = false;
};

// Moves a bound PC_STRING_LIST into owned strings, frees the bound list and clears value and
// count, so the descriptor can be filled again without leaking or freeing the list twice.
StringList TakeList(ConfigParam &param) {
    StringList list;
    char **strings = static_cast<char **>(param.value);
    list.present = strings != nullptr;
    for (int i = 0; strings && i < param.count; ++i)
        list.strings.emplace_back(strings[i]);
    FreeConfigList(strings, param.count);
    param.value = nullptr;
    param.count = 0;
    return list;
}

bool IsVariableChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// A value that begins with '$' starts with the value of the variable named after it.
std::string ExpandVariable(const std::string &value) {
    if (value.empty() || value[0] != '$')
        return value;
    // Example: for "$ROOT/data" the scan stops at '/', end is 5 and the name is "ROOT"; the result
    // is ROOT's value followed by "/data".
    size_t end = 1;
    while (end < value.size() && end - 1 < kVariableNameMax && IsVariableChar(value[end]))
        ++end;
    // A '$' with no name character after it, as in "$/x", stays as text.
    if (end == 1)
        return value;
    std::string name = value.substr(1, end - 1);
    const char *replacement = GetEnv(name.c_str());
    // An unknown name leaves the whole value, '$' included, unchanged.
    if (!replacement)
        return value;
    return std::string(replacement) + value.substr(end);
}

// The node named by a level path ("P:M:E"; empty pieces skipped), or null.
StrHier *ResolveLevel(const std::string &path, LinkList *projects) {
    StrHier *node = nullptr;
    LinkList *list = projects;
    size_t pos = 0;
    bool any = false;
    // Each ':'-separated piece is searched among the children of the node found for the previous
    // piece, starting at the top-level list, so "P::M" finds M under P; the loop runs once past
    // the last ':' to handle the final piece.
    while (pos <= path.size()) {
        size_t end = path.find(':', pos);
        if (end == std::string::npos)
            end = path.size();
        if (end > pos) {
            any = true;
            node = FindNodeByName(path.substr(pos, end - pos).c_str(), list);
            if (!node)
                return nullptr;
            list = node->children;
        }
        pos = end + 1;
    }
    // A path with no non-empty piece, such as "" or ":", names no node.
    return any ? node : nullptr;
}

// Completes a path value: a final '%' is removed and nothing appended; otherwise a '/' and the
// name of each of the first `levels` levels of the node's path, from the top.
std::string ApplyPathRule(const std::string &value, const StrHier *node, int levels) {
    if (!value.empty() && value.back() == '%')
        return value.substr(0, value.size() - 1);
    std::vector<const StrHier *> path;
    for (const StrHier *n = node; n; n = n->parent)
        path.insert(path.begin(), n);
    std::string result = value;
    // Example: value "/data" at node E under M under P with levels 2 gives "/data/P/M"; more
    // levels than the depth stop at the node's own name.
    for (int i = 0; i < levels && static_cast<size_t>(i) < path.size(); ++i) {
        result += "/";
        result += path[i]->name;
    }
    return result;
}

}  // namespace
}  // namespace pallasite::config_detail

using namespace pallasite::config_detail;

// Entries are chained by next; the header on the first entry keeps the count and the freeing
// function, so a block stored as a node's untyped data can be released through it.
CfgItemEntry *CfgItemsCreate(int count) {
    if (count <= 0)
        return nullptr;
    CfgItemEntry *block = new CfgItemEntry[count];
    for (int i = 0; i + 1 < count; ++i)
        block[i].next = &block[i + 1];
    block[0].header = new BlockHeader{count, CfgItemsFree};
    return block;
}

// Expects the first entry of a block from CfgItemsCreate. A block linked after the last entry is
// freed first through its own header, so a chain goes in one call.
void CfgItemsFree(void *first) {
    if (!first)
        return;
    CfgItemEntry *block = static_cast<CfgItemEntry *>(first);
    BlockHeader *header = block[0].header;
    const int count = header ? header->count : 1;
    CfgItemEntry *following = block[count - 1].next;
    if (following && following->header && following->header->free)
        following->header->free(following);
    delete header;
    delete[] block;
}

// Only the first entry with the name counts: an index beyond its values gives null even if a later
// entry has the same name.
const char *ItemListValue(const CfgItemEntry *first, const char *item, int index) {
    if (!item || index < 0)
        return nullptr;
    for (const CfgItemEntry *e = first; e; e = e->next) {
        if (e->name == item) {
            if (static_cast<size_t>(index) < e->values.size())
                return e->values[index].c_str();
            return nullptr;
        }
    }
    return nullptr;
}

const char *ItemValue(const StrHier *node, const char *item, int index) {
    if (!node || !node->data)
        return nullptr;
    return ItemListValue(static_cast<const CfgItemEntry *>(node->data), item, index);
}

// Looks at the node, then each ancestor; a level lacking the item, or having fewer than index + 1
// values, passes the look-up to its parent. A null node gives null.
const char *CfgItem(const StrHier *node, const char *item, int index) {
    for (const StrHier *n = node; n; n = n->parent) {
        if (const char *value = ItemValue(n, item, index))
            return value;
    }
    return nullptr;
}

StrHier *FindNodeByName(const char *name, LinkList *list) {
    if (!name)
        return nullptr;
    return static_cast<StrHier *>(LinkFind(list, name, StrHierCmpName));
}

// Returns 0 when the file cannot be opened or ITEMS or LEVELS is missing, else 1, even when some
// levels name no node.
int DB_Config(const char *path, LinkList *projects) {
    ConfigFile *file = open_config(path, 0);
    if (!file)
        return 0;

    // Starts at -1 so a missing NCP leaves the state untouched.
    int ncp = -1;
    ConfigParam head[] = {{"NCP", PC_INT, &ncp, 1, 0, 0},
                          {"ITEMS", PC_STRING_LIST, nullptr, 2, 0, 0},
                          {nullptr, 0, nullptr, 0, 0, 0}};
    int headResult = parse_config(file, nullptr, head);
    if (ncp > 1)
        State().ncp = ncp;
    StringList items = TakeList(head[1]);
    if (headResult < 0 || !items.present) {
        close_config(file);
        return 0;
    }

    // Defaults of each item.
    std::vector<StringList> defaults;
    ConfigParam valueTable[] = {{"VALUE", PC_STRING_LIST, nullptr, 2, 0, 0},
                                {nullptr, 0, nullptr, 0, 0, 0}};
    for (const std::string &item : items.strings) {
        // Binding negates the flag and TakeList clears the value, so the descriptor is set up
        // again per item; a missing "<item>.VALUE" is reported but only leaves that item's
        // defaults empty.
        valueTable[0].flag = 2;
        valueTable[0].value = nullptr;
        valueTable[0].count = 0;
        parse_config(file, (item + ".").c_str(), valueTable);
        defaults.push_back(TakeList(valueTable[0]));
    }

    ConfigParam levelTable[] = {{"LEVELS", PC_STRING_LIST, nullptr, 2, 0, 0},
                                {nullptr, 0, nullptr, 0, 0, 0}};
    int levelResult = parse_config(file, nullptr, levelTable);
    StringList levels = TakeList(levelTable[0]);
    if (levelResult < 0 || !levels.present) {
        close_config(file);
        return 0;
    }

    // One descriptor per item, named "<item>.VALUE".
    std::vector<std::string> entryNames;
    for (const std::string &item : items.strings)
        entryNames.push_back(item + ".VALUE");
    // The extra last descriptor keeps a null name and ends the table; the names point into
    // entryNames, which is not changed afterwards.
    std::vector<ConfigParam> own(entryNames.size() + 1, ConfigParam{nullptr, 0, nullptr, 0, 0, 0});

    const int itemCount = static_cast<int>(items.strings.size());
    for (const std::string &level : levels.strings) {
        // Rebuilt per level because the previous parse negated the flags of bound descriptors;
        // flag 1 lets a level lack "<level>.<item>.VALUE" without a report.
        for (size_t i = 0; i < entryNames.size(); ++i)
            own[i] = ConfigParam{entryNames[i].c_str(), PC_STRING_LIST, nullptr, 1, 0, 0};
        parse_config(file, (level + ".").c_str(), own.data());
        std::vector<StringList> levelValues;
        for (size_t i = 0; i < entryNames.size(); ++i)
            levelValues.push_back(TakeList(own[i]));

        CfgItemEntry *block = CfgItemsCreate(itemCount);
        if (!block)
            continue;
        for (int i = 0; i < itemCount; ++i) {
            CfgItemEntry &entry = block[i];
            entry.name = items.strings[i];
            const StringList &source =
                levelValues[i].strings.empty() ? defaults[i] : levelValues[i];
            for (const std::string &value : source.strings)
                entry.values.push_back(ExpandVariable(value));
        }
        StrHier *node = ResolveLevel(level, projects);
        // A level naming no node, or a node that already holds an earlier level's block, keeps the
        // first block; this one is freed.
        if (!node || node->data) {
            CfgItemsFree(block);
            continue;
        }
        node->data = block;
    }
    close_config(file);
    return 1;
}

// The node names follow index and end with a null, as in CfgGetItem("Host", 0, "P", "M", nullptr);
// an unknown name gives null.
const char *CfgGetItem(const char *item, int index, ...) {
    RequireProjects(__func__);
    va_list args;
    va_start(args, index);
    StrHier *node = WalkByNameArgs(State().projects, args);
    va_end(args);
    return node ? CfgItem(node, item, index) : nullptr;
}

const char *CfgGetPath(const char *item, ...) {
    RequireProjects(__func__);
    va_list args;
    va_start(args, item);
    StrHier *node = WalkByNameArgs(State().projects, args);
    va_end(args);
    return CfgGetPathAt(node, item);
}

const char *CfgGetPathAt(const StrHier *node, const char *item) {
    const char *value = node ? CfgItem(node, item, 0) : nullptr;
    if (!value)
        return nullptr;
    // Completed with up to four level names and kept in the getPath buffer, which the next call
    // overwrites.
    return State().getPath.Set(ApplyPathRule(value, node, 4));
}

const char *CfgPath(const StrHier *node, const char *item, int levels) {
    const char *value = CfgItem(node, item, 0);
    if (!value)
        return nullptr;
    return State().path.Set(ApplyPathRule(value, node, levels));
}

const char *CfgDatabasePath(const StrHier *node) {
    const char *path = CfgPath(node, "DatabasePath", 3);
    if (!path)
        return nullptr;
    // Copied out of the CfgPath buffer before text is added. Example: "/db" at E under M under P
    // gives "/db/P/M/E/Database/M"; node is not null here because CfgPath found an item.
    std::string result = std::string(path) + "/Database";
    if (node->parent)
        result += "/" + node->parent->name;
    return State().databasePath.Set(result);
}

// The project tree of PROJECTS.cfg (project, mission, experiment, instrument, virtual
// instrument) and the walks by names or 1-based numbers that lead to one of its nodes.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_state.h"
#include "config/paramfile.h"

namespace pallasite::config_detail {

namespace {

constexpr int kLastLevel = 4;  // level of the virtual instruments (0 = projects)

LinkList *OrdinaryNextLevel(StrHier *node) {
    return node ? node->children : nullptr;
}
LinkList *LastNextLevel(StrHier *) {
    return nullptr;
}
LinkList *LeafNextLevel(StrHier *) {
    return nullptr;
}

// A name as it appears in the entry names of its children: white space, ',' and '>' become '_'.
std::string PrefixPart(const std::string &name) {
    std::string part = name;
    for (char &c : part) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == '>')
            c = '_';
    }
    return part;
}

// Builds one level of the tree from the "Strings" list under the prefix. The prefix is built in
// full, however deep and long the names are, so that no level is lost to a cut.
LinkList *BuildLevel(ConfigFile *file, const std::string &prefix, StrHier *parent, int level) {
    ConfigParam table[] = {{"Strings", PC_STRING_LIST, nullptr, 2, 0, 0},
                           {nullptr, 0, nullptr, 0, 0, 0}};
    if (parse_config(file, prefix.empty() ? nullptr : prefix.c_str(), table) < 0)
        return nullptr;
    char **names = static_cast<char **>(table[0].value);
    const int count = table[0].count;
    StrHier *block = StrHierCreateNodes(count);
    if (!block) {
        FreeConfigList(names, count);
        return nullptr;
    }
    LinkList *list = nullptr;
    for (int i = 0; i < count; ++i) {
        StrHier &node = block[i];
        node.name = names[i];
        node.number = i + 1;
        node.parent = parent;
        if (node.name.find(".scf") != std::string::npos)
            node.nextLevel = LeafNextLevel;
        else if (level == kLastLevel)
            node.nextLevel = LastNextLevel;
        else
            node.nextLevel = OrdinaryNextLevel;
        list = LinkAppend(list, &node);
    }
    FreeConfigList(names, count);
    if (level == kLastLevel)
        return list;
    for (int i = 0; i < count; ++i) {
        StrHier &node = block[i];
        if (node.nextLevel == LeafNextLevel)
            continue;
        std::string childPrefix = prefix + PrefixPart(node.name) + ".";
        node.children = BuildLevel(file, childPrefix, &node, level + 1);
    }
    return list;
}

// Walks from a list of top-level nodes by names (by numbers); null as soon as one is not found.
// More than five steps find nothing: the tree has five levels.
StrHier *WalkByNames(LinkList *list, const std::vector<const char *> &names) {
    if (names.size() > kTreeLevels)
        return nullptr;
    StrHier *node = nullptr;
    for (const char *name : names) {
        node = static_cast<StrHier *>(LinkFind(list, name, StrHierCmpName));
        if (!node)
            return nullptr;
        list = node->children;
    }
    return node;
}

StrHier *WalkByNumbers(LinkList *list, const std::vector<int> &numbers) {
    if (numbers.size() > kTreeLevels)
        return nullptr;
    StrHier *node = nullptr;
    for (int number : numbers) {
        node = nullptr;
        for (LinkList *n = list; n; n = n->next) {
            StrHier *candidate = static_cast<StrHier *>(n->data);
            if (candidate && candidate->number == number) {
                node = candidate;
                break;
            }
        }
        if (!node)
            return nullptr;
        list = node->children;
    }
    return node;
}

}  // namespace

StrHier *WalkByNameArgs(LinkList *list, va_list args) {
    std::vector<const char *> names;
    while (const char *name = va_arg(args, const char *)) {
        names.push_back(name);
        if (names.size() > kTreeLevels)
            break;  // more steps than levels: the walk finds nothing
    }
    return WalkByNames(list, names);
}

}  // namespace pallasite::config_detail

using namespace pallasite::config_detail;

LinkList *P_Config(const char *path) {
    ConfigFile *file = open_config(path, 0);
    if (!file) {
        std::fprintf(stderr, "...Error opening %s\n", path ? path : "(null)");
        std::exit(3);
    }
    LinkList *projects = BuildLevel(file, "", nullptr, 0);
    close_config(file);
    return projects;
}

StrHier *SourceByStr(LinkList *list, ...) {
    va_list args;
    va_start(args, list);
    StrHier *node = WalkByNameArgs(list, args);
    va_end(args);
    return node;
}

StrHier *SourceByNum(LinkList *list, ...) {
    va_list args;
    va_start(args, list);
    std::vector<int> numbers;
    while (int number = va_arg(args, int)) {
        numbers.push_back(number);
        if (numbers.size() > kTreeLevels)
            break;
    }
    va_end(args);
    return WalkByNumbers(list, numbers);
}

StrHier *SourceByNames(LinkList *list, const char *const *names, size_t count) {
    std::vector<const char *> walk;
    for (size_t i = 0; i < count && names[i]; ++i)
        walk.push_back(names[i]);
    return WalkByNames(list, walk);
}

StrHier *SourceByNumbers(LinkList *list, const int *numbers, size_t count) {
    std::vector<int> walk;
    for (size_t i = 0; i < count && numbers[i]; ++i)
        walk.push_back(numbers[i]);
    return WalkByNumbers(list, walk);
}

namespace {
// The first count (at most five) names of a variadic call, ended early by a null name as the
// walk by names is; more than five finds nothing.
bool CountedNames(int count, va_list args, std::vector<const char *> &names) {
    if (count < 0 || static_cast<size_t>(count) > kTreeLevels)
        return false;
    for (int i = 0; i < count; ++i) {
        const char *name = va_arg(args, const char *);
        if (!name)
            break;
        names.push_back(name);
    }
    return true;
}
}  // namespace

StrHier *CfgStrHier(int count, ...) {
    RequireProjects(__func__);
    va_list args;
    va_start(args, count);
    std::vector<const char *> names;
    bool ok = CountedNames(count, args, names);
    va_end(args);
    return ok ? WalkByNames(State().projects, names) : nullptr;
}

LinkList *CfgHierarchy(int count, ...) {
    RequireProjects(__func__);
    if (count == 0)
        return State().projects;
    va_list args;
    va_start(args, count);
    std::vector<const char *> names;
    bool ok = CountedNames(count, args, names);
    va_end(args);
    StrHier *node = ok ? WalkByNames(State().projects, names) : nullptr;
    return node ? node->children : nullptr;
}

const char *CfgGetName(const StrHier *node) {
    return node ? node->name.c_str() : nullptr;
}

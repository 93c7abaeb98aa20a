/*
 * Walks a project tree depth first, keeping the names and the numbers of the path from the top
 * level down to the current node. At each node that whole path goes back to the full list through
 * SourceByNames and SourceByNumbers. When withItems is set, ReadItems also asks each node for its
 * items and paths. Walk holds the path and one visit count for the whole recursion.
 */
#include "project_walk.h"

#include <string>
#include <vector>

#include "config/config.h"
#include "util/strhier.h"

namespace pallasite::fuzz {
namespace {

// Enough for every node of a small input; a huge tree is walked in part.
constexpr int kMostNodes = 2000;

// Items every source may have, and the items of the node's own block.
void ReadItems(const StrHier *node) {
    std::vector<std::string> items = {"PostTimePath",
                                      "RealTimePath",
                                      "DatabasePath",
                                      "PidfPath",
                                      "DataPromote",
                                      "MetaPromote",
                                      ""};
    for (auto *e = static_cast<const CfgItemEntry *>(node->data); e; e = e->next)
        items.push_back(e->name);
    for (const std::string &item : items) {
        for (int index = -1; index <= 2; ++index)
            CfgItem(node, item.c_str(), index);
        for (int levels = 0; levels <= 5; ++levels)
            CfgPath(node, item.c_str(), levels);
    }
    CfgDatabasePath(node);
}

struct Walk {
    LinkList *projects;
    bool withItems;
    int visited = 0;
    std::vector<const char *> names = {};
    std::vector<int> numbers = {};

    void Level(LinkList *list) {
        // The visit count is shared by every depth, so kMostNodes caps the whole walk, not each
        // level. A null entry is skipped and not counted.
        for (LinkList *n = list; n && visited < kMostNodes; n = n->next) {
            auto *node = static_cast<StrHier *>(n->data);
            if (!node)
                continue;
            ++visited;
            // Pushed before the look-ups and popped after the children, so both vectors always
            // hold the path to this node: at depth 3, three names.
            names.push_back(node->name.c_str());
            numbers.push_back(node->number);
            SourceByNames(projects, names.data(), names.size());
            SourceByNumbers(projects, numbers.data(), numbers.size());
            CfgGetName(node);
            StrHierDepth(node);
            char buffer[kStrHierNameBufferSize];
            StrHierGetName(buffer, node, 0);
            if (withItems)
                ReadItems(node);
            // When nextLevel is set, its result replaces the children list.
            Level(node->nextLevel ? node->nextLevel(node) : node->children);
            names.pop_back();
            numbers.pop_back();
        }
    }
};

}  // namespace

void WalkProjects(LinkList *projects, bool withItems) {
    Walk walk{projects, withItems};
    walk.Level(projects);
    FindNodeByName("", projects);
}

}  // namespace pallasite::fuzz

// String hierarchies: named, numbered nodes with a parent and an ordered list of children. The
// configuration's project tree and the converter's selection hierarchy are made of them.
#pragma once

#include <cstddef>
#include <string>

#include "util/linklist.h"

// Head of a block of nodes or items: the element count and the operation that frees the whole
// block (called with the block's first element).
struct BlockHeader {
    int count;
    void (*free)(void *first);
};

struct StrHier;
using StrHierNextLevel = LinkList *(*)(StrHier *node);

struct StrHier {
    BlockHeader *header = nullptr;  // set in the first node of a block and in lone nodes
    std::string name;
    int number = 0;                // 1-based position among siblings (0 when not set)
    StrHier *parent = nullptr;     // null at the top level
    LinkList *children = nullptr;  // list of StrHier*, in order; null when none
    void *data = nullptr;          // object whose first field is a BlockHeader*, or null
    StrHierNextLevel nextLevel = nullptr;
};

// Size of the buffer that list formatters (StrHierGetName) write into.
constexpr size_t kStrHierNameBufferSize = 80;

StrHier *StrHierNew(const char *name);
// count zeroed nodes in one block, or null with a message when count <= 0.
StrHier *StrHierCreateNodes(int count);
// Frees a block made by StrHierNew or StrHierCreateNodes (names, headers, data through the data's
// own header); children lists and child nodes belong to other blocks.
void StrHierFree(void *block);
StrHier *StrHierAddChild(StrHier *parent, const char *name);
StrHier *StrHierAddNumbered(StrHier *parent, const char *name, int number);
void StrHierSetName(StrHier *node, const char *name);
// Copies the node's name into buffer (kStrHierNameBufferSize bytes, cut to fit) and returns the
// buffer. The signature is that of a list item formatter; index is not used.
char *StrHierGetName(char *buffer, const void *node, int index);
int StrHierDepth(const StrHier *node);
StrHier *StrHierFind(const StrHier *node, const char *name);
StrHier *StrHierFindCmp(const StrHier *node, const void *key, LinkCompare compare);
// compare(name, node) as strcmp: for LinkFind over lists of nodes.
int StrHierCmpName(const void *name, const void *node);
StrHier *StrHierRead(const char *path);
void StrHierPrint(const StrHier *node);
int StrHierIndent(const char *line);

// Frees every node of the list and of their subtrees, block by block, and the lists themselves
// (for trees whose nodes are owned by no one else: tests and the configuration's reset).
void StrHierFreeList(LinkList *list);

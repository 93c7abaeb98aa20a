#include "util/strhier.h"

#include <cstdio>
#include <cstring>
#include <vector>

StrHier *StrHierCreateNodes(int count) {
    if (count <= 0) {
        std::fprintf(stderr, "ERROR: Input to StrHierCreateNodes is %d\n", count);
        return nullptr;
    }
    StrHier *block = new StrHier[count];
    block[0].header = new BlockHeader{count, StrHierFree};
    return block;
}

StrHier *StrHierNew(const char *name) {
    StrHier *node = StrHierCreateNodes(1);
    node->name = name ? name : "";
    return node;
}

void StrHierFree(void *block) {
    if (!block) return;
    StrHier *nodes = static_cast<StrHier *>(block);
    int count = nodes[0].header ? nodes[0].header->count : 1;
    for (int i = count - 1; i >= 0; --i) {
        StrHier &node = nodes[i];
        if (node.data) {
            BlockHeader *dataHeader = *static_cast<BlockHeader **>(node.data);
            if (dataHeader && dataHeader->free) dataHeader->free(node.data);
            node.data = nullptr;
        }
        delete node.header;
        node.header = nullptr;
    }
    delete[] nodes;
}

StrHier *StrHierAddChild(StrHier *parent, const char *name) {
    StrHier *node = StrHierNew(name);
    if (parent) parent->children = LinkAppend(parent->children, node);
    return node;
}

StrHier *StrHierAddNumbered(StrHier *parent, const char *name, int number) {
    StrHier *node = StrHierAddChild(parent, name);
    node->parent = parent;
    node->number = number;
    return node;
}

void StrHierSetName(StrHier *node, const char *name) {
    if (node) node->name = name ? name : "";
}

char *StrHierGetName(char *buffer, const void *node, int /*index*/) {
    if (!buffer) return buffer;
    const StrHier *n = static_cast<const StrHier *>(node);
    size_t len = n ? n->name.size() : 0;
    if (len > kStrHierNameBufferSize - 1) len = kStrHierNameBufferSize - 1;
    if (len) std::memcpy(buffer, n->name.data(), len);
    buffer[len] = '\0';
    return buffer;
}

int StrHierDepth(const StrHier *node) {
    int depth = 0;
    for (const StrHier *p = node ? node->parent : nullptr; p; p = p->parent) ++depth;
    return depth;
}

int StrHierCmpName(const void *name, const void *node) {
    return std::strcmp(static_cast<const char *>(name),
                       static_cast<const StrHier *>(node)->name.c_str());
}

StrHier *StrHierFindCmp(const StrHier *node, const void *key, LinkCompare compare) {
    if (!node) return nullptr;
    return static_cast<StrHier *>(LinkFind(node->children, key, compare));
}

StrHier *StrHierFind(const StrHier *node, const char *name) {
    if (!name) return nullptr;
    return StrHierFindCmp(node, name, StrHierCmpName);
}

void StrHierFreeList(LinkList *list) {
    std::vector<StrHier *> heads;
    for (LinkList *n = list; n; n = n->next) {
        StrHier *node = static_cast<StrHier *>(n->data);
        if (!node) continue;
        StrHierFreeList(node->children);
        node->children = nullptr;
        if (node->header) heads.push_back(node);
    }
    for (StrHier *head : heads) StrHierFree(head);
    LinkFree(list);
}

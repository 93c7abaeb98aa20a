/*
 * Builds, searches, prints and frees hierarchies of named nodes. Nodes are allocated in counted
 * blocks whose first node holds a BlockHeader, and StrHierFree releases a whole block through it.
 * Children are LinkList lists of node pointers. StrHierRead turns an indented text file into a
 * tree: IndentedLines gives one line of look-ahead, and ReadChildren recurses while lines are
 * indented deeper than their parent.
 */
#include "util/strhier.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

StrHier *StrHierCreateNodes(int count) {
    if (count <= 0) {
        std::fprintf(stderr, "ERROR: Input to StrHierCreateNodes is %d\n", count);
        return nullptr;
    }
    // The nodes start default-constructed; only the first one gets a header, which records the
    // count and this file's free function.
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
    if (!block)
        return;
    StrHier *nodes = static_cast<StrHier *>(block);
    // A node without a header is freed as a block of one.
    int count = nodes[0].header ? nodes[0].header->count : 1;
    for (int i = count - 1; i >= 0; --i) {
        StrHier &node = nodes[i];
        if (node.data) {
            // data is read as an object whose first field is a BlockHeader pointer; that header's
            // free function releases it.
            BlockHeader *dataHeader = *static_cast<BlockHeader **>(node.data);
            if (dataHeader && dataHeader->free)
                dataHeader->free(node.data);
            node.data = nullptr;
        }
        delete node.header;
        node.header = nullptr;
    }
    delete[] nodes;
}

StrHier *StrHierAddChild(StrHier *parent, const char *name) {
    StrHier *node = StrHierNew(name);
    if (parent)
        parent->children = LinkAppend(parent->children, node);
    return node;
}

StrHier *StrHierAddNumbered(StrHier *parent, const char *name, int number) {
    StrHier *node = StrHierAddChild(parent, name);
    node->parent = parent;
    node->number = number;
    return node;
}

void StrHierSetName(StrHier *node, const char *name) {
    if (node)
        node->name = name ? name : "";
}

char *StrHierGetName(char *buffer, const void *node, int /*index*/) {
    if (!buffer)
        return buffer;
    const StrHier *n = static_cast<const StrHier *>(node);
    size_t len = n ? n->name.size() : 0;
    // The name is cut to 79 characters, so the terminator still fits in the 80-byte buffer.
    if (len > kStrHierNameBufferSize - 1)
        len = kStrHierNameBufferSize - 1;
    if (len)
        std::memcpy(buffer, n->name.data(), len);
    buffer[len] = '\0';
    return buffer;
}

int StrHierDepth(const StrHier *node) {
    int depth = 0;
    // Counts parent links above the node, so a top-level node has depth 0.
    for (const StrHier *p = node ? node->parent : nullptr; p; p = p->parent)
        ++depth;
    return depth;
}

int StrHierCmpName(const void *name, const void *node) {
    return std::strcmp(static_cast<const char *>(name),
                       static_cast<const StrHier *>(node)->name.c_str());
}

StrHier *StrHierFindCmp(const StrHier *node, const void *key, LinkCompare compare) {
    if (!node)
        return nullptr;
    return static_cast<StrHier *>(LinkFind(node->children, key, compare));
}

StrHier *StrHierFind(const StrHier *node, const char *name) {
    if (!name)
        return nullptr;
    return StrHierFindCmp(node, name, StrHierCmpName);
}

void StrHierFreeList(LinkList *list) {
    // Heads are freed only after the whole list has been walked. Siblings can sit in one block, so
    // freeing a head early would free nodes the loop has yet to read.
    std::vector<StrHier *> heads;
    for (LinkList *n = list; n; n = n->next) {
        StrHier *node = static_cast<StrHier *>(n->data);
        if (!node)
            continue;
        // Subtrees go first, so no freed node's children list is read later.
        StrHierFreeList(node->children);
        node->children = nullptr;
        if (node->header)
            heads.push_back(node);
    }
    for (StrHier *head : heads)
        StrHierFree(head);
    LinkFree(list);
}

int StrHierIndent(const char *line) {
    if (!line)
        return 0;
    int width = 0;
    for (const char *p = line; *p == ' ' || *p == '\t'; ++p)
        width += *p == '\t' ? 8 : 1;
    return width;
}

namespace {

// Lines of an indented text file with one line of look-ahead, so that a line that ends a node's
// children can be handed back to the level that it belongs to. Lines are read whole, so that a
// long name stays one node.
class IndentedLines {
  public:
    explicit IndentedLines(FILE *stream) : stream_(stream) {}

    // The next unconsumed line, or null at end of file.
    const std::string *Peek() {
        if (!pending_ && ReadLine())
            pending_ = true;
        return pending_ ? &line_ : nullptr;
    }
    void Consume() { pending_ = false; }

  private:
    bool ReadLine() {
        line_.clear();
        int c;
        bool any = false;
        while ((c = std::getc(stream_)) != EOF) {
            any = true;
            if (c == '\n')
                break;
            line_ += static_cast<char>(c);
        }
        // A last line without a newline still counts, and an empty line comes back as an empty
        // string.
        return any;
    }

    FILE *stream_;
    std::string line_;
    bool pending_ = false;
};

void ReadChildren(IndentedLines &lines, StrHier *node, int indent) {
    while (const std::string *line = lines.Peek()) {
        int own = StrHierIndent(line->c_str());
        // A line no deeper than the parent ends this level and stays pending for the caller. With
        // lines "a", "  b", " c": b becomes a child of a, and c (indent 1) returns from b's level
        // and becomes a's second child.
        if (own <= indent)
            return;
        // For an all-white line, find_first_not_of gives npos; the min turns it into an empty
        // name.
        std::string name = line->substr(std::min(line->find_first_not_of(" \t"), line->size()));
        lines.Consume();
        StrHier *child = StrHierAddChild(node, name.c_str());
        ReadChildren(lines, child, own);
    }
}

void PrintNode(const StrHier *node) {
    const int depth = StrHierDepth(node);
    for (int i = 0; i < depth; ++i)
        std::fputs("   ", stdout);
    std::printf("%s\n", node->name.c_str());
    for (LinkList *n = node->children; n; n = n->next) {
        if (n->data)
            PrintNode(static_cast<const StrHier *>(n->data));
    }
}

}  // namespace

StrHier *StrHierRead(const char *path) {
    if (!path)
        return nullptr;
    FILE *stream = std::fopen(path, "r");
    if (!stream)
        return nullptr;
    // The root is named after the text following the first '.' in the path, e.g. "tree.proj" gives
    // "proj". With no dot, the whole path is used.
    const char *dot = std::strchr(path, '.');
    StrHier *root = StrHierNew(dot ? dot + 1 : path);
    IndentedLines lines(stream);
    // An indent of -1 makes every line, even one with no indent, a child of the root.
    ReadChildren(lines, root, -1);
    std::fclose(stream);
    return root;
}

void StrHierPrint(const StrHier *node) {
    if (node)
        PrintNode(node);
}

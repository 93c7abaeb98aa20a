// String hierarchies: node blocks, children, look-ups, the indented text reader and the printer.
#include "util/strhier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "child_output.h"
#include "test_env.h"

namespace {

using pallasite::testing::RunInChild;
using pallasite::testing::TempDirectory;
using pallasite::testing::WriteFile;

// Frees a tree given by its root (every node of it made alone or in blocks of its own).
void FreeTree(StrHier *root) {
    // A one-node list holding the root is what StrHierFreeList takes.
    StrHierFreeList(LinkNew(root));
}

// children is a LinkList whose data are StrHier pointers, read in list order.
std::vector<std::string> ChildNames(const StrHier *node) {
    std::vector<std::string> names;
    for (LinkList *n = node->children; n; n = n->next)
        names.push_back(static_cast<StrHier *>(n->data)->name);
    return names;
}

// Returns the child at index counted from 0, or null when there are fewer children.
StrHier *Child(const StrHier *node, int index) {
    LinkList *n = node->children;
    for (int i = 0; n && i < index; ++i)
        n = n->next;
    return n ? static_cast<StrHier *>(n->data) : nullptr;
}

TEST(StrHier, BlocksAndLoneNodes) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(StrHierCreateNodes(0), nullptr);
    EXPECT_EQ(StrHierCreateNodes(-3), nullptr);
    EXPECT_EQ(
        ::testing::internal::GetCapturedStderr(),
        "ERROR: Input to StrHierCreateNodes is 0\nERROR: Input to StrHierCreateNodes is -3\n");

    // Only the first node of a block carries the header with the block's count; the other nodes
    // have a null header, number 0 and no parent.
    StrHier *block = StrHierCreateNodes(3);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block[0].header, nullptr);
    EXPECT_EQ(block[0].header->count, 3);
    EXPECT_EQ(block[1].header, nullptr);
    EXPECT_EQ(block[2].number, 0);
    EXPECT_EQ(block[2].parent, nullptr);
    StrHierFree(block);

    // A node made alone gets a header of its own with count 1.
    StrHier *lone = StrHierNew("lone");
    ASSERT_NE(lone->header, nullptr);
    EXPECT_EQ(lone->header->count, 1);
    EXPECT_EQ(lone->name, "lone");
    StrHierSetName(lone, "renamed");
    EXPECT_EQ(lone->name, "renamed");
    StrHierFree(lone);
}

TEST(StrHier, ChildrenNumbersDepthAndFind) {
    StrHier *root = StrHierNew("root");
    StrHier *plain = StrHierAddChild(root, "plain");
    // Unlike AddChild, AddNumbered sets the parent link and the number, and StrHierDepth counts
    // parent links, so deep is at depth 2 while plain stays at 0.
    StrHier *one = StrHierAddNumbered(root, "one", 1);
    StrHier *twin = StrHierAddNumbered(root, "one", 2);
    StrHier *deep = StrHierAddNumbered(one, "deep", 7);

    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"plain", "one", "one"}));
    EXPECT_EQ(plain->parent, nullptr);  // AddChild leaves the parent link and number unset
    EXPECT_EQ(plain->number, 0);
    EXPECT_EQ(one->parent, root);
    EXPECT_EQ(deep->number, 7);
    EXPECT_EQ(StrHierDepth(root), 0);
    EXPECT_EQ(StrHierDepth(deep), 2);
    EXPECT_EQ(StrHierDepth(plain), 0);

    EXPECT_EQ(StrHierFind(root, "one"), one);  // first in order
    EXPECT_NE(StrHierFind(root, "one"), twin);
    EXPECT_EQ(StrHierFind(root, "none"), nullptr);
    EXPECT_EQ(StrHierFind(deep, "x"), nullptr);  // no children
    EXPECT_EQ(StrHierFindCmp(root, "plain", StrHierCmpName), plain);
    // StrHierCmpName takes the key first and the node second, like LinkFind's compare, so it works
    // on a children list directly.
    EXPECT_LT(StrHierCmpName("a", plain), 0);
    EXPECT_EQ(StrHierCmpName("plain", plain), 0);
    EXPECT_EQ(LinkFind(root->children, "one", StrHierCmpName), one);
    FreeTree(root);
}

TEST(StrHier, GetNameIsBoundedToItsBuffer) {
    StrHier *node = StrHierNew("short");
    // A buffer of kStrHierNameBufferSize; the call returns the buffer it filled.
    char buffer[kStrHierNameBufferSize];
    EXPECT_EQ(StrHierGetName(buffer, node, 5), buffer);
    EXPECT_STREQ(buffer, "short");

    const std::string longName(200, 'n');
    StrHierSetName(node, longName.c_str());
    char guarded[kStrHierNameBufferSize + 8];
    // The '#' fill shows whether anything was written past the bounded size; a long name is cut to
    // size - 1 characters plus the terminator.
    std::memset(guarded, '#', sizeof guarded);
    StrHierGetName(guarded, node, 0);
    EXPECT_EQ(std::string(guarded), longName.substr(0, kStrHierNameBufferSize - 1));
    EXPECT_EQ(guarded[kStrHierNameBufferSize], '#');  // nothing written past the buffer
    StrHierFree(node);
}

TEST(StrHier, Indent) {
    struct Case {
        const char *line;
        int width;
    };
    // Only leading white space counts, a blank as 1 and a tab as 8 wherever it stands, so " \t
    // name" is 1 + 8 + 1 = 10; null and empty lines give 0.
    const Case cases[] = {
        {"name", 0},  {"  name", 2}, {"\tname", 8}, {" \t name", 10},
        {"\t\t", 16}, {"", 0},       {nullptr, 0},  {"a  b", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line ? c.line : "(null)");
        EXPECT_EQ(StrHierIndent(c.line), c.width);
    }
}

TEST(StrHier, ReadBuildsChildrenFromIndentation) {
    TempDirectory dir;
    const std::string path = dir.file("tree.sel");
    const std::string longName(120, 'L');
    WriteFile(path,
              "alpha\n"
              "  a1\n"
              "    a1x\n"
              "  a2\n"
              "\tb-deep\n"  // a tab counts 8: deeper than a2, so a2's child
              "beta\n"
              "      b1\n"
              "   b2\n"  // shallower than b1 but deeper than beta: b1's sibling
              "gamma with blanks\n" +
                  longName + "\n");
    StrHier *root = StrHierRead(path.c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, "sel");  // the text after the path's first '.'
    EXPECT_EQ(ChildNames(root),
              (std::vector<std::string>{"alpha", "beta", "gamma with blanks", longName}));
    StrHier *alpha = Child(root, 0);
    EXPECT_EQ(ChildNames(alpha), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(ChildNames(Child(alpha, 0)), (std::vector<std::string>{"a1x"}));
    EXPECT_EQ(ChildNames(Child(alpha, 1)), (std::vector<std::string>{"b-deep"}));
    EXPECT_EQ(ChildNames(Child(root, 1)), (std::vector<std::string>{"b1", "b2"}));
    // Children made by the reader get no parent link and number 0.
    EXPECT_EQ(Child(alpha, 0)->parent, nullptr);
    EXPECT_EQ(Child(alpha, 0)->number, 0);
    FreeTree(root);

    // A file that cannot be opened gives null.
    EXPECT_EQ(StrHierRead(dir.file("absent").c_str()), nullptr);
}

TEST(StrHier, PrintIndentsByDepth) {
    StrHier *root = StrHierNew("root");
    StrHier *a = StrHierAddNumbered(root, "a", 1);
    StrHierAddNumbered(a, "a1", 1);
    StrHierAddNumbered(root, "b", 2);
    StrHierAddChild(root, "unlinked");  // no parent link: printed at the margin
    // RunInChild runs the printer in a child process and captures its standard output.
    auto printed = RunInChild([&] {
        StrHierPrint(root);
        return 0;
    });
    EXPECT_EQ(printed.exitStatus, 0);
    // Each depth level adds three blanks; the node with no parent link has depth 0.
    EXPECT_EQ(printed.out, "root\n   a\n      a1\n   b\nunlinked\n");
    auto fromA = RunInChild([&] {
        StrHierPrint(a);
        return 0;
    });
    // Printing starts from a at its own depth 1, so it stays indented.
    EXPECT_EQ(fromA.out, "   a\n      a1\n");
    FreeTree(root);
}

}  // namespace

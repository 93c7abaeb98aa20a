// The project tree of PROJECTS.cfg and the walks by names and numbers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_testing.h"
#include "config_fixture.h"
#include "test_env.h"

namespace {

using pallasite::testing::ConfigFixture;
using pallasite::testing::TempDirectory;
using pallasite::testing::WriteFile;

// Reads a PROJECTS.cfg text with P_Config; the tree is freed with the test.
class ProjectTreeTest : public ::testing::Test {
  protected:
    // Frees the tree of the last Build; a second Build in one test would overwrite tree_ and leak
    // the first tree.
    void TearDown() override { StrHierFreeList(tree_); }

    // Writes the text as PROJECTS.cfg in the test's own directory and parses it with standard
    // error captured, so the parser's messages become something a test can compare; callers that
    // pass no messages string drop them.
    LinkList *Build(const std::string &text, std::string *messages = nullptr) {
        const std::string path = dir_.file("PROJECTS.cfg");
        WriteFile(path, text);
        ::testing::internal::CaptureStderr();
        // The tree is kept in tree_ before it is returned, so TearDown frees it even when an
        // assertion ends the test early.
        tree_ = P_Config(path.c_str());
        std::string err = ::testing::internal::GetCapturedStderr();
        if (messages)
            *messages = err;
        return tree_;
    }

    TempDirectory dir_;
    LinkList *tree_ = nullptr;
};

// Walks the sibling list through next and reads each node's data as a StrHier, so the names come
// back in list order; a null list gives an empty vector.
std::vector<std::string> Names(LinkList *list) {
    std::vector<std::string> names;
    for (LinkList *n = list; n; n = n->next)
        names.push_back(static_cast<StrHier *>(n->data)->name);
    return names;
}

TEST_F(ProjectTreeTest, BuildsNumberedLevelsAndWalksThem) {
    std::string messages;
    LinkList *tree = Build(
        "Strings \"A\" \"B\"\n"
        "A.Strings \"X\"\n"
        "A.X.Strings \"Y\"\n",
        &messages);
    // B and Y have no lists of their own: each is reported, and the build goes on.
    EXPECT_EQ(messages,
              "parse_config: undefined symbol(s)\n\tA.X.Y.Strings\n"
              "parse_config: undefined symbol(s)\n\tB.Strings\n");
    // Top-level order follows the order of the names in the Strings line.
    ASSERT_EQ(Names(tree), (std::vector<std::string>{"A", "B"}));

    StrHier *a = SourceByStr(tree, "A", nullptr);
    StrHier *b = SourceByStr(tree, "B", nullptr);
    StrHier *x = SourceByStr(tree, "A", "X", nullptr);
    StrHier *y = SourceByStr(tree, "A", "X", "Y", nullptr);
    ASSERT_TRUE(a && b && x && y);
    // Numbers are 1-based positions among siblings: A and B are 1 and 2 at the top, while X and Y
    // are each the first child of their parent, so both are 1.
    EXPECT_EQ(a->number, 1);
    EXPECT_EQ(b->number, 2);
    EXPECT_EQ(x->number, 1);
    EXPECT_EQ(y->number, 1);
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_EQ(x->parent, a);
    EXPECT_EQ(y->parent, x);
    EXPECT_EQ(b->children, nullptr);
    // Depth counts the steps up to the top level: A has no parent (0), Y is two levels below A
    // (2).
    EXPECT_EQ(StrHierDepth(a), 0);
    EXPECT_EQ(StrHierDepth(y), 2);

    struct NumCase {
        std::vector<int> numbers;
        StrHier *expected;
    };
    // {1, 1, 1} walks A, X, Y; {2, 1} fails because B has no children; {3} is past the two
    // top-level nodes; {1, 2} asks for a second child that A lacks.
    const NumCase byNumber[] = {
        {{1, 1, 1}, y}, {{1, 1}, x}, {{2}, b}, {{2, 1}, nullptr}, {{3}, nullptr}, {{1, 2}, nullptr},
    };
    for (const NumCase &c : byNumber) {
        SCOPED_TRACE(::testing::PrintToString(c.numbers));
        // Unused slots stay 0, so the four numbers plus the final 0 always end the walk after the
        // case's own numbers.
        int n[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < c.numbers.size(); ++i)
            n[i] = c.numbers[i];
        EXPECT_EQ(SourceByNum(tree, n[0], n[1], n[2], n[3], 0), c.expected);
    }
    EXPECT_EQ(SourceByStr(tree, "A", "Z", nullptr), nullptr);
    EXPECT_EQ(SourceByStr(tree, "B", "X", nullptr), nullptr);
    EXPECT_EQ(SourceByStr(tree, "a", nullptr), nullptr);  // names compare exactly
    EXPECT_EQ(SourceByStr(tree, nullptr), nullptr);
}

// Sources are walked to five levels at most; a name containing .scf is a leaf even when a Strings
// list is given for it.
TEST_F(ProjectTreeTest, FiveLevelsAtMostAndScfNamesAreLeaves) {
    LinkList *tree = Build(
        "Strings \"P\" \"Q.scf\"\n"
        "Q.scf.Strings \"never\"\n"
        "P.Strings \"M\"\n"
        "P.M.Strings \"E\"\n"
        "P.M.E.Strings \"I\" \"cal.scf.v2\"\n"
        "P.M.E.cal.scf.v2.Strings \"never\"\n"
        "P.M.E.I.Strings \"V\"\n"
        "P.M.E.I.V.Strings \"sixth\"\n");
    StrHier *v = SourceByStr(tree, "P", "M", "E", "I", "V", nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(StrHierDepth(v), 4);
    // The sixth-level list under V is not read, so V has no children.
    EXPECT_EQ(v->children, nullptr);
    EXPECT_EQ(SourceByNum(tree, 1, 1, 1, 1, 1, 0), v);
    EXPECT_EQ(SourceByStr(tree, "Q.scf", nullptr)->children, nullptr);
    EXPECT_EQ(SourceByStr(tree, "P", "M", "E", "cal.scf.v2", nullptr)->children, nullptr);
    // More steps than levels find nothing.
    EXPECT_EQ(SourceByStr(tree, "P", "M", "E", "I", "V", "sixth", nullptr), nullptr);
    EXPECT_EQ(SourceByNum(tree, 1, 1, 1, 1, 1, 1, 0), nullptr);

    // The array forms walk the same way: a count, ended early by a null name or a 0.
    const char *names[] = {"P", "M", "E", "I", "V", "sixth"};
    const int numbers[] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(SourceByNames(tree, names, 5), v);
    EXPECT_EQ(SourceByNumbers(tree, numbers, 5), v);
    EXPECT_EQ(SourceByNames(tree, names, 2), SourceByStr(tree, "P", "M", nullptr));
    EXPECT_EQ(SourceByNames(tree, names, 6), nullptr);
    EXPECT_EQ(SourceByNumbers(tree, numbers, 6), nullptr);
    // A count of 0 walks nothing and finds nothing, not the top-level list.
    EXPECT_EQ(SourceByNames(tree, names, 0), nullptr);
    const char *stopped[] = {"P", "M", nullptr, "I"};
    const int stoppedNumbers[] = {1, 1, 0, 1};
    // The null at index 2 ends the walk at M although the count is 4, so "I" after it is never
    // looked at.
    EXPECT_EQ(SourceByNames(tree, stopped, 4), SourceByStr(tree, "P", "M", nullptr));
    EXPECT_EQ(SourceByNumbers(tree, stoppedNumbers, 4), SourceByNum(tree, 1, 1, 0));
    const char *missing[] = {"P", "X"};
    EXPECT_EQ(SourceByNames(tree, missing, 2), nullptr);
}

// The names keep their blanks, commas and '>', but the keys of their lists use underscores in
// their place: "A B" gives A_B, "X,Y" gives X_Y, "a>b" gives a_b.
TEST_F(ProjectTreeTest, NamesKeepBlanksCommasAndArrowsButPrefixesUseUnderscores) {
    LinkList *tree = Build(
        "Strings \"A B\"\n"
        "A_B.Strings \"X,Y\"\n"
        "A_B.X_Y.Strings \"a>b\"\n"
        "A_B.X_Y.a_b.Strings \"I\"\n");
    StrHier *i = SourceByStr(tree, "A B", "X,Y", "a>b", "I", nullptr);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->parent->name, "a>b");
}

TEST_F(ProjectTreeTest, DeepSourcesWithLongNamesKeepEveryLevel) {
    // Each name is 40 characters: the entry names of the deeper levels run past 79 characters.
    std::vector<std::string> names;
    for (char c : std::string("PMEIV"))
        names.push_back(std::string(39, c) + "1");
    // Each level's key is the names above it joined by dots, plus "Strings": at level 1 the key is
    // 41 x 2 + 7 = 89 characters, and at level 3 it is 41 x 4 + 7 = 171.
    std::string text = "Strings \"" + names[0] + "\"\n";
    std::string prefix;
    for (size_t level = 0; level + 1 < names.size(); ++level) {
        prefix += names[level] + ".";
        text += prefix + "Strings \"" + names[level + 1] + "\"\n";
    }
    std::string messages;
    LinkList *tree = Build(text, &messages);
    // No message means every level's list was found despite the long keys.
    EXPECT_EQ(messages, "");
    StrHier *v = SourceByStr(tree, names[0].c_str(), names[1].c_str(), names[2].c_str(),
                             names[3].c_str(), names[4].c_str(), nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->name, names[4]);
}

// The unquoted word is refused, leaving A's list empty; A stays in the tree, but without children.
TEST_F(ProjectTreeTest, EmptyListGivesNoChildren) {
    std::string messages;
    LinkList *tree = Build("Strings \"A\"\nA.Strings unquoted\n", &messages);
    EXPECT_EQ(messages,
              "parse_config: Expected a string for\n\tStrings[0] -> unquoted\n"
              "ERROR: Input to StrHierCreateNodes is 0\n");
    ASSERT_EQ(Names(tree), (std::vector<std::string>{"A"}));
    EXPECT_EQ(static_cast<StrHier *>(tree->data)->children, nullptr);
}

TEST_F(ProjectTreeTest, EmptyFileGivesNoProjects) {
    std::string messages;
    // A file without a top-level Strings list reports it as an undefined symbol and builds no
    // tree.
    EXPECT_EQ(Build("# nothing\n", &messages), nullptr);
    EXPECT_EQ(messages, "parse_config: undefined symbol(s)\n\tStrings\n");
}

// ---------------------------------------------------------------------------------------------
// The loaded tree: CfgStrHier, CfgHierarchy, CfgGetName

TEST(LoadedTree, CountedWalksFromProjects) {
    // Three sources with two different top levels (P and R) and two leaves under I; Load's
    // messages on standard error are swallowed.
    ConfigFixture cfg;
    cfg.AddSource({"P", "M", "E", "I", "V1"}).AddSource({"P", "M", "E", "I", "V2"});
    cfg.AddSource({"R", "N", "F", "J", "W"});
    ::testing::internal::CaptureStderr();
    cfg.Load();
    ::testing::internal::GetCapturedStderr();

    // With a count of 0, CfgHierarchy returns the top-level project list itself.
    EXPECT_EQ(CfgHierarchy(0), CfgGetProjects());
    EXPECT_EQ(Names(CfgHierarchy(0)), (std::vector<std::string>{"P", "R"}));
    // The count is followed by that many names, and the result is the child list of the node they
    // name.
    EXPECT_EQ(Names(CfgHierarchy(4, "P", "M", "E", "I")), (std::vector<std::string>{"V1", "V2"}));
    EXPECT_EQ(CfgHierarchy(2, "P", "X"), nullptr);
    EXPECT_EQ(CfgHierarchy(5, "P", "M", "E", "I", "V1"), nullptr);  // leaves have no children

    StrHier *v2 = CfgStrHier(5, "P", "M", "E", "I", "V2");
    ASSERT_NE(v2, nullptr);
    EXPECT_STREQ(CfgGetName(v2), "V2");
    // V2 is the second child of I, so its number is 2.
    EXPECT_EQ(v2->number, 2);
    EXPECT_EQ(CfgStrHier(2, "R", "N"), SourceByStr(CfgGetProjects(), "R", "N", nullptr));
    EXPECT_EQ(CfgStrHier(2, "R", "M"), nullptr);
    EXPECT_EQ(CfgStrHier(6, "P", "M", "E", "I", "V1", "x"), nullptr);
    // A null name ends the names early, as in the walk by names.
    const char *none = nullptr;
    StrHier *m = SourceByStr(CfgGetProjects(), "P", "M", nullptr);
    ASSERT_NE(m, nullptr);
    // The nulls end the names after M, as in SourceByStr, so the three null names read as no names
    // at all.
    EXPECT_EQ(CfgStrHier(5, "P", "M", none, none, none), m);
    EXPECT_EQ(CfgStrHier(2, none, "M"), nullptr);
    EXPECT_EQ(Names(CfgHierarchy(5, "P", "M", "E", "I", none)),
              (std::vector<std::string>{"V1", "V2"}));
    EXPECT_EQ(CfgHierarchy(1, none), nullptr);
}

}  // namespace

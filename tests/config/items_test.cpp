// Per-source items of DB.cfg: blocks on tree nodes, look-up up the ancestors, '$' values and the
// path rule.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_testing.h"
#include "config_fixture.h"
#include "test_env.h"

namespace {

using pallasite::testing::ConfigFixture;
using pallasite::testing::ScopedEnv;
using pallasite::testing::WriteFile;

// Loads the fixture with stderr caught (missing optional entries are reported on the way).
std::string Load(ConfigFixture &cfg) {
    ::testing::internal::CaptureStderr();
    // Load reads the configuration and returns what it printed, so a caller can inspect the
    // reports; the tests here ignore them.
    cfg.Load();
    return ::testing::internal::GetCapturedStderr();
}

// A null result becomes the text "(null)", so EXPECT_EQ compares texts instead of pointers and a
// missing value prints readably when a check fails.
std::string OrNull(const char *text) {
    return text ? text : "(null)";
}

TEST(Items, NearestBlockDecidesAndDefaultsShadowFartherValues) {
    ConfigFixture cfg;
    cfg.AddSource({"P", "S", "E", "I", "V"})
        .AddItem("DatabasePath", {"/data"})
        .AddItem("NetID")
        .SetItem({"P"}, "DatabasePath", {"/big"})
        .SetItem({"P"}, "NetID", {"a", "b", "c"})
        .SetItem({"P", "S", "E", "I"}, "NetID", {"x"});
    Load(cfg);

    // A null expected value means the look-up must find nothing.
    struct Case {
        const char *item;
        int index;
        std::vector<const char *> names;
        const char *expected;
    };
    // The last three cases expect null for a negative index, for an item that was never declared
    // and for a name the tree does not hold.
    const Case cases[] = {
        // The block of I holds the default, which shadows P's own value.
        {"DatabasePath", 0, {"P", "S", "E", "I", "V"}, "/data"},
        {"DatabasePath", 0, {"P", "S", "E", "I"}, "/data"},
        {"DatabasePath", 0, {"P", "S"}, "/big"},
        {"DatabasePath", 0, {"P"}, "/big"},
        {"DatabasePath", 1, {"P"}, nullptr},
        // An index past the nearer block's values falls through to the ancestors.
        {"NetID", 0, {"P", "S", "E", "I", "V"}, "x"},
        {"NetID", 1, {"P", "S", "E", "I", "V"}, "b"},
        {"NetID", 2, {"P", "S", "E", "I", "V"}, "c"},
        {"NetID", 3, {"P", "S", "E", "I", "V"}, nullptr},
        {"NetID", -1, {"P"}, nullptr},
        {"Unknown", 0, {"P"}, nullptr},
        {"DatabasePath", 0, {"P", "Nope"}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.item) + "[" + std::to_string(c.index) + "] at " +
                     ::testing::PrintToString(c.names));
        // Unused slots stay null, so the variadic list ends right after the given names; when all
        // five are used, the extra nullptr after n[4] ends it.
        const char *n[5] = {};
        for (size_t i = 0; i < c.names.size(); ++i)
            n[i] = c.names[i];
        // Trace for NetID[1] at V: I's block holds only "x", so index 1 is past it and the walk
        // reaches P's block, where the same index 1 gives "b"; index 3 is past P's three values
        // too, so the result is null.
        const char *value = CfgGetItem(c.item, c.index, n[0], n[1], n[2], n[3], n[4], nullptr);
        EXPECT_EQ(OrNull(value), OrNull(c.expected));
    }
}

TEST(Items, WalksThatReachNoNodeFindNoValue) {
    ConfigFixture cfg;
    cfg.AddSource({"P", "S", "E", "I", "V"}).AddItem("PostTimePath");
    cfg.SetItem({"P"}, "PostTimePath", {"/p"});
    Load(cfg);
    // The full walk is checked first, so the nulls below come from the walk and not from a missing
    // value.
    ASSERT_STREQ(CfgGetItem("PostTimePath", 0, "P", "S", "E", "I", "V", nullptr), "/p");
    // An unknown name, or more names than the tree has levels: no node, so no value, even where
    // an ancestor holds one.
    EXPECT_EQ(CfgGetItem("PostTimePath", 0, "P", "X", nullptr), nullptr);
    // Six names, one more than the five levels of the source.
    EXPECT_EQ(CfgGetItem("PostTimePath", 0, "P", "S", "E", "I", "V", "W", nullptr), nullptr);
    // CfgGetPath makes the same walk and also gives null.
    EXPECT_EQ(CfgGetPath("PostTimePath", "P", "X", nullptr), nullptr);
    EXPECT_EQ(CfgGetPath("PostTimePath", "P", "S", "E", "I", "V", "W", nullptr), nullptr);
    // No names at all: no node either.
    EXPECT_EQ(CfgGetItem("PostTimePath", 0, nullptr), nullptr);
    EXPECT_EQ(CfgGetPath("PostTimePath", nullptr), nullptr);
}

TEST(Items, DollarValuesTakeTheVariable) {
    // Trace: the variable name is cut to its first 61 'L's, which the ScopedEnv below sets to
    // "/cut"; the remaining 9 'L's follow as plain text, giving "/cut" and nine 'L's.
    const std::string longName(70, 'L');  // cut after 61 characters
    ScopedEnv home("HOME", "/h");
    // std::nullopt makes sure the variable is absent while the test runs.
    ScopedEnv unset("QK_UNSET", std::nullopt);
    ScopedEnv dollar("QK_DOLLAR", "$HOME");
    ScopedEnv cut(longName.substr(0, 61), "/cut");
    struct Case {
        const char *item;
        std::string value;
        const char *expected;
    };
    // As the cases show, only a '$' at the very start is expanded: an unset or empty name leaves
    // the text as written, and "a$HOME" stays unchanged.
    const Case cases[] = {
        {"A", "$HOME/x", "/h/x"},
        {"B", "$QK_UNSET/x", "$QK_UNSET/x"},
        {"C", "$/x", "$/x"},
        {"D", "a$HOME", "a$HOME"},
        {"E", "$QK_DOLLAR/y", "$HOME/y"},  // inserted text is not expanded again
        {"F", "$" + longName, "/cutLLLLLLLLL"},
        {"G", "$HOME", "/h"},
    };
    ConfigFixture cfg;
    cfg.AddSource({"P"});
    // Each item is declared without a default and given its value on P.
    for (const Case &c : cases)
        cfg.AddItem(c.item).SetItem({"P"}, c.item, {c.value});
    Load(cfg);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(OrNull(CfgGetItem(c.item, 0, "P", nullptr)), c.expected);
    }
}

TEST(Items, UnsetVariableInDefaultStaysWritten) {
    ScopedEnv home("HOME", std::nullopt);
    ConfigFixture cfg;
    // A gets no value on P, so the look-up returns A's default.
    cfg.AddSource({"P"}).AddItem("A", {"$HOME/x"}).SetItem({"P"}, "Other", {"o"});
    Load(cfg);
    EXPECT_STREQ(CfgGetItem("A", 0, "P", nullptr), "$HOME/x");
}

TEST(Items, PathRule) {
    ConfigFixture cfg;
    cfg.AddSource({"P", "S", "E", "I", "V"})
        .AddItem("PostTimePath", {"/post"})
        .AddItem("RealTimePath", {"/rt/fixed%"})
        .AddItem("DatabasePath", {"/db"})
        .SetItem({"P", "S", "E", "I"}, "PostTimePath", {"/post"});
    Load(cfg);

    EXPECT_EQ(OrNull(CfgGetPath("PostTimePath", "P", "S", "E", "I", "V", nullptr)),
              "/post/P/S/E/I");
    // The names are those of the node asked for, not of the node holding the value.
    EXPECT_EQ(OrNull(CfgGetPath("PostTimePath", "P", "S", "E", "I", nullptr)), "/post/P/S/E/I");
    // A trailing '%' in the value is removed, and no names are appended.
    EXPECT_EQ(OrNull(CfgGetPath("RealTimePath", "P", "S", "E", "I", "V", nullptr)), "/rt/fixed");
    EXPECT_EQ(CfgGetPath("Missing", "P", "S", "E", "I", "V", nullptr), nullptr);

    // The number says how many names follow; the node at the end of that walk is returned.
    StrHier *v = CfgStrHier(5, "P", "S", "E", "I", "V");
    ASSERT_NE(v, nullptr);
    // The last argument sets how many names are appended: 4 gives P/S/E/I, 2 gives P/S and 0 gives
    // the bare value.
    EXPECT_EQ(OrNull(CfgPath(v, "PostTimePath", 4)), "/post/P/S/E/I");
    EXPECT_EQ(OrNull(CfgPath(v, "PostTimePath", 2)), "/post/P/S");
    EXPECT_EQ(OrNull(CfgPath(v, "PostTimePath", 0)), "/post");
    EXPECT_EQ(OrNull(CfgPath(v, "RealTimePath", 4)), "/rt/fixed");
    EXPECT_EQ(CfgPath(v, "Missing", 4), nullptr);
    // For V the database path is the first three names, then "Database", then the name of V's
    // parent, I.
    EXPECT_EQ(OrNull(CfgDatabasePath(v)), "/db/P/S/E/Database/I");
}

TEST(Items, EachPathOperationHasItsOwnBuffer) {
    ConfigFixture cfg;
    // A value long enough to live outside any small-string storage.
    const std::string root = "/archive/database-root";
    cfg.AddSource({"P", "S", "E", "I", "V"}).AddItem("DatabasePath", {root});
    cfg.SetItem({"P"}, "DatabasePath", {root});
    Load(cfg);
    StrHier *v = CfgStrHier(5, "P", "S", "E", "I", "V");
    // Three different operations, whose results must not share storage.
    const char *get = CfgGetPath("DatabasePath", "P", "S", nullptr);
    const char *path = CfgPath(v, "DatabasePath", 1);
    const char *db = CfgDatabasePath(v);
    EXPECT_EQ(OrNull(get), root + "/P/S");
    EXPECT_EQ(OrNull(db), root + "/P/S/E/Database/I");
    // The next call of the same operation overwrites its buffer in place.
    const char *again = CfgGetPath("DatabasePath", "P", "S", "E", nullptr);
    // The same pointer as before; the earlier result now reads the new text.
    EXPECT_EQ(again, get);
    EXPECT_EQ(OrNull(get), root + "/P/S/E");
    EXPECT_EQ(CfgPath(v, "DatabasePath", 2), path);
    EXPECT_EQ(OrNull(path), root + "/P/S");
    StrHier *i = CfgStrHier(4, "P", "S", "E", "I");
    EXPECT_EQ(CfgDatabasePath(i), db);
    // Trace for I: P/S/E, then "Database", then I's parent E, written over the earlier V result at
    // the same address.
    EXPECT_EQ(OrNull(db), root + "/P/S/E/Database/E");
}

// A result longer than the buffer's room must not free the storage of a text handed out
// earlier: the earlier text stays readable, and the next call writes into the new storage.
TEST(Items, EarlierResultsStayReadableAfterALongText) {
    ConfigFixture cfg;
    // 5001 characters, so the Q results need far more room than the short P results.
    const std::string longRoot = "/" + std::string(5000, 'x');
    // Two sources whose names differ only in the first level; Q holds the long value.
    cfg.AddSource({"P", "S", "E", "I", "V"}).AddSource({"Q", "S", "E", "I", "V"});
    cfg.AddItem("DatabasePath").SetItem({"P"}, "DatabasePath", {"/s"});
    cfg.SetItem({"Q"}, "DatabasePath", {longRoot});
    Load(cfg);
    StrHier *p = CfgStrHier(5, "P", "S", "E", "I", "V");
    StrHier *q = CfgStrHier(5, "Q", "S", "E", "I", "V");
    struct Case {
        const char *label;
        std::function<const char *(StrHier *)> lookUp;
        std::string shortText;
        std::string longText;
    };
    const Case cases[] = {
        {"CfgGetPath",
         [](StrHier *node) {
             // Four parents up from V is the source's first level, P or Q, so one lambda serves
             // both nodes.
             const char *project = node->parent->parent->parent->parent->name.c_str();
             return CfgGetPath("DatabasePath", project, "S", "E", "I", "V", nullptr);
         },
         "/s/P/S/E/I", longRoot + "/Q/S/E/I"},
        {"CfgPath", [](StrHier *node) { return CfgPath(node, "DatabasePath", 2); }, "/s/P/S",
         longRoot + "/Q/S"},
        {"CfgDatabasePath", [](StrHier *node) { return CfgDatabasePath(node); },
         "/s/P/S/E/Database/I", longRoot + "/Q/S/E/Database/I"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const char *first = c.lookUp(p);
        ASSERT_EQ(OrNull(first), c.shortText);
        const char *second = c.lookUp(q);
        EXPECT_EQ(OrNull(second), c.longText);
        EXPECT_EQ(OrNull(first), c.shortText);
        // After the long text, the short result is written into the storage the long one used, so
        // the pointer equals second and second's text turns into the short one.
        EXPECT_EQ(c.lookUp(p), second);
        EXPECT_EQ(OrNull(second), c.shortText);
    }
}

TEST(Items, LevelsThatNameNoNewNodeAreDropped) {
    ConfigFixture cfg;
    cfg.AddSource({"P", "S"})
        .AddItem("A")
        .SetItem({"P"}, "A", {"first"})
        .SetItem({"P", "Nope"}, "A", {"unknown"});
    // Write produces the files without reading them, so DB.cfg can be edited before CfgInit.
    cfg.Write();
    // A second LEVELS entry for P, with values of its own, and an entry with empty pieces.
    std::string db = cfg.dbText();
    // 7 is the length of "LEVELS "; the two new entries go before those Write produced: one with
    // empty "::" pieces and a second P.
    db.replace(db.find("LEVELS "), 7, "LEVELS \"::P::S\" \"P\" ");
    // Values for both added entries: "second" must never be returned, and "s" must be.
    db += "P.A.VALUE \"second\"\n::P::S.A.VALUE \"s\"\n";
    WriteFile(cfg.configDir() + "/DB.cfg", db);
    // CfgInit finds its files through these variables.
    ScopedEnv home("QUARN_HOME", cfg.home());
    ScopedEnv config("QUARN_CONFIG", cfg.configDir());
    // Resets the loaded configuration so that CfgInit reads the edited file.
    CfgResetForTesting();
    ::testing::internal::CaptureStderr();
    CfgInit();
    ::testing::internal::GetCapturedStderr();
    // P still answers "first", so neither the second P entry nor the "P/Nope" block changes what P
    // returns.
    EXPECT_EQ(OrNull(CfgGetItem("A", 0, "P", nullptr)), "first");
    // The entry with empty pieces reaches P/S, and its value is found there.
    EXPECT_EQ(OrNull(CfgGetItem("A", 0, "P", "S", nullptr)), "s");
}

TEST(Items, LongLevelPathsAndItemNamesAreFound) {
    // Entry names far beyond 79 characters, item names beyond 63.
    const std::vector<std::string> level = {std::string(40, 'p'), std::string(40, 's'),
                                            std::string(40, 'e'), std::string(40, 'i')};
    // 70 characters, longer than 63.
    const std::string item(70, 'K');
    ConfigFixture cfg;
    cfg.AddSource({level[0], level[1], level[2], level[3], "V"})
        .AddItem(item)
        .SetItem(level, item, {"deep"});
    Load(cfg);
    EXPECT_EQ(OrNull(CfgGetItem(item.c_str(), 0, level[0].c_str(), level[1].c_str(),
                                level[2].c_str(), level[3].c_str(), "V", nullptr)),
              "deep");
}

TEST(Items, DbConfigFailures) {
    ConfigFixture cfg;
    cfg.AddSource({"P"});
    ::testing::internal::CaptureStderr();
    cfg.Load();
    ::testing::internal::GetCapturedStderr();
    // A file in the fixture's directory, apart from its DB.cfg.
    const std::string path = cfg.file("db-test.cfg");
    struct Case {
        const char *label;
        std::optional<std::string> text;
        int result;
        std::string messages;
    };
    const Case cases[] = {
        {"no file", std::nullopt, 0,
         "open_config.pc_open_input.fopen: No such file or directory\n"},
        {"no ITEMS", "LEVELS \"P\"\n", 0, "parse_config: undefined symbol(s)\n\tITEMS\n"},
        {"no LEVELS", "ITEMS \"A\"\nA.VALUE \"a\"\n", 0,
         "parse_config: undefined symbol(s)\n\tLEVELS\n"},
        {"item without defaults", "NCP 4\nITEMS \"A\"\nLEVELS \"P\"\n", 1,
         "parse_config: undefined symbol(s)\n\tA.VALUE\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts with no file, which is exactly what the first case needs.
        std::remove(path.c_str());
        if (c.text)
            WriteFile(path, *c.text);
        ::testing::internal::CaptureStderr();
        // No file, or a missing ITEMS or LEVELS, gives 0; an item with no A.VALUE default is
        // reported yet still gives 1.
        EXPECT_EQ(DB_Config(path.c_str(), CfgGetProjects()), c.result);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.messages);
    }
}

TEST(ItemBlocks, ChainedBlocksAreSearchedAndFreedTogether) {
    // A block of two entries and a block of one; a count of zero gives no block.
    CfgItemEntry *first = CfgItemsCreate(2);
    CfgItemEntry *second = CfgItemsCreate(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(CfgItemsCreate(0), nullptr);
    // Only the first entry carries the header with the count, and inside a block next already
    // points at the following entry.
    ASSERT_NE(first->header, nullptr);
    EXPECT_EQ(first->header->count, 2);
    EXPECT_EQ(first[1].header, nullptr);
    EXPECT_EQ(first->next, &first[1]);
    first[0].name = "A";
    first[0].values = {"a0", "a1"};
    first[1].name = "B";
    second[0].name = "C";
    second[0].values = {"c0"};
    // The blocks are chained by hand: the last entry of the first block points at the second
    // block.
    first[1].next = second;

    // a1 is index 1 of A; index 2 is past A's two values, and B has no values at all.
    EXPECT_STREQ(ItemListValue(first, "A", 1), "a1");
    EXPECT_EQ(ItemListValue(first, "A", 2), nullptr);
    EXPECT_EQ(ItemListValue(first, "B", 0), nullptr);
    // C is found only by following the link into the second block.
    EXPECT_STREQ(ItemListValue(first, "C", 0), "c0");
    EXPECT_EQ(ItemListValue(first, "D", 0), nullptr);
    CfgItemsFree(first);  // frees the second block too (checked by the sanitizer build)
}

TEST(ItemBlocks, FindNodeByName) {
    StrHier *a = StrHierNew("A");
    StrHier *b = StrHierNew("B");
    LinkList *list = LinkAppend(LinkNew(a), b);
    // The name is matched across the list's nodes; a null list finds nothing.
    EXPECT_EQ(FindNodeByName("B", list), b);
    EXPECT_EQ(FindNodeByName("C", list), nullptr);
    EXPECT_EQ(FindNodeByName("A", nullptr), nullptr);
    StrHierFreeList(list);
}

}  // namespace

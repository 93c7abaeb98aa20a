/*
 * Checks how five hierarchy positions (project, mission, experiment, instrument and virtual
 * instrument) are packed into one 32-bit data key. It also checks the look-ups that turn names
 * into keys, and keys back into names, paths and configuration items. The packing tests call
 * DataKeyEncode and DataKeyDecode directly. The other tests first load a source tree through
 * ConfigFixture, and the Nalo_ and db look-ups take their positions from that loaded
 * configuration. Each of these tests calls dbResetForTesting before and after, because the loaded
 * sources are shared between tests.
 */
#include "catalogue/datakey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_testing.h"
#include "config/config.h"
#include "config/config_testing.h"
#include "config_fixture.h"
#include "test_env.h"

namespace {

using pallasite::testing::ConfigFixture;

// The fields start at bits 23, 19, 13, 7 and 0, so their widths are 9, 4, 6, 6 and 7 bits. The
// maxima 511, 15, 63, 63 and 127 therefore set all 32 bits. The first case packs to 8388608 +
// 524288 + 8192 + 128 + 1 = 8921217.
TEST(DataKeyTest, PackingRoundTripsUpToTheFieldMaxima) {
    struct Case {
        uint16_t n[5];
        uint32_t key;
    };
    const Case cases[] = {
        {{1, 1, 1, 1, 1}, 8921217u},
        {{511, 15, 63, 63, 127}, 0xFFFFFFFFu},
        {{1, 15, 1, 1, 1}, (1u << 23) | (15u << 19) | (1u << 13) | (1u << 7) | 1u},
        {{2, 1, 63, 1, 127}, (2u << 23) | (1u << 19) | (63u << 13) | (1u << 7) | 127u},
        {{300, 7, 20, 63, 64}, (300u << 23) | (7u << 19) | (20u << 13) | (63u << 7) | 64u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        uint32_t key = 0;
        // Encoding returns 1 on success, and decoding the key must give back every input position.
        ASSERT_EQ(DataKeyEncode(c.n[0], c.n[1], c.n[2], c.n[3], c.n[4], &key), 1);
        EXPECT_EQ(key, c.key);
        uint16_t d[5];
        DataKeyDecode(key, &d[0], &d[1], &d[2], &d[3], &d[4]);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(d[i], c.n[i]) << "level " << i;
    }
}

TEST(DataKeyTest, PositionsOutsideTheirFieldsAreRefused) {
    // A 16th mission or a 128th virtual instrument would pack into a neighbour's bits and name
    // another source; a position 0 names no node.
    struct Case {
        uint16_t n[5];
        int code;
    };
    // When several levels are out of range, the highest one is reported: {1, 99, 1, 1, 999} is
    // refused as a bad mission, not a bad virtual instrument.
    const Case cases[] = {
        {{512, 1, 1, 1, 1}, SERVER_BAD_PROJECT},   {{1, 16, 1, 1, 1}, SERVER_BAD_MISSION},
        {{1, 1, 64, 1, 1}, SERVER_BAD_EXPERIMENT}, {{1, 1, 1, 64, 1}, SERVER_BAD_INSTRUMENT},
        {{1, 1, 1, 1, 128}, SERVER_BAD_VIRTUAL},   {{0, 1, 1, 1, 1}, SERVER_BAD_PROJECT},
        {{1, 1, 1, 1, 0}, SERVER_BAD_VIRTUAL},     {{1, 99, 1, 1, 999}, SERVER_BAD_MISSION},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // The key starts non-zero, so the check below shows that a refusal writes 0 and does not
        // leave the output untouched.
        uint32_t key = 77;
        EXPECT_EQ(DataKeyEncode(c.n[0], c.n[1], c.n[2], c.n[3], c.n[4], &key), c.code);
        EXPECT_EQ(key, 0u);
    }
    uint16_t d[5];
    // Key 0 decodes to position 0 at every level, and encoding never produces a position 0.
    DataKeyDecode(0, &d[0], &d[1], &d[2], &d[3], &d[4]);
    for (uint16_t v : d)
        EXPECT_EQ(v, 0);
}

TEST(DataKeyTest, ServerErrorTexts) {
    const std::pair<int, const char *> texts[] = {
        {-145, "server: Invalid project!"},
        {-146, "server: Invalid mission!"},
        {-147, "server: Invalid experiment!"},
        {-148, "server: Invalid instrument!"},
        {-149, "server: Invalid virtual instrument!"},
    };
    // Each text is compared whole, including the "server: " prefix that later tests expect from
    // Nalo_dbErrorText and dbErrorMsg.
    for (const auto &[code, text] : texts) {
        char buffer[64];
        EXPECT_STREQ(server_err_str(code, buffer), text);
    }
}

// Own-store walks over a small tree: A/B, then P/M/E/I with two virtual instruments.
class NaloNamesTest : public ::testing::Test {
  protected:
    // Positions follow the order in which sources are added at each level. A is project 1 and P is
    // project 2, and V1 and V2 are virtual instruments 1 and 2 under P/M/E/I. NetID gets one value
    // from AddItem and two values at P/M from SetItem.
    void SetUp() override {
        dbResetForTesting();
        cfg_.AddSource({"A", "B"})
            .AddSource({"P", "M", "E", "I", "V1"})
            .AddSource({"P", "M", "E", "I", "V2"})
            .AddItem("PostTimePath", {"/data"})
            .AddItem("NetID", {"n0"})
            .SetItem({"P", "M"}, "NetID", {"m0", "m1"});
        cfg_.Load();
    }
    void TearDown() override { dbResetForTesting(); }
    ConfigFixture cfg_;
};

TEST_F(NaloNamesTest, KeysFromNamesAndTheFirstMissingLevel) {
    struct Case {
        std::vector<const char *> names;
        int code;
        uint32_t key;
    };
    // Only the first case succeeds: P is project 2 and V2 is virtual instrument 2, which gives
    // positions (2, 1, 1, 1, 2). A null name is refused in the same way as an unknown one.
    const Case cases[] = {
        {{"P", "M", "E", "I", "V2"}, 1, (2u << 23) | (1u << 19) | (1u << 13) | (1u << 7) | 2u},
        {{"X", "M", "E", "I", "V1"}, SERVER_BAD_PROJECT, 0},
        {{"P", "X", "E", "I", "V1"}, SERVER_BAD_MISSION, 0},
        {{"P", "M", "X", "I", "V1"}, SERVER_BAD_EXPERIMENT, 0},
        {{"P", "M", "E", "X", "V1"}, SERVER_BAD_INSTRUMENT, 0},
        {{"P", "M", "E", "I", "X"}, SERVER_BAD_VIRTUAL, 0},
        {{"P", "M", "E", "I", nullptr}, SERVER_BAD_VIRTUAL, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const auto &n = c.names;
        uint32_t key = 5;
        // Three entry points are checked on the same names. nalo_get_data_key writes the key, or 0
        // on failure. Nalo_dbKeyFromNames returns the key. DataKeyNumbers returns 0 rather than 1
        // on success, but the same code on failure.
        EXPECT_EQ(nalo_get_data_key(n[0], n[1], n[2], n[3], n[4], &key), c.code);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(Nalo_dbKeyFromNames(n[0], n[1], n[2], n[3], n[4]), c.key);
        if (c.code != 1) {
            char text[64];
            // After a failed look-up, its server text is the last error text.
            EXPECT_STREQ(Nalo_dbErrorText(), server_err_str(c.code, text));
        }
        uint16_t numbers[5] = {};
        EXPECT_EQ(DataKeyNumbers(n[0], n[1], n[2], n[3], n[4], &numbers[0], &numbers[1],
                                 &numbers[2], &numbers[3], &numbers[4]),
                  c.code == 1 ? 0 : c.code);
    }
}

TEST_F(NaloNamesTest, NamesFromKeysFillAsFarAsTheyGo) {
    uint32_t key = Nalo_dbKeyFromNames("P", "M", "E", "I", "V1");
    char n[5][kDbVirtualNameSize] = {};
    ASSERT_EQ(Nalo_dbGetHierarchyNames(key, n[0], n[1], n[2], n[3], n[4]), 1);
    EXPECT_STREQ(n[0], "P");
    EXPECT_STREQ(n[4], "V1");
    EXPECT_STREQ(Nalo_dbVirtualName(key), "V1");
    EXPECT_STREQ(Nalo_dbHierarchyPath(key), "P/M/E/I/V1");

    // Project 2, mission 1, but no experiment 5: the first two names are filled.
    char m[5][kDbVirtualNameSize] = {};
    // DataKeyNames stops at the first position that has no node. The levels above it are filled,
    // and the failing level's buffer is left empty.
    EXPECT_EQ(DataKeyNames(2, 1, 5, 1, 1, m[0], m[1], m[2], m[3], m[4]), SERVER_BAD_EXPERIMENT);
    EXPECT_STREQ(m[0], "P");
    EXPECT_STREQ(m[1], "M");
    EXPECT_STREQ(m[2], "");

    // An unknown key keeps the previous virtual name and sets the error text.
    EXPECT_STREQ(Nalo_dbVirtualName(key + 5), "V1");
    EXPECT_STREQ(Nalo_dbErrorText(), "server: Invalid virtual instrument!");
    char buffer[kDbVirtualNameSize] = "keep";
    // The buffer form reports the failure with 0 and leaves the caller's buffer as it was.
    EXPECT_EQ(Nalo_dbGetVirtualName(key + 5, buffer), 0);
    EXPECT_STREQ(buffer, "keep");
}

TEST_F(NaloNamesTest, KeyZeroIsNoSource) {
    char n[5][kDbVirtualNameSize] = {};
    // Key 0 decodes to project 0, so the failure is reported at the project level.
    EXPECT_EQ(Nalo_dbGetHierarchyNames(0, n[0], n[1], n[2], n[3], n[4]), 0);
    EXPECT_STREQ(Nalo_dbErrorText(), "server: Invalid project!");
    EXPECT_EQ(dbHierarchyNames(0, n[0], n[1], n[2], n[3], n[4]), 0);  // own store active
}

TEST_F(NaloNamesTest, ItemsAndPathsThroughAKey) {
    uint32_t key = Nalo_dbKeyFromNames("P", "M", "E", "I", "V1");
    // The path is the item's value followed by the first four names; the virtual instrument's name
    // is not part of it.
    ASSERT_STREQ(Nalo_dbCfgGetPath(key, "PostTimePath"), "/data/P/M/E/I");
    ASSERT_STREQ(dbCfgGetPath(key, "PostTimePath"), "/data/P/M/E/I");
    // The two NetID values come from the P/M setting. Index 2 is past them and gives null, as an
    // unknown item does.
    EXPECT_STREQ(dbCfgGetItem(key, "NetID", 1), "m1");
    EXPECT_STREQ(Nalo_dbCfgGetItem(key, "NetID", 0), "m0");
    EXPECT_EQ(dbCfgGetItem(key, "NetID", 2), nullptr);
    EXPECT_EQ(dbCfgGetItem(key, "Missing", 0), nullptr);
    // Adding 9 sets the virtual field to 10, which names no source, so no path is built.
    EXPECT_EQ(dbCfgGetPath(key + 9, "PostTimePath"), nullptr);
}

TEST_F(NaloNamesTest, DataKeyThroughTheActiveBackEnd) {
    uint32_t key = 9;
    // The key starts at 9 to show that it is overwritten on success and set to zero on failure.
    EXPECT_EQ(dbGetDataKey("P", "M", "E", "I", "V2", &key), 1);
    EXPECT_EQ(key, Nalo_dbKeyFromNames("P", "M", "E", "I", "V2"));
    // Any wrong level is reported as the virtual instrument's code.
    EXPECT_EQ(dbGetDataKey("X", "M", "E", "I", "V2", &key), SERVER_BAD_VIRTUAL);
    EXPECT_EQ(key, 0u);
}

TEST_F(NaloNamesTest, ListChildren) {
    struct Case {
        std::vector<const char *> path;
        std::vector<std::string> children;
    };
    const Case cases[] = {
        {{nullptr}, {"A", "P"}},
        {{"A", nullptr}, {"B"}},
        {{"P", "M", "E", "I", nullptr}, {"V1", "V2"}},
        {{"A", "B", nullptr}, {}},  // empty level
        {{"Z", nullptr}, {}},       // unknown name
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.size());
        // The path is a null-terminated array of names, and {nullptr} lists the projects. An empty
        // result comes back as a null list, and Nalo_dbFreeList is called on that too.
        char **list = Nalo_dbListChildren(c.path.data());
        std::vector<std::string> got;
        for (char **p = list; p && *p; ++p)
            got.emplace_back(*p);
        EXPECT_EQ(got, c.children);
        EXPECT_EQ(list == nullptr, c.children.empty());
        Nalo_dbFreeList(list);
    }
}

TEST(NaloWidthTest, SixteenthMissionHasNoKey) {
    // Sixteen missions fit the tree but not the key's 4-bit field.
    dbResetForTesting();
    ConfigFixture cfg;
    // Missions M1 to M16 take positions 1 to 16 in the order they are added.
    for (int i = 1; i <= 16; ++i)
        cfg.AddSource({"P", "M" + std::to_string(i), "E", "I", "V"});
    cfg.Load();
    uint32_t key = 0;
    EXPECT_EQ(nalo_get_data_key("P", "M15", "E", "I", "V", &key), 1);
    uint16_t d[5];
    DataKeyDecode(key, &d[0], &d[1], &d[2], &d[3], &d[4]);
    EXPECT_EQ(d[1], 15);
    // Position 16 does not fit the 4-bit mission field, whose maximum is 15. Both forms refuse it
    // rather than let it spill into the project bits.
    EXPECT_EQ(nalo_get_data_key("P", "M16", "E", "I", "V", &key), SERVER_BAD_MISSION);
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(Nalo_dbKeyFromNames("P", "M16", "E", "I", "V"), 0u);
    dbResetForTesting();
}

// Names longer than the name buffers: the look-ups into those buffers refuse them, filling the
// levels above as they go; items and the whole-name forms find the source by its positions.
TEST(NaloWidthTest, LongNamesAreRefusedByTheBuffersAndUsedWholeElsewhere) {
    dbResetForTesting();
    // The mission name is 30 characters, above the 24 the name buffers accept. The virtual name is
    // 40 characters, above the 33 its buffer accepts.
    const std::string mission(30, 'm');
    const std::string virt(40, 'v');
    ConfigFixture cfg;
    cfg.AddSource({"P", mission, "E", "I", virt}).AddItem("PostTimePath", {"/data"});
    cfg.AddItem("DataPromote", {"fetch"}).SetItem({"P"}, "PostTimePath", {"/data"});
    cfg.Load();
    const uint32_t key = Nalo_dbKeyFromNames("P", mission.c_str(), "E", "I", virt.c_str());
    ASSERT_NE(key, 0u);

    char n[4][kDbNameSize] = {"p0", "m0", "e0", "i0"};
    char v[kDbVirtualNameSize] = "v0";
    // The project name before the mission is written. The mission buffer keeps its old text and is
    // never given a cut name.
    EXPECT_EQ(dbHierarchyNames(key, n[0], n[1], n[2], n[3], v), 0);
    EXPECT_STREQ(dbErrorMsg(), "server: Invalid mission! Its name is longer than 24 characters.");
    EXPECT_STREQ(n[0], "P");
    EXPECT_STREQ(n[1], "m0") << "never cut";
    EXPECT_EQ(DataKeyNames(1, 1, 1, 1, 1, n[0], n[1], n[2], n[3], v), SERVER_BAD_MISSION);
    EXPECT_EQ(dbGetVirtualName(key, v, sizeof v), 0);
    EXPECT_STREQ(dbErrorMsg(),
                 "server: Invalid virtual instrument! Its name is longer than 33 characters.");
    EXPECT_STREQ(v, "v0");

    // These forms return or copy whole names, so the same key still resolves fully even though the
    // buffer forms refuse it.
    EXPECT_EQ(std::string(dbVirtualName(key)), virt);
    DbSourceNames names;
    ASSERT_EQ(dbGetSourceNames(key, names), 1);
    EXPECT_EQ(names, (DbSourceNames{"P", mission, "E", "I", virt}));
    EXPECT_EQ(std::string(Nalo_dbHierarchyPath(key)), "P/" + mission + "/E/I/" + virt);
    const char *post = dbCfgGetPath(key, "PostTimePath");
    EXPECT_EQ(std::string(post ? post : "(null)"), "/data/P/" + mission + "/E/I");
    const char *program = dbCfgGetItem(key, "DataPromote", 0);
    EXPECT_EQ(std::string(program ? program : "(null)"), "fetch");
    dbResetForTesting();
}

TEST(NaloWidthTest, PositionBeyondSixteenBitsHasNoKey) {
    // The 65537th project would wrap to position 1 and take the first project's key.
    dbResetForTesting();
    ConfigFixture cfg;
    cfg.AddSource({"P", "M", "E", "I", "V"});
    cfg.Load();
    std::string projects = "Strings";
    // The 65536 projects A1 to A65536 come first, so P is at position 65537. As a uint16_t that is
    // 1, the position of A1.
    for (int i = 1; i <= 65536; ++i)
        projects += " \"A" + std::to_string(i) + "\"";
    projects +=
        " \"P\"\nP.Strings \"M\"\nP.M.Strings \"E\"\nP.M.E.Strings \"I\"\nP.M.E.I.Strings \"V\"\n";
    pallasite::testing::WriteFile(cfg.configDir() + "/PROJECTS.cfg", projects);
    // PROJECTS.cfg is rewritten after the fixture's Load, so the configuration is reset and read
    // again so that the new project list takes effect.
    CfgResetForTesting();
    CfgInit();
    uint32_t key = 0;
    EXPECT_EQ(nalo_get_data_key("P", "M", "E", "I", "V", &key), SERVER_BAD_PROJECT);
    EXPECT_EQ(key, 0u);
    uint16_t n[5];
    EXPECT_EQ(DataKeyNumbers("P", "M", "E", "I", "V", &n[0], &n[1], &n[2], &n[3], &n[4]),
              SERVER_BAD_PROJECT);
    dbResetForTesting();
}

}  // namespace

// The configuration fixture writer that the tests of every subsystem share: the texts it writes
// must be what the readers expect.
#include <gtest/gtest.h>

#include "config/config.h"
#include "config_fixture.h"

namespace {

using pallasite::testing::ConfigFixture;

TEST(ConfigFixtureWriter, WritesListsUnderTheirPrefixesAndLoadsThem) {
    ConfigFixture cfg;
    cfg.AddSource({"A B", "M", "E", "I", "V"})
        .AddSource({"A B", "M", "E", "I", "W"})
        .AddSource({"P"})
        .AddItem("DatabasePath", {"/db"})
        .AddItem("NetID")
        .SetItem({"P"}, "NetID", {"n0", "n1"})
        .SetItem({"A B", "M"}, "NetID", {"unreachable"})
        .SetQuarnCfg("QK_FIXTURE", "yes");
    EXPECT_EQ(cfg.projectsText(),
              "Strings \"A B\" \"P\"\n"
              "A_B.Strings \"M\"\n"
              "A_B.M.Strings \"E\"\n"
              "A_B.M.E.Strings \"I\"\n"
              "A_B.M.E.I.Strings \"V\" \"W\"\n");
    EXPECT_EQ(cfg.dbText(),
              "ITEMS \"DatabasePath\" \"NetID\"\n"
              "DatabasePath.VALUE \"/db\"\n"
              "LEVELS \"P\" \"A B:M\"\n"
              "P.NetID.VALUE \"n0\" \"n1\"\n"
              "A B:M.NetID.VALUE \"unreachable\"\n");
    EXPECT_EQ(cfg.quarnText(), "QK_FIXTURE=\"yes\"\n");

    ::testing::internal::CaptureStderr();
    cfg.Load();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "parse_config: undefined symbol(s)\n\tP.Strings\n"
              "parse_config: undefined symbol(s)\n\tNetID.VALUE\n");
    EXPECT_STREQ(CfgGetItem("NetID", 1, "P", nullptr), "n1");
    // An entry name ends at its first blank, so a level path with a blank in a name cannot
    // carry values of its own: the node gets the defaults (none for NetID).
    EXPECT_EQ(CfgGetItem("NetID", 0, "A B", "M", "E", "I", "W", nullptr), nullptr);
    EXPECT_STREQ(CfgGetItem("DatabasePath", 0, "A B", "M", nullptr), "/db");
    EXPECT_STREQ(CfgGetPath("DatabasePath", "A B", "M", "E", "I", "V", nullptr), "/db/A B/M/E/I");
    EXPECT_STREQ(GetEnv("QK_FIXTURE"), "yes");
}

}  // namespace

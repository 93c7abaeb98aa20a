/*
 * Builds one five-level source with a default DatabasePath, sets it again at project P, loads, and
 * expects the full path to read P's value.
 */
#include <gtest/gtest.h>
#include "config/config.h"
#include "config_fixture.h"
using pallasite::testing::ConfigFixture;
TEST(Smoke, Loads) {
    ConfigFixture cfg;
    cfg.AddSource({"P", "M", "E", "I", "V"}).AddItem("DatabasePath", {"/data"});
    cfg.SetItem({"P"}, "DatabasePath", {"/big"});
    cfg.Load();
    EXPECT_STREQ(CfgGetItem("DatabasePath", 0, "P", "M", "E", "I", "V", nullptr), "/big");
}

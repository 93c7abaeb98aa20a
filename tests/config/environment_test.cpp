// The quarn.cfg environment table, locating configuration files, the environment-derived values
// and the start-up exits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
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
using pallasite::testing::TempDirectory;
using pallasite::testing::WriteFile;
using ::testing::HasSubstr;
using ::testing::StrEq;

// Every test starts and ends with a configuration state like a new process's, and with the
// configuration variables of the environment unset.
class ConfigTest : public ::testing::Test {
  protected:
    // Resetting on both sides keeps configuration loaded by one test, including the read-once
    // quarn.cfg table, from leaking into the next.
    void SetUp() override { CfgResetForTesting(); }
    void TearDown() override { CfgResetForTesting(); }

    // QUARN_HOME and QUARN_CONFIG are unset while the fixture lives, so settings of the
    // surrounding shell cannot steer file look-ups.
    ScopedEnv home_{"QUARN_HOME", std::nullopt};
    ScopedEnv config_{"QUARN_CONFIG", std::nullopt};
    TempDirectory dir_;
};

// ---------------------------------------------------------------------------------------------
// ReadQuarnCfg and GetEnv

using QuarnCfgTest = ConfigTest;

TEST_F(QuarnCfgTest, LinesAndTheirMessages) {
    struct Lookup {
        const char *key;
        const char *value;  // null: not found
    };
    struct Case {
        const char *label;
        std::string text;
        std::string messages;
        std::vector<Lookup> lookups;
    };
    const std::string longValue(1100, 'x');
    // Each case's messages field is the exact stderr text, one line per rejected input line. In
    // the long-line case the first piece holds the key, the opening quote and x's but no closing
    // quote. The remainder holds x's and the quote but no equal sign. So two messages appear and
    // QK_A is never stored.
    const Case cases[] = {
        {"plain pair", "QK_A=\"/a/b\"\n", "", {{"QK_A", "/a/b"}}},
        {"blank before the equal sign stays in the key",
         "QK_A =\"v\"\n",
         "",
         {{"QK_A", nullptr}, {"QK_A ", "v"}}},
        {"value runs from the first to the last quote", "QK_A=\"x\"y\"\n", "", {{"QK_A", "x\"y"}}},
        {"text outside the quotes is ignored", "QK_A= junk \"v\" tail\n", "", {{"QK_A", "v"}}},
        {"the first equal sign splits", "QK_A=\"a=b\"\n", "", {{"QK_A", "a=b"}}},
        {"empty value", "QK_A=\"\"\n", "", {{"QK_A", ""}}},
        {"blank and comment lines lack the equal sign",
         "\n# comment\nQK_A=\"v\"\n",
         "Error reading quarn.cfg file - No equal sign!\n"
         "Error reading quarn.cfg file - No equal sign!\n",
         {{"QK_A", "v"}}},
        {"no leading quote",
         "QK_A=v\nQK_B=\"w\"\n",
         "Error reading quarn.cfg file - no leading quote!\n",
         {{"QK_A", nullptr}, {"QK_B", "w"}}},
        {"no trailing quote",
         "QK_A=\"v\n",
         "Error reading quarn.cfg file - no trailing quote!\n",
         {{"QK_A", nullptr}}},
        {"a line beyond 1023 characters is read as two lines",
         "QK_A=\"" + longValue + "\"\n",
         "Error reading quarn.cfg file - no trailing quote!\n"
         "Error reading quarn.cfg file - No equal sign!\n",
         {{"QK_A", nullptr}}},
        {"last line without newline", "QK_A=\"v\"", "", {{"QK_A", "v"}}},
        {"keys are case-sensitive", "qk_a=\"v\"\n", "", {{"QK_A", nullptr}, {"qk_a", "v"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The table is read only while it is empty, so without this reset every case after the
        // first would see the first case's entries.
        CfgResetForTesting();
        const std::string path = dir_.file("quarn.cfg");
        WriteFile(path, c.text);
        ::testing::internal::CaptureStderr();
        ReadQuarnCfg(path.c_str());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.messages);
        for (const Lookup &l : c.lookups) {
            SCOPED_TRACE(l.key);
            if (l.value)
                EXPECT_STREQ(GetEnv(l.key), l.value);
            else
                EXPECT_EQ(GetEnv(l.key), nullptr);
        }
    }
}

TEST_F(QuarnCfgTest, ReadsAtMostTwentyEntriesAndAddsNoDefaultToAFullTable) {
    ScopedEnv home("QUARN_HOME", "/qh");
    std::string text;
    // 22 entries are written but only the first 20 are stored. The table is then full, so no
    // QUARN_CONFIG default is added although QUARN_HOME is set.
    for (int i = 1; i <= 22; ++i)
        text += "QK_" + std::to_string(i) + "=\"v" + std::to_string(i) + "\"\n";
    const std::string path = dir_.file("quarn.cfg");
    WriteFile(path, text);
    ReadQuarnCfg(path.c_str());
    EXPECT_STREQ(GetEnv("QK_20"), "v20");
    EXPECT_EQ(GetEnv("QK_21"), nullptr);
    EXPECT_EQ(GetEnv("QUARN_CONFIG"), nullptr);
    // FreeQuarnCfg returns how many entries it released; 0 on the second call shows the first call
    // emptied the table.
    EXPECT_EQ(FreeQuarnCfg(), 20);
    EXPECT_EQ(FreeQuarnCfg(), 0);
}

TEST_F(QuarnCfgTest, QuarnConfigDefault) {
    struct Case {
        const char *label;
        std::optional<std::string> quarnHome;  // in the process environment
        std::string text;                      // null file: not openable
        bool fileExists;
        const char *expected;  // GetEnv("QUARN_CONFIG")
        int entries;
    };
    // The entries field counts what FreeQuarnCfg releases: the table's own lines plus one for a
    // derived QUARN_CONFIG. For example, one QK_A line plus /qh/config gives 2, while an
    // unopenable file leaves only the default, 1. A QUARN_CONFIG line, even a rejected one, stops
    // the default from being added.
    const Case cases[] = {
        {"formed from QUARN_HOME", "/qh", "QK_A=\"v\"\n", true, "/qh/config", 2},
        {"file not openable: only the default", "/qh", "", false, "/qh/config", 1},
        {"no QUARN_HOME anywhere: no default", std::nullopt, "QK_A=\"v\"\n", true, nullptr, 1},
        {"QUARN_HOME from the table itself", std::nullopt, "QUARN_HOME=\"/t\"\n", true, "/t/config",
         2},
        {"explicit entry wins", "/qh", "QUARN_CONFIG=\"/c\"\n", true, "/c", 1},
        {"a bad QUARN_CONFIG line still suppresses the default", "/qh", "QUARN_CONFIG=/c\n", true,
         nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        CfgResetForTesting();
        // Set per case, so the default is built only from this case's QUARN_HOME, or from a
        // QUARN_HOME line in the table when the environment has none.
        ScopedEnv home("QUARN_HOME", c.quarnHome);
        const std::string path = dir_.file("q.cfg");
        // Removed first so the unopenable case does not find the file an earlier case wrote.
        std::remove(path.c_str());
        if (c.fileExists)
            WriteFile(path, c.text);
        ::testing::internal::CaptureStderr();
        ReadQuarnCfg(path.c_str());
        ::testing::internal::GetCapturedStderr();
        if (c.expected)
            EXPECT_STREQ(GetEnv("QUARN_CONFIG"), c.expected);
        else
            EXPECT_EQ(GetEnv("QUARN_CONFIG"), nullptr);
        EXPECT_EQ(FreeQuarnCfg(), c.entries);
    }
}

TEST_F(QuarnCfgTest, EnvironmentWinsAndTheTableIsReadOnce) {
    const std::string path = dir_.file("quarn.cfg");
    WriteFile(path, "QK_BOTH=\"table\"\nQK_ONLY=\"table only\"\n");
    ScopedEnv both("QK_BOTH", "environment");
    // For a key present in both, the environment value is returned over the table's, while a key
    // only in the table is still found.
    ReadQuarnCfg(path.c_str());
    EXPECT_STREQ(GetEnv("QK_BOTH"), "environment");
    EXPECT_STREQ(GetEnv("QK_ONLY"), "table only");

    WriteFile(path, "QK_ONLY=\"changed\"\n");
    ReadQuarnCfg(path.c_str());  // the table holds entries: nothing is read
    EXPECT_STREQ(GetEnv("QK_ONLY"), "table only");
    EXPECT_EQ(GetEnv(nullptr), nullptr);
}

// ---------------------------------------------------------------------------------------------
// CfgFindFile

using FindFileTest = ConfigTest;

TEST_F(FindFileTest, ConfigDirectoryThenQuarnHome) {
    const std::string configDir = dir_.file("cfgdir");
    const std::string home = dir_.file("home");
    WriteFile(configDir + "/A.cfg", "");
    WriteFile(home + "/config/A.cfg", "");
    WriteFile(home + "/config/B.cfg", "");
    struct Case {
        const char *label;
        std::optional<std::string> config, home;
        const char *file;
        std::optional<std::string> expected;
        std::string messages;
    };
    // The fallback message appears only when QUARN_CONFIG is set and lacks the file, whether or
    // not QUARN_HOME/config has it. With only QUARN_HOME set, or nothing set, the look-up is
    // silent.
    const Case cases[] = {
        {"QUARN_CONFIG has it", configDir, home, "A.cfg", configDir + "/A.cfg", ""},
        {"falls back to QUARN_HOME/config", configDir, home, "B.cfg", home + "/config/B.cfg",
         "Defaulting to $QUARN_HOME for B.cfg.\n"},
        {"only QUARN_HOME", std::nullopt, home, "A.cfg", home + "/config/A.cfg", ""},
        {"nowhere", configDir, home, "C.cfg", std::nullopt,
         "Defaulting to $QUARN_HOME for C.cfg.\n"},
        {"nothing set", std::nullopt, std::nullopt, "A.cfg", std::nullopt, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ScopedEnv config("QUARN_CONFIG", c.config);
        ScopedEnv quarnHome("QUARN_HOME", c.home);
        ::testing::internal::CaptureStderr();
        const char *found = CfgFindFile(c.file);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.messages);
        if (c.expected)
            EXPECT_STREQ(found, c.expected->c_str());
        else
            EXPECT_EQ(found, nullptr);
    }
}

TEST_F(FindFileTest, TheTableIsNotConsulted) {
    const std::string home = dir_.file("home");
    WriteFile(home + "/config/A.cfg", "");
    const std::string quarn = dir_.file("quarn.cfg");
    WriteFile(quarn, "QUARN_HOME=\"" + home + "\"\n");
    ReadQuarnCfg(quarn.c_str());
    ASSERT_STREQ(GetEnv("QUARN_HOME"), home.c_str());
    // CfgFindFile reads only the process environment. QUARN_HOME held in the quarn.cfg table
    // points at a directory that has A.cfg, yet nothing is found.
    EXPECT_EQ(CfgFindFile("A.cfg"), nullptr);
}

TEST_F(FindFileTest, LongDirectoryIsCutAndNotOverrun) {
    ScopedEnv config("QUARN_CONFIG", std::string(400, 'd'));
    ::testing::internal::CaptureStderr();
    // The 400-character directory is cut, so the file is not found there. With QUARN_HOME unset,
    // the fallback finds nothing either.
    EXPECT_EQ(CfgFindFile("PROJECTS.cfg"), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Defaulting to $QUARN_HOME for PROJECTS.cfg.\n");
}

// ---------------------------------------------------------------------------------------------
// TempDir, GetUserName, GetHomeDir

using EnvValuesTest = ConfigTest;

TEST_F(EnvValuesTest, TempDirFromTempElseTmpCutAt255) {
    {
        ScopedEnv temp("TEMP", std::nullopt);
        EXPECT_STREQ(TempDir(), "/tmp");
    }
    {
        ScopedEnv temp("TEMP", "/scratch");
        EXPECT_STREQ(TempDir(), "/scratch");
    }
    {
        ScopedEnv temp("TEMP", std::string(300, 't'));
        // A 300-character TEMP comes back as its first 255 characters.
        EXPECT_EQ(std::string(TempDir()), std::string(255, 't'));
    }
}

TEST_F(EnvValuesTest, UserNameFromUserElsePasswordEntryCutAt31) {
    {
        ScopedEnv user("USER", "alice");
        EXPECT_STREQ(GetUserName(), "alice");
    }
    {
        ScopedEnv user("USER", std::string(40, 'u'));
        // 40 characters of USER come back as the first 31.
        EXPECT_EQ(std::string(GetUserName()), std::string(31, 'u'));
    }
    {
        ScopedEnv user("USER", std::nullopt);
        // With USER unset, the name comes from the password entry of the effective user id, also
        // cut to 31 characters.
        const passwd *pw = getpwuid(geteuid());
        ASSERT_NE(pw, nullptr);
        EXPECT_EQ(std::string(GetUserName()), std::string(pw->pw_name).substr(0, 31));
    }
}

TEST_F(EnvValuesTest, ResultBuffersAreOverwrittenInPlace) {
    // Texts long enough to live outside any small-string storage: a text handed out earlier must
    // still be readable after the next call, and then reads as that call's result.
    const std::string first = dir_.file("first-directory-with-a-long-name");
    const std::string second = dir_.file("second-directory-with-a-longer-name");
    WriteFile(first + "/F.cfg", "");
    WriteFile(second + "/F.cfg", "");
    {
        ScopedEnv temp("TEMP", first);
        const char *earlier = TempDir();
        ScopedEnv again("TEMP", second);
        // The second call returns the same pointer as the first. TempDir writes each result into
        // one buffer, so the earlier text now reads as the second directory.
        EXPECT_EQ(TempDir(), earlier);
        EXPECT_EQ(std::string(earlier), second);
    }
    {
        ScopedEnv user("USER", "a-user-name-of-twenty-five");
        const char *earlier = GetUserName();
        ScopedEnv again("USER", "another-user-of-thirty-one-char");
        EXPECT_EQ(GetUserName(), earlier);
        EXPECT_EQ(std::string(earlier), "another-user-of-thirty-one-char");
    }
    {
        ScopedEnv config("QUARN_CONFIG", first);
        const char *earlier = CfgFindFile("F.cfg");
        ASSERT_NE(earlier, nullptr);
        ScopedEnv again("QUARN_CONFIG", second);
        // CfgFindFile also reuses its result buffer, so the earlier pointer now names the file in
        // the second directory.
        EXPECT_EQ(CfgFindFile("F.cfg"), earlier);
        EXPECT_EQ(std::string(earlier), second + "/F.cfg");
    }
}

TEST_F(EnvValuesTest, HomeDirFromPasswordEntryStaysValid) {
    {
        // HOME, when set, is returned as it stands.
        ScopedEnv home("HOME", "/h");
        EXPECT_STREQ(GetHomeDir(), "/h");
    }
    ScopedEnv home("HOME", std::nullopt);
    ScopedEnv user("USER", std::nullopt);
    // With HOME and USER unset, the directory comes from the password entry of the real user id,
    // not the effective one used for the user name.
    const passwd *pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    const std::string expected = pw->pw_dir;
    const char *dir = GetHomeDir();
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(std::string(dir), expected);
    // Neither a user-name look-up nor a second call disturbs the text handed out.
    GetUserName();
    // getpwnam may reuse the storage that getpwuid returned. The handed-out text surviving it, and
    // a second GetHomeDir call, shows the result is held apart from that storage.
    getpwnam("nobody");
    GetHomeDir();
    EXPECT_EQ(std::string(dir), expected);
}

// ---------------------------------------------------------------------------------------------
// EnvPrefixPath, EnvPrefixString, EnvOpenInPath

using EnvPathTest = ConfigTest;

TEST_F(EnvPathTest, PrefixPathAndString) {
    const std::string quarn = dir_.file("quarn.cfg");
    WriteFile(quarn, "QK_TABLE=\"/from/table\"\n");
    ReadQuarnCfg(quarn.c_str());
    ScopedEnv env("QK_ENV", "/from/env");
    ScopedEnv unset("QK_UNSET", std::nullopt);

    // The value and suffix are joined with a slash, and the value may come from the environment or
    // from the table alike.
    EXPECT_EQ(EnvPrefixPath("QK_ENV", "sub/file"), "/from/env/sub/file");
    EXPECT_EQ(EnvPrefixPath("QK_TABLE", "f"), "/from/table/f");
    ::testing::internal::CaptureStderr();
    // An unset name gives no value, plus a stderr message naming the variable.
    EXPECT_EQ(EnvPrefixPath("QK_UNSET", "f"), std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "QK_UNSET not found in environment!\n");

    // EnvPrefixString concatenates with no separator; for an unset name it returns the suffix
    // alone.
    EXPECT_EQ(EnvPrefixString("QK_ENV", ".x"), "/from/env.x");
    EXPECT_EQ(EnvPrefixString("QK_UNSET", ".x"), ".x");
}

TEST_F(EnvPathTest, OpenInPathTakesTheFirstDirectoryThatHasTheFile) {
    const std::string a = dir_.file("a"), b = dir_.file("b"), c = dir_.file("c");
    WriteFile(b + "/f.txt", "in b");
    WriteFile(c + "/f.txt", "in c");
    // The list has an empty entry between a and b. Directory a lacks the file, so the first match
    // is in b although c also has it.
    const std::string list = a + "::" + b + ":" + c;
    ScopedEnv path("QK_PATH", list);

    FILE *stream = EnvOpenInPath("QK_PATH", "f.txt", "r");
    ASSERT_NE(stream, nullptr);
    char text[16] = {};
    ASSERT_NE(std::fgets(text, sizeof text, stream), nullptr);
    std::fclose(stream);
    EXPECT_STREQ(text, "in b");
    EXPECT_STREQ(GetEnv("QK_PATH"), list.c_str());  // the value is not split in place

    // A file absent from every listed directory and an unset variable both give a null stream.
    EXPECT_EQ(EnvOpenInPath("QK_PATH", "missing.txt", "r"), nullptr);
    ScopedEnv unset("QK_UNSET", std::nullopt);
    EXPECT_EQ(EnvOpenInPath("QK_UNSET", "f.txt", "r"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// CfgInit

using CfgInitTest = ConfigTest;

TEST_F(CfgInitTest, LoadsOnceAndReadsQuarnCfgFirst) {
    ConfigFixture cfg;
    // Two sources under different top-level names give two projects. The table entry lets the test
    // see that quarn.cfg was read during the load.
    cfg.AddSource({"P", "M", "E", "I", "V"}).AddSource({"Q"}).SetQuarnCfg("QK_ROOT", "/t");
    ::testing::internal::CaptureStderr();
    cfg.Load();
    ::testing::internal::GetCapturedStderr();
    LinkList *projects = CfgGetProjects();
    ASSERT_NE(projects, nullptr);
    EXPECT_EQ(LinkCount(projects), 2);
    EXPECT_STREQ(GetEnv("QK_ROOT"), "/t");

    // A second call reads nothing, even with the files gone.
    std::remove((cfg.configDir() + "/PROJECTS.cfg").c_str());
    std::remove((cfg.configDir() + "/DB.cfg").c_str());
    CfgInit();
    EXPECT_EQ(CfgGetProjects(), projects);
}

TEST_F(CfgInitTest, ItemsExpandWithTheTable) {
    ConfigFixture cfg;
    // DatabasePath has a default and a value for level P. Both refer to QK_ROOT, which exists only
    // in the quarn.cfg table.
    cfg.AddSource({"P", "M", "E", "I", "V"})
        .AddItem("DatabasePath", {"$QK_ROOT/db"})
        .SetItem({"P"}, "DatabasePath", {"$QK_ROOT/p"})
        .SetQuarnCfg("QK_ROOT", "/t");
    cfg.Load();
    // For project P, module M, the level-P value wins over the default, and $QK_ROOT expands to
    // /t.
    EXPECT_STREQ(CfgGetItem("DatabasePath", 0, "P", "M", nullptr), "/t/p");
}

using CfgInitDeathTest = ConfigTest;

TEST_F(CfgInitDeathTest, MissingProjectsFileExitsWithStatus2) {
    // Nothing is written and QUARN_HOME is unset, so no PROJECTS.cfg is found and the message
    // shows [NULL] for the path.
    EXPECT_EXIT(CfgInit(), ::testing::ExitedWithCode(2),
                StrEq("Cannot read PROJECTS configuration [NULL]\nIs QUARN_HOME set?\n"));
}

TEST_F(CfgInitDeathTest, MissingDbFileExitsWithStatus2) {
    ConfigFixture cfg;
    cfg.AddSource({"P", "M", "E", "I", "V"});
    cfg.Write();
    // PROJECTS.cfg stays, so start-up gets past it and stops at the missing DB.cfg with the same
    // status 2.
    std::remove((cfg.configDir() + "/DB.cfg").c_str());
    ScopedEnv home("QUARN_HOME", cfg.home());
    EXPECT_EXIT(CfgInit(), ::testing::ExitedWithCode(2),
                StrEq("Cannot read DB configuration [NULL]\n"));
}

// Through CfgInit a PROJECTS.cfg that is found but cannot be opened cannot be produced here:
// the tests run as root, for whom every existing file is readable. P_Config is called with a
// path that cannot be opened instead.
TEST_F(CfgInitDeathTest, UnopenableProjectsFileExitsWithStatus3) {
    const std::string path = dir_.file("absent/PROJECTS.cfg");
    // Status 3, not the 2 for a file not found: the path is known but fopen fails, and the message
    // ends with that path.
    EXPECT_EXIT(P_Config(path.c_str()), ::testing::ExitedWithCode(3),
                StrEq("open_config.pc_open_input.fopen: No such file or directory\n"
                      "...Error opening " +
                      path + "\n"));
}

// A PROJECTS.cfg that lists no projects would let start-up succeed and stop the process at the
// first look-up: it is refused at start-up as an unusable file is.
TEST_F(CfgInitDeathTest, ProjectsFileWithoutProjectsExitsWithStatus3) {
    // An empty file, a file with only an unrelated entry, and a Strings entry with no names all
    // count as listing no projects.
    const char *texts[] = {"", "Other \"x\"\n", "Strings\n"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        ConfigFixture cfg;
        cfg.AddSource({"P", "M", "E", "I", "V"});
        cfg.Write();
        WriteFile(cfg.configDir() + "/PROJECTS.cfg", text);
        ScopedEnv home("QUARN_HOME", cfg.home());
        EXPECT_EXIT(CfgInit(), ::testing::ExitedWithCode(3),
                    HasSubstr("...No projects listed (\"Strings\") in " + cfg.configDir() +
                              "/PROJECTS.cfg\n"));
    }
}

TEST_F(CfgInitDeathTest, LookUpsBeforeCfgInitStopTheProcess) {
    // EXPECT_DEATH takes a regular expression, so the parentheses and asterisk in the assertion
    // text are escaped. The null pointer appears expanded as ((void *)0).
    const char *assertion = "Assertion `Projects != \\(\\(void \\*\\)0\\)' failed";
    // Each of the four look-ups fails this same assertion when called before CfgInit has loaded
    // the projects.
    EXPECT_DEATH(CfgGetItem("DatabasePath", 0, "P", nullptr), assertion);
    EXPECT_DEATH(CfgGetPath("DatabasePath", "P", nullptr), assertion);
    EXPECT_DEATH(CfgStrHier(1, "P"), assertion);
    EXPECT_DEATH(CfgHierarchy(0), assertion);
}

}  // namespace

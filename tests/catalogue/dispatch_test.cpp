/*
 * Tests how the catalogue's dispatch layer picks a back end from QUARN_DB_TYPE, taken from the
 * environment or the quarn.cfg table, and what the own store answers. It also covers cutting error
 * text to its buffer, quoting literals, and switching and creating SQLite databases. The back-end
 * choice and open state are global, so each test resets them at both ends. ScopedEnv holds each
 * variable only for its own scope.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_testing.h"
#include "catalogue_fixture.h"
#include "config_fixture.h"
#include "test_env.h"

namespace {

using pallasite::testing::CataloguedSource;
using pallasite::testing::ConfigFixture;
using pallasite::testing::ScopedEnv;

class DispatchTest : public ::testing::Test {
  protected:
    // Resetting before and after keeps a type or open file chosen by one test from deciding the
    // next one.
    void SetUp() override { dbResetForTesting(); }
    void TearDown() override { dbResetForTesting(); }
};

TEST_F(DispatchTest, BackEndSelectedByWord) {
    // dbOpen selects as dbInitialize does; only the own store and SQLite's type are checked
    // here (opening the SQLite file is covered by its own tests).
    struct Case {
        // std::nullopt leaves QUARN_DB_TYPE unset rather than empty.
        std::optional<std::string> word;
        int type;
        // Whether dbOpen writes the unknown-type message to stderr.
        bool complains;
    };
    // Known words match in any case. "Oracle" and "" are unknown, so they keep the type already in
    // use, which is the own store after a reset.
    const Case cases[] = {
        {std::nullopt, DB_TYPE_NALO, false},
        {"SQLite", DB_TYPE_SQLITE, false},
        {"sqlite", DB_TYPE_SQLITE, false},
        {"SQLITE", DB_TYPE_SQLITE, false},
        {"nalo", DB_TYPE_NALO, false},
        {"NALO", DB_TYPE_NALO, false},
        {"mysql", DB_TYPE_MYSQL, false},
        {"Oracle", DB_TYPE_NALO, true},
        {"", DB_TYPE_NALO, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word.value_or("(unset)"));
        // Without this reset an unknown word would inherit the previous case's type, as the next
        // test shows.
        dbResetForTesting();
        ScopedEnv env("QUARN_DB_TYPE", c.word);
        // A data directory that does not exist, so only the type choice is checked here.
        ScopedEnv data("QUARN_DATA", "/nonexistent-pallasite");
        testing::internal::CaptureStderr();
        dbOpen();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(dbGetType(), c.type);
        EXPECT_EQ(dbIsNaloStore(), c.type == DB_TYPE_NALO);
        EXPECT_EQ(dbIsSQLite(), c.type == DB_TYPE_SQLITE);
        EXPECT_EQ(dbIsMySQL(), c.type == DB_TYPE_MYSQL);
        EXPECT_EQ(err, c.complains ? "Unknown database type defined in quarn.cfg!\n\n" : "");
    }
}

TEST_F(DispatchTest, UnknownWordKeepsTheCurrentType) {
    ScopedEnv data("QUARN_DATA", "/nonexistent-pallasite");
    {
        ScopedEnv env("QUARN_DB_TYPE", "SQLite");
        dbOpen();
    }
    // "dbase" is no known word, so the SQLite type chosen just before survives the failed dbOpen.
    ScopedEnv env("QUARN_DB_TYPE", "dbase");
    testing::internal::CaptureStderr();
    dbOpen();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(dbGetType(), DB_TYPE_SQLITE);
}

TEST_F(DispatchTest, TypeFromTheQuarnCfgTable) {
    // The variable is unset, so the word must come from the quarn.cfg table, which Load has to
    // read before dbOpen runs.
    ScopedEnv env("QUARN_DB_TYPE", std::nullopt);
    ConfigFixture cfg;
    cfg.AddSource({"P"}).SetQuarnCfg("QUARN_DB_TYPE", "MySQL");
    cfg.Load();
    dbOpen();
    EXPECT_EQ(dbGetType(), DB_TYPE_MYSQL);
}

TEST_F(DispatchTest, OwnStoreAnswers) {
    ScopedEnv env("QUARN_DB_TYPE", std::nullopt);
    EXPECT_EQ(dbInitialize(), 1);
    EXPECT_EQ(dbGetType(), DB_TYPE_NALO);
    EXPECT_EQ(dbIsDefaultDatabase(), 1);
    EXPECT_EQ(dbIsReadOnly(), 0);
    EXPECT_EQ(dbIsOpen(), 1);
    EXPECT_EQ(dbBadQuery(), 0);
    EXPECT_STREQ(dbGetDatabaseName(), "");
    dbSetDatabaseName("other");  // the own store keeps no name
    EXPECT_STREQ(dbGetDatabaseName(), "");
    EXPECT_EQ(dbQuery("SELECT 1;"), nullptr);
    EXPECT_EQ(dbQueryStore("SELECT 1;"), nullptr);
    dbFreeResult(nullptr);
    // On the own store dbConnect fails and leaves the default-database flag set. SQLite clears it
    // even on failure, as checked further down.
    EXPECT_EQ(dbConnect("h", "u", "p", "d", 0), 0);
    EXPECT_EQ(dbIsDefaultDatabase(), 1);
}

TEST_F(DispatchTest, OperationsAnOwnStoreLacksFailCleanly) {
    ScopedEnv env("QUARN_DB_TYPE", std::nullopt);
    dbInitialize();
    struct Case {
        const char *operation;
        int result;
    };
    // Each result is computed while the array is built, in order, so dbFieldName is the last call
    // to write the error text.
    const Case cases[] = {
        {"dbPack", dbPack()},
        {"dbCreateDatabase", dbCreateDatabase("x")},
        {"dbQueryExec", dbQueryExec("VACUUM")},
        {"dbFetchRow", dbFetchRow(nullptr) != nullptr},
        {"dbNumRows", dbNumRows(nullptr)},
        {"dbNumFields", dbNumFields(nullptr)},
        {"dbFieldName", dbFieldName(nullptr, 0) != nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(c.result, 0);
    }
    // The last one left its reason in the own store's text.
    EXPECT_STREQ(dbErrorMsg(), "ERROR: dbFieldName - not offered by the own dBase catalogue!");
    EXPECT_STREQ(dbGetErrorMessage(), dbErrorMsg());
}

TEST_F(DispatchTest, ErrorTextIsCutToItsBuffer) {
    const std::string longText(3000, 'e');
    const char *kept = dbSetError(longText.c_str());
    // dbSetError returns the stored text, which keeps at most kDbErrorSize - 1 characters, leaving
    // room for the terminator.
    EXPECT_EQ(std::string(kept), longText.substr(0, kDbErrorSize - 1));
    EXPECT_EQ(dbErrorText(), kept);
    dbSetError("short");
    EXPECT_STREQ(dbErrorText(), "short");
}

TEST_F(DispatchTest, QuotedLiteralsDoubleTheirQuotes) {
    // Each quote is doubled and the whole text is wrapped in quotes, so the injected text stays
    // one literal. A null pointer gives the empty literal.
    EXPECT_EQ(dbQuote("O'Neil"), "'O''Neil'");
    EXPECT_EQ(dbQuote("x'); DROP TABLE hierarchy; --"), "'x''); DROP TABLE hierarchy; --'");
    EXPECT_EQ(dbQuote(nullptr), "''");
}

TEST_F(DispatchTest, SQLiteDefaultDatabaseFlagAndSwitching) {
    // CataloguedSource leaves an SQLite catalogue open under the name "orve".
    CataloguedSource src;
    ASSERT_EQ(dbGetType(), DB_TYPE_SQLITE);
    EXPECT_STREQ(dbGetDatabaseName(), "orve");
    EXPECT_EQ(dbIsDefaultDatabase(), 1);
    EXPECT_EQ(dbConnect("host", "user", "pw", "db", 3306), 0);
    EXPECT_EQ(dbIsDefaultDatabase(), 0);  // cleared although the call failed

    // A second catalogue file beside the first, switched to by name.
    pallasite::testing::CatalogueFixture other(src.dataDir() + "/second.db3");
    // The key of a row that exists only in the second file, so reading "OTHER" back proves the
    // switch reached that file.
    const uint32_t key = other.AddHierarchy("Q", "R", "S", "T", "OTHER");
    EXPECT_EQ(dbSwitchDatabase(DB_TYPE_SQLITE, "second"), 1);
    EXPECT_STREQ(dbGetDatabaseName(), "second");
    EXPECT_STREQ(dbVirtualName(key), "OTHER");

    // A missing file fails and leaves nothing open. Switching to the own store ignores the name.
    // An unknown type number keeps the current type and sets the error text.
    EXPECT_EQ(dbSwitchDatabase(DB_TYPE_SQLITE, "missing"), 0);
    EXPECT_EQ(dbIsOpen(), 0);
    EXPECT_EQ(dbSwitchDatabase(DB_TYPE_NALO, "ignored"), 1);
    EXPECT_EQ(dbGetType(), DB_TYPE_NALO);
    EXPECT_EQ(dbSwitchDatabase(7, "x"), 0);
    EXPECT_EQ(dbGetType(), DB_TYPE_NALO);
    EXPECT_STREQ(dbErrorMsg(), "ERROR: dbSwitchDatabase - unknown database type 7!");
}

TEST_F(DispatchTest, FailedCreateKeepsTheDatabaseName) {
    CataloguedSource src;
    // QUARN_DATA names a file, so no directory can be made below it.
    pallasite::testing::WriteFile(src.config().file("plain"), "x");
    // A regular file used as the data directory makes sqlite3_open fail.
    ScopedEnv data("QUARN_DATA", src.config().file("plain"));
    EXPECT_EQ(dbCreateDatabase("fresh"), 0);
    EXPECT_STREQ(dbGetDatabaseName(), "orve");
    EXPECT_NE(std::string(dbErrorMsg()).find("Can not open database - sqlite3_open"),
              std::string::npos)
        << dbErrorMsg();
}

TEST_F(DispatchTest, CreateWithoutANameIsRefused) {
    CataloguedSource src;
    // A null pointer and an empty name are refused with the same text, and the open catalogue and
    // its name stay as they were.
    for (const char *name : {static_cast<const char *>(nullptr), ""}) {
        SCOPED_TRACE(name ? "empty" : "null");
        EXPECT_EQ(dbCreateDatabase(name), 0);
        EXPECT_STREQ(dbErrorMsg(),
                     "ERROR: Can not open database - sqlite3_open - no database name!");
        EXPECT_STREQ(dbGetDatabaseName(), "orve");
        EXPECT_EQ(dbIsOpen(), 1);  // the open catalogue stays open
    }
}

TEST_F(DispatchTest, CreateMakesAnEmptyDatabaseAndKeepsItsName) {
    CataloguedSource src;
    // The data path new/sub lies below the source's config files, and the create is expected to
    // succeed there.
    ScopedEnv data("QUARN_DATA", src.config().file("new/sub"));
    ASSERT_EQ(dbCreateDatabase("fresh"), 1) << dbErrorMsg();
    EXPECT_STREQ(dbGetDatabaseName(), "fresh");
    EXPECT_EQ(dbIsOpen(), 1);
    EXPECT_EQ(dbQueryExec("CREATE TABLE t (a INT); INSERT INTO t VALUES (1);"), 1);
    // between_times must already be usable on the freshly created database, not only on the
    // catalogue opened at the start.
    DbResult result = dbQueryStore("SELECT between_times(1,1,0,1,2,0,1,1,0,1,1,5) FROM t;");
    ASSERT_NE(result, nullptr) << dbErrorMsg();
    EXPECT_STREQ(dbFetchRow(result)[0], "1");
    dbFreeResult(result);
}

}  // namespace

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_testing.h"
#include "catalogue/sqlite_backend.h"
#include "catalogue_fixture.h"
#include "child_output.h"
#include "test_env.h"

namespace {

using pallasite::testing::CataloguedSource;
using pallasite::testing::RunInChild;
using pallasite::testing::ScopedEnv;
using pallasite::testing::TempDirectory;

const char kAdvice[] =
    "\nCheck to make sure QUARN_DATA is set correctly and that the file (orve.db3) is "
    "readable!\nIf you need to create a SQLite database, use the catalog or run "
    "\"sqlite_db_create; sqlite_db_init\"\n";

CataloguedSource::Options NotInitialised() {
    CataloguedSource::Options options;
    options.initialize = false;
    return options;
}

// Starts the catalogue of the type word with the default database name and QUARN_DATA set to
// `data` (unset for nullopt) in a child process, which a failed start ends.
pallasite::testing::ChildOutput StartInChild(const char *type,
                                             const std::optional<std::string> &data) {
    return RunInChild([&] {
        ScopedEnv typeEnv("QUARN_DB_TYPE", type);
        ScopedEnv name("QUARN_DB_NAME", std::nullopt);
        ScopedEnv where("QUARN_DATA", data);
        dbResetForTesting();
        dbInitialize();
        return 0;
    });
}

TEST(SQLiteStartTest, MissingFileEndsTheProcessWithItsMessages) {
    TempDirectory dir;
    const std::string data = dir.file("d");
    auto child = StartInChild("SQLite", data);
    EXPECT_EQ(child.exitStatus, 255);
    EXPECT_EQ(child.out, "SQLite_dbInitialize: ERROR: Cannot find database file! - " + data +
                             "/orve.db3: No such file or directory!\n" + kAdvice);
}

// Without QUARN_DATA the catalogue file would be looked for, and created, at the filesystem
// root: opening and creating are refused with a text that names the setting.
TEST(SQLiteStartTest, UnsetDataDirectoryIsRefused) {
    const std::string name = "pallasite-no-data-" + std::to_string(getpid());
    for (const std::optional<std::string> &data : {std::optional<std::string>(), {""}}) {
        SCOPED_TRACE(data ? "empty" : "unset");
        auto child = StartInChild("SQLite", data);
        EXPECT_EQ(child.exitStatus, 255);
        EXPECT_EQ(child.out,
                  "SQLite_dbInitialize: ERROR: Cannot find database file! - QUARN_DATA "
                  "is not set: it names the directory of the catalogue file "
                  "orve.db3!\n" +
                      std::string(kAdvice));

        ScopedEnv where("QUARN_DATA", data);
        dbResetForTesting();
        EXPECT_EQ(dbSwitchDatabase(DB_TYPE_SQLITE, name.c_str()), 0);
        EXPECT_EQ(dbCreateDatabase(name.c_str()), 0);
        EXPECT_EQ(dbIsOpen(), 0);
        EXPECT_EQ(std::string(dbErrorMsg()),
                  "ERROR: Can not open database - sqlite3_open - QUARN_DATA is not set: it names "
                  "the directory of the catalogue file " +
                      name + ".db3!");
        EXPECT_FALSE(pallasite::testing::PathExists("/" + name + ".db3"));
        dbResetForTesting();
    }
}

// A file of text and an empty file (which SQLite itself would take for an empty database) are
// both refused with the file's path and SQLite's "file is not a database".
TEST(SQLiteStartTest, FileThatIsNoDatabaseIsRefusedAtStart) {
    for (const std::string &content : {std::string(4096, 'x'), std::string()}) {
        SCOPED_TRACE(content.size());
        TempDirectory dir;
        pallasite::testing::WriteFile(dir.file("orve.db3"), content);
        auto child = StartInChild("sqlite", dir.path());
        EXPECT_EQ(child.exitStatus, 255);
        EXPECT_EQ(child.out,
                  "SQLite_dbInitialize: ERROR: Can not open ORVE database - "
                  "sqlite3_open - " +
                      dir.file("orve.db3") + ": file is not a database!\n" + kAdvice);
    }
}

TEST(SQLiteStartTest, OpensTheNamedFileAndOnlyOnce) {
    CataloguedSource src(NotInitialised());
    EXPECT_EQ(dbIsNaloStore(), 1);  // nothing selected yet
    EXPECT_EQ(dbInitialize(), 0);
    EXPECT_EQ(dbIsSQLite(), 1);
    EXPECT_EQ(dbIsOpen(), 1);
    EXPECT_EQ(dbIsReadOnly(), 0);
    EXPECT_EQ(dbOpen(), 1);  // already open
    dbClose();
    EXPECT_EQ(dbIsOpen(), 0);
    EXPECT_STREQ(dbGetDatabaseName(), "orve");  // the name outlives a close
    EXPECT_EQ(dbOpen(), 1);
}

TEST(SQLiteStartTest, FileWithoutWritePermissionOpensReadOnly) {
    CataloguedSource src(NotInitialised());
    // The check runs as a user to whom the file is not writable (root may write anything).
    chmod(src.config().home().c_str(), 0755);
    chmod(src.dataDir().c_str(), 0755);
    chmod(src.catalogue().path().c_str(), 0444);
    auto child = RunInChild([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 99;
        dbResetForTesting();
        if (dbOpen() != 1)
            return 98;
        return dbIsReadOnly() * 10 + dbIsOpen();
    });
    EXPECT_EQ(child.exitStatus, 11);
}

class SQLiteResultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        src_.catalogue().Exec(
            "CREATE TABLE t (a INT, b TEXT, c INT);"
            "INSERT INTO t VALUES (1, 'one', 10);"
            "INSERT INTO t VALUES (2, NULL, 20);");
    }
    CataloguedSource src_;
};

TEST_F(SQLiteResultTest, StoredResultWithTwoRowsOfThreeColumns) {
    DbResult result = dbQueryStore("SELECT a, b, c FROM t ORDER BY a;");
    ASSERT_NE(result, nullptr) << dbErrorMsg();
    EXPECT_EQ(dbNumRows(result), 2);
    EXPECT_EQ(dbNumFields(result), 3);
    EXPECT_STREQ(dbFieldName(result, 1), "b");
    EXPECT_EQ(dbFieldName(result, 3), nullptr);
    DbRow row = dbFetchRow(result);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row[0], "1");
    EXPECT_STREQ(row[1], "one");
    EXPECT_STREQ(row[2], "10");
    row = dbFetchRow(result);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row[0], "2");
    EXPECT_STREQ(row[1], "");  // NULL
    EXPECT_STREQ(row[2], "20");
    EXPECT_EQ(dbFetchRow(result), nullptr);
    EXPECT_EQ(dbFetchRow(result), nullptr);
    dbFreeResult(result);
}

TEST_F(SQLiteResultTest, StoredResultWithoutRows) {
    DbResult result = dbQueryStore("SELECT a FROM t WHERE a > 5;");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(dbNumRows(result), 0);
    EXPECT_EQ(dbFetchRow(result), nullptr);
    dbFreeResult(result);
}

TEST_F(SQLiteResultTest, StatementCountsRowsThenFetchesFromTheFirst) {
    DbResult result = dbQuery("SELECT a, b FROM t ORDER BY a;");
    ASSERT_NE(result, nullptr) << dbErrorMsg();
    EXPECT_EQ(dbNumFields(result), 2);
    EXPECT_STREQ(dbFieldName(result, 0), "a");
    EXPECT_EQ(dbNumRows(result), 2);
    DbRow row = dbFetchRow(result);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row[0], "1");
    EXPECT_STREQ(row[1], "one");
    row = dbFetchRow(result);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row[0], "2");
    EXPECT_STREQ(row[1], "");  // NULL reads as the empty text
    EXPECT_EQ(dbFetchRow(result), nullptr);
    // Past the end it stays at the end, as a stored result does.
    EXPECT_EQ(dbFetchRow(result), nullptr);
    // Counting starts it again from the first row.
    EXPECT_EQ(dbNumRows(result), 2);
    row = dbFetchRow(result);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row[0], "1");
    dbFreeResult(result);
}

TEST_F(SQLiteResultTest, FailuresLeaveTheirTexts) {
    struct Case {
        const char *what;
        std::function<bool()> fails;
        const char *text;
    };
    const Case cases[] = {
        {"prepare", [] { return dbQuery("SELECT x FROM nowhere;") == nullptr; },
         "ERROR: SQLite_dbQuery - sqlite3_prepare_v2 - no such table: nowhere!"},
        {"empty statement", [] { return dbQuery("  ") == nullptr; },
         "ERROR: SQLite_dbQuery - sqlite3_prepare_v2 - no SQL statement!"},
        {"get_table", [] { return dbQueryStore("SELECT * FROM nowhere;") == nullptr; },
         "ERROR: SQLite_dbQueryStore - sqlite3_get_table - no such table: nowhere!"},
        {"exec", [] { return dbQueryExec("INSERT INTO nowhere VALUES (1);") == 0; },
         "ERROR: SQLite_dbQueryExec - sqlite3_exec - no such table: nowhere!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.fails());
        EXPECT_STREQ(dbErrorMsg(), c.text);
        EXPECT_STREQ(dbGetErrorMessage(), c.text);
    }
    EXPECT_NE(dbBadQuery(), 0);
}

TEST_F(SQLiteResultTest, ExecPackAndUnknownResults) {
    EXPECT_EQ(dbQueryExec("DELETE FROM t WHERE a = 1;"), 1);
    EXPECT_EQ(dbPack(), 1);
    DbResult result = dbQueryStore("SELECT count(*) FROM t;");
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(dbFetchRow(result)[0], "1");
    dbFreeResult(result);
    // A result that was already freed is refused, not used.
    EXPECT_EQ(dbFetchRow(result), nullptr);
    EXPECT_EQ(dbNumRows(result), 0);
    dbFreeResult(result);
}

// One statement and nothing else: text after it other than blanks and ';' is refused before
// anything runs (sqlite3_exec would run every statement of the text).
TEST_F(SQLiteResultTest, OneStatementRunsAloneOrNotAtAll) {
    auto tables = [] {
        DbResult result = dbQueryStore("SELECT count(*) FROM sqlite_master WHERE type='table';");
        const std::string count = result && dbNumRows(result) == 1 ? dbFetchRow(result)[0] : "?";
        dbFreeResult(result);
        return std::stoi(count);
    };
    const int before = tables();
    struct Case {
        const char *sql;
        const char *text;  // the error text, or null when it runs
    };
    const Case cases[] = {
        {"CREATE TABLE a (x); DROP TABLE t;",
         "ERROR: SQLite_dbExecOne - sqlite3_prepare_v2 - text after the statement!"},
        {"CREATE TABLE a (x) ; -- a comment",
         "ERROR: SQLite_dbExecOne - sqlite3_prepare_v2 - text after the statement!"},
        {"CREATE TABLE a (x ;",
         "ERROR: SQLite_dbExecOne - sqlite3_prepare_v2 - near \";\": syntax error!"},
        {" ; ", "ERROR: SQLite_dbExecOne - sqlite3_prepare_v2 - no SQL statement!"},
        {"INSERT INTO t VALUES (3, 'three', 'x') RETURNING a;", nullptr},
        {"INSERT INTO t VALUES (4, 'four', 40) RETURNING nowhere;",
         "ERROR: SQLite_dbExecOne - sqlite3_prepare_v2 - no such column: nowhere!"},
        {"CREATE TABLE a (x CHECK (x <> ';'));\n ;; \t", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(SQLite_dbExecOne(c.sql), c.text ? 0 : 1);
        if (c.text) {
            EXPECT_STREQ(dbErrorMsg(), c.text);
        }
    }
    // Only the two statements that ran did anything: one table made ("a"), t's row 3 added.
    EXPECT_EQ(tables(), before + 1);
    DbResult result = dbQueryStore("SELECT group_concat(a) FROM t;");
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(dbFetchRow(result)[0], "1,2,3");
    dbFreeResult(result);
    // A statement that fails as it runs leaves the step's text.
    EXPECT_EQ(SQLite_dbExecOne("INSERT INTO a VALUES (';');"), 0);
    EXPECT_STREQ(dbErrorMsg(),
                 "ERROR: SQLite_dbExecOne - sqlite3_step - CHECK constraint failed: x <> ';'!");
}

TEST_F(SQLiteResultTest, FilePathThatDoesNotFitNamesNoOtherFile) {
    // The file path text holds 255 characters; a longer path cut to fit would name another
    // file, here a catalogue planted at the cut path.
    TempDirectory dir;
    const std::string data = dir.file("sub");
    const std::string name(300 - data.size(), 'n');
    const std::string cut = (data + "/" + name + ".db3").substr(0, 255);
    {
        pallasite::testing::CatalogueFixture decoy(cut);
        decoy.AddHierarchy("X", "X", "X", "X", "DECOY");
    }
    ScopedEnv where("QUARN_DATA", data);
    EXPECT_EQ(dbSwitchDatabase(DB_TYPE_SQLITE, name.c_str()), 0);
    EXPECT_EQ(dbIsOpen(), 0);
    EXPECT_NE(std::string(dbErrorMsg()).find("Cannot find database file!"), std::string::npos)
        << dbErrorMsg();
    EXPECT_NE(std::string(dbErrorMsg()).find("File name too long"), std::string::npos)
        << dbErrorMsg();
    EXPECT_EQ(dbCreateDatabase(name.c_str()), 0);
    EXPECT_EQ(dbIsOpen(), 0);
    EXPECT_NE(std::string(dbErrorMsg()).find("Can not open database - sqlite3_open"),
              std::string::npos)
        << dbErrorMsg();
}

TEST_F(SQLiteResultTest, ClosingForgetsOpenResults) {
    DbResult stored = dbQueryStore("SELECT a FROM t;");
    DbResult statement = dbQuery("SELECT a FROM t;");
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(statement, nullptr);
    ASSERT_NE(dbFetchRow(statement), nullptr);
    dbClose();
    EXPECT_EQ(dbIsOpen(), 0);
    EXPECT_EQ(dbFetchRow(stored), nullptr);
    dbFreeResult(statement);
    EXPECT_EQ(dbQueryStore("SELECT 1;"), nullptr);
    EXPECT_EQ(dbPack(), 0);
}

}  // namespace

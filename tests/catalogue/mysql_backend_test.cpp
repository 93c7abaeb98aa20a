#include "catalogue/mysql_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_testing.h"
#include "catalogue_backends.h"
#include "catalogue_fixture.h"
#include "child_output.h"
#include "mariadb_server.h"
#include "test_env.h"

namespace {

using pallasite::testing::CatalogueBackend;
using pallasite::testing::CatalogueConnectionId;
using pallasite::testing::CataloguedSource;
using pallasite::testing::KillConnection;
using pallasite::testing::MariaDbCatalogue;
using pallasite::testing::MariaDbConnection;
using pallasite::testing::RunInChild;
using pallasite::testing::ScopedEnv;

CataloguedSource::Options OnTheServer(bool initialize = true) {
    CataloguedSource::Options options;
    options.backend = CatalogueBackend::kMariaDB;
    options.initialize = initialize;
    return options;
}

// The database that the catalogue's connection has selected.
std::string SelectedDatabase() {
    DbResult result = dbQueryStore("SELECT DATABASE();");
    if (!result)
        return std::string("(query failed: ") + dbErrorMsg() + ")";
    DbRow row = dbFetchRow(result);
    const std::string name = row ? row[0] : "(no row)";
    dbFreeResult(result);
    return name;
}

class MySQLBackendTest : public ::testing::Test {
  protected:
    void SetUp() override { PALLASITE_SKIP_UNLESS_AVAILABLE(src_); }
    CataloguedSource src_{OnTheServer()};
};

TEST_F(MySQLBackendTest, OpensTheNamedDatabase) {
    EXPECT_EQ(dbGetType(), DB_TYPE_MYSQL);
    EXPECT_EQ(dbIsOpen(), 1);
    EXPECT_EQ(dbIsReadOnly(), 0);
    EXPECT_EQ(dbIsDefaultDatabase(), 1);
    const std::string name = static_cast<MariaDbCatalogue &>(src_.catalogue()).databaseName();
    EXPECT_EQ(std::string(dbGetDatabaseName()), name);
    EXPECT_EQ(SelectedDatabase(), name);
    EXPECT_EQ(dbOpen(), 1);  // already open
    // dbConnect on an open back end only clears the default-database flag.
    EXPECT_EQ(dbConnect("nowhere.invalid", "x", "y", "z", 1), 1);
    EXPECT_EQ(dbIsDefaultDatabase(), 0);
    EXPECT_EQ(dbIsOpen(), 1);
}

TEST(MySQLBackendDefaults, DefaultDatabaseIsOrve) {
    PALLASITE_REQUIRE_MARIADB();
    dbResetForTesting();
    ScopedEnv type("QUARN_DB_TYPE", "MySQL");
    ScopedEnv name("QUARN_DB_NAME", std::nullopt);
    ASSERT_EQ(dbOpen(), 1) << dbErrorMsg();
    EXPECT_STREQ(dbGetDatabaseName(), "orve");
    EXPECT_EQ(SelectedDatabase(), "orve");
    dbClose();
    EXPECT_EQ(dbIsOpen(), 0);
    // A connection made by dbConnect with its own arguments.
    EXPECT_EQ(dbConnect(nullptr, "", nullptr, "orve", 0), 1) << dbErrorMsg();
    EXPECT_EQ(dbIsDefaultDatabase(), 0);
    EXPECT_EQ(SelectedDatabase(), "orve");
    dbResetForTesting();
}

TEST(MySQLBackendDefaults, UnknownDatabaseEndsTheStart) {
    PALLASITE_REQUIRE_MARIADB();
    const std::string missing = "pallasite_missing_" + std::to_string(getpid());
    auto child = RunInChild([&] {
        ScopedEnv type("QUARN_DB_TYPE", "MySQL");
        ScopedEnv name("QUARN_DB_NAME", missing);
        dbResetForTesting();
        dbInitialize();
        return 0;
    });
    EXPECT_EQ(child.exitStatus, 255);
    EXPECT_EQ(child.out, "dbInitialize: mysql_select_db: " + missing + " does not exist!\n");
}

TEST_F(MySQLBackendTest, NullColumnsReadAsEmptyTexts) {
    const char *sql = "SELECT NULL, 'x', NULL;";
    DbResult stored = dbQueryStore(sql);
    ASSERT_NE(stored, nullptr) << dbErrorMsg();
    EXPECT_EQ(dbNumRows(stored), 1);
    EXPECT_EQ(dbNumFields(stored), 3);
    DbRow row = dbFetchRow(stored);
    ASSERT_NE(row, nullptr);
    for (int i : {0, 2}) {
        ASSERT_NE(row[i], nullptr);
        EXPECT_STREQ(row[i], "");
    }
    EXPECT_STREQ(row[1], "x");
    EXPECT_EQ(dbFetchRow(stored), nullptr);
    dbFreeResult(stored);

    // Rows read one by one: the same, and the count grows as they are read.
    DbResult streamed = dbQuery("SELECT NULL AS a, 'y' AS b UNION ALL SELECT 'z', NULL;");
    ASSERT_NE(streamed, nullptr) << dbErrorMsg();
    EXPECT_STREQ(dbFieldName(streamed, 1), "b");
    EXPECT_EQ(dbFieldName(streamed, 2), nullptr);
    row = dbFetchRow(streamed);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row[0], "");
    EXPECT_STREQ(row[1], "y");
    row = dbFetchRow(streamed);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row[0], "z");
    EXPECT_STREQ(row[1], "");
    EXPECT_EQ(dbFetchRow(streamed), nullptr);
    EXPECT_EQ(dbNumRows(streamed), 2);
    dbFreeResult(streamed);
}

TEST_F(MySQLBackendTest, StatementsThatChangeNothing) {
    ASSERT_EQ(dbQueryExec("UPDATE hierarchy SET virtual='X' WHERE data_key=0;"), 1);
    EXPECT_EQ(dbBadQuery(), 1);
    EXPECT_STREQ(dbErrorMsg(), "No rows affected by query!");
    ASSERT_EQ(dbQueryExec("UPDATE hierarchy SET virtual='X' WHERE virtual='ABC';"), 1);
    EXPECT_EQ(dbBadQuery(), 0);
    // A failing statement: the server's code and message.
    EXPECT_EQ(dbQueryExec("UPDATE nosuchtable SET a=1;"), 0);
    EXPECT_NE(dbBadQuery(), 0);
    EXPECT_NE(std::string(dbErrorMsg()).find("nosuchtable"), std::string::npos) << dbErrorMsg();
}

TEST_F(MySQLBackendTest, FailedQueryIsPrinted) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(dbQuery("SELECT * FROM nosuchtable;"), nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, std::string("dbQuery: ") + dbErrorMsg() + "\n");
    EXPECT_NE(out.find("nosuchtable"), std::string::npos);
    EXPECT_EQ(dbQueryStore("SELECT * FROM nosuchtable;"), nullptr);
}

TEST_F(MySQLBackendTest, QuotingEscapesBackslashesForTheServer) {
    // The server reads backslash escapes: doubling quotes alone would let \' end the literal.
    EXPECT_EQ(dbQuote("it's"), "'it\\'s'");
    EXPECT_EQ(dbQuote("a\\b"), "'a\\\\b'");
    EXPECT_EQ(dbQuote(nullptr), "''");
    for (const char *text : {"\\' OR 1=1 -- ", "a\\", "\\\\'", "q\"\n\r\x1a"}) {
        SCOPED_TRACE(text);
        DbResult result = dbQueryStore(("SELECT " + dbQuote(text) + ";").c_str());
        ASSERT_NE(result, nullptr) << dbErrorMsg();
        DbRow row = dbFetchRow(result);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row[0], text);
        dbFreeResult(result);
    }
    // Without a connection the same escapes are used.
    dbClose();
    EXPECT_EQ(MySQL_dbQuote("\\' x"), "'\\\\\\' x'");
}

TEST_F(MySQLBackendTest, CreatedDatabaseIsTheOneInUse) {
    // A name that is no plain identifier is created as it stands: nothing else is run.
    const std::string name =
        "pallasite_new_" + std::to_string(getpid()) + "`; DROP DATABASE orve; #";
    ASSERT_EQ(dbCreateDatabase(name.c_str()), 1) << dbErrorMsg();
    EXPECT_EQ(std::string(dbGetDatabaseName()), name);
    EXPECT_EQ(SelectedDatabase(), name);
    ASSERT_EQ(dbQueryExec("CREATE TABLE t (a INT);"), 1) << dbErrorMsg();
    MariaDbConnection admin;
    EXPECT_EQ(admin.Query("SHOW DATABASES LIKE 'orve';").size(), 1u);
    EXPECT_EQ(admin.Query("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema=" +
                          admin.Quote(name) + " AND table_name='t';")[0][0],
              "1");
    // Creating it again fails with the server's message and leaves the name.
    EXPECT_EQ(dbCreateDatabase(name.c_str()), 0);
    EXPECT_NE(std::string(dbErrorMsg()).find("exists"), std::string::npos) << dbErrorMsg();
    std::string quoted = "`";
    for (char c : name)
        quoted += c == '`' ? std::string("``") : std::string(1, c);
    admin.Exec("DROP DATABASE " + quoted + "`;");
}

TEST(MySQLBackendDefaults, CreateDatabaseConnectsFirst) {
    PALLASITE_REQUIRE_MARIADB();
    dbResetForTesting();
    ScopedEnv type("QUARN_DB_TYPE", "MySQL");
    const std::string name = "pallasite_fresh_" + std::to_string(getpid());
    {
        ScopedEnv dbName("QUARN_DB_NAME", "pallasite_not_there");
        dbOpen();  // selects the back end; the database does not exist
    }
    EXPECT_EQ(dbIsOpen(), 0);
    ASSERT_EQ(dbCreateDatabase(name.c_str()), 1) << dbErrorMsg();
    EXPECT_EQ(SelectedDatabase(), name);
    dbResetForTesting();
    MariaDbConnection admin;
    admin.Exec("DROP DATABASE " + name + ";");
}

// ---- a connection that goes away ----

std::string One(const char *sql) {
    DbResult result = dbQueryStore(sql);
    if (!result)
        return std::string("(failed: ") + dbErrorMsg() + ")";
    DbRow row = dbFetchRow(result);
    const std::string value = row ? row[0] : "(no row)";
    dbFreeResult(result);
    return value;
}

// The server ends the catalogue's connection (as a restart, or its wait_timeout, does): the next
// look-up makes a new connection on the same path (same database, functions checked) instead of
// failing, and dbOpen answers for a connection that works.
TEST_F(MySQLBackendTest, LostConnectionIsMadeAgain) {
    const unsigned long first = CatalogueConnectionId();
    ASSERT_NE(first, 0u);
    KillConnection(first);
    char path[kDbPathSize] = "";
    EXPECT_EQ(dbORVEGetFile(src_.key(), 2007, 10, 0, 2007, 10, 1000, 1, "", path, nullptr),
              DB_NO_DATA)
        << dbErrorMsg();  // the catalogue was asked: no rows
    const unsigned long second = CatalogueConnectionId();
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    const std::string name = static_cast<MariaDbCatalogue &>(src_.catalogue()).databaseName();
    EXPECT_EQ(SelectedDatabase(), name);
    KillConnection(second);
    EXPECT_EQ(dbOpen(), 1) << dbErrorMsg();
    EXPECT_NE(CatalogueConnectionId(), second);
}

// Inside a transaction a lost connection is never made again: a new one would commit the rest
// of the transaction's statements alone. Every statement fails until the transaction's end
// (which fails too: nothing was committed); then the next statement connects again.
TEST_F(MySQLBackendTest, NoNewConnectionInsideATransaction) {
    ASSERT_EQ(dbQueryExec("START TRANSACTION;"), 1) << dbErrorMsg();
    ASSERT_EQ(dbQueryExec("INSERT INTO v_entries VALUES (7, 2001, 1, 0, 2001, 2, 0, 1, 'a', "
                          "NULL);"),
              1)
        << dbErrorMsg();
    KillConnection(CatalogueConnectionId());
    EXPECT_EQ(dbQueryExec("INSERT INTO v_entries VALUES (7, 2001, 2, 0, 2001, 3, 0, 1, 'b', "
                          "NULL);"),
              0);
    EXPECT_NE(dbBadQuery(), 0);
    const char *lost =
        "The connection to the catalogue server was lost inside a transaction: "
        "nothing of it was committed!";
    EXPECT_EQ(dbQueryExec("INSERT INTO v_entries VALUES (7, 2001, 3, 0, 2001, 4, 0, 1, 'c', "
                          "NULL);"),
              0);
    EXPECT_STREQ(dbErrorMsg(), lost);
    EXPECT_NE(dbBadQuery(), 0);
    EXPECT_EQ(dbQueryExec("COMMIT;"), 0);
    EXPECT_STREQ(dbErrorMsg(), lost);
    // The transaction is over: a new connection, and none of its rows.
    EXPECT_EQ(One("SELECT COUNT(*) FROM v_entries WHERE data_key=7;"), "0");
    MariaDbConnection admin(static_cast<MariaDbCatalogue &>(src_.catalogue()).databaseName());
    EXPECT_EQ(admin.Query("SELECT COUNT(*) FROM v_entries WHERE data_key=7;")[0][0], "0");
}

// While rows are read one by one the connection is not replaced (the rows would end unseen):
// the look-ups fail until the result is freed.
TEST_F(MySQLBackendTest, NoNewConnectionWhileRowsAreRead) {
    const unsigned long id = CatalogueConnectionId();
    DbResult rows = dbQuery("SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3;");
    ASSERT_NE(rows, nullptr) << dbErrorMsg();
    ASSERT_NE(dbFetchRow(rows), nullptr);
    KillConnection(id);
    testing::internal::CaptureStdout();
    EXPECT_EQ(dbQuery("SELECT 4;"), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(dbQueryStore("SELECT 4;"), nullptr);
    dbFreeResult(rows);
    EXPECT_EQ(One("SELECT 5;"), "5");
}

// Rows read one by one whose connection the server ends half-way do not end in silence, as if
// the result were whole: the fetch that meets the end leaves the server's text, as the SQLite
// fetch leaves its library's. 10^5 rows of 1000 bytes (100 MB) are far more than the sockets
// hold, so the server is still sending when it is told to end the connection.
TEST_F(MySQLBackendTest, RowsCutOffByALostConnectionSaySo) {
    const unsigned long id = CatalogueConnectionId();
    const std::string ten =
        "(SELECT 0 UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 "
        "UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL "
        "SELECT 9)";
    const std::string sql = "SELECT REPEAT('x', 1000) FROM " + ten + " a, " + ten + " b, " + ten +
                            " c, " + ten + " d, " + ten + " e;";
    DbResult rows = dbQuery(sql.c_str());
    ASSERT_NE(rows, nullptr) << dbErrorMsg();
    ASSERT_NE(dbFetchRow(rows), nullptr) << dbErrorMsg();
    dbSetError("");
    KillConnection(id);
    long count = 1;
    while (dbFetchRow(rows))
        ++count;
    EXPECT_LT(count, 100000);
    const std::string prefix = "ERROR: MySQL_dbFetchRow - mysql_fetch_row - ";
    const std::string text = dbErrorMsg();
    EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
    EXPECT_GT(text.size(), prefix.size() + 1) << text;  // the server's message, then "!"
    dbFreeResult(rows);

    // The rows of a stored result are all there: their end leaves the error text alone.
    DbResult stored = dbQueryStore("SELECT 1 UNION ALL SELECT 2;");
    ASSERT_NE(stored, nullptr) << dbErrorMsg();
    dbSetError("untouched");
    EXPECT_NE(dbFetchRow(stored), nullptr);
    EXPECT_NE(dbFetchRow(stored), nullptr);
    EXPECT_EQ(dbFetchRow(stored), nullptr);
    EXPECT_STREQ(dbErrorMsg(), "untouched");
    dbFreeResult(stored);
}

// A connection made by dbConnect is made again with its own host, user, password and database,
// not as dbOpen's anonymous user.
TEST(MySQLBackendDefaults, ConnectionOfDbConnectIsMadeAgainWithItsOwnArguments) {
    PALLASITE_REQUIRE_MARIADB();
    dbResetForTesting();
    ScopedEnv type("QUARN_DB_TYPE", "MySQL");
    ScopedEnv name("QUARN_DB_NAME", std::nullopt);
    dbOpen();  // selects the back end
    dbClose();
    ASSERT_EQ(dbConnect("127.0.0.1", "nobody", "", "orve", pallasite::testing::MariaDbPort()), 1)
        << dbErrorMsg();
    const std::string user = One("SELECT CURRENT_USER();");
    EXPECT_EQ(user.rfind("nobody@", 0), 0u) << user;
    KillConnection(CatalogueConnectionId());
    EXPECT_EQ(One("SELECT CURRENT_USER();"), user);
    EXPECT_EQ(SelectedDatabase(), "orve");
    // Closed by dbClose, it is not made again.
    dbClose();
    EXPECT_EQ(dbQueryStore("SELECT 1;"), nullptr);
    EXPECT_STREQ(dbErrorMsg(), "no connection to the catalogue server");
    dbResetForTesting();
}

// ---- time-outs ----

// The time-outs that the README gives.
TEST(MySQLTimeoutTest, DefaultsAreTheDocumentedOnes) {
    const MySQLTimeouts t = MySQL_dbTimeouts();
    EXPECT_EQ(t.connect, 10u);
    EXPECT_EQ(t.read, 60u);
    EXPECT_EQ(t.write, 60u);
}

// A server that takes the connection and never answers fails the connection after the time-out
// (with the client library's text) instead of blocking the start for ever.
TEST(MySQLTimeoutTest, StalledServerFailsTheConnection) {
    PALLASITE_REQUIRE_MARIADB();
    dbResetForTesting();
    ScopedEnv type("QUARN_DB_TYPE", "MySQL");
    ScopedEnv name("QUARN_DB_NAME", std::nullopt);
    dbOpen();
    dbClose();
    pallasite::testing::StalledServer stalled;
    pallasite::testing::ScopedShortTimeouts timeouts;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dbConnect("127.0.0.1", "nobody", "", "orve", stalled.port()), 0);
    EXPECT_LT(pallasite::testing::SecondsSince(start), 8.0);
    EXPECT_STRNE(dbErrorMsg(), "");
    dbResetForTesting();
}

// A statement whose answer does not come within the read time-out fails with the client
// library's text; the connection is made again for the next one.
TEST(MySQLTimeoutTest, AnswerThatDoesNotComeFailsTheStatement) {
    PALLASITE_REQUIRE_MARIADB();
    dbResetForTesting();
    ScopedEnv type("QUARN_DB_TYPE", "MySQL");
    ScopedEnv name("QUARN_DB_NAME", std::nullopt);
    pallasite::testing::ScopedShortTimeouts timeouts;
    ASSERT_EQ(dbOpen(), 1) << dbErrorMsg();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dbQueryStore("SELECT SLEEP(6);"), nullptr);
    EXPECT_LT(pallasite::testing::SecondsSince(start), 5.5);
    EXPECT_NE(std::string(dbErrorMsg()).find("Lost connection"), std::string::npos) << dbErrorMsg();
    EXPECT_EQ(One("SELECT 1;"), "1");
    dbResetForTesting();
}

// The server's function table lists only between_times. Changes the server that every test
// shares, so it runs alone, and puts compare_times back whatever happens.
class ServerFunctionsSerialTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PALLASITE_REQUIRE_MARIADB();
        admin_.emplace();
        admin_->Exec("DROP FUNCTION compare_times;");
    }
    void TearDown() override {
        if (admin_)
            admin_->Exec(
                "CREATE FUNCTION compare_times RETURNS INTEGER SONAME 'orve_functions.so';");
    }
    std::optional<MariaDbConnection> admin_;
};

TEST_F(ServerFunctionsSerialTest, ServerWithoutCompareTimesIsRefused) {
    auto child = RunInChild([] {
        ScopedEnv type("QUARN_DB_TYPE", "MySQL");
        ScopedEnv name("QUARN_DB_NAME", std::nullopt);
        dbResetForTesting();
        dbInitialize();
        return 0;
    });
    EXPECT_EQ(child.exitStatus, 255);
    EXPECT_EQ(child.out, "dbInitialize: Database is not configured with ORVE/QUARN functions!\n\n");

    // The refused connection is not kept: a second open fails again instead of answering 1.
    dbResetForTesting();
    ScopedEnv type("QUARN_DB_TYPE", "MySQL");
    ScopedEnv name("QUARN_DB_NAME", std::nullopt);
    EXPECT_EQ(dbOpen(), 0);
    EXPECT_EQ(dbIsOpen(), 0);
    EXPECT_EQ(dbOpen(), 0);
    EXPECT_EQ(dbIsOpen(), 0);
    EXPECT_EQ(dbCreateDatabase("pallasite_never"), 0);
    EXPECT_EQ(dbIsOpen(), 0);
    dbResetForTesting();
    EXPECT_TRUE(admin_->Query("SHOW DATABASES LIKE 'pallasite_never';").empty());
}

TEST(ServerFunctionsTest, CompareTimesOrdersTwoTimes) {
    PALLASITE_REQUIRE_MARIADB();
    MariaDbConnection admin;
    struct Case {
        const char *args;
        const char *result;
    };
    const Case cases[] = {
        {"2007, 1, 0, 2007, 1, 0", "0"},
        {"2007, 1, 0, 2007, 1, 1", "-1"},
        {"2007, 2, 0, 2007, 1, 86399999", "1"},
        {"2006, 365, 0, 2007, 1, 0", "-1"},
        {"2147483647, 1, 0, 2007, 1, 0", "1"},
        {"NULL, 1, 0, 0, 1, 0", "0"},  // NULL reads as 0, as in the SQLite form
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const auto rows = admin.Query(std::string("SELECT compare_times(") + c.args + ");");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], c.result);
    }
    // The argument counts are checked when a statement is prepared.
    const Case wrongCounts[] = {
        {"SELECT compare_times(1, 2, 3);", "compare_times takes 6 integer arguments"},
        {"SELECT between_times(1);", "between_times takes 12 integer arguments"},
    };
    for (const Case &c : wrongCounts) {
        SCOPED_TRACE(c.args);
        try {
            admin.Query(c.args);
            ADD_FAILURE() << "accepted";
        } catch (const std::exception &e) {
            EXPECT_NE(std::string(e.what()).find(c.result), std::string::npos) << e.what();
        }
    }
}

}  // namespace

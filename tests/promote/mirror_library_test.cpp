// MirrorDatabase as a caller of the library uses it, beyond the copy that promotion makes: a
// local table made from a promotion server's table (LocalAddTable), the schema and column type
// questions (SameSchemas, RemoteFieldIsNumeric), names from the server written as identifiers,
// and copies that fail half-way (a lost local connection, tables that are not transactional, a
// server that does not answer). The promotion server is the build's MariaDB server (database
// "orve", user nobody); the local catalogue is a SQLite file or a database on the same server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue_backends.h"
#include "mariadb_server.h"
#include "promote/mirror_database.h"

namespace {

using pallasite::testing::CatalogueBackend;
using pallasite::testing::CataloguedSource;
using pallasite::testing::MariaDbConnection;

// The first column of a local query's rows ("(failed)" when it fails).
std::vector<std::string> Column(const std::string &sql) {
    DbResult result = dbQueryStore(sql.c_str());
    if (!result)
        return {"(failed)"};
    std::vector<std::string> values;
    while (DbRow row = dbFetchRow(result))
        values.emplace_back(row[0]);
    dbFreeResult(result);
    return values;
}

// Copies the current remote row into the local table, all its fields.
void CopyRow(MirrorDatabase &mirror) {
    for (unsigned int i = 0; i < mirror.RemoteFieldCount(); ++i) {
        mirror.AddField(mirror.RemoteFieldName(i));
        mirror.AddValue(mirror.RemoteValue(i));
    }
    mirror.LocalAddRow();
}

// A local catalogue on a back end, and a table of the test's own on the promotion server.
class MirrorFixture : public ::testing::Test {
  protected:
    explicit MirrorFixture(CatalogueBackend backend) : backend_(backend), src_(Local(backend)) {}
    void SetUp() override {
        PALLASITE_SKIP_UNLESS_AVAILABLE(src_);
        PALLASITE_REQUIRE_MARIADB();
        static std::atomic<int> counter{0};
        remoteTable_ =
            "pallasite_mirror_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
        remote_.emplace("orve");
    }
    void TearDown() override {
        if (remote_)
            remote_->Exec("DROP TABLE IF EXISTS " + remoteTable_ + ";");
    }
    static CataloguedSource::Options Local(CatalogueBackend backend) {
        CataloguedSource::Options options;
        options.backend = backend;
        return options;
    }
    bool MySQLLocal() const { return backend_ == CatalogueBackend::kMariaDB; }

    CatalogueBackend backend_;
    CataloguedSource src_;
    std::optional<MariaDbConnection> remote_;
    std::string remoteTable_;
};

// On each local back end.
class MirrorLibraryTest : public MirrorFixture,
                          public ::testing::WithParamInterface<CatalogueBackend> {
  protected:
    MirrorLibraryTest() : MirrorFixture(GetParam()) {}
};
// A MySQL local catalogue, whose connection can be lost and whose tables may be MyISAM.
class MirrorOnMySQLTest : public MirrorFixture {
  protected:
    MirrorOnMySQLTest() : MirrorFixture(CatalogueBackend::kMariaDB) {}
};
// The remote side alone (a SQLite local catalogue).
class MirrorRemoteTest : public MirrorFixture {
  protected:
    MirrorRemoteTest() : MirrorFixture(CatalogueBackend::kSQLite) {}
};
// A SQLite local catalogue, where the server's table text is rewritten.
using MirrorOnSQLiteTest = MirrorRemoteTest;

// Whether a local statement runs.
bool Runs(const std::string &sql) {
    return dbQueryExec(sql.c_str()) == 1;
}
PALLASITE_INSTANTIATE_FOR_CATALOGUES(MirrorLibraryTest);

// A remote table with what MySQL's "SHOW CREATE TABLE" writes beyond plain columns (lengths
// before UNSIGNED, a character set, a collation, a comment, ON UPDATE, names that are a keyword
// or hold a quote, a key on a prefix, a unique key) becomes a local table on either back end,
// with the same columns in the same order and its keys as indexes.
TEST_P(MirrorLibraryTest, RemoteTableBecomesALocalOne) {
    remote_->Exec("CREATE TABLE " + remoteTable_ +
                  " (data_key INT NOT NULL, b_yr YEAR NOT NULL, b_day SMALLINT UNSIGNED NOT NULL,"
                  " label CHAR(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin DEFAULT NULL "
                  "COMMENT 'the label', stamp TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON "
                  "UPDATE CURRENT_TIMESTAMP, `order` INT, `odd \"name` DOUBLE, PRIMARY KEY "
                  "(data_key, b_yr, b_day), KEY by_label (label(10)), UNIQUE KEY u (`order`)) "
                  "ENGINE=InnoDB; INSERT INTO " +
                  remoteTable_ + " VALUES (1, 2001, 5, 'x''y', '2001-02-03 04:05:06', 7, 2.5);");
    MirrorDatabase mirror("127.0.0.1", "orve");
    ASSERT_TRUE(mirror.Connected()) << mirror.ErrorText();
    const std::string local = "copy_t";
    ASSERT_FALSE(mirror.LocalTableExists(local.c_str()));
    mirror.LocalAddTable(remoteTable_.c_str(), local.c_str());
    EXPECT_TRUE(mirror.LocalTableExists(local.c_str()));

    mirror.SetRemoteQuery("SELECT * FROM " + remoteTable_ + ";");
    mirror.RemoteExecute();
    EXPECT_TRUE(mirror.SameSchemas(local.c_str()));
    EXPECT_FALSE(mirror.SameSchemas("hierarchy"));
    // The numeric types by the client library's rule: the integer types, YEAR and DOUBLE are,
    // CHAR and TIMESTAMP are not; a field past the last is not.
    const bool numeric[] = {true, true, true, false, false, true, true, false};
    for (unsigned int i = 0; i < 8; ++i)
        EXPECT_EQ(mirror.RemoteFieldIsNumeric(i), numeric[i]) << i;

    mirror.SetTables(remoteTable_.c_str(), local.c_str());
    CopyRow(mirror);
    DbResult result =
        dbQueryStore(("SELECT * FROM " + dbQuoteIdentifier(local.c_str()) + ";").c_str());
    ASSERT_NE(result, nullptr) << dbErrorMsg();
    DbRow row = dbFetchRow(result);
    ASSERT_NE(row, nullptr);
    const char *expected[] = {"1", "2001", "5", "x'y", "2001-02-03 04:05:06", "7", "2.5"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(row[i], expected[i]) << i;
    dbFreeResult(result);

    // The unique key holds locally: another row with `order` 7 replaces the first (REPLACE
    // removes the rows that a new one collides with on any unique key).
    mirror.AddField("data_key");
    mirror.AddValue("2");
    mirror.AddField("b_yr");
    mirror.AddValue("2001");
    mirror.AddField("b_day");
    mirror.AddValue("6");
    mirror.AddField("order");
    mirror.AddValue("7");
    mirror.LocalAddRow();
    EXPECT_EQ(Column("SELECT data_key FROM copy_t;"), std::vector<std::string>{"2"});
    // The key on the label is an index of the local table.
    const std::vector<std::string> indexes =
        MySQLLocal() ? Column(
                           "SELECT DISTINCT index_name FROM information_schema.statistics "
                           "WHERE table_schema=DATABASE() AND table_name='copy_t' ORDER BY "
                           "index_name;")
                     : Column(
                           "SELECT name FROM sqlite_master WHERE type='index' AND "
                           "tbl_name='copy_t' AND sql IS NOT NULL ORDER BY name;");
    const std::vector<std::string> expectedIndexes =
        MySQLLocal() ? std::vector<std::string>{"by_label", "PRIMARY", "u"}
                     : std::vector<std::string>{"copy_t_by_label", "copy_t_u"};
    EXPECT_EQ(indexes, expectedIndexes);

    // An existing table is kept, unless the second form replaces it.
    mirror.LocalAddTable(remoteTable_.c_str(), local.c_str());
    EXPECT_EQ(Column("SELECT COUNT(*) FROM copy_t;"), std::vector<std::string>{"1"});
    mirror.LocalAddTable(remoteTable_.c_str(), local.c_str(), true);
    EXPECT_EQ(Column("SELECT COUNT(*) FROM copy_t;"), std::vector<std::string>{"0"});

    // Failures throw the operation's texts.
    try {
        mirror.LocalAddTable("pallasite_no_such_table", "other");
        ADD_FAILURE() << "no such remote table";
    } catch (const MirrorError &e) {
        EXPECT_EQ(std::string(e.what()).rfind("MirrorDatabase::LocalAddTable() - ", 0), 0u)
            << e.what();
    }
    testing::internal::CaptureStdout();
    try {
        mirror.SameSchemas("no_such_table");
        ADD_FAILURE() << "no such local table";
    } catch (const MirrorError &e) {
        EXPECT_EQ(std::string(e.what()).rfind("MirrorDatabase::SameSchemas() - dbQuery: ", 0), 0u)
            << e.what();
    }
    testing::internal::GetCapturedStdout();
}

// String literals of the server's text keep their values (MariaDB writes them with backslash
// escapes: 'it\'s', 'back\\slash'), the operators of a CHECK hold whole, and index options
// (USING BTREE, USING HASH) do not stop the table: defaults, CHECK constraints, a generated
// column and the primary key behave locally as on the server.
TEST_P(MirrorLibraryTest, StringsOperatorsAndIndexOptionsKeepTheirMeaning) {
    remote_->Exec("CREATE TABLE " + remoteTable_ +
                  " (n INT NOT NULL, a VARCHAR(20) DEFAULT 'back\\\\slash', b VARCHAR(20) "
                  "CHECK (b <> 'it\\'s'), c INT AS (a = 'it\\'s') VIRTUAL, PRIMARY KEY (n) "
                  "USING BTREE, KEY by_a (a) USING HASH, CONSTRAINT range_check CHECK (n >= 0 "
                  "AND n <= 100 AND n <> 50 AND n != 60 AND (b <=> 'zz') = 0)) ENGINE=InnoDB;");
    MirrorDatabase mirror("127.0.0.1", "orve");
    ASSERT_TRUE(mirror.Connected()) << mirror.ErrorText();
    mirror.LocalAddTable(remoteTable_.c_str(), "strings_t");
    ASSERT_TRUE(mirror.LocalTableExists("strings_t"));

    // The default is back\slash, one backslash (two before: SQLite reads no escape).
    ASSERT_TRUE(Runs("INSERT INTO strings_t (n) VALUES (1);")) << dbErrorMsg();
    EXPECT_EQ(Column("SELECT a FROM strings_t WHERE n = 1;"),
              std::vector<std::string>{"back\\slash"});
    // b <> 'it''s': the value it's breaks the CHECK, its does not.
    EXPECT_FALSE(Runs("INSERT INTO strings_t (n, b) VALUES (2, 'it''s');"));
    EXPECT_TRUE(Runs("INSERT INTO strings_t (n, b) VALUES (3, 'its');")) << dbErrorMsg();
    // (b <=> 'zz') = 0 (null-safe: a NULL b keeps it): zz breaks it.
    EXPECT_FALSE(Runs("INSERT INTO strings_t (n, b) VALUES (5, 'zz');"));
    // c = (a = 'it''s'): 1 for the row whose a is it's, 0 for the default.
    ASSERT_TRUE(Runs("INSERT INTO strings_t (n, a) VALUES (4, 'it''s');")) << dbErrorMsg();
    EXPECT_EQ(Column("SELECT c FROM strings_t WHERE n IN (1, 4) ORDER BY n;"),
              (std::vector<std::string>{"0", "1"}));
    // 0 <= n <= 100, n <> 50, n != 60: -1, 101, 50 and 60 break it, 49 does not; n is the key.
    for (const char *n : {"-1", "101", "50", "60", "1"})
        EXPECT_FALSE(Runs(std::string("INSERT INTO strings_t (n) VALUES (") + n + ");")) << n;
    EXPECT_TRUE(Runs("INSERT INTO strings_t (n) VALUES (49);")) << dbErrorMsg();
    EXPECT_EQ(Column("SELECT n FROM strings_t ORDER BY n;"),
              (std::vector<std::string>{"1", "3", "4", "49"}));
}

// A CHECK whose string holds "')) ; DROP TABLE hd_entries ; --": read as SQLite reads strings
// before (no backslash escape), the string ended early and the rest ran as statements of their
// own. Now the string is the CHECK's value and the table is the only thing made.
TEST_P(MirrorLibraryTest, HostileCheckMakesNoSecondStatement) {
    const std::string hostile = "x')) ; DROP TABLE hd_entries ; --";
    remote_->Exec("CREATE TABLE " + remoteTable_ + " (a VARCHAR(60), CONSTRAINT c CHECK (a < " +
                  remote_->Quote(hostile) + ")) ENGINE=InnoDB;");
    const std::vector<std::string> entries = Column("SELECT COUNT(*) FROM hd_entries;");
    ASSERT_NE(entries, std::vector<std::string>{"(failed)"});
    MirrorDatabase mirror("127.0.0.1", "orve");
    ASSERT_TRUE(mirror.Connected()) << mirror.ErrorText();
    mirror.LocalAddTable(remoteTable_.c_str(), "hostile_t");
    EXPECT_EQ(Column("SELECT COUNT(*) FROM hd_entries;"), entries);
    // a < the string: the string itself and y break it, a does not.
    EXPECT_FALSE(Runs("INSERT INTO hostile_t VALUES (" + dbQuote(hostile.c_str()) + ");"));
    EXPECT_FALSE(Runs("INSERT INTO hostile_t VALUES ('y');"));
    EXPECT_TRUE(Runs("INSERT INTO hostile_t VALUES ('a');")) << dbErrorMsg();
    EXPECT_EQ(Column("SELECT a FROM hostile_t;"), std::vector<std::string>{"a"});
}

// On SQLite the table and its indexes are made together: an index that cannot be made (its
// name taken by another table's index) leaves no table behind, and the error is thrown.
TEST_F(MirrorOnSQLiteTest, TableWhoseIndexFailsIsNotMade) {
    remote_->Exec("CREATE TABLE " + remoteTable_ + " (a INT, KEY by_a (a)) ENGINE=InnoDB;");
    ASSERT_TRUE(Runs("CREATE TABLE other_t (z INT);"));
    ASSERT_TRUE(Runs("CREATE INDEX \"idx_t_by_a\" ON other_t (z);"));
    MirrorDatabase mirror("127.0.0.1", "orve");
    ASSERT_TRUE(mirror.Connected()) << mirror.ErrorText();
    try {
        mirror.LocalAddTable(remoteTable_.c_str(), "idx_t");
        ADD_FAILURE() << "the index name is taken";
    } catch (const MirrorError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "MirrorDatabase::LocalAddTable() - ERROR: SQLite_dbExecOne - sqlite3_prepare_v2 "
                  "- index idx_t_by_a already exists!\n");
    }
    EXPECT_FALSE(mirror.LocalTableExists("idx_t"));
    EXPECT_TRUE(Runs("INSERT INTO other_t VALUES (1);")) << dbErrorMsg();  // no transaction left
}

// The column names come from the promotion server, outside this host's control: they are
// written as identifiers, so that a name cannot end the statement and run one of its own.
TEST_P(MirrorLibraryTest, ColumnNamesAreWrittenAsIdentifiers) {
    MirrorDatabase mirror("127.0.0.1", "orve");
    mirror.SetTables("v_entries", "v_entries");
    mirror.AddField(
        "data_key, b_yr, b_day, b_msec, e_yr, e_day, e_msec) VALUES (1, 2001, 1, 0, 2001, 2, "
        "0); DROP TABLE hierarchy; --");
    mirror.AddValue("x");
    EXPECT_THROW(mirror.LocalAddRow(), MirrorError);
    EXPECT_EQ(Column("SELECT COUNT(*) FROM hierarchy;"), std::vector<std::string>{"1"});
    EXPECT_EQ(Column("SELECT COUNT(*) FROM v_entries;"), std::vector<std::string>{"0"});
}

// The server ends the local catalogue's connection in the middle of a copy: the copy fails, the
// connection is not made again inside its transaction, and nothing of it is committed; the next
// statement after the transaction works on a new connection.
TEST_F(MirrorOnMySQLTest, LostLocalConnectionDuringACopyCommitsNothing) {
    remote_->Exec("CREATE TABLE " + remoteTable_ +
                  " (data_key INT, b_yr INT, b_day INT, b_msec INT, e_yr INT, e_day INT, e_msec "
                  "INT); INSERT INTO " +
                  remoteTable_ +
                  " VALUES (5, 2001, 1, 0, 2001, 2, 0), (5, 2001, 2, 0, 2001, 3, 0);");
    const unsigned long local = pallasite::testing::CatalogueConnectionId();
    MirrorDatabase mirror("127.0.0.1", "orve");
    mirror.SetRemoteQuery("SELECT * FROM " + remoteTable_ + " ORDER BY b_day;");
    mirror.SetTables(remoteTable_.c_str(), "v_entries");
    testing::internal::CaptureStderr();
    mirror.BeginTransaction();
    mirror.RemoteExecute();
    CopyRow(mirror);
    mirror.RemoteNextRow();
    pallasite::testing::KillConnection(local);
    EXPECT_THROW(CopyRow(mirror), MirrorError);
    mirror.RollbackTransaction();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("MirrorDatabase::RollbackTransaction - rollback transaction error: "),
              std::string::npos)
        << err;
    EXPECT_EQ(Column("SELECT COUNT(*) FROM v_entries;"), std::vector<std::string>{"0"});
    EXPECT_NE(pallasite::testing::CatalogueConnectionId(), local);
}

// Tables that are not transactional (MyISAM) keep the rows written before a failure: the
// rollback says so (the server's warning 1196) instead of passing in silence.
TEST_F(MirrorOnMySQLTest, RollbackThatCannotUndoTheRowsSaysSo) {
    src_.catalogue().Exec("ALTER TABLE v_entries ENGINE=MyISAM;");
    MirrorDatabase mirror("127.0.0.1", "orve");
    mirror.SetTables("v_entries", "v_entries");
    testing::internal::CaptureStderr();
    mirror.BeginTransaction();
    const char *fields[] = {"data_key", "b_yr", "b_day", "b_msec", "e_yr", "e_day", "e_msec"};
    for (const char *field : fields) {
        mirror.AddField(field);
        mirror.AddValue("1");
    }
    mirror.LocalAddRow();
    mirror.AddField("no_such_column");
    mirror.AddValue("1");
    EXPECT_THROW(mirror.LocalAddRow(), MirrorError);
    mirror.RollbackTransaction();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("MirrorDatabase::RollbackTransaction - warning: "), std::string::npos)
        << err;
    EXPECT_NE(err.find("must be transactional (InnoDB)"), std::string::npos) << err;
    EXPECT_EQ(Column("SELECT COUNT(*) FROM v_entries;"), std::vector<std::string>{"1"});
}

// A promotion server that does not answer fails the connection, or the query, after the
// time-out instead of blocking the copy.
TEST_F(MirrorRemoteTest, ServerThatDoesNotAnswerFailsAfterTheTimeout) {
    pallasite::testing::ScopedShortTimeouts timeouts;
    {
        // The promotion server's port on another loopback address, where nothing answers.
        pallasite::testing::StalledServer stalled("127.0.0.2", pallasite::testing::MariaDbPort());
        testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        MirrorDatabase mirror("127.0.0.2", "orve");
        EXPECT_LT(pallasite::testing::SecondsSince(start), 8.0);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(mirror.Connected());
    }
    MirrorDatabase mirror("127.0.0.1", "orve");
    ASSERT_TRUE(mirror.Connected()) << mirror.ErrorText();
    mirror.SetRemoteQuery("SELECT SLEEP(6);");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(mirror.RemoteExecute(), MirrorError);
    EXPECT_LT(pallasite::testing::SecondsSince(start), 5.5);
}

}  // namespace

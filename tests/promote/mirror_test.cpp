#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue_backends.h"
#include "mariadb_server.h"
#include "promote/promote.h"
#include "promote/promote_mirror.h"
#include "promote_standins.h"
#include "test_env.h"

namespace {

using pallasite::testing::CatalogueBackend;
using pallasite::testing::CataloguedSource;
using pallasite::testing::ConfigFixture;
using pallasite::testing::MariaDbCatalogueSchema;
using pallasite::testing::MariaDbConnection;
using pallasite::testing::MetaPromoteBehaviour;
using pallasite::testing::PrivateStatusWindowTest;
using pallasite::testing::PromoteStandins;
using pallasite::testing::TempDirectory;
using Args = std::vector<std::string>;
using Rows = std::vector<std::vector<std::optional<std::string>>>;

constexpr int kHour = 3600000;
// The source's virtual name: the remote query must carry its quote escaped for the server.
constexpr const char *kVirtual = "O'V";

// A label the old copy could not carry: a quote, a backslash, 150 characters, and blanks at both
// ends that the copy removes.
const std::string kLabelCore = "it's a \\ label " + std::string(135, 'x');
const std::string kLabel = " \t" + kLabelCore + " \r\n";

// Copying catalogue rows from the promotion server's catalogue "orve" (on the build's MariaDB
// server, reached as NetID 127.0.0.1) into a local catalogue on each back end, through
// BuildDBList: the source has no local rows, so the mirror copies them and the retry lists them.
// The source's names are the test's own (one holds a quote); its key on the server differs from
// the local one.
class MirrorTest : public PrivateStatusWindowTest,
                   public ::testing::WithParamInterface<CatalogueBackend> {
  protected:
    void SetUp() override {
        PrivateStatusWindowTest::SetUp();
        PALLASITE_REQUIRE_MARIADB();
        static std::atomic<int> counter{0};
        project_ = "Mirror" + std::to_string(getpid()) + "_" + std::to_string(++counter);
        remoteKey_ = 700000 + static_cast<uint32_t>(getpid()) * 8 + counter;
        remote_.emplace("orve");
        remote_->Exec(MariaDbCatalogueSchema());
        remote_->Exec("REPLACE INTO hierarchy VALUES (" + std::to_string(remoteKey_) + ", " +
                      remote_->Quote(project_) + ", 'M', 'E', 'I', " + remote_->Quote(kVirtual) +
                      ");");
        for (const char *table : {"v_entries", "hd_entries"})
            remote_->Exec(std::string("DELETE FROM ") + table +
                          " WHERE data_key=" + std::to_string(remoteKey_) + ";");
    }
    void TearDown() override {
        source_.reset();
        PrivateStatusWindowTest::TearDown();
    }

    // The local source, served by `server`, with the meta-data promotion stand-in.
    void MakeSource(const std::string &server) {
        CataloguedSource::Options options;
        options.backend = GetParam();
        options.names = {project_, "M", "E", "I", kVirtual};
        options.postTimePath = files_.file("data");
        options.configure = [this, server](ConfigFixture &cfg) {
            cfg.SetItem({project_}, "NetID", {server})
                .AddItem("MetaPromote", {files_.file("meta-promote.sh")});
        };
        source_ = std::make_unique<CataloguedSource>(options);
        MetaPromoteBehaviour meta;
        meta.catalogue = files_.file("meta.db3");  // the program's own, untouched file
        standins_.WriteMetaPromote(meta);
        PromoteSetMirror(PromoteMirrorFromMySQL);
    }
    void AddRemote(const char *table, const std::string &values) {
        remote_->Exec(std::string("INSERT INTO ") + table + " VALUES (" +
                      std::to_string(remoteKey_) + ", " + values + ");");
    }
    // A VIDF for the year; two header/data files in the range (NULL size and date, the label),
    // one outside it.
    void AddRemoteRows() {
        AddRemote("v_entries", "2001, 1, 0, 2002, 1, 0, 1234, 'vidf', '2001-02-03 04:05:06'");
        const std::string label = remote_->Quote(kLabel);
        AddRemote("hd_entries", "2001, 5, 0, 2001, 5, 28800000, NULL, " + label + ", NULL");
        AddRemote("hd_entries", "2001, 5, 28800000, 2001, 5, 57600000, NULL, " + label + ", NULL");
        AddRemote("hd_entries", "2001, 9, 0, 2001, 9, 28800000, 7, 'later', NULL");
    }
    std::unique_ptr<Promote> NewPromote(int endDay = 5) {
        auto promote = std::make_unique<Promote>("mirror test", 1);
        promote->SetStatusWindow(0);
        promote->SetStartTime(2001, 5, 0);
        promote->SetEndTime(2001, endDay, 23 * kHour);
        promote->AddSource(source_->key());
        return promote;
    }
    // Local rows of a table, every column, in begin-time order.
    Rows Local(const char *table) {
        const std::string sql =
            std::string(
                "SELECT data_key, b_yr, b_day, b_msec, e_yr, e_day, e_msec, size, "
                "archive_label, archive_date FROM ") +
            table + " ORDER BY b_yr, b_day, b_msec;";
        DbResult result = dbQuery(sql.c_str());
        Rows rows;
        if (!result) {
            ADD_FAILURE() << dbErrorMsg();
            return rows;
        }
        // dbFetchRow reads NULL as "": the NULLs are asked for apart.
        while (DbRow row = dbFetchRow(result)) {
            auto &out = rows.emplace_back();
            for (int i = 0; i < 10; ++i)
                out.emplace_back(row[i]);
        }
        dbFreeResult(result);
        return rows;
    }
    int LocalNulls(const char *table, const char *column) {
        const std::string sql =
            std::string("SELECT COUNT(*) FROM ") + table + " WHERE " + column + " IS NULL;";
        DbResult result = dbQueryStore(sql.c_str());
        DbRow row = result ? dbFetchRow(result) : nullptr;
        const int count = row ? std::stoi(row[0]) : -1;
        if (result)
            dbFreeResult(result);
        return count;
    }
    // Lists the header and data files, which come out none; what went to standard error.
    std::string ListNothing(Promote &promote) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(promote.BuildDBList(kEntryHeaderData, 1, 1000), 0);
        return testing::internal::GetCapturedStderr();
    }
    std::vector<Args> MetaCalls() const { return standins_.Calls(); }

    std::string project_;
    uint32_t remoteKey_ = 0;
    std::optional<MariaDbConnection> remote_;
    TempDirectory files_;
    PromoteStandins standins_{files_.path()};
    std::unique_ptr<CataloguedSource> source_;
};
PALLASITE_INSTANTIATE_FOR_CATALOGUES(MirrorTest);

TEST_P(MirrorTest, CopiesTheSourcesRowsAndTheRetryListsThem) {
    MakeSource("127.0.0.1");
    PALLASITE_SKIP_UNLESS_AVAILABLE(*source_);
    AddRemoteRows();
    auto promote = NewPromote();
    testing::internal::CaptureStderr();
    EXPECT_EQ(promote->BuildDBList(kEntryVidf | kEntryHeaderData, 1, 1000), 5);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    EXPECT_EQ(promote->ListStatus(), kListOk);
    EXPECT_TRUE(MetaCalls().empty()) << "the copy replaces the meta-data promotion program";

    const std::string key = std::to_string(source_->key());
    const Rows v = Local("v_entries");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0],
              (std::vector<std::optional<std::string>>{key, "2001", "1", "0", "2002", "1", "0",
                                                       "1234", "vidf", "2001-02-03 04:05:06"}));
    const Rows hd = Local("hd_entries");
    ASSERT_EQ(hd.size(), 2u) << "the row outside the range is not copied";
    for (const auto &row : hd) {
        EXPECT_EQ(row[0], key);
        EXPECT_EQ(row[8], kLabelCore);
    }
    EXPECT_EQ(hd[1][3], "28800000");
    // NULL stays NULL (a strict server refuses '' for a number).
    EXPECT_EQ(LocalNulls("hd_entries", "size"), 2);
    EXPECT_EQ(LocalNulls("hd_entries", "archive_date"), 2);

    // Copying again replaces the rows: one row per key.
    EXPECT_EQ(promote->PromoteMetaForSource_MYSQL("127.0.0.1", source_->key(), nullptr, nullptr,
                                                  nullptr, nullptr, nullptr),
              Promote::kMirrorCopied);
    EXPECT_EQ(Local("v_entries").size(), 1u);
    EXPECT_EQ(Local("hd_entries"), hd);

    // By names, for a range with a VIDF but no header/data files: status 1, the VIDF copied.
    dbQueryExec("DELETE FROM v_entries;");
    auto vidfOnly = std::make_unique<Promote>("mirror test", 1);
    vidfOnly->SetStartTime(2001, 100, 0);
    vidfOnly->SetEndTime(2001, 101, 0);
    EXPECT_EQ(vidfOnly->PromoteMetaForSource_MYSQL("127.0.0.1", 0, project_.c_str(), "M", "E", "I",
                                                   kVirtual),
              Promote::kMirrorNoRows);
    EXPECT_EQ(Local("v_entries"), v);
}

TEST_P(MirrorTest, FailedCopyLeavesNoRows) {
    MakeSource("127.0.0.1");
    PALLASITE_SKIP_UNLESS_AVAILABLE(*source_);
    AddRemoteRows();
    // The local hd_entries lacks a column: the VIDF row is written, then the first header row
    // fails, and the VIDF row must not stay.
    if (GetParam() == CatalogueBackend::kSQLite) {
        source_->catalogue().Exec(
            "DROP TABLE hd_entries; CREATE TABLE hd_entries (data_key INT NOT NULL, b_yr YEAR NOT "
            "NULL, b_day SMALLINT NOT NULL, b_msec INT NOT NULL, e_yr YEAR NOT NULL, e_day "
            "SMALLINT NOT NULL, e_msec INT NOT NULL, size MEDIUMINT, archive_date TIMESTAMP, "
            "PRIMARY KEY (data_key, b_yr, b_day, b_msec));");
    } else {
        source_->catalogue().Exec("ALTER TABLE hd_entries DROP COLUMN archive_label;");
    }
    auto promote = NewPromote();
    const std::string err = ListNothing(*promote);
    EXPECT_NE(err.find("PromoteMetaForSource_MySQL() Error: MirrorDatabase::LocalAddRow() - "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("archive_label"), std::string::npos) << err;
    EXPECT_TRUE(Local("v_entries").empty()) << "the copy of a source is all or nothing";
    // The failed copy falls back to the meta-data promotion program of the same server, which
    // adds nothing here: no data.
    ASSERT_EQ(MetaCalls().size(), 1u);
    EXPECT_EQ(MetaCalls()[0][1], "127.0.0.1");
    EXPECT_EQ(promote->ListStatus(), kListNoData);
    // The local catalogue is usable afterwards: no transaction is left open.
    EXPECT_EQ(dbQueryExec("INSERT INTO v_entries (data_key, b_yr, b_day, b_msec, e_yr, e_day, "
                          "e_msec) VALUES (1, 2001, 1, 0, 2001, 2, 0);"),
              1)
        << dbErrorMsg();
}

TEST_P(MirrorTest, UnreachableServerRunsTheProgram) {
    // Nothing listens on 127.0.0.2: the connection is refused at once.
    MakeSource("127.0.0.2");
    PALLASITE_SKIP_UNLESS_AVAILABLE(*source_);
    AddRemoteRows();
    auto promote = NewPromote();
    const std::string err = ListNothing(*promote);
    EXPECT_NE(err.find("MirrorDatabase::MirrorDatabase(): mysql_real_connect - "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("PromoteMetaForSource_MySQL() Error: MirrorDatabase::RemoteExecute() - "
                       "Database not connected"),
              std::string::npos)
        << err;
    EXPECT_EQ(MetaCalls(),
              (std::vector<Args>{{"meta", "127.0.0.2", "2001:005:00:00:00", "2001:005:23:00:00",
                                  project_, "M", "E", "I", kVirtual}}));
    EXPECT_TRUE(Local("hd_entries").empty());
}

}  // namespace

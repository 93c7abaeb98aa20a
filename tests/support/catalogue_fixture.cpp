#include "catalogue_fixture.h"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_testing.h"
#include "catalogue/schema.h"
#include "mariadb_server.h"

namespace pallasite::testing {

CatalogueFixture::CatalogueFixture(std::string path) : path_(std::move(path)) {
    std::filesystem::path p(path_);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot create catalogue " + path_ + ": " + message);
    }
    Exec(dbCatalogueSchema());
}

CatalogueFixture::~CatalogueFixture() {
    sqlite3_close(db_);
}

void CatalogueFixture::Exec(const std::string &sql) {
    char *message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error("catalogue fixture: " + text + " in: " + sql);
    }
}

uint32_t CatalogueFixture::AddHierarchy(const std::string &project, const std::string &mission,
                                        const std::string &experiment,
                                        const std::string &instrument, const std::string &virt) {
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db_, "INSERT INTO hierarchy VALUES (NULL, ?, ?, ?, ?, ?);", -1,
                           &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("catalogue fixture: ") + sqlite3_errmsg(db_));
    const std::string *names[] = {&project, &mission, &experiment, &instrument, &virt};
    for (int i = 0; i < 5; ++i)
        sqlite3_bind_text(statement, i + 1, names[i]->c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string("catalogue fixture: ") + sqlite3_errmsg(db_));
    return static_cast<uint32_t>(sqlite3_last_insert_rowid(db_));
}

void CatalogueFixture::AddEntry(const char *table, uint32_t key, CatalogueTime begin,
                                CatalogueTime end) {
    Exec(std::string("INSERT INTO ") + table +
         " (data_key, b_yr, b_day, b_msec, e_yr, e_day, e_msec) VALUES (" + std::to_string(key) +
         ", " + std::to_string(begin.year) + ", " + std::to_string(begin.day) + ", " +
         std::to_string(begin.msec) + ", " + std::to_string(end.year) + ", " +
         std::to_string(end.day) + ", " + std::to_string(end.msec) + ");");
}

void CatalogueFixture::AddHdEntry(uint32_t key, CatalogueTime begin, CatalogueTime end) {
    AddEntry("hd_entries", key, begin, end);
}

void CatalogueFixture::AddVEntry(uint32_t key, CatalogueTime begin, CatalogueTime end) {
    AddEntry("v_entries", key, begin, end);
}

std::string CatalogueBackendName(CatalogueBackend backend) {
    return backend == CatalogueBackend::kMariaDB ? "MariaDB" : "SQLite";
}

CataloguedSource::CataloguedSource() : CataloguedSource(Options()) {}

CataloguedSource::CataloguedSource(Options options) : options_(std::move(options)) {
    config_.AddSource(options_.names);
    // DB.cfg needs ITEMS and LEVELS: the path items are defaults and the project's own values,
    // and NetID keeps both lists present when the paths are left out.
    const std::vector<std::string> project{options_.names.front()};
    config_.AddItem("NetID", {"net"}).SetItem(project, "NetID", {"net"});
    if (!options_.postTimePath.empty()) {
        config_.AddItem("PostTimePath", {options_.postTimePath})
            .SetItem(project, "PostTimePath", {options_.postTimePath});
    }
    if (!options_.realTimePath.empty()) {
        config_.AddItem("RealTimePath", {options_.realTimePath})
            .SetItem(project, "RealTimePath", {options_.realTimePath});
    }
    if (options_.configure)
        options_.configure(config_);

    std::string dbName = options_.dbName;
    const char *type = "SQLite";
    if (options_.backend == CatalogueBackend::kMariaDB) {
        if (!MariaDbAvailable(&unavailable_))
            return;
        auto catalogue = std::make_unique<MariaDbCatalogue>();
        dbName = catalogue->databaseName();
        type = "MySQL";
        catalogue_ = std::move(catalogue);
    } else {
        catalogue_ = std::make_unique<CatalogueFixture>(dataDir() + "/" + dbName + ".db3");
    }
    if (options_.inHierarchy && options_.names.size() == 5) {
        const auto &n = options_.names;
        key_ = catalogue_->AddHierarchy(n[0], n[1], n[2], n[3], n[4]);
    }

    dbResetForTesting();
    env_.push_back(std::make_unique<ScopedEnv>("QUARN_DATA", dataDir()));
    env_.push_back(std::make_unique<ScopedEnv>("QUARN_DB_TYPE", type));
    env_.push_back(std::make_unique<ScopedEnv>("QUARN_DB_NAME", dbName));
    config_.Load();
    if (options_.initialize)
        dbInitialize();
}

CataloguedSource::~CataloguedSource() {
    // Close the library's connection before the files go.
    dbResetForTesting();
    while (!env_.empty())
        env_.pop_back();
}

}  // namespace pallasite::testing

/*
 * Builds and tears down a catalogued source for tests. The constructor fills the configuration
 * tree, makes a SQLite file or a MariaDB database the catalogue, adds the hierarchy row, points
 * QUARN_DATA, QUARN_DB_TYPE and QUARN_DB_NAME at them, loads the configuration and may run
 * dbInitialize. The destructor resets the library and restores the variables.
 */
#include "catalogue_fixture.h"

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_testing.h"
#include "mariadb_server.h"

namespace pallasite::testing {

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

    // The SQLite file takes its name from the options; the MariaDB branch replaces it with the
    // database the catalogue made, and type becomes the value QUARN_DB_TYPE receives.
    std::string dbName = options_.dbName;
    const char *type = "SQLite";
    if (options_.backend == CatalogueBackend::kMariaDB) {
        // Without a server the constructor returns here, leaving unavailable_ set and key_ at 0,
        // with no catalogue, environment or loaded configuration.
        if (!MariaDbAvailable(&unavailable_))
            return;
        auto catalogue = std::make_unique<MariaDbCatalogue>();
        dbName = catalogue->databaseName();
        type = "MySQL";
        catalogue_ = std::move(catalogue);
    } else {
        // With the defaults this is <temporary dir>/data/orve.db3, the same directory QUARN_DATA
        // gets below.
        catalogue_ = std::make_unique<CatalogueFixture>(dataDir() + "/" + dbName + ".db3");
    }
    // Only a full five-level name gets a row; with fewer names, or inHierarchy false, key() stays
    // 0.
    if (options_.inHierarchy && options_.names.size() == 5) {
        const auto &n = options_.names;
        key_ = catalogue_->AddHierarchy(n[0], n[1], n[2], n[3], n[4]);
    }

    // Resets the library before the environment is switched, so the dbInitialize below starts from
    // this source's variables.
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
    // Popped from the back, so each variable is restored in the reverse order of setting, which
    // plain vector destruction does not promise.
    while (!env_.empty())
        env_.pop_back();
}

}  // namespace pallasite::testing

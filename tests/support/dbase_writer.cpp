/*
 * Sets up one own-store source. The constructor writes the configuration items its options ask for
 * and resets the catalogue and DBF state. It then unsets QUARN_DB_TYPE, loads the configuration
 * and initialises the catalogue, and derives the key from the five names. The destructor resets
 * that state again, and base() names the store files under the fixture's db directory.
 */
#include "dbase_writer.h"

#include <utility>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_testing.h"
#include "catalogue/dbf.h"

namespace pallasite::testing {

OwnStoreSource::OwnStoreSource() : OwnStoreSource(Options()) {}

OwnStoreSource::OwnStoreSource(Options options) : options_(std::move(options)) {
    config_.AddSource(options_.names);
    const std::vector<std::string> project{options_.names.front()};
    // NetID is given both as a plain item and for the project, which is the first of the names.
    config_.AddItem("NetID", {"net"}).SetItem(project, "NetID", {"net"});
    if (options_.databasePath)
        config_.AddItem("DatabasePath", {config_.file("db")});
    if (!options_.postTimePath.empty())
        config_.AddItem("PostTimePath", {options_.postTimePath});
    if (!options_.realTimePath.empty())
        config_.AddItem("RealTimePath", {options_.realTimePath});
    if (options_.configure)
        options_.configure(config_);
    dbResetForTesting();
    DbfResetForTesting();
    // Held as a member so the variable stays unset for the fixture's whole life.
    type_ = std::make_unique<ScopedEnv>("QUARN_DB_TYPE", std::nullopt);
    // The configuration must be loaded before dbInitialize, which sets up the catalogue from it.
    config_.Load();
    dbInitialize();
    const auto &n = options_.names;
    // Only a full five-part name yields a key; any other count leaves key_ at 0.
    if (n.size() == 5)
        key_ = dbKeyFromNames(n[0].c_str(), n[1].c_str(), n[2].c_str(), n[3].c_str(), n[4].c_str());
}

OwnStoreSource::~OwnStoreSource() {
    dbResetForTesting();
    DbfResetForTesting();
}

std::string OwnStoreSource::base() const {
    return OwnStoreBase(config_.file("db"), options_.names);
}

}  // namespace pallasite::testing

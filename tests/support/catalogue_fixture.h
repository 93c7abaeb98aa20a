// Test support: a complete catalogued source (configuration tree, catalogue file of
// catalogue_file.h, environment) made in one call.
//
//   CataloguedSource src;                       // P/M/E/I/ABC, PostTimePath /data, loaded
//   src.AddHd({2007, 45, 47110000}, {2007, 45, 50000000});
//   dbORVEGetFile(src.key(), ...);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue_file.h"
#include "config_fixture.h"
#include "test_env.h"

namespace pallasite::testing {

// Where a catalogued source's catalogue lives.
enum class CatalogueBackend { kSQLite, kMariaDB };
// "SQLite" / "MariaDB", for the names of parameterised tests.
std::string CatalogueBackendName(CatalogueBackend backend);

// One catalogued source: its configuration (PROJECTS.cfg, DB.cfg with PostTimePath and
// RealTimePath), the catalogue file $QUARN_DATA/<dbName>.db3 with its hierarchy row, and the
// environment (QUARN_DATA, QUARN_DB_TYPE=SQLite, QUARN_DB_NAME) pointing at them; the
// catalogue is initialised (dbInitialize) unless told otherwise. Everything is put back when
// it is destroyed. With the MariaDB back end the catalogue is a database of the test's own on the
// build's test server (QUARN_DB_TYPE=MySQL, QUARN_DB_NAME its name); on a machine without
// mariadbd nothing is set up and available() says why.
class CataloguedSource {
  public:
    struct Options {
        std::vector<std::string> names{"P", "M", "E", "I", "ABC"};
        std::string postTimePath = "/data";  // "" leaves the item out
        std::string realTimePath = "/rt";    // "" leaves the item out
        bool inHierarchy = true;             // give the source a hierarchy row
        std::string dbName = "orve";         // SQLite only
        CatalogueBackend backend = CatalogueBackend::kSQLite;
        bool initialize = true;
        // Further configuration before it is loaded (more sources, items).
        std::function<void(ConfigFixture &)> configure;
    };

    CataloguedSource();
    explicit CataloguedSource(Options options);
    ~CataloguedSource();

    // False (with the reason) when the MariaDB form was asked for on a machine without mariadbd.
    bool available(std::string *why = nullptr) const {
        if (why)
            *why = unavailable_;
        return unavailable_.empty();
    }
    // The source's key in the catalogue (the hierarchy row's key; 0 without a row).
    uint32_t key() const { return key_; }
    ConfigFixture &config() { return config_; }
    CatalogueFixture &catalogue() { return *catalogue_; }
    std::string dataDir() const { return config_.file("data"); }

    void AddHd(CatalogueTime begin, CatalogueTime end) { catalogue_->AddHdEntry(key_, begin, end); }
    void AddV(CatalogueTime begin, CatalogueTime end) { catalogue_->AddVEntry(key_, begin, end); }

  private:
    Options options_;
    ConfigFixture config_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
    std::unique_ptr<CatalogueFixture> catalogue_;
    uint32_t key_ = 0;
    std::string unavailable_;
};

}  // namespace pallasite::testing

// A catalogue row as the tests print it: "begin y/d/ms to end y/d/ms".
inline void PrintTo(const DbFileRow &row, std::ostream *out) {
    *out << row.beginYear << "/" << row.beginDay << "/" << row.beginMsec << " to " << row.endYear
         << "/" << row.endDay << "/" << row.endMsec;
}

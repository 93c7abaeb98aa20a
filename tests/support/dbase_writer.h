// Test support: a source whose catalogue is the own store, set up in the test's configuration,
// with its catalogue files written by DbaseWriter (dbase_file.h, shared with the sample mission).
//
//   DbaseWriter rows;
//   rows.Add("ABC", {2007, 10, 0}, {2007, 10, 12 * kHour});
//   OwnStoreSource src;               // P/M/E/I/ABC with DatabasePath, PostTimePath, RealTimePath
//   src.WriteHd(rows);                // <DatabasePath>/P/M/E/Database/I.HD.DBF and .HD.NDX
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "config_fixture.h"
#include "dbase_file.h"
#include "test_env.h"

namespace pallasite::testing {

// One source P/M/E/I/<virtual> of the own store: the configuration with "DatabasePath" (a
// directory of the fixture), "PostTimePath" and "RealTimePath" (as given; "" leaves an item out),
// QUARN_DB_TYPE unset and the catalogue initialised. Everything is put back when it is destroyed.
class OwnStoreSource {
  public:
    struct Options {
        std::vector<std::string> names{"P", "M", "E", "I", "ABC"};
        bool databasePath = true;
        std::string postTimePath = "/data";
        std::string realTimePath = "/rt";
        std::function<void(ConfigFixture &)> configure;
    };
    OwnStoreSource();
    explicit OwnStoreSource(Options options);
    ~OwnStoreSource();

    uint32_t key() const { return key_; }
    ConfigFixture &config() { return config_; }
    // "<DatabasePath>/P/M/E/Database/I": the stem of the instrument's store files.
    std::string base() const;
    void WriteHd(const DbaseWriter &rows, const DbaseCorruption &c = {}) const {
        rows.Write(base() + ".HD", c);
    }
    void WriteV(const DbaseWriter &rows, const DbaseCorruption &c = {}) const {
        rows.Write(base() + ".I", c);
    }

  private:
    Options options_;
    ConfigFixture config_;
    std::unique_ptr<ScopedEnv> type_;
    uint32_t key_ = 0;
};

}  // namespace pallasite::testing

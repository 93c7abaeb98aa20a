// The MySQL back end. This build has no MySQL client: the back end keeps its database name,
// and opening it fails with a text that says so, which ends the process at start-up as a
// server that cannot be reached would.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalogue/backend.h"
#include "catalogue/sql_lookup.h"

namespace {

class MySQLBackend : public SqlBackend {
  public:
    int open() override {
        if (name_.empty())
            getDatabaseName();
        dbSetError("dbInitialize - this build has no MySQL client library!");
        return 0;
    }
    int initialize() override {
        if (open())
            return 1;
        std::printf("dbInitialize: %s\n", dbErrorText());
        std::fflush(stdout);
        std::exit(-1);
    }
    bool keepsDatabaseName() const override { return true; }
    void setDatabaseName(const char *name) override { name_ = name ? name : ""; }
    const char *getDatabaseName() override {
        if (name_.empty())
            name_ = dbDefaultName(nullptr);
        return name_.c_str();
    }
    void resetForTesting() override { name_.clear(); }

  protected:
    const char *backendName() const override { return "MySQL"; }

  private:
    std::string name_;
};

}  // namespace

DbBackend &MySQLBackendInstance() {
    static MySQLBackend backend;
    return backend;
}

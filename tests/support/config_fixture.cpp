/*
 * Wraps ConfigTree for tests. The builder calls return the fixture for chaining, Load writes the
 * files, sets QUARN_HOME and QUARN_CONFIG, then resets and runs CfgInit, and the destructor resets
 * the configuration before restoring the variables.
 */
#include "config_fixture.h"

#include "config/config.h"
#include "config/config_testing.h"

namespace pallasite::testing {

ConfigFixture::ConfigFixture() = default;

ConfigFixture::~ConfigFixture() {
    CfgResetForTesting();
    // Put the environment back in the reverse order of the changes.
    while (!env_.empty())
        env_.pop_back();
}

ConfigFixture &ConfigFixture::AddSource(const std::vector<std::string> &names) {
    tree_.AddSource(names);
    return *this;
}

ConfigFixture &ConfigFixture::AddItem(const std::string &item,
                                      const std::vector<std::string> &defaults) {
    tree_.AddItem(item, defaults);
    return *this;
}

ConfigFixture &ConfigFixture::SetItem(const std::vector<std::string> &level,
                                      const std::string &item,
                                      const std::vector<std::string> &values) {
    tree_.SetItem(level, item, values);
    return *this;
}

ConfigFixture &ConfigFixture::SetQuarnCfg(const std::string &key, const std::string &value) {
    tree_.SetQuarnCfg(key, value);
    return *this;
}

std::string ConfigFixture::configDir() const {
    return dir_.file("config");
}

void ConfigFixture::Write() const {
    tree_.Write(configDir());
}

// Writing comes first so the files exist, and the variables are set before CfgInit reads them; a
// second Load stacks further entries, which the destructor unwinds back to the first values.
void ConfigFixture::Load() {
    Write();
    env_.push_back(std::make_unique<ScopedEnv>("QUARN_HOME", home()));
    env_.push_back(std::make_unique<ScopedEnv>("QUARN_CONFIG", configDir()));
    CfgResetForTesting();
    CfgInit();
}

}  // namespace pallasite::testing

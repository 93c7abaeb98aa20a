// Test support: writes a configuration tree (PROJECTS.cfg, DB.cfg, optional quarn.cfg; ConfigTree)
// into a temporary directory and loads it as the process's configuration.
//
//   ConfigFixture cfg;
//   cfg.AddSource({"P", "M", "E", "I", "V"})
//      .AddItem("PostTimePath", {"/data"})
//      .SetItem({"P"}, "DataPromote", {"promote.sh"});
//   cfg.Load();   // writes the files, points QUARN_CONFIG/QUARN_HOME at them, runs CfgInit
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config_tree.h"
#include "test_env.h"

namespace pallasite::testing {

class ConfigFixture {
  public:
    ConfigFixture();
    ~ConfigFixture();  // resets the configuration state (CfgResetForTesting), restores env

    // Adds the source with these names (1 to 5 levels) and all its ancestors, in order of
    // first mention.
    ConfigFixture &AddSource(const std::vector<std::string> &names);
    // Declares a DB.cfg item (in ITEMS order) with its default values (none: no defaults).
    ConfigFixture &AddItem(const std::string &item, const std::vector<std::string> &defaults = {});
    // Gives the node named by level (1 to 5 names) its own values of an item; the level becomes
    // a LEVELS entry. DB.cfg entry names end at white space, so a level whose names hold blanks
    // gets a block with the defaults only.
    ConfigFixture &SetItem(const std::vector<std::string> &level, const std::string &item,
                           const std::vector<std::string> &values);
    // Adds a KEY="value" line to quarn.cfg (written only when a line was added).
    ConfigFixture &SetQuarnCfg(const std::string &key, const std::string &value);

    // Directory that holds the configuration files ($QUARN_HOME/config).
    std::string configDir() const;
    // The QUARN_HOME directory (the fixture's temporary directory).
    const std::string &home() const { return dir_.path(); }
    // A path inside the fixture's temporary directory, for other fixture files.
    std::string file(const std::string &relative) const { return dir_.file(relative); }

    // The file texts as they will be written.
    std::string projectsText() const { return tree_.projectsText(); }
    std::string dbText() const { return tree_.dbText(); }
    std::string quarnText() const { return tree_.quarnText(); }

    // Writes the files into configDir().
    void Write() const;
    // Write(), sets QUARN_HOME to home() and QUARN_CONFIG to configDir() (restored by the
    // destructor), resets the configuration state and runs CfgInit().
    void Load();

  private:
    TempDirectory dir_;
    ConfigTree tree_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
};

}  // namespace pallasite::testing

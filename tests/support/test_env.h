// Test support: temporary directories and environment variables that are put back when the
// test ends.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fixture_files.h"  // WriteFile, ReadFile, PathExists

namespace pallasite::testing {

// A fresh directory under $PALLASITE_TEST_TMP (or /tmp), removed with its contents on
// destruction.
class TempDirectory {
  public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory &) = delete;
    TempDirectory &operator=(const TempDirectory &) = delete;
    const std::string &path() const { return path_; }
    // path() + "/" + relative
    std::string file(const std::string &relative) const;

  private:
    std::string path_;
};

// Sets (or, with nullopt, unsets) an environment variable; restores the old state on
// destruction.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// The configuration found through QUARN_HOME alone: QUARN_HOME := quarnHome, HOME := home, and
// QUARN_CONFIG, QUARN_DB_TYPE, QUARN_DATA and QUARN_DB_NAME unset; all put back on destruction.
class ScopedQuarnHome {
  public:
    ScopedQuarnHome(const std::string &quarnHome, const std::string &home);

  private:
    std::vector<std::unique_ptr<ScopedEnv>> env_;
};

}  // namespace pallasite::testing

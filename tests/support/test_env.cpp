/*
 * Temporary directories and environment variables for tests, each undone by its destructor.
 * ScopedQuarnHome is a group of ScopedEnv objects: one variable set to the given home, four unset
 * and HOME set. Each is restored when the group is destroyed.
 */
#include "test_env.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pallasite::testing {

TempDirectory::TempDirectory() {
    const char *base = std::getenv("PALLASITE_TEST_TMP");
    // An unset or empty PALLASITE_TEST_TMP falls back to the system temporary directory; the root
    // is made if missing.
    fs::path root = base && *base ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(root);
    std::string templ = (root / "pallasite-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the string itself, so templ holds the created path
    // afterwards.
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed under " + root.string());
    path_ = templ;
}

TempDirectory::~TempDirectory() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

std::string TempDirectory::file(const std::string &relative) const {
    return path_ + "/" + relative;
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // The old value is read before it is changed, so the destructor can put back exactly what was
    // there, or unset a variable that did not exist.
    if (const char *old = std::getenv(name_.c_str()))
        old_ = old;
    if (value)
        setenv(name_.c_str(), value->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedQuarnHome::ScopedQuarnHome(const std::string &quarnHome, const std::string &home) {
    // Each ScopedEnv names a different variable, so the order in which they are restored does not
    // matter.
    env_.push_back(std::make_unique<ScopedEnv>("QUARN_HOME", quarnHome));
    for (const char *name : {"QUARN_CONFIG", "QUARN_DB_TYPE", "QUARN_DATA", "QUARN_DB_NAME"})
        env_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    env_.push_back(std::make_unique<ScopedEnv>("HOME", home));
}

}  // namespace pallasite::testing

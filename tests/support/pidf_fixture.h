// Shared by the PIDF tests: a catalogued source P/M/E/I/ABC (real SQLite catalogue and
// configuration tree), a home directory of its own, and an empty PIDF cache.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "catalogue_fixture.h"
#include "config_fixture.h"
#include "describe/pidf.h"
#include "describe/pidf_testing.h"
#include "pidf_writer.h"
#include "test_env.h"

namespace pallasite::testing {

class PidfFixture : public ::testing::Test {
  protected:
    // configure: further configuration items (e.g. "PidfPath", "DataPromote").
    void MakeSource(std::function<void(ConfigFixture &)> configure = nullptr) {
        CataloguedSource::Options options;
        options.configure = std::move(configure);
        source_ = std::make_unique<CataloguedSource>(options);
        key_ = source_->key();
    }
    void SetUp() override {
        PidfResetForTesting();
        MakeSource();
    }
    void TearDown() override {
        PidfResetForTesting();
        source_.reset();
    }
    // The PIDF copy in the home directory's SCF folder.
    std::string HomeCopy() const { return home_.path() + "/SCF/ABC.pidf.v2"; }

    TempDirectory home_;
    ScopedEnv home_env_{"HOME", home_.path()};
    std::unique_ptr<CataloguedSource> source_;
    uint32_t key_ = 0;
};

}  // namespace pallasite::testing

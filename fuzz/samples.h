// The configuration that the configuration seeds describe and that the DB.cfg target reads its
// input against.
#pragma once

#include "config_fixture.h"

namespace pallasite::fuzz {

// Four sources over two projects, one of them a ".scf" leaf.
void AddSampleSources(testing::ConfigFixture &config);

}  // namespace pallasite::fuzz

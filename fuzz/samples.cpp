/*
 * Adds four sample sources to a configuration fixture, each AddSource chained on the one before.
 */
#include "samples.h"

namespace pallasite::fuzz {

void AddSampleSources(testing::ConfigFixture &config) {
    config.AddSource({"P", "M", "E", "I", "ABC"})
        .AddSource({"P", "M", "E", "I", "DEF"})
        .AddSource({"P", "M2", "E2", "I2", "V2"})
        .AddSource({"Q", "N", "F", "J", "orbit.scf"});
}

}  // namespace pallasite::fuzz

// Reads a sample mission's records straight through the data library, as a run's playback does
// (next file included), for the tests and benchmarks that check or time what a conversion reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "orve/orve.h"
#include "sample_mission.h"

namespace pallasite::sample {

// What the reader hands over for each record and anode: the record as read, the anode, and its
// values converted to `unit` (a sensor unit of the sample's PIDF).
using SampleRecordVisitor =
    std::function<void(const IDF_DATA &record, int16_t sensor, const float *values, size_t count)>;

// Opens the mission's data set over its whole period (the configuration and catalogue must be
// loaded), reads every record of both anodes in time order across the files, converts each
// anode's values to `unit` and hands them to the visitor; frees the data library's records at
// the end. At a loss-of-signal or next-file indicator the reading goes on where the data
// continue, as a conversion does.
// Returns the number of values converted, or a negative data-library status.
int64_t ReadSampleMission(const SampleMission &mission, int32_t unit,
                          const SampleRecordVisitor &visit);

}  // namespace pallasite::sample

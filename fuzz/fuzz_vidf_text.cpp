// The VIDF text reader: the input loaded as a "V.v3" description into the table of loaded
// descriptions, then asked for every field.
#include "describe/vidf.h"
#include "describe/vidf_testing.h"
#include "fuzz_input.h"
#include "vidf_sweep.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = pallasite::fuzz::WriteInput("inputV.v3", data, size);
    ResetVIDFForTesting();
    // A description that loads but fails a later check (its period) is still asked.
    LoadVIDFFile(path.c_str());
    pallasite::fuzz::SweepCurrentVidf();
    ResetVIDFForTesting();
    return 0;
}

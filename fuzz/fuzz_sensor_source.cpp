// The sensor-source block reader (a block of the document file): the input is read as a block,
// its names and VIDF numbers resolved against a catalogued source P/M/E/I/ABC whose PIDF is the
// choice PIDF of the tests; the record is then written again and completed from the PIDF.
#include <cstdio>
#include <string>

#include "catalogue_fixture.h"
#include "choice_pidf.h"
#include "convert/orve_hier.h"
#include "fuzz_input.h"
#include "test_env.h"

namespace {

using pallasite::testing::CataloguedSource;
using pallasite::testing::ScopedEnv;
using pallasite::testing::TempDirectory;

struct SourcePlace {
    SourcePlace() { pallasite::testing::ChoicePidf().Write(home.path() + "/SCF/ABC.pidf.v2"); }
    TempDirectory home;
    ScopedEnv homeEnv{"HOME", home.path()};
    CataloguedSource source;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const SourcePlace place;
    const std::string path = pallasite::fuzz::WriteInput("sensor_source.txt", data, size);
    FILE *stream = std::fopen(path.c_str(), "r");
    if (!stream)
        return 0;
    OrveSensorSource *record = OrveSensorSourceCreate();
    OrveSensorSourceRead(stream, record);
    std::fclose(stream);
    if (FILE *sink = std::fopen("/dev/null", "w")) {
        OrveSensorSourceWrite(sink, record, 3);
        std::fclose(sink);
    }
    OrveHierFillRecord(record);
    OrveSensorSourceFree(record);
    return 0;
}

// The PIDF reader: the input stands as the home directory's copy of a catalogued source's PIDF
// and is asked every item of two sections (ReadPidfArray, with room for the lists), the unit
// lists and table chains of every section that has units, and the tensor flag.
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string_view>

#include "catalogue_fixture.h"
#include "describe/pidf.h"
#include "describe/pidf_testing.h"
#include "fuzz_input.h"
#include "test_env.h"

namespace {

using pallasite::testing::CataloguedSource;
using pallasite::testing::ScopedEnv;
using pallasite::testing::TempDirectory;

// The source P/M/E/I/ABC, catalogued, with a home directory of its own.
struct PidfPlace {
    TempDirectory home;
    ScopedEnv homeEnv{"HOME", home.path()};
    CataloguedSource source;
    std::string path = home.path() + "/SCF/ABC.pidf.v2";
};

constexpr int32_t kSections[] = {
    PIDF_TOP_LEVEL,    PIDF_SENSOR,       PIDF_SCAN,        PIDF_CAL_SET,
    PIDF_MODE,         PIDF_DATA_QUALITY, PIDF_PITCH_ANGLE, PIDF_START_AZIMUTH,
    PIDF_STOP_AZIMUTH, PIDF_SC_POTENTIAL, PIDF_AVG_MASS,    PIDF_AVG_PHI,
    PIDF_AVG_SCAN,     PIDF_AVG_THETA,    PIDF_AVG_CHARGE,  PIDF_AVG_FLAGS,
    PIDF_SCAN_NUMBER,  PIDF_GROUP,        PIDF_UNIT,        PIDF_BIN,
    PIDF_IMAGE,        PIDF_MOMENTS,      PIDF_TENSOR,      0};
constexpr uint32_t kLastItem = PIDF_DIM_VALUES + 1;
// Room of the answers: list answers up to this many elements.
constexpr int32_t kRoom = 16;

// One question with an answer buffer of exactly the room it is said to have: kRoom text buffers
// (whose pointer table holds a scalar answer too).
void Ask(uint32_t key, int32_t section, int32_t index1, int32_t index2, uint32_t item) {
    char texts[kRoom][kPidfTextSize];
    char *table[kRoom];
    for (int32_t i = 0; i < kRoom; ++i)
        table[i] = texts[i];
    ReadPidfArray(key, "", section, index1, index2, item, table, kRoom);
}

// The unit lists and table chains of the first two entries of every section that has units.
void UnitLists(uint32_t key) {
    for (int32_t section = PIDF_SENSOR; section <= PIDF_SC_POTENTIAL; ++section) {
        for (int32_t index : {0, 1}) {
            int32_t status = 0, count = 0, last = 0, *units = nullptr;
            std::free(max_dunits(key, "", section, index, &status, &count));
            if (section == PIDF_SENSOR) {
                max_swp(key, "", index, &last, &units, &count);
                std::free(units);
            }
            uint8_t tables = 0, numbers[256];
            uint32_t operators[256];
            get_app_oper(key, "", section, index, 0, &tables, numbers, operators);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const PidfPlace place;
    const uint32_t key = place.source.key();
    pallasite::testing::WriteFile(place.path, std::string(pallasite::fuzz::InputText(data, size)));
    PidfResetForTesting();
    // Every item of two sections at one pair of indices, chosen by the input's hash: asking
    // every section of every input would make each input cost tens of milliseconds.
    size_t choice = std::hash<std::string_view>()(pallasite::fuzz::InputText(data, size));
    const auto pick = [&choice](size_t n) {
        const size_t picked = choice % n;
        choice /= n;
        return picked;
    };
    constexpr int32_t kIndices[][2] = {{0, 0}, {1, -1}, {2, 1}, {-1, -1}};
    const size_t sections = std::size(kSections);
    for (int32_t section : {kSections[pick(sections)], kSections[pick(sections)]}) {
        const auto &indices = kIndices[pick(std::size(kIndices))];
        for (uint32_t item = 0; item <= kLastItem; ++item)
            Ask(key, section, indices[0], indices[1], item);
    }
    UnitLists(key);
    int32_t tensor = 0;
    TensorDef(key, "", &tensor);
    char text[80];
    pidf_err_str(-538, text, sizeof text);
    PidfResetForTesting();
    return 0;
}

// The VIDF binary reader: the input read into a record by ParseOldVIDF and asked for every field
// through read_idf_mem and read_idf (with room for what is asked), whole fields into destinations
// that grow; then loaded into the table of loaded descriptions and asked again from there.
#include <algorithm>
#include <vector>

#include "describe/vidf.h"
#include "describe/vidf_testing.h"
#include "fuzz_input.h"
#include "vidf_sweep.h"

namespace {

// Counted reads through the classic interface: room for `count` values of the widest kind
// (80-character records, or one pointer per record).
void ClassicReads(vidf_str *record, short code, short index) {
    for (short count : {1, 3}) {
        for (unsigned first : {0u, 2u}) {
            std::vector<unsigned char> room(size_t{80} * static_cast<size_t>(count));
            read_idf_mem(record, room.data(), code, index, first, count);
            read_idf(record, 0, room.data(), code, index, first, count);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = pallasite::fuzz::WriteInput("inputI", data, size);
    vidf_str *record = nullptr;
    if (create_struct(&record) != 1)
        return 0;
    if (ParseOldVIDF(record, path.c_str()) == 1) {
        for (short code = -1; code <= static_cast<short>(kVIDFMaxFieldCode) + 1; ++code) {
            for (short index : {-1, 0, 1, 2}) {
                if (code <= 71)
                    ClassicReads(record, code, index);
                std::vector<unsigned char> whole;
                ReadIdfMemInto(*record, VIDFOut(&whole), code, index, 0, -1);
                std::vector<unsigned char> answer;
                ReadIdfInto(*record, 0, VIDFOut(&answer), code, index, 0, -1);
                unsigned char small[4];
                ReadIdfInto(*record, 0, VIDFOut(small, sizeof small), code, index, 1, 1);
            }
        }
    }
    free_vidf_str(record);
    delete_vidf_str(record);

    ResetVIDFForTesting();
    // A description that loads but fails a later check (its period) is still asked.
    LoadVIDFFile(path.c_str());
    pallasite::fuzz::SweepCurrentVidf();
    ResetVIDFForTesting();
    return 0;
}

/*
 * Sweeps the current description's field reads over every field code and one more, at indices -1,
 * 0 and 1, into growing vectors in three slices and an eight-byte buffer, then reads its times.
 */
#include "vidf_sweep.h"

#include <vector>

#include "describe/vidf.h"

namespace pallasite::fuzz {

void SweepCurrentVidf() {
    struct Slice {
        uint32_t first;
        int32_t count;
    };
    constexpr Slice kSlices[] = {{0, -1}, {1, 2}, {70000, 1}};
    // The bound is inclusive of kVIDFMaxFieldCode + 1, so one code past the last is also asked.
    for (unsigned code = 0; code <= kVIDFMaxFieldCode + 1; ++code) {
        for (int index : {-1, 0, 1}) {
            for (const Slice &s : kSlices) {
                std::vector<unsigned char> grown;
                ReadCurrentVIDFInto(VIDFOut(&grown), code, index, s.first, s.count);
            }
            unsigned char room[8];
            ReadCurrentVIDFInto(VIDFOut(room, sizeof room), code, index, 0, 1);
        }
    }
    GetVIDFTimes();
}

}  // namespace pallasite::fuzz

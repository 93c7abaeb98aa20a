// Inside the ORVE library: bounded big-endian reads from the record buffers (a field that does
// not lie wholly inside the buffer reads as 0, so no read passes a buffer), and the pieces of
// sweep timing that the times and the spin angles share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "orve/orve.h"

namespace orve_detail {

inline uint16_t Be16(const std::vector<uint8_t> &b, size_t at) {
    if (at > b.size() || b.size() - at < 2)
        return 0;
    return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}

inline uint32_t Be32(const std::vector<uint8_t> &b, size_t at) {
    if (at > b.size() || b.size() - at < 4)
        return 0;
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           uint32_t{b[at + 3]};
}

inline uint8_t Byte(const std::vector<uint8_t> &b, size_t at) {
    return at < b.size() ? b[at] : 0;
}

// The w-bit value (w of 1, 2, 4, 8, 16 or 32) that starts at `bit` bits after byte `base`, most
// significant bit first; 3-bit data in 4-bit slots keeps only its low three bits (mask 7).
uint32_t PackedValue(const std::vector<uint8_t> &b, size_t base, uint64_t bit, int w, int mask);

// How many sample periods step s of a sweep starting at step j lies after the sweep's start:
// s for `smp_id` 2, else by `da_method` (0: j + s; 1: the step value; 2, 3: its distance from
// the first step value, counted downwards when the first value is above the second).
int64_t SweepStepDelta(const EX_INFO &ex, uint32_t j, uint32_t s);

// Keeps the record's sample times across samp_time calls made for single steps.
class SampleTimesKeeper {
  public:
    explicit SampleTimesKeeper(EX_INFO &ex)
        : ex_(ex),
          ms_{ex.bmilli, ex.emilli},
          ns_{ex.bnano, ex.enano},
          back_{ex.bday_back, ex.eday_back} {}
    ~SampleTimesKeeper() {
        ex_.bmilli = ms_[0];
        ex_.emilli = ms_[1];
        ex_.bnano = ns_[0];
        ex_.enano = ns_[1];
        ex_.bday_back = back_[0];
        ex_.eday_back = back_[1];
    }
    SampleTimesKeeper(const SampleTimesKeeper &) = delete;
    SampleTimesKeeper &operator=(const SampleTimesKeeper &) = delete;

  private:
    EX_INFO &ex_;
    int64_t ms_[2], ns_[2];
    uint8_t back_[2];
};

}  // namespace orve_detail

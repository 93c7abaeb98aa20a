// Bounded big-endian reads from the record buffers: a field that does not lie wholly inside the
// buffer reads as 0, so no read passes a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

}  // namespace orve_detail

// Helpers of the VIDF tests: answers read into growing destinations and decoded.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "describe/vidf.h"

namespace vidf_test {

struct Answer {
    int status = 0;
    std::vector<unsigned char> bytes;

    template <typename T>
    std::vector<int64_t> Numbers() const {
        std::vector<int64_t> out;
        for (T v : VIDFElements<T>(bytes))
            out.push_back(v);
        return out;
    }
    // Texts behind pointer slots, each cut at `width` characters and at its first NUL.
    std::vector<std::string> Texts(size_t width = 80) const {
        std::vector<std::string> out;
        for (const char *p : VIDFElements<const char *>(bytes))
            out.push_back(std::string(p, strnlen(p, width)));
        return out;
    }
    float Float() const {
        float f = 0;
        if (bytes.size() >= 4)
            std::memcpy(&f, bytes.data(), 4);
        return f;
    }
};

inline Answer ReadText(const VIDFTree &tree, unsigned code, int index = 0, uint32_t first = 0,
                       int32_t count = -1) {
    Answer a;
    a.status = ReadNewVIDF(tree, VIDFOut(&a.bytes), code, index, first, count);
    return a;
}

inline Answer ReadBinary(const vidf_str &record, unsigned code, int index = 0, uint32_t first = 0,
                         int32_t count = -1) {
    Answer a;
    a.status =
        ReadIdfInto(record, 0, VIDFOut(&a.bytes), static_cast<int>(code), index, first, count);
    return a;
}

}  // namespace vidf_test

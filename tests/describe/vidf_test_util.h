// Helpers of the VIDF tests: answers read into growing destinations and decoded.
#pragma once

#include <gtest/gtest.h>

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

// One query of a table test and what it must answer: the status and, on success, the values at
// the given width (texts behind 80- or 21-character pointers). A failed query writes nothing.
enum class Width { U8, I16, I32, Text, Text21 };
struct QueryCase {
    unsigned code;
    int index;
    uint32_t first;
    int32_t count;
    int status;
    Width width;
    std::vector<int64_t> numbers;
    std::vector<std::string> texts;
};

inline std::string Describe(const QueryCase &c) {
    return "code " + std::to_string(c.code) + " index " + std::to_string(c.index) + " first " +
           std::to_string(c.first) + " count " + std::to_string(c.count);
}

inline void ExpectAnswer(const Answer &a, const QueryCase &c) {
    EXPECT_EQ(a.status, c.status);
    if (c.status != 1) {
        EXPECT_TRUE(a.bytes.empty());
        return;
    }
    switch (c.width) {
        case Width::U8:
            EXPECT_EQ(a.Numbers<uint8_t>(), c.numbers);
            EXPECT_EQ(a.bytes.size(), c.numbers.size());
            break;
        case Width::I16:
            EXPECT_EQ(a.Numbers<int16_t>(), c.numbers);
            EXPECT_EQ(a.bytes.size(), 2 * c.numbers.size());
            break;
        case Width::I32:
            EXPECT_EQ(a.Numbers<int32_t>(), c.numbers);
            EXPECT_EQ(a.bytes.size(), 4 * c.numbers.size());
            break;
        case Width::Text:
            EXPECT_EQ(a.Texts(80), c.texts);
            break;
        case Width::Text21:
            EXPECT_EQ(a.Texts(21), c.texts);
            break;
    }
}

}  // namespace vidf_test

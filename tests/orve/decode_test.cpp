/*
 * Checks the numeric decoders bit for bit: intfp for the packed formats, to_sign, the array
 * converters, power_of_ten, poly_exp and tinsert's tensor indexing. Expected values are computed
 * in double, narrowed to float and compared by bit pattern. The tensor test uses the OrveTest
 * fixture because tinsert reads the rank and dimensions of the current record, which ir_locate_ex
 * must create first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "orve/orve.h"
#include "orve_test_util.h"

namespace {

using orve_test::OrveTest;

// Comparing bit patterns makes -0.0 differ from 0.0 and catches a one-unit rounding difference
// that a float comparison could pass.
uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

// The packed floating-point formats, bit for bit against the value computed in double precision
// and stored as a float.
TEST(Decoding, PackedFormats) {
    struct Case {
        uint32_t word;
        int8_t format;
        float expect;
    };
    // max and min are opposite in sign. The cases expect max for formats 0, 1, 3 and 7. When bit
    // 31 of a format-2 word or bit 15 of a format-4 word is set, they expect max, or min if bit 6
    // is also set.
    const float max = std::bit_cast<float>(0x7F7FFFFDu);
    const float min = std::bit_cast<float>(0xFF7FFFFDu);
    // Formats 2 and 4 keep the mantissa above bit 7, the exponent sign in bit 6 and its size below
    // it: 0x283 is 10^(3-7)*5, and 0xA42 is 10^(-2-2)*20. Format 5 puts the mantissa byte above
    // the exponent byte, so 0x4081 is 2^(129-128)*(64+128)/256 = 1.5. In format 6, bit 15 signs
    // the exponent and bit 14 signs the value.
    const Case cases[] = {
        {0x00000283, 2, static_cast<float>(std::pow(10.0, -4.0) * 5)},
        {0x00000A42, 4, static_cast<float>(std::pow(10.0, -4.0) * 20)},
        {0x00004081, 5, 1.5f},
        {0x00000000, 5, 0.0f},
        {0x00008000, 5, static_cast<float>(std::pow(2.0, -128.0) * -128 / 256)},
        {0x0000007B, 6, 123.0f},
        {0x00000180, 6, 1.5f},
        {0x80000000, 2, max},
        {0x80000040, 2, min},
        {0x00000040, 2, 0.0f},
        {0x00008000, 4, max},
        {0x00008040, 4, min},
        {0x00002000, 6, static_cast<float>(std::pow(2.0, 32.0) * 256 / 512)},  // e 32, m 256
        {0x00004000, 6, -0.5f},                                                // s, e 0, m 256
        {0x0000C101, 6, static_cast<float>(std::pow(2.0, -1.0) * -257 / 512)},
        {0x12345678, 3, max},
        {0x12345678, 0, max},
        {0x12345678, 1, max},
        {0x12345678, 7, max},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "format " << int{c.format} << " word 0x" << std::hex << c.word);
        // intfp takes the word as a signed 32-bit integer, so words with bit 31 set are passed as
        // negative values.
        EXPECT_EQ(Bits(intfp(static_cast<int32_t>(c.word), c.format)), Bits(c.expect));
    }
    EXPECT_FLOAT_EQ(intfp(0x00000283, 2), 0.0005f);
    EXPECT_FLOAT_EQ(intfp(0x00000A42, 4), 0.002f);
}

// to_sign works on the word as a signed 32-bit integer and subtracts 2^width when bit width-1 is
// set: 0xFFFFFFFF with width 12 is -1 - 4096 = -4097, and 0x1FFF is 8191 - 4096 = 4095.
TEST(Decoding, SignedWidths) {
    struct Case {
        uint32_t word;
        int8_t width;
        float expect;
    };
    const Case cases[] = {
        {0xFFF, 12, -1.0f},
        {0x7FF, 12, 2047.0f},
        {0x800, 12, -2048.0f},
        {0xFFFFFFFF, 32, -1.0f},
        {0x80000000, 32, -2147483648.0f},
        {0x1, 1, -1.0f},
        {0x0, 1, 0.0f},
        {0x1FFF, 12, 4095.0f},  // bits above the width are not masked
        {0xFFFFFFFF, 12, -4097.0f},
        {0x7FFFFFFF, 31, -1.0f},
        // Widths no format defines take the word as a signed 32-bit integer.
        {0xFFFFFFFF, 0, -1.0f},
        {0x7F, 40, 127.0f},
        {0xFFFFFFFE, -3, -2.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "width " << int{c.width} << " word 0x" << std::hex << c.word);
        EXPECT_EQ(to_sign(static_cast<int32_t>(c.word), c.width), c.expect);
    }
}

// As these calls use it, trans_data takes the count, the format, the width and the first word
// index. Format 0 converts unsigned, format 1 sign-extends by width, and format 2 goes through
// intfp.
TEST(Decoding, Arrays) {
    const uint32_t words[] = {99, 0xFFFFFFFF, 0xFFF, 0x283, 0x7FF};
    float out[4] = {};
    trans_data(out, words, 2, 0, 12, 0);
    // 4294967295 read unsigned rounds to 2^32 in float.
    EXPECT_EQ(out[1], 4294967296.0f);
    trans_data(out, words, 2, 1, 12, 1);
    EXPECT_EQ(out[0], -4097.0f);  // 0xFFFFFFFF with width 12
    EXPECT_EQ(out[1], -1.0f);
    trans_data(out, words, 1, 2, 0, 3);
    EXPECT_EQ(Bits(out[0]), Bits(intfp(0x283, 2)));

    // A word equal to the fill value stays recognisable.
    const uint32_t tensor[] = {0x283, 0xFFFFFFF0, 0xFFF};
    float t[3] = {};
    // The last argument is the fill value. A word equal to it is converted as a signed 32-bit
    // integer instead of being decoded, so 0xFFFFFFF0 gives -16.
    trans_tdata(t, tensor, 3, 2, 0, 0xFFFFFFF0);
    EXPECT_EQ(Bits(t[0]), Bits(intfp(0x283, 2)));
    EXPECT_EQ(t[1], -16.0f);
    // 0xFFF equals the fill, so it stays 4095 instead of the -1 that width-12 sign extension would
    // give.
    trans_tdata(t, tensor, 3, 1, 12, 0xFFF);
    EXPECT_EQ(t[2], 4095.0f);
    trans_tdata(t, tensor, 3, 0, 12, 0xFFF);
    EXPECT_EQ(t[2], 4095.0f);
    EXPECT_EQ(t[1], 4294967280.0f);
}

TEST(Decoding, PowersOfTen) {
    float thousandth = 1.0f;
    for (int i = 0; i < 3; ++i)
        thousandth = thousandth / 10.0f;
    // power_of_ten(-3) equals repeated float division by ten, whose last bits differ from the
    // literal 0.001f.
    EXPECT_EQ(Bits(power_of_ten(-3)), Bits(thousandth));
    EXPECT_NE(Bits(power_of_ten(-3)), Bits(0.001f));
    EXPECT_EQ(power_of_ten(0), 1.0f);
    EXPECT_EQ(power_of_ten(6), 1.0e6f);
    EXPECT_TRUE(std::isinf(power_of_ten(127)));
    EXPECT_EQ(power_of_ten(-128), 0.0f);
}

TEST(Decoding, Polynomials) {
    const float c[] = {1, 2, 3};
    // The coefficients are in ascending powers: 1 + 2*2 + 3*2^2 = 17.
    EXPECT_EQ(poly_exp(2.0f, c, 3), 17.0f);
    EXPECT_EQ(poly_exp(123.0f, c, 1), 1.0f);
    EXPECT_EQ(poly_exp(123.0f, c, 0), 1.0f);
    // Sums and powers in double precision: the small term survives the large one.
    // (In single precision 2^24 + 1 - 1 would give 2^24 - 1.)
    const float big[] = {16777216.0f, 1.0f, -1.0f};
    EXPECT_EQ(poly_exp(1.0f, big, 3), 16777216.0f);
}

using TensorIndexTest = OrveTest;

TEST_F(TensorIndexTest, RowMajorAndBounded) {
    // With dimensions 2, 3 and 4, the index {i, j, k} lands at i*12 + j*4 + k. So {1, 2, 3} gives
    // 12 + 8 + 3 = 23, the last element.
    ASSERT_EQ(ir_locate_ex(1, "AB", 0, 1), 1);
    EX_INFO *ex = ex_info_table.current;
    ex->tensor_rank = 3;
    ex->tensor_dims[0] = 2;
    ex->tensor_dims[1] = 3;
    ex->tensor_dims[2] = 4;
    std::vector<uint32_t> a(24, 0);
    const uint32_t at[] = {1, 2, 3};
    EXPECT_EQ(tinsert(a.data(), a.size(), 5, at), 1);
    EXPECT_EQ(a[23], 5u);
    const uint32_t first[] = {0, 0, 1};
    EXPECT_EQ(tinsert(a.data(), a.size(), 6, first), 1);
    EXPECT_EQ(a[1], 6u);
    // Outside a dimension, or outside the array: nothing is written.
    const uint32_t beyond[][3] = {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}};
    for (const auto &c : beyond)
        EXPECT_EQ(tinsert(a.data(), a.size(), 7, c), 0);
    // Index 23 fits the dimensions but not an array of 20 words, so nothing is written.
    EXPECT_EQ(tinsert(a.data(), 20, 7, at), 0);
    ex->tensor_rank = 65535;  // not read yet
    EXPECT_EQ(tinsert(a.data(), a.size(), 7, at), 0);
    EXPECT_EQ(std::count(a.begin(), a.end(), 7u), 0);
}

// Every exponent the packed formats can carry decodes to the bits of the power function.
TEST(Intfp, EveryExponentMatchesThePowerFunction) {
    // Both exponent signs and every 6-bit magnitude are built around fixed mantissas in formats 2,
    // 4 and 6.
    for (uint32_t e = 0; e < 64; ++e) {
        for (uint32_t t = 0; t < 2; ++t) {
            SCOPED_TRACE(testing::Message() << "exponent " << e << " sign " << t);
            const double k = t ? -double(e) : double(e);
            const uint32_t w2 = (12345u << 7) | (t << 6) | e;
            EXPECT_EQ(Bits(intfp(static_cast<int32_t>(w2), 2)),
                      Bits(static_cast<float>(std::pow(10.0, k - 7.0) * 12345.0)));
            const uint32_t w4 = (200u << 7) | (t << 6) | e;
            EXPECT_EQ(Bits(intfp(static_cast<int32_t>(w4), 4)),
                      Bits(static_cast<float>(std::pow(10.0, k - 2.0) * 200.0)));
            const uint32_t w6 = (t << 15) | (e << 8) | 0x55u;
            const bool high = ((t << 7) | e) != 0;  // the high byte holds t and e
            // A zero high byte leaves the low byte as an integer. Otherwise 256 is added to the
            // low byte and the sum is scaled by 1/512.
            const double m6 = (high ? 0x55 + 256.0 : 0x55) / (high ? 512.0 : 1.0);
            EXPECT_EQ(Bits(intfp(static_cast<int32_t>(w6), 6)),
                      Bits(static_cast<float>(std::pow(2.0, k) * m6)));
        }
    }
    // Format 5's exponent byte is biased by 128, and all 256 values are tried with a mantissa byte
    // whose top bit is clear.
    for (uint32_t e = 0; e < 256; ++e) {
        const uint32_t w5 = (0x33u << 8) | e;
        EXPECT_EQ(
            Bits(intfp(static_cast<int32_t>(w5), 5)),
            Bits(static_cast<float>(std::pow(2.0, double(e) - 128.0) * (0x33 + 128.0) / 256.0)))
            << e;
    }
}

}  // namespace

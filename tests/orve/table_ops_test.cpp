// The arithmetic of the unit conversion: table operations on small hand-built tables, the math
// functions bit for bit, and the combine operations.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "orve/orve.h"
#include "orve_test_util.h"

namespace {

using orve_test::OrveTest;

constexpr float kFill = ORVE_FILL_VALUE;
constexpr float kPreset = 3.4e38f;

uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

#define EXPECT_SAME_FLOAT(expected, actual) EXPECT_EQ(Bits(expected), Bits(actual))

// One call of a table operation with the arguments most tests leave alone.
struct OpCall {
    std::vector<uint32_t> input;
    std::vector<float> table;
    size_t origin = 0;
    int32_t entries = 0;  // 0: the table's size
    uint8_t format = 1;   // look-up
    int8_t in_format = 0;
    int32_t repeat = 1;
    int8_t raw = 1;
    int8_t width = 8;
    int8_t tbl_type = 0;
    std::vector<uint32_t> steps;
    int16_t swp_len = 4;
    uint32_t start = 0;

    std::vector<float> Run(ORVE_TBL_OP op, std::vector<float> dest) const {
        const OrveInput in{input.data(), nullptr, input.size()};
        const OrveTable t{table.data(), table.size(), origin};
        op(dest.data(), in, start, t, entries != 0 ? entries : static_cast<int32_t>(table.size()),
           static_cast<int32_t>(dest.size()), format, in_format, repeat, raw, width, tbl_type,
           steps, swp_len);
        return dest;
    }
};

TEST(OrveTableOps, OperAsgnIndexesTheOperationsByDigit) {
    oper_asgn();
    const ORVE_TBL_OP ops[] = {idf_look, idf_add, idf_sub,    idf_mult,   idf_div,
                               idf_and,  idf_or,  idf_shiftr, idf_shiftl, idf_mod};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(tbl_oper[i], ops[i]) << i;
    const ORVE_COMBINE_OP combines[] = {nullptr,      combine_add, combine_sub,
                                        combine_mult, combine_div, combine_pow};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(combine_oper[i], i < 6 ? combines[i] : nullptr) << i;
}

TEST(OrveTableOps, LookUpWithRepeatsAndOutsideIndices) {
    OpCall c;
    c.table = {10, 11, 12, 13, 14};
    c.input = {4, 0, 2};
    EXPECT_EQ(c.Run(idf_look, {0, 0, 0}), (std::vector<float>{14, 10, 12}));
    // Repeat 4 over ten positions: words 0, 1 and 2 serve 0-3, 4-7 and 8-9.
    c.repeat = 4;
    EXPECT_EQ(c.Run(idf_look, std::vector<float>(10)),
              (std::vector<float>{14, 14, 14, 14, 10, 10, 10, 10, 12, 12}));
    // An index past the table, and a position without an input word, get the fill value.
    c.repeat = 1;
    c.input = {1, 5};
    EXPECT_EQ(c.Run(idf_look, {0, 0, 0}), (std::vector<float>{11, kFill, kFill}));
    // A look-up needs an integer input: a packed-float format leaves the destination alone.
    c.in_format = 2;
    EXPECT_EQ(c.Run(idf_add, {1, 2}), (std::vector<float>{1, 2}));
    // The start index skips input words.
    c.in_format = 0;
    c.input = {9, 9, 3};
    c.start = 2;
    EXPECT_EQ(c.Run(idf_look, {0}), (std::vector<float>{13}));
}

TEST(OrveTableOps, SignedExpandedTableLooksUpAroundItsMiddle) {
    // Eight values for 3-bit signed data: indices -4 to 3 around the middle.
    OpCall c;
    c.table = {-40, -30, -20, -10, 0, 10, 20, 30};
    c.origin = 4;
    c.in_format = 1;
    c.width = 3;
    c.input = {4, 7, 0, 3};  // -4, -1, 0, 3
    EXPECT_EQ(c.Run(idf_look, {0, 0, 0, 0}), (std::vector<float>{-40, -10, 0, 30}));
    // With a 4-bit width the same words reach 4..7 and -8: only -1 (15) stays inside.
    c.width = 4;
    c.input = {4, 15, 8};
    EXPECT_EQ(c.Run(idf_look, {0, 0, 0}), (std::vector<float>{kFill, -10, kFill}));
}

TEST(OrveTableOps, TablePerStepUsesTheRowOfEachPosition) {
    OpCall c;
    c.swp_len = 3;
    c.table = {0, 1, 2, 100, 101, 102};  // two rows of three
    c.tbl_type = 2;
    c.input = {2, 1, 0};
    c.steps = {1, 0, 1};
    EXPECT_EQ(c.Run(idf_look, {0, 0, 0}), (std::vector<float>{102, 1, 100}));
    // A step beyond the rows, and a position without a step value, give the fill value.
    c.steps = {2, 0};
    EXPECT_EQ(c.Run(idf_look, {0, 0, 0}), (std::vector<float>{kFill, 1, kFill}));
    // Polynomials per step: row k holds the coefficients of step k.
    OpCall p;
    p.format = 0;
    p.raw = 1;
    p.table = {1, 2, 10, 0};  // step 0: 1 + 2x, step 1: 10
    p.entries = 2;
    p.tbl_type = 2;
    p.input = {3, 3, 3};
    p.steps = {0, 1, 5};
    EXPECT_EQ(p.Run(idf_add, {0, 0, 0}), (std::vector<float>{7, 10, kFill}));
}

TEST(OrveTableOps, PolynomialOnRawAndOnFloatInput) {
    OpCall c;
    c.format = 0;
    c.table = {0.5f, 2.0f, 0.25f};  // 0.5 + 2x + x^2/4
    c.input = {4, 0xFFFFFFFEu};
    EXPECT_EQ(c.Run(idf_look, {0, 0}),
              (std::vector<float>{0.5f + 8 + 4, poly_exp(4294967294.0f, c.table.data(), 3)}));
    // Signed raw input.
    c.in_format = 1;
    c.width = 8;
    c.input = {0xFE};  // -2
    EXPECT_EQ(c.Run(idf_look, {0}), (std::vector<float>{0.5f - 4 + 1}));
    // Packed-float raw input: 5 in format 2 is mantissa 5, exponent +7.
    c.in_format = 2;
    c.input = {(5u << 7) | 7u};
    EXPECT_EQ(c.Run(idf_look, {0}), (std::vector<float>{0.5f + 10 + 6.25f}));
    // Float input (raw flag 0): the word's bits are the value.
    c.raw = 0;
    c.input = {Bits(-1.5f)};
    EXPECT_EQ(c.Run(idf_mult, {2}), (std::vector<float>{2 * (0.5f - 3 + 0.5625f)}));
    // One value per group, shared by the repeats.
    c.repeat = 3;
    c.input = {Bits(1.0f)};
    EXPECT_EQ(c.Run(idf_sub, {10, 10, 10}), (std::vector<float>{7.25f, 7.25f, 7.25f}));
}

TEST(OrveTableOps, FloatFoldsComputeInDouble) {
    OpCall c;
    c.table = {3.0f};
    c.input = {0};
    const float d = 16777216.0f;  // 2^24: + 1 is lost in float, kept by one rounding in double
    EXPECT_SAME_FLOAT(static_cast<float>(double{d} + 3.0), c.Run(idf_add, {d})[0]);
    EXPECT_SAME_FLOAT(static_cast<float>(double{0.1f} / 3.0), c.Run(idf_div, {0.1f})[0]);
    c.table = {0.0f};
    EXPECT_TRUE(std::isinf(c.Run(idf_div, {1.0f})[0]));
    EXPECT_TRUE(std::isnan(c.Run(idf_div, {0.0f})[0]));
}

TEST(OrveTableOps, IntegerFoldsAddFiveHundredthsAndTruncate) {
    struct Case {
        ORVE_TBL_OP op;
        float d, v, expected;
    };
    const Case cases[] = {
        {idf_and, 7.96f, 3.0f, 0.0f},  // 7.96 becomes 8
        {idf_and, 7.94f, 3.0f, 3.0f},  // 7.94 stays 7
        {idf_or, 4.0f, 3.0f, 7.0f},
        {idf_and, -1.0f, 255.0f, 0.0f},   // -0.95 truncates to 0
        {idf_shiftl, 1.0f, 33.0f, 2.0f},  // count taken modulo 32
        {idf_shiftr, 256.0f, 4.0f, 16.0f},
        {idf_shiftr, -2.0f, 28.0f, 15.0f},  // logical, on the low 32 bits
        {idf_shiftl, 3.0f, 31.0f, 2147483648.0f},
        {idf_mod, 7.0f, 3.0f, 1.0f},
        {idf_mod, -7.5f, 3.0f, -1.0f},  // sign of A
        {idf_mod, 7.0f, -3.0f, 1.0f},
        // No remainder by zero, and values without an integer (fill, preset, NaN), give fill.
        {idf_mod, 7.0f, 0.0f, kFill},
        {idf_mod, 7.0f, 0.9f, kFill},
        {idf_mod, -2147483648.0f, -1.5f, 0.0f},
        {idf_and, kFill, 1.0f, kFill},
        {idf_or, 1.0f, kPreset, kFill},
        {idf_mod, std::numeric_limits<float>::quiet_NaN(), 3.0f, kFill},
        {idf_shiftl, kPreset, 1.0f, kFill},
        {idf_shiftr, 1.0f, kFill, kFill},
        {idf_and, 3e9f, 1.0f, kFill},             // beyond 32-bit signed
        {idf_shiftr, 3e9f, 1.0f, 1500000000.0f},  // shifts take 64 bits
    };
    OpCall c;
    c.input = {0};
    for (const Case &k : cases) {
        c.table = {k.v};
        SCOPED_TRACE(testing::Message() << k.d << " " << k.v);
        EXPECT_SAME_FLOAT(k.expected, c.Run(k.op, {k.d})[0]);
    }
}

class OrveMathTest : public OrveTest {};

float Fn(uint32_t fn, float x, const IDF_DATA *d = nullptr) {
    idf_ex_func(fn, &x, 1, d);
    return x;
}

TEST_F(OrveMathTest, EveryFunctionBitForBit) {
    const double deg = 0.017453292519943;
    struct Case {
        uint32_t fn;
        float x, expected;
    };
    const Case cases[] = {
        {1, 1.0f, static_cast<float>(std::exp(1.0))},
        {1, -100.0f, static_cast<float>(std::exp(-100.0))},
        {2, 10.0f, static_cast<float>(std::log(10.0))},
        {2, 0.0f, kFill},
        {2, -1.0f, kFill},
        {3, 0.5f, static_cast<float>(std::pow(10.0, 0.5))},
        {3, 2.0f, 100.0f},
        {4, 1000.0f, 3.0f},
        {4, 0.0f, kFill},
        {5, -3.0f, 0.125f},
        {5, 0.3f, static_cast<float>(std::pow(2.0, double{0.3f}))},
        {6, 2.0f, static_cast<float>(std::sqrt(2.0))},
        {6, -0.0f, -0.0f},
        {6, -1e-30f, kFill},
        {7, 60.0f, static_cast<float>(std::cos(60.0 * deg))},
        {8, 30.0f, static_cast<float>(std::sin(30.0 * deg))},
        {9, 45.0f, static_cast<float>(std::tan(45.0 * deg))},
        {10, 0.5f, static_cast<float>(std::acos(0.5))},
        {10, -1.0f, static_cast<float>(std::acos(-1.0))},  // pi, the edge of the domain
        {10, 1.5f, kFill},                                 // no angle has a cosine of 1.5
        {10, -1.0000001f, kFill},
        {11, 0.5f, static_cast<float>(std::asin(0.5))},
        {11, 1.0f, static_cast<float>(std::asin(1.0))},  // pi / 2
        {11, -2.0f, kFill},
        {12, 1.0f, static_cast<float>(std::atan(1.0))},
        {13, 3.0f, static_cast<float>(1.0 / 3.0)},
        {13, 0.0f, kFill},
        {13, -0.0f, kFill},
        {16, 2.5f, -2.5f},
        {17, 0.1f, static_cast<float>(double{0.1f} * double{0.1f})},
        {19, -4.0f, 4.0f},
        {19, -0.0f, -0.0f},
        {21, -2.7f, -2.0f},
        {21, kFill, kFill},  // the fill value stays the fill value
        {22, 200.0f, -56.0f},
        {22, 300.0f, 300.0f},  // bit 7 of 300 is clear; no masking to the width
        {22, 127.9f, 127.0f},
        {23, 40000.0f, -25536.0f},
        {24, 2048.0f, -2048.0f},
        {25, 8388608.0f, -8388608.0f},
        {22, kFill, kFill},  // no integer: fill rather than an undefined conversion
        {23, kPreset, kFill},
        {25, std::numeric_limits<float>::quiet_NaN(), kFill},
        {26, -3.75f, -3.0f},
        {27, -3.75f, -0.75f},
        {28, -3.75f, -3.0f},
        {29, -3.75f, -4.0f},
        {30, 0.5f, static_cast<float>(std::erf(0.5))},
        {0, 5.0f, 5.0f},
        {31, 5.0f, 5.0f},  // numbers above 30 do nothing
        {1000, 5.0f, 5.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "function " << c.fn << " of " << c.x);
        EXPECT_SAME_FLOAT(c.expected, Fn(c.fn, c.x));
    }
}

TEST_F(OrveMathTest, HeaderTimeFunctions) {
    orve_test::Shape shape;
    EX_INFO *ex = NewRecord(shape);
    ASSERT_NE(ex, nullptr);
    ex->t_ms[0] = 1500;
    ex->t_ns[0] = 250000000;
    const float t = static_cast<float>(1500 * 0.001 + 250000000 * 1e-9);  // 1.75
    EXPECT_SAME_FLOAT(static_cast<float>(2.0 * t), Fn(14, 2.0f));
    EXPECT_SAME_FLOAT(static_cast<float>(7.0 / t), Fn(15, 7.0f));
}

TEST_F(OrveMathTest, SpinAngleFunctionsStayWithinTheRecordsAngles) {
    IDF_DATA d;
    d.start_az = {350, 10, 100};
    d.stop_az = {10, 30, 120};
    d.num_angle = 3;
    // Mid angle 180 lies more than 60 below the start: it becomes 360, and 5 maps to 5.
    std::vector<float> v = {5, 25, 100, 7};
    idf_ex_func(18, v.data(), 4, &d);
    EXPECT_EQ(v, (std::vector<float>{5, 5, 350, kFill}));
    // Start angle added, folded into 0..360; a fourth value has no angle.
    v = {20, -30, 300, 7};
    idf_ex_func(20, v.data(), 4, &d);
    EXPECT_EQ(v, (std::vector<float>{10, 340, 40, kFill}));
    // The count says how many angles exist, whatever the arrays hold.
    d.num_angle = 1;
    v = {20, 20};
    idf_ex_func(20, v.data(), 2, &d);
    EXPECT_EQ(v, (std::vector<float>{10, kFill}));
}

TEST(OrveCombine, FiveOperationsElementwise) {
    const std::vector<float> src = {2, 4, 0.5f, -1};
    auto run = [&](ORVE_COMBINE_OP op, std::vector<float> d) {
        op(d.data(), src.data(), static_cast<int32_t>(d.size()));
        return d;
    };
    EXPECT_EQ(run(combine_add, {1, 1, 1, 1}), (std::vector<float>{3, 5, 1.5f, 0}));
    EXPECT_EQ(run(combine_sub, {1, 1, 1, 1}), (std::vector<float>{-1, -3, 0.5f, 2}));
    EXPECT_EQ(run(combine_mult, {1, 2, 3, 4}), (std::vector<float>{2, 8, 1.5f, -4}));
    EXPECT_EQ(run(combine_div, {1, 2, 3, 4}), (std::vector<float>{0.5f, 0.5f, 6, -4}));
    // A negative base with a fractional exponent, and 0 to a negative power, are math errors.
    EXPECT_EQ(run(combine_pow, {3, 2, -4, 0}), (std::vector<float>{9, 16, kFill, kFill}));
    // Only count values are touched.
    std::vector<float> d = {1, 1, 1, 1};
    combine_add(d.data(), src.data(), 2);
    EXPECT_EQ(d, (std::vector<float>{3, 5, 1, 1}));
}

}  // namespace

// Raw value decoding (integers and the four packed floating-point formats), powers of ten,
// polynomials and the placing of tensor values.
#include <bit>
#include <cmath>

#include "orve/orve.h"

namespace {

// intfp returns this for a word whose mantissa and exponent are both zero and whose sign bit is
// set but t bit is clear; when t is set it returns kMaxNegative instead.
constexpr float kMaxPositive = std::bit_cast<float>(0x7F7FFFFDu);
constexpr float kMaxNegative = std::bit_cast<float>(0xFF7FFFFDu);

// The integer powers the packed formats reach, computed once with pow itself so that a look-up
// gives the same bits: 10^k for k of -70 to 63, 2^k for k of -128 to 127.
struct Powers {
    static constexpr int kTenLow = -70, kTenHigh = 63, kTwoLow = -128, kTwoHigh = 127;
    double ten[kTenHigh - kTenLow + 1];
    double two[kTwoHigh - kTwoLow + 1];
    Powers() {
        for (int k = kTenLow; k <= kTenHigh; ++k)
            ten[k - kTenLow] = std::pow(10.0, k);
        for (int k = kTwoLow; k <= kTwoHigh; ++k)
            two[k - kTwoLow] = std::pow(2.0, k);
    }
    // Both bases are compared exactly, so any other base, or a k outside its table, falls back to
    // std::pow.
    double Of(double base, int k) const {
        if (base == 10.0 && k >= kTenLow && k <= kTenHigh)
            return ten[k - kTenLow];
        if (base == 2.0 && k >= kTwoLow && k <= kTwoHigh)
            return two[k - kTwoLow];
        return std::pow(base, k);
    }
};

// The function-local static is built on first call, and C++ makes that initialisation thread-safe.
const Powers &PowerTable() {
    static const Powers powers;
    return powers;
}

}  // namespace

float intfp(int32_t word, int8_t format) {
    const uint32_t w = static_cast<uint32_t>(word);
    uint32_t m = 0, e = 0, s = 1, t = 0;
    double base = 10.0, bias = 0.0, divisor = 1.0;
    switch (format) {
        case 2:
            m = (w >> 7) & 0xFFFFFFu;
            e = w & 0x3Fu;
            s = (w >> 31) & 1u;
            t = (w >> 6) & 1u;
            bias = 7.0;
            break;
        case 4:
            m = (w >> 7) & 0xFFu;
            e = w & 0x3Fu;
            s = (w >> 15) & 1u;
            t = (w >> 6) & 1u;
            bias = 2.0;
            break;
        case 5:
            // The seven mantissa bits get an implied 128 and the exponent is taken as e - 128, so
            // word 0x0580 gives m = 133, e = 128 and 133 * 2^0 / 256 = 0.51953125; a zero word
            // keeps m at 0.
            m = w == 0 ? 0 : ((w >> 8) & 0x7Fu) + 128u;
            e = w & 0xFFu;
            s = (w >> 15) & 1u;
            t = 0;
            base = 2.0;
            divisor = 256.0;
            break;
        case 6: {
            uint32_t h = (w >> 8) & 0xFFu, l = w & 0xFFu;
            // With a zero high byte the low byte is the whole mantissa and the divisor stays 1;
            // otherwise 256 is added and the divisor is 512, so 0x0180 gives m = 384, e = 1 and 2
            // * 384 / 512 = 1.5.
            m = h == 0 ? l : l + 256u;
            e = (w >> 8) & 0x3Fu;
            s = (w >> 14) & 1u;
            t = (w >> 15) & 1u;
            base = 2.0;
            divisor = h != 0 ? 512.0 : 1.0;
            break;
        }
        default:
            // An unknown format leaves m and e zero with s set, so it always returns kMaxPositive.
            break;  // m = 0, e = 0, s = 1, t = 0
    }
    if (m == 0 && e == 0) {
        if (s == 0)
            return 0.0f;
        return t == 0 ? kMaxPositive : kMaxNegative;
    }
    // For formats 2, 4 and 6 the t bit negates e before the bias, so format 2 with e = 3 and t set
    // gives -3 - 7 = -10; format 5 ignores t and only subtracts 128.
    double exponent = (t ? -static_cast<double>(e) : static_cast<double>(e));
    if (format == 5)
        exponent = static_cast<double>(e) - 128.0;
    else
        exponent -= bias;
    double mantissa = s ? -static_cast<double>(m) : static_cast<double>(m);
    return static_cast<float>(PowerTable().Of(base, static_cast<int>(exponent)) * mantissa /
                              divisor);
}

// Sign-extends the low width bits by subtracting 2^width when bit width-1 is set: width 8 and word
// 0xFF give 255 - 256 = -1; bits above width are not cleared.
float to_sign(int32_t word, int8_t width) {
    // Widths outside 1 to 31 take the word as a signed 32-bit integer.
    if (width <= 0 || width >= 32)
        return static_cast<float>(word);
    // Held in 64 bits so that subtracting 1 << 31 for width 31 cannot overflow.
    int64_t value = word;
    if ((static_cast<uint32_t>(word) >> (width - 1)) & 1u)
        value -= int64_t{1} << width;
    return static_cast<float>(value);
}

namespace {

// Format 0 is unsigned, format 1 signed by width, and every other format goes through intfp.
float Decode(uint32_t word, int8_t format, int8_t width) {
    if (format == 0)
        return static_cast<float>(word);
    if (format == 1)
        return to_sign(static_cast<int32_t>(word), width);
    return intfp(static_cast<int32_t>(word), format);
}

}  // namespace

// Reads words[start] to words[start + count - 1]; a count of zero or less writes nothing.
void trans_data(float *dest, const uint32_t *words, int32_t count, int8_t format, int8_t width,
                uint32_t start) {
    for (int32_t i = 0; i < count; ++i)
        dest[i] = Decode(words[start + i], format, width);
}

void trans_tdata(float *dest, const uint32_t *words, uint32_t count, int8_t format, int8_t width,
                 uint32_t fill) {
    for (uint32_t i = 0; i < count; ++i) {
        // For packed formats a word equal to fill is stored as its signed integer value rather
        // than decoded; under format 0 the fill decodes like any other word.
        if (format != 0 && words[i] == fill)
            dest[i] = static_cast<float>(static_cast<int32_t>(words[i]));
        else
            dest[i] = Decode(words[i], format, width);
    }
}

// Multiplies or divides by 10 once per step in float, rounding each time; exponent 0 gives 1 and
// exponent 3 gives exactly 1000.
float power_of_ten(int8_t exponent) {
    float value = 1.0f;
    if (exponent > 0) {
        for (int i = 0; i < exponent; ++i)
            value = value * 10.0f;
    } else {
        for (int i = 0; i < -exponent; ++i)
            value = value / 10.0f;
    }
    return value;
}

// Sums c[k] * x^k in double with a running power; coefficients[0] is read even when count is 0.
// Coefficients {1, 2, 3} at x = 2 give 1 + 4 + 12 = 17.
float poly_exp(float x, const float *coefficients, int32_t count) {
    double sum = coefficients[0];
    double power = 1.0;
    for (int32_t k = 1; k < count; ++k) {
        power *= x;
        sum += coefficients[k] * power;
    }
    return static_cast<float>(sum);
}

// Builds a row-major index from the current record's tensor dimensions: dims {3, 4} with
// coordinates {2, 1} give 2 * 4 + 1 = 9. It returns 0 without writing when there is no current
// record, the rank is 0 or above 10, a coordinate reaches its dimension, or the index reaches
// size.
int tinsert(uint32_t *array, size_t size, uint32_t value, const uint32_t *coordinates) {
    const EX_INFO *ex = ex_info_table.current;
    if (ex == nullptr || ex->tensor_rank == 0 || ex->tensor_rank > 10)
        return 0;
    const int rank = ex->tensor_rank;
    uint64_t index = 0;
    for (int r = 0; r < rank; ++r) {
        if (coordinates[r] >= ex->tensor_dims[r])
            return 0;
        index = index * ex->tensor_dims[r] + coordinates[r];
        if (index >= size)
            return 0;
    }
    array[index] = value;
    return 1;
}

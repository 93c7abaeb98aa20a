// The arithmetic of the unit conversion: the ten table operations that fold one table into the
// running values, the thirty math functions and the five combine operations between buffers.
// Everything is computed in double and stored as float; nothing here allocates.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "orve/orve.h"

// Returns input word i: the bit pattern of floats[i] when floats is set, else words[i]; there is
// no bounds check, so callers test i against count first, as TableOp does before reading.
uint32_t OrveInput::Word(size_t i) const {
    return floats != nullptr ? std::bit_cast<uint32_t>(floats[i]) : words[i];
}

namespace {

// Picks at compile time the operation Apply uses to fold a table value v into the running
// destination value d.
enum class Fold { kLook, kAdd, kSub, kMult, kDiv, kAnd, kOr, kShiftR, kShiftL, kMod };

// A + 0.05 truncated toward zero into an integer of type T; false when it does not fit (fill
// values, presets, NaN).
template <typename T>
bool ToInteger(float value, T *out) {
    // The bias rounds values just below an integer up to it, e.g. 6.96 becomes 7.01 and truncates
    // to 7, while 6.9 becomes 6.95 and gives 6.
    const double x = std::trunc(static_cast<double>(value) + 0.05);
    // The bounds are exact powers of two, so the comparison is exact.
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    // The range is [lo, -lo), i.e. [-2^31, 2^31) for int32_t and [-2^63, 2^63) for int64_t, so x
    // equal to -lo is rejected.
    constexpr double hi = -lo;
    // Written as a negation so that NaN, which fails both comparisons, is also rejected.
    if (!(x >= lo && x < hi))
        return false;
    *out = static_cast<T>(x);
    return true;
}

template <Fold F>
inline float Apply(float d, float v) {
    if constexpr (F == Fold::kLook) {
        (void)d;
        return v;
    } else if constexpr (F == Fold::kAdd) {
        // The add, subtract, multiply and divide folds work in double and round to float once.
        return static_cast<float>(static_cast<double>(d) + v);
    } else if constexpr (F == Fold::kSub) {
        return static_cast<float>(static_cast<double>(d) - v);
    } else if constexpr (F == Fold::kMult) {
        return static_cast<float>(static_cast<double>(d) * v);
    } else if constexpr (F == Fold::kDiv) {
        return static_cast<float>(static_cast<double>(d) / v);
    } else if constexpr (F == Fold::kAnd || F == Fold::kOr || F == Fold::kMod) {
        // And, or and modulus work on int32_t images of both operands; if either does not convert,
        // the result is fill.
        int32_t a, b;
        if (!ToInteger(d, &a) || !ToInteger(v, &b))
            return ORVE_FILL_VALUE;
        if constexpr (F == Fold::kAnd)
            return static_cast<float>(a & b);
        else if constexpr (F == Fold::kOr)
            return static_cast<float>(a | b);
        else {
            // A zero divisor gives fill instead of evaluating a % 0.
            if (b == 0)
                return ORVE_FILL_VALUE;
            if (b == -1)
                return 0.0f;  // also for the one quotient that overflows
            // The remainder takes the sign of a, e.g. -7 % 3 is -1.
            return static_cast<float>(a % b);
        }
    } else {
        // The shifts convert through int64_t, so operands up to 2^63 in size still pass and only
        // their low 32 bits are shifted.
        int64_t a, b;
        if (!ToInteger(d, &a) || !ToInteger(v, &b))
            return ORVE_FILL_VALUE;
        // Negative a wraps, e.g. -1 becomes 4294967295, so the right shift is logical.
        const uint32_t low = static_cast<uint32_t>(a);
        // The count is masked to 0..31, so b = 33 shifts by 1 and b = -1 shifts by 31.
        const unsigned count = static_cast<unsigned>(b) & 31u;
        if constexpr (F == Fold::kShiftR)
            return static_cast<float>(low >> count);
        else
            return static_cast<float>(low << count);
    }
}

// Decodes one raw word by an input format: unsigned, signed of a width, else a packed float.
inline float DecodeWord(uint32_t word, int8_t in_format, int8_t width) {
    // Format 0 reads the word as unsigned and 1 as signed through to_sign with the given width;
    // any other value goes to intfp as its format.
    if (in_format == 0)
        return static_cast<float>(word);
    if (in_format == 1)
        return to_sign(static_cast<int32_t>(word), width);
    return intfp(static_cast<int32_t>(word), in_format);
}

// The look-up value at index (row offset included), or false when it lies outside the table.
inline bool LookUp(const OrveTable &t, int64_t index, float *v) {
    // origin is added before the bounds check, so a negative index is valid when the sum is not,
    // e.g. origin 4 and index -2 read values[2].
    const int64_t at = static_cast<int64_t>(t.origin) + index;
    if (at < 0 || at >= static_cast<int64_t>(t.size))
        return false;
    *v = t.values[at];
    return true;
}

// The polynomial of row `row` at x, or false when the row lies outside the table.
inline bool Polynomial(const OrveTable &t, int64_t row, int32_t entries, float x, float *v) {
    // Rows of fewer than one coefficient are rejected before any bounds arithmetic.
    if (entries < 1)
        return false;
    // Each row holds entries coefficients, e.g. origin 0, entries 3 and row 2 read values[6..8]
    // and need size of at least 9.
    const int64_t at = static_cast<int64_t>(t.origin) + row * entries;
    if (at < 0 || at + entries > static_cast<int64_t>(t.size))
        return false;
    *v = poly_exp(x, t.values + at, entries);
    return true;
}

template <Fold F>
void TableOp(float *dest, const OrveInput &input, uint32_t start, const OrveTable &table,
             int32_t entries, int32_t n, uint8_t format, int8_t in_format, int32_t repeat,
             int8_t raw, int8_t width, int8_t tbl_type, std::span<const uint32_t> steps,
             int16_t swp_len) {
    // A nonzero format selects look-up by integer index; zero selects evaluating a polynomial at a
    // decoded value x.
    const bool look = format != 0;
    // A look-up needs an integer index: other input formats write nothing.
    if (look && in_format != 0 && in_format != 1)
        return;
    // Each input word feeds per consecutive outputs; a repeat below 1 counts as 1.
    const int32_t per = repeat < 1 ? 1 : repeat;
    size_t word = start;
    // j advances in the inner loops and word once per pass, e.g. n = 5 and per = 2 use three
    // words, for outputs 0-1, 2-3 and 4.
    for (int32_t j = 0; j < n; ++word) {
        // end is clipped to n, so the last group may be shorter than per.
        const int32_t end = per < n - j ? j + per : n;
        // Past the input every output of the group becomes fill, and word keeps advancing, so
        // every later group is filled too.
        if (word >= input.count) {
            for (; j < end; ++j)
                dest[j] = ORVE_FILL_VALUE;
            continue;
        }
        const uint32_t w = input.Word(word);
        int64_t index = 0;
        float x = 0.0f;
        if (look)
            index = in_format == 0 ? int64_t{w}
                                   : static_cast<int64_t>(to_sign(static_cast<int32_t>(w), width));
        else
            x = raw == 0 ? std::bit_cast<float>(w) : DecodeWord(w, in_format, width);
        // Table type 0 computes one value per word for the whole group; other types choose a row
        // per output from steps[j].
        if (tbl_type == 0) {
            float v = 0.0f;
            const bool ok = look ? LookUp(table, index, &v) : Polynomial(table, 0, entries, x, &v);
            for (; j < end; ++j)
                dest[j] = ok ? Apply<F>(dest[j], v) : ORVE_FILL_VALUE;
        } else {
            for (; j < end; ++j) {
                float v = 0.0f;
                // Outputs with no entry in steps become fill.
                bool ok = static_cast<size_t>(j) < steps.size();
                if (ok) {
                    const int64_t step = steps[j];
                    // For look-up a step selects a block of swp_len entries, e.g. swp_len 16, step
                    // 2 and index 5 give 37 before origin; for polynomials the step is the row.
                    ok = look ? LookUp(table, step * swp_len + index, &v)
                              : Polynomial(table, step, entries, x, &v);
                }
                dest[j] = ok ? Apply<F>(dest[j], v) : ORVE_FILL_VALUE;
            }
        }
    }
}

// Converts degrees to radians for functions 7 to 9.
constexpr double kDegToRad = 0.017453292519943;

// k truncated toward zero, less 2^bits when bit (bits - 1) is set; fill when x has no integer.
inline float SignFromBit(float x, int bits) {
    const double t = std::trunc(static_cast<double>(x));
    if (!(t >= -2147483648.0 && t < 2147483648.0))
        return ORVE_FILL_VALUE;
    const int64_t k = static_cast<int64_t>(t);
    // The value is sign-extended from its low bits, e.g. with 8 bits 200 has bit 7 set and gives
    // 200 - 256 = -56, while 100 stays 100.
    return static_cast<float>((k >> (bits - 1)) & 1 ? k - (int64_t{1} << bits) : k);
}

// Header time 1 of the current record in seconds, as a float.
float HeaderTime1() {
    // With no current record the time is 0.
    const EX_INFO *ex = ex_info_table.current;
    if (ex == nullptr)
        return 0.0f;
    // Milliseconds and nanoseconds are summed in seconds, e.g. 1500 ms and 250000000 ns give 1.75.
    return static_cast<float>(static_cast<double>(ex->t_ms[0]) * 0.001 +
                              static_cast<double>(ex->t_ns[0]) * 1e-9);
}

template <typename F>
void Each(float *values, uint32_t count, F f) {
    for (uint32_t i = 0; i < count; ++i)
        values[i] = static_cast<float>(f(static_cast<double>(values[i])));
}

// Functions 18 and 20: each value with the spin angles of its own position.
template <typename F>
void WithSpin(float *values, uint32_t count, const IDF_DATA *d, F f) {
    // Only positions below num_angle that have both a start and a stop azimuth get a result; the
    // rest, or all of them when d is null, become fill.
    size_t angles = 0;
    if (d != nullptr)
        angles = std::min({size_t{d->num_angle}, d->start_az.size(), d->stop_az.size()});
    for (uint32_t i = 0; i < count; ++i)
        values[i] = i < angles ? static_cast<float>(f(values[i], d->start_az[i], d->stop_az[i]))
                               : ORVE_FILL_VALUE;
}

// destination[i] = op(destination[i], source[i]) in double, stored as float.
template <typename F>
void Combine(float *dest, const float *src, int32_t count, F op) {
    // A count of zero or less changes nothing.
    for (int32_t i = 0; i < count; ++i)
        dest[i] = static_cast<float>(op(static_cast<double>(dest[i]), static_cast<double>(src[i])));
}

}  // namespace

#define ORVE_DEFINE_TBL_OP(name, fold)                                                       \
    void name(float *dest, const OrveInput &input, uint32_t start, const OrveTable &table,   \
              int32_t entries, int32_t n, uint8_t format, int8_t in_format, int32_t repeat,  \
              int8_t raw, int8_t width, int8_t tbl_type, std::span<const uint32_t> steps,    \
              int16_t swp_len) {                                                             \
        TableOp<fold>(dest, input, start, table, entries, n, format, in_format, repeat, raw, \
                      width, tbl_type, steps, swp_len);                                      \
    }
ORVE_DEFINE_TBL_OP(idf_look, Fold::kLook)
ORVE_DEFINE_TBL_OP(idf_add, Fold::kAdd)
ORVE_DEFINE_TBL_OP(idf_sub, Fold::kSub)
ORVE_DEFINE_TBL_OP(idf_mult, Fold::kMult)
ORVE_DEFINE_TBL_OP(idf_div, Fold::kDiv)
ORVE_DEFINE_TBL_OP(idf_and, Fold::kAnd)
ORVE_DEFINE_TBL_OP(idf_or, Fold::kOr)
ORVE_DEFINE_TBL_OP(idf_shiftr, Fold::kShiftR)
ORVE_DEFINE_TBL_OP(idf_shiftl, Fold::kShiftL)
ORVE_DEFINE_TBL_OP(idf_mod, Fold::kMod)
#undef ORVE_DEFINE_TBL_OP

void idf_ex_func(uint32_t fn, float *values, uint32_t count, const IDF_DATA *d) {
    // Fill is held as double so the lambdas return one type in both branches.
    const double fill = ORVE_FILL_VALUE;
    // Codes outside 1 to 30 leave the values unchanged; 21 and 26 both truncate.
    switch (fn) {
        case 1:
            return Each(values, count, [](double x) { return std::exp(x); });
        case 2:
            // Logarithms of zero or negative values give fill.
            return Each(values, count, [&](double x) { return x > 0 ? std::log(x) : fill; });
        case 3:
            return Each(values, count, [](double x) { return std::pow(10.0, x); });
        case 4:
            return Each(values, count, [&](double x) { return x > 0 ? std::log10(x) : fill; });
        case 5:
            return Each(values, count, [](double x) { return std::pow(2.0, x); });
        case 6:
            return Each(values, count, [&](double x) { return x < 0 ? fill : std::sqrt(x); });
        case 7:
            // Functions 7 to 9 take degrees, while 10 to 12 return radians.
            return Each(values, count, [](double x) { return std::cos(x * kDegToRad); });
        case 8:
            return Each(values, count, [](double x) { return std::sin(x * kDegToRad); });
        case 9:
            return Each(values, count, [](double x) { return std::tan(x * kDegToRad); });
        case 10:
            return Each(values, count,
                        [&](double x) { return x >= -1 && x <= 1 ? std::acos(x) : fill; });
        case 11:
            return Each(values, count,
                        [&](double x) { return x >= -1 && x <= 1 ? std::asin(x) : fill; });
        case 12:
            return Each(values, count, [](double x) { return std::atan(x); });
        case 13:
            // The reciprocal of zero gives fill.
            return Each(values, count, [&](double x) { return x != 0 ? 1.0 / x : fill; });
        case 14: {
            const double t = HeaderTime1();
            return Each(values, count, [t](double x) { return x * t; });
        }
        case 15: {
            const double t = HeaderTime1();
            return Each(values, count, [t](double x) { return x / t; });
        }
        case 16:
            return Each(values, count, [](double x) { return -x; });
        case 17:
            return Each(values, count, [](double x) { return x * x; });
        case 18:
            return WithSpin(values, count, d, [](double x, double a, double b) {
                // When the midpoint is more than 60 from the start the span is taken to wrap past
                // 360, so the midpoint moves by 180, e.g. a = 350 and b = 10 give m = 360, and x =
                // 5 gives 5.
                double m = (a + b) * 0.5;
                if (m - a > 60 || m - a < -60)
                    m += 180;
                double r = x - m;
                return r < 0 ? r + 360 : r;
            });
        case 19:
            return Each(values, count, [](double x) { return x >= 0 ? x : -x; });
        case 20:
            return WithSpin(values, count, d, [](double x, double a, double) {
                // The start azimuth is added and the sum wrapped once into range, e.g. 300 + 90
                // gives 30.
                double r = x + a;
                if (r < 0)
                    return r + 360;
                return r >= 360 ? r - 360 : r;
            });
        case 21:
        case 26:
            return Each(values, count, [](double x) { return std::trunc(x); });
        case 22:
            // Functions 22 to 25 sign-extend from 8, 16, 12 and 24 bits.
            return Each(values, count, [](double x) { return SignFromBit(float(x), 8); });
        case 23:
            return Each(values, count, [](double x) { return SignFromBit(float(x), 16); });
        case 24:
            return Each(values, count, [](double x) { return SignFromBit(float(x), 12); });
        case 25:
            return Each(values, count, [](double x) { return SignFromBit(float(x), 24); });
        case 27:
            return Each(values, count, [](double x) {
                double whole;
                // Keeps only the fractional part with the sign of x, e.g. -2.75 gives -0.75.
                return std::modf(x, &whole);
            });
        case 28:
            return Each(values, count, [](double x) { return std::ceil(x); });
        case 29:
            return Each(values, count, [](double x) { return std::floor(x); });
        case 30:
            return Each(values, count, [](double x) { return std::erf(x); });
        default:
            return;
    }
}

// The four arithmetic combines share Combine and differ only in the operator.
void combine_add(float *dest, const float *src, int32_t count) {
    Combine(dest, src, count, [](double d, double s) { return d + s; });
}

void combine_sub(float *dest, const float *src, int32_t count) {
    Combine(dest, src, count, [](double d, double s) { return d - s; });
}

void combine_mult(float *dest, const float *src, int32_t count) {
    Combine(dest, src, count, [](double d, double s) { return d * s; });
}

void combine_div(float *dest, const float *src, int32_t count) {
    Combine(dest, src, count, [](double d, double s) { return d / s; });
}

void combine_pow(float *dest, const float *src, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // errno is cleared per element, so only an error that this pow call reports turns that
        // element into fill.
        errno = 0;
        const double r = std::pow(static_cast<double>(dest[i]), static_cast<double>(src[i]));
        dest[i] = errno != 0 ? ORVE_FILL_VALUE : static_cast<float>(r);
    }
}

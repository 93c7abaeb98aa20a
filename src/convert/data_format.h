// DATA_FORMAT, the value format of a product's CSV file: one letter, an optional width and an
// optional "." with optional digits ("E13.6", "F10.3", "I5", "E", "E.6", "G10.4"). The text is
// parsed into numbers once per run and values are formatted from those numbers; the text itself
// never reaches a printf format.
//
//   DataFormat f;
//   if (!ParseDataFormat(pds->dataFormat(), &f)) ... refuse the run
//   char buf[kValueRoom];
//   size_t n = FormatValue(f, value, buf);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// How the values are written: "I" as a truncated 32-bit integer, "E" in exponent form, every
// other letter in fixed-point form.
enum class ValueKind : uint8_t { Integer, Exponent, Fixed };

// Largest width and precision a DATA_FORMAT may ask for (the label dialog's limits).
inline constexpr int kMaxIntegerWidth = 12;
inline constexpr int kMaxExponentWidth = 28;
inline constexpr int kMaxFixedWidth = 32;
inline constexpr int kMaxPrecision = 20;
// Room for one formatted value; the limits above keep every value well inside it.
inline constexpr size_t kValueRoom = 80;

struct DataFormat {
    char letter = 'E';
    ValueKind kind = ValueKind::Exponent;
    int width = 0;          // 0: no width
    int precision = -1;     // the number after the "." (0 when none); -1: no "." (the
                            // conversion's default precision)

    bool integer() const { return kind == ValueKind::Integer; }
    // The label's ITEM_BYTES: 12 for "I"; with a ".", the digits after it plus 12 for "F" and
    // plus 8 otherwise; without, 18 for "F" and 14 otherwise. A field width above that value
    // raises it to the width, and "I" with a precision p to at least p + 1 (p digits and a
    // sign), so that every value the format writes fits in ITEM_BYTES.
    int ItemBytes() const;
};

// Parses a DATA_FORMAT text. False (out untouched) for anything but a letter, an optional width
// and an optional "." with optional digits, or for a width above 12 (I), 28 (E) or 32 (others),
// or a precision above 20.
bool ParseDataFormat(std::string_view text, DataFormat *out);

// True when the value is written: neither below -3e38 nor above 3e38 (NaN is not).
inline bool ValueInRange(float value) {
    const double v = value;
    return v >= -3e38 && v <= 3e38;
}

// A float truncated toward zero into 32 bits; values beyond the range give its nearest end,
// NaN gives 0.
int32_t TruncateToInt32(double value);

// Formats one value as printf would with the format's conversion ("%<w>.<p>d" of the truncated
// value, "%<w>.<p>e" or "%<w>.<p>f" of the value widened to double) into buf, which holds
// kValueRoom bytes. Returns the length (no terminator is written).
size_t FormatValue(const DataFormat &format, float value, char *buf);

// Formats an integer as "%<width>d" would (width 0: none) into buf (kValueRoom bytes).
size_t FormatInt(int32_t value, int width, char *buf);

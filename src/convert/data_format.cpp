/*
 * Parses a format text made of a letter, digits and an optional "." plus digits (such as F10.3, I6
 * or E12.4) into a kind, width and precision, and formats numbers by it without printf. Integers
 * are truncated into int32 and written with to_chars, optionally zero-padded to the precision.
 * Other values use to_chars in fixed or scientific style. Each result is right-aligned with blanks
 * in its field width and is never cut to fit it.
 */
#include "convert/data_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits at text[*pos]; false when the number passes `limit`.
bool ReadNumber(std::string_view text, size_t *pos, int limit, int *out) {
    // An empty run of digits succeeds with 0, so "F" alone gives width 0 and "F8." gives precision
    // 0. Checking after each digit stops before int can overflow.
    int value = 0;
    while (*pos < text.size() && IsDigit(text[*pos])) {
        value = value * 10 + (text[*pos] - '0');
        if (value > limit)
            return false;
        ++*pos;
    }
    *out = value;
    return true;
}

// Right-aligns the len characters at the start of buf in a field of `width`.
size_t PadLeft(char *buf, size_t len, int width) {
    // Text already as wide as the field is left unchanged; otherwise the caller's buffer must hold
    // `width` bytes.
    if (width <= 0 || static_cast<size_t>(width) <= len)
        return len;
    const size_t pad = static_cast<size_t>(width) - len;
    // memmove, because the source and destination overlap when the text shifts right.
    std::memmove(buf + pad, buf, len);
    std::memset(buf, ' ', pad);
    return static_cast<size_t>(width);
}

}  // namespace

int DataFormat::ItemBytes() const {
    // Example: F10.3 needs max(3 + 12, 10) = 15 bytes, and E20.2 needs max(2 + 8, 20) = 20.
    int bytes = 0;
    if (letter == 'I')
        bytes = std::max(12, precision + 1);  // "%.<p>d" writes p digits and maybe a sign
    else if (precision >= 0)
        bytes = precision + (letter == 'F' ? 12 : 8);
    else
        bytes = letter == 'F' ? 18 : 14;
    // A value is never written narrower than its field width.
    return std::max(bytes, width);
}

bool ParseDataFormat(std::string_view text, DataFormat *out) {
    if (text.empty() || !IsAsciiLetter(text[0]))
        return false;
    DataFormat f;
    f.letter = text[0];
    f.kind = f.letter == 'I'   ? ValueKind::Integer
             : f.letter == 'E' ? ValueKind::Exponent
                               : ValueKind::Fixed;
    const int max_width = f.kind == ValueKind::Integer    ? kMaxIntegerWidth
                          : f.kind == ValueKind::Exponent ? kMaxExponentWidth
                                                          : kMaxFixedWidth;
    size_t pos = 1;
    if (!ReadNumber(text, &pos, max_width, &f.width))
        return false;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        if (!ReadNumber(text, &pos, kMaxPrecision, &f.precision))
            return false;
    }
    // Any trailing character, such as a second dot, rejects the whole text, and *out is untouched
    // on every failure.
    if (pos != text.size())
        return false;
    *out = f;
    return true;
}

int32_t TruncateToInt32(double value) {
    // NaN gives 0 and values past the int32 range clamp to its ends instead of reaching an
    // undefined cast; everything else truncates toward zero, so -2.7 gives -2.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

size_t FormatInt(int32_t value, int width, char *buf) {
    const auto r = std::to_chars(buf, buf + kValueRoom, value);
    return PadLeft(buf, static_cast<size_t>(r.ptr - buf), width);
}

size_t FormatValue(const DataFormat &format, float value, char *buf) {
    size_t len = 0;
    if (format.kind == ValueKind::Integer) {
        const int32_t v = TruncateToInt32(value);
        if (format.precision < 0)
            return FormatInt(v, format.width, buf);
        // "%.<p>d": at least p digits, zero-padded; precision 0 writes no digit for 0.
        char digits[16];
        // Negating in unsigned arithmetic keeps the int32 minimum from overflowing.
        const uint32_t magnitude =
            v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        size_t n = 0;
        // Example: -7 with precision 3 gives "-007", while 0 with precision 0 gives no digit at
        // all, which PadLeft then fills with blanks to the width.
        if (!(magnitude == 0 && format.precision == 0))
            n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr -
                                    digits);
        if (v < 0)
            buf[len++] = '-';
        for (size_t z = n; z < static_cast<size_t>(format.precision); ++z)
            buf[len++] = '0';
        std::memcpy(buf + len, digits, n);
        len += n;
    } else {
        // Six digits are used when no precision is given, as printf does, and a to_chars failure
        // yields an empty value rather than partial text.
        const int precision = format.precision < 0 ? 6 : format.precision;
        const auto style = format.kind == ValueKind::Exponent ? std::chars_format::scientific
                                                              : std::chars_format::fixed;
        const auto r = std::to_chars(buf, buf + kValueRoom, static_cast<double>(value), style,
                                     precision);
        len = r.ec == std::errc() ? static_cast<size_t>(r.ptr - buf) : 0;
    }
    return PadLeft(buf, len, format.width);
}

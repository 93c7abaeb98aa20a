/*
 * Builds a product's CSV rows one at a time in a reused string buffer and hands each finished row
 * to the stream. The span setters format the "begin,end," prefix once, so each later DataRow or
 * ModeRow copies that text instead of formatting times again. Values go through FormatValue with
 * the product's data format, and values the range check rejects become empty fields. Flush writes
 * the row, records the first write failure in ok_, and tracks the row count and longest row.
 */
#include "convert/csv_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// Appends the decimal digits of v zero-padded to `digits` (printf's "%0<digits>d"; a negative
// value keeps its sign in front).
char *PutPadded(char *p, long v, int digits) {
    // Twenty-four characters hold every digit of an unsigned long magnitude, so to_chars cannot
    // run out of room here.
    char tmp[24];
    const bool negative = v < 0;
    // The magnitude is taken in unsigned arithmetic so that the most negative long negates without
    // overflow.
    const unsigned long magnitude =
        negative ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, magnitude);
    const int n = static_cast<int>(r.ptr - tmp);
    if (negative) {
        *p++ = '-';
        // The sign uses up one of the padded positions, as printf does: -5 padded to 3 digits
        // gives "-05".
        --digits;
    }
    // A number already wider than `digits` is written in full and never cut, so a year of 12345 at
    // 4 digits stays 12345.
    for (int i = n; i < digits; ++i)
        *p++ = '0';
    std::memcpy(p, tmp, static_cast<size_t>(n));
    return p + n;
}

// "begin,end," of a span into out, keeping out's room (no allocation once it has grown).
void SpanText(std::string *out, int byear, int bday, uint32_t bsec, uint32_t bnsec, int eyear,
              int eday, uint32_t esec, uint32_t ensec) {
    char buf[kValueRoom];
    out->clear();
    out->append(buf, FormatProductTime(byear, bday, bsec, bnsec, buf));
    *out += ',';
    out->append(buf, FormatProductTime(eyear, eday, esec, ensec, buf));
    *out += ',';
}

}  // namespace

size_t FormatProductTime(int year, int day, uint32_t seconds, uint32_t nanoseconds, char *buf,
                         char separator) {
    char *p = buf;
    p = PutPadded(p, year, 4);
    *p++ = '-';
    p = PutPadded(p, day, 3);
    *p++ = separator;
    // Example: seconds 3725 gives 3725/3600 = 1 hour, 125/60 = 2 minutes and 5 seconds, and
    // nanoseconds 45999999 gives 045, so the text is 01:02:05.045. Milliseconds are truncated, not
    // rounded, and 86400 seconds would print as hour 24.
    p = PutPadded(p, seconds / 3600, 2);
    *p++ = ':';
    p = PutPadded(p, (seconds % 3600) / 60, 2);
    *p++ = ':';
    p = PutPadded(p, seconds % 60, 2);
    *p++ = '.';
    p = PutPadded(p, nanoseconds / 1000000, 3);
    return static_cast<size_t>(p - buf);
}

std::string_view DataTypeName(int type) {
    // Type 5 has no case here, so it gets an empty name, like any value outside the listed ones.
    switch (type) {
    case 1: return "SENSOR";
    case 2: return "SCAN";
    case 3: return "CALIBRATION";
    case 4: return "MODE DATA";
    case 6: return "PITCH ANGLE";
    case 7: return "START AZ";
    case 8: return "STOP AZ";
    default: return "";
    }
}

// A samples_per_row of 0 or less makes each data row hold exactly its record's count of values,
// and makes a mode row hold only its one value.
CsvWriter::CsvWriter(FILE *stream, const DataFormat &format, bool quality, int samples_per_row)
    : stream_(stream), format_(format), quality_(quality), samples_(samples_per_row) {}

void CsvWriter::SetSampleSpan(int byear, int bday, uint32_t bsec, uint32_t bnsec, int eyear,
                              int eday, uint32_t esec, uint32_t ensec) {
    SpanText(&sample_span_, byear, bday, bsec, bnsec, eyear, eday, esec, ensec);
}

void CsvWriter::SetModeSpan(int byear, int bday, uint32_t bsec, uint32_t bnsec, int eyear,
                            int eday, uint32_t esec, uint32_t ensec) {
    SpanText(&mode_span_, byear, bday, bsec, bnsec, eyear, eday, esec, ensec);
}

void CsvWriter::AppendValue(float value) {
    // A rejected value appends nothing, so its field stays empty between the commas; widest_value_
    // only ever sees values that were actually written.
    if (!ValueInRange(value))
        return;
    char buf[kValueRoom];
    const size_t n = FormatValue(format_, value, buf);
    widest_value_ = std::max(widest_value_, static_cast<int>(n));
    row_.append(buf, n);
}

void CsvWriter::Flush() {
    // Once a write has failed, later rows are not written, but rows_ and longest_row_ still count
    // every row that was built.
    if (ok_ && std::fwrite(row_.data(), 1, row_.size(), stream_) != row_.size())
        ok_ = false;
    longest_row_ = std::max(longest_row_, static_cast<long>(row_.size()));
    ++rows_;
}

void CsvWriter::DataRow(int type, std::string_view name, std::string_view unit,
                        const float *values, size_t count, float quality) {
    row_.clear();
    // The row begins with the prepared span text, so SetSampleSpan must come before the first
    // DataRow; otherwise the two time fields are missing.
    row_ += sample_span_;
    row_ += '"';
    row_ += DataTypeName(type);
    row_ += "\",";
    char buf[kValueRoom];
    row_.append(buf, FormatInt(type, 1, buf));
    row_ += ",\"";
    row_ += name;
    row_ += "\",\"";
    row_ += unit;
    row_ += "\",";
    // A row holds the product's number of values: a shorter record's row ends in empty fields.
    const size_t n = samples_ > 0 ? static_cast<size_t>(samples_) : count;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0)
            row_ += ',';
        // Indices at or past count become empty fields, and values at or past n are never read.
        if (i < count)
            AppendValue(values[i]);
    }
    if (quality_) {
        row_ += ',';
        if (type == 1)
            row_.append(buf, FormatInt(quality > -3e38 ? TruncateToInt32(quality) : -1, 0, buf));
    }
    row_ += "\r\n";
    Flush();
}

void CsvWriter::ModeRow(std::string_view name, std::string_view unit, float value) {
    row_.clear();
    row_ += mode_span_;
    // The type name and id are fixed text here rather than taken from DataTypeName.
    row_ += "\"MODE DATA\",4,\"";
    row_ += name;
    row_ += "\",\"";
    row_ += unit;
    row_ += "\",";
    AppendValue(value);
    // As many fields as a data row: the other values and the quality column are empty.
    for (int i = 1; i < samples_; ++i)
        row_ += ',';
    if (quality_)
        row_ += ',';
    row_ += "\r\n";
    Flush();
}

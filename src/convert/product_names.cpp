/*
 * Builds product names from their pieces and makes texts fit for the product's quoted fields.
 * Cleaning a name runs Underscore first and then UpperCase, which applies upper_case_str to the
 * whole string.
 */
#include "convert/product_names.h"

#include <cstdio>

namespace {

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void Underscore(std::string *name) {
    if (name->empty())
        return;
    for (size_t i = 0; i + 1 < name->size(); ++i)
        if (!IsAsciiAlnum(static_cast<unsigned char>((*name)[i])))
            (*name)[i] = '_';
}

}  // namespace

void upper_case_str(char *text, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i)
        if (text[i] >= 'a' && text[i] <= 'z')
            text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

void UpperCase(std::string *text) {
    upper_case_str(text->data(), static_cast<uint32_t>(text->size()));
}

std::string RawProductName(std::string_view prefix, int16_t start_year, int16_t start_day,
                           int32_t start_seconds, std::string_view short_name,
                           int16_t file_version, uint8_t smp_id) {
    std::string out(prefix.substr(0, 8));
    char buf[64];
    // Example: start_seconds 45000 gives hour 45000 / 3600 = 12 and minute (45000 % 3600) / 60 =
    // 30, so "1230" follows the year and the day.
    std::snprintf(buf, sizeof buf, "%04d%03d%02d%02d", start_year, start_day,
                  start_seconds / 3600, (start_seconds % 3600) / 60);
    out += buf;
    out += short_name.substr(0, 5);
    // File version 7 gives "07" when smp_id is 2 and "S07" for any other identifier.
    std::snprintf(buf, sizeof buf, smp_id == 2 ? "%02d" : "S%02d", file_version);
    out += buf;
    return out;
}

void CleanProductName(std::string *name) {
    Underscore(name);
    UpperCase(name);
}

void CleanShortName(std::string *name) { Underscore(name); }

std::string QuotedFieldText(std::string_view text, size_t max) {
    // The text is cut before bytes are replaced, and each replacement is one byte for one, so the
    // result never exceeds max bytes.
    std::string out(text.substr(0, max));
    for (char &c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"')
            c = '\'';
        else if (u < 0x20 || u >= 0x7F)
            c = ' ';
    }
    return out;
}

std::string CsvFileName(std::string_view data_file_name) {
    std::string out(data_file_name);
    // ".CSV" is searched anywhere in the name, so "A.CSV.OLD" gets nothing appended.
    if (out.find(".CSV") == std::string::npos)
        out += ".CSV";
    return out;
}

std::string LabelFileName(std::string_view data_file_name) {
    // Without ".CSV", find gives npos and substr keeps the whole name, so "X" and "X.CSV" both
    // become "X.LBL".
    std::string out(data_file_name.substr(0, data_file_name.find(".CSV")));
    out += ".LBL";
    return out;
}

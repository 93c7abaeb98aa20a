/*
 * Checks the PDS label dialog's entries as plain text and returns the messages to show. Numbers go
 * through readNumber, which pins values beyond int to INT_MAX or INT_MIN so the range checks
 * report them as too large or too small. dataFormatMessages tests the leading letter, then splits
 * the rest at the '.' into width and decimals, checked apart.
 */
#include "gui/pds_checks.h"

#include "toolkit/numeric_model.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pds_checks {

namespace {

// The number of text, INT_MAX beyond int and INT_MIN below it.
long readNumber(const char *text) {
    // When readText gives no int, the first character after blanks and tabs decides: '-' yields
    // INT_MIN, anything else INT_MAX.
    if (std::optional<int> n = NumericModel::readText(text)) return *n;
    const char *p = text;
    while (*p == ' ' || *p == '\t') ++p;
    return *p == '-' ? INT_MIN : INT_MAX;
}

bool allDigits(const std::string &s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The value of a run of digits; INT_MAX when beyond int.
long digitsValue(const std::string &digits) {
    return readNumber(digits.c_str());
}

std::string format(const char *pattern, long value) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

const char kWidthForm[] = "Value must be 'Fww.dd' 'F.dd' 'Eww.dd' or 'E.dd'.";

}  // namespace

std::string lengthMessage(const std::string &text, int limit, const char *fieldLabel) {
    // E.g. limit 3: "abc" fits and gives no message, "abcd" gives one.
    if (text.size() <= static_cast<size_t>(limit)) return {};
    return "String cut to " + std::to_string(limit) + " characters for " + fieldLabel +
           ", not including terminator.";
}

std::string fileVersionMessage(const char *text) {
    const long n = readNumber(text);
    if (n < 1) return "Invalid entry.  Minimum value for File Version Number is 1.";
    // "100" or more gives the maximum message, "0" or a negative the minimum.
    if (n >= 100) return "Invalid entry.  Maximum value for File Version Number is 99.";
    return {};
}

std::string releaseIdMessage(const char *text) {
    const long n = readNumber(text);
    if (n < 1) return "Invalid entry.  Minimum value for Release Id is 1.";
    if (n >= 10000) return "Invalid entry.  Maximum value for Release Id is 9999.";
    return {};
}

std::string revisionIdMessage(const char *text) {
    const long n = readNumber(text);
    if (n < 0) return "Invalid entry.  Minimum value for Revision Id is 0.";
    if (n >= 10000) return "Invalid entry.  Maximum value for Revision Id is 9999.";
    return {};
}

// Text that readText cannot read as an int gives 0 here, not the INT_MAX or INT_MIN the checks
// use.
int numberOf(const char *text) { return NumericModel::readText(text).value_or(0); }

std::vector<std::string> dataFormatMessages(const char *text) {
    // An empty text has '\0' here and fails this test, so text + 1 below stays within the string.
    const char letter = text[0];
    if (letter != 'I' && letter != 'F' && letter != 'E')
        return {"Invalid 1st Character for Data Format.  Value can be only 'I', 'F', or 'E'."};
    const std::string rest = text + 1;
    // A bare "I", "F" or "E" passes.
    if (rest.empty()) return {};
    if (letter == 'I') {
        // Any non-digit makes the width 0, so "I5a" and "I13" both fail while "I12" passes.
        const long n = allDigits(rest) ? digitsValue(rest) : 0;
        if (n < 1 || n > 12)
            return {format("Invalid entry.  Data Format must be between I1 and I%ld", 12)};
        return {};
    }
    float scanned = 0;
    // "F.5" scans and "Fx.2" does not; "F12" scans but then lacks the '.'.
    if (std::sscanf(rest.c_str(), "%f", &scanned) != 1)
        return {std::string("Non-numeric data entry. ") + kWidthForm};
    const size_t point = rest.find('.');
    if (point == std::string::npos)
        return {std::string("Decimal Point Is Missing In Data Format. ") + kWidthForm};
    std::vector<std::string> messages;
    const std::string width = rest.substr(0, point);
    const std::string decimals = rest.substr(point + 1);
    if (!width.empty()) {
        // Width limits are 32 for F and 28 for E; an empty width, as in "E.4", skips this check.
        const long limit = letter == 'F' ? 32 : 28;
        const long ww = allDigits(width) ? digitsValue(width) : 0;
        if (ww < 1 || ww > limit)
            messages.push_back(format(
                "Invalid entry before the decimal point in Data Format.  Value must be 'Fww.dd' "
                "or 'Eww.dd' with ww being a number between 1 and %ld.",
                limit));
    }
    // Empty decimals, as in "F10.", count as 0 and fail.
    const long dd = !decimals.empty() && allDigits(decimals) ? digitsValue(decimals) : 0;
    if (dd < 1 || dd > 20)
        messages.push_back(format(
            "Invalid entry after the decimal point in Data Format.  Value must be 'Fww.dd' "
            "'F.dd' 'Eww.dd' or 'E.dd' with dd being a number between 1 and %ld.",
            20));
    return messages;
}

}  // namespace pds_checks

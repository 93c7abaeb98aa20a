/*
 * Tests the GUI's input checks. dataFormatMessages turns a data-format text such as "F12.3" into
 * the list of messages it draws, and that list is empty when the format is accepted. The length
 * and number rules each turn a text into one message, or "" when the text passes. Each test walks
 * a table of inputs and expected results and streams the input with any failed check, so the
 * report names the failing case.
 */
#include <gtest/gtest.h>

#include "gui/pds_checks.h"

#include <string>
#include <vector>

namespace {

using pds_checks::dataFormatMessages;

const std::string kFirst =
    "Invalid 1st Character for Data Format.  Value can be only 'I', 'F', or 'E'.";
// I1 through I12 pass; I0, I13 and a digit run too long for an int all draw this one message.
const std::string kInteger = "Invalid entry.  Data Format must be between I1 and I12";
const std::string kNonNumeric =
    "Non-numeric data entry. Value must be 'Fww.dd' 'F.dd' 'Eww.dd' or 'E.dd'.";
const std::string kNoPoint = "Decimal Point Is Missing In Data Format. Value must be 'Fww.dd' "
                             "'F.dd' 'Eww.dd' or 'E.dd'.";
std::string before(int limit) {
    return "Invalid entry before the decimal point in Data Format.  Value must be 'Fww.dd' or "
           "'Eww.dd' with ww being a number between 1 and " +
           std::to_string(limit) + ".";
}
const std::string kAfter =
    "Invalid entry after the decimal point in Data Format.  Value must be 'Fww.dd' 'F.dd' "
    "'Eww.dd' or 'E.dd' with dd being a number between 1 and 20.";

TEST(PdsChecksTest, DataFormats) {
    struct Case {
        const char *format;
        std::vector<std::string> messages;
    };
    // An empty list means the format is accepted, and a bare letter passes. F0.0 fails both the
    // width and the decimals rules, with the messages in that order.
    const Case cases[] = {
        {"E13.6", {}},          {"I", {}},
        {"F", {}},              {"E28.20", {}},
        {"F.5", {}},            {"I12", {}},
        {"I13", {kInteger}},    {"I0", {kInteger}},
        {"I99999999999", {kInteger}},
        {"F33.2", {before(32)}}, {"E29.2", {before(28)}},
        {"F.21", {kAfter}},     {"F12", {kNoPoint}},
        {"Fabc", {kNonNumeric}}, {"X12.3", {kFirst}},
        {"", {kFirst}},         {"F0.0", {before(32), kAfter}},
        // Text left over after the numbers fails the rule it stands in: the CSV writer pastes
        // the format into its own.
        {"I1d%n", {kInteger}},  {"I5.2", {kInteger}},
        {"F.1f%n", {kAfter}},   {"E13.6x", {kAfter}},
        {"F1e5.2", {before(32)}}, {"F12.", {kAfter}},
    };
    // Comparing whole vectors checks both which messages come back and their order.
    for (const Case &c : cases) EXPECT_EQ(dataFormatMessages(c.format), c.messages) << c.format;
}

TEST(PdsChecksTest, LengthsAndNumbers) {
    // A text exactly at the limit passes, and one character more draws the message naming the
    // limit and the field.
    EXPECT_EQ(pds_checks::lengthMessage(std::string(30, 'x'), 30, "Target Name"), "");
    EXPECT_EQ(pds_checks::lengthMessage(std::string(31, 'x'), 30, "Target Name"),
              "String cut to 30 characters for Target Name, not including terminator.");
    EXPECT_EQ(pds_checks::lengthMessage("ABCDEFGHI", 8, "File Name Prefix"),
              "String cut to 8 characters for File Name Prefix, not including terminator.");

    const std::string versionMin = "Invalid entry.  Minimum value for File Version Number is 1.";
    const std::string versionMax = "Invalid entry.  Maximum value for File Version Number is 99.";
    const std::string releaseMin = "Invalid entry.  Minimum value for Release Id is 1.";
    const std::string releaseMax = "Invalid entry.  Maximum value for Release Id is 9999.";
    const std::string revisionMin = "Invalid entry.  Minimum value for Revision Id is 0.";
    const std::string revisionMax = "Invalid entry.  Maximum value for Revision Id is 9999.";
    struct Case {
        // A shared signature lets one table drive all three rules, each returning "" or the single
        // message.
        std::string (*rule)(const char *);
        const char *text;
        std::string message;
    };
    const Case cases[] = {
        {pds_checks::fileVersionMessage, "0", versionMin},
        {pds_checks::fileVersionMessage, "abc", versionMin},
        {pds_checks::fileVersionMessage, "100", versionMax},
        {pds_checks::fileVersionMessage, "99", ""},
        {pds_checks::fileVersionMessage, "4294967297", versionMax},  // not 1 as atoi reads it
        {pds_checks::fileVersionMessage, "-4294967297", versionMin},
        {pds_checks::releaseIdMessage, "0", releaseMin},
        {pds_checks::releaseIdMessage, "9999", ""},
        {pds_checks::releaseIdMessage, "10000", releaseMax},
        {pds_checks::releaseIdMessage, "99999999999", releaseMax},
        {pds_checks::revisionIdMessage, "0", ""},
        {pds_checks::revisionIdMessage, "-1", revisionMin},
        {pds_checks::revisionIdMessage, "10000", revisionMax},
        {pds_checks::revisionIdMessage, "4294967296", revisionMax},
    };
    for (const Case &c : cases) EXPECT_EQ(c.rule(c.text), c.message) << c.text;
    // numberOf reads the leading integer: text after the digits is ignored, and a leading blank is
    // skipped.
    EXPECT_EQ(pds_checks::numberOf("12a"), 12);
    EXPECT_EQ(pds_checks::numberOf(" 7"), 7);
}

}  // namespace

/*
 * Tests how the ODL label describing a CSV spreadsheet is built. Content() gives a base
 * LabelContent; each test changes some fields, calls BuildLabel and reads the text back. Lines
 * splits the text at CR LF, and Value takes the value column of a keyword line. The checks cover
 * byte and field counts derived from the value format, the lists of kinds and quality values,
 * upper-casing and cleaning of quoted values, and line breaking under 80 columns. They also cover
 * placeholder replacement in AppendTextBlock and a whole label compared line by line with a stored
 * file.
 */
#include "convert/label_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "odl_reader.h"

namespace {

using pallasite::testing::OdlLabel;
using pallasite::testing::ParseOdl;

// creation is a struct tm, so tm_year counts from 1900 and tm_mon from 0. As the START_TIME check
// shows, the third number of start is seconds into the day, 45015 printing as 12:30:15, and the
// fourth is nanoseconds, 123456789 printing as .123.
LabelContent Content() {
    LabelContent c;
    c.rows = 14;
    c.data_set_id = "Unknown";
    c.file_name_prefix = "mag";
    c.short_name = "nTabcdef";
    c.product_name = "MAG20080011230NTS01";
    c.data_file = "MAG20080011230NTS01.CSV";
    c.creation.tm_year = 126;
    c.creation.tm_mon = 11;
    c.creation.tm_mday = 13;
    c.creation.tm_hour = 1;
    c.creation.tm_min = 2;
    c.creation.tm_sec = 3;
    c.start = {2008, 1, 45015, 123456789};
    c.stop = {2008, 1, 45075, 0};
    c.instrument_host_name = c.instrument_host_id = c.mission_name = c.target_name = "N/A";
    c.target_type_name = "N/A";
    c.instrument_name = c.instrument_id = c.producer_id = c.producer_full_name = "N/A";
    c.note = "Note Section";
    c.description = "Initial Release";
    ParseDataFormat("E13.6", &c.format);
    c.samples = 32;
    return c;
}

// A trailing piece without CR LF is flagged as a failure and still kept. A final CR LF yields no
// empty last line, because start then equals the size.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF at " << start;
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

// The value of the first line that starts with the keyword (after indentation).
std::string Value(const std::string &label, const std::string &keyword) {
    for (const std::string &line : Lines(label)) {
        const size_t k = line.find_first_not_of(' ');
        // Leading blanks are skipped so keywords inside nested objects match too, and the first
        // match wins. The blank after the keyword makes a keyword that is only the start of a
        // longer one fail to match. The value starts at column 31, after the keyword padded to 29
        // columns and "= ".
        if (k != std::string::npos && line.compare(k, keyword.size() + 1, keyword + " ") == 0)
            return line.substr(31);
    }
    // The marker can never equal an expected value, so a failing check names the absent keyword.
    return "<missing " + keyword + ">";
}

TEST(LabelWriter, SpreadsheetByteCounts) {
    struct Case {
        const char *format;
        int samples;
        bool quality;
        const char *item_bytes, *bytes, *row_bytes, *fields, *type;
    } cases[] = {
        {"E13.6", 32, false, "14", "479     /* including delimiters */", "647", "7", "ASCII_REAL"},
        {"E13.6", 32, true, "14", "479     /* including delimiters */", "662", "8", "ASCII_REAL"},
        {"I6", 1, false, "12", "12     /* including delimiters */", "180", "7", "ASCII_INTEGER"},
        {"F8.3", 2, false, "15", "31     /* including delimiters */", "199", "7", "ASCII_REAL"},
        {"F", 1, false, "18", "18     /* including delimiters */", "186", "7", "ASCII_REAL"},
        {"E", 1, false, "14", "14     /* including delimiters */", "182", "7", "ASCII_REAL"},
        {"G10.4", 1, false, "12", "12     /* including delimiters */", "180", "7", "ASCII_REAL"},
        // Wide formats count their width: 2 x 28 + 1 = 57, 57 + 168 = 225; with the quality
        // column 225 + 28 + 1 = 254. I12.20: 2 x 21 + 1 = 43, 43 + 168 = 211.
        {"E28.1", 2, false, "28", "57     /* including delimiters */", "225", "7", "ASCII_REAL"},
        {"E28.1", 2, true, "28", "57     /* including delimiters */", "254", "8", "ASCII_REAL"},
        {"I12.20", 2, false, "21", "43     /* including delimiters */", "211", "7",
         "ASCII_INTEGER"},
    };
    for (const Case &c : cases) {
        // A fresh Content() for each case keeps one case's format, sample count and quality flag
        // from leaking into the next.
        LabelContent content = Content();
        ASSERT_TRUE(ParseDataFormat(c.format, &content.format));
        content.samples = c.samples;
        content.quality = c.quality;
        const std::string label = BuildLabel(content);
        EXPECT_EQ(Value(label, "ITEM_BYTES"), c.item_bytes) << c.format;
        EXPECT_EQ(Value(label, "ITEMS"), std::to_string(c.samples)) << c.format;
        EXPECT_EQ(Value(label, "ROW_BYTES"),
                  std::string(c.row_bytes) + "   /* longest row, <CR><LF> too.*/")
            << c.format;
        EXPECT_EQ(Value(label, "FIELDS"), c.fields) << c.format;
        // Several fields carry a BYTES line, so the whole label is searched for the exact indented
        // line with its value and trailing comment.
        EXPECT_NE(label.find("    BYTES                    = " + std::string(c.bytes) + "\r\n"),
                  std::string::npos)
            << c.format;
        // The VALUES field runs from its quoted name to the next END_OBJECT. Within it, DATA_TYPE
        // follows the format's kind, and no FORMAT keyword appears.
        const size_t values = label.find("\"VALUES\"");
        const std::string field7 = label.substr(values, label.find("END_OBJECT", values) - values);
        EXPECT_NE(field7.find(std::string("DATA_TYPE                = ") + c.type + "\r\n"),
                  std::string::npos)
            << c.format;
        EXPECT_EQ(field7.find("FORMAT"), std::string::npos) << c.format;
    }
}

// The counts describe what the data file holds: ITEM_BYTES is raised to the widest value
// written, VALUES BYTES follows from it, and ROW_BYTES is raised to the longest row written.
// Values and rows that fit the rule leave the label as the rule gives it.
TEST(LabelWriter, CountsCoverTheWidestValueAndTheLongestRow) {
    struct Case {
        const char *format;
        int widest;
        long longest;
        const char *item_bytes, *bytes, *row_bytes;
    } cases[] = {
        // G10.4: 4 + 8 = 12; 8 x 12 + 7 = 103; 103 + 168 + 12 + 1 = 284.
        {"G10.4", 0, 0, "12", "103", "284"},
        {"G10.4", 12, 284, "12", "103", "284"},
        // "-4400000.0000" is 13 wide: 8 x 13 + 7 = 111; 111 + 168 + 14 = 293.
        {"G10.4", 13, 0, "13", "111", "293"},
        // A value of 1e38's magnitude in F10.3: 1 + 39 + 1 + 3 = 44; 8 x 44 + 7 = 359;
        // 359 + 168 + 45 = 572.
        {"F10.3", 44, 0, "44", "359", "572"},
        // A row longer than the rule's (a year of five digits): ROW_BYTES alone grows.
        {"E13.6", 13, 310, "14", "119", "310"},
        {"E13.6", 13, 0, "14", "119", "302"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.widest) + " " +
                     std::to_string(c.longest));
        LabelContent content = Content();
        ASSERT_TRUE(ParseDataFormat(c.format, &content.format));
        content.samples = 8;
        content.quality = true;
        // Both counts are set in every case. A value at or below the rule's own number, such as 12
        // and 284 for G10.4, leaves the label unchanged, and the quality column's item width grows
        // along with ITEM_BYTES.
        content.widest_value = c.widest;
        content.longest_row = c.longest;
        const std::string label = BuildLabel(content);
        EXPECT_EQ(Value(label, "ITEM_BYTES"), c.item_bytes);
        EXPECT_EQ(Value(label, "ROW_BYTES"),
                  std::string(c.row_bytes) + "   /* longest row, <CR><LF> too.*/");
        EXPECT_NE(label.find("    BYTES                    = " + std::string(c.bytes) +
                             "     /* including delimiters */\r\n"),
                  std::string::npos);
    }
}

// With no kind bits, the label lists only SENSOR with identifier 1. The mask 0x3F sets six bits,
// and the label lists seven names, SENSOR among them. The numbered list has no identifier 5.
TEST(LabelWriter, KindsMaskListsTheKindsInOrder) {
    LabelContent c = Content();
    c.kinds = 0;
    std::string label = BuildLabel(c);
    EXPECT_NE(label.find("           SENSOR       - primary data\r\n"
                         "      For example"),
              std::string::npos);
    EXPECT_NE(label.find("           1 - primary data\r\n      For example"), std::string::npos);

    c.kinds = 0x3F;
    label = BuildLabel(c);
    const char *names[] = {"SENSOR ", "SCAN ", "CALIBRATION ", "MODE DATA ", "PITCH ANGLE ",
                           "START AZ ", "STOP AZ "};
    size_t at = 0;
    for (const char *name : names) {
        // Each search starts from the previous match, so a name listed out of order is not found
        // and the assertion fails.
        const size_t next = label.find(std::string("           ") + name, at);
        ASSERT_NE(next, std::string::npos) << name;
        at = next;
    }
    const char *ids[] = {"1 - primary", "2 - center", "3 - calibration", "4 - instrument",
                         "6 - pitch", "7 - start", "8 - stop"};
    at = 0;
    for (const char *id : ids) {
        const size_t next = label.find(std::string("           ") + id, at);
        ASSERT_NE(next, std::string::npos) << id;
        at = next;
    }
}

// Quality names are numbered from 0 in the order given and followed by -1 for data that is not
// available. With no names, the whole valid-values list, the -1 line and the reference to the
// catalog file are left out.
TEST(LabelWriter, QualityValuesAreListed) {
    LabelContent c = Content();
    c.quality = true;
    c.quality_names = {"Good", "Fair", "Bad"};
    std::string label = BuildLabel(c);
    EXPECT_NE(label.find("      being returned.  Valid values include: \r\n"
                         "                 0 - Good\r\n"
                         "                 1 - Fair\r\n"
                         "                 2 - Bad\r\n"
                         "                -1 - Data Is Not Available\r\n"
                         "      Refer to the data set catalog file for a more in-depth explanation\r\n"
                         "      of how the setting of these values are determined.\"\r\n"
                         "  END_OBJECT                 = FIELD\r\n"
                         "END_OBJECT                   = SPREADSHEET\r\n\r\nEND\r\n"),
              std::string::npos)
        << label;
    c.quality_names.clear();
    label = BuildLabel(c);
    EXPECT_NE(label.find("quality value associated with the data\r\n"
                         "      being returned.\"\r\n"
                         "  END_OBJECT"),
              std::string::npos);
}

// Quoted settings, the product name among them, are upper-cased, while NOTE and DESCRIPTION keep
// their case. STANDARD_DATA_PRODUCT_ID joins the prefix and at most the first five characters of
// the short name with an underscore, so "mag" and "nTabcdef" give MAG_NTABC. MISSION_PHASE_NAME
// and ORBIT_NUMBER stay as the placeholders $PHASE and $ORB_NO. FILE_RECORDS and ROWS both take
// rows.
TEST(LabelWriter, SettingsAreUpperCasedButNotTheTexts) {
    LabelContent c = Content();
    c.data_set_id = "ds-1";
    c.instrument_host_name = "host";
    c.instrument_host_id = "hid";
    c.mission_name = "mission";
    c.target_name = "earth";
    c.target_type_name = "planet";
    c.instrument_name = "iname";
    c.instrument_id = "iid";
    c.producer_id = "team";
    c.producer_full_name = "Jane Doe";
    c.note = "note text";
    c.description = "desc text";
    c.product_name = "lower";
    const std::string label = BuildLabel(c);
    const std::pair<const char *, const char *> want[] = {
        {"DATA_SET_ID", "\"DS-1\""},           {"STANDARD_DATA_PRODUCT_ID", "\"MAG_NTABC\""},
        {"PRODUCT_ID", "\"LOWER\""},           {"INSTRUMENT_HOST_NAME", "\"HOST\""},
        {"INSTRUMENT_HOST_ID", "\"HID\""},     {"MISSION_PHASE_NAME", "\"$PHASE\""},
        {"MISSION_NAME", "\"MISSION\""},       {"TARGET_NAME", "\"EARTH\""},
        {"TARGET_TYPE", "\"PLANET\""},         {"ORBIT_NUMBER", "$ORB_NO"},
        {"INSTRUMENT_NAME", "\"INAME\""},      {"INSTRUMENT_ID", "\"IID\""},
        {"PRODUCER_ID", "\"TEAM\""},           {"PRODUCER_FULL_NAME", "\"JANE DOE\""},
        {"PRODUCT_CREATION_TIME", "2026-12-13T01:02:03"},
        {"START_TIME", "2008-001T12:30:15.123"}, {"STOP_TIME", "2008-001T12:31:15.000"},
        {"RELEASE_ID", "0001"},                {"REVISION_ID", "0000"},
        {"FILE_RECORDS", "14"},                {"ROWS", "14"},
    };
    for (const auto &[key, value] : want)
        EXPECT_EQ(Value(label, key), value) << key;
    EXPECT_NE(label.find("\r\n    note text\"\r\n"), std::string::npos);
    EXPECT_NE(label.find("\r\n    desc text\"\r\n"), std::string::npos);
    EXPECT_NE(label.find("^SPREADSHEET            = \"MAG20080011230NTS01.CSV\"\r\n"),
              std::string::npos);
}

// Every quoted value is made safe as the CSV's names are: a double quote becomes a single quote,
// control characters and bytes above 127 a blank; NOTE and DESCRIPTION keep their lines. The
// label still reads as ODL, with the cleaned texts as its values.
TEST(LabelWriter, QuotedValuesAreMadeSafe) {
    // Each byte above 127 becomes its own blank, so a two-byte accented letter leaves two blanks,
    // and CR LF inside a setting leaves two blanks. In NOTE and DESCRIPTION, a bare CR or LF still
    // breaks the line, and a trailing break adds no empty line.
    LabelContent c = Content();
    c.data_set_id = "ds \"1\"\tx";
    c.file_name_prefix = "p\"";
    c.short_name = "a\x1b\"";
    c.instrument_host_name = "host\r\nname";
    c.instrument_host_id = "h\xe9";
    c.instrument_name = "inst\x7f";
    c.instrument_id = "i\"d";
    c.mission_name = "m\"";
    c.target_name = "\"earth\"";
    c.target_type_name = "N/A";
    c.producer_id = "team\x01";
    c.producer_full_name = "J\xc3\xa9r\xc3\xb4me";
    c.note = "first \"line\"\tend\r\nsecond\x1b line\n";
    c.description = "one\rtwo \xff";
    const std::string label = BuildLabel(c);
    OdlLabel odl;
    std::string error;
    // The label is read back through an ODL parser, so the values compared are the parsed strings.
    // This shows that no cleaned quote ends a string early.
    ASSERT_TRUE(ParseOdl(label, &odl, &error)) << error << "\n" << label;
    const std::pair<const char *, const char *> want[] = {
        {"DATA_SET_ID", "DS '1' X"},
        {"STANDARD_DATA_PRODUCT_ID", "P'_A '"},
        {"INSTRUMENT_HOST_NAME", "HOST  NAME"},
        {"INSTRUMENT_HOST_ID", "H "},
        {"INSTRUMENT_NAME", "INST "},
        {"INSTRUMENT_ID", "I'D"},
        {"MISSION_NAME", "M'"},
        {"TARGET_NAME", "'EARTH'"},
        {"PRODUCER_ID", "TEAM "},
        {"PRODUCER_FULL_NAME", "J  R  ME"},
        // The lines of the texts, each indented by four blanks.
        {"NOTE", "\r\n    first 'line' end\r\n    second  line"},
        {"DESCRIPTION", "\r\n    one\r\n    two  "},
    };
    for (const auto &[keyword, value] : want)
        EXPECT_EQ(odl.Value(keyword), value) << keyword;
}

// The keyword, padding, "= " and the opening quote take 32 columns. Forty characters, the closing
// quote and CR LF make 75, which stays on one line. Forty-three would make 78, so that value moves
// to its own line indented by eight blanks. Every line, CR LF included, stays at or below 79.
TEST(LabelWriter, KeywordLinesBreakAt78) {
    LabelContent c = Content();
    c.data_set_id = std::string(40, 'd');  // 75 characters with CR LF: one line
    c.instrument_host_name = std::string(43, 'h');
    const std::string label = BuildLabel(c);
    EXPECT_NE(label.find("DATA_SET_ID                  = \"" + std::string(40, 'D') + "\"\r\n"),
              std::string::npos);
    EXPECT_NE(label.find("INSTRUMENT_HOST_NAME         = \"\r\n        " + std::string(43, 'H') +
                         "\"\r\n"),
              std::string::npos);
    for (const std::string &line : Lines(label))
        EXPECT_LT(line.size() + 2, 80u) << line;
}

// The opening quote ends the keyword line, and each text line follows with a four-blank indent. An
// empty text, or one made only of line breaks, closes the quote right away with no text lines. For
// 100 x's, the first piece is 71 characters, one more than the 70 that fit whole with the closing
// quote.
TEST(LabelWriter, TextLinesBreakAtTheirLastBlank) {
    const LabelTime t{2008, 1, 45015, 0};
    struct Case {
        std::string text;
        std::string want;  // after the keyword line's opening quote
    } cases[] = {
        // 77 characters with the CR LF, the indent and the closing quote: one line.
        {std::string(70, 'a'), "\r\n    " + std::string(70, 'a') + "\"\r\n"},
        // 78: broken at the last blank.
        {std::string(40, 'a') + " " + std::string(30, 'b'),
         "\r\n    " + std::string(40, 'a') + "\r\n    " + std::string(30, 'b') + "\"\r\n"},
        // no blank: cut after the 77th character of the piece.
        {std::string(100, 'x'),
         "\r\n    " + std::string(71, 'x') + "\r\n    " + std::string(29, 'x') + "\"\r\n"},
        // an empty line between two lines vanishes; CR LF runs count as one break
        {"one\r\n\r\ntwo\n", "\r\n    one\r\n    two\"\r\n"},
        // an empty text
        {"", "\"\r\n"},
        {"\r\n\n", "\"\r\n"},
    };
    for (const Case &k : cases) {
        std::string out;
        // No placeholders appear in these texts, so the file name and times passed here do not
        // reach the output.
        AppendTextBlock(&out, "NOTE", k.text, "F.CSV", t, t);
        EXPECT_EQ(out, "NOTE                         = \"" + k.want) << k.text;
    }
}

// Each placeholder is replaced only where it first appears on a line, so the second $FILE_NAME
// stays. Times print as year and day of year with a blank before the clock time, unlike
// START_TIME's T. $ORB_NO is never replaced, and an empty file name leaves $FILE_NAME as written.
TEST(LabelWriter, PlaceholdersReplacedOncePerLine) {
    const LabelTime start{2008, 1, 45015, 123456789}, stop{2008, 2, 0, 0};
    std::string out;
    AppendTextBlock(&out, "NOTE", "$FILE_NAME and $FILE_NAME\n$START_TIME to $STOP_TIME $ORB_NO",
                    "P.CSV", start, stop);
    EXPECT_EQ(out, "NOTE                         = \"\r\n    P.CSV and $FILE_NAME\r\n"
                   "    2008-001 12:30:15.123 to 2008-002 00:00:00.000 $ORB_NO\"\r\n");
    out.clear();
    AppendTextBlock(&out, "DESCRIPTION", "$FILE_NAME", "", start, stop);
    EXPECT_EQ(out, "DESCRIPTION                  = \"\r\n    $FILE_NAME\"\r\n");
}

// A whole label, line for line: every kind, the quality column with two named values, a NOTE
// and a DESCRIPTION that wrap, and the creation time fixed.
TEST(LabelWriter, GoldenLabel) {
    LabelContent c = Content();
    c.data_set_id = "mag-ds-1";
    c.short_name = "nT";
    c.stop = {2008, 1, 45075, 0};
    c.instrument_host_name = "Orbiter";
    c.instrument_host_id = "orb";
    c.mission_name = "Mission X";
    c.target_name = "Earth";
    c.target_type_name = "PLANET";
    c.instrument_name = "Magnetometer";
    c.instrument_id = "MAG";
    c.producer_id = "MAG TEAM";
    c.producer_full_name = "Jane Doe";
    c.note = "$FILE_NAME contains data acquired for the virtual instrument MAG.\nThe file covers "
             "the time period $START_TIME to\n$STOP_TIME (orbit(s) $ORB_NO).\n";
    c.description = "This file contains data acquired for the virtual instrument MAG\nbetween "
                    "$START_TIME and $STOP_TIME.\n";
    ASSERT_TRUE(ParseDataFormat("F8.3", &c.format));
    c.samples = 3;
    c.quality = true;
    c.kinds = 0x3F;
    c.quality_names = {"Good", "Suspect"};

    // The directory of stored expected files comes from PALLASITE_GOLDEN_DIR, and the test stops
    // if the file cannot be opened.
    const std::string dir = PALLASITE_GOLDEN_DIR;
    std::ifstream golden(dir + "/label_all_kinds.txt");
    ASSERT_TRUE(golden) << dir;
    std::vector<std::string> want;
    for (std::string line; std::getline(golden, line);)
        want.push_back(line);
    const std::string label = BuildLabel(c);
    // The label must end with CR LF so Lines flags no tail. The line counts are asserted equal
    // first, so the loop indexes got only within range.
    ASSERT_EQ(label.substr(label.size() - 2), "\r\n");
    const std::vector<std::string> got = Lines(label);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
}

}  // namespace

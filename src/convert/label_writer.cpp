/*
 * Turns a LabelContent into the text of a PDS3 label. BuildLabel appends the header keywords, the
 * NOTE and DESCRIPTION blocks and, through SpreadsheetObject, the SPREADSHEET object with its
 * seven or eight FIELD objects, all to one string. Keyword lines are built by Key, Line, Number
 * and QuotedLine. Quoted and AppendTextBlock pass lines of 78 or more characters, CR LF counted,
 * to label_str_breakup, which splits them into indented pieces. The kinds mask and the quality
 * names decide which description entries appear, and the data format and value counts fix the byte
 * counts.
 */
#include "convert/label_writer.h"

#include <algorithm>
#include <cstdio>

#include "convert/csv_writer.h"
#include "convert/product_names.h"

namespace {

// Both lengths count the CR LF. Index 77 is the 78th character, and a cut there emits 77
// characters and drops the blank.
constexpr size_t kBreakLength = 78;  // a line this long (CR LF counted) is broken
constexpr size_t kLastBreak = 77;    // index of the last blank a piece may break at

// "KEYWORD" padded with blanks to 29 characters (indentation counted) and "= ".
std::string Key(std::string_view keyword) {
    // Keywords of 29 characters or more are not cut, so their "= " simply follows them. For
    // example, "PDS_VERSION_ID" (14 characters) gets 15 blanks, so the value starts after 31
    // characters.
    std::string s(keyword);
    if (s.size() < 29)
        s.resize(29, ' ');
    s += "= ";
    return s;
}

// The value is appended as given, with no quotes and no length check, unlike Quoted.
void Line(std::string *out, std::string_view keyword, std::string_view value) {
    *out += Key(keyword);
    *out += value;
    *out += "\r\n";
}

void Number(std::string *out, std::string_view keyword, long value) {
    Line(out, keyword, std::to_string(value));
}

// A keyword line with a quoted value, upper-cased when asked and broken when long.
void Quoted(std::string *out, std::string line, bool upper) {
    // The whole line is upper-cased, keyword and quotes included.
    if (upper)
        UpperCase(&line);
    // A line shorter than 78 characters, CR LF counted, is appended untouched. A longer one is
    // broken as kind 0, which expects the opening quote two characters after the "=".
    if (line.size() >= kBreakLength)
        label_str_breakup(out, line, 0);
    else
        *out += line;
}

// A keyword line with a quoted value; the value is made safe first (QuotedFieldText), so that
// no character of it can end the quotes early or break the line.
std::string QuotedLine(std::string_view keyword, std::string_view value) {
    // The quote follows "= " directly, which is the position label_str_breakup kind 0 assumes when
    // it splits after the quote.
    std::string line = Key(keyword);
    line += '"';
    line += QuotedFieldText(value, value.size());
    line += "\"\r\n";
    return line;
}

// The string is built from the returned length alone, so buf needs no terminator.
std::string TimeText(const LabelTime &t, char separator) {
    char buf[kValueRoom];
    return std::string(buf,
                       FormatProductTime(t.year, t.day, t.seconds, t.nanoseconds, buf, separator));
}

// Only the first occurrence is replaced, and a missing placeholder leaves the line as it was. For
// example, "$START_TIME to $START_TIME" keeps its second placeholder.
void ReplaceFirst(std::string *line, std::string_view placeholder, std::string_view value) {
    const size_t at = line->find(placeholder);
    if (at != std::string::npos)
        line->replace(at, placeholder.size(), value);
}

// Index of the first character of a piece after its line end and indent.
size_t IndentEnd(std::string_view piece) {
    // label_str_breakup uses this so that a blank inside the leading CR LF or indent is never
    // chosen as a cut.
    size_t i = 0;
    while (i < piece.size() && (piece[i] == '\r' || piece[i] == '\n' || piece[i] == ' '))
        ++i;
    return i;
}

const char *const kFieldOpen = "  OBJECT                     = FIELD\r\n";
const char *const kFieldClose = "  END_OBJECT                 = FIELD\r\n";
const char *const kDescription = "    DESCRIPTION              = \"\r\n";

// The kinds of rows besides SENSOR in the order the label lists them: the bit of the kinds mask,
// the entry in the DATA TYPE NAME description and the entry in the DATA TYPE ID description.
struct RowKind {
    uint8_t bit;
    const char *by_name;
    const char *by_id;
};
// The table order, not the bit order, fixes the listing order: a mask of 0x21 lists SCAN before
// START AZ. SENSOR and 1 are written by SpreadsheetObject itself for every label.
constexpr RowKind kRowKinds[] = {
    {0x20, "           SCAN         - center scan data associated with the primary data\r\n",
     "           2 - center scan data associated with the primary data\r\n"},
    {0x08, "           CALIBRATION  - calibration data associated with the primary data\r\n",
     "           3 - calibration data associated with the primary data\r\n"},
    {0x10, "           MODE DATA    - instrument status (mode) data\r\n",
     "           4 - instrument status (mode) data\r\n"},
    {0x04, "           PITCH ANGLE  - pitch angle data associated with the primary data\r\n",
     "           6 - pitch angle data associated with the primary data\r\n"},
    {0x01,
     "           START AZ     - start azimuthal angle data associated with the\r\n"
     "                          primary data.  The values are always between\r\n"
     "                          0 and 360 degrees.\r\n",
     "           7 - start azimuthal angle data associated with the primary\r\n"
     "               data.  The values are always between 0 and 360 degrees.\r\n"},
    {0x02,
     "           STOP AZ      - stop azimuthal angle data associated with the\r\n"
     "                          primary data.  The values could be negative or\r\n"
     "                          could be greater than 360 degrees.\r\n",
     "           8 - stop azimuthal angle data associated with the primary\r\n"
     "               data.  The values could be negative or could be greater\r\n"
     "               than 360 degrees.\r\n"},
};

// The lines of a FIELD object before its DESCRIPTION: the object's opening, NAME, FIELD_NUMBER,
// DATA_TYPE, BYTES and, unless `format` is null, FORMAT.
void FieldHead(std::string *out, std::string_view name, int number, std::string_view data_type,
               std::string_view bytes, const char *format) {
    *out += kFieldOpen;
    *out += QuotedLine("    NAME", name);
    Number(out, "    FIELD_NUMBER", number);
    Line(out, "    DATA_TYPE", data_type);
    Line(out, "    BYTES", bytes);
    // The time fields and VALUES pass null, so they get no FORMAT line.
    if (format)
        *out += QuotedLine("    FORMAT", format);
}

// Both time fields share the description text except its first line. BYTES is fixed at 21.
void TimeField(std::string *out, int number, const char *name, const char *first_line) {
    FieldHead(out, name, number, "TIME", "21", nullptr);
    *out += kDescription;
    *out += first_line;
    *out += "      sample(s) being returned in the current row in UTC.  The fields\r\n"
            "      START TIME and STOP TIME define the time range covered by the\r\n"
            "      samples contained on the current row.\"\r\n";
    *out += kFieldClose;
}

// The width w and sample count n computed first drive ROW_BYTES and the BYTES and ITEM_BYTES of
// the VALUES field.
void SpreadsheetObject(std::string *out, const LabelContent &c) {
    // The rule bounds every value but the fixed-point ones of a large magnitude (as many integer
    // digits as the magnitude has): the counts also cover what the data file holds.
    const long w = std::max(c.format.ItemBytes(), c.widest_value);
    const long n = c.samples;
    // The values take n values of w bytes joined by n - 1 commas. For example, "E13.6" gives
    // ItemBytes 14 (6 digits plus 8, above the width 13), so 4 samples take 4 * 14 + 3 = 59 bytes.
    const long values_bytes = n * w + (n - 1);
    // The rule adds 168 bytes, plus one more value and its comma (w + 1) when the quality column
    // is on. The measured longest row wins when it is larger. In the example this gives 59 + 168 =
    // 227, or 242 with quality.
    const long row_bytes =
        std::max(values_bytes + 168 + (c.quality ? w + 1 : 0), c.longest_row);
    const uint8_t k = c.kinds;

    *out += "OBJECT                       = SPREADSHEET\r\n";
    Line(out, "  INTERCHANGE_FORMAT", "ASCII");
    Number(out, "  ROWS", c.rows);
    // FIELDS counts the quality column only when field 8 is written below.
    Number(out, "  FIELDS", c.quality ? 8 : 7);
    Line(out, "  ROW_BYTES", std::to_string(row_bytes) + "   /* longest row, <CR><LF> too.*/");
    *out += QuotedLine("  FIELD_DELIMITER", "COMMA");
    *out += "\r\n";

    TimeField(out, 1, "START TIME",
              "      The START TIME field specifies the start time of the data\r\n");
    *out += "\r\n";
    TimeField(out, 2, "STOP TIME",
              "      The STOP TIME field specifies the stop time of the data\r\n");
    *out += "\r\n";

    FieldHead(out, "DATA TYPE NAME", 3, "CHARACTER", "11      /* does not include double quotes */",
              "A11");
    *out += kDescription;
    *out += "      The DATA TYPE NAME field identifies the type of data sample(s)\r\n"
            "      being returned in the current row.  Valid entries include:\r\n"
            "           SENSOR       - primary data\r\n";
    // Entries follow SENSOR only for kinds whose bit is set in the mask.
    for (const RowKind &kind : kRowKinds)
        if (k & kind.bit)
            *out += kind.by_name;
    *out += "      For example, if the data type name of the row is SENSOR, then the data\r\n"
            "      within that row contains the primary sensor data being returned.\"\r\n";
    *out += kFieldClose;
    *out += "\r\n";

    FieldHead(out, "DATA TYPE ID", 4, "ASCII_INTEGER", "1", "I1");
    *out += kDescription;
    *out += "      The DATA TYPE ID field identifies the type of data sample(s)\r\n"
            "      being returned in the current row.  It is equivalent to the \r\n"
            "      DATA TYPE NAME field, except expressed as an integer instead\r\n"
            "      of a string.  Valid entries include:\r\n"
            "           1 - primary data\r\n";
    // This uses the same mask and table order as the names list, so both descriptions list the
    // same kinds.
    for (const RowKind &kind : kRowKinds)
        if (k & kind.bit)
            *out += kind.by_id;
    *out += "      For example, if the data type id of the row is 1, then the data\r\n"
            "      within that row contains the primary sensor data being returned.\"\r\n";
    *out += kFieldClose;
    *out += "\r\n";

    FieldHead(out, "DATA NAME", 5, "CHARACTER", "50     /* does not include double quotes */",
              "A50");
    *out += kDescription;
    *out += "      The DATA NAME field identifies the name of the data\r\n"
            "      parameter being returned in the current row.\"\r\n";
    *out += kFieldClose;
    *out += "\r\n";

    FieldHead(out, "DATA UNIT", 6, "CHARACTER", "50     /* double quotes not included */", "A50");
    *out += kDescription;
    *out += "      The DATA UNIT field identifies the units that the data\r\n"
            "      values are expressed in for the current row.\"\r\n";
    *out += kFieldClose;
    *out += "\r\n";

    // The type follows the format letter: "I" gives integers and any other letter gives reals.
    // BYTES repeats values_bytes, delimiters counted.
    FieldHead(out, "VALUES", 7, c.format.letter == 'I' ? "ASCII_INTEGER" : "ASCII_REAL",
              std::to_string(values_bytes) + "     /* including delimiters */", nullptr);
    Number(out, "    ITEMS", n);
    // ITEM_BYTES is w, the larger of the format's rule and the widest value measured, for example
    // 14 for "E13.6" unless a wider value was written.
    Number(out, "    ITEM_BYTES", w);
    *out += kDescription;
    *out += "      This field contains the data values associated with the data items\r\n"
            "      being returned.  The field DATA TYPE NAME identifies the type of data\r\n"
            "      being returned.\"\r\n";
    *out += kFieldClose;

    if (c.quality) {
        *out += "\r\n";
        FieldHead(out, "DATA QUALITY VALUE", 8, "ASCII_INTEGER", "3", "I3");
        *out += kDescription;
        *out += "      This field contains the data quality value associated with the data\r\n";
        // Without names the description ends at once. With names, each one is listed under its
        // index from 0, followed by a -1 entry.
        if (c.quality_names.empty()) {
            *out += "      being returned.\"\r\n";
        } else {
            *out += "      being returned.  Valid values include: \r\n";
            char buf[64];
            for (size_t i = 0; i < c.quality_names.size(); ++i) {
                std::snprintf(buf, sizeof buf, "                 %zu - ", i);
                *out += buf;
                *out += c.quality_names[i];
                *out += "\r\n";
            }
            // "%3d" writes -1 as " -1", so after 15 blanks its last digit sits in the same column
            // as a one-digit index above, which follows 17 blanks.
            std::snprintf(buf, sizeof buf, "               %3d - Data Is Not Available\r\n", -1);
            *out += buf;
            *out += "      Refer to the data set catalog file for a more in-depth explanation\r\n"
                    "      of how the setting of these values are determined.\"\r\n";
        }
        *out += kFieldClose;
    }
    *out += "END_OBJECT                   = SPREADSHEET\r\n";
    *out += "\r\n";
}

}  // namespace

void label_str_breakup(std::string *out, std::string_view line, uint8_t kind) {
    // Kind 0 continues a keyword value under 8 blanks, and kind 1 continues a text-block line
    // under 4.
    const size_t indent = kind == 0 ? 8 : 4;
    std::string remainder;
    if (kind == 0) {
        // The quote is taken to be the second character after the first "=", and the head up to
        // and including it goes on a line of its own. For example, a long DATA_SET_ID line has "="
        // at index 29 and the quote at 31, giving a head of 32 characters.
        const size_t eq = line.find('=');
        const size_t quote = eq == std::string_view::npos ? line.size() : eq + 2;
        const size_t head = quote < line.size() ? quote + 1 : line.size();
        *out += line.substr(0, head);
        *out += "\r\n";
        // The remainder keeps the line's closing quote and CR LF, so its last piece ends the line.
        remainder.assign(indent, ' ');
        remainder += line.substr(head);
    } else {
        // Kind 1 lines already start with CR LF and 4 blanks and carry no trailing CR LF, so their
        // last piece is left open for the caller.
        remainder = line;
    }
    // Each pass emits one piece and shortens the remainder. A cut lies after the indent, so the
    // re-indented rest is at least 2 characters shorter. Without a blank, 77 characters are
    // dropped for 8 or 4 blanks.
    while (remainder.size() >= kBreakLength) {
        const size_t first = IndentEnd(remainder);
        size_t cut = std::string::npos;
        // The search runs from index 77 downward and stops short of the indent, so a cut inside
        // the indent can never leave a rest as long as the remainder.
        for (size_t i = kLastBreak; i > first; --i)
            if (remainder[i] == ' ') {
                cut = i;
                break;
            }
        std::string rest(indent, ' ');
        if (cut == std::string::npos) {
            // No blank to break at after the indent: the piece is cut after its 77th character.
            out->append(remainder, 0, kLastBreak);
            rest.append(remainder, kLastBreak);
        } else {
            // The blank at the cut is dropped. For example, a 90-character kind 0 remainder with
            // its last early blank at index 70 emits 70 characters and keeps 8 blanks plus the
            // last 19.
            out->append(remainder, 0, cut);
            rest.append(remainder, cut + 1);
        }
        *out += "\r\n";
        remainder = std::move(rest);
    }
    *out += remainder;
}

void AppendTextBlock(std::string *out, std::string_view keyword, std::string_view text,
                     std::string_view file_name, const LabelTime &start, const LabelTime &stop) {
    std::vector<std::string_view> lines;
    size_t pos = 0;
    // The text is split at every CR or LF and empty pieces are dropped, so "a\r\nb\n\nc" gives the
    // three lines a, b and c, and blank lines never reach the label.
    while (pos < text.size()) {
        const size_t end = text.find_first_of("\r\n", pos);
        const size_t stop_at = end == std::string_view::npos ? text.size() : end;
        if (stop_at > pos)
            lines.push_back(text.substr(pos, stop_at - pos));
        pos = stop_at + 1;
    }
    *out += Key(keyword);
    *out += '"';
    // A text with no non-empty line gets an empty quoted value on the keyword line itself.
    if (lines.empty()) {
        *out += "\"\r\n";
        return;
    }
    // Both times are formatted once before the loop, with a blank as separator, where START_TIME
    // and STOP_TIME use 'T'.
    const std::string start_text = TimeText(start, ' ');
    const std::string stop_text = TimeText(stop, ' ');
    for (size_t i = 0; i < lines.size(); ++i) {
        // Each line is made safe after the split, so that the text keeps its lines.
        std::string line = "\r\n    ";
        line += QuotedFieldText(lines[i], lines[i].size());
        // Only the last line carries the closing quote, so the quote stays after the final text
        // even when that line is broken.
        if (i + 1 == lines.size())
            line += '"';
        // Placeholders are replaced after quoting and before breaking. The substituted text
        // therefore skips QuotedFieldText, and the break sees the line's final length.
        if (!file_name.empty())
            ReplaceFirst(&line, "$FILE_NAME", file_name);
        ReplaceFirst(&line, "$START_TIME", start_text);
        ReplaceFirst(&line, "$STOP_TIME", stop_text);
        // Kind 1 leaves each piece open; the next line's leading CR LF ends it, and the last one
        // is ended after the loop.
        label_str_breakup(out, line, 1);
    }
    *out += "\r\n";
}

std::string BuildLabel(const LabelContent &c) {
    std::string out;
    out.reserve(8192);
    Line(&out, "PDS_VERSION_ID", "PDS3");
    Line(&out, "RECORD_TYPE", "STREAM");
    // FILE_RECORDS and the SPREADSHEET's ROWS both come from rows.
    Number(&out, "FILE_RECORDS", c.rows);
    out += "\r\n";
    Quoted(&out, QuotedLine("DATA_SET_ID", c.data_set_id), true);
    // The id is the prefix, "_" and at most the first 5 characters of the short name; shorter
    // names are used whole.
    Quoted(&out,
           QuotedLine("STANDARD_DATA_PRODUCT_ID",
                      c.file_name_prefix + "_" + c.short_name.substr(0, 5)),
           true);
    Quoted(&out, QuotedLine("PRODUCT_ID", c.product_name), true);
    out += QuotedLine("PRODUCT_TYPE", "DATA");
    char buf[128];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets. The time is written with no
    // zone or fraction.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.creation.tm_year + 1900,
                  c.creation.tm_mon + 1, c.creation.tm_mday, c.creation.tm_hour,
                  c.creation.tm_min, c.creation.tm_sec);
    Line(&out, "PRODUCT_CREATION_TIME", buf);
    // "%04d" pads the ids to four digits, so release 1 gives "0001".
    std::snprintf(buf, sizeof buf, "%04d", c.release_id);
    Line(&out, "RELEASE_ID", buf);
    std::snprintf(buf, sizeof buf, "%04d", c.revision_id);
    Line(&out, "REVISION_ID", buf);
    out += "\r\n";
    Line(&out, "START_TIME", TimeText(c.start, 'T'));
    Line(&out, "STOP_TIME", TimeText(c.stop, 'T'));
    // $BSCLK, $ESCLK, $PHASE and $ORB_NO are written literally, because AppendTextBlock's
    // replacements apply only to NOTE and DESCRIPTION.
    out += QuotedLine("SPACECRAFT_CLOCK_START_COUNT", "$BSCLK");
    out += QuotedLine("SPACECRAFT_CLOCK_STOP_COUNT", "$ESCLK");
    out += "\r\n";
    Quoted(&out, QuotedLine("INSTRUMENT_HOST_NAME", c.instrument_host_name), true);
    Quoted(&out, QuotedLine("INSTRUMENT_HOST_ID", c.instrument_host_id), true);
    Quoted(&out, QuotedLine("MISSION_PHASE_NAME", "$PHASE"), false);
    Quoted(&out, QuotedLine("MISSION_NAME", c.mission_name), true);
    Quoted(&out, QuotedLine("TARGET_NAME", c.target_name), true);
    Quoted(&out, QuotedLine("TARGET_TYPE", c.target_type_name), true);
    Line(&out, "ORBIT_NUMBER", "$ORB_NO");
    Quoted(&out, QuotedLine("INSTRUMENT_NAME", c.instrument_name), true);
    Quoted(&out, QuotedLine("INSTRUMENT_ID", c.instrument_id), true);
    Quoted(&out, QuotedLine("PRODUCER_ID", c.producer_id), true);
    Quoted(&out, QuotedLine("PRODUCER_FULL_NAME", c.producer_full_name), true);
    out += "\r\n";
    // Only NOTE gets the data file name. DESCRIPTION passes an empty one, so a $FILE_NAME there
    // stays as written.
    AppendTextBlock(&out, "NOTE", c.note, c.data_file, c.start, c.stop);
    out += "\r\n";
    AppendTextBlock(&out, "DESCRIPTION", c.description, "", c.start, c.stop);
    out += "\r\n";
    std::string spreadsheet = "^SPREADSHEET";
    // This keyword is padded to 24 characters, not Key's 29. Quoted still finds the quote two
    // characters after the "=", and it keeps the file name's case.
    spreadsheet.resize(24, ' ');
    spreadsheet += "= \"" + QuotedFieldText(c.data_file, c.data_file.size()) + "\"\r\n";
    Quoted(&out, spreadsheet, false);
    SpreadsheetObject(&out, c);
    out += "END\r\n";
    return out;
}
